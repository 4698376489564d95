// Runs under Wine: a real thread blocks with an editor open, and the log, the stack sections
// and the minidump must land where a Windows user would look for them.
#include "diag/DiagLog.h"

#include <windows.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

using namespace std::chrono_literals;

namespace
{

// Raised by check() alone; main() prints the log and picks its exit code by it.
int failures = 0;

// A failed check is counted and the run goes on, so one failure does not hide the later ones.
void check(bool ok, const std::string& what)
{
    std::printf("%s %s\n", ok ? "ok  " : "FAIL", what.c_str());
    failures += ok ? 0 : 1;
}

std::string readAll(const std::string& path)
{
    // Binary mode keeps the CR before each LF, which everyLineEndsWithCrLf() has to see. A file
    // that cannot be opened yields an empty string, so polling for a log that is not there yet
    // simply finds nothing.
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

std::vector<std::string> messagesOf(const std::string& text)
{
    std::vector<std::string> messages;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);)
    {
        // getline takes off the LF only; a CR left behind would break the exact comparisons with
        // the session line and the stack headers.
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        // Cuts through the first "] ", so "[x] Minidump: a.dmp" becomes "Minidump: a.dmp". A line
        // without it is kept whole.
        const auto prefixEnd = line.find("] ");
        messages.push_back(prefixEnd == std::string::npos ? line : line.substr(prefixEnd + 2));
    }
    return messages;
}

bool everyLineEndsWithCrLf(const std::string& text)
{
    // Empty text fails as well, so a missing log cannot pass.
    if (text.empty() || text.back() != '\n')
        return false;
    for (size_t at = text.find('\n'); at != std::string::npos; at = text.find('\n', at + 1))
        if (at == 0 || text[at - 1] != '\r')
            return false;
    return true;
}

// Gathers the lines indented by four spaces that directly follow a header with this thread's id.
// Several such sections are joined into one list; no header gives an empty one.
std::vector<std::string> stackOf(const std::vector<std::string>& messages, unsigned long threadId)
{
    const std::string header = "--- Stack Thread " + std::to_string(threadId) + " ---";
    std::vector<std::string> frames;
    for (size_t i = 0; i < messages.size(); ++i)
        if (messages[i] == header)
            while (i + 1 < messages.size() && messages[i + 1].rfind("    ", 0) == 0)
                frames.push_back(messages[++i]);
    return frames;
}

// std::condition_variable on winpthreads: an editor that opens while the watchdog starts,
// between its look at the count and its sleep, must still wake it. Each round opens the editor
// a little later after the start; the log goes to a file of its own.
bool editorOpeningAsTheWatchdogStartsWakesIt(int& failedRound)
{
    // round % 50 gives delays of 0 to 49 microseconds, so the 500 rounds sweep that range ten
    // times.
    for (int round = 0; round < 500; ++round)
    {
        // Declared before log and so destroyed after it, since the callable held by log writes to
        // it. That call is the only sign here that the watchdog woke.
        std::atomic<bool> looked{false};
        qo::diag::DiagLog log(qo::diag::WatchdogTiming{1ms, 5000, 30000,
                                                       [&]
                                                       {
                                                           looked = true;
                                                           return uint64_t(1000000);
                                                       }});
        std::atomic<bool> started{false};
        std::thread editor(
            [&]
            {
                // Waiting here keeps the time it takes to create the thread out of the delay
                // measured below.
                while (!started)
                    std::this_thread::yield();
                const auto at = std::chrono::steady_clock::now() + std::chrono::microseconds(round % 50);
                // Spins, because a sleep is far too coarse for a few microseconds.
                while (std::chrono::steady_clock::now() < at)
                    ;
                log.editorOpened();
            });
        log.registerProcessor("Qo Audio", "QoWake");
        started = true;
        editor.join();

        // Up to 200 waits of 10 ms, so about two seconds before a round counts as failed.
        for (int waited = 0; !looked && waited < 200; ++waited)
            Sleep(10);
        // Comes before the result is looked at, so a failed round closes and deregisters too.
        log.editorClosed();
        log.deregisterProcessor();
        if (!looked)
        {
            failedRound = round;
            return false;
        }
    }
    return true;
}

} // namespace

