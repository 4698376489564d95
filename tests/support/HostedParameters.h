#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include <gtest/gtest.h>

namespace qo::test
{

// A hosted plug-in's parameters as a host reaches them: by the name it shows.
inline juce::AudioProcessorParameter* parameterNamed(juce::AudioPluginInstance& instance, const char* name)
{
    for (auto* parameter : instance.getParameters())
        if (parameter->getName(100) == name)
            return parameter;
    return nullptr;
}

// Sets a parameter from typed text, as a host's value field does.
inline void setText(juce::AudioPluginInstance& instance, const char* name, const char* text)
{
    auto* parameter = parameterNamed(instance, name);
    ASSERT_NE(parameter, nullptr) << name;
    parameter->setValueNotifyingHost(parameter->getValueForText(text));
}

} // namespace qo::test
