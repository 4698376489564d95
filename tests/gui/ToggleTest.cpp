/*
 * Checks the round and the plain toggle against a real delay processor. Parameter values are set
 * as a host would set them, clicks and keys go in through the components' own handlers, and the
 * outcome is read from the parameter, the toggle's state, its painted pixels or its recorded
 * repaints. Parameter and toggle are compared straight after a value is set or a mouse click,
 * without turning the message loop. The undo history fills on a timer, so the tests that undo must
 * pump messages first.
 */
#include "gui/Toggle.h"
#include "gui/BottomBar.h"
#include "gui/ButtonKeys.h"
#include "gui/LookAndFeel.h"
#include "gui/RoundToggle.h"
#include "plugins/qodelay/DelayTheme.h"
#include "plugins/qodelay/Processor.h"
#include "tests/gui/GuiTestSupport.h"
#include "tests/gui/RepaintRecorder.h"

#include <gtest/gtest.h>

using qo::gui::RoundToggle;
using qo::gui::Toggle;
using qo::plugins::qodelay::Processor;
using qo::test::clickAt;
using qo::test::isFullyTransparent;
using qo::test::paintedImage;

namespace
{

class Toggles : public testing::Test
{
protected:
    juce::RangedAudioParameter& parameter(const char* id) { return *state().getParameter(id); }
    qo::core::StateManager& state() { return processor.getStateManager(); }

    // Declared before liveTree, which is built from its state manager, so it is constructed first
    // and destroyed last.
    Processor processor;
    // As in an editor: the tree follows the parameters and records their changes for undo.
    const qo::core::StateManager::LiveTree liveTree{processor.getStateManager()};
    const qo::gui::Theme theme = qo::plugins::qodelay::makeDelayTheme();
};

// A round toggle at (30, 30, 40, 40) inside a 100 × 100 parent.
class RoundToggleInParent : public Toggles
{
protected:
    RoundToggleInParent()
    {
        parent.setSize(100, 100);
        // A component that is not on a desktop still has to be visible itself, or getComponentAt
        // finds nothing in it and clickAt returns null.
        parent.setVisible(true);
        parent.addAndMakeVisible(toggle);
        toggle.setBounds(30, 30, 40, 40);
    }

