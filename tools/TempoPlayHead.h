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
        // A whole position, as hosts give one: JUCE's VST3 hosting insists on a time in samples,
        // and its LV2 plug-in side reads every field of the position object it is sent.
        PositionInfo info;
        if (bpm)
            info.setBpm(*bpm);
        info.setIsPlaying(true);
        info.setTimeInSamples(0);
        info.setPpqPosition(0.0);
        info.setPpqPositionOfLastBarStart(0.0);
        info.setBarCount(0);
        info.setTimeSignature(TimeSignature{});
        return info;
    }

    std::optional<double> bpm;
};

} // namespace qo::tools
