/*
 * Checks the diagnostic log as a file: where it is opened, how its lines look, where long messages
 * are cut and how it restarts when full. The fixture puts a temporary home under the log, and
 * registering the first processor opens the file. The tests then write through the log and read
 * the file back from disk, mostly as messages without their prefix. The last test drives the log
 * and its watchdog while the file cannot be opened.
 */
#include "diag/DiagLog.h"
#include "diag/platform/Platform.h"
#include "tests/diag/LogLines.h"
#include "tests/support/TempHome.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <regex>

using qo::diag::DiagLog;
using qo::diag::WatchdogTiming;
using qo::test::logMessages;

namespace
{

class DiagLogFile : public testing::Test
{
protected:
    // Some tests leave processors registered. Deregistering the last one stops the watchdog while
    // the temporary home still exists.
    void TearDown() override
    {
        while (log.liveProcessorCount() > 0)
            log.deregisterProcessor();
    }

    // Built from the names given at the first registration and the process id, independently of
    // what the log reports about itself.
    std::string expectedPath() const
    {
        return home.appData().getChildFile("Qo Audio/diag").getFullPathName().toStdString() + "/QoDelay-" +
               std::to_string(getpid()) + ".log";
    }

    // Declared before the log, so it is set up first and removed last.
    qo::test::TempHome home;
    DiagLog log{WatchdogTiming{}};
};

TEST_F(DiagLogFile, FirstProcessorOpensTheLogInJuceApplicationDataFolderAndNamesIt)
{
    // JUCE 7 ignores the variable, and so must the log, or it parts from the presets' folder.
    const auto elsewhere = home.path().getChildFile("elsewhere");
    elsewhere.createDirectory();
    setenv("XDG_CONFIG_HOME", elsewhere.getFullPathName().toRawUTF8(), 1);

    // No file is open yet, so this line is dropped rather than kept for later; the count of 0
    // below checks that.
    log.write("before any processor");
    log.registerProcessor("Qo Audio", "QoDelay");
    log.write("processor CTOR %s v%s", "QoDelay", "1.1.2");
    // A second product in the same process must go on writing to the first one's file and open
    // none of its own.
    log.registerProcessor("Qo Audio", "QoOther");
    unsetenv("XDG_CONFIG_HOME");

    EXPECT_EQ(log.logFilePath(), expectedPath());
    EXPECT_EQ(juce::File::getSpecialLocation(juce::File::userApplicationDataDirectory), home.appData());

    std::ifstream in(expectedPath());
    std::vector<std::string> lines;
    for (std::string line; std::getline(in, line);)
        lines.push_back(line);
    ASSERT_GE(lines.size(), 2u);

    // Group 1 is the thread id without its padding, group 2 the message.
    const std::regex format(R"(^\d\d:\d\d:\d\d\.\d{3} \[t *(\d+)\] (.*)$)");
    std::smatch match;
    ASSERT_TRUE(std::regex_match(lines[0], match, format)) << lines[0];
    EXPECT_EQ(match[2], "=== session start ===");
    // The two characters of "[t" and five places make 7: id 42 is written as "[t   42]", with the
    // closing bracket 7 after the opening one.
    EXPECT_GE(lines[0].find(']') - lines[0].find("[t"), 7u) << "thread id padded to five places";

    // Searched for rather than taken as the second line, because the watchdog may log its start in
    // between.
    const auto ctor =
        std::find_if(lines.begin(), lines.end(),
                     [](const auto& l) { return l.find("processor CTOR") != std::string::npos; });
    ASSERT_NE(ctor, lines.end());
    ASSERT_TRUE(std::regex_match(*ctor, match, format)) << *ctor;
    EXPECT_EQ(std::stoul(match[1]), qo::diag::Platform::currentThreadId());
    EXPECT_EQ(match[2], "processor CTOR QoDelay v1.1.2");

    EXPECT_EQ(qo::test::countStartingWith(logMessages(expectedPath()), "before any processor"), 0);
    EXPECT_FALSE(
        std::filesystem::exists(home.appData().getChildFile("Qo Audio/diag").getFullPathName().toStdString() +
                                "/QoOther-" + std::to_string(getpid()) + ".log"));
}

TEST_F(DiagLogFile, EditorLinesCarryTheOpenCount)
{
    log.registerProcessor("Qo Audio", "QoDelay");
    // Opening and closing both return the new count, which is also the number in the line they
    // write.
    EXPECT_EQ(log.editorOpened(), 1);
    EXPECT_EQ(log.editorOpened(), 2);
    EXPECT_EQ(log.editorClosed(), 1);

    const auto messages = logMessages(expectedPath());
    EXPECT_EQ(qo::test::countStartingWith(messages, "editor OPEN  (now 1)"), 1);
    EXPECT_EQ(qo::test::countStartingWith(messages, "editor OPEN  (now 2)"), 1);
    EXPECT_EQ(qo::test::countStartingWith(messages, "editor CLOSE (now 1)"), 1);
}

TEST_F(DiagLogFile, LongMessagesAreCutTo511Characters)
{
    log.registerProcessor("Qo Audio", "QoDelay");
    // The lengths lie on both sides of the limit: 511 passes whole and 512 loses one character.
    const std::pair<size_t, size_t> cases[] = {{510, 510}, {511, 511}, {512, 511}, {2000, 511}};
    for (const auto& [written, kept] : cases)
        log.write("%s", std::string(written, 'x').c_str());

    std::vector<size_t> lengths;
    // Picks out the test's own messages from the session and watchdog lines.
    for (const auto& message : logMessages(expectedPath()))
        if (message.front() == 'x')
            lengths.push_back(message.size());
    ASSERT_EQ(lengths.size(), std::size(cases));
    for (size_t i = 0; i < lengths.size(); ++i)
        EXPECT_EQ(lengths[i], cases[i].second) << "message of " << cases[i].first;
}

TEST_F(DiagLogFile, PastEightMiBTheLogStartsFromEmptyAndGoesOnWithTheNextLine)
{
    log.registerProcessor("Qo Audio", "QoDelay");
    const std::string filler(480, '.');
    const uintmax_t limit = 8u * 1024 * 1024;

    uintmax_t sizeBefore = 0;
    int restartedAt = -1;
    // A line takes about 510 bytes, so 8 MiB are full after some 16,500 of them. The bound of
    // 40000 ends the loop if the log never restarts.
    for (int i = 0; i < 40000 && restartedAt < 0; ++i)
    {
        log.write("line %d %s", i, filler.c_str());
        const auto size = std::filesystem::file_size(expectedPath());
        // A smaller file than after the previous line is the sign of a restart; sizeBefore then
        // still holds the last size before it.
        if (size < sizeBefore)
            restartedAt = i;
        else
            sizeBefore = size;
    }
    ASSERT_GE(restartedAt, 0) << "never restarted";
    EXPECT_LE(sizeBefore, limit);
    // One line is longer than 500 bytes, so this shows that the log restarted no earlier than it
    // had to.
    EXPECT_GT(sizeBefore + 500, limit);

    log.write("next");
    // The line that set off the restart is not in the new file, which begins with the one written
    // after it.
    EXPECT_EQ(logMessages(expectedPath()), std::vector<std::string>{"next"});
}

// Whatever keeps the file from opening, the product goes on, and a freeze report still runs.
TEST(DiagLogWithoutFile, RunsOnSilently)
{
    const std::function<void(qo::test::TempHome&)> spoilers[] = {
        [](auto& home) { home.appData().replaceWithText("a file where the folder should be"); },
        [](auto& home)
        {
            home.appData()
                .getChildFile("Qo Audio/diag/QoDelay-" + juce::String(getpid()) + ".log")
                .createDirectory();
        },
    };

    for (const auto& spoil : spoilers)
    {
        qo::test::TempHome home;
        spoil(home);

        // Counted on the watchdog's thread and read here, hence atomic. It is declared before the
        // log so that it outlives the clock function using it.
        std::atomic<int> wakes{0};
        DiagLog log(WatchdogTiming{std::chrono::milliseconds(1), 5000, 30000,
                                   [&] { return uint64_t(1000000 + 10000 * wakes++); }});
        log.registerProcessor("Qo Audio", "QoDelay");
        log.editorOpened();
        log.stampUiBeat(1000000);
        log.write("processor CTOR %s v%s", "QoDelay", "1.1.2");
        // The clock jumps 10 s per wake, from 1000000 to 1010000, so the second wake finds 10000
        // ms of silence, over the limit of 5000, and reports. Waiting for the third wake ensures
        // that this report has finished.
        while (wakes < 3)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        log.deregisterProcessor();

        EXPECT_EQ(log.liveProcessorCount(), 0);
        // Asks for a regular file because in the second case a folder stands at that path.
        EXPECT_FALSE(std::filesystem::is_regular_file(log.logFilePath()));
    }
}

} // namespace
