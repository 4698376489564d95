// A host may restore the plug-in's state on a thread of its own while the editor is open. The
// restore clears the undo history, which the header (and the front's state boxes) read and use
// on the message thread, and every gesture starts an undo step in it. Run under ThreadSanitizer
// (scripts/sanitize.sh thread), this shows whether both sides take the same lock.

#include "gui/HeaderBar.h"
#include "gui/Knob.h"
#include "plugins/qodelay/DelayTheme.h"
#include "plugins/qodelay/Processor.h"
#include "tests/gui/GuiTestSupport.h"
#include "tests/gui/Pointer.h"
#include "tests/support/TempHome.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

using qo::gui::HeaderBar;

TEST(HeaderBarThreads, HostRestoresStateWhileTheUserDragsKnobsAndTheHeaderUndoes)
{
    qo::test::TempHome home;
    qo::plugins::qodelay::Processor processor;
    HeaderBar header(processor, qo::plugins::qodelay::makeDelayTheme());
    auto& state = processor.getStateManager();
    auto* mix = state.getParameter("mix");
    qo::gui::Knob knob(state, "time", "time", qo::plugins::qodelay::makeDelayTheme(), false, {},
                       qo::gui::Knob::Size::Large);
    knob.setBounds(0, 0, 100, 140);
    qo::test::Pointer pointer(knob.getSlider());
    const auto centre = knob.getSlider().getLocalBounds().getCentre().toFloat();

    juce::MemoryBlock saved;
    processor.getStateInformation(saved);

    std::atomic<bool> running{true};
    std::atomic<int> restores{0};
    std::thread host(
        [&]
        {
            while (running)
            {
                processor.setStateInformation(saved.getData(), (int)saved.getSize());
                ++restores;
            }
        });

    auto& undo = header.getIconButton(HeaderBar::undoIcon);
    auto& redo = header.getIconButton(HeaderBar::redoIcon);
    // Until the host has restored a few times, and at least a few hundred rounds.
    for (int round = 0; round < 400 || restores < 20; ++round)
    {
        state.beginUndoStep();
        mix->setValueNotifyingHost((float)(round % 7) / 7.0f);
        state.getValueTree().copyState(); // the tree's timer: records the change for undo
        pointer.dragBy(centre, {0.0f, round % 2 == 0 ? -20.0f : 20.0f});
        header.refresh();
        if (state.canUndo())
            qo::test::clickOn(undo);
        if (state.canRedo())
            qo::test::clickOn(redo);
    }
    running = false;
    host.join();

    // The last restore wins over nothing: a final one leaves the saved settings and no history.
    processor.setStateInformation(saved.getData(), (int)saved.getSize());
    header.refresh();
    EXPECT_FALSE(undo.isEnabled());
    EXPECT_FALSE(redo.isEnabled());
    EXPECT_NEAR(mix->convertFrom0to1(mix->getValue()), 25.0f, 1e-3f);
    auto* time = state.getParameter("time");
    EXPECT_EQ(time->getValue(), time->getDefaultValue());
}
