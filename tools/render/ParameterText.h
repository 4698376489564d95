#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include <optional>

namespace qo::tools::render
{

// Reads text as the parameter itself does (its own text-to-value), but refuses text the
// parameter would silently turn into some value: a choice that is not one of its names, a
// switch word it does not know, or a number field without a number.
std::optional<float> readParameterText(const juce::RangedAudioParameter& parameter, const juce::String& text);

} // namespace qo::tools::render
