// The meters window driven by a clock of the test's own: every tick says what time it is, so
// the ballistics are checked at exact moments without waiting.

#include "gui/porzellan/LevelMetersView.h"
#include "gui/porzellan/LayoutAssets.h"
#include "tests/gui/RepaintRecorder.h"
#include "tests/support/MessageLoop.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <thread>
#include <vector>

using qo::core::LevelMeter;
using qo::gui::porzellan::Data;
using qo::gui::porzellan::LevelMetersView;
using qo::gui::porzellan::WindowSpec;

namespace
{
constexpr float floorDb = -61.0f;

float gainOf(float db)
{
    return std::pow(10.0f, db / 20.0f);
}

// One block of a constant level (so peak and RMS are both `level`) into a meter.
void feed(LevelMeter& meter, float level)
{
    juce::AudioBuffer<float> block(2, 256);
    for (int c = 0; c < 2; ++c)
        juce::FloatVectorOperations::fill(block.getWritePointer(c), level, 256);
    meter.measure(block);
}

WindowSpec shippedMeters(const Data& data)
{
    return *data.findWindow("meters");
}

class LevelMetersViewTest : public testing::Test
{
protected:
    // spec picks the window from the shipped layout (the meters window unless told otherwise).
    explicit LevelMetersViewTest(WindowSpec (*spec)(const Data&) = shippedMeters)
        : view(data, spec(data), input, output, [this] { return now; })
    {
        view.stopTimer();
        view.place({0.0f, 0.0f}, {0, 0, 640, 496});
    }

    // Ticks every 33 ms until `milliseconds` have passed.
    void run(double milliseconds)
    {
        for (const double end = now + milliseconds; now < end;)
            tick(33.0);
    }

    void tick(double milliseconds)
    {
        now += milliseconds;
        view.timerCallback();
    }

    // A press as JUCE delivers it, anywhere on the view.
    void click()
    {
        const juce::Point<float> at(5.0f, 5.0f);
        const auto time = juce::Time::getCurrentTime();
        view.mouseDown(juce::MouseEvent(juce::Desktop::getInstance().getMainMouseSource(), at, {}, 1.0f, 0.0f,
                                        0.0f, 0.0f, 0.0f, &view, &view, time, at, time, 1, false));
    }

    const LevelMetersView::MeterChannel& in() const { return view.getChannel(0); }

    juce::Image paint() { return view.createComponentSnapshot(view.getLocalBounds(), true, 1.0f); }

    // The painted colour in the middle of the input bar at dB level db.
    juce::Colour inBarAt(const juce::Image& image, float db) const
    {
        const auto bar = view.barArea(in());
        const auto y = bar.getBottom() - (db + 60.0f) / 60.0f * bar.getHeight();
        return image.getPixelAt((int)bar.getCentreX(), (int)y);
    }

    Data data = qo::gui::porzellan::loadLayoutAssets().data;
    LevelMeter input, output;
    double now = 1000.0;
    LevelMetersView view;
};
} // namespace

TEST_F(LevelMetersViewTest, SilenceFallsToTheFloorAtThePeakAndRmsRates)
{
    feed(input, 1.0f);
    tick(33.0);
    EXPECT_FLOAT_EQ(in().peakDb, 0.0f);
    EXPECT_FLOAT_EQ(in().rmsDb, 0.0f);

    // 30 dB/s and 24 dB/s: after one second, -30 and -24 dB.
    for (int i = 0; i < 10; ++i)
        tick(100.0);
    EXPECT_NEAR(in().peakDb, -30.0f, 0.01f);
    EXPECT_NEAR(in().rmsDb, -24.0f, 0.01f);

    // The peak reaches the floor after about 2 s, the RMS after about 2.5 s.
    run(1050.0);
    EXPECT_FLOAT_EQ(in().peakDb, floorDb);
    EXPECT_GT(in().rmsDb, floorDb);
    run(500.0);
    EXPECT_FLOAT_EQ(in().rmsDb, floorDb);
}

TEST_F(LevelMetersViewTest, ALateTickDecaysByAtMostOneHundredMilliseconds)
{
    feed(input, 1.0f);
    tick(33.0);
    tick(500.0);
    EXPECT_NEAR(in().peakDb, -3.0f, 0.001f);
    EXPECT_NEAR(in().rmsDb, -2.4f, 0.001f);
}

