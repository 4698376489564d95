// What a host process spends on one core while QoDelay sits in it loaded, prepared and idle
// (no audio, no editor; then with its editor open at 100 % and 200 %), against the same host
// with no plug-in and the same host with the plug-in but no editor; then the same with audio
// playing in real time, where the editor's cost is the difference to no editor.
// Each case runs in a process of its own (this program, started again with --case), three times
// for a median, so that none inherits another's threads or loaded modules. The LV2 without
// editor is loaded the bare way (tools/host/BareLv2Host.h): JUCE's LV2 hosting runs a worker
// thread that looks for work every millisecond, which would be counted against the plug-in; with
// the editor, or playing, it takes JUCE's hosting, worker and all, as the LV2 editor needs a
// host's UI support, and the editor's rows are measured against the same hosting without editor.

#include "bench/RealTimeAudio.h"
#include "tests/support/TempHome.h"
#include "tests/support/ThreadWakeups.h"
#include "tools/host/BareLv2Host.h"
#include "tools/host/PluginHost.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <sys/resource.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <map>
#include <utility>
#include <vector>

namespace
{
constexpr int settleMs = 3000;
constexpr int measureMs = 10000;

double processCpuSeconds()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    const auto seconds = [](timeval t) { return (double)t.tv_sec + (double)t.tv_usec / 1e6; };
    return seconds(usage.ru_utime) + seconds(usage.ru_stime);
}

// Each thread of this process with its time on a processor so far, in seconds.
std::map<juce::String, double> cpuSecondsByThread()
{
    std::map<juce::String, double> result;
    for (const auto& task : juce::File("/proc/self/task").findChildFiles(juce::File::findDirectories, false))
        result[task.getFileName()] = task.getChildFile("schedstat")
                                         .loadFileAsString()
                                         .upToFirstOccurrenceOf(" ", false, false)
                                         .getDoubleValue() /
                                     1e9;
    return result;
}

double secondsOfThreadsNotIn(const std::map<juce::String, double>& threads,
                             const std::map<juce::String, double>& old)
{
    double total = 0.0;
    for (const auto& [thread, seconds] : threads)
        if (old.count(thread) == 0)
            total += seconds;
    return total;
}

// One case, run from the host's message loop (which drives an open editor): once the host's
// own timer thread runs, the plug-in is loaded; after it has settled, the CPU time of the whole
// process and of the threads that came with the plug-in is taken over the measured time.
class Case : private juce::Timer
{
public:
    Case(juce::String formatToLoad, bool openEditor, bool play, bool throughJuceHosting)
        : format(std::move(formatToLoad)), withEditor(openEditor), playing(play), hosted(throughJuceHosting)
    {
        startTimer(100);
    }

    ~Case() override
    {
        audio = nullptr;
        editor = nullptr;
        if (instance != nullptr)
            instance->releaseResources();
    }

    // Prints the shares of one core, in per cent, or a line starting "error:".
    int run()
    {
        juce::MessageManager::getInstance()->runDispatchLoop();
        if (!error.isEmpty())
        {
            std::printf("error: %s\n", error.toRawUTF8());
            return 1;
        }
        std::printf("%.4f %.4f %.2f %.2f\n", processShare, pluginShare, pluginWakeUps, messageWakeUps);
        return 0;
    }

private:
    void timerCallback() override
    {
        const auto wall = std::chrono::steady_clock::now();
        if (phase == 0)
        {
            hostThreads = cpuSecondsByThread();
            hostSwitches = qo::test::contextSwitchesByThread(qo::test::Switches::wakeUps);
            error = load();
            phase = error.isEmpty() ? 1 : 3;
            startTimer(settleMs);
            if (phase == 3)
                juce::MessageManager::getInstance()->stopDispatchLoop();
            return;
        }
        const double process = processCpuSeconds();
        const double plugin = secondsOfThreadsNotIn(cpuSecondsByThread(), hostThreads);
        if (phase == 1)
        {
            phase = 2;
            processStart = process;
            pluginStart = plugin;
            switchesStart = qo::test::contextSwitchesByThread(qo::test::Switches::wakeUps);
            wallStart = wall;
            startTimer(measureMs);
            return;
        }
        stopTimer();
        const double seconds = std::chrono::duration<double>(wall - wallStart).count();
        processShare = 100.0 * (process - processStart) / seconds;
        pluginShare = 100.0 * (plugin - pluginStart) / seconds;
        const auto switchesEnd = qo::test::contextSwitchesByThread(qo::test::Switches::wakeUps);
        pluginWakeUps =
            (double)qo::test::wakeUpsOfNewThreads(hostSwitches, switchesStart, switchesEnd) / seconds;
        // This thread runs the host's message loop: what it does beyond the host alone is the
        // plug-in's (its editor, when the format hands the editor's work to the host's thread).
        // Which thread keeps waking, on the error stream: the output holds only the figures.
        std::fprintf(stderr, "%s",
                     qo::test::describeNewThreads(hostSwitches, switchesStart, switchesEnd).c_str());
        const auto self = qo::test::currentThreadId();
        messageWakeUps = (double)(switchesEnd.at(self) - switchesStart.at(self)) / seconds;
        juce::MessageManager::getInstance()->stopDispatchLoop();
    }

