/*
 * Checks that a text suits the kind of parameter before handing it to the parameter's own
 * conversion, and returns nothing when it does not.
 */
#include "tools/render/ParameterText.h"

namespace qo::tools::render
{

std::optional<float> readParameterText(const juce::RangedAudioParameter& parameter, const juce::String& text)
{
    const auto t = text.trim();
    if (auto* choice = dynamic_cast<const juce::AudioParameterChoice*>(&parameter))
    {
        // Case is ignored here and for the switch words, so "ON" is accepted too.
        if (!choice->choices.contains(t, true))
            return std::nullopt;
    }
    else if (dynamic_cast<const juce::AudioParameterBool*>(&parameter) != nullptr)
    {
        static const juce::StringArray words{"on", "off", "yes", "no", "true", "false", "1", "0"};
        if (!words.contains(t, true))
            return std::nullopt;
    }
    else if (!t.containsAnyOf("0123456789"))
    {
        return std::nullopt;
    }
    // The result is the normalised value from 0 to 1, ready for setValueNotifyingHost.
    return parameter.getValueForText(t);
}

} // namespace qo::tools::render