TEST_F(LevelMetersViewTest, TheHoldLineStaysForOneAndAHalfSecondsThenFalls)
{
    run(100.0);
    feed(input, 1.0f);
    tick(33.0);
    const auto raisedAt = now;
    EXPECT_FLOAT_EQ(in().holdDb, 0.0f);

    while (now - raisedAt < 1500.0)
    {
        EXPECT_FLOAT_EQ(in().holdDb, 0.0f) << "at " << now - raisedAt << " ms";
        tick(33.0);
    }
    // The first tick past 1.5 s falls by one tick's worth, then 30 dB/s.
    EXPECT_NEAR(in().holdDb, -0.99f, 0.001f);
    tick(100.0);
    EXPECT_NEAR(in().holdDb, -3.99f, 0.001f);

    // A click drops it to the floor at once.
    click();
    EXPECT_FLOAT_EQ(in().holdDb, floorDb);
}

TEST_F(LevelMetersViewTest, RestsAtTheFloorUntilASoundWakesItAndThenFallsAndHoldsAsEver)
{
    run(100.0);
    ASSERT_TRUE(view.isResting());

    // Resting glances repaint nothing, also with noise below the floor.
    view.setVisible(true); // repaints of an invisible component go nowhere
    auto& recorder = qo::test::RepaintRecorder::installOn(view);
    feed(input, gainOf(-70.0f));
    for (int i = 0; i < 10; ++i)
        tick(LevelMetersView::restingPeriodMs);
    EXPECT_TRUE(view.isResting());
    EXPECT_TRUE(recorder.areas.empty() && !recorder.wholeComponent);

    // A sound wakes it at the next glance; then the usual ballistics, and rest only at the floor.
    feed(input, 1.0f);
    tick(LevelMetersView::restingPeriodMs);
    EXPECT_FALSE(view.isResting());
    EXPECT_FLOAT_EQ(in().peakDb, 0.0f);
    EXPECT_FALSE(recorder.areas.empty());
    const auto woke = now;
    while (now - woke < 1500.0)
    {
        EXPECT_FLOAT_EQ(in().holdDb, 0.0f) << "at " << now - woke << " ms";
        tick(33.0);
    }
    // The hold falls 61 dB at 30 dB/s: about 2 s more.
    run(1950.0);
    EXPECT_FALSE(view.isResting());
    EXPECT_GT(in().holdDb, floorDb);
    run(150.0);
    EXPECT_TRUE(view.isResting());
    EXPECT_FLOAT_EQ(in().holdDb, floorDb);
    EXPECT_FLOAT_EQ(in().rmsDb, floorDb);

    // A clip wakes it too, and stays lit.
    juce::AudioBuffer<float> hot(2, 16);
    hot.clear();
    hot.setSample(0, 3, 1.4f);
    input.measure(hot);
    tick(LevelMetersView::restingPeriodMs);
    EXPECT_FALSE(view.isResting());
    EXPECT_TRUE(in().clipShown);
}

TEST_F(LevelMetersViewTest, AtRestNoTimerRunsUntilTheAudioThreadRingsForALevelAboveTheFloor)
{
    if (!output.getDoorbell().isAvailable())
        GTEST_SKIP() << "this platform has no doorbell: the view glances on its timer";
    run(100.0);
    ASSERT_TRUE(view.isResting());
    EXPECT_FALSE(view.isTimerRunning());

    // The audio thread's blocks; noise below the floor rings nothing.
    std::thread([this] { feed(output, gainOf(-70.0f)); }).join();
    qo::test::pumpMessages(100);
    EXPECT_TRUE(view.isResting());

    std::thread([this] { feed(output, gainOf(-20.0f)); }).join();
    ASSERT_TRUE(qo::test::pumpUntil([this] { return !view.isResting(); }, 2000, 1));
    EXPECT_NEAR(view.getChannel(1).peakDb, -20.0f, 0.01f);
    EXPECT_EQ(view.getTimerInterval(), LevelMetersView::periodMs);

    // Resting again, it is armed again.
    view.stopTimer();
    run(3500.0);
    ASSERT_TRUE(view.isResting());
    std::thread([this] { feed(input, 1.0f); }).join();
    EXPECT_TRUE(qo::test::pumpUntil([this] { return !view.isResting(); }, 2000, 1));
}

