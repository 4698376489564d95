#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include <memory>
#include <optional>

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

    // 0 to the maximum (100 unless a parameter stops short of it, as feedback does).
    static std::unique_ptr<juce::AudioParameterFloat>
    makePercent(const juce::String& id, const juce::String& name, float defaultValue, float maximum = 100.0f);

    // An on/off parameter, off by default.
    static std::unique_ptr<juce::AudioParameterBool> makeSwitch(const juce::String& id,
                                                                const juce::String& name);

    // The switch the processor base appends to every layout.
    static std::unique_ptr<juce::AudioParameterBool> makeBypass();

    static juce::String msText(float valueMs);
    static juce::String hzText(float valueHz, const juce::String& offLabel, float minimumHz);
    static juce::String percentText(float valuePercent);

    // The typed readers below answer nothing for a text that holds no number, and a parameter
    // built here then keeps its value: "abc" is a slip of the keyboard, not a wish for the
    // minimum. A comma reads as a decimal point. None of them clamps (the parameter clamps).

    // The number a typed text starts with ("40,5 %" is 40.5).
    static std::optional<float> parseNumber(const juce::String& text);

    // Milliseconds unless the unit says seconds: "120", "120 ms", "1,5 s" (1500), "2sec".
    static std::optional<float> parseMs(const juce::String& text);

    // Reads "2,5k", "8 kHz" or "440".
    static std::optional<float> parseHz(const juce::String& text, const juce::String& offLabel,
                                        float minimumHz);

    // "on", "yes", "true" (any case) or a non-zero whole number switch on; anything else off.
    static bool parseSwitch(const juce::String& text);

private:
    class TypedFloat;
};

} // namespace qo::core
