/*
 * Checks how parameter values, editor scale, undo history and the two comparison slots come
 * through saving, loading, switching and undoing. The fixture owns a processor, and the tests work
 * on the state manager inside it. Values go in and out through the parameters in real units, while
 * blobs pass through the processor's own state calls, as they would from a host. The parameter
 * tree lags behind the parameters until it is read or held live, so the undo tests either flush it
 * first or keep a live holder open.
 */
#include "plugins/qodelay/Processor.h"
#include "tests/support/MessageLoop.h"
#include "tests/support/TempHome.h"

#include <gtest/gtest.h>

#include <thread>

using qo::plugins::qodelay::Processor;

namespace
{
// gtest builds a new fixture object for each test, so no setting made in one test reaches the
// next.
class StateManagerTest : public testing::Test
{
protected:
    // The parameter holds a position from 0 to 1 and its own range turns that back into real
    // units. The result carries float rounding, so compare it with a tolerance.
    float value(const char* id)
    {
        return state().getParameter(id)->convertFrom0to1(state().getParameter(id)->getValue());
    }

    // Uses the host-notifying setter, as a control in the editor would. The tree does not hold the
    // new value until it is flushed or held live.
    void set(const char* id, float realValue)
    {
        auto* parameter = state().getParameter(id);
        parameter->setValueNotifyingHost(parameter->convertTo0to1(realValue));
    }

    // What the parameter tree's timer does between user actions: record changes in the tree.
    void flush() { state().getValueTree().copyState(); }

    qo::core::StateManager& state() { return processor.getStateManager(); }

    // Writes JUCE's binary tree format, so a test can hand the processor trees that its own saving
    // would not produce.
    static juce::MemoryBlock blobOf(const juce::ValueTree& tree)
    {
        juce::MemoryBlock block;
        juce::MemoryOutputStream out(block, false);
        tree.writeToStream(out);
        return block;
    }

    Processor processor;
};
} // namespace

TEST_F(StateManagerTest, SavedStateRestoresEveryValueAndScaleInAFreshInstance)
{
    set("time", 123.0f);
    set("sync", 8.0f);
    set("feedback", 60.0f);
    set("tone", 2500.0f);
    set("pingpong", 1.0f);
    set("mix", 40.0f);
    set("bypass", 1.0f);
    state().setEditorScale(1.5f);
    juce::MemoryBlock blob;
    processor.getStateInformation(blob);

    // A second processor starts from its own defaults, so a value the blob failed to carry shows
    // as a mismatch: mix would be 25 instead of 40.
    Processor restored;
    restored.setStateInformation(blob.getData(), (int)blob.getSize());
    auto& other = restored.getStateManager();
    for (const char* id : {"time", "sync", "feedback", "tone", "pingpong", "mix", "bypass"})
        EXPECT_FLOAT_EQ(other.getParameter(id)->getValue(), state().getParameter(id)->getValue()) << id;
    EXPECT_FLOAT_EQ(other.getEditorScale(), 1.5f);
    // If loading were recorded as a step, the first undo after opening a project would take the
    // restored values away.
    EXPECT_FALSE(other.canUndo());
}

TEST_F(StateManagerTest, SavedBlobCarriesVersionAndScale)
{
    juce::MemoryBlock blob;
    processor.getStateInformation(blob);
    // Read by JUCE directly rather than by setStateInformation, so this pins the stored format
    // itself. A writer and reader changed together would still pass the round trip above.
    auto tree = juce::ValueTree::readFromData(blob.getData(), blob.getSize());
    EXPECT_EQ(tree.getType().toString(), "PARAMS");
    EXPECT_EQ((int)tree["stateVersion"], 2);
    EXPECT_DOUBLE_EQ((double)tree["editorScale"], 1.0);
    EXPECT_EQ(tree.getNumChildren(), 7);
}

