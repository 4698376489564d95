/*
 * Operates a knob bound to the time parameter with simulated pointer and key input and checks the
 * value that arrives there. Pointer positions are in the slider's coordinates, while hit tests and
 * painting use the knob's. Undo tests first record a starting value with flush() and open a new
 * step, so that one undo leads back exactly to it. Other tests cover the painter, the replaceable
 * value mapping and a knob whose parameter does not exist.
 */
#include "gui/Knob.h"

#include "plugins/qodelay/DelayTheme.h"
#include "plugins/qodelay/Processor.h"
#include "tests/gui/Pointer.h"

#include <gtest/gtest.h>

#include <cmath>

using qo::gui::Knob;
using qo::test::Pointer;

namespace
{
class KnobTest : public testing::Test
{
protected:
    KnobTest()
        : knob(state(), "time", "time", qo::plugins::qodelay::makeDelayTheme(), false, "tip",
               Knob::Size::Medium)
    {
        knob.setBounds(0, 0, 120, 140);
        knob.setVisible(true);
        // The circle's centre (60, 60) lies in the knob; in the slider, which starts at (10, 10),
        // the same point is the (50, 50) used for the pointer below.
        knob.setFixedLayout({10, 10, 100, 100}, {10, 112, 100, 20}, {60.0f, 60.0f}, 50.0f);
    }

    qo::core::StateManager& state() { return processor.getStateManager(); }
    juce::RangedAudioParameter& time() { return *state().getParameter("time"); }
    void setNormalised(float v) { time().setValueNotifyingHost(v); }
    // What the parameter tree's timer does between user actions: record changes for undo.
    void flush() { state().getValueTree().copyState(); }

    // Declared before the knob because the knob's constructor already needs its state manager.
    qo::plugins::qodelay::Processor processor;
    Knob knob;
};
} // namespace

TEST_F(KnobTest, VerticalDragMoves170PixelsAcrossTheRange)
{
    struct Case
    {
        float start, dy, expected;
    };
    // Up is negative y and raises the value: -17 of 170 pixels adds 0.1, so 0.25 becomes 0.35.
    // From 0.5, -300 would lead past the end and stops at 1.
    for (const auto& c : {Case{0.0f, -85.0f, 0.5f}, Case{0.0f, -170.0f, 1.0f}, Case{1.0f, 170.0f, 0.0f},
                          Case{0.5f, -300.0f, 1.0f}, Case{0.25f, -17.0f, 0.35f}})
    {
        setNormalised(c.start);
        Pointer(knob.getSlider()).dragBy({50.0f, 50.0f}, {0.0f, c.dy});
        EXPECT_NEAR(time().getValue(), c.expected, 0.01f) << "from " << c.start << " by " << c.dy;
    }
}

TEST_F(KnobTest, ShiftDragMovesFinely)
{
    setNormalised(0.0f);
    Pointer(knob.getSlider()).dragBy({50.0f, 50.0f}, {0.0f, -85.0f}, juce::ModifierKeys::shiftModifier);
    // The same 85 pixels without shift give 0.5. The lower bound makes sure that the drag moved
    // the value at all.
    EXPECT_GT(time().getValue(), 0.0f);
    EXPECT_LT(time().getValue(), 0.05f);
}

TEST_F(KnobTest, DoubleClickAndAltClickReturnToDefaultInOneUndoStep)
{
    const auto defaultValue = time().getDefaultValue();
    for (const bool alt : {false, true})
    {
        setNormalised(0.9f);
        flush();
        // Separates setting 0.9 from the reset, so the undo below stops at 0.9.
        state().beginUndoStep();
        Pointer pointer(knob.getSlider());
        if (alt)
            pointer.click({50.0f, 50.0f}, juce::ModifierKeys::altModifier);
        else
            pointer.doubleClick({50.0f, 50.0f});
        flush();
        EXPECT_NEAR(time().getValue(), defaultValue, 1e-4f) << (alt ? "alt-click" : "double-click");
        ASSERT_TRUE(state().undo());
        flush();
        EXPECT_NEAR(time().getValue(), 0.9f, 1e-3f) << (alt ? "alt-click" : "double-click");
    }
}

TEST_F(KnobTest, OneDragIsOneUndoStep)
{
    setNormalised(0.2f);
    flush();
    state().beginUndoStep();
    Pointer pointer(knob.getSlider());
    pointer.press({50.0f, 50.0f});
    for (int dy = 5; dy <= 50; dy += 5)
    {
        // Ten moves, each recorded as the timer would do in mid-drag, must still be undone
        // together. The 50 pixels add about 0.29 to 0.2, hence the check for more than 0.4.
        pointer.drag({50.0f, 50.0f - (float)dy});
        flush();
    }
    pointer.release({50.0f, 0.0f});
    EXPECT_GT(time().getValue(), 0.4f);
    ASSERT_TRUE(state().undo());
    flush();
    EXPECT_NEAR(time().getValue(), 0.2f, 1e-3f);
}

