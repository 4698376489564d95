// The live windows: the echo pattern and the in/out meters, driven by a host's parameter
// changes and audio as a DAW drives them.

#include "tests/integration/EditorWindow.h"
#include "tools/TempoPlayHead.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <functional>

using namespace qo::test::window;
using qo::test::parameterNamed;
using qo::test::pumpMessages;
using qo::test::pumpUntil;

namespace
{
constexpr LayoutBox tapsWindow{24, 66, 676, 306};
// The meter bars and the clip boxes at their tops.
constexpr LayoutBox inBar{707, 88, 717, 272};
constexpr LayoutBox outBar{751, 88, 761, 272};

// The screen point of a bar at dB level db (bars span -60 … 0 dB bottom to top).
juce::Point<int> barPoint(const LayoutBox& bar, float db, juce::Rectangle<int> window)
{
    const auto y = bar.y2 - (db + 60.0f) / 60.0f * (bar.y2 - bar.y1);
    return toWindow((bar.x1 + bar.x2) / 2.0f, y, window);
}

bool near(juce::Colour a, juce::Colour b, int tolerance = 6)
{
    return std::abs(a.getRed() - b.getRed()) <= tolerance &&
           std::abs(a.getGreen() - b.getGreen()) <= tolerance &&
           std::abs(a.getBlue() - b.getBlue()) <= tolerance;
}

const juce::Colour meterColour(0xFF7EC4AC), meterMid(0xFFD7B48C), meterHot(0xFFD08150),
    clipColour(0xFFD25C55);

// The level of a bar's top as the screen shows it, in dB: the highest pixel of the bar's centre
// column in one of the three zone colours; -100 when none is.
float shownLevelDb(const juce::Image& shot, const LayoutBox& bar, juce::Rectangle<int> window)
{
    const auto top = toWindow((bar.x1 + bar.x2) / 2.0f, bar.y1, window);
    const auto bottom = toWindow((bar.x1 + bar.x2) / 2.0f, bar.y2, window);
    for (int y = top.y + 4; y < bottom.y; ++y)
    {
        const auto colour = shot.getPixelAt(top.x, y);
        if (near(colour, meterColour) || near(colour, meterMid) || near(colour, meterHot))
            return -60.0f + 60.0f * (float)(bottom.y - y) / (float)(bottom.y - top.y);
    }
    return -100.0f;
}

class EditorLiveWindows : public EditorWindow
{
protected:
    void SetUp() override
    {
        EditorWindow::SetUp();
        instance = load();
        ASSERT_NE(instance, nullptr);
        instance->setPlayHead(&playHead);
        instance->prepareToPlay(rate, block);
        // Dry only: the output meter then reads what the input meter reads.
        qo::test::setText(*instance, "Mix", "0");
        editor = open(*instance);
        ASSERT_NE(editor, nullptr);
        window = juce::Rectangle<int>(designWidth, designHeight);
        // The first paints and the editor's timers under way.
        pumpMessages(500);
    }

    void TearDown() override
    {
        editor.reset();
        if (instance != nullptr)
            instance->releaseResources();
    }

    // Plays a signal in real time for a while, or until `done` holds (checked every block): blocks
    // as their time comes, the editor's loop turning in between. The host's transport runs, so
    // parameter changes reach the plug-in with the blocks, as in a playing DAW.
    bool play(int milliseconds, const std::function<float(int)>& signal,
              const std::function<bool()>& done = {})
    {
        juce::AudioBuffer<float> buffer(2, block);
        juce::MidiBuffer midi;
        const auto now = [] { return juce::Time::getMillisecondCounterHiRes(); };
        const auto end = now() + milliseconds;
        for (auto due = now(); now() < end;)
        {
            for (int i = 0; i < block; ++i)
                buffer.setSample(0, i, signal(sample++));
            buffer.copyFrom(1, 0, buffer, 0, 0, block);
            instance->processBlock(buffer, midi);
            // Everything pending is handled even when the blocks run late; a late block moves the
            // schedule on rather than starving the editor to catch up.
            due = std::max(due + 1000.0 * block / rate, now());
            for (bool pending = true; pending || now() < due;)
                if (!(pending = juce::dispatchNextMessageOnSystemQueue(true)) && now() < due)
                    juce::Thread::sleep(1);
            if (done && done())
                return true;
        }
        return false;
    }

    static std::function<float(int)> sine(float db)
    {
        const auto amplitude = std::pow(10.0f, db / 20.0f);
        return [amplitude](int n) {
            return amplitude * std::sin(juce::MathConstants<float>::twoPi * 1000.0f * (float)n / (float)rate);
        };
    }

