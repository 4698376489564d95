#include "diag/DiagLog.h"
#include "diag/platform/Platform.h"
#include "tests/diag/LogLines.h"
#include "tests/support/TempHome.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <future>
#include <regex>
#include <sstream>
#include <thread>

using namespace std::chrono_literals;
using qo::diag::DiagLog;
using qo::diag::WatchdogTiming;
using qo::test::countStartingWith;
using qo::test::logMessages;

namespace
{

// Kept to the start of the line, so it also counts reports whose remaining text does not match the
// full pattern below.
constexpr const char* freezeLine = "!!! FREEZE DETECTED";

// Takes the first number from each report line that matches as a whole, including the editor count
// of 1. A line in another form is left out, so the test compares this list with a plain count of
// report lines.
std::vector<unsigned long long> silenceOfEachReport(const std::vector<std::string>& messages)
{
    std::vector<unsigned long long> silences;
    const std::regex report(
        R"(^!!! FREEZE DETECTED: UI-Thread seit (\d+) ms ohne Herzschlag \(Audio vor \d+ ms, Editoren 1\)$)");
    std::smatch match;
    for (const auto& message : messages)
        if (std::regex_match(message, match, report))
            silences.push_back(std::stoull(match[1]));
    return silences;
}

// The watchdog on a simulated clock: each of its wakes is one second after the last, and the
// UI beats at every wake outside the freeze, so a report can only come from the freeze.
struct FreezeCase
{
    const char* name;
    uint64_t freezeMs;
    bool editorOpen;
    std::vector<unsigned long long> silences; // of each report, in order
    uint64_t start = 1000000;                 // tick count when the watchdog starts: the uptime
};

class SimulatedFreeze : public testing::TestWithParam<FreezeCase>
{
protected:
    std::vector<std::string> run(const FreezeCase& freeze)
    {
        const uint64_t start = freeze.start, freezeFrom = start + 10000,
                       end = freezeFrom + freeze.freezeMs + 10000;
        std::atomic<uint64_t> now{start};
        std::promise<void> ended;
        std::atomic<bool> endSignalled{false};
        DiagLog* target = nullptr;

        DiagLog log(WatchdogTiming{1ms, 5000, 30000,
                                   [&]
                                   {
                                       const uint64_t tick = now += 1000;
                                       if (tick < freezeFrom || tick >= freezeFrom + freeze.freezeMs)
                                           target->stampUiBeat(tick);
                                       if (tick >= end && !endSignalled.exchange(true))
                                           ended.set_value();
                                       return tick;
                                   }});
        target = &log;
        log.stampUiBeat(start);
        if (freeze.editorOpen)
            log.editorOpened();
        log.registerProcessor("Qo Audio", "QoDelay");
        if (freeze.editorOpen)
            EXPECT_EQ(ended.get_future().wait_for(10s), std::future_status::ready);
        else
        {
            // Without an editor the watchdog sleeps: a hundred of its wakes pass without one look.
            std::this_thread::sleep_for(100ms);
            EXPECT_EQ(now.load(), start);
        }
        log.deregisterProcessor();
        return logMessages(log.logFilePath());
    }

