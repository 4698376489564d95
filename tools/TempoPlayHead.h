#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

#include <optional>

namespace qo::tools
{

// A host's play head reduced to what the delay reads: a tempo, or none at all. The renderer,
// the soak tool, the benchmarks and the tests set it between blocks.
class TempoPlayHead : public juce::AudioPlayHead
{
public:
    explicit TempoPlayHead(std::optional<double> tempoBpm = std::nullopt) : bpm(tempoBpm) {}

    juce::Optional<PositionInfo> getPosition() const override
    {
        PositionInfo info;
        if (bpm)
            info.setBpm(*bpm);
        info.setIsPlaying(true);
        return info;
    }

    std::optional<double> bpm;
};

} // namespace qo::tools