    // Loads, prepares and opens what the case asks for; the error, if any.
    juce::String load()
    {
        juce::String loadError;
        if (format == "VST3")
            instance = host.loadVst3(juce::File(QO_VST3_BUNDLE), 48000.0, 512, loadError);
        else if (format == "LV2" && (withEditor || playing || hosted))
            instance = host.loadLv2(juce::File(QO_LV2_FOLDER), QO_LV2_URI, 48000.0, 512, loadError);
        else if (format == "LV2")
            bareLv2 = std::make_unique<qo::tools::host::BareLv2Instance>(QO_LV2_BUNDLE, QO_LV2_MODULE,
                                                                         QO_LV2_URI, 48000.0);
        if (format != "none" && instance == nullptr && (bareLv2 == nullptr || !bareLv2->isLoaded()))
            return loadError.isEmpty() ? juce::String("the plug-in did not load") : loadError;
        if (instance != nullptr)
            instance->prepareToPlay(48000.0, 512);
        if (playing)
        {
            audio = std::make_unique<qo::bench::RealTimeAudio>(*instance, 48000.0, 512);
            audio->playing = true;
            audio->startThread();
        }
        if (!withEditor)
            return {};

        if (juce::Desktop::getInstance().getDisplays().getPrimaryDisplay() == nullptr)
            return "no display";
        editor.reset(instance->createEditorIfNeeded());
        if (editor == nullptr)
            return "no editor";
        editor->addToDesktop(juce::ComponentPeer::windowHasTitleBar);
        editor->setVisible(true);
        return {};
    }

    const juce::String format;
    const bool withEditor, playing, hosted;
    qo::tools::host::PluginHost host;
    std::unique_ptr<juce::AudioPluginInstance> instance;
    std::unique_ptr<qo::tools::host::BareLv2Instance> bareLv2;
    std::unique_ptr<juce::AudioProcessorEditor> editor;
    std::unique_ptr<qo::bench::RealTimeAudio> audio;
    juce::String error;
    int phase = 0;
    std::map<juce::String, double> hostThreads;
    std::map<pid_t, long long> hostSwitches, switchesStart;
    double pluginWakeUps = -1.0, messageWakeUps = -1.0;
    double processStart = 0.0, pluginStart = 0.0, processShare = -1.0, pluginShare = -1.0;
    std::chrono::steady_clock::time_point wallStart;
};

