#pragma once

#include "tests/support/HostedParameters.h"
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

    tools::host::PluginHost host;
};

} // namespace qo::test
