#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include <memory>

namespace qo::core
{

// Builds the product family's float parameters in one house style: a skewed range around
// a chosen centre, a fixed step and value text with units (350 ms, 8.0 kHz, 25 %).
class ParameterFactory
{
public:
    static std::unique_ptr<juce::AudioParameterFloat> makeMs(const juce::String& id, const juce::String& name,
                                                             float minimum, float maximum, float defaultValue,
                                                             float centre);

    // An empty off label disables the text shown (and accepted) at the bottom of the range.
    static std::unique_ptr<juce::AudioParameterFloat> makeHz(const juce::String& id, const juce::String& name,
                                                             float minimum, float maximum, float defaultValue,
                                                             const juce::String& offLabel);

    static std::unique_ptr<juce::AudioParameterFloat>
    makePercent(const juce::String& id, const juce::String& name, float defaultValue);

    // An on/off parameter, off by default.
    static std::unique_ptr<juce::AudioParameterBool> makeSwitch(const juce::String& id,
                                                                const juce::String& name);

    // The switch the processor base appends to every layout.
    static std::unique_ptr<juce::AudioParameterBool> makeBypass();

    static juce::String msText(float valueMs);
    static juce::String hzText(float valueHz, const juce::String& offLabel, float minimumHz);
    static juce::String percentText(float valuePercent);

    // A typed number as JUCE reads one, except that "nan" reads 0: a parameter holding NaN
    // would carry it into the audio path.
    static float parseNumber(const juce::String& text);

    // Reads "2,5k", "8 kHz" or "440"; not clamped (the parameter clamps).
    static float parseHz(const juce::String& text, const juce::String& offLabel, float minimumHz);

    // "on", "yes", "true" (any case) or a non-zero whole number switch on; anything else off.
    static bool parseSwitch(const juce::String& text);
};

} // namespace qo::core