TEST_F(StateManagerTest, UnusableDataChangesNothing)
{
    set("mix", 60.0f);
    // A well-formed tree that parses without trouble, so it has to be turned away by its type.
    const juce::ValueTree foreign("OTHER_PRODUCT");
    const auto foreignBlob = blobOf(foreign);
    const char garbage[] = "\x01\x02not a tree at all";

    // Mix stands at 60, away from its default of 25, so a reset caused by one of these calls would
    // be noticed.
    processor.setStateInformation(nullptr, 10);
    processor.setStateInformation(garbage, 0);
    processor.setStateInformation(garbage, (int)sizeof(garbage));
    processor.setStateInformation(foreignBlob.getData(), (int)foreignBlob.getSize());
    EXPECT_NEAR(value("mix"), 60.0f, 1e-3f);
}

TEST_F(StateManagerTest, MissingChildOrScaleFallsBackToDefaults)
{
    set("feedback", 80.0f);
    // Feedback and scale are moved off their defaults first, which proves that loading resets what
    // the blob leaves out instead of keeping the current value: 80 becomes 35 and 2.0 becomes 1.0.
    state().setEditorScale(2.0f);
    juce::ValueTree tree("PARAMS");
    tree.setProperty("stateVersion", 1, nullptr);
    juce::ValueTree mix("PARAM");
    mix.setProperty("id", "mix", nullptr);
    mix.setProperty("value", 70.0, nullptr);
    tree.appendChild(mix, nullptr);
    const auto blob = blobOf(tree);

    processor.setStateInformation(blob.getData(), (int)blob.getSize());
    EXPECT_NEAR(value("feedback"), 35.0f, 1e-3f);
    EXPECT_NEAR(value("mix"), 70.0f, 1e-3f);
    EXPECT_FLOAT_EQ(state().getEditorScale(), 1.0f);
}

TEST_F(StateManagerTest, NamesADamagedBlobSpoiltStayOutOfTheTreeAndOfEveryPresetSavedAfter)
{
    // What a changed byte or two make of the names in a saved blob.
    juce::ValueTree tree("PARAMS");
    tree.setProperty("stateVersion", 2, nullptr);
    tree.setProperty("edi@orScale", 1.5, nullptr);
    for (const auto& [type, id] : {std::pair{"PAb@M", "time"}, {"PARAM", "mix"}})
    {
        juce::ValueTree child(type);
        child.setProperty("id", id, nullptr);
        child.setProperty("value", 70.0, nullptr);
        // XML allows no control character in a name, so this property, if kept, would make the
        // saved preset unparsable. The escape ends before the u, which is not a hex digit.
        child.setProperty("va\x01ue", 1.0, nullptr);
        tree.appendChild(child, nullptr);
    }
    const auto blob = blobOf(tree);
    processor.setStateInformation(blob.getData(), (int)blob.getSize());

    EXPECT_NEAR(value("mix"), 70.0f, 1e-3f);
    EXPECT_NEAR(value("time"), 350.0f, 1e-3f); // its child is damaged: the default
    qo::test::TempHome home;
    auto& presets = processor.getPresetManager();
    ASSERT_TRUE(presets.savePreset("After a damaged project"));
    const auto file = presets.getPresetFolder().getChildFile("After a damaged project.qopreset");
    EXPECT_NE(juce::parseXML(file), nullptr) << file.loadFileAsString();
}

TEST_F(StateManagerTest, ValuesStoredAsTextAreReadAsNumbers)
{
    juce::ValueTree tree("PARAMS");
    tree.setProperty("stateVersion", "2", nullptr);
    tree.setProperty("editorScale", " 1.5", nullptr);
    // A number is read up to where it ends, so "2.5e3 Hz" gives 2500.
    for (const auto& [id, text] :
         {std::pair{"mix", "70"}, {"feedback", "1e99999999999"}, {"tone", "2.5e3 Hz"}})
    {
        juce::ValueTree child("PARAM");
        child.setProperty("id", id, nullptr);
        child.setProperty("value", text, nullptr);
        tree.appendChild(child, nullptr);
    }
    const auto blob = blobOf(tree);

    processor.setStateInformation(blob.getData(), (int)blob.getSize());
    EXPECT_NEAR(value("mix"), 70.0f, 1e-3f);
    EXPECT_NEAR(value("feedback"), 35.0f, 1e-3f); // not a finite number: the default
    EXPECT_NEAR(value("tone"), 2500.0f, 0.1f);
    EXPECT_FLOAT_EQ(state().getEditorScale(), 1.5f);
}

