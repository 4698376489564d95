// What the open editor costs while the delay plays: the paint time of each live window, and,
// in a real window on an X display, the share of one core that the editor's (message) thread
// takes over 10 s at 100 % and 200 %, with audio moving the meters and in silence, together
// with how often the windows' areas were repainted. Run it on a display with a window manager
// (scripts/bench.sh starts Xvfb and openbox).

#include "bench/EventLoop.h"
#include "bench/RealTimeAudio.h"
#include "gui/porzellan/LevelMetersView.h"
#include "plugins/qodelay/Processor.h"
#include "plugins/qodelay/TapsView.h"
#include "tests/support/FindChild.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <ctime>

namespace
{
using qo::gui::porzellan::LevelMetersView;
using qo::plugins::qodelay::TapsView;
using qo::test::findChild;

constexpr double rate = 48000.0;
constexpr int block = 512;

// Best time of one paint of a view into an image at a display scale, in microseconds.
double paintMicroseconds(juce::Component& view, float scale)
{
    juce::Image image(juce::Image::ARGB, juce::roundToInt((float)view.getWidth() * scale),
                      juce::roundToInt((float)view.getHeight() * scale), true);
    double best = 1e30;
    for (int run = 0; run < 20; ++run)
    {
        const auto start = std::chrono::steady_clock::now();
        for (int i = 0; i < 20; ++i)
        {
            juce::Graphics g(image);
            g.addTransform(juce::AffineTransform::scale(scale));
            view.paint(g);
        }
        best = std::min(
            best,
            std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - start).count() /
                20.0);
    }
    return best;
}

double threadCpuSeconds()
{
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return (double)t.tv_sec + (double)t.tv_nsec * 1e-9;
}

// Paints nothing and counts how often the area it covers is painted: anything repainted under
// it paints it too.
class PaintCounter : public juce::Component
{
public:
    PaintCounter()
    {
        setInterceptsMouseClicks(false, false);
        setOpaque(false);
    }
    void paint(juce::Graphics&) override { ++count; }
    int count = 0;
};

} // namespace

int main()
{
    // The editor keeps its window scale in the user's settings: a folder of the run's own.
    const auto home = juce::File::createTempFile("qo-bench-home");
    home.createDirectory();
    setenv("HOME", home.getFullPathName().toRawUTF8(), 1);
    juce::ScopedJuceInitialiser_GUI gui;
    {
        qo::plugins::qodelay::Processor processor;
        processor.setPlayConfigDetails(2, 2, rate, block);
        processor.prepareToPlay(rate, block);
        std::unique_ptr<juce::AudioProcessorEditor> editor(processor.createEditor());
        auto* taps = findChild<TapsView>(*editor);
        auto* meters = findChild<LevelMetersView>(*editor);
        if (taps == nullptr || meters == nullptr)
        {
            std::printf("the editor has no taps or meters window\n");
            return 1;
        }
        meters->stopTimer();

        // The meters painted at a level in the hot zone with hold lines and clip boxes: all they draw.
        juce::AudioBuffer<float> loud(2, block);
        for (int i = 0; i < block; ++i)
            for (int c = 0; c < 2; ++c)
                loud.setSample(c, i, i % 2 == 0 ? 1.2f : -0.9f);
        processor.getInputMeter().measure(loud);
        processor.getOutputMeter().measure(loud);
        meters->timerCallback();

        std::printf("%-40s %10s\n", "window paint", "us");
        for (const float scale : {1.0f, 2.0f})
        {
            std::printf("%-40s %10.1f\n",
                        juce::String::formatted("taps view at %d %%", (int)(scale * 100)).toRawUTF8(),
                        paintMicroseconds(*taps, scale));
            std::printf("%-40s %10.1f\n",
                        juce::String::formatted("level meters at %d %%", (int)(scale * 100)).toRawUTF8(),
                        paintMicroseconds(*meters, scale));
        }

        if (juce::Desktop::getInstance().getDisplays().getPrimaryDisplay() == nullptr ||
            juce::SystemStats::getEnvironmentVariable("DISPLAY", {}).isEmpty())
        {
            std::printf("no display: the live figures need one (scripts/bench.sh runs Xvfb)\n");
            return 0;
        }

        meters->startTimer(LevelMetersView::periodMs);
        PaintCounter tapsCounter, metersCounter;
        editor->addToDesktop(juce::ComponentPeer::windowAppearsOnTaskbar);
        editor->setVisible(true);
        qo::bench::RealTimeAudio audio(processor, rate, block);
        audio.startThread();

        std::printf("\n%-40s %10s %14s %14s\n", "open editor, 10 s", "% of core", "taps paints/s",
                    "meters paints/s");
        for (const int percent : {100, 200})
        {
            editor->setSize(640 * percent / 100, 496 * percent / 100);
            for (const bool playing : {true, false})
            {
                audio.playing = playing;
                // Settle: the new size's plate is built, silence has decayed the meters.
                qo::bench::turnEventLoop(4000.0);
                for (auto [counter, view] : {std::pair{&tapsCounter, (juce::Component*)taps},
                                             std::pair{&metersCounter, (juce::Component*)meters}})
                {
                    view->getParentComponent()->addAndMakeVisible(*counter);
                    counter->setBounds(view->getBounds());
                    counter->count = 0;
                }
                const auto cpu = threadCpuSeconds();
                const auto start = juce::Time::getMillisecondCounterHiRes();
                qo::bench::turnEventLoop(10000.0);
                const auto seconds = (juce::Time::getMillisecondCounterHiRes() - start) / 1000.0;
                std::printf(
                    "%-40s %10.2f %14.1f %14.1f\n",
                    juce::String::formatted("%d %%, %s", percent, playing ? "audio playing" : "silent")
                        .toRawUTF8(),
                    100.0 * (threadCpuSeconds() - cpu) / seconds, tapsCounter.count / seconds,
                    metersCounter.count / seconds);
            }
        }
        audio.stopThread(2000);
        editor.reset();
    }
    home.deleteRecursively();
    return 0;
}
