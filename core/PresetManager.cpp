#include "core/PresetManager.h"

namespace qo::core
{

PresetManager::PresetManager(juce::AudioProcessorValueTreeState& tree, juce::String product,
                             std::vector<FactoryPreset> presets, juce::String brand)
    : valueTree(tree), productName(std::move(product)), brandName(std::move(brand)),
      factoryPresets(std::move(presets))
{
}

juce::StringArray PresetManager::getFactoryNames() const
{
    juce::StringArray names;
    for (const auto& preset : factoryPresets)
        names.add(preset.name);
    return names;
}

bool PresetManager::isFactoryPreset(const juce::String& name) const
{
    for (const auto& preset : factoryPresets)
        if (preset.name == name)
            return true;
    return false;
}

} // namespace qo::core