int main()
{
    char appData[260];
    // Returns the length without the terminating zero on success, the size needed when the buffer
    // is too small, and 0 on failure. Only a length between those limits means appData is filled.
    const DWORD length = GetEnvironmentVariableA("APPDATA", appData, sizeof(appData));
    if (length == 0 || length >= sizeof(appData))
    {
        std::printf("FAIL no APPDATA\n");
        return 1;
    }
    const std::string expectedLog = std::string(appData, length) + "\\Qo Audio\\diag\\QoDelay-" +
                                    std::to_string(GetCurrentProcessId()) + ".log";
    // Wine hands out the same small process ids run after run, and the log appends.
    DeleteFileA(expectedLog.c_str());

    qo::diag::DiagLog log(qo::diag::WatchdogTiming{50ms, 500, 600000, {}});
    log.registerProcessor("Qo Audio", "QoDelay");
    log.write("processor CTOR %s v%s", "QoDelay", "1.1.2");

    HANDLE release = CreateEventA(nullptr, TRUE, FALSE, nullptr);
    // Needs no atomic: the thread writes it before SetEvent(uiStarted), and main() reads it only
    // after waiting for that event.
    DWORD uiThreadId = 0;
    HANDLE uiStarted = CreateEventA(nullptr, TRUE, FALSE, nullptr);
    std::thread ui(
        [&]
        {
            uiThreadId = GetCurrentThreadId();
            log.editorOpened();
            // The one beat this thread gives. It then blocks on release without another, which is
            // the freeze to be reported.
            log.stampUiBeat();
            SetEvent(uiStarted);
            WaitForSingleObject(release, INFINITE);
        });
    WaitForSingleObject(uiStarted, INFINITE);

    // The first report loads the symbol handler, which Wine takes its time over.
    for (int waited = 0; waited < 600; ++waited)
    {
        if (readAll(expectedLog).find("!!! Freeze-Daten geschrieben") != std::string::npos)
            break;
        // 600 sleeps of 100 ms give the report at least a minute; after that the loop just ends
        // and the checks below fail.
        Sleep(100);
    }

    // Must come before join(), since the thread waits on release without a timeout.
    SetEvent(release);
    ui.join();
    log.editorClosed();
    log.deregisterProcessor();

    const auto text = readAll(expectedLog);
    const auto messages = messagesOf(text);
    auto has = [&](const std::string& start)
    {
        for (const auto& message : messages)
            if (message.rfind(start, 0) == 0)
                return true;
        return false;
    };

    check(log.logFilePath() == expectedLog, "log at " + expectedLog);
    check(everyLineEndsWithCrLf(text), "every line ends with CR LF");
    check(!messages.empty() && messages.front() == "=== session start ===",
          "log starts with the session line");
    check(has("processor CTOR QoDelay v1.1.2"), "CTOR line");
    check(has("!!! FREEZE DETECTED: UI-Thread seit "), "FREEZE DETECTED line");
    check(has("!!! Freeze-Daten geschrieben"), "report finished");

    // The report must show the blocked thread and also this one, which registered the processor
    // and was polling the log.
    for (const auto threadId : {(unsigned long)uiThreadId, (unsigned long)GetCurrentThreadId()})
    {
        const auto frames = stackOf(messages, threadId);
        bool named = false;
        for (const auto& frame : frames)
            named = named || frame.find(" +0x") != std::string::npos;
        check(!frames.empty() && frames.size() <= 40, "stack section of thread " + std::to_string(threadId));
        check(named, "symbolised frames in the stack of thread " + std::to_string(threadId));
    }

    std::string dumpPath;
    // The last such line wins, and 10 is the length of "Minidump: ". Without one dumpPath stays
    // empty and both checks below fail.
    for (const auto& message : messages)
        if (message.rfind("Minidump: ", 0) == 0)
            dumpPath = message.substr(10);
    check(dumpPath.rfind(std::string(appData, length) + "\\Qo Audio\\diag\\freeze-QoDelay-", 0) == 0,
          "Minidump line: " + dumpPath);
    WIN32_FILE_ATTRIBUTE_DATA dump{};
    // The size comes in two 32-bit halves; a file of exactly 4 GB has a low half of 0, so both are
    // looked at.
    check(!dumpPath.empty() && GetFileAttributesExA(dumpPath.c_str(), GetFileExInfoStandard, &dump) &&
              (dump.nFileSizeLow != 0 || dump.nFileSizeHigh != 0),
          "minidump file is not empty");

    if (failures != 0)
        std::printf("--- log ---\n%s", text.c_str());

    int failedRound = -1;
    const bool woken = editorOpeningAsTheWatchdogStartsWakesIt(failedRound);
    check(woken, "an editor opening as the watchdog starts wakes it" +
                     (woken ? std::string() : " (slept in round " + std::to_string(failedRound) + ")"));
    return failures == 0 ? 0 : 1;
}
