// The editor's controls in a real window: knobs, value chips, the sync list and the
// round toggles, used with the mouse and keys as a user uses them.

#include "tests/integration/EditorWindow.h"

#include <algorithm>
#include <cmath>
#include <utility>
#include <vector>

using namespace qo::test::window;
using qo::test::parameterNamed;
using qo::test::pumpMessages;
using qo::test::pumpUntil;

namespace
{
class EditorControlsWindow : public EditorWindow
{
protected:
    void SetUp() override
    {
        EditorWindow::SetUp();
        ASSERT_NO_FATAL_FAILURE(loadAndOpen(instance, editor));
        area = windowArea(*editor);
        pumpMessages(300);
    }

    void TearDown() override
    {
        screen.keyUp("Shift_L");
        parkPointer();
        editor.reset();
        instance.reset();
    }

    juce::Point<int> at(float x, float y) const { return area.getPosition() + toWindow(x, y, area); }

    void dragBy(juce::Point<int> from, juce::Point<int> by) { screen.drag(from, by, pumpMessages, 100); }

    void clickAt(juce::Point<int> where)
    {
        screen.moveTo(where);
        pumpMessages(60);
        screen.press();
        pumpMessages(40);
        screen.release();
        pumpMessages(60);
    }

    float value(const char* name) { return parameterNamed(*instance, name)->getValue(); }
    void setValue(const char* name, float normalised)
    {
        parameterNamed(*instance, name)->setValueNotifyingHost(normalised);
        pumpMessages(100);
    }

    std::unique_ptr<juce::AudioPluginInstance> instance;
    std::unique_ptr<juce::AudioProcessorEditor> editor;
    juce::Rectangle<int> area;
};
} // namespace

TEST_F(EditorControlsWindow, ShowsTheDefaultValuesOnThePhotograph)
{
    const auto shot = grabWindow(*editor);
    saveShot(shot, "controls-defaults");
    // Each value text is dark print in its strip under the knob (and in the pills).
    for (const auto& [x, y] : std::vector<std::pair<float, float>>{
             {timeX, valueY}, {feedbackX, valueY}, {toneX, valueY}, {588.0f, 440.5f}, {737.0f, 588.5f}})
    {
        const auto strip = toWindow(LayoutBox{x - 30, y - 12, x + 30, y + 4}, area.withZeroOrigin());
        int dark = 0;
        for (int py = strip.getY(); py < strip.getBottom(); ++py)
            for (int px = strip.getX(); px < strip.getRight(); ++px)
                dark += shot.getPixelAt(px, py).getBrightness() < 0.55f ? 1 : 0;
        EXPECT_GT(dark, 10) << "no text at " << x << ", " << y;
    }

    // Each pointer, a light stroke on the cap from 5.8 to 23.8 layout units out, lies at the
    // angle of the host's value: brighter along that ray than along the rays beside and
    // opposite it. Each step takes the brightest of three pixels across the ray.
    const auto scale = (float)area.getWidth() / layoutWidth;
    const auto rayBrightness = [&](juce::Point<int> centre, double angle)
    {
        const juce::Point<float> along((float)std::sin(angle), (float)-std::cos(angle));
        const juce::Point<float> across(-along.y, along.x);
        float sum = 0.0f;
        int count = 0;
        for (float r = 8.0f; r <= 21.0f; r += 1.0f, ++count)
        {
            float brightest = 0.0f;
            for (const auto side : {-1.0f, 0.0f, 1.0f})
            {
                const auto at = centre.toFloat() + along * r * scale + across * side;
                brightest =
                    std::max(brightest,
                             shot.getPixelAt(juce::roundToInt(at.x), juce::roundToInt(at.y)).getBrightness());
            }
            sum += brightest;
        }
        return sum / (float)count;
    };
    for (const auto& [name, x] : std::vector<std::pair<const char*, float>>{
             {"Time", timeX}, {"Feedback", feedbackX}, {"Tone", toneX}})
    {
        const auto centre = toWindow(x, knobY, area.withZeroOrigin());
        const auto angle =
            1.25 * juce::MathConstants<double>::pi + 1.5 * juce::MathConstants<double>::pi * value(name);
        const auto along = rayBrightness(centre, angle);
        for (const auto off : {-0.25, 0.25, 1.0})
            EXPECT_GT(along, rayBrightness(centre, angle + off * juce::MathConstants<double>::pi) + 0.05f)
                << name << "'s pointer, against the ray " << off << " pi away";
    }
}