TEST_F(LevelMetersViewTest, TheLouderChannelOfEachMeterIsShown)
{
    juce::AudioBuffer<float> block(2, 64);
    block.clear();
    juce::FloatVectorOperations::fill(block.getWritePointer(1), gainOf(-12.0f), 64);
    output.measure(block);
    tick(33.0);
    EXPECT_NEAR(view.getChannel(1).rmsDb, -12.0f, 0.01f);
    EXPECT_FLOAT_EQ(in().rmsDb, floorDb);
}

TEST_F(LevelMetersViewTest, TheBarFillsTheColourZonesUpToItsLevel)
{
    const auto colour = [&](const char* name) { return data.color(name); };

    // Below -18 dB the bar is all "meter"; from -18 dB on the middle zone begins. (The click
    // takes the hold line, which would sit on the bar's top, out of the picture.)
    feed(input, gainOf(-19.0f));
    tick(33.0);
    click();
    auto image = paint();
    EXPECT_EQ(inBarAt(image, -30.0f), colour("meter"));
    EXPECT_EQ(inBarAt(image, -19.5f), colour("meter"));
    EXPECT_EQ(inBarAt(image, -18.0f).getAlpha(), 0) << "nothing above the level";

    feed(input, gainOf(-17.0f));
    tick(33.0);
    click();
    image = paint();
    EXPECT_EQ(inBarAt(image, -18.5f), colour("meter"));
    EXPECT_EQ(inBarAt(image, -17.5f), colour("meter_mid"));
    EXPECT_EQ(inBarAt(image, -16.0f).getAlpha(), 0);

    feed(input, gainOf(-3.0f));
    tick(33.0);
    image = paint();
    EXPECT_EQ(inBarAt(image, -30.0f), colour("meter"));
    EXPECT_EQ(inBarAt(image, -12.0f), colour("meter_mid"));
    EXPECT_EQ(inBarAt(image, -4.0f), colour("meter_hot"));
    EXPECT_EQ(inBarAt(image, -1.0f).getAlpha(), 0);
}

// Each step repaints only what moved, so a playing editor paints a few rows a frame; every pixel
// that changed must still lie in what was repainted.
TEST_F(LevelMetersViewTest, EachStepRepaintsEveryPixelThatChangedAndLittleElse)
{
    view.setVisible(true); // repaints of an invisible component go nowhere
    const auto bars =
        view.barArea(in()).getUnion(view.barArea(view.getChannel(1))).getSmallestIntegerContainer();
    const auto watched = bars.expanded(4);
    // A level to feed before each tick (0: silence), and a sample of 1.4 for a clip at tick 3:
    // rising, steady, falling through the colour zones, the hold line holding and falling.
    std::vector<float> levels{gainOf(-40.0f), gainOf(-9.0f),  gainOf(-3.0f),
                              1.4f,           gainOf(-20.0f), gainOf(-20.0f)};
    levels.resize(levels.size() + 90, 0.0f);

    auto before = paint();
    long long repaintedPixels = 0;
    for (std::size_t i = 0; i < levels.size(); ++i)
    {
        auto& recorder = qo::test::RepaintRecorder::installOn(view);
        if (levels[i] > 0.0f)
            feed(i % 2 == 0 ? input : output, levels[i]);
        tick(33.0);
        ASSERT_FALSE(recorder.wholeComponent);
        juce::RectangleList<int> repainted;
        for (const auto& area : recorder.areas)
            repainted.add(area);
        view.setCachedComponentImage(nullptr);

        const auto after = paint();
        for (int y = watched.getY(); y < watched.getBottom(); ++y)
            for (int x = watched.getX(); x < watched.getRight(); ++x)
            {
                const bool changed = after.getPixelAt(x, y) != before.getPixelAt(x, y);
                ASSERT_TRUE(!changed || repainted.containsPoint({x, y}))
                    << "tick " << i << ": (" << x << ", " << y << ") changed outside the repaint";
            }
        for (const auto& area : repainted)
            repaintedPixels += (long long)area.getWidth() * area.getHeight();
        before = after;
    }
    // The bars fall about 1 dB a tick, a sixtieth of their height: far less than whole bars.
    EXPECT_LT(repaintedPixels, (long long)levels.size() * bars.getWidth() * bars.getHeight() / 5);
}

