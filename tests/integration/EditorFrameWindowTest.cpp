// The editor's frame in a real window: it opens at the remembered scale showing the
// photograph, its photographed switches follow the host, the corner resizes it, and the
// log counts open editors.

#include "tests/integration/EditorWindow.h"

#include <unistd.h>

#include <algorithm>

using namespace qo::test::window;
using qo::test::parameterNamed;
using qo::test::pumpMessages;
using qo::test::pumpUntil;

namespace
{
// ui-scale.txt before the editor opens (none: no file) and the window it must
// open.
struct OpeningScale
{
    const char* fileText;
    int width, height;
};

void PrintTo(const OpeningScale& scale, std::ostream* out)
{
    *out << "ui-scale.txt " << (scale.fileText == nullptr ? "absent" : scale.fileText) << " -> "
         << scale.width << "x" << scale.height;
}

class EditorWindowOpening : public EditorWindow, public testing::WithParamInterface<OpeningScale>
{
};
} // namespace

TEST_P(EditorWindowOpening, OpensAtTheRememberedScaleShowingThePhotograph)
{
    const auto scale = GetParam();
    if (scale.fileText != nullptr)
    {
        ASSERT_TRUE(uiScaleFile().getParentDirectory().createDirectory());
        ASSERT_TRUE(uiScaleFile().replaceWithText(scale.fileText));
    }
    auto instance = load();
    ASSERT_NE(instance, nullptr);
    auto editor = open(*instance);
    ASSERT_NE(editor, nullptr);

    const auto shot = grabWindowUntil(*editor,
                                      [&](const juce::Image& s) {
                                          return s.getWidth() == scale.width &&
                                                 s.getHeight() == scale.height && matches(fromPhotograph(s));
                                      });
    const auto d = fromPhotograph(shot);
    saveShot(shot, juce::String("open-") + (scale.fileText == nullptr ? "nofile" : scale.fileText) + "-" +
                       juce::String(scale.width) + "x" + juce::String(scale.height));
    EXPECT_EQ(editor->getWidth(), scale.width);
    EXPECT_EQ(editor->getHeight(), scale.height);
    EXPECT_TRUE(matches(d)) << d;
}

INSTANTIATE_TEST_SUITE_P(UiScaleFile, EditorWindowOpening,
                         testing::Values(OpeningScale{nullptr, 640, 496}, OpeningScale{"1.5", 960, 744},
                                         OpeningScale{"0.74", 480, 372}, OpeningScale{"3", 640, 496}));

TEST_F(EditorWindow, ButtonsLitAtOpenAreThePowerOfTheRunningEffectAndTheActiveSlotA)
{
    auto instance = load();
    ASSERT_NE(instance, nullptr);
    auto editor = open(*instance);
    ASSERT_NE(editor, nullptr);

    const auto litAtOpen = [](const StateBox& box)
    { return juce::String(box.id) == "power" || juce::String(box.id) == "a"; };
    const auto shot = grabWindowUntil(
        *editor,
        [&](const juce::Image& s)
        {
            return std::all_of(stateBoxes.begin(), stateBoxes.end(),
                               [&](const StateBox& box) { return (bool)showsBox(s, box, litAtOpen(box)); });
        });
    saveShot(shot, "state-at-open");
    for (const auto& box : stateBoxes)
        EXPECT_TRUE(showsBox(shot, box, litAtOpen(box)));
}

TEST_F(EditorWindow, HostSwitchesShowOnThePanelAndThePowerButtonClicksThroughTheBypassVeil)
{
    auto instance = load();
    ASSERT_NE(instance, nullptr);
    auto* bypass = parameterNamed(*instance, "Bypass");
    auto* pingpong = parameterNamed(*instance, "Ping-Pong");
    ASSERT_NE(bypass, nullptr);
    ASSERT_NE(pingpong, nullptr);
    auto editor = open(*instance);
    ASSERT_NE(editor, nullptr);

    // The effect runs: the power button is lit.
    auto shot =
        grabWindowUntil(*editor, [](const juce::Image& s) { return (bool)showsBox(s, powerBox, true); });
    saveShot(shot, "state-running");
    EXPECT_TRUE(showsBox(shot, powerBox, true));

    // Ping-pong from the host lights its switch.
    pingpong->setValueNotifyingHost(1.0f);
    shot =
        grabWindowUntil(*editor, [](const juce::Image& s) { return (bool)showsBox(s, pingpongBox, true); });
    saveShot(shot, "state-pingpong");
    EXPECT_TRUE(showsBox(shot, pingpongBox, true));

    // Bypass from the host: the whole panel is veiled and the power button goes
    // dark beneath.
    bypass->setValueNotifyingHost(1.0f);
    shot =
        grabWindowUntil(*editor, [](const juce::Image& s)
                        { return matches(fromPhotograph(s, true)) && showsBox(s, powerBox, false, true); });
    const auto veiledPanel = fromPhotograph(shot, true);
    saveShot(shot, "state-bypassed");
    EXPECT_TRUE(matches(veiledPanel)) << veiledPanel;
    EXPECT_TRUE(showsBox(shot, powerBox, false, true));

    // A real click on the power button, through the veil, turns bypass off in the
    // host.
    const auto window = juce::Rectangle<int>(editor->getWidth(), editor->getHeight());
    click(*editor, toWindow(42, 584, window));
    parkPointer();
    EXPECT_TRUE(pumpUntil([&] { return bypass->getValue() < 0.5f; })) << "Bypass is still on in the host";
    shot = grabWindowUntil(*editor, [](const juce::Image& s)
                           { return matches(fromPhotograph(s)) && showsBox(s, powerBox, true); });
    saveShot(shot, "state-power-clicked");
    EXPECT_TRUE(matches(fromPhotograph(shot))) << fromPhotograph(shot);
    EXPECT_TRUE(showsBox(shot, powerBox, true));
}

