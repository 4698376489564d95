#pragma once

#include "diag/platform/ThreadSampler.h"

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <cstdio>
#include <functional>
#include <mutex>
#include <string>
#include <thread>

namespace qo::diag
{

// How often the watchdog looks and what it calls a freeze. The product runs with these
// defaults; tests shorten the wake and drive a clock of their own.
struct WatchdogTiming
{
    std::chrono::milliseconds wake{1000};
    uint64_t freezeAfterMs = 5000;
    uint64_t reportGapMs = 30000;
    // Milliseconds the watchdog compares heartbeats with; empty means DiagLog::tickCountMs.
    std::function<uint64_t()> clock;
};

// The process-wide diagnostic log and freeze watchdog. The first processor of the process
// names and opens the log file in the brand's diagnostic folder; the watchdog runs while any
// processor lives (asleep while no editor is open) and, while an editor is open and the UI
// heartbeat has stopped, writes the stacks of all other threads and a dump file next to the log.
// Every failure is silent: without a folder or a file the product runs on and the lines go nowhere.
class DiagLog
{
public:
    // The one object of the process, created on first use and never destroyed, so that
    // processors of other plug-ins may still log during static teardown.
    static DiagLog& instance();

    // A log of its own, for tests: same behaviour, any timing and clock.
    explicit DiagLog(WatchdogTiming timing);
    ~DiagLog();

    DiagLog(const DiagLog&) = delete;
    DiagLog& operator=(const DiagLog&) = delete;

    // printf-style; one line, cut to 511 characters.
    void write(const char* format, ...)
#if defined(__GNUC__)
        __attribute__((format(printf, 2, 3)))
#endif
        ;

    // The first registration names the log after its product and opens it; the watchdog
    // starts if it is not running.
    void registerProcessor(const std::string& brand, const std::string& product);
    // The last live processor stops the watchdog and waits for it; the file stays open.
    void deregisterProcessor();

    // Count an editor in or out and write its OPEN or CLOSE line; returns the new count.
    int editorOpened();
    int editorClosed();

    // Milliseconds of a monotonic clock; what heartbeats are stamped with.
    static uint64_t tickCountMs() noexcept;

    // Relaxed stores: the watchdog only compares the values with its clock, and the audio
    // thread must not pay for ordering it does not need.
    void stampAudioBeat() noexcept
    {
        audioBeat.store(tickCountMs(), std::memory_order_relaxed);
    }
    void stampUiBeat() noexcept
    {
        uiBeat.store(tickCountMs(), std::memory_order_relaxed);
    }
    void stampUiBeat(uint64_t tickMs) noexcept
    {
        uiBeat.store(tickMs, std::memory_order_relaxed);
    }

    int liveProcessorCount() const noexcept
    {
        return liveProcessors.load();
    }
    int openEditorCount() const noexcept
    {
        return openEditors.load();
    }

    // Full path of the log file; empty until the first registration or without a folder.
    std::string logFilePath() const;

private:
    DiagLog();

    void openLog();
    void writeLine(const char* message);
    void startWatchdog();
    void stopWatchdog();
    void runWatchdog();
    void reportFreeze(uint64_t now);
    void writeStack(const ThreadSampler::Thread& thread);
    std::string dumpPath(uint64_t now) const;
    uint64_t now() const
    {
        return timing.clock ? timing.clock() : tickCountMs();
    }

    const WatchdogTiming timing;

    mutable std::mutex logLock;
    std::FILE* file = nullptr;
    std::string product;
    std::string logPath;
    std::string folder;
    std::string brand = "Qo Audio";

    std::atomic<uint64_t> uiBeat{0};
    std::atomic<uint64_t> audioBeat{0};
    std::atomic<int> openEditors{0};
    std::atomic<int> liveProcessors{0};

    std::mutex watchdogLock;
    std::thread watchdog;
    std::mutex stopLock;
    std::condition_variable stopSignal;
    bool stopRequested = false;

    // Only the watchdog thread touches it.
    ThreadSampler sampler;
};

} // namespace qo::diag
