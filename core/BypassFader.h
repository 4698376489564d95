#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

namespace qo::core
{

// Cross-fades between the processed block and a copy of its input over 30 ms, so bypass
// switches without a click. Without a running ramp and bypass off, the block is untouched.
class BypassFader
{
public:
    void prepare(double sampleRate, int maximumBlockSize);
    // Before processing: keeps the input of the first two channels, when apply with the same
    // bypassed will need it (bypass on or a ramp running). Inline, as most blocks pass through.
    void captureDry(const juce::AudioBuffer<float>& buffer, bool bypassed) noexcept
    {
        if (!passesThrough(bypassed))
            copyDry(buffer);
    }

    // After processing.
    void apply(juce::AudioBuffer<float>& buffer, bool bypassed) noexcept
    {
        if (!passesThrough(bypassed))
            crossFade(buffer, bypassed);
    }

private:
    void copyDry(const juce::AudioBuffer<float>& buffer) noexcept;
    void crossFade(juce::AudioBuffer<float>& buffer, bool bypassed) noexcept;

    // True when the block passes through untouched: bypass off and no ramp left.
    bool passesThrough(bool bypassed) const noexcept
    {
        return !bypassed && !wet.isSmoothing() && wet.getTargetValue() >= 1.0f;
    }

    juce::SmoothedValue<float, juce::ValueSmoothingTypes::Linear> wet{1.0f};
    juce::AudioBuffer<float> dry;
    int capacity = 0;
};

} // namespace qo::core
