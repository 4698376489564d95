#pragma once

#include <juce_core/juce_core.h>

namespace qo::core
{

// What an effect tells the processor base about itself.
struct ProcessorConfig
{
    juce::String name;
    juce::String version;
    int stateVersion = 1;
    bool stereoOnly = false;
    bool hasSidechain = false;
    bool acceptsMidi = false;
    juce::String brand;
};

} // namespace qo::core
