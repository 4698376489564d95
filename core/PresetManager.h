#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include <cstddef>
#include <map>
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

// Named settings: factory presets compiled in and user presets stored one XML file each in
// <application data>/<brand>/<product>/Presets. Remembers the preset in use and the values it
// set, so that the editor can mark the settings as modified. Broadcasts after every
// successful load, save or delete. Message thread only.
class PresetManager : public juce::ChangeBroadcaster
{
public:
    PresetManager(juce::AudioProcessorValueTreeState& valueTree, juce::String productName,
                  std::vector<FactoryPreset> factoryPresets, juce::String brandName);

    const std::vector<FactoryPreset>& getFactoryPresets() const { return factoryPresets; }
    // Factory presets in their compiled order.
    juce::StringArray getFactoryNames() const;
    // Preset files in the folder, in natural order ("Echo 2" before "Echo 10").
    juce::StringArray getUserNames() const;
    // Factory names, then user names; a user preset named like a factory one appears twice.
    juce::StringArray getAllNames() const;
    // Exact, case-sensitive match with a factory preset's name.
    bool isFactoryPreset(const juce::String& name) const;
    // True when saving under this name would list the file under a factory preset's name,
    // letter case aside ("default" would show as the factory "Default" does in the header);
    // savePreset refuses such names.
    bool takesFactoryName(const juce::String& name) const;
    // The listed name of the user preset that saving under this name would replace, or empty.
    // Names that differ only in letter case are one preset, as they are one file on Windows.
    juce::String findUserPreset(const juce::String& name) const;

    // Resets every parameter except "bypass" to its default, then applies the factory preset
    // of that name or else the user file (letter case aside); false (and nothing changed) when
    // neither is usable.
    bool loadPreset(const juce::String& name);
    // Writes the current settings without "bypass" to the user file of that name, replacing
    // any earlier one of that name in any letter case, which takes the new spelling; false
    // when the name is a factory preset's, cannot be a file name or the file cannot be written.
    bool savePreset(const juce::String& name);
    // Deletes the user file of that name (letter case aside); factory presets are refused silently.
    void deletePreset(const juce::String& name);
    // Loads the neighbour of the current preset in getAllNames, wrapping; "Default" (the first
    // name) when no preset is in use.
    bool step(int delta);

    // The name last loaded or saved as the list shows it: a user preset's file name, without
    // the characters a file name cannot hold (empty when none, or after deleting it).
    juce::String getCurrentName() const { return currentName; }
    // Normalised value of every parameter but "bypass" right after the last load or save, keyed by ID.
    const std::map<juce::String, float>& getSnapshot() const { return snapshot; }

    juce::File getPresetFolder() const;

    static constexpr const char* fileExtension = ".qopreset";
    // A preset file is a few hundred bytes; anything this large is not one and is not read.
    static constexpr juce::int64 maxFileBytes = 1 << 20;
    // JUCE's XML parser recurses once per nesting level, so a small file nested a few thousand
    // deep would overflow the stack; a preset holds one element per parameter.
    static constexpr std::ptrdiff_t maxFileElements = 1024;

private:
    juce::File userFileFor(const juce::String& name) const;
    juce::ValueTree readPresetFile(const juce::File& file) const;
    juce::MemoryBlock presetFileContents() const;
    void resetToDefaults();
    void applyValue(const juce::String& id, float realValue);
    void finish(const juce::String& name);
    void takeSnapshot();

    juce::AudioProcessorValueTreeState& valueTree;
    juce::String productName;
    juce::String brandName;
    std::vector<FactoryPreset> factoryPresets;
    juce::String currentName;
    std::map<juce::String, float> snapshot;
};

} // namespace qo::core