TEST_F(StateManagerTest, SwitchingSlotsComparesTwoSettings)
{
    // Press B, change mix from 25 to 60, press A: 25 again; press B: 60 again.
    EXPECT_EQ(state().switchSlot(), 1);
    set("mix", 60.0f);
    EXPECT_EQ(state().switchSlot(), 0);
    EXPECT_NEAR(value("mix"), 25.0f, 1e-3f);
    EXPECT_EQ(state().switchSlot(), 1);
    EXPECT_NEAR(value("mix"), 60.0f, 1e-3f);
    EXPECT_EQ(state().getActiveSlot(), 1);
}

TEST_F(StateManagerTest, FirstSwitchKeepsHistoryAndRestoringClearsIt)
{
    set("time", 500.0f);
    // canUndo does not see pending parameter changes; the new time must reach the tree before it
    // counts as a step.
    flush();
    ASSERT_TRUE(state().canUndo());

    // B has nothing stored on the first visit, so nothing is restored and the history stays. Going
    // back restores the stored A, which clears it.
    state().switchSlot();
    EXPECT_TRUE(state().canUndo());
    state().switchSlot();
    EXPECT_FALSE(state().canUndo());
}

TEST_F(StateManagerTest, UndoTakesBackOnlyTheLatestStep)
{
    state().beginUndoStep();
    set("time", 500.0f);
    // Without this flush both changes would reach the tree in the second step, and one undo would
    // take back time as well.
    flush();
    state().beginUndoStep();
    set("mix", 50.0f);
    flush();

    state().undo();
    EXPECT_NEAR(value("mix"), 25.0f, 1e-3f);
    EXPECT_NEAR(value("time"), 500.0f, 1e-2f);
}

TEST_F(StateManagerTest, TheTreeFollowsTheParametersWhileAnEditorHoldsItLive)
{
    // Reads the tree as it stands. Calling copyState here would write the pending changes and hide
    // the lag under test.
    auto inTree = [&](const char* id)
    { return (float)state().getValueTree().state.getChildWithProperty("id", id)["value"]; };

    // No editor: nothing listens, and a change waits for the tree's next reader.
    set("time", 500.0f);
    // Messages are pumped so that a timer left running would get its chance to write the change.
    qo::test::pumpMessages(700);
    EXPECT_NE(inTree("time"), 500.0f);
    EXPECT_FALSE(state().canUndo());
    {
        const qo::core::StateManager::LiveTree editor(state());
        EXPECT_EQ(inTree("time"), 500.0f) << "what changed while closed is there at the opening";
        EXPECT_TRUE(state().canUndo());
        // As a host's automation does, from a thread of its own.
        std::thread([&] { set("mix", 50.0f); }).join();
        EXPECT_TRUE(qo::test::pumpUntil([&] { return inTree("mix") == 50.0f; }, 8000, 1))
            << "each change follows";
        set("feedback", 70.0f);
    }
    EXPECT_EQ(inTree("feedback"), 70.0f) << "the last change before closing is recorded";
    // No beginUndoStep divided these changes, so a single undo takes back time and feedback
    // together.
    state().undo();
    EXPECT_NEAR(value("time"), 350.0f, 1e-2f);
    EXPECT_NEAR(value("feedback"), 35.0f, 1e-2f);
}

TEST_F(StateManagerTest, FindsParametersById)
{
    EXPECT_EQ(state().getParameter("mix")->getName(100), "Mix");
    EXPECT_EQ(state().getParameter("delta"), nullptr);
}
