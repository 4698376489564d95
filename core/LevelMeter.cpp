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
            const auto range = juce::FloatVectorOperations::findMinAndMax(x, n);
            blockPeak = juce::jmax(-range.getStart(), range.getEnd());
            // Four partial sums in double let the compiler use packed arithmetic; the order
            // of summation does not matter at double precision.
            double sums[4] = {0.0, 0.0, 0.0, 0.0};
            int i = 0;
            for (; i + 4 <= n; i += 4)
                for (int k = 0; k < 4; ++k)
                    sums[k] += (double)x[i + k] * (double)x[i + k];
            for (; i < n; ++i)
                sums[0] += (double)x[i] * (double)x[i];
            blockRms = (float)std::sqrt((sums[0] + sums[1] + sums[2] + sums[3]) / n);
        }
        raise(peak[(size_t)c], blockPeak);
        raise(rms[(size_t)c], blockRms);
        if (blockPeak > 1.0f)
            clip.store(true, std::memory_order_relaxed);
    }
}

} // namespace qo::core
