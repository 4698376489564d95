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
        ASSERT_NO_FATAL_FAILURE(loadAndOpen(instance, editor, lv2));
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

    // A click whose press and release reach the plug-in together, as on a busy host: the
    // system's focus, moved round the press, comes back only after both.
    void quickClickAt(juce::Point<int> where)
    {
        screen.moveTo(where);
        pumpMessages(80);
        screen.press();
        screen.release();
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

    void dragBy(juce::Point<int> from, juce::Point<int> by) { screen.drag(from, by, pumpMessages, 400); }

    juce::String text(const char* name) { return parameterNamed(*instance, name)->getCurrentValueAsText(); }
    // The text the host shows for a typed value (the LV2 shows values without their units).
    juce::String shown(const char* name, const char* typed)
    {
        auto* parameter = parameterNamed(*instance, name);
        return parameter->getText(parameter->getValueForText(typed), 64);
    }

    // A parameter's text at a normalised value, as the host shows it.
    juce::String textAt(const char* name, float normalised)
    {
        return parameterNamed(*instance, name)->getText(normalised, 64);
    }

    // The editor's design units (640 x 496 at 100 %) in screen pixels.
    juce::Point<int> atDesign(float x, float y) const
    {
        const auto window = windowArea(*editor);
        const auto scale = (float)window.getWidth() / (float)designWidth;
        return window.getPosition() + juce::Point<float>(x * scale, y * scale).roundToInt();
    }

    // A layout box of the screen, in window pixels.
    juce::Rectangle<int> box(const LayoutBox& layout) const
    {
        return toWindow(layout, windowArea(*editor).withZeroOrigin());
    }

    // Whether an area of the window differs from an earlier grab of it.
    bool changed(const juce::Image& before, juce::Rectangle<int> area, double atLeast = 1.0)
    {
        return difference(grabWindow(*editor), before, area).mean > atLeast;
    }

    // Clicks a value text and waits for its field to open: the field opens once no second
    // click can follow.
    testing::AssertionResult openField(juce::Point<int> where, juce::Rectangle<int> strip)
    {
        const auto closed = grabWindow(*editor);
        clickAt(where);
        if (pumpUntil([&] { return changed(closed, strip); }, 2500))
            return testing::AssertionSuccess();
        return testing::AssertionFailure() << "no field opened";
    }

    void typeReplacing(const char* typed)
    {
        screen.keyDown("Control_L");
        screen.type("a");
        screen.keyUp("Control_L");
        screen.type(typed);
        pumpMessages(200);
    }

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
            if (isAccent(shot.getPixelAt(p.x, p.y)))
                ++count;
        }
        return count;
    }

    // Pixels in the accent colour within an area of the window.
    static int accentPixels(const juce::Image& shot, juce::Rectangle<int> area)
    {
        int count = 0;
        for (int y = area.getY(); y < area.getBottom(); ++y)
            for (int x = area.getX(); x < area.getRight(); ++x)
                if (isAccent(shot.getPixelAt(x, y)))
                    ++count;
        return count;
    }

    static bool isAccent(juce::Colour c)
    {
        return std::abs(c.getRed() - accent.getRed()) < 30 &&
               std::abs(c.getGreen() - accent.getGreen()) < 30 &&
               std::abs(c.getBlue() - accent.getBlue()) < 30;
    }

    // Clicks a knob, another, a toggle and a header button, each taking the keys from the
    // control clicked before.
    void clickAfterClick();

    bool lv2 = false;
    std::unique_ptr<juce::AudioPluginInstance> instance;
    std::unique_ptr<juce::AudioProcessorEditor> editor;
};

// The same editor as an LV2, through JUCE's LV2 hosting, which hears the plug-in's parameter
// changes from the blocks it runs: here, a block every 10 ms on the message thread.
class EditorKeyboardWindowLv2 : public EditorKeyboardWindow, private juce::Timer
{
protected:
    EditorKeyboardWindowLv2() { lv2 = true; }

    void SetUp() override
    {
        EditorKeyboardWindow::SetUp();
        startTimer(10);
    }

    void TearDown() override
    {
        stopTimer();
        EditorKeyboardWindow::TearDown();
    }

private:
    void timerCallback() override
    {
        if (instance == nullptr)
            return;
        buffer.clear();
        instance->processBlock(buffer, midi);
    }

    juce::AudioBuffer<float> buffer{2, block};
    juce::MidiBuffer midi;
};

// Around the sync selector, where its ring runs, in layout units.
constexpr LayoutBox syncRingArea{540, 410, 652, 462};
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
    // The ring stays on the selector; the open list, above it, wears none.
    const auto opened = grabWindowUntil(*editor, [&](const juce::Image& shot)
                                        { return accentPixels(shot, box(syncRingArea)) > 40; });
    saveShot(opened, "keyboard-sync-list-ring");
    EXPECT_GT(accentPixels(opened, box(syncRingArea)), 40) << "no ring on the selector";
    const auto scale = (float)windowArea(*editor).getWidth() / (float)designWidth;
    for (const auto side : {juce::Rectangle<float>(423.0f, 87.0f, 10.0f, 164.0f),
                            juce::Rectangle<float>(545.0f, 87.0f, 10.0f, 164.0f)})
        EXPECT_LT(accentPixels(opened, (side * scale).toNearestInt()), 5) << "a ring beside the open list";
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

