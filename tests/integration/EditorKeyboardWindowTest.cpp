// The editor driven by keys in a real window, as a keyboard user drives it: the key presses
// come through XTest to whichever window holds the X focus, as a real keyboard's do.

#include "tests/integration/EditorWindow.h"

#include <cmath>

using namespace qo::test::window;
using qo::test::parameterNamed;
using qo::test::pumpMessages;
using qo::test::pumpUntil;

namespace
{
// The focus ring's radius: the value arc's 48 plus its track's 3.2.
constexpr float ringRadius = 51.2f;
// A point of bare photograph left of the time knob.
constexpr float backgroundX = 80.0f, backgroundY = 440.0f;
// The delay theme's accent colour, in which the focus ring is drawn.
const juce::Colour accent(0xFFE8C495);

class EditorKeyboardWindow : public EditorWindow
{
protected:
    void SetUp() override
    {
        EditorWindow::SetUp();
        ASSERT_NO_FATAL_FAILURE(loadAndOpen(instance, editor));
        pumpMessages(300);
    }

    void TearDown() override
    {
        screen.keyUp("Shift_L");
        parkPointer();
        editor.reset();
        instance.reset();
    }

    float unit() const { return (float)windowArea(*editor).getWidth() / layoutWidth; }

    juce::Point<int> at(float x, float y) const
    {
        return windowArea(*editor).getPosition() + juce::Point<float>(x * unit(), y * unit()).roundToInt();
    }

    void clickAt(juce::Point<int> where)
    {
        screen.moveTo(where);
        pumpMessages(80);
        screen.press();
        pumpMessages(60);
        screen.release();
        // The window manager moves the X focus round a click: let it settle, as a hand would.
        pumpMessages(400);
    }

    void key(const char* name, const char* modifier = nullptr)
    {
        if (modifier != nullptr)
            screen.keyDown(modifier);
        screen.keyDown(name);
        pumpMessages(40);
        screen.keyUp(name);
        if (modifier != nullptr)
            screen.keyUp(modifier);
        pumpMessages(120);
    }

    juce::String text(const char* name) { return parameterNamed(*instance, name)->getCurrentValueAsText(); }

    // Waits for a parameter's text, as the host shows it.
    testing::AssertionResult becomes(const char* name, const juce::String& expected)
    {
        if (pumpUntil([&] { return text(name) == expected; }, 3000))
            return testing::AssertionSuccess();
        return testing::AssertionFailure() << name << " reads " << text(name) << ", not " << expected;
    }

    // Pixels in the accent colour on the circle where the ring around a knob lies.
    int ringPixels(const juce::Image& shot, float knobX) const
    {
        const auto centre = juce::Point<float>(knobX, knobY) * unit();
        const auto radius = ringRadius * unit();
        int count = 0;
        for (int step = 0; step < 360; ++step)
        {
            const auto angle = juce::MathConstants<float>::twoPi * (float)step / 360.0f;
            const auto p = centre.getPointOnCircumference(radius, angle).roundToInt();
            const auto c = shot.getPixelAt(p.x, p.y);
            if (std::abs(c.getRed() - accent.getRed()) < 30 &&
                std::abs(c.getGreen() - accent.getGreen()) < 30 &&
                std::abs(c.getBlue() - accent.getBlue()) < 30)
                ++count;
        }
        return count;
    }

    std::unique_ptr<juce::AudioPluginInstance> instance;
    std::unique_ptr<juce::AudioProcessorEditor> editor;
};
} // namespace

