// What a host process spends on one core while QoDelay sits in it loaded, prepared and idle
// (no audio, no editor; then with its editor open at 100 % and 200 %), against the same host
// with no plug-in and the same host with the plug-in but no editor.
// Each case runs in a process of its own (this program, started again with --case), so that
// none inherits another's threads or loaded modules. The LV2 without editor is loaded the bare
// way (tools/host/BareLv2Host.h): JUCE's LV2 hosting runs a worker thread that looks for work
// every millisecond, which would be counted against the plug-in; with the editor it takes
// JUCE's hosting, worker and all, as the LV2 editor needs a host's UI support.

#include "tests/support/TempHome.h"
#include "tests/support/ThreadWakeups.h"
#include "tools/host/BareLv2Host.h"
#include "tools/host/PluginHost.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <sys/resource.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <map>
#include <utility>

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
    Case(juce::String formatToLoad, bool openEditor) : format(std::move(formatToLoad)), withEditor(openEditor)
    {
        startTimer(100);
    }

    ~Case() override
    {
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
        else if (format == "LV2" && withEditor)
            instance = host.loadLv2(juce::File(QO_LV2_FOLDER), QO_LV2_URI, 48000.0, 512, loadError);
        else if (format == "LV2")
            bareLv2 = std::make_unique<qo::tools::host::BareLv2Instance>(QO_LV2_BUNDLE, QO_LV2_MODULE,
                                                                         QO_LV2_URI, 48000.0);
        if (format != "none" && instance == nullptr && (bareLv2 == nullptr || !bareLv2->isLoaded()))
            return loadError.isEmpty() ? juce::String("the plug-in did not load") : loadError;
        if (instance != nullptr)
            instance->prepareToPlay(48000.0, 512);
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
    const bool withEditor;
    qo::tools::host::PluginHost host;
    std::unique_ptr<juce::AudioPluginInstance> instance;
    std::unique_ptr<qo::tools::host::BareLv2Instance> bareLv2;
    std::unique_ptr<juce::AudioProcessorEditor> editor;
    juce::String error;
    int phase = 0;
    std::map<juce::String, double> hostThreads;
    std::map<pid_t, long long> hostSwitches, switchesStart;
    double pluginWakeUps = -1.0, messageWakeUps = -1.0;
    double processStart = 0.0, pluginStart = 0.0, processShare = -1.0, pluginShare = -1.0;
    std::chrono::steady_clock::time_point wallStart;
};

// Runs one case as a child process and gives its output's one line.
juce::String runChild(const juce::String& format, bool withEditor)
{
    juce::StringArray arguments{
        juce::File::getSpecialLocation(juce::File::currentExecutableFile).getFullPathName(), "--case",
        format};
    if (withEditor)
        arguments.add("--editor");
    juce::ChildProcess child;
    if (!child.start(arguments, juce::ChildProcess::wantStdOut))
        return "error: could not start";
    const auto output = child.readAllProcessOutput().trim();
    return output.isEmpty() ? juce::String("error: no output")
                            : output.fromLastOccurrenceOf("\n", false, false);
}
} // namespace

int main(int argc, char** argv)
{
    if (argc >= 3 && std::strcmp(argv[1], "--case") == 0)
    {
        juce::ScopedJuceInitialiser_GUI juce;
        return Case(argv[2], argc >= 4 && std::strcmp(argv[3], "--editor") == 0).run();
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
    for (const char* format : {"VST3", "LV2"})
    {
        double withoutEditor = 0.0;
        // 0: no editor.
        for (const int scalePercent : {0, 100, 200})
        {
            const bool withEditor = scalePercent > 0;
            scaleFile.deleteFile();
            if (withEditor)
            {
                scaleFile.getParentDirectory().createDirectory();
                scaleFile.replaceWithText(juce::String(scalePercent / 100.0, 4));
            }
            const auto label =
                juce::String(format) + (withEditor ? ", editor open at " + juce::String(scalePercent) + " %"
                                                   : juce::String(", no editor"));
            const auto result = runChild(format, withEditor);
            const auto values = juce::StringArray::fromTokens(result, " ", "");
            if (result.startsWith("error:") || values.size() != 4)
            {
                std::printf("%-30s %s\n", label.toRawUTF8(), result.toRawUTF8());
                continue;
            }
            const double process = values[0].getDoubleValue();
            if (!withEditor)
                withoutEditor = process;
            std::printf("%-30s %8.3f %% %+10.3f %% %+10.3f %% %14.3f %% %11.1f %+13.1f\n", label.toRawUTF8(),
                        process, process - alone[0].getDoubleValue(), process - withoutEditor,
                        values[1].getDoubleValue(), values[2].getDoubleValue(),
                        values[3].getDoubleValue() - alone[3].getDoubleValue());
        }
    }
    return 0;
}
