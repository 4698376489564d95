#pragma once

#include "core/ChangeRelay.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <array>
#include <atomic>
#include <memory>
#include <type_traits>

namespace qo::core
{

// The live settings of one processor: the parameter tree with its undo history, the two
// A/B comparison slots and the editor's window scale. Message thread only, except the
// editor scale and state save/load, which a host may call from another thread. Loading a state
// clears the undo history, so the editor reaches the history only through the calls below,
// which share one lock with loading. Broadcasts a change when the active A/B slot changes (the
// undo manager broadcasts the history's own).
class StateManager : public juce::ChangeBroadcaster
{
public:
    StateManager(juce::AudioProcessor& processor, int stateVersion,
                 juce::AudioProcessorValueTreeState::ParameterLayout layout);
    ~StateManager() override = default;

    // Keeps the parameter tree current while it lives: what the host, presets and the editor
    // change reaches the tree, and so the undo history, as soon as the message thread is free
    // after the change. Nothing else reads the tree between saves (which bring it up to date
    // themselves), so while no holder lives, as while no editor is open, nothing listens; and
    // while nothing changes, nothing runs. Message thread only.
    class LiveTree
    {
    public:
        explicit LiveTree(StateManager& stateManager);
        ~LiveTree();

    private:
        StateManager& owner;

        JUCE_DECLARE_NON_COPYABLE(LiveTree)
    };

    // Called by a load whose stored version is older than ours; older states load unchanged.
    virtual void migrateState(juce::ValueTree& tree, int storedVersion);

    juce::RangedAudioParameter* getParameter(const juce::String& id) const;
    juce::AudioProcessorValueTreeState& getValueTree() { return valueTree; }

    bool canUndo() const;
    bool canRedo() const;
    // Each returns whether there was a step to take.
    bool undo();
    bool redo();
    // Every gesture's undo step starts here (knob drags and key presses, chip drags, toggle
    // clicks): never through a parameter attachment bound to the history, which would start it
    // without the lock.
    void beginUndoStep();
    // Tells a listener when the undo history changes: a step added, taken back or cleared.
    void addHistoryListener(juce::ChangeListener* listener) { undoManager.addChangeListener(listener); }
    void removeHistoryListener(juce::ChangeListener* listener) { undoManager.removeChangeListener(listener); }
    void beginGesture() {}
    void endGesture() {}

    void storeSlot(int index);
    // Stores the live settings into the active slot and restores the other one (when it
    // holds settings); returns the new active slot.
    int switchSlot();
    int getActiveSlot() const { return activeSlot; }

    float getEditorScale() const noexcept { return editorScale.load(); }
    void setEditorScale(float scale) noexcept { editorScale.store(scale); }

    void saveState(juce::MemoryBlock& destination);
    // Applies a saved state, or changes nothing when the data is unusable. A parameter given as
    // `keep` stays as it is, whatever the state holds for it.
    void loadState(const void* data, int sizeInBytes, const juce::RangedAudioParameter* keep = nullptr);

    static constexpr int maxUndoUnits = 30720;
    static constexpr int minUndoTransactions = 30;

private:
    // Brings the tree up to date after each change of a parameter, whichever thread made it:
    // the change only marks an update, and the changes before it runs go in together.
    class TreeFollower : private juce::AudioProcessorParameter::Listener
    {
    public:
        explicit TreeFollower(StateManager& owner);
        ~TreeFollower() override;

    private:
        void parameterValueChanged(int, float) override { relay.trigger(); }
        void parameterGestureChanged(int, bool) override {}

        StateManager& owner;
        ChangeRelay relay;

        JUCE_DECLARE_NON_COPYABLE(TreeFollower)
    };

    // The tree's timer, which JUCE keeps as a private base.
    juce::Timer& treeTimer();
    // Writes what changed since the last flush into the tree.
    void flushTree() { valueTree.copyState(); }

    int stateVersion;
    juce::UndoManager undoManager{maxUndoUnits, minUndoTransactions};
    juce::AudioProcessorValueTreeState valueTree;
    std::atomic<float> editorScale{1.0f};
    std::array<juce::ValueTree, 2> slots;
    int activeSlot = 0;
    int liveTreeHolders = 0;
    std::unique_ptr<TreeFollower> treeFollower;
    // Held by every use of the undo history and by whatever clears it (state loads, slot
    // switches); taken before the tree's own lock.
    juce::CriticalSection historyLock;
};

} // namespace qo::core
