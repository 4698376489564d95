// What the photographed panel costs: the first complete frame of the editor at each window scale
// (in a fresh process, asked for at once and a second after the plug-in loaded, and on later
// openings), building the plate's picture for each window size, and an open editor left alone (it should
// repaint nothing and use no CPU). Needs a display (scripts/bench.sh runs it under Xvfb).

#include "bench/EventLoop.h"
#include "gui/porzellan/LayoutAssets.h"
#include "gui/porzellan/Plate.h"
#include "plugins/qodelay/CreateEditor.h"
#include "plugins/qodelay/Processor.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <sys/resource.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace
{
using Clock = std::chrono::steady_clock;

double msSince(Clock::time_point start)
{
    return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

double cpuSeconds()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    const auto seconds = [](const timeval& t) { return (double)t.tv_sec + (double)t.tv_usec / 1e6; };
    return seconds(usage.ru_utime) + seconds(usage.ru_stime);
}

// Lies over the whole editor and paints nothing: JUCE paints it whenever any part of the
// editor is repainted, so its count is the editor's repaint count.
struct PaintCounter : juce::Component
{
    PaintCounter() { setInterceptsMouseClicks(false, false); }
    void paint(juce::Graphics&) override { ++paints; }
    int paints = 0;
};

// One opening as a host's window shows it: the editor built and its first complete frame painted
// at the display's scale.
double openMs(qo::plugins::qodelay::Processor& processor, float scale, float displayScale)
{
    processor.getStateManager().setEditorScale(scale);
    const auto start = Clock::now();
    std::unique_ptr<juce::AudioProcessorEditor> editor(processor.createEditor());
    const auto picture = editor->createComponentSnapshot(editor->getLocalBounds(), true, displayScale);
    return msSince(start);
}

// The first opening in a fresh process: the plug-in loaded (which starts decoding the panel's
// photographs and parsing the typefaces in the background), then the editor asked for after
// `waitMs`.
int firstOpeningCase(float scale, float displayScale, int waitMs)
{
    // A size remembered by an earlier case would win over the one asked for.
    juce::File::getSpecialLocation(juce::File::userHomeDirectory)
        .getChildFile(".config/Qo Audio/QoDelay/ui-scale.txt")
        .deleteFile();
    qo::plugins::qodelay::Processor processor;
    qo::plugins::qodelay::prepareEditorAhead(true);
    if (waitMs > 0)
        juce::Thread::sleep(waitMs);
    std::printf("%.1f\n", openMs(processor, scale, displayScale));
    qo::plugins::qodelay::finishEditorPreparation();
    return 0;
}

juce::String runFirstOpening(float scale, float displayScale, int waitMs)
{
    juce::ChildProcess child;
    if (!child.start(
            juce::StringArray{
                juce::File::getSpecialLocation(juce::File::currentExecutableFile).getFullPathName(),
                "--first", juce::String(scale), juce::String(displayScale), juce::String(waitMs)},
            juce::ChildProcess::wantStdOut))
        return "failed";
    return child.readAllProcessOutput().trim().fromLastOccurrenceOf("\n", false, false);
}

void openingTimes(qo::plugins::qodelay::Processor& processor, const juce::File& scaleFile)
{
    struct Size
    {
        float scale, display;
    };
    const Size sizes[] = {{0.75f, 1.0f}, {1.0f, 1.0f}, {1.5f, 1.0f}, {2.0f, 1.0f}, {2.0f, 2.0f}};
    std::printf("%-44s %10s %10s %10s\n", "first complete frame of the editor, ms", "first", "first 1 s",
                "later");
    std::printf("%-44s %10s %10s %10s\n", "", "at once", "after load", "(best of 5)");
    for (const auto& size : sizes)
    {
        const auto atOnce = runFirstOpening(size.scale, size.display, 0);
        const auto afterLoad = runFirstOpening(size.scale, size.display, 1000);
        // The closing editor remembers its size in the file, which would win over the state.
        double later = 1e9;
        for (int i = 0; i < 5; ++i)
        {
            scaleFile.deleteFile();
            later = std::min(later, openMs(processor, size.scale, size.display));
        }
        const auto label = juce::String::formatted("  %3d %% at display scale %g",
                                                   juce::roundToInt(size.scale * 100), (double)size.display);
        std::printf("%-44s %10s %10s %10.1f\n", label.toRawUTF8(), atOnce.toRawUTF8(), afterLoad.toRawUTF8(),
                    later);
    }
}

void plateBuilds()
{
    auto assets = qo::gui::porzellan::loadLayoutAssets();
    std::printf("%-44s %10s\n", "plate picture built for a window size", "ms");
    for (const auto size : {juce::Point<int>{480, 372}, {640, 496}, {960, 744}, {1280, 992}, {2560, 1984}})
    {
        qo::gui::porzellan::Plate plate(assets.plate0, assets.plate1, assets.data.design);
        const auto start = Clock::now();
        plate.buildSlot(size.x, size.y);
        std::printf("  %4d x %4d%32s %10.1f\n", size.x, size.y, "", msSince(start));
    }
}

void idleEditor(qo::plugins::qodelay::Processor& processor, double seconds)
{
    processor.getStateManager().setEditorScale(1.0f);
    std::unique_ptr<juce::AudioProcessorEditor> editor(processor.createEditor());
    PaintCounter counter;
    editor->addAndMakeVisible(counter);
    counter.setBounds(editor->getLocalBounds());
    editor->setTopLeftPosition(40, 40);
    editor->addToDesktop(juce::ComponentPeer::windowAppearsOnTaskbar);
    editor->setVisible(true);
    // Let the window appear and its first paints settle.
    qo::bench::turnEventLoop(1500);

    counter.paints = 0;
    const auto cpuStart = cpuSeconds();
    const auto start = Clock::now();
    qo::bench::turnEventLoop(seconds * 1000.0);
    const auto wall = msSince(start) / 1000.0;
    const auto cpu = cpuSeconds() - cpuStart;
    std::printf("%-44s %10.2f\n", "open editor, no audio: paints per second", counter.paints / wall);
    std::printf("%-44s %9.2f%%\n", "open editor, no audio: CPU share of a core", 100.0 * cpu / wall);
}
} // namespace

int main(int argc, char** argv)
{
    juce::ScopedJuceInitialiser_GUI juce;
    if (argc == 5 && std::strcmp(argv[1], "--first") == 0)
        return firstOpeningCase((float)std::atof(argv[2]), (float)std::atof(argv[3]), std::atoi(argv[4]));
    // No settings of a real user are read or written.
    const auto home = juce::File::createTempFile("qo-bench-home");
    home.createDirectory();
    setenv("HOME", home.getFullPathName().toRawUTF8(), 1);
    {
        qo::plugins::qodelay::Processor processor;
        openingTimes(processor, home.getChildFile(".config/Qo Audio/QoDelay/ui-scale.txt"));
        plateBuilds();
        idleEditor(processor, 10.0);
    }
    home.deleteRecursively();
    return 0;
}
