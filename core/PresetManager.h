#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include <utility>
#include <vector>

namespace qo::core
{

// A preset compiled into the product: a name and (parameter ID, real-world value) pairs.
struct FactoryPreset
{
    juce::String name;
    std::vector<std::pair<juce::String, float>> values;
};

// Named settings: factory presets and user preset files.
class PresetManager : public juce::ChangeBroadcaster
{
public:
    PresetManager(juce::AudioProcessorValueTreeState& valueTree, juce::String productName,
                  std::vector<FactoryPreset> factoryPresets, juce::String brandName);

    const std::vector<FactoryPreset>& getFactoryPresets() const { return factoryPresets; }
    juce::StringArray getFactoryNames() const;
    bool isFactoryPreset(const juce::String& name) const;
    juce::String getCurrentName() const { return currentName; }

private:
    juce::AudioProcessorValueTreeState& valueTree;
    juce::String productName;
    juce::String brandName;
    std::vector<FactoryPreset> factoryPresets;
    juce::String currentName;
};

} // namespace qo::core