TEST_F(EditorControlsWindow, KnobDragsMoveTheHostsParameter)
{
    setValue("Time", 0.0f);
    dragBy(at(timeX, knobY), {0, -85});
    EXPECT_NEAR(value("Time"), 0.5f, 0.03f);

    setValue("Time", 0.0f);
    screen.keyDown("Shift_L");
    pumpMessages(50);
    dragBy(at(timeX, knobY), {0, -85});
    screen.keyUp("Shift_L");
    pumpMessages(50);
    EXPECT_LT(value("Time"), 0.1f);

    const auto defaultTime = parameterNamed(*instance, "Time")->getDefaultValue();
    setValue("Time", 0.9f);
    clickAt(at(timeX, knobY));
    clickAt(at(timeX, knobY));
    pumpMessages(200);
    EXPECT_NEAR(value("Time"), defaultTime, 0.001f);
    saveShot(grabWindow(*editor), "controls-time-default");

    setValue("Time", 0.9f);
    screen.keyDown("Alt_L");
    pumpMessages(50);
    clickAt(at(timeX, knobY));
    screen.keyUp("Alt_L");
    pumpMessages(100);
    EXPECT_NEAR(value("Time"), defaultTime, 0.001f) << "Alt-click";
}

TEST_F(EditorControlsWindow, OneUndoTakesBackOneDrag)
{
    dragBy(at(feedbackX, knobY), {0, -30});
    const auto afterFirst = value("Feedback");
    dragBy(at(feedbackX, knobY), {0, -40});
    const auto afterSecond = value("Feedback");
    ASSERT_GT(afterSecond, afterFirst + 0.1f);

    clickAt(at(626.0f, 32.0f)); // the photographed undo button
    EXPECT_TRUE(pumpUntil([&] { return std::abs(value("Feedback") - afterFirst) < 0.001f; }))
        << value("Feedback") << " after undo, " << afterFirst << " before the second drag";
    clickAt(at(654.0f, 32.0f)); // redo
    EXPECT_TRUE(pumpUntil([&] { return std::abs(value("Feedback") - afterSecond) < 0.001f; }));
}

TEST_F(EditorControlsWindow, TypedToneValueReachesTheHost)
{
    // The chip opens its text editor once no second click can follow: type when it shows. On a
    // loaded machine a click has once gone unanswered; another, well after it, opens the editor.
    const auto strip =
        toWindow(LayoutBox{toneX - 40, valueY - 14, toneX + 40, valueY + 6}, area.withZeroOrigin());
    const auto closed = grabWindow(*editor);
    bool opened = false;
    for (int attempt = 0; attempt < 3 && !opened; ++attempt)
    {
        clickAt(at(toneX, valueY - 4.0f));
        opened = pumpUntil([&] { return difference(grabWindow(*editor), closed, strip).mean > 1.0; }, 2500);
    }
    ASSERT_TRUE(opened);
    saveShot(grabWindow(*editor), "controls-tone-editing");
    pumpMessages(100);
    screen.keyDown("Control_L");
    screen.type("a");
    screen.keyUp("Control_L");
    screen.type("2,5k");
    screen.keyDown("Return");
    screen.keyUp("Return");
    pumpUntil([&] { return parameterNamed(*instance, "Tone")->getCurrentValueAsText().contains("2.5"); },
              3000);
    EXPECT_EQ(parameterNamed(*instance, "Tone")->getCurrentValueAsText(), "2.5 kHz");
}