TEST_F(EditorWindow, CornerDragResizesAtFixedAspectSharpensAndRemembersTheScale)
{
    auto instance = load();
    ASSERT_NE(instance, nullptr);
    auto editor = open(*instance);
    ASSERT_NE(editor, nullptr);
    ASSERT_TRUE(pumpUntil([&] { return matches(fromPhotograph(grabWindow(*editor))); }));
    ASSERT_EQ(editor->getWidth(), designWidth);

    // Press inside the corner's 16 × 16 area and drag by a quarter of the size,
    // in steps, as a hand does.
    const auto origin = windowArea(*editor).getPosition();
    const auto start = origin + juce::Point<int>(designWidth - 10, designHeight - 10);
    const juce::Point<int> by(160, 124);
    screen.moveTo(start);
    pumpMessages(100);
    screen.press();
    pumpMessages(100);
    constexpr int steps = 8;
    for (int i = 1; i <= steps; ++i)
    {
        screen.moveTo(start + by * i / steps);
        pumpMessages(60);
    }
    saveShot(grabWindow(*editor), "resize-dragging");
    screen.release();
    pumpMessages(50);
    saveShot(grabWindow(*editor), "resize-released");
    parkPointer();

    // The host's window follows the plug-in's resize request as its messages arrive.
    pumpUntil([&] { return std::abs(editor->getWidth() - (designWidth + by.x)) <= 8; }, 3000);
    const auto width = editor->getWidth(), height = editor->getHeight();
    EXPECT_NEAR(width, designWidth + by.x, 8);
    // The aspect stays 640:496, up to the rounding of one side.
    EXPECT_NEAR(height, width * designHeight / (double)designWidth, 1.0);

    // The picture is rebuilt sharp at the new size soon after the drag stops.
    const auto shot = grabWindowUntil(
        *editor, [](const juce::Image& s) { return matches(fromPhotograph(s)); }, 3000);
    const auto d = fromPhotograph(shot);
    saveShot(shot, "resize-settled");
    EXPECT_EQ(shot.getWidth(), width);
    EXPECT_TRUE(matches(d)) << d;

    // And the new scale is remembered for the next editor.
    const auto expected = juce::String(width / (double)designWidth, 4);
    EXPECT_TRUE(pumpUntil([&] { return uiScaleFile().loadFileAsString() == expected; }, 3000))
        << "ui-scale.txt holds \"" << uiScaleFile().loadFileAsString() << "\", not \"" << expected << "\"";
}

namespace
{
// The diagnostic log is the plug-in's, per process: it opens in the HOME of the
// test that first loaded the plug-in, which may be gone by now. The process
// still holds it open, so it is read through that descriptor.
juce::StringArray pluginLogLines()
{
    const auto name = "QoDelay-" + juce::String((int)getpid()) + ".log";
    for (const auto& entry : juce::File("/proc/self/fd").findChildFiles(juce::File::findFiles, false))
    {
        char target[4096]{};
        const auto length = readlink(entry.getFullPathName().toRawUTF8(), target, sizeof(target) - 1);
        if (length > 0 &&
            juce::String(target).upToFirstOccurrenceOf(" (deleted)", false, false).endsWith(name))
        {
            juce::StringArray lines;
            lines.addLines(entry.loadFileAsString());
            // The file ends with a line break, after which addLines gives an empty line that a
            // count of the lines so far must not take for a written one.
            lines.removeEmptyStrings();
            return lines;
        }
    }
    return {};
}

juce::StringArray editorLines(const juce::StringArray& lines, int from)
{
    juce::StringArray result;
    for (int i = from; i < lines.size(); ++i)
    {
        const auto message = lines[i].fromFirstOccurrenceOf("] ", false, false);
        if (message.startsWith("editor "))
            result.add(message);
    }
    return result;
}
} // namespace

TEST_F(EditorWindow, TwoEditorsOpenAndOneClosedLogTheirCounts)
{
    auto first = load(), second = load();
    ASSERT_NE(first, nullptr);
    ASSERT_NE(second, nullptr);
    const auto before = pluginLogLines().size();

    auto firstEditor = open(*first, {40, 40});
    auto secondEditor = open(*second, {720, 40});
    ASSERT_NE(firstEditor, nullptr);
    ASSERT_NE(secondEditor, nullptr);
    pumpUntil([&] { return matches(fromPhotograph(grabWindow(*secondEditor))); });
    saveShot(screen.grab(windowArea(*firstEditor).getUnion(windowArea(*secondEditor))), "two-editors");
    secondEditor.reset();

    const juce::StringArray expected{"editor OPEN  (now 1)", "editor OPEN  (now 2)", "editor CLOSE (now 1)"};
    juce::StringArray lines, logged;
    pumpUntil(
        [&]
        {
            lines = pluginLogLines();
            logged = editorLines(lines, before);
            return logged.size() >= expected.size();
        },
        3000);
    EXPECT_EQ(logged.joinIntoString(" | ").toStdString(), expected.joinIntoString(" | ").toStdString())
        << "in " << lines.size() << " log lines";
}