    // Comes before the toggle so that the child is destroyed first and takes itself out of a
    // parent that still exists.
    juce::Component parent;
    RoundToggle toggle{state(), "bypass", RoundToggle::Icon::Power, theme,
                       "bypass: plugin klanglos durchschleifen"};
};

TEST_F(RoundToggleInParent, DrawingNothingPaintsNothingAndTakesClicksOnlyInsideTheCircle)
{
    ASSERT_FALSE(isFullyTransparent(paintedImage(toggle)));
    toggle.setDrawNothing(true);
    // Both states are painted, since an on and an off toggle could draw different things.
    for (const float value : {0.0f, 1.0f})
    {
        parameter("bypass").setValueNotifyingHost(value);
        EXPECT_TRUE(isFullyTransparent(paintedImage(toggle))) << "bypass " << value;
    }

    parameter("bypass").setValueNotifyingHost(0.0f);
    // (31, 31) is (1, 1) in the toggle, about 27 pixels from its centre at (20, 20) and so beyond
    // the radius of 20. The click falls through to the parent and the parameter stays at 0.
    EXPECT_EQ(clickAt(parent, {31, 31}), &parent) << "the square's corner lies outside the circle";
    EXPECT_EQ(parameter("bypass").getValue(), 0.0f);
    // (52, 47) is (22, 17) in the toggle, under 4 pixels from the centre.
    EXPECT_EQ(clickAt(parent, {52, 47}), &toggle);
    EXPECT_EQ(parameter("bypass").getValue(), 1.0f);
    EXPECT_TRUE(toggle.isOn());

    toggle.setDrawNothing(false);
    EXPECT_EQ(clickAt(parent, {31, 31}), &toggle) << "drawn, the toggle takes its whole square";
    EXPECT_EQ(parameter("bypass").getValue(), 0.0f);
}

TEST_F(RoundToggleInParent, AClickWritesTheOppositeOfWhetherTheValueIsAboveOneHalf)
{
    struct Case
    {
        float before, written;
    };
    // Exactly 0.5 counts as off, so a click there writes 1, while 0.51 counts as on and goes to 0.
    for (const auto& c : {Case{0.7f, 0.0f}, Case{0.5f, 1.0f}, Case{0.51f, 0.0f}, Case{0.0f, 1.0f}})
    {
        parameter("bypass").setValueNotifyingHost(c.before);
        EXPECT_EQ(toggle.isOn(), c.before > 0.5f) << c.before;
        clickAt(parent, {50, 50});
        EXPECT_EQ(parameter("bypass").getValue(), c.written) << "clicked at " << c.before;
    }
}

TEST_F(RoundToggleInParent, AReleaseOutsideItsBoundsDoesNothing)
{
    parameter("bypass").setValueNotifyingHost(0.0f);
    // The handlers are called directly because clickAt releases where it pressed. Here the press
    // is at the centre and the release at x = 45, past the width of 40.
    toggle.mouseDown(qo::test::mouseEvent(toggle, {20.0f, 20.0f}, true));
    toggle.mouseUp(qo::test::mouseEvent(toggle, {45.0f, 20.0f}, false));
    EXPECT_EQ(parameter("bypass").getValue(), 0.0f);
}

TEST_F(Toggles, HostValuesAboveOneHalfLightARoundToggle)
{
    RoundToggle toggle(state(), "pingpong", RoundToggle::Icon::Delta, theme, {});
    for (const auto& [value, lit] : {std::pair{0.51f, true}, {0.5f, false}, {1.0f, true}, {0.0f, false}})
    {
        parameter("pingpong").setValueNotifyingHost(value);
        EXPECT_EQ(toggle.isOn(), lit) << value;
    }
}

TEST_F(Toggles, ARoundToggleDrawsACentredDiscTwoPixelsSmallerThanItsShortSide)
{
    RoundToggle toggle(state(), "pingpong", RoundToggle::Icon::Delta, theme, {});
    // The short side of 30 gives a diameter of 28, so a radius of 14 around (20, 15).
    toggle.setSize(40, 30);
    parameter("pingpong").setValueNotifyingHost(1.0f);
    const auto image = paintedImage(toggle);
    // The disc spans x 6 … 34 and y 1 … 29; the accent shows where the icon leaves it bare.
    const auto isDisc = [&](int x, int y)
    {
        // colourDistance ignores alpha, so opacity is checked separately; a faint edge pixel in
        // the accent colour must not pass as disc.
        return qo::test::colourDistance(image.getPixelAt(x, y), theme.accent) <= 4 &&
               image.getPixelAt(x, y).getAlpha() >= 0xF0;
    };
    for (const auto& [x, y] : {std::pair{7, 15}, {33, 15}, {20, 2}, {20, 28}})
        EXPECT_TRUE(isDisc(x, y)) << x << ", " << y << ": " << image.getPixelAt(x, y).toDisplayString(true);
    // (7, 3) lies within the disc's bounding square but 13 across and 12 up from the centre,
    // nearly 18 pixels away, so a square shape would fail here.
    for (const auto& [x, y] : {std::pair{4, 15}, {36, 15}, {20, 0}, {7, 3}})
        EXPECT_FALSE(isDisc(x, y)) << x << ", " << y << ": " << image.getPixelAt(x, y).toDisplayString(true);
}

TEST_F(RoundToggleInParent, ThePointerEnteringAndLeavingRepaintsTheOutlineUnlessItDrawsNothing)
{
    // The toggle owns the recorder from here on, so the reference holds as long as the toggle
    // keeps it.
    auto& recorder = qo::test::RepaintRecorder::installOn(toggle);
    for (const bool drawNothing : {false, true})
    {
        toggle.setDrawNothing(drawNothing);
        for (const bool entering : {true, false})
        {
            // Cleared after setDrawNothing and before each event, so that a repaint from the
            // switch or from the previous event is not counted.
            recorder.areas.clear();
            recorder.wholeComponent = false;
            const auto event = qo::test::mouseEvent(toggle, {20.0f, 20.0f}, false);
            entering ? toggle.mouseEnter(event) : toggle.mouseExit(event);
            EXPECT_EQ(recorder.wholeComponent || !recorder.areas.empty(), !drawNothing)
                << (entering ? "enter" : "exit") << (drawNothing ? ", drawing nothing" : "");
        }
    }
}

TEST_F(Toggles, WithoutItsParameterARoundToggleIsDisabledAndStaysOff)
{
    RoundToggle toggle(state(), "delta", RoundToggle::Icon::Delta, theme, {});
    EXPECT_FALSE(toggle.isEnabled());
    EXPECT_FALSE(toggle.isOn());
}

TEST_F(Toggles, AToggleClickIsOneUndoStepAndTheButtonFollowsTheUndo)
{
    // Outlives the toggle by order of declaration, even when a failed ASSERT returns before the
    // look is reset at the end.
    qo::gui::LookAndFeel lookAndFeel(theme);
    Toggle toggle(state(), "pingpong", "ping-pong", "Ping-Pong: Echos wechseln zwischen links und rechts");
    toggle.setLookAndFeel(&lookAndFeel);
    toggle.setBounds(0, 0, 100, 26);
    toggle.setVisible(true);
    auto& undo = state();
    ASSERT_FALSE(toggle.getToggleState());

    toggle.mouseDown(qo::test::mouseEvent(toggle, {50.0f, 13.0f}, true));
    toggle.mouseUp(qo::test::mouseEvent(toggle, {50.0f, 13.0f}, false));
    EXPECT_TRUE(toggle.getToggleState());
    EXPECT_EQ(parameter("pingpong").getValue(), 1.0f);

    // The parameter tree records the change for undo on its own timer.
    ASSERT_TRUE(qo::test::pumpUntil([&] { return undo.canUndo(); }));
    // pumpUntil returns at the first recorded change. Running on gives a second step time to show
    // up, which the last canUndo would then reveal.
    qo::test::pumpMessages(150);
    ASSERT_TRUE(undo.undo());
    EXPECT_EQ(parameter("pingpong").getValue(), 0.0f);
    EXPECT_FALSE(toggle.getToggleState());
    EXPECT_FALSE(undo.canUndo()) << "one click, one undo step";
    toggle.setLookAndFeel(nullptr);
}

TEST_F(Toggles, AToggleWithoutItsParameterTogglesItselfOnly)
{
    Toggle toggle(state(), "delta", "delta", {});
    toggle.setBounds(0, 0, 100, 26);
    toggle.setVisible(true);
    toggle.mouseDown(qo::test::mouseEvent(toggle, {50.0f, 13.0f}, true));
    toggle.mouseUp(qo::test::mouseEvent(toggle, {50.0f, 13.0f}, false));
    // With no parameter to follow, the button keeps its own state and stays enabled, unlike the
    // round toggle, which is disabled in the same case.
    EXPECT_TRUE(toggle.getToggleState());
    EXPECT_TRUE(toggle.isEnabled());
}

TEST_F(Toggles, TheDelaysBottomBarHoldsTheBypassToggleAlone)
{
    qo::gui::BottomBar bar(processor, theme);
    ASSERT_EQ(bar.getNumChildComponents(), 1);
    EXPECT_EQ(bar.getChildComponent(0), &bar.getBypassToggle());
    EXPECT_EQ(bar.getDeltaToggle(), nullptr);
    EXPECT_EQ(bar.getBypassToggle().getProperties()["qoTooltip"].toString(),
              "bypass: plugin klanglos durchschleifen");
}

} // namespace

