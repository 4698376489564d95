#pragma once

#include "tools/host/PluginHost.h"

#include <gtest/gtest.h>

namespace qo::test
{

// The Windows module, loaded through JUCE's VST3 hosting as a Windows DAW loads it. JUCE's
// Windows host takes the module file inside the bundle, not the bundle folder.
class Vst3Module : public testing::Test
{
protected:
    static constexpr double rate = 48000.0;
    static constexpr int block = 512;

    static juce::File moduleFile()
    {
        return juce::File::getSpecialLocation(juce::File::currentExecutableFile)
            .getParentDirectory()
            .getChildFile(QO_VST3_MODULE);
    }

    std::unique_ptr<juce::AudioPluginInstance> load()
    {
        juce::String error;
        auto instance = host.loadVst3(moduleFile(), rate, block, error);
        EXPECT_NE(instance, nullptr) << error;
        return instance;
    }

    static juce::AudioProcessorParameter* parameterNamed(juce::AudioPluginInstance& instance,
                                                         const char* name)
    {
        for (auto* parameter : instance.getParameters())
            if (parameter->getName(100) == name)
                return parameter;
        return nullptr;
    }

    static void setText(juce::AudioPluginInstance& instance, const char* name, const char* text)
    {
        auto* parameter = parameterNamed(instance, name);
        ASSERT_NE(parameter, nullptr) << name;
        parameter->setValueNotifyingHost(parameter->getValueForText(text));
    }

    tools::host::PluginHost host;
};

} // namespace qo::test