    static std::function<float(int)> square(float amplitude)
    {
        return [amplitude](int n) { return (n / 24) % 2 == 0 ? amplitude : -amplitude; };
    }

    juce::Image shot() const { return grabWindow(*editor); }

    qo::tools::TempoPlayHead playHead{120.0};
    std::unique_ptr<juce::AudioPluginInstance> instance;
    std::unique_ptr<juce::AudioProcessorEditor> editor;
    juce::Rectangle<int> window;
    int sample = 0;
};
} // namespace

TEST_F(EditorLiveWindows, AHostFeedbackChangeRedrawsTheEchoesAndATempoChangeDoesNot)
{
    const auto area = toWindow(tapsWindow, window);
    const auto tapsNow = [&] { return screen.grab(area + windowArea(*editor).getPosition()); };
    const auto silence = sine(-200.0f);

    // The view draws note values at its own display tempo: a host tempo change leaves it alone,
    // while the delay itself follows the tempo.
    qo::test::setText(*instance, "Sync", "1/4");
    play(400, silence);
    const auto synced = tapsNow();
    playHead.bpm = 90.0;
    play(400, silence);
    EXPECT_EQ(difference(tapsNow(), synced, synced.getBounds()).p99, 0) << "the tempo moved the echoes";

    qo::test::setText(*instance, "Sync", "off");
    play(400, silence);
    saveShot(tapsNow(), "taps-feedback-35");
    // Each change of "feedback" from the host shows on the screen; how soon is printed.
    for (const auto* value : {"80", "20", "60"})
    {
        const auto before = tapsNow();
        const auto start = juce::Time::getMillisecondCounterHiRes();
        qo::test::setText(*instance, "Feedback", value);
        juce::Image after;
        const auto redrawn = play(8000, silence,
                                  [&]
                                  {
                                      after = tapsNow();
                                      return difference(after, before, before.getBounds()).mean > 0.5;
                                  });
        const auto latency = juce::Time::getMillisecondCounterHiRes() - start;
        saveShot(after, juce::String("taps-feedback-") + value);
        std::printf("feedback %s %% on the screen after %.0f ms\n", value, latency);
        EXPECT_TRUE(redrawn) << value;
    }
}

// The panel as a musician meets it, and as the README shows it: a factory preset chosen from
// the header, plucks playing through it, the echoes drawn and the meters moving.
TEST_F(EditorLiveWindows, AFactoryPresetPlayingShowsItsEchoesAndMovingMeters)
{
    const auto area = toWindow(tapsWindow, window);
    const auto tapsNow = [&] { return screen.grab(area + windowArea(*editor).getPosition()); };
    const auto silence = sine(-200.0f);
    play(300, silence);
    const auto before = tapsNow();

    // "Guitar - Dotted 1/8 Pingpong" is the ninth preset.
    const auto feedbackText = [&] { return parameterNamed(*instance, "Feedback")->getCurrentValueAsText(); };
    stepPresetsUntil(
        *editor, [&] { return parameterNamed(*instance, "Time")->getCurrentValueAsText() + feedbackText(); },
        [&] { return feedbackText().startsWith("45"); });
    ASSERT_TRUE(pumpUntil(
        [&] { return parameterNamed(*instance, "Feedback")->getCurrentValueAsText().startsWith("45"); }))
        << parameterNamed(*instance, "Feedback")->getCurrentValueAsText();
    EXPECT_EQ(parameterNamed(*instance, "Sync")->getCurrentValueAsText(), "1/8.");

    // A pluck every 600 ms, decaying over a tenth of a second.
    const auto pluck = [](int n)
    {
        const auto t = (float)(n % 28800) / (float)rate;
        return 0.5f * std::exp(-t * 30.0f) * std::sin(juce::MathConstants<float>::twoPi * 330.0f * t);
    };
    play(2500, pluck);
    const auto picture = shot();
    saveShot(picture, "in-use");
    EXPECT_GT(difference(tapsNow(), before, before.getBounds()).mean, 0.5) << "the echoes did not change";
    EXPECT_GT(shownLevelDb(picture, inBar, window), -40.0f);
    EXPECT_GT(shownLevelDb(picture, outBar, window), -40.0f);

    // The same at 200 %, as the host resizes its window: for the eye, the meters' repaints at
    // the large scale among them.
    editor->setSize(2 * designWidth, 2 * designHeight);
    play(2500, pluck);
    saveShot(shot(), "in-use-200");
}

