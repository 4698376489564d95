#pragma once

// What the tests running Debian's Ardour 7 share: the shell around its programs, with the test's
// own HOME and the built LV2, and the scan that makes Ardour find the built VST3.

#include "tests/support/TempHome.h"

#include <juce_core/juce_core.h>

#include <gtest/gtest.h>

#include <iostream>
#include <map>
#include <string>

namespace qo::test
{

inline juce::String quoted(const juce::File& file)
{
    return "'" + file.getFullPathName() + "'";
}

// The environment of an Ardour process: the test's HOME, the built LV2 bundle, and, with
// `preload`, what scripts/ardour-sanitized.sh preloads for the sanitizer build.
inline juce::String ardourEnvironment(const TempHome& home, bool preload)
{
    juce::String text = "HOME=" + quoted(home.path()) +
                        " LV2_PATH=" + quoted(juce::File(QO_LV2_BUNDLE).getParentDirectory()) + " ";
    if (const auto libraries = juce::SystemStats::getEnvironmentVariable("QO_ARDOUR_PRELOAD", {});
        preload && libraries.isNotEmpty())
        text << "LD_PRELOAD='" << libraries << "' ";
    return text;
}

// Runs a shell command in that environment, its output into a log file; the exit status is the
// shell's (128 + the signal for a crash, 124 for a timeout), -1 when it did not start and -2
// when it outlived `timeoutMs` and was stopped.
inline int runInArdourEnvironment(const TempHome& home, const juce::String& command, const juce::File& log,
                                  bool preload, int timeoutMs)
{
    juce::ChildProcess process;
    if (!process.start(
            juce::StringArray{"/bin/sh", "-c",
                              ardourEnvironment(home, preload) + command + " > " + quoted(log) + " 2>&1"},
            0))
        return -1;
    if (!process.waitForProcessToFinish(timeoutMs))
    {
        process.kill();
        return -2;
    }
    return (int)process.getExitCode();
}

// The plug-in's parameters that the session scripts printed ("param LABEL VALUE"), by label.
inline std::map<std::string, double> printedParameters(const juce::String& output)
{
    std::map<std::string, double> shown;
    juce::StringArray lines;
    lines.addLines(output);
    for (const auto& line : lines)
        if (line.startsWith("param "))
            shown[line.fromFirstOccurrenceOf("param ", false, false)
                      .upToLastOccurrenceOf(" ", false, false)
                      .toStdString()] = line.fromLastOccurrenceOf(" ", false, false).getDoubleValue();
    return shown;
}

// Ardour finds VST3 modules only once its scanner has put them into its cache in HOME.
// scripts/ardour-sanitized.sh has Ardour load the sanitizer build's module instead
// (QO_ARDOUR_VST3_BUNDLE), which the scanner cannot take: it loads the module, and with the
// sanitizer's run-time preloaded it deadlocks in glibc as it exits. That module goes where the
// scanned one was, its cache entry made newer so that Ardour keeps it. The scanner's log goes
// into `work`.
inline void scanVst3(const TempHome& home, const juce::File& work)
{
    const auto bundle = home.path().getChildFile(".vst3/QoDelay.vst3");
    bundle.getParentDirectory().createDirectory();
    ASSERT_TRUE(juce::File(QO_VST3_BUNDLE).createSymbolicLink(bundle, true));
    const auto log = work.getChildFile("vst3-scan.log");
    ASSERT_EQ(runInArdourEnvironment(
                  home,
                  "LD_LIBRARY_PATH=/usr/lib/ardour7 timeout 120 /usr/lib/ardour7/ardour-vst3-scanner -q -f " +
                      quoted(bundle),
                  log, false, 180 * 1000),
              0)
        << log.loadFileAsString();

    const auto sanitized = juce::SystemStats::getEnvironmentVariable("QO_ARDOUR_VST3_BUNDLE", {});
    if (sanitized.isNotEmpty())
    {
        ASSERT_TRUE(juce::File(sanitized).createSymbolicLink(bundle, true));
        const auto cache = home.path().getChildFile(".cache/ardour7/vst");
        for (const auto& entry : cache.findChildFiles(juce::File::findFiles, false, "*.v3i"))
            entry.setLastModificationTime(juce::Time::getCurrentTime() + juce::RelativeTime::minutes(1));
    }
}

// A test of Ardour's headless programs: skipped without `requiredProgram`, with a temporary HOME and a
// work folder that stays, and is named, when the test fails.
template <typename Base = testing::Test>
class ArdourHeadlessTest : public Base
{
protected:
    ArdourHeadlessTest(const char* requiredProgram, const char* workPrefix, const char* kept)
        : program(requiredProgram), keptWhat(kept), work(juce::File::createTempFile(workPrefix))
    {
    }

    void SetUp() override
    {
        if (!juce::File(program).existsAsFile())
            GTEST_SKIP() << "Ardour 7 is not installed (scripts/common.sh installs it)";
        work.createDirectory();
    }

    void TearDown() override
    {
        if (!this->HasFailure())
            work.deleteRecursively();
        else
            std::cout << "[ ardour   ] " << keptWhat << " kept in " << work.getFullPathName() << "\n";
    }

private:
    const char* program;
    const char* keptWhat;

protected:
    TempHome home;
    juce::File work;
};

} // namespace qo::test