    qo::test::TempHome home;
};

TEST_P(SimulatedFreeze, ReportsOncePerThirtySecondsOnlyWhileAnEditorIsOpen)
{
    const auto& freeze = GetParam();
    const auto messages = run(freeze);

    // For 40 s of freeze the last beat is at 1009000. At 1014000 the silence is exactly 5000,
    // which is not enough; at 1015000 it is 6000 and the first report follows. At 1045000 exactly
    // 30 s have passed since then, so the second report comes at 1046000, with 37000.
    EXPECT_EQ(silenceOfEachReport(messages), freeze.silences);
    EXPECT_EQ(countStartingWith(messages, freezeLine), (int)freeze.silences.size());
    EXPECT_EQ(countStartingWith(messages, "!!! Freeze-Daten geschrieben"), (int)freeze.silences.size());
    EXPECT_EQ(countStartingWith(messages, "Minidump: "), (int)freeze.silences.size());
}

// The last beat before the freeze is one wake before it; the watchdog needs more than 5 s
// of silence, and after a report 30 s more. A machine booted seconds ago has a tick count
// below that gap, and its first report must come all the same.
INSTANTIATE_TEST_SUITE_P(Freezes, SimulatedFreeze,
                         testing::Values(FreezeCase{"FiveSeconds", 5000, true, {}},
                                         FreezeCase{"SevenSeconds", 7000, true, {6000}},
                                         FreezeCase{"FortySeconds", 40000, true, {6000, 37000}},
                                         FreezeCase{"FortySecondsEditorClosed", 40000, false, {}},
                                         FreezeCase{"SevenSecondsJustAfterBoot", 7000, true, {6000}, 1000}),
                         [](const auto& testCase) { return std::string(testCase.param.name); });

TEST(WatchdogLifecycle, ProcessorsShareOneLogAndOneWatchdogWhichTheLastStopsAndTheNextRestarts)
{
    qo::test::TempHome home;
    DiagLog log(WatchdogTiming{});

    // The second registration and the first deregistration leave no lifecycle line, since the
    // watchdog already runs and still has a processor to serve.
    log.registerProcessor("Qo Audio", "QoDelay");
    log.registerProcessor("Qo Audio", "QoDelay");
    log.deregisterProcessor();
    log.deregisterProcessor();
    // A restart goes on in the same session, so the session line appears once while the watchdog
    // lines appear twice.
    log.registerProcessor("Qo Audio", "QoDelay");
    log.deregisterProcessor();

    std::vector<std::string> lifecycle;
    for (const auto& message : logMessages(log.logFilePath()))
        if (message.rfind("watchdog", 0) == 0 || message.rfind("===", 0) == 0)
            lifecycle.push_back(message);
    EXPECT_EQ(lifecycle,
              (std::vector<std::string>{"=== session start ===", "watchdog started", "watchdog stopped",
                                        "watchdog started", "watchdog stopped"}));
}

// The watchdog sleeps until an editor opens. An editor that opens while it starts, between
// its look at the count and its sleep, must still wake it: a lost wake would leave the freeze
// of that whole session unreported. Each round opens the editor a little later after the start.
TEST(WatchdogWake, AnEditorOpeningAsTheWatchdogStartsWakesIt)
{
    qo::test::TempHome home;
    for (int round = 0; round < 500; ++round)
    {
        std::atomic<bool> looked{false};
        DiagLog log(WatchdogTiming{1ms, 5000, 30000,
                                   [&]
                                   {
                                       looked = true;
                                       return uint64_t(1000000);
                                   }});
        std::atomic<bool> started{false};
        std::thread editor(
            [&]
            {
                while (!started)
                    std::this_thread::yield();
                const auto at = std::chrono::steady_clock::now() + std::chrono::microseconds(round % 50);
                while (std::chrono::steady_clock::now() < at)
                    ;
                log.editorOpened();
            });
        log.registerProcessor("Qo Audio", "QoDelay");
        started = true;
        editor.join();

        const auto deadline = std::chrono::steady_clock::now() + 2s;
        while (!looked && std::chrono::steady_clock::now() < deadline)
            std::this_thread::sleep_for(100us);
        log.editorClosed();
        log.deregisterProcessor();
        ASSERT_TRUE(looked) << "the watchdog slept through the editor of round " << round;
    }
}

// A frame line of the log: module column, then a symbol with its offset or a bare address.
bool isFrameLine(const std::string& message)
{
    // Static, so the pattern is compiled once and not again for every frame.
    static const std::regex frame(R"(^    \S+ +(.+ \+0x[0-9a-f]+|0x[0-9a-f]+)$)");
    return std::regex_match(message, frame);
}

std::string joined(const std::vector<std::string>& lines)
{
    std::string text;
    for (const auto& line : lines)
        text += line + "\n";
    return text;
}

// No injected clock: a thread really blocks, and the watchdog must find it and name where.
TEST(WatchdogRealThreads, ReportsABlockedThreadWithItsStack)
{
#if defined(__SANITIZE_THREAD__)
    GTEST_SKIP()
        << "ThreadSanitizer holds signals back from a blocked thread, so its stack cannot be sampled";
#endif
    qo::test::TempHome home;
    // Silence counts as a freeze after 300 ms, looked for every 20 ms. The 60 s between reports
    // are far longer than the test waits, so exactly one report can be expected.
    DiagLog log(WatchdogTiming{20ms, 300, 60000, {}});
    log.registerProcessor("Qo Audio", "QoDelay");

    std::promise<void> release;
    std::promise<unsigned long> blockedId;
    std::thread ui(
        [&]
        {
            // Hands over the id before blocking, so the test knows which stack section to look
            // for.
            blockedId.set_value(qo::diag::Platform::currentThreadId());
            log.editorOpened();
            log.stampUiBeat();
            // Blocks inside the standard library's wait, whose exported function is the frame
            // looked for further down.
            release.get_future().wait();
        });
    const auto uiId = blockedId.get_future().get();

    // Lines written during the report must not land inside a thread's stack section.
    std::atomic<bool> quiet{false};
    // Writes about every 200 microseconds, to make it likely that a line falls into the time of
    // the report.
    std::thread chatter(
        [&]
        {
            for (int i = 0; !quiet; ++i)
            {
                log.write("chatter %d", i);
                std::this_thread::sleep_for(200us);
            }
        });

    const auto path = log.logFilePath();
    const auto deadline = std::chrono::steady_clock::now() + 5s;
    // The line waited for ends the report, so the stacks and the dump are written once it appears.
    // The deadline keeps a missing report from hanging the test.
    while (countStartingWith(logMessages(path), "!!! Freeze-Daten geschrieben") == 0 &&
           std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(20ms);

    quiet = true;
    chatter.join();
    // Released only after the wait for the report, so the thread was still blocked when its stack
    // was taken.
    release.set_value();
    ui.join();
    log.editorClosed();
    log.deregisterProcessor();

    std::vector<std::string> lines;
    {
        // The raw lines are kept too, because logMessages cuts off the thread id needed below.
        std::ifstream in(path);
        for (std::string line; std::getline(in, line);)
            lines.push_back(line);
    }
    const auto messages = logMessages(path);
    ASSERT_EQ(countStartingWith(messages, freezeLine), 1);

    const auto report = std::find_if(lines.begin(), lines.end(),
                                     [](const auto& l) { return l.find(freezeLine) != std::string::npos; });
    // The watchdog writes the report itself, so the id in that line's prefix is its own. stoul
    // skips the padding blanks.
    const auto watchdogId = std::stoul(report->substr(report->find("[t") + 2));

    std::map<unsigned long, std::vector<std::string>> sections;
    for (size_t i = 0; i < messages.size(); ++i)
    {
        unsigned long id = 0;
        if (std::sscanf(messages[i].c_str(), "--- Stack Thread %lu ---", &id) != 1)
            continue;
        // Creates the entry even when no frames follow, so a header without frames is still
        // counted as a section.
        auto& frames = sections[id];
        // Moves the outer index along with the frames, so the section ends at the first line
        // without the four-space indent.
        while (i + 1 < messages.size() && messages[i + 1].rfind("    ", 0) == 0)
            frames.push_back(messages[++i]);
    }
    // A frame line whose predecessor is neither a header nor a frame was split from its section.
    for (size_t i = 1; i < messages.size(); ++i)
    {
        if (messages[i].rfind("    ", 0) == 0)
        {
            EXPECT_TRUE(messages[i - 1].rfind("    ", 0) == 0 ||
                        messages[i - 1].rfind("--- Stack Thread", 0) == 0)
                << messages[i - 1] << " | " << messages[i];
        }
    }

    EXPECT_EQ(sections.count(watchdogId), 0u) << "the watchdog samples only the other threads";
    // Checked before the lookup by index, which would add an empty section for a missing id.
    ASSERT_EQ(sections.count(uiId), 1u);
    const auto& frames = sections[uiId];
    ASSERT_FALSE(frames.empty());
    EXPECT_LE(frames.size(), 40u);
    for (const auto& frame : frames)
        EXPECT_TRUE(isFrameLine(frame)) << frame;

    // Searched for in the whole stack, because the system call made by this function lies above it
    // and its callers below.
    const auto waitFrame = std::find_if(
        frames.begin(), frames.end(),
        [](const auto& f)
        {
            return f.find("std::__atomic_futex_unsigned_base::_M_futex_wait_until(unsigned int*") !=
                   std::string::npos;
        });
    ASSERT_NE(waitFrame, frames.end()) << "demangled name of the exported libstdc++ function in\n"
                                       << joined(frames);
    EXPECT_NE(waitFrame->find("libstdc++.so"), std::string::npos);

    ASSERT_EQ(countStartingWith(messages, "Minidump: "), 1);
    const auto dumpPath = *std::find_if(messages.begin(), messages.end(),
                                        [](const auto& m) { return m.rfind("Minidump: ", 0) == 0; });
    // The label "Minidump: " is 10 characters long; what follows is the path of the dump file.
    std::ifstream dumpFile(dumpPath.substr(10));
    std::stringstream dump;
    dump << dumpFile.rdbuf();
    const auto dumpText = dump.str();
    // The blank after the id keeps 123 from matching a thread 1234.
    EXPECT_NE(dumpText.find("thread " + std::to_string(uiId) + " "), std::string::npos);
    EXPECT_NE(dumpText.find("rip "), std::string::npos);
    EXPECT_NE(dumpText.find("std::__atomic_futex_unsigned_base::_M_futex_wait_until"), std::string::npos);
    EXPECT_NE(dumpText.find("memory map"), std::string::npos);
    EXPECT_NE(dumpText.find("libc.so.6"), std::string::npos);
    EXPECT_EQ(std::filesystem::path(dumpPath.substr(10))
                  .filename()
                  .string()
                  .rfind("freeze-QoDelay-" + std::to_string(getpid()) + "-", 0),
              0u);
}

} // namespace
