// What the photographed panel costs: opening the editor at each window scale, building the
// plate's picture for each window size, and an open editor left alone (it should repaint
// nothing and use no CPU). Needs a display (scripts/bench.sh runs it under Xvfb).

#include "bench/EventLoop.h"
#include "gui/porzellan/LayoutAssets.h"
#include "gui/porzellan/Plate.h"
#include "plugins/qodelay/Processor.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <sys/resource.h>

#include <chrono>
#include <cstdio>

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

void openingTimes(qo::plugins::qodelay::Processor& processor, const juce::File& scaleFile)
{
    std::printf("%-44s %10s\n", "editor construction + first paint", "ms");
    for (const float scale : {0.75f, 1.0f, 1.5f, 2.0f})
    {
        // The closing editor remembers its size in the file, which would win over the state.
        scaleFile.deleteFile();
        processor.getStateManager().setEditorScale(scale);
        const auto start = Clock::now();
        std::unique_ptr<juce::AudioProcessorEditor> editor(processor.createEditor());
        const auto picture = editor->createComponentSnapshot(editor->getLocalBounds());
        const auto ms = msSince(start);
        std::printf("  %3d %% (%4d x %4d)%25s %10.1f\n", juce::roundToInt(scale * 100), picture.getWidth(),
                    picture.getHeight(), "", ms);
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

int main()
{
    juce::ScopedJuceInitialiser_GUI juce;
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
