// The delay's editor for keyboard users, in process: the order Tab walks, and the focus ring
// on the photograph. (Focus itself needs a window: see the real-window keyboard test.)

#include "gui/EditorShell.h"
#include "gui/Knob.h"
#include "gui/PopupSelector.h"
#include "gui/RoundToggle.h"
#include "gui/Toggle.h"
#include "gui/ValueChip.h"
#include "plugins/qodelay/Processor.h"
#include "tests/gui/GuiTestSupport.h"
#include "tests/support/FindChild.h"
#include "tests/support/Shots.h"
#include "tests/support/TempHome.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace
{
// Builds a real processor and its editor for each test without opening a window. Since nothing can
// take the keyboard focus here, the tests ask the shell's focus traverser for its order and tell
// the focus ring directly which component to follow. They then compare the answers with the
// controls found in the shell, and the ring with pixels painted before and after it shows.
class EditorKeyboardTest : public testing::Test
{
protected:
    // The shell is a second view of the object that the editor pointer owns, so the editor must be
    // declared, and so initialised, before it. The reference cast throws if the processor makes
    // another kind of editor, which fails the test before its body runs.
    EditorKeyboardTest()
        : editor(processor.createEditor()), shell(dynamic_cast<qo::gui::EditorShell&>(*editor))
    {
    }

    // The body runs before the members are destroyed, so the processor hears of the editor's end
    // while both still exist.
    ~EditorKeyboardTest() override { processor.editorBeingDeleted(editor.get()); }

    // Looks only at the body's direct children and keeps their order, so an index into the result
    // depends on the order the body holds them in.
    std::vector<qo::gui::Knob*> knobs()
    {
        std::vector<qo::gui::Knob*> found;
        for (auto* child : shell.getBody().getChildren())
            if (auto* knob = dynamic_cast<qo::gui::Knob*>(child))
                found.push_back(knob);
        return found;
    }

    // The editor writes its scale there.
    qo::test::TempHome home;
    qo::plugins::qodelay::Processor processor;
    std::unique_ptr<juce::AudioProcessorEditor> editor;
    qo::gui::EditorShell& shell;
};
} // namespace

TEST_F(EditorKeyboardTest, TabWalksTheControlsInThePanelsReadingOrder)
{
    auto& header = shell.getHeaderBar();
    auto knob = knobs();
    // Guards the indices 0 to 2 used below.
    ASSERT_EQ(knob.size(), 3u);
    auto* sync = qo::test::findChild<qo::gui::PopupSelector>(shell.getBody());
    auto* pingpong = qo::test::findChild<qo::gui::Toggle>(shell.getBottomBar());
    auto* mix = qo::test::findChild<qo::gui::ValueChip>(shell.getBottomBar());
    ASSERT_TRUE(sync != nullptr && pingpong != nullptr && mix != nullptr);
    std::vector<juce::Component*> expected{
        &header.getPrevButton(),
        &header.getPresetBox(),
        &header.getNextButton(),
        &header.getSlotButton(0),
        &header.getSlotButton(1),
        &header.getIconButton(qo::gui::HeaderBar::undoIcon),
        &header.getIconButton(qo::gui::HeaderBar::redoIcon),
        &header.getIconButton(qo::gui::HeaderBar::helpIcon),
        &header.getIconButton(qo::gui::HeaderBar::settingsIcon),
        &knob[0]->getSlider(),
        &knob[1]->getSlider(),
        &knob[2]->getSlider(),
        sync,
        &shell.getBottomBar().getBypassToggle(),
        pingpong,
        mix,
    };

    // Undo and redo, greyed out with nothing to take back, are no stops.
    ASSERT_FALSE(header.getIconButton(qo::gui::HeaderBar::undoIcon).isEnabled());
    // Filters by the enabled state rather than by name: 16 controls less undo and redo leave 14.
    // The count after it fails if a further control is disabled too.
    expected.erase(std::remove_if(expected.begin(), expected.end(), [](auto* c) { return !c->isEnabled(); }),
                   expected.end());
    ASSERT_EQ(expected.size(), 14u);

    auto traverser = shell.createKeyboardFocusTraverser();
    const auto walked = traverser->getAllComponents(&shell);
    // Must stop the test on a mismatch, as the loop below indexes both lists with one counter.
    ASSERT_EQ(walked.size(), expected.size());
    for (size_t i = 0; i < expected.size(); ++i)
        EXPECT_EQ(walked[i], expected[i]) << "stop " << i;
    // Checks the 13 steps between neighbours; what follows the last stop is left open.
    for (size_t i = 0; i + 1 < expected.size(); ++i)
        EXPECT_EQ(traverser->getNextComponent(expected[i]), expected[i + 1]) << "after stop " << i;

    // Nothing is the default: a press on the photograph hands the keyboard to no control.
    for (auto* part :
         {(juce::Component*)&shell, &shell.getRoot(), &shell.getBody(), (juce::Component*)&header})
        EXPECT_EQ(traverser->getDefaultComponent(part), nullptr);
}

