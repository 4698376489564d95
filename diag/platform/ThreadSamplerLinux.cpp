#include "diag/platform/ThreadSampler.h"

#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <cxxabi.h>
#include <dirent.h>
#include <dlfcn.h>
#include <execinfo.h>
#include <fstream>
#include <link.h>
#include <mutex>
#include <time.h>
#include <ucontext.h>
#include <unistd.h>

namespace qo::diag
{

namespace
{
constexpr int maxRawFrames = 64;
constexpr long answerTimeoutMs = 100;

// A real-time signal near the top of the range, where libraries rarely look.
int sampleSignal()
{
    return SIGRTMAX - 3;
}

// What the handler of the sampled thread fills in. It lives in static storage because a
// signal handler must not allocate. One thread is sampled at a time: `state` is 0 when idle,
// the thread id while armed for that thread and its negation while that thread writes, so a
// handler that answers too late, or for another thread, never touches the slot.
struct Slot
{
    std::atomic<long> state{0};
    std::atomic<bool> finished{false};
    void* frames[maxRawFrames];
    int frameCount = 0;
    uint64_t pc = 0;
#if defined(__x86_64__)
    greg_t registers[NGREG];
#endif
};

Slot slot;
// One slot serves the whole process, whichever log's watchdog is sampling.
std::mutex slotUse;

void onSampleSignal(int, siginfo_t*, void* context)
{
    const int savedErrno = errno;
    long expected = (long)gettid();
    if (slot.state.compare_exchange_strong(expected, -expected))
    {
#if defined(__x86_64__)
        const auto& machine = static_cast<ucontext_t*>(context)->uc_mcontext;
        std::memcpy(slot.registers, machine.gregs, sizeof(slot.registers));
        slot.pc = (uint64_t)machine.gregs[REG_RIP];
#else
        (void)context;
        slot.pc = 0;
#endif
        // Unwinds through the signal frame into the interrupted code, from .eh_frame, so it
        // does not need frame pointers.
        slot.frameCount = backtrace(slot.frames, maxRawFrames);
        slot.finished.store(true, std::memory_order_release);
    }
    errno = savedErrno;
}

// Installs the handler once and keeps it, so that a signal that reaches a slow thread after
// its sample was given up still lands here and not in the default action, which would end the
// process. A signal some other code already handles is left to it, and stacks are not taken.
bool installHandler()
{
    struct sigaction previous
    {
    };
    if (sigaction(sampleSignal(), nullptr, &previous) != 0)
        return false;
    const bool withInfo = (previous.sa_flags & SA_SIGINFO) != 0;
    if (withInfo && previous.sa_sigaction == onSampleSignal)
        return true;
    if (withInfo || (previous.sa_handler != SIG_DFL && previous.sa_handler != SIG_IGN))
        return false;

    struct sigaction action
    {
    };
    action.sa_sigaction = onSampleSignal;
    action.sa_flags = SA_SIGINFO | SA_RESTART;
    sigemptyset(&action.sa_mask);
    return sigaction(sampleSignal(), &action, nullptr) == 0;
}

void sleepMs(long ms)
{
    timespec pause{0, ms * 1000000L};
    nanosleep(&pause, nullptr);
}

std::string readLine(const std::string& path)
{
    std::ifstream in(path);
    std::string line;
    std::getline(in, line);
    return line;
}

// A thread that blocks the signal would never answer; better to skip it than to wait for it.
bool blocksSampleSignal(unsigned long tid)
{
    std::ifstream status("/proc/self/task/" + std::to_string(tid) + "/status");
    for (std::string line; std::getline(status, line);)
        if (line.rfind("SigBlk:", 0) == 0)
            return ((std::strtoull(line.c_str() + 7, nullptr, 16) >> (sampleSignal() - 1)) & 1u) != 0;
    return false;
}

std::vector<unsigned long> threadIds()
{
    std::vector<unsigned long> ids;
    if (DIR* tasks = opendir("/proc/self/task"))
    {
        while (const dirent* entry = readdir(tasks))
            if (entry->d_name[0] >= '0' && entry->d_name[0] <= '9')
                ids.push_back(std::strtoul(entry->d_name, nullptr, 10));
        closedir(tasks);
    }
    return ids;
}

std::string demangled(const char* name)
{
    int status = 0;
    char* readable = abi::__cxa_demangle(name, nullptr, nullptr, &status);
    std::string result = status == 0 && readable != nullptr ? readable : name;
    std::free(readable);
    return result;
}

// dladdr sees only the dynamic symbol table: exported functions of shared libraries resolve,
// internal functions of the plug-in and the executable do not. The symbol's size keeps an
// address from being named after whatever exported function happens to lie before it.
ThreadSampler::Frame symbolise(uint64_t address, bool isReturnAddress)
{
    ThreadSampler::Frame frame;
    frame.address = address;
    // A return address may already lie past the end of a call that never returns.
    const uint64_t lookup = isReturnAddress ? address - 1 : address;

    Dl_info info{};
    const ElfW(Sym)* symbol = nullptr;
    if (dladdr1((void*)lookup, &info, (void**)&symbol, RTLD_DL_SYMENT) == 0)
        return frame;

    if (info.dli_fname != nullptr)
    {
        const char* slash = std::strrchr(info.dli_fname, '/');
        frame.module = slash != nullptr ? slash + 1 : info.dli_fname;
    }
    frame.moduleBase = (uint64_t)info.dli_fbase;

    if (info.dli_sname != nullptr && info.dli_saddr != nullptr && symbol != nullptr)
    {
        const auto start = (uint64_t)info.dli_saddr;
        if (symbol->st_size == 0 || lookup < start + symbol->st_size)
        {
            frame.symbol = demangled(info.dli_sname);
            frame.displacement = address - start;
        }
    }
    return frame;
}

#if defined(__x86_64__)
// In the order of the kernel's register set (REG_R8 ... REG_CR2).
constexpr const char* registerNames[NGREG] = {
    "r8",  "r9",  "r10", "r11", "r12", "r13", "r14",    "r15", "rdi",    "rsi",     "rbp", "rbx",
    "rdx", "rax", "rcx", "rsp", "rip", "efl", "csgsfs", "err", "trapno", "oldmask", "cr2"};
#endif

bool sampleOne(unsigned long tid, ThreadSampler::Thread& thread)
{
    slot.finished.store(false);
    slot.state.store((long)tid);
    if (tgkill(getpid(), (pid_t)tid, sampleSignal()) != 0)
    {
        slot.state.store(0);
        return false;
    }

    for (long waited = 0; !slot.finished.load(std::memory_order_acquire); ++waited)
    {
        if (waited == answerTimeoutMs)
        {
            long expected = (long)tid;
            if (slot.state.compare_exchange_strong(expected, 0))
                return false;
        }
        if (waited > 10 * answerTimeoutMs)
            return false; // stuck inside the handler: the slot stays claimed, see sampleOtherThreads
        sleepMs(1);
    }

    thread.id = tid;
    int first = 0;
    while (first < slot.frameCount && (uint64_t)slot.frames[first] != slot.pc)
        ++first;
    if (first == slot.frameCount)
        first = 0;
    for (int i = first; i < slot.frameCount; ++i)
        thread.frames.push_back(symbolise((uint64_t)slot.frames[i], i != first));
#if defined(__x86_64__)
    for (int i = 0; i < NGREG; ++i)
        thread.registers.push_back({registerNames[i], (uint64_t)slot.registers[i]});
#endif
    slot.state.store(0);
    return true;
}
} // namespace

ThreadSampler::~ThreadSampler() = default;

std::vector<ThreadSampler::Thread> ThreadSampler::sampleOtherThreads()
{
    std::lock_guard<std::mutex> lock(slotUse);
    std::vector<Thread> threads;
    if (!ready)
    {
        // The first backtrace loads the unwinder, which a signal handler must not do.
        void* warmUp[2];
        backtrace(warmUp, 2);
        ready = installHandler();
    }
    if (!ready)
        return threads;

    // A handler that was given up on may have finished since.
    if (slot.state.load() < 0 && slot.finished.load())
        slot.state.store(0);

    const auto self = (unsigned long)gettid();
    for (const auto tid : threadIds())
    {
        if (tid == self || blocksSampleSignal(tid))
            continue;
        if (slot.state.load() != 0)
            break; // a handler never came back; nothing more can be sampled safely

        Thread thread;
        thread.name = readLine("/proc/self/task/" + std::to_string(tid) + "/comm");
        if (sampleOne(tid, thread))
            threads.push_back(std::move(thread));
    }
    return threads;
}

} // namespace qo::diag