// Journeys: gestures in the order a session makes them, checked on the host's parameters and on
// the screen after each step. Whatever was clicked before never keeps the keys.

namespace
{
// The mix value and the sync selector in the footer and beside the knobs, in layout units.
constexpr LayoutBox mixBox{698, 571, 776, 597};
constexpr float syncX = 595.0f;
constexpr float helpX = 722.0f, headerY = 31.0f;

LayoutBox valueStrip(float knobX)
{
    return {knobX - 40, valueY - 14, knobX + 40, valueY + 6};
}
} // namespace

void EditorKeyboardWindow::clickAfterClick()
{
    clickAt(at(timeX, knobY));
    key("Up");
    ASSERT_TRUE(becomes("Time", shown("Time", "351")));

    clickAt(at(feedbackX, knobY));
    key("Up");
    EXPECT_TRUE(becomes("Feedback", shown("Feedback", "36")));
    key("End");
    EXPECT_TRUE(becomes("Feedback", textAt("Feedback", 1.0f)));
    EXPECT_EQ(text("Time"), shown("Time", "351")) << "the knob clicked first kept the keys";
    const auto clicked = grabWindow(*editor);
    EXPECT_LT(ringPixels(clicked, feedbackX), 20) << "a click gives no ring";
    EXPECT_LT(ringPixels(clicked, timeX), 20);

    // A drag, then a click on another knob: the keys go with the click, not with the drag.
    dragBy(at(toneX, knobY), {0, -30});
    const auto dragged = text("Tone");
    ASSERT_NE(dragged, textAt("Tone", parameterNamed(*instance, "Tone")->getDefaultValue()));
    clickAt(at(timeX, knobY));
    key("Down");
    EXPECT_TRUE(becomes("Time", shown("Time", "350")));
    EXPECT_EQ(text("Tone"), dragged);

    // A toggle and a header button take the keys too: Space presses the one clicked last.
    clickAt(at(400.0f, 584.0f));
    ASSERT_TRUE(becomes("Ping-Pong", textAt("Ping-Pong", 1.0f)));
    EXPECT_TRUE(showsBox(
        grabWindowUntil(*editor, [&](const juce::Image& shot) { return showsBox(shot, pingpongBox, true); }),
        pingpongBox, true));
    key("space");
    EXPECT_TRUE(becomes("Ping-Pong", textAt("Ping-Pong", 0.0f)));
    EXPECT_TRUE(showsBox(
        grabWindowUntil(*editor, [&](const juce::Image& shot) { return showsBox(shot, pingpongBox, false); }),
        pingpongBox, false));

    const StateBox help{"help", {708, 16, 736, 44}};
    clickAt(at(helpX, headerY));
    EXPECT_TRUE(showsBox(
        grabWindowUntil(*editor, [&](const juce::Image& shot) { return showsBox(shot, help, true); }), help,
        true));
    key("space");
    EXPECT_TRUE(showsBox(
        grabWindowUntil(*editor, [&](const juce::Image& shot) { return showsBox(shot, help, false); }), help,
        false))
        << "Space on the help button clicked last turns help off";
    EXPECT_EQ(text("Ping-Pong"), textAt("Ping-Pong", 0.0f));
    EXPECT_EQ(text("Time"), shown("Time", "350"));
}

TEST_F(EditorKeyboardWindow, EachClickTakesTheKeysFromTheControlClickedBefore)
{
    clickAfterClick();
}

TEST_F(EditorKeyboardWindowLv2, EachClickTakesTheKeysFromTheControlClickedBefore)
{
    clickAfterClick();
}

TEST_F(EditorKeyboardWindow, AfterAKnobDragAClickedValueFieldTakesTheTypedValue)
{
    dragBy(at(timeX, knobY), {0, -40});
    const auto strip = box(valueStrip(timeX));
    ASSERT_NE(text("Time"), "350 ms");

    // The host keeps the system's focus after the press, which takes no keys; the field takes
    // it back when it opens.
    const auto closed = grabWindow(*editor);
    screen.moveTo(at(timeX, valueY - 4.0f));
    pumpMessages(80);
    screen.press();
    pumpMessages(60);
    screen.release();
    pumpMessages(60);
    screen.focusRoot();
    ASSERT_TRUE(pumpUntil([&] { return changed(closed, strip); }, 2500)) << "no field opened";
    pumpMessages(200);
    const auto opened = grabWindow(*editor);
    typeReplacing("1500");
    EXPECT_TRUE(changed(opened, strip)) << "the typed text does not show in the field";
    saveShot(grabWindow(*editor), "keyboard-field-after-drag");
    key("Return");
    EXPECT_TRUE(becomes("Time", "1500 ms"));

    // The field is closed, and the keys opened no other one on the knob dragged before.
    const auto committed = grabWindow(*editor);
    key("Return");
    pumpMessages(800);
    EXPECT_FALSE(changed(committed, strip)) << "Return opened a field again";
    EXPECT_FALSE(changed(committed, box(valueStrip(feedbackX))));
    EXPECT_EQ(text("Time"), "1500 ms");

    // The mix value in the footer, after a drag of another knob.
    dragBy(at(feedbackX, knobY), {0, -30});
    const auto feedback = text("Feedback");
    ASSERT_TRUE(openField(at(737.0f, 588.5f), box(mixBox)));
    typeReplacing("50");
    key("Return");
    EXPECT_TRUE(becomes("Mix", "50 %"));
    EXPECT_EQ(text("Feedback"), feedback);
    EXPECT_EQ(text("Time"), "1500 ms");
}

