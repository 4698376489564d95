#include "core/LevelMeter.h"

#include <cmath>

namespace qo::core
{

void LevelMeter::raise(std::atomic<float>& stored, float value) noexcept
{
    float current = stored.load(std::memory_order_relaxed);
    while (current < value && !stored.compare_exchange_weak(current, value, std::memory_order_relaxed))
    {
    }
}

void LevelMeter::measure(const juce::AudioBuffer<float>& buffer) noexcept
{
    const int channels = juce::jmin(2, buffer.getNumChannels());
    const int n = buffer.getNumSamples();
    for (int c = 0; c < channels; ++c)
    {
        float blockPeak = 0.0f;
        float blockRms = 0.0f;
        if (!buffer.hasBeenCleared() && n > 0)
        {
            const float* x = buffer.getReadPointer(c);
            double sumSquares = 0.0;
            for (int i = 0; i < n; ++i)
            {
                blockPeak = juce::jmax(blockPeak, std::abs(x[i]));
                sumSquares += (double)x[i] * (double)x[i];
            }
            blockRms = (float)std::sqrt(sumSquares / n);
        }
        raise(peak[(size_t)c], blockPeak);
        raise(rms[(size_t)c], blockRms);
        if (blockPeak > 1.0f)
            clip.store(true, std::memory_order_relaxed);
    }
}

} // namespace qo::core
