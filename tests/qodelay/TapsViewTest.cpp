// The echo pattern as the panel's "taps" window draws it, from the shipped layout.

#include "plugins/qodelay/TapsView.h"
#include "gui/porzellan/LayoutAssets.h"
#include "plugins/qodelay/Processor.h"
#include "tests/support/FindChild.h"
#include "tests/support/Shots.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <vector>

using qo::gui::porzellan::Data;
using qo::plugins::qodelay::TapsView;
using qo::test::findChild;

namespace
{
// The four inputs, as the parameter tree's raw values would hold them.
struct Settings
{
    float time = 350.0f, sync = 0.0f, feedback = 35.0f, pingpong = 0.0f;
};

// The shipped taps window drawing no dots: what each dot is painted over.
qo::gui::porzellan::WindowSpec withoutDots(const Data& data)
{
    // Copying the spec copies only a reference to its JSON object, as a juce::var shares its
    // DynamicObject. Writing the JSON out and parsing it again gives a separate object; without
    // that, setting max_taps to 0 would remove the dots from the shipped layout in data as well.
    auto spec = *data.findWindow("taps");
    spec.json = juce::JSON::parse(juce::JSON::toString(spec.json));
    spec.json.getProperty("taps", {}).getDynamicObject()->setProperty("max_taps", 0);
    return spec;
}

// How far apart two pixels are, in the channel that differs most.
int distance(juce::Colour a, juce::Colour b)
{
    // The channels are 8-bit but are promoted to int before subtracting, so the differences may be
    // negative. Colours (10, 200, 30) and (15, 150, 30) of equal alpha are 50 apart.
    return std::max({std::abs(a.getRed() - b.getRed()), std::abs(a.getGreen() - b.getGreen()),
                     std::abs(a.getBlue() - b.getBlue()), std::abs(a.getAlpha() - b.getAlpha())});
}

// Holds two views over the same four values: one as shipped and one that draws no dots. Comparing
// their snapshots at a point shows whether a dot was painted there.
class TapsViewTest : public testing::Test
{
protected:
    TapsViewTest()
        : view(data, *data.findWindow("taps"), TapsView::Input(&time, 350.0f), TapsView::Input(&sync),
               TapsView::Input(&feedback, 35.0f), TapsView::Input(&pingpong)),
          bare(data, withoutDots(data), TapsView::Input(&time, 350.0f), TapsView::Input(&sync),
               TapsView::Input(&feedback, 35.0f), TapsView::Input(&pingpong))
    {
        // Both views get the same place and size, so a pixel position means the same spot in
        // either snapshot.
        for (auto* v : {&view, &bare})
            v->place({0.0f, 0.0f}, {0, 0, 640, 496});
    }

    void set(const Settings& s)
    {
        // The views' inputs point at these atomics, so a change shows at the next pattern() or
        // snapshot without rebuilding the views.
        time = s.time;
        sync = s.sync;
        feedback = s.feedback;
        pingpong = s.pingpong;
    }

    // Where the time axis puts t milliseconds, in view pixels.
    float xOf(float ms) const
    {
        // The axis spans 2000 ms, so 500 ms lies a quarter of the plot's width from its left edge.
        // Subtracting the view's origin turns layout coordinates into the view's own.
        const auto plot = data.toBaseRect(data.findWindow("taps")->plot) - view.getOrigin();
        return plot.getX() + ms / 2000.0f * plot.getWidth();
    }

    // The layout and the atomics must stay declared above the views: members are built in
    // declaration order and destroyed in reverse, and the views' inputs hold the addresses of
    // these values.
    Data data = qo::gui::porzellan::loadLayoutAssets().data;
    std::atomic<float> time{350.0f}, sync{0.0f}, feedback{35.0f}, pingpong{0.0f};
    TapsView view, bare;
};

// Tap times are given as multiples of the delay between echoes.
struct Case
{
    // One row of settings and what they must show. The delay is the one expected after sync,
    // defaults and the 1 ms minimum are applied, so it can differ from the time in the settings.
    const char* name;
    Settings settings;
    float delayMs;
    int taps;
    const char* readout;
};

// The count includes the dot at 0 ms. It ends at the axis end, at 24 dots, or when echoes get too
// quiet: at 35 % the fourth dot has 0.35^3 = 0.043 and is drawn, while a fifth at 0.015 is not,
// though 1400 ms is still on the axis. The readout is ">2s" in the rows whose last dot falls
// exactly on 2000 ms, as with 4 x 500 ms.
const Case cases[] = {
    {"feedback 0", {350.0f, 0.0f, 0.0f, 0.0f}, 350.0f, 1, "2s"},
    {"95 % at 500 ms: the tap at 2000 ms lies on the edge", {500.0f, 0.0f, 95.0f, 0.0f}, 500.0f, 5, ">2s"},
    {"50 % at 300 ms", {300.0f, 0.0f, 50.0f, 0.0f}, 300.0f, 6, "2s"},
    {"1 ms at 95 %: at most 24 taps", {1.0f, 0.0f, 95.0f, 0.0f}, 1.0f, 24, "2s"},
    {"below 1 ms reads as 1 ms", {0.2f, 0.0f, 95.0f, 0.0f}, 1.0f, 24, "2s"},
    {"sync 1/4 at the display tempo 120", {350.0f, 3.0f, 95.0f, 0.0f}, 500.0f, 5, ">2s"},
    {"sync 1/1 is the whole axis", {350.0f, 1.0f, 95.0f, 0.0f}, 2000.0f, 2, ">2s"},
    {"default settings", {350.0f, 0.0f, 35.0f, 0.0f}, 350.0f, 4, "2s"},
    {"a damaged project's NaN time reads as the default", {NAN, 0.0f, 35.0f, 0.0f}, 350.0f, 4, "2s"},
    {"an infinite feedback reads as the default", {350.0f, 0.0f, INFINITY, 0.0f}, 350.0f, 4, "2s"},
    {"a NaN note value reads as off", {350.0f, NAN, 35.0f, 0.0f}, 350.0f, 4, "2s"},
};
} // namespace