TEST_F(EditorKeyboardWindow, TheSyncListOpenedByAClickTakesItsKeys)
{
    // The mix value holds the keys first: dragged, it takes them.
    dragBy(at(737.0f, 588.5f), {0, -20});
    const auto mix = text("Mix");
    ASSERT_EQ(text("Sync"), "off");

    const auto scale = (float)windowArea(*editor).getWidth() / (float)designWidth;
    const auto listInside =
        (juce::Rectangle<float>(429.0f, 5.0f, 120.0f, 328.0f) * scale).reduced(12.0f * scale).toNearestInt();
    const auto closed = grabWindow(*editor);
    quickClickAt(at(syncX, knobY));
    ASSERT_TRUE(pumpUntil([&] { return changed(closed, listInside, 10.0); })) << "the list did not open";
    key("Down");
    key("Down");
    key("Return");
    EXPECT_TRUE(becomes("Sync", "1/2"));
    EXPECT_TRUE(pumpUntil([&] { return !changed(closed, listInside, 3.0); })) << "Return left the list open";
    EXPECT_EQ(text("Mix"), mix) << "the arrows moved the value clicked before";

    clickAt(at(syncX, knobY));
    ASSERT_TRUE(pumpUntil([&] { return changed(closed, listInside, 10.0); }));
    EXPECT_EQ(ringPixels(grabWindow(*editor), timeX), 0);
    key("Up");
    key("Escape");
    EXPECT_TRUE(pumpUntil([&] { return !changed(closed, listInside, 3.0); })) << "Escape left the list open";
    EXPECT_EQ(text("Sync"), "1/2");

    // The selector keeps the keys: Return opens its list again, not the mix value's field.
    const auto beforeReturn = grabWindow(*editor);
    key("Return");
    EXPECT_TRUE(pumpUntil([&] { return changed(closed, listInside, 10.0); })) << "Return opened no list";
    key("Escape");
    pumpMessages(600);
    EXPECT_FALSE(changed(beforeReturn, box(mixBox))) << "a field opened on the mix value";
    EXPECT_EQ(text("Mix"), mix);
    EXPECT_EQ(text("Sync"), "1/2");
}

TEST_F(EditorKeyboardWindow, AfterADragAPressOnThePhotographLeavesTheKeysToTheHost)
{
    dragBy(at(timeX, knobY), {0, -40});
    const auto dragged = text("Time");
    clickAt(at(backgroundX, backgroundY));
    const auto before = grabWindow(*editor);
    for (const auto* name : {"Up", "End", "Delete", "Return"})
        key(name);
    pumpMessages(600);
    EXPECT_EQ(text("Time"), dragged) << "a key after the press moved the knob dragged before";
    EXPECT_FALSE(changed(before, box(valueStrip(timeX)))) << "a field opened";
    EXPECT_LT(ringPixels(grabWindow(*editor), timeX), 20);

    // The same knob clicked again takes the keys back.
    clickAt(at(timeX, knobY));
    key("Delete");
    EXPECT_TRUE(becomes("Time", "350 ms"));
}

TEST_F(EditorKeyboardWindow, AfterADragTheNameFieldOfThePresetPanelTakesTyping)
{
    dragBy(at(feedbackX, knobY), {0, -30});
    const auto panel = juce::Rectangle<int>(175, 62, 290, 260);
    clickAt(at(378.0f, headerY)); // the preset name opens the panel
    const auto field = [&](int x, int y)
    { return atDesign((float)(panel.getX() + x), (float)(panel.getY() + y)); };
    const auto scale = (float)windowArea(*editor).getWidth() / (float)designWidth;
    const auto fieldArea = (juce::Rectangle<float>(10.0f, 222.0f, 160.0f, 26.0f) * scale).toNearestInt() +
                           (panel.getPosition().toFloat() * scale).roundToInt();
    const auto before = grabWindow(*editor);
    clickAt(field(79, 235));
    screen.type("Pad");
    pumpMessages(300);
    saveShot(grabWindow(*editor), "keyboard-preset-name-after-drag");
    EXPECT_TRUE(changed(before, fieldArea)) << "the typed name does not show";
    clickAt(field(184, 235)); // Save
    const auto saved = home.appData().getChildFile("Qo Audio/QoDelay/Presets/Pad.qopreset");
    EXPECT_TRUE(pumpUntil([&] { return saved.existsAsFile(); })) << "the field did not hold \"Pad\"";
}