TEST_F(EditorControlsWindow, SyncListPicksANoteValueAndAClickElsewhereCloses)
{
    const auto before = grabWindow(*editor);
    clickAt(at(595.0f, knobY));
    pumpMessages(200);
    const auto opened = grabWindow(*editor);
    saveShot(opened, "controls-sync-list");
    // The list covers the taps window above the pill: (429, 5, 120, 328) of the 640 × 496 root.
    const auto scale = (float)area.getWidth() / 640.0f;
    const auto list = juce::Rectangle<float>(429.0f, 5.0f, 120.0f, 328.0f) * scale;
    const auto listInside = list.reduced(12.0f * scale).getSmallestIntegerContainer();
    EXPECT_GT(difference(opened, before, listInside).mean, 10.0);

    // Row of "1/8." (index 8 of the note values).
    const int row = 8;
    const auto rowPoint = juce::Point<float>(470.0f, 5.0f + 8.0f + 24.0f * row + 12.0f) * scale;
    screen.moveTo(area.getPosition() + rowPoint.roundToInt());
    pumpMessages(150);
    saveShot(grabWindow(*editor), "controls-sync-hover");
    screen.press();
    pumpMessages(150);
    saveShot(grabWindow(*editor), "controls-sync-pressed");
    screen.release();
    pumpMessages(200);
    EXPECT_EQ(parameterNamed(*instance, "Sync")->getCurrentValueAsText(), "1/8.");

    // Open again, then press on the photograph away from the list: it closes, nothing changes.
    const auto reference = grabWindow(*editor);
    clickAt(at(595.0f, knobY));
    pumpMessages(200);
    clickAt(at(120.0f, 590.0f));
    pumpMessages(200);
    const auto closed = grabWindow(*editor);
    saveShot(closed, "controls-sync-closed");
    EXPECT_LT(difference(closed, reference, listInside).mean, 3.0);
    EXPECT_EQ(parameterNamed(*instance, "Sync")->getCurrentValueAsText(), "1/8.");
}

TEST_F(EditorControlsWindow, SyncListClosesWhenAnotherWindowIsActivated)
{
    // Another window of the process, as a host's own window: it takes no keyboard focus of its
    // own, so only the window's activation tells the list.
    juce::Component other;
    other.setSize(200, 200);
    other.addToDesktop(juce::ComponentPeer::windowAppearsOnTaskbar);
    other.setVisible(true);
    // Moved beside the editor once the window manager has placed it.
    const juce::Point<int> beside(area.getRight() + 40, area.getY());
    ASSERT_TRUE(pumpUntil(
        [&]
        {
            other.setTopLeftPosition(beside);
            pumpMessages(50);
            return screen.originOf(other.getPeer()->getNativeHandle()) == beside;
        }))
        << screen.originOf(other.getPeer()->getNativeHandle()).toString();

    const auto scale = (float)area.getWidth() / 640.0f;
    const auto listInside =
        (juce::Rectangle<float>(429.0f, 5.0f, 120.0f, 328.0f) * scale).reduced(12.0f * scale).toNearestInt();
    const auto closed = grabWindow(*editor);
    clickAt(at(595.0f, knobY));
    ASSERT_TRUE(pumpUntil([&] { return difference(grabWindow(*editor), closed, listInside).mean > 10.0; }));

    clickAt(beside + juce::Point<int>(100, 100));
    EXPECT_TRUE(
        pumpUntil([&] { return difference(grabWindow(*editor), closed, listInside).mean < 3.0; }, 3000))
        << "the sync list stays open";
    saveShot(grabWindow(*editor), "controls-sync-closed-by-another-window");
}

TEST_F(EditorControlsWindow, PingPongClickLightsItsBoxAndHoverShowsATip)
{
    const auto boxArea = toWindow(pingpongBox.box, area.withZeroOrigin()).reduced(4);
    const auto before = grabWindow(*editor);
    clickAt(at(400.0f, 584.0f));
    EXPECT_TRUE(pumpUntil([&] { return value("Ping-Pong") > 0.5f; }));
    pumpMessages(200);
    const auto lit = grabWindow(*editor);
    saveShot(lit, "controls-pingpong-on");
    EXPECT_GT(difference(lit, before, boxArea).mean, 3.0);

    // Rest on the feedback knob: the tip appears below it after the show delay.
    screen.moveTo(at(feedbackX, knobY));
    pumpMessages(600);
    const auto tipped = grabWindow(*editor);
    saveShot(tipped, "controls-tooltip");
    const auto below = toWindow(LayoutBox{feedbackX - 60, 500, feedbackX + 60, 560}, area.withZeroOrigin());
    EXPECT_GT(difference(tipped, lit, below).mean, 3.0);
}

// The live windows: the echo pattern and the in/out meters, driven by a host's parameter
