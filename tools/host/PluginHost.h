#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include <memory>

namespace qo::tools::host
{

// Loads plug-ins the way a DAW does, through JUCE's VST3 and LV2 hosting, so tests and
// benchmarks meet the built bundles (and peers) where users meet them.
class PluginHost
{
public:
    PluginHost();

    // The first plug-in in a VST3 bundle.
    std::unique_ptr<juce::AudioPluginInstance> loadVst3(const juce::File& bundle, double sampleRate,
                                                        int blockSize, juce::String& error);

    // The plug-in with this URI among the LV2 bundles in `folder` (and the system's).
    std::unique_ptr<juce::AudioPluginInstance> loadLv2(const juce::File& folder, const juce::String& uri,
                                                       double sampleRate, int blockSize, juce::String& error);

    std::unique_ptr<juce::AudioPluginInstance> load(const juce::PluginDescription& description,
                                                    double sampleRate, int blockSize, juce::String& error);

    juce::AudioPluginFormat* findFormat(const juce::String& name) const;

private:
    juce::AudioPluginFormatManager formats;
};

} // namespace qo::tools::host
