#include "core/LevelMeter.h"

#include "core/Float8.h"
#include "core/StereoFrame.h"

#include <algorithm>
#include <cmath>

namespace qo::core
{

namespace
{
struct Levels
{
    float peak = 0.0f;
    double sumOfSquares = 0.0;
};

// The samples from i on, one by one.
void addRest(Levels& levels, const float* x, int i, int n) noexcept
{
    for (; i < n; ++i)
    {
        levels.peak = std::max(levels.peak, std::abs(x[i]));
        levels.sumOfSquares += (double)x[i] * (double)x[i];
    }
}

// Largest magnitude and sum of squares (in double) in one pass. The sum is kept in several
// partial sums, so that the additions need not wait for each other; the order of summation
// does not matter at double precision. A NaN sample is passed over by the peak (std::max keeps
// its first argument when the comparison fails).
Levels levelsOf(const float* x, int n) noexcept
{
    Levels levels;
    int i = 0;
#if QO_STEREO_FRAME_SSE2
    const __m128 magnitude = _mm_castsi128_ps(_mm_set1_epi32(0x7fffffff));
    __m128 peaks[2] = {_mm_setzero_ps(), _mm_setzero_ps()};
    __m128d sums[4] = {_mm_setzero_pd(), _mm_setzero_pd(), _mm_setzero_pd(), _mm_setzero_pd()};
    for (; i + 8 <= n; i += 8)
        for (int k = 0; k < 2; ++k)
        {
            const __m128 four = _mm_loadu_ps(x + i + 4 * k);
            // maxps returns its second operand when the first is NaN.
            peaks[k] = _mm_max_ps(_mm_and_ps(four, magnitude), peaks[k]);
            const __m128d low = _mm_cvtps_pd(four);
            const __m128d high = _mm_cvtps_pd(_mm_movehl_ps(four, four));
            sums[2 * k] = _mm_add_pd(sums[2 * k], _mm_mul_pd(low, low));
            sums[2 * k + 1] = _mm_add_pd(sums[2 * k + 1], _mm_mul_pd(high, high));
        }
    float peakLanes[4];
    _mm_storeu_ps(peakLanes, _mm_max_ps(peaks[0], peaks[1]));
    for (const float p : peakLanes)
        levels.peak = std::max(levels.peak, p);
    double sumLanes[2];
    _mm_storeu_pd(sumLanes, _mm_add_pd(_mm_add_pd(sums[0], sums[1]), _mm_add_pd(sums[2], sums[3])));
    levels.sumOfSquares = sumLanes[0] + sumLanes[1];
#else
    double sums[4] = {0.0, 0.0, 0.0, 0.0};
    for (; i + 4 <= n; i += 4)
        for (int k = 0; k < 4; ++k)
        {
            levels.peak = std::max(levels.peak, std::abs(x[i + k]));
            sums[k] += (double)x[i + k] * (double)x[i + k];
        }
    levels.sumOfSquares = (sums[0] + sums[1]) + (sums[2] + sums[3]);
#endif
    addRest(levels, x, i, n);
    return levels;
}

#if QO_WIDE_VECTORS
// levelsOf in AVX2 registers, eight samples per step, the squares summed with fused steps.
QO_WIDE_FUNCTION Levels wideLevelsOf(const float* x, int n) noexcept
{
    const __m256 magnitude = _mm256_castsi256_ps(_mm256_set1_epi32(0x7fffffff));
    __m256 peaks[2] = {_mm256_setzero_ps(), _mm256_setzero_ps()};
    __m256d sums[4] = {_mm256_setzero_pd(), _mm256_setzero_pd(), _mm256_setzero_pd(), _mm256_setzero_pd()};
    int i = 0;
    for (; i + 16 <= n; i += 16)
        for (int k = 0; k < 2; ++k)
        {
            const __m256 eight = _mm256_loadu_ps(x + i + 8 * k);
            peaks[k] = _mm256_max_ps(_mm256_and_ps(eight, magnitude), peaks[k]);
            const __m256d low = _mm256_cvtps_pd(_mm256_castps256_ps128(eight));
            const __m256d high = _mm256_cvtps_pd(_mm256_extractf128_ps(eight, 1));
            sums[2 * k] = _mm256_fmadd_pd(low, low, sums[2 * k]);
            sums[2 * k + 1] = _mm256_fmadd_pd(high, high, sums[2 * k + 1]);
        }

    Levels levels;
    float peakLanes[8];
    _mm256_storeu_ps(peakLanes, _mm256_max_ps(peaks[0], peaks[1]));
    for (const float p : peakLanes)
        levels.peak = std::max(levels.peak, p);
    double sumLanes[4];
    _mm256_storeu_pd(sumLanes,
                     _mm256_add_pd(_mm256_add_pd(sums[0], sums[1]), _mm256_add_pd(sums[2], sums[3])));
    levels.sumOfSquares = (sumLanes[0] + sumLanes[1]) + (sumLanes[2] + sumLanes[3]);
    addRest(levels, x, i, n);
    return levels;
}
#endif
} // namespace

void LevelMeter::raise(std::atomic<float>& stored, float value) noexcept
{
    float current = stored.load(std::memory_order_relaxed);
    while (current < value && !stored.compare_exchange_weak(current, value, std::memory_order_relaxed))
    {
    }
}

void LevelMeter::measureShort(const float* left, const float* right, int channels, int n) noexcept
{
    float blockPeak[4];
    double blockRms[2];
#if QO_STEREO_FRAME_SSE2
    // Both channels in the two lanes of one register: the same steps as addRest, once.
    const __m128 magnitude = _mm_castsi128_ps(_mm_set1_epi32(0x7fffffff));
    __m128 peaks = _mm_setzero_ps();
    __m128d sums = _mm_setzero_pd();
    for (int i = 0; i < n; ++i)
    {
        const __m128 x = _mm_unpacklo_ps(_mm_load_ss(left + i), _mm_load_ss(right + i));
        // maxps returns its second operand when the first is NaN, as std::max keeps its first.
        peaks = _mm_max_ps(_mm_and_ps(x, magnitude), peaks);
        const __m128d wide = _mm_cvtps_pd(x);
        sums = _mm_add_pd(sums, _mm_mul_pd(wide, wide));
    }
    _mm_storeu_ps(blockPeak, peaks);
    _mm_storeu_pd(blockRms, _mm_sqrt_pd(_mm_div_pd(sums, _mm_set1_pd((double)n))));
#else
    for (int c = 0; c < 2; ++c)
    {
        Levels levels;
        addRest(levels, c == 0 ? left : right, 0, n);
        blockPeak[c] = levels.peak;
        blockRms[c] = std::sqrt(levels.sumOfSquares / n);
    }
#endif
    for (int c = 0; c < channels; ++c)
    {
        raise(peak[(size_t)c], blockPeak[c]);
        raise(rms[(size_t)c], (float)blockRms[c]);
        if (blockPeak[c] > 1.0f)
            clip.store(true, std::memory_order_relaxed);
    }
}

void LevelMeter::measureBlock(const juce::AudioBuffer<float>& buffer) noexcept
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
#if QO_WIDE_VECTORS
            const Levels levels = wideVectors ? wideLevelsOf(x, n) : levelsOf(x, n);
#else
            const Levels levels = levelsOf(x, n);
#endif
            blockPeak = levels.peak;
            blockRms = (float)std::sqrt(levels.sumOfSquares / n);
        }
        raise(peak[(size_t)c], blockPeak);
        raise(rms[(size_t)c], blockRms);
        if (blockPeak > 1.0f)
            clip.store(true, std::memory_order_relaxed);
    }
}

void LevelMeter::ringIfAboveLevel() noexcept
{
    const auto level = ringLevel.load(std::memory_order_relaxed);
    // The stored peaks hold this block's and whatever the editor has not taken yet; a NaN
    // compares false and stays quiet.
    if ((peak[0].load(std::memory_order_relaxed) > level ||
         peak[1].load(std::memory_order_relaxed) > level) &&
        ringArmed.exchange(false))
        doorbell.ring();
}

} // namespace qo::core
