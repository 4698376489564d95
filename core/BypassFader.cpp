/*
 * Keeps a copy of the unprocessed input and mixes it with the processed block, frame by frame,
 * under one linear ramp whose two gains add up to one.
 */
#include "core/BypassFader.h"

namespace qo::core
{

void BypassFader::prepare(double sampleRate, int maximumBlockSize)
{
    wet.reset((int)std::floor(sampleRate * 0.03));
    wet.setCurrentAndTargetValue(1.0f);
    dry.setSize(2, maximumBlockSize, false, true, false);
    capacity = maximumBlockSize;
}

void BypassFader::copyDry(const juce::AudioBuffer<float>& buffer) noexcept
{
    const int channels = juce::jmin(2, buffer.getNumChannels());
    const int n = juce::jmin(buffer.getNumSamples(), capacity);
    for (int c = 0; c < channels; ++c)
        dry.copyFrom(c, 0, buffer, c, 0, n);
}

void BypassFader::crossFade(juce::AudioBuffer<float>& buffer, bool bypassed) noexcept
{
    // Setting the same target again leaves a running ramp alone, so this can be repeated every
    // block.
    wet.setTargetValue(bypassed ? 0.0f : 1.0f);

    const int channels = juce::jmin(2, buffer.getNumChannels());
    const int n = juce::jmin(buffer.getNumSamples(), capacity);
    for (int i = 0; i < n; ++i)
    {
        // Advanced once per frame, outside the channel loop, so both channels share one gain.
        const float w = wet.getNextValue();
        for (int c = 0; c < channels; ++c)
        {
            float* out = buffer.getWritePointer(c);
            out[i] = (1.0f - w) * dry.getReadPointer(c)[i] + w * out[i];
        }
    }
}

} // namespace qo::core