TEST_F(Toggles, SpaceAndEnterSwitchAFocusedToggleAndOtherKeysGoToTheHost)
{
    using K = juce::KeyPress;
    RoundToggle power(state(), "bypass", RoundToggle::Icon::Power, theme, {});
    EXPECT_TRUE(power.getWantsKeyboardFocus());
    EXPECT_TRUE(power.getMouseClickGrabsKeyboardFocus()) << "a click gives it the keys";
    EXPECT_TRUE(power.keyPressed(K(K::spaceKey)));
    EXPECT_TRUE(power.isOn());
    EXPECT_TRUE(power.keyPressed(K(K::returnKey)));
    EXPECT_FALSE(power.isOn());
    // Returning false tells JUCE the key was not used, so it can travel on. Space with Ctrl held
    // is refused too, so a shortcut does not switch the toggle.
    for (const auto& key : {K('a'), K(K::escapeKey), K(K::spaceKey, juce::ModifierKeys::ctrlModifier, 0)})
        EXPECT_FALSE(power.keyPressed(key)) << key.getTextDescription();
    EXPECT_FALSE(power.isOn());

    // A toggle button takes Space through the kit's key listener, as one undo step.
    Toggle pingpong(state(), "pingpong", "ping-pong", {});
    EXPECT_TRUE(pingpong.getMouseClickGrabsKeyboardFocus());
    qo::gui::ButtonKeys keys;
    EXPECT_FALSE(keys.keyPressed(K('a'), &pingpong));
    EXPECT_TRUE(keys.keyPressed(K(K::spaceKey), &pingpong));
    // Waits for the value instead of reading it at once, so the switch may arrive through the
    // message loop.
    ASSERT_TRUE(qo::test::pumpUntil([&] { return parameter("pingpong").getValue() > 0.5f; }));
    ASSERT_TRUE(qo::test::pumpUntil([&] { return state().canUndo(); }));
    // Should the bypass switches above have left a step, canUndo alone would not prove that the
    // ping-pong change is recorded. This wait gives it time to become the newest step, the one
    // undo takes back.
    qo::test::pumpMessages(150);
    ASSERT_TRUE(state().undo());
    EXPECT_EQ(parameter("pingpong").getValue(), 0.0f);
}
