#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace qo::diag
{

// Takes the registers and call stacks of the other threads of this process, with symbol names
// where the platform can find them. One implementation per platform; used by the watchdog
// thread only.
class ThreadSampler
{
public:
    struct Frame
    {
        uint64_t address = 0;
        std::string module;        // file name without folder; empty when unknown
        uint64_t moduleBase = 0;   // load address of the module; 0 when unknown
        std::string symbol;        // demangled; empty when unknown
        uint64_t displacement = 0; // from the symbol's start
    };

    struct Register
    {
        const char* name;
        uint64_t value;
    };

    struct Thread
    {
        unsigned long id = 0;
        std::string name;
        std::vector<Register> registers;
        std::vector<Frame> frames; // innermost first
    };

    ThreadSampler() = default;
    ~ThreadSampler();

    ThreadSampler(const ThreadSampler&) = delete;
    ThreadSampler& operator=(const ThreadSampler&) = delete;

    // Every thread of the process except the calling one; a thread that cannot be stopped or
    // read is left out.
    std::vector<Thread> sampleOtherThreads();

private:
    bool ready = false;
};

} // namespace qo::diag