TEST_F(EditorKeyboardTest, TheFocusRingOutlinesAKnobInTheAccentColourAtEveryScale)
{
    auto& ring = shell.getFocusRing();
    auto& slider = knobs()[1]->getSlider();
    const auto accent = shell.getTheme().accent;
    // The points are taken once in the root's coordinates and mapped to the shell again after each
    // resize.
    auto& root = shell.getRoot();
    // The top of the ring, in the dish round the knob.
    const auto centre = root.getLocalPoint(&slider, slider.hitCentre);
    ASSERT_GT(slider.focusRadius, 0.0f);
    ASSERT_LT(slider.focusRadius, slider.hitRadius) << "inside the dish, clear of the printed label";
    const auto top = centre.translated(0.0f, -slider.focusRadius);

    for (const float scale : {0.75f, 1.0f, 2.0f})
    {
        shell.setSize(juce::roundToInt(640.0f * scale), juce::roundToInt(496.0f * scale));
        // From the second scale on, the ring still follows the slider from the pass before, so it
        // is cleared before the plain picture is taken.
        ring.follow(nullptr, false);
        const auto before = qo::test::paintedImage(shell);
        ring.follow(&slider, true);
        ASSERT_TRUE(ring.isVisible());
        const auto after = qo::test::paintedImage(shell);
        // The nearest pixel to the accent across the stroke, which is 1.5 pixels wide at 75 %.
        const auto at = shell.getLocalPoint(&root, top).roundToInt();
        // Keeps the smallest distance over five rows: 200, 90, 12, 70 and 180 would give 12 and
        // pass.
        int nearest = 255;
        for (int dy = -2; dy <= 2; ++dy)
            nearest = std::min(nearest, qo::test::colourDistance(after.getPixelAt(at.x, at.y + dy), accent));
        EXPECT_LE(nearest, 40) << "scale " << scale;
        // Only the ring changed: the knob's centre looks as before.
        const auto middle = shell.getLocalPoint(&root, centre).roundToInt();
        EXPECT_EQ(after.getPixelAt(middle.x, middle.y), before.getPixelAt(middle.x, middle.y));
        // For a reviewer's eye: build/editor-shots/focus-ring-<scale>.png.
        qo::test::saveShot(after, "focus-ring-" + juce::String(juce::roundToInt(scale * 100.0f)));
    }

    ring.follow(&slider, false);
    EXPECT_FALSE(ring.isVisible()) << "a click gives no ring";
    auto* chip = qo::test::findChild<qo::gui::ValueChip>(shell.getBottomBar());
    chip->openEditor();
    // Passes true, as for a keyboard move, so it is the kind of target that hides the ring here,
    // not the flag.
    ring.follow(chip->getEditor(), true);
    EXPECT_FALSE(ring.isVisible()) << "a text field shows its caret instead";
}

TEST_F(EditorKeyboardTest, WhileTheSyncListHoldsTheKeysTheRingMarksTheSelector)
{
    auto& ring = shell.getFocusRing();
    auto& root = shell.getRoot();
    auto* sync = qo::test::findChild<qo::gui::PopupSelector>(shell.getBody());
    ASSERT_NE(sync, nullptr);
    sync->openList();
    auto* list = sync->getList();
    ASSERT_NE(list, nullptr);

    ring.follow(list, true);
    ASSERT_TRUE(ring.isVisible());
    EXPECT_EQ(ring.getTarget(), sync);
    // Brought into the root's coordinates, because the selector's own bounds are relative to its
    // parent.
    const auto selector = root.getLocalArea(sync, sync->getLocalBounds());
    EXPECT_TRUE(ring.getBounds().contains(selector));
    // The ring surrounds the selector and may overlap the list's outer 8 units, but not reach
    // further in.
    EXPECT_FALSE(ring.getBounds().intersects(list->getBounds().reduced(8)));
    sync->closeList();
}
