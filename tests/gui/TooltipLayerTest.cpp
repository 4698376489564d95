/*
 * Takes the tooltip layer through target, text and show inside a 640 × 496 parent and checks its
 * size, place and timing. Texts are built to a measured width, so the expected sizes can be
 * written as plain numbers. Hiding, and showing after a held button, run on the layer's timer, so
 * those checks pump messages until the state changes.
 */
#include "gui/TooltipLayer.h"

#include "gui/Fonts.h"
#include "gui/TypefaceCache.h"
#include "plugins/qodelay/DelayTheme.h"
#include "tests/gui/Pointer.h"

#include <gtest/gtest.h>

using qo::gui::TooltipLayer;
using qo::test::pumpUntil;

namespace
{
// A text whose width in the tip's font rounds up to exactly `width` pixels.
juce::String textOfWidth(int width)
{
    // Must be the font and size the tip uses, or the widths asked for would not be the widths the
    // layer measures.
    const auto font = qo::gui::bodyFont(11.5f);
    // Wide letters approach the width in coarse steps and narrow ones close the gap. If no mix
    // fits exactly the result is empty, which the size test asserts against.
    for (int wide = 0; wide < 200; ++wide)
        for (int narrow = 0; narrow < 40; ++narrow)
        {
            const auto text =
                juce::String::repeatedString("m", wide) + juce::String::repeatedString("i", narrow);
            const auto measured = (int)std::ceil(qo::gui::fonts::stringWidth(font, text));
            if (measured == width)
                return text;
            // One more narrow letter can only widen the text, so the search goes on with the next
            // count of wide ones.
            if (measured > width)
                break;
        }
    return {};
}

class TooltipLayerTest : public testing::Test
{
protected:
    TooltipLayerTest() : layer(qo::plugins::qodelay::makeDelayTheme())
    {
        parent.setBounds(0, 0, 640, 496);
        parent.addAndMakeVisible(target);
        parent.addChildComponent(layer);
    }

    // The bounds come before showNow, which places the tip from them. One layer serves several
    // cases in a test, so a pending hide from an earlier one is cleared before showing.
    void showFor(juce::Rectangle<int> targetBounds, const juce::String& text)
    {
        target.setBounds(targetBounds);
        layer.setTarget(&target);
        layer.setText(text);
        layer.setPendingHide(false);
        layer.showNow();
    }

    juce::Component parent, target;
    TooltipLayer layer;
};
} // namespace

TEST_F(TooltipLayerTest, SizeFollowsTheTextWidth)
{
    struct Case
    {
        int textWidth, width, height;
    };
    // A tip is 36 wider than its text up to a width of 268: 100 gives 136, and 232 just fits on
    // one line. A text of 500 stays at 268 and grows from 48 to 62 in height instead.
    for (const auto& c : {Case{100, 136, 48}, Case{500, 268, 62}, Case{232, 268, 48}})
    {
        const auto text = textOfWidth(c.textWidth);
        ASSERT_TRUE(text.isNotEmpty()) << c.textWidth;
        showFor({300, 100, 40, 40}, text);
        EXPECT_TRUE(layer.isVisible());
        EXPECT_EQ(layer.getWidth(), c.width) << c.textWidth;
        EXPECT_EQ(layer.getHeight(), c.height) << c.textWidth;
    }
}

TEST_F(TooltipLayerTest, TipSitsBelowTheControlOrAboveItAndStaysInside)
{
    const auto text = textOfWidth(100); // a 136 × 48 tip
    struct Case
    {
        const char* name;
        juce::Rectangle<int> control;
        juce::Point<int> tip;
    };
    // The tip is centred on the control, 4 pixels below it: 320 - 68 = 252 and 140 + 4 = 144.
    // Under the bottom control it would leave the parent, so it goes above, at 418. At the left
    // edge 10 - 68 = -58 is pulled in to 2, and at the right edge 562 is pulled back to 502.
    for (const auto& c : {Case{"middle", {300, 100, 40, 40}, {320 - 68, 144}},
                          Case{"bottom", {300, 470, 40, 26}, {252, 470 - 48 - 4}},
                          Case{"left edge", {0, 100, 20, 20}, {2, 124}},
                          Case{"right edge", {620, 100, 20, 20}, {640 - 136 - 2, 124}}})
    {
        showFor(c.control, text);
        EXPECT_EQ(layer.getPosition(), c.tip) << c.name;
    }
}

TEST_F(TooltipLayerTest, HidesAfterTheHideDelayAndWaitsWhileAButtonIsHeld)
{
    showFor({300, 100, 40, 40}, "tip");
    ASSERT_TRUE(layer.isVisible());
    // Only starts the timer; the tip stays up until the delay has run out.
    layer.hide();
    EXPECT_TRUE(layer.isVisible());
    EXPECT_TRUE(layer.isTimerRunning());
    ASSERT_TRUE(pumpUntil([this] { return !layer.isVisible(); }));

    // This is global JUCE state that showNow consults. It must be reset below, both to let the
    // waiting timer show the tip and to keep later tests from seeing a held button.
    juce::ModifierKeys::currentModifiers = juce::ModifierKeys(juce::ModifierKeys::leftButtonModifier);
    showFor({300, 100, 40, 40}, "tip");
    EXPECT_FALSE(layer.isVisible());
    EXPECT_TRUE(layer.isTimerRunning());
    juce::ModifierKeys::currentModifiers = juce::ModifierKeys();
    EXPECT_TRUE(pumpUntil([this] { return layer.isVisible(); }));
}

TEST_F(TooltipLayerTest, DeletedTargetOrEmptyTextShowsNothing)
{
    showFor({300, 100, 40, 40}, "");
    EXPECT_FALSE(layer.isVisible());
    {
        // Dies at the end of this block while it is still the layer's target, so showNow has to
        // notice that the component is gone.
        juce::Component gone;
        parent.addAndMakeVisible(gone);
        layer.setTarget(&gone);
        layer.setText("tip");
    }
    layer.showNow();
    EXPECT_FALSE(layer.isVisible());
}
