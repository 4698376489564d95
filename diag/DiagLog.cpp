/*
 * Keeps a per-process text log and runs a watchdog thread that reports when the UI heartbeat goes
 * stale while an editor is open. The first processor registered names and opens the log; the first
 * live one starts the watchdog and the last to go stops it. The watchdog sleeps until an editor
 * opens, then compares the beat's age with its limits at each wake. A stale beat sends thread
 * stacks to the log and a dump to the same folder. logLock guards the file and its names,
 * watchdogLock the thread's start and stop, stopLock its sleep.
 */
#include "diag/DiagLog.h"

#include "diag/platform/FreezeDumpWriter.h"
#include "diag/platform/Platform.h"

#include <cstdarg>
#include <optional>

namespace qo::diag
{

namespace
{
// Past this the file starts again from empty, so a long session cannot fill the disk.
constexpr long maxLogBytes = 8L * 1024 * 1024;
constexpr size_t maxStackFrames = 40;
} // namespace

// Never deleted, so code that runs during static destruction can still log.
DiagLog& DiagLog::instance()
{
    static DiagLog* log = new DiagLog();
    return *log;
}

DiagLog::DiagLog() : DiagLog(WatchdogTiming{}) {}

DiagLog::DiagLog(WatchdogTiming watchdogTiming) : timing(std::move(watchdogTiming)) {}

DiagLog::~DiagLog()
{
    {
        // The watchdog must be joined before logLock is taken: it logs a last line on its way out
        // and would wait forever for a lock held here.
        std::lock_guard<std::mutex> lock(watchdogLock);
        stopWatchdog();
    }
    std::lock_guard<std::mutex> lock(logLock);
    if (file != nullptr)
        std::fclose(file);
    file = nullptr;
}

void DiagLog::write(const char* format, ...)
{
    char message[512];
    va_list args;
    va_start(args, format);
    // Formatting happens before the lock; text beyond 511 characters is cut off.
    std::vsnprintf(message, sizeof(message), format, args);
    va_end(args);

    std::lock_guard<std::mutex> lock(logLock);
    writeLine(message);
}

// The caller holds logLock, which is not recursive. Without an open file the line is dropped.
void DiagLog::writeLine(const char* message)
{
    if (file == nullptr)
        return;

    const auto time = Platform::localTime();
    std::fprintf(file, "%02d:%02d:%02d.%03d [t%5lu] %s\n", time.hour, time.minute, time.second,
                 time.millisecond, Platform::currentThreadId(), message);
    // Flushed per line, so the log is complete up to the last event even if the process hangs or
    // is killed.
    std::fflush(file);

    // Checked after the write, so the file can pass the limit by one line. If reopening fails,
    // file is null and later lines are dropped.
    if (std::ftell(file) > maxLogBytes)
    {
        std::fclose(file);
        file = std::fopen(logPath.c_str(), "w");
    }
}

void DiagLog::openLog()
{
    folder = Platform::prepareDiagFolder(brand);
    if (folder.empty())
        return;

    logPath = Platform::joinPath(folder, product + "-" + std::to_string(Platform::processId()) + ".log");
    file = std::fopen(logPath.c_str(), "a");
    writeLine("=== session start ===");
}

std::string DiagLog::logFilePath() const
{
    std::lock_guard<std::mutex> lock(logLock);
    return logPath;
}

void DiagLog::registerProcessor(const std::string& processorBrand, const std::string& processorProduct)
{
    {
        std::lock_guard<std::mutex> lock(logLock);
        // Later processors share the first one's log, whatever their own names.
        if (product.empty())
        {
            brand = processorBrand;
            product = processorProduct;
            openLog();
        }
    }

    // Counted before watchdogLock is taken, so a deregistration that is about to stop the watchdog
    // sees this processor in its second check.
    liveProcessors.fetch_add(1);

    std::lock_guard<std::mutex> lock(watchdogLock);
    if (!watchdog.joinable())
        startWatchdog();
}

void DiagLog::deregisterProcessor()
{
    // fetch_sub returns the count before the subtraction: 1 means this was the last processor, 2
    // that one remains.
    if (liveProcessors.fetch_sub(1) != 1)
        return;

    // A processor created meanwhile keeps the running watchdog.
    std::lock_guard<std::mutex> lock(watchdogLock);
    if (liveProcessors.load() == 0)
        stopWatchdog();
}

int DiagLog::editorOpened()
{
    const int count = openEditors.fetch_add(1) + 1;
    {
        // Taken so that the watchdog cannot miss the wake between its check and its wait.
        std::lock_guard<std::mutex> lock(stopLock);
    }
    stopSignal.notify_all();
    write("editor OPEN  (now %d)", count);
    return count;
}

int DiagLog::editorClosed()
{
    const int count = openEditors.fetch_sub(1) - 1;
    write("editor CLOSE (now %d)", count);
    return count;
}

uint64_t DiagLog::tickCountMs() noexcept
{
    return Platform::tickCountMs();
}

// Needs watchdogLock held and no joinable thread, since assigning over a joinable std::thread
// terminates the process. The flag is cleared first because an earlier stop leaves it set.
void DiagLog::startWatchdog()
{
    {
        std::lock_guard<std::mutex> lock(stopLock);
        stopRequested = false;
    }
    watchdog = std::thread([this] { runWatchdog(); });
}

void DiagLog::stopWatchdog()
{
    if (!watchdog.joinable())
        return;
    {
        std::lock_guard<std::mutex> lock(stopLock);
        stopRequested = true;
    }
    stopSignal.notify_all();
    // The caller keeps watchdogLock during the join, so the watchdog's own code must never take
    // that lock.
    watchdog.join();
}

void DiagLog::runWatchdog()
{
    write("watchdog started");
    // Empty until the first report: the tick count starts at the machine's boot, so a gap
    // measured from 0 would hold back every report for as long after it.
    std::optional<uint64_t> lastReport;

    for (;;)
    {
        {
            std::unique_lock<std::mutex> lock(stopLock);
            // Without an editor there is no UI heartbeat to watch: sleep until one opens.
            stopSignal.wait(lock, [this] { return stopRequested || openEditors.load() > 0; });
            // wait_for returns true only for a stop; a timeout returns false and goes on to the
            // check.
            if (stopRequested || stopSignal.wait_for(lock, timing.wake, [this] { return stopRequested; }))
                break;
        }

        const uint64_t tick = now();
        const uint64_t lastUiBeat = uiBeat.load(std::memory_order_relaxed);
        // A beat of 0 means none has been recorded yet. With freezeAfterMs at 5000, a beat 5000 ms
        // old passes and one 5001 ms old is reported. A lasting freeze is reported again once
        // reportGapMs has passed.
        if (openEditors.load() < 1 || lastUiBeat == 0 || tick - lastUiBeat <= timing.freezeAfterMs ||
            (lastReport && tick - *lastReport <= timing.reportGapMs))
            continue;

        lastReport = tick;
        reportFreeze(tick);
    }

    write("watchdog stopped");
}

void DiagLog::reportFreeze(uint64_t tick)
{
    // Logged before the sampling, so the freeze is on record even if a later step stalls.
    write("!!! FREEZE DETECTED: UI-Thread seit %llu ms ohne Herzschlag (Audio vor %llu ms, Editoren %d)",
          (unsigned long long)(tick - uiBeat.load(std::memory_order_relaxed)),
          (unsigned long long)(tick - audioBeat.load(std::memory_order_relaxed)), openEditors.load());

    const auto threads = sampler.sampleOtherThreads();
    for (const auto& thread : threads)
        writeStack(thread);

    const auto path = dumpPath(tick);
    if (!path.empty() && FreezeDumpWriter::write(path, threads))
        write("Minidump: %s", path.c_str());

    write("!!! Freeze-Daten geschrieben");
}

void DiagLog::writeStack(const ThreadSampler::Thread& thread)
{
    // One hold for the whole section: a reader must see a thread's frames together.
    std::lock_guard<std::mutex> lock(logLock);

    char line[512];
    std::snprintf(line, sizeof(line), "--- Stack Thread %lu ---", thread.id);
    writeLine(line);

    // Frames past the first 40 are left out.
    const size_t count = thread.frames.size() < maxStackFrames ? thread.frames.size() : maxStackFrames;
    for (size_t i = 0; i < count; ++i)
    {
        const auto& frame = thread.frames[i];
        const char* module = frame.module.empty() ? "?" : frame.module.c_str();
        // A frame without a symbol shows its absolute address, one with a symbol the offset into
        // it: a displacement of 26 prints as +0x1a.
        if (frame.symbol.empty())
            std::snprintf(line, sizeof(line), "    %-24s 0x%llx", module, (unsigned long long)frame.address);
        else
            std::snprintf(line, sizeof(line), "    %-24s %s +0x%llx", module, frame.symbol.c_str(),
                          (unsigned long long)frame.displacement);
        writeLine(line);
    }
}

std::string DiagLog::dumpPath(uint64_t tick) const
{
    // Without a diagnostic folder there is no place for a dump that anyone would look in.
    std::lock_guard<std::mutex> lock(logLock);
    if (folder.empty())
        return {};
    // The tick keeps several dumps of one process apart.
    return Platform::joinPath(folder, "freeze-" + product + "-" + std::to_string(Platform::processId()) +
                                          "-" + std::to_string(tick) + ".dmp");
}

} // namespace qo::diag