TEST_F(EditorLiveWindows, MetersShowTheLevelInTheColourOfItsZone)
{
    // A sine at -12 dBFS has an RMS of -15 dB: the bars reach -15 dB in the middle zone.
    play(1500, sine(-12.0f));
    auto picture = shot();
    saveShot(picture, "meters-sine-12");
    for (const auto* bar : {&inBar, &outBar})
    {
        EXPECT_NEAR(shownLevelDb(picture, *bar, window), -15.0f, 1.5f);
        EXPECT_TRUE(
            near(picture.getPixelAt(barPoint(*bar, -16.5f, window).x, barPoint(*bar, -16.5f, window).y),
                 meterMid));
        EXPECT_TRUE(
            near(picture.getPixelAt(barPoint(*bar, -30.0f, window).x, barPoint(*bar, -30.0f, window).y),
                 meterColour));
    }

    // A -3 dBFS square (RMS -3 dB) reaches the hot zone above -6 dB.
    play(1500, square(std::pow(10.0f, -3.0f / 20.0f)));
    picture = shot();
    saveShot(picture, "meters-square-3");
    for (const auto* bar : {&inBar, &outBar})
    {
        EXPECT_NEAR(shownLevelDb(picture, *bar, window), -3.0f, 1.5f);
        const auto hot = barPoint(*bar, -4.5f, window);
        EXPECT_TRUE(near(picture.getPixelAt(hot.x, hot.y), meterHot));
    }

    // Silence: the bars fall at 24 dB/s.
    const auto stopped = juce::Time::getMillisecondCounterHiRes();
    pumpMessages(300);
    const auto first = shownLevelDb(shot(), inBar, window);
    const auto firstAt = juce::Time::getMillisecondCounterHiRes();
    pumpMessages(700);
    const auto second = shownLevelDb(shot(), inBar, window);
    const auto fall =
        (first - second) / (float)((juce::Time::getMillisecondCounterHiRes() - firstAt) / 1000.0);
    std::printf("RMS bar fell at %.1f dB/s (%.0f ms after the audio stopped)\n", fall, firstAt - stopped);
    EXPECT_NEAR(fall, 24.0f, 6.0f);
}

TEST_F(EditorLiveWindows, TheHoldLineStaysOneAndAHalfSecondsAndAClipLightsUntilClicked)
{
    // How far the screen at a bar point lies from the bare glass, in the pixel row that differs
    // most within one pixel of it (the line is about one pixel thick).
    const auto offGlass = [&](const juce::Image& picture, const juce::Image& bare, juce::Point<int> at)
    {
        int most = 0;
        for (int dy = -1; dy <= 1; ++dy)
        {
            const auto p = picture.getPixelAt(at.x, at.y + dy), q = bare.getPixelAt(at.x, at.y + dy);
            most = std::max({most, std::abs(p.getRed() - q.getRed()), std::abs(p.getGreen() - q.getGreen()),
                             std::abs(p.getBlue() - q.getBlue())});
        }
        return most;
    };

    // A -12 dB square: the hold line sits at -12 dB. About a second after the audio stops it is
    // still there, above the falling bar; by 2.6 s it has fallen by 30 dB and more.
    play(400, square(std::pow(10.0f, -12.0f / 20.0f)));
    const auto holdPoint = barPoint(inBar, -12.0f, window);
    pumpMessages(1000);
    const auto held = shot();
    pumpMessages(1600);
    const auto fallen = shot();
    pumpMessages(2500);
    const auto bare = shot();
    saveShot(held, "meters-hold-held");
    saveShot(fallen, "meters-hold-fallen");
    EXPECT_GT(offGlass(held, bare, holdPoint), 30);
    EXPECT_LT(offGlass(fallen, bare, holdPoint), 4);

    // Over full scale (a burst peaking at 1.2): the clip box lights and stays until a click on
    // the meters.
    const auto clipPoint = toWindow(712.0f, 90.0f, window);
    play(300, square(1.2f));
    EXPECT_TRUE(
        pumpUntil([&] { return near(shot().getPixelAt(clipPoint.x, clipPoint.y), clipColour); }, 3000));
    pumpMessages(2000);
    auto picture = shot();
    saveShot(picture, "meters-clip");
    EXPECT_TRUE(near(picture.getPixelAt(clipPoint.x, clipPoint.y), clipColour));
    click(*editor, toWindow(733.0f, 200.0f, window));
    pumpMessages(200);
    picture = shot();
    saveShot(picture, "meters-clip-cleared");
    EXPECT_FALSE(near(picture.getPixelAt(clipPoint.x, clipPoint.y), clipColour));
}
