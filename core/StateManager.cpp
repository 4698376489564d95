#include "core/StateManager.h"

#include "core/NumberText.h"
#include "core/StateBlobCheck.h"

#include <cmath>

namespace qo::core
{

namespace
{
const juce::Identifier treeType{"PARAMS"};
const juce::Identifier stateVersionId{"stateVersion"};
const juce::Identifier editorScaleId{"editorScale"};
const juce::Identifier parameterIdId{"id"};
const juce::Identifier valueId{"value"};
const juce::Identifier parameterType{"PARAM"};
} // namespace

StateManager::StateManager(juce::AudioProcessor& processor, int version,
                           juce::AudioProcessorValueTreeState::ParameterLayout layout)
    : stateVersion(version), valueTree(processor, &undoManager, treeType, std::move(layout))
{
    treeTimer().stopTimer();
}

juce::Timer& StateManager::treeTimer()
{
    // A C-style cast reaches an inaccessible base; were the tree no timer, it would silently
    // reinterpret instead.
    static_assert(std::is_base_of_v<juce::Timer, juce::AudioProcessorValueTreeState>);
    return (juce::Timer&)valueTree;
}

StateManager::LiveTree::LiveTree(StateManager& stateManager) : owner(stateManager)
{
    if (owner.liveTreeHolders++ == 0)
    {
        // What the host changed while nobody looked goes in at once, then each change follows.
        owner.flushTree();
        owner.treeFollower = std::make_unique<TreeFollower>(owner);
    }
}

StateManager::LiveTree::~LiveTree()
{
    if (--owner.liveTreeHolders == 0)
    {
        owner.treeFollower = nullptr;
        owner.flushTree();
    }
}

StateManager::TreeFollower::TreeFollower(StateManager& stateManager)
    : owner(stateManager), relay([this] { owner.flushTree(); })
{
    for (auto* parameter : owner.valueTree.processor.getParameters())
        parameter->addListener(this);
}

StateManager::TreeFollower::~TreeFollower()
{
    // Removing takes each parameter's listener lock, so no change is inside our callback after it.
    for (auto* parameter : owner.valueTree.processor.getParameters())
        parameter->removeListener(this);
    relay.cancel();
}

void StateManager::migrateState(juce::ValueTree&, int) {}

namespace
{
// Leaves out every node and property whose name is no XML name. A damaged blob can carry
// any bytes as names; the tree keeps what it loads, and every preset saved afterwards is the
// tree written as XML, which such a name makes unreadable.
void keepXmlNamesOnly(juce::ValueTree& tree)
{
    for (int i = tree.getNumProperties(); --i >= 0;)
        if (const auto name = tree.getPropertyName(i); !juce::XmlElement::isValidXmlName(name.toString()))
            tree.removeProperty(name, nullptr);
    for (int i = tree.getNumChildren(); --i >= 0;)
    {
        auto child = tree.getChild(i);
        if (juce::XmlElement::isValidXmlName(child.getType().toString()))
            keepXmlNamesOnly(child);
        else
            tree.removeChild(i, nullptr);
    }
}

// Gives the parameter's child in a loaded tree the value the parameter has now.
void keepCurrentValue(juce::ValueTree& tree, const juce::RangedAudioParameter& parameter)
{
    auto child = tree.getChildWithProperty(parameterIdId, parameter.paramID);
    if (!child.isValid())
    {
        child = juce::ValueTree(parameterType);
        child.setProperty(parameterIdId, parameter.paramID, nullptr);
        tree.appendChild(child, nullptr);
    }
    child.setProperty(valueId, (double)parameter.convertFrom0to1(parameter.getValue()), nullptr);
}
} // namespace

juce::RangedAudioParameter* StateManager::getParameter(const juce::String& id) const
{
    return valueTree.getParameter(id);
}

bool StateManager::canUndo() const
{
    const juce::ScopedLock lock(historyLock);
    return undoManager.canUndo();
}

bool StateManager::canRedo() const
{
    const juce::ScopedLock lock(historyLock);
    return undoManager.canRedo();
}

bool StateManager::undo()
{
    const juce::ScopedLock lock(historyLock);
    return undoManager.undo();
}

bool StateManager::redo()
{
    const juce::ScopedLock lock(historyLock);
    return undoManager.redo();
}

void StateManager::beginUndoStep()
{
    const juce::ScopedLock lock(historyLock);
    undoManager.beginNewTransaction();
}

void StateManager::storeSlot(int index)
{
    // copyState flushes pending parameter values into the tree under its lock.
    slots[(std::size_t)juce::jlimit(0, 1, index)] = valueTree.copyState();
}

int StateManager::switchSlot()
{
    const int leaving = activeSlot;
    const int entering = 1 - leaving;
    storeSlot(leaving);
    if (slots[(std::size_t)entering].isValid())
    {
        // replaceState clears the undo history.
        const juce::ScopedLock lock(historyLock);
        valueTree.replaceState(slots[(std::size_t)entering].createCopy());
    }
    activeSlot = entering;
    sendChangeMessage();
    return entering;
}

void StateManager::saveState(juce::MemoryBlock& destination)
{
    auto copy = valueTree.copyState();
    copy.setProperty(stateVersionId, stateVersion, nullptr);
    copy.setProperty(editorScaleId, (double)editorScale.load(), nullptr);

    destination.reset();
    juce::MemoryOutputStream stream(destination, false);
    copy.writeToStream(stream);
}

void StateManager::loadState(const void* data, int sizeInBytes, const juce::RangedAudioParameter* keep)
{
    if (data == nullptr || sizeInBytes <= 0)
        return;

    if (!StateBlobCheck::isReadable(data, (std::size_t)sizeInBytes))
        return;
    auto tree = juce::ValueTree::readFromData(data, (std::size_t)sizeInBytes);
    if (!tree.isValid() || !tree.hasType(treeType))
        return;

    // Read as a double: JUCE converts a stored double to int without a range check.
    const double version = NumberText::read(tree.getProperty(stateVersionId, 1));
    const int storedVersion = std::isfinite(version) && std::abs(version) < 1.0e9 ? (int)version : 1;
    if (storedVersion < stateVersion)
        migrateState(tree, storedVersion);

    keepXmlNamesOnly(tree);
    editorScale.store((float)NumberText::read(tree.getProperty(editorScaleId, 1.0)));
    // Values go on as numbers, since JUCE's own reading of a value stored as text overflows on
    // a long exponent. One that is not a finite number is treated as missing: the parameter
    // returns to its default, as it does when a state lacks the value.
    for (auto child : tree)
    {
        // JUCE reads each child's id as text, and cannot print every number (NaN) as text: an
        // id that is not text names no parameter, so it goes.
        if (child.hasProperty(parameterIdId) && !child[parameterIdId].isString())
            child.removeProperty(parameterIdId, nullptr);
        if (!child.hasProperty(valueId))
            continue;
        const double value = NumberText::read(child[valueId]);
        if (std::isfinite(value))
            child.setProperty(valueId, value, nullptr);
        else
            child.removeProperty(valueId, nullptr);
    }

    if (keep != nullptr)
        keepCurrentValue(tree, *keep);

    // replaceState clears the undo history, possibly while the editor reads it.
    const juce::ScopedLock lock(historyLock);
    valueTree.replaceState(tree);
}

} // namespace qo::core