TEST_F(LevelMetersViewTest, ABarBelowAQuarterPixelIsNotDrawn)
{
    const auto bar = view.barArea(in());
    // 0.2 pixels of bar above the bottom; the hold line would show, so it is dropped.
    feed(input, gainOf(-60.0f + 0.2f / bar.getHeight() * 60.0f));
    tick(33.0);
    click();
    const auto image = paint();
    for (int y = (int)bar.getY(); y < (int)std::ceil(bar.getBottom()); ++y)
        ASSERT_EQ(image.getPixelAt((int)bar.getCentreX(), y).getAlpha(), 0) << "y " << y;
}

TEST_F(LevelMetersViewTest, AClipStaysLitUntilTheMetersAreClicked)
{
    const auto clipBox = view.barArea(in()).getTopLeft().translated(2.0f, 1.5f);
    feed(input, 1.4f);
    tick(33.0);
    EXPECT_EQ(paint().getPixelAt((int)clipBox.x + 1, (int)clipBox.y), data.color("clip"));

    run(3000.0);
    EXPECT_TRUE(in().clipShown);
    EXPECT_EQ(paint().getPixelAt((int)clipBox.x + 1, (int)clipBox.y), data.color("clip"));
    EXPECT_FALSE(view.getChannel(1).clipShown);

    click();
    EXPECT_FALSE(input.isClipped());
    EXPECT_NE(paint().getPixelAt((int)clipBox.x + 1, (int)clipBox.y), data.color("clip"));
    tick(33.0);
    EXPECT_FALSE(in().clipShown);
}

// An infinite sample reads as the top of the range: the bar is full, the clip box lit, and once
// the click has cleared the box the bar falls as after any loud block.
TEST_F(LevelMetersViewTest, AnInfiniteSampleFillsTheBarOnlyUntilItDecays)
{
    juce::AudioBuffer<float> block(2, 64);
    block.clear();
    block.setSample(0, 10, std::numeric_limits<float>::infinity());
    input.measure(block);
    tick(33.0);
    EXPECT_FLOAT_EQ(in().peakDb, 0.0f);
    EXPECT_FLOAT_EQ(in().rmsDb, 0.0f);
    EXPECT_TRUE(in().clipShown);

    click();
    run(3000.0);
    EXPECT_FLOAT_EQ(in().rmsDb, floorDb);
    EXPECT_FLOAT_EQ(in().peakDb, floorDb);
}

namespace
{
// The shipped meters window less its range, segment and hold keys.
WindowSpec withoutRanges(const Data& data)
{
    auto spec = *data.findWindow("meters");
    spec.json = juce::JSON::parse(juce::JSON::toString(spec.json));
    spec.json.getDynamicObject()->removeProperty("db_range");
    spec.json.getDynamicObject()->removeProperty("segments_db");
    spec.json.getDynamicObject()->removeProperty("hold");
    return spec;
}

class LevelMetersViewWithoutRanges : public LevelMetersViewTest
{
protected:
    LevelMetersViewWithoutRanges() : LevelMetersViewTest(withoutRanges) {}
};
} // namespace

TEST_F(LevelMetersViewWithoutRanges, MissingRangesTakeSixtyDecibelsAndTheUsualZones)
{
    feed(input, gainOf(-3.0f));
    tick(33.0);
    const auto image = paint();
    EXPECT_EQ(inBarAt(image, -19.0f), data.color("meter"));
    EXPECT_EQ(inBarAt(image, -17.0f), data.color("meter_mid"));
    EXPECT_EQ(inBarAt(image, -7.0f), data.color("meter_mid"));
    EXPECT_EQ(inBarAt(image, -5.0f), data.color("meter_hot"));
    EXPECT_EQ(inBarAt(image, -2.0f).getAlpha(), 0);
    run(3000.0);
    EXPECT_FLOAT_EQ(in().peakDb, floorDb);
}