TEST_F(KnobTest, ClicksOutsideTheHitCircleReachTheKnobNotTheSlider)
{
    // The dial's square is (10, 10, 100, 100) with the circle of radius 50 in it.
    EXPECT_EQ(knob.getComponentAt(juce::Point<int>(60, 60)), &knob.getSlider());
    // (105, 58) is about 45 from the centre and inside the circle; (13, 13) and (106, 106) are in
    // the square too, but over 60 away.
    EXPECT_EQ(knob.getComponentAt(juce::Point<int>(105, 58)), &knob.getSlider());
    EXPECT_EQ(knob.getComponentAt(juce::Point<int>(13, 13)), &knob);
    EXPECT_EQ(knob.getComponentAt(juce::Point<int>(106, 106)), &knob);
}

TEST_F(KnobTest, PainterGetsTheNormalisedPositionAndTheDefaultForNaN)
{
    // Not a possible position, so a painter that was not called would be noticed.
    float painted = -1.0f;
    knob.setPainter([&painted](juce::Graphics&, float value) { painted = value; });
    juce::Image image(juce::Image::ARGB, 120, 140, true);
    const auto paint = [&]
    {
        juce::Graphics g(image);
        knob.paintEntireComponent(g, false);
    };

    setNormalised(0.3f);
    paint();
    EXPECT_NEAR(painted, 0.3f, 1e-4f);

    // A damaged project: the host hands over a value that is no number.
    time().setValueNotifyingHost(std::numeric_limits<float>::quiet_NaN());
    paint();
    // A NaN passed on to the painter would fail here, since no comparison with NaN is true.
    EXPECT_NEAR(painted, time().getDefaultValue(), 1e-4f);
    EXPECT_EQ(knob.getValueChip()->getValueText(), time().getText(time().getDefaultValue(), 1024));
}

TEST_F(KnobTest, MappingHooksReplaceTheRangeAndAreClamped)
{
    auto& slider = knob.getSlider();
    slider.valueToProportion = [](double) { return -0.5; };
    slider.proportionToValue = [](double p) { return p * 10.0; };
    EXPECT_EQ(slider.valueToProportionOfLength(100.0), 0.0);
    // The proportion is clamped before the hook sees it: 1.7 becomes 1.0 and gives 10, not 17.
    EXPECT_EQ(slider.proportionOfLengthToValue(1.7), 10.0);
}

TEST(KnobWithoutParameter, IsDisabledAndEmpty)
{
    qo::plugins::qodelay::Processor processor;
    Knob knob(processor.getStateManager(), "nope", "nope", qo::plugins::qodelay::makeDelayTheme(), false,
              "tip", Knob::Size::Medium);
    EXPECT_FALSE(knob.isEnabled());
    EXPECT_EQ(knob.getNumChildComponents(), 0);
    // Without a parameter there is no value chip, so code that asks for it has to expect null.
    EXPECT_EQ(knob.getValueChip(), nullptr);
}

TEST_F(KnobTest, TheFocusedKnobStepsByKeysOpensItsChipByEnterAndPassesOtherKeysOn)
{
    auto& slider = knob.getSlider();
    EXPECT_TRUE(slider.getWantsKeyboardFocus());
    EXPECT_FALSE(knob.getValueChip()->getWantsKeyboardFocus()) << "one Tab stop per knob";

    EXPECT_TRUE(slider.keyPressed(juce::KeyPress(juce::KeyPress::upKey)));
    // Reports the key as released, which ends this press.
    slider.keyStateChanged(false);
    EXPECT_NEAR(time().convertFrom0to1(time().getValue()), 351.0f, 1e-3f);
    EXPECT_EQ(knob.getValueChip()->getValueText(), "351 ms");

    using K = juce::KeyPress;
    // Returning false leaves these keys to the parent components and the host.
    for (const auto& key :
         {K(K::spaceKey), K(K::escapeKey), K(K::tabKey), K('z', juce::ModifierKeys::ctrlModifier, 0)})
        EXPECT_FALSE(slider.keyPressed(key)) << key.getTextDescription();

    // The chip has no text editor until Enter opens one, which then starts with the shown text,
    // unit included.
    ASSERT_EQ(knob.getValueChip()->getEditor(), nullptr);
    EXPECT_TRUE(slider.keyPressed(K(K::returnKey)));
    ASSERT_NE(knob.getValueChip()->getEditor(), nullptr);
    EXPECT_EQ(knob.getValueChip()->getEditor()->getText(), "351 ms");
}