// Runs one case as a child process `runs` times; the median of each of its four figures, or an
// error's text. The median: the host's own timer makes a process's share swing by a few tenths of
// a per cent from run to run.
juce::String runChild(const juce::String& format, bool withEditor, bool playing = false, bool hosted = false,
                      int runs = 3)
{
    juce::StringArray arguments{
        juce::File::getSpecialLocation(juce::File::currentExecutableFile).getFullPathName(), "--case",
        format};
    if (withEditor)
        arguments.add("--editor");
    if (playing)
        arguments.add("--playing");
    if (hosted)
        arguments.add("--hosted");
    std::array<std::vector<double>, 4> figures;
    for (int run = 0; run < runs; ++run)
    {
        juce::ChildProcess child;
        if (!child.start(arguments, juce::ChildProcess::wantStdOut))
            return "error: could not start";
        const auto output = child.readAllProcessOutput().trim().fromLastOccurrenceOf("\n", false, false);
        const auto values = juce::StringArray::fromTokens(output, " ", "");
        if (output.isEmpty() || output.startsWith("error:") || values.size() != 4)
            return output.isEmpty() ? juce::String("error: no output") : output;
        for (std::size_t i = 0; i < figures.size(); ++i)
            figures[i].push_back(values[(int)i].getDoubleValue());
    }
    juce::StringArray medians;
    for (auto& values : figures)
    {
        std::sort(values.begin(), values.end());
        medians.add(juce::String(values[values.size() / 2], 4));
    }
    return medians.joinIntoString(" ");
}
} // namespace
int main(int argc, char** argv)
{
    if (argc >= 3 && std::strcmp(argv[1], "--case") == 0)
    {
        juce::ScopedJuceInitialiser_GUI juce;
        const auto has = [argc, argv](const char* option)
        {
            return std::any_of(argv + 3, argv + argc,
                               [option](const char* a) { return std::strcmp(a, option) == 0; });
        };
        return Case(argv[2], has("--editor"), has("--playing"), has("--hosted")).run();
    }

    // The cases inherit it: a QoDelay installed in the user's ~/.lv2 would otherwise be found
    // before the one just built, and measured in its place.
    const qo::test::TempHome home;
    std::printf("Idle host process over %d s, no audio running: CPU share of one core, and wake-ups a\n"
                "second (waits that ended; the scheduler's preemptions left out) of the threads the\n"
                "plug-in brought and of the host's message thread\n",
                measureMs / 1000);
    std::printf("%-30s %10s %12s %12s %16s %11s %13s\n", "", "process", "over alone", "over none",
                "plug-in threads", "wake-ups/s", "message wk/s");
    const auto alone = juce::StringArray::fromTokens(runChild("none", false), " ", "");
    if (alone.size() != 4)
    {
        std::printf("host alone: %s\n", alone.joinIntoString(" ").toRawUTF8());
        return 1;
    }
    std::printf("%-30s %8.3f %% %55s %13.1f\n", "host alone", alone[0].getDoubleValue(), "",
                alone[3].getDoubleValue());
    // The editor opens at the window scale the user last chose, which its settings file holds.
    const auto scaleFile = home.appData().getChildFile("Qo Audio/QoDelay/ui-scale.txt");
    // One case; prints its figures, or the error in their place, and gives the process's share.
    const auto runCase =
        [&](const char* format, int scalePercent, bool playing, double withoutEditor, bool hosted = false)
    {
        // 0: no editor.
        const bool withEditor = scalePercent > 0;
        scaleFile.deleteFile();
        if (withEditor)
        {
            scaleFile.getParentDirectory().createDirectory();
            scaleFile.replaceWithText(juce::String(scalePercent / 100.0, 4));
        }
        const auto label =
            juce::String(format) + (withEditor ? ", editor open at " + juce::String(scalePercent) + " %"
                                    : hosted   ? juce::String(", JUCE's hosting, no editor")
                                               : juce::String(", no editor"));
        const auto result = runChild(format, withEditor, playing, hosted);
        const auto values = juce::StringArray::fromTokens(result, " ", "");
        if (result.startsWith("error:") || values.size() != 4)
        {
            std::printf("%-30s %s\n", label.toRawUTF8(), result.toRawUTF8());
            return 0.0;
        }
        const double process = values[0].getDoubleValue();
        const double overNone = withEditor ? process - withoutEditor : 0.0;
        if (playing)
            std::printf("%-30s %8.3f %% %+10.3f %%\n", label.toRawUTF8(), process, overNone);
        else
            std::printf("%-30s %8.3f %% %+10.3f %% %+10.3f %% %14.3f %% %11.1f %+13.1f\n", label.toRawUTF8(),
                        process, process - alone[0].getDoubleValue(), overNone, values[1].getDoubleValue(),
                        values[2].getDoubleValue(), values[3].getDoubleValue() - alone[3].getDoubleValue());
        return process;
    };

    for (const char* format : {"VST3", "LV2"})
    {
        auto withoutEditor = runCase(format, 0, false, 0.0);
        // The LV2 without editor is loaded the bare way; its editor needs JUCE's LV2 hosting, whose
        // worker thread the editor's rows are measured against.
        if (std::strcmp(format, "LV2") == 0)
            withoutEditor = runCase(format, 0, false, 0.0, true);
        for (const int scalePercent : {100, 200})
            runCase(format, scalePercent, false, withoutEditor);
    }

    // Both with and without the editor through JUCE's hosting (for the LV2, its worker thread too),
    // so that the difference is the editor's.
    std::printf(
        "\nThe same host process with audio playing in real time (512-frame blocks at 48 kHz, a sine\n"
        "swinging between -40 and -6 dB twice a second), over %d s: CPU share of one core\n",
        measureMs / 1000);
    std::printf("%-30s %10s %12s\n", "", "process", "over none");
    for (const char* format : {"VST3", "LV2"})
    {
        const auto withoutEditor = runCase(format, 0, true, 0.0);
        for (const int scalePercent : {100, 200})
            runCase(format, scalePercent, true, withoutEditor);
    }
    return 0;
}