TEST_F(TapsViewTest, DrawsOneDotPerAudibleEchoAndTheAxisEndReadout)
{
    const auto u = data.uniformScale();
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        set(c.settings);
        const auto pattern = view.pattern();
        EXPECT_EQ(pattern.readout, c.readout);
        // Fatal, because the loop below indexes the taps by the expected count.
        ASSERT_EQ((int)pattern.taps.size(), c.taps);

        const auto image = view.createComponentSnapshot(view.getLocalBounds(), true, 1.0f);
        const auto under = bare.createComponentSnapshot(bare.getLocalBounds(), true, 1.0f);
        // Mirrors the gain the view should use: a feedback of 0 becomes 0.0001 rather than 0, and
        // a value that is not finite falls back to the default 35 %.
        const auto gain =
            std::isfinite(c.settings.feedback) ? juce::jmax(0.0001f, c.settings.feedback / 100.0f) : 0.35f;
        for (int i = 0; i < c.taps; ++i)
        {
            const auto& tap = pattern.taps[(size_t)i];
            EXPECT_NEAR(tap.x, xOf((float)i * c.delayMs), 0.01f) << "tap " << i;
            EXPECT_NEAR(tap.amplitude, std::pow(gain, (float)i), 1e-5f);
            // At 35 % feedback, the first dot has amplitude 1 and a radius of 16.27 layout units,
            // the next 0.35 and 3.75 + 4.382 = 8.132 units, each times the layout's scale.
            EXPECT_NEAR(tap.radius, u * (3.75f + tap.amplitude * 12.52f), 1e-4f);
            EXPECT_EQ(tap.yDot, tap.yEnvelope) << "no ping-pong, no offset";
            // The dot is painted there: its centre differs from what lies under it.
            const juce::Point<int> centre((int)tap.x, (int)tap.yDot);
            EXPECT_GT(distance(image.getPixelAt(centre.x, centre.y), under.getPixelAt(centre.x, centre.y)),
                      20)
                << "tap " << i;
        }
    }
}

TEST_F(TapsViewTest, PingPongDisplacesEchoesAndKeepsThemInsideThePlot)
{
    set({500.0f, 0.0f, 95.0f, 1.0f});
    const auto pattern = view.pattern();
    // The displacement is given in layout units and scaled like the radii.
    const auto offset = data.uniformScale() * 25.03f;
    const auto& plot = pattern.plot;
    ASSERT_EQ(pattern.taps.size(), 5u);
    EXPECT_EQ(pattern.taps[0].yDot, pattern.taps[0].yEnvelope);
    // Tap 1 lies high on the envelope, so its raised place would leave the plot: it is pulled
    // back to touch the plot's top.
    const auto& up = pattern.taps[1];
    // Checks the premise first: without the limit, the raised dot would cross the top edge. If a
    // layout change made room for it, this fails and shows that the next expectation no longer
    // tests the limit.
    EXPECT_LT(up.yEnvelope - offset, plot.getY() + up.radius);
    EXPECT_FLOAT_EQ(up.yDot, plot.getY() + up.radius);
    const auto& down = pattern.taps[2];
    // The second echo goes the other way and has room below, so it moves by the full offset.
    EXPECT_FLOAT_EQ(down.yDot, down.yEnvelope + offset);
    for (const auto& tap : pattern.taps)
    {
        EXPECT_GE(tap.yDot - tap.radius, plot.getY() - 0.001f);
        EXPECT_LE(tap.yDot + tap.radius, plot.getBottom() + 0.001f);
    }

    // The connector shows between the envelope point and the displaced dot.
    const auto image = view.createComponentSnapshot(view.getLocalBounds(), true, 1.0f);
    // Samples the row halfway between envelope and dot, once on the dot's vertical line and once
    // three pixels beyond its radius. Only the first can meet the connector, so the two colours
    // must differ.
    const auto between = image.getPixelAt((int)down.x, (int)((down.yEnvelope + down.yDot) / 2.0f + 0.5f));
    const auto beside = image.getPixelAt((int)down.x + (int)down.radius + 3,
                                         (int)((down.yEnvelope + down.yDot) / 2.0f + 0.5f));
    EXPECT_NE(between, beside);
}