TEST_F(EditorKeyboardWindow, KeysOnAClickedKnobStepTheHostsParameterAndTheHeaderUndoesThem)
{
    ASSERT_EQ(text("Time"), "350 ms");
    // Keys before any click belong to the host: nothing in the editor moves.
    key("Up");
    key("space");
    pumpMessages(200);
    EXPECT_EQ(text("Time"), "350 ms");

    clickAt(at(timeX, knobY));
    ASSERT_EQ(text("Time"), "350 ms") << "a click without a drag moves nothing";
    key("Up");
    EXPECT_TRUE(becomes("Time", "351 ms"));
    key("Prior"); // Page Up: ten steps
    EXPECT_TRUE(becomes("Time", "361 ms"));
    key("Down", "Shift_L"); // a tenth of a step: 360.9 ms
    EXPECT_TRUE(pumpUntil(
        [&]
        {
            return std::abs(parameterNamed(*instance, "Time")->getValue() -
                            parameterNamed(*instance, "Time")->getValueForText("360.9")) < 1e-5f;
        },
        3000));
    key("End");
    EXPECT_TRUE(becomes("Time", "2000 ms"));
    key("Escape");
    key("space");
    pumpMessages(200);
    EXPECT_EQ(text("Time"), "2000 ms") << "Escape and Space are the host's";
    key("Delete");
    EXPECT_TRUE(becomes("Time", "350 ms"));

    // Each press was one undo step: the header's undo takes back the last, then the one before.
    clickAt(at(626.0f, 32.0f));
    EXPECT_TRUE(becomes("Time", "2000 ms"));
    clickAt(at(626.0f, 32.0f));
    EXPECT_TRUE(pumpUntil([&] { return text("Time") != "2000 ms"; }, 3000));
    EXPECT_NEAR(parameterNamed(*instance, "Time")->getValue(),
                parameterNamed(*instance, "Time")->getValueForText("360.9"), 1e-5f);
}

TEST_F(EditorKeyboardWindow, TabRingsTheNextKnobOnThePhotographAndABackgroundClickGivesTheKeysBack)
{
    clickAt(at(timeX, knobY));
    const auto clicked = grabWindow(*editor);
    EXPECT_LT(ringPixels(clicked, timeX), 20) << "a click gives no ring";
    EXPECT_LT(ringPixels(clicked, feedbackX), 20);

    key("Tab");
    const auto ringed =
        grabWindowUntil(*editor, [&](const juce::Image& shot) { return ringPixels(shot, feedbackX) > 120; });
    saveShot(ringed, "keyboard-focus-ring");
    ASSERT_GT(ringPixels(ringed, feedbackX), 120) << "no ring around the feedback knob";
    EXPECT_LT(ringPixels(ringed, timeX), 20) << "the ring left the time knob";

    key("Up");
    EXPECT_TRUE(becomes("Feedback", "36 %"));
    EXPECT_EQ(text("Time"), "350 ms");

    key("Tab", "Shift_L");
    EXPECT_GT(ringPixels(grabWindowUntil(*editor, [&](const juce::Image& shot)
                                         { return ringPixels(shot, timeX) > 120; }),
                         timeX),
              120)
        << "Shift-Tab goes back";

    clickAt(at(backgroundX, backgroundY));
    EXPECT_LT(ringPixels(grabWindowUntil(*editor, [&](const juce::Image& shot)
                                         { return ringPixels(shot, timeX) < 20; }),
                         timeX),
              20);
    key("Up");
    pumpMessages(200);
    EXPECT_EQ(text("Time"), "350 ms") << "after a press on the photograph the keys are the host's";
    EXPECT_EQ(text("Feedback"), "36 %");
}

TEST_F(EditorKeyboardWindow, TheSyncListOpensMovesAndPicksByKeysAndEscapeChangesNothing)
{
    clickAt(at(timeX, knobY));
    key("Tab");
    key("Tab");
    key("Tab"); // time, feedback, tone, sync
    ASSERT_EQ(text("Sync"), "off");

    key("space");
    key("Down");
    key("Down");
    key("Escape");
    pumpMessages(200);
    EXPECT_EQ(text("Sync"), "off") << "Escape closes without a change";

    key("Down", "Alt_L");
    key("Down");
    key("Down");
    key("Return");
    EXPECT_TRUE(becomes("Sync", "1/2"));
    saveShot(grabWindow(*editor), "keyboard-sync-picked");

    key("Return"); // the selector keeps the keyboard: Enter opens the list again
    key("Up");
    key("Return");
    EXPECT_TRUE(becomes("Sync", "1/1"));
}
