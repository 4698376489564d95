// The delay's editor in process while nothing happens, and when a host changes a parameter from
// its own thread: the work starts from the change, so a change shows at once and an editor left
// alone paints nothing.

#include "core/PresetManager.h"
#include "gui/EditorShell.h"
#include "gui/porzellan/LevelMetersView.h"
#include "plugins/qodelay/Processor.h"
#include "plugins/qodelay/TapsView.h"
#include "tests/gui/RepaintRecorder.h"
#include "tests/support/FindChild.h"
#include "tests/support/MessageLoop.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

using qo::test::findChild;

namespace
{
class EditorIdleTest : public testing::Test
{
protected:
    EditorIdleTest()
    {
        processor.setPlayConfigDetails(2, 2, 48000.0, blockSize);
        processor.prepareToPlay(48000.0, blockSize);
        editor.reset(processor.createEditor());
        editor->setVisible(true); // repaints of an invisible component go nowhere
        audio = std::thread(
            [this]
            {
                // A host playing silence: blocks keep coming, every meter reads nothing.
                juce::AudioBuffer<float> block(2, blockSize);
                juce::MidiBuffer midi;
                while (!stopAudio)
                {
                    block.clear();
                    processor.processBlock(block, midi);
                    std::this_thread::sleep_for(std::chrono::milliseconds(10));
                }
            });
    }

    ~EditorIdleTest() override
    {
        stopAudio = true;
        audio.join();
        editor->setCachedComponentImage(nullptr);
        processor.editorBeingDeleted(editor.get());
    }

    // Sets a parameter the way a host's automation does, from a thread of its own.
    void setFromHost(const juce::String& id, float normalised)
    {
        auto* parameter = processor.getStateManager().getParameter(id);
        ASSERT_NE(parameter, nullptr);
        std::thread([parameter, normalised] { parameter->setValueNotifyingHost(normalised); }).join();
    }

    juce::Rectangle<int> inEditor(juce::Component& c) { return editor->getLocalArea(&c, c.getLocalBounds()); }

    static constexpr int blockSize = 480;
    qo::plugins::qodelay::Processor processor;
    std::unique_ptr<juce::AudioProcessorEditor> editor;
    std::atomic<bool> stopAudio{false};
    std::thread audio;
};

bool anyIntersects(const std::vector<juce::Rectangle<int>>& areas, juce::Rectangle<int> target)
{
    for (const auto& area : areas)
        if (area.intersects(target))
            return true;
    return false;
}
} // namespace

TEST_F(EditorIdleTest, AHostsChangeReachesTheEchoPatternAndThePresetNameWithinTheirLatency)
{
    ASSERT_TRUE(processor.getPresetManager().loadPreset("Guitar - Dub Tape"));
    auto& shell = dynamic_cast<qo::gui::EditorShell&>(*editor);
    auto* taps = findChild<qo::plugins::qodelay::TapsView>(*editor);
    ASSERT_NE(taps, nullptr);
    ASSERT_TRUE(qo::test::pumpUntil(
        [&] { return !shell.getHeaderBar().getPresetBox().getButtonText().endsWith("*"); }));
    qo::test::pumpMessages(300);
    auto& record = qo::test::RepaintRecorder::installOn(*editor);

    setFromHost("feedback", 0.2f);
    const auto changed = juce::Time::getMillisecondCounterHiRes();
    ASSERT_TRUE(qo::test::pumpUntil([&] { return anyIntersects(record.areas, inEditor(*taps)); }, 2000, 1));
    EXPECT_LT(juce::Time::getMillisecondCounterHiRes() - changed, qo::plugins::qodelay::TapsView::minGapMs);
    const auto& name = shell.getHeaderBar().getPresetBox();
    ASSERT_TRUE(qo::test::pumpUntil([&] { return name.getButtonText().endsWith(" *"); }, 2000, 1));
    EXPECT_LT(juce::Time::getMillisecondCounterHiRes() - changed, 600.0);
    EXPECT_EQ(name.getButtonText(), "guitar - dub tape *");

    // The power button's light and the veil follow the host's bypass within the poll's old 33 ms.
    auto& veil = shell.getScrim();
    setFromHost("bypass", 1.0f);
    const auto bypassed = juce::Time::getMillisecondCounterHiRes();
    ASSERT_TRUE(qo::test::pumpUntil([&] { return veil.isVisible(); }, 2000, 1));
    EXPECT_LT(juce::Time::getMillisecondCounterHiRes() - bypassed, 33.0);
}

TEST_F(EditorIdleTest, AnEditorLeftAloneInSilencePaintsNothingAndItsMetersRest)
{
    // The meters fall from nothing to their floor once, then everything settles.
    auto* meters = findChild<qo::gui::porzellan::LevelMetersView>(*editor);
    ASSERT_NE(meters, nullptr);
    ASSERT_TRUE(qo::test::pumpUntil([meters] { return meters->isResting(); }));
    qo::test::pumpMessages(300);

    auto& record = qo::test::RepaintRecorder::installOn(*editor);
    qo::test::pumpMessages(3000);
    EXPECT_TRUE(record.areas.empty())
        << record.areas.size() << " repaints, the first " << record.areas.front().toString();
    EXPECT_FALSE(record.wholeComponent);
    EXPECT_TRUE(meters->isResting());
}