TEST_F(TapsViewTest, AMissingTimeParameterReadsZeroSoTheEchoesComeEveryMillisecond)
{
    // These values are declared before the view that points at them, so they outlive it.
    std::atomic<float> syncOff{0.0f}, loud{95.0f}, off{0.0f};
    TapsView missing(data, *data.findWindow("taps"), TapsView::Input(), TapsView::Input(&syncOff),
                     TapsView::Input(&loud), TapsView::Input(&off));
    missing.place({0.0f, 0.0f}, {0, 0, 640, 496});
    const auto pattern = missing.pattern();
    ASSERT_EQ(pattern.taps.size(), 24u);
    // A time of 0 is raised to 1 ms, so the 24 dots span 23 ms of the 2000 ms axis.
    EXPECT_NEAR(pattern.taps[23].x - pattern.taps[0].x, 23.0f / 2000.0f * pattern.plot.getWidth(), 0.001f);
}

TEST(TapsViewInput, ReadsTheTreesValueOrItsDefault)
{
    qo::plugins::qodelay::Processor processor;
    auto& tree = processor.getStateManager().getValueTree();
    const auto time = TapsView::Input::of(tree, "time");
    EXPECT_FLOAT_EQ(time.get(), 350.0f);
    // Stored straight into the raw value, past the parameter's own range handling, to imitate a
    // damaged state. The same Input then gives 1200 after the next store, which shows that it
    // reads the value afresh at each get().
    tree.getRawParameterValue("time")->store(std::numeric_limits<float>::quiet_NaN());
    EXPECT_FLOAT_EQ(time.get(), 350.0f);
    tree.getRawParameterValue("time")->store(1200.0f);
    EXPECT_FLOAT_EQ(time.get(), 1200.0f);
    EXPECT_FLOAT_EQ(TapsView::Input::of(tree, "no such parameter").get(), 0.0f);
}

TEST(TapsViewInTheEditor, TheDefaultSettingsShowFourDotsWhereThePanelPrintsThem)
{
    qo::plugins::qodelay::Processor processor;
    // Declared after the processor and therefore destroyed first; a JUCE editor must not outlive
    // its processor.
    std::unique_ptr<juce::AudioProcessorEditor> editor(processor.createEditor());
    ASSERT_EQ(editor->getWidth(), 640);
    auto* view = findChild<TapsView>(*editor);
    ASSERT_NE(view, nullptr);
    // Both start as true, so a false below can only come from the call. The view must let clicks
    // through to whatever lies beneath it.
    bool clicks = true, childClicks = true;
    view->getInterceptsMouseClicks(clicks, childClicks);
    EXPECT_FALSE(clicks || childClicks);

    const auto pattern = view->pattern();
    ASSERT_EQ(pattern.taps.size(), 4u);
    // Pixels in the 640-wide editor. Neighbours are about 79.2 apart, which is 350 / 2000 of a
    // plot some 453 pixels wide. The figures have one decimal, hence the tolerance of 0.06.
    const float expected[] = {61.3f, 140.5f, 219.8f, 299.0f};
    // Each dot is painted at its place: there the editor differs from the bare photograph.
    const auto image = editor->createComponentSnapshot(editor->getLocalBounds(), true, 1.0f);
    // Hidden only after the first snapshot, so the second shows the same editor without the dots,
    // and the saved shot still has them.
    view->setVisible(false);
    const auto glass = editor->createComponentSnapshot(editor->getLocalBounds(), true, 1.0f);
    for (size_t i = 0; i < 4; ++i)
    {
        // The pattern is in the view's coordinates, while the snapshots and the expected places
        // are in the editor's.
        const auto at =
            editor->getLocalPoint(view, juce::Point<float>(pattern.taps[i].x, pattern.taps[i].yDot));
        EXPECT_NEAR(at.x, expected[i], 0.06f) << "tap " << i;
        EXPECT_GT(distance(image.getPixelAt((int)at.x, (int)at.y), glass.getPixelAt((int)at.x, (int)at.y)),
                  20)
            << "tap " << i;
    }
    qo::test::saveShot(image, "editor-default-taps");
}
