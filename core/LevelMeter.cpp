#include "core/LevelMeter.h"

#include "core/Simd.h"

#include <algorithm>
#include <cmath>

#if QO_SIMD_SSE2
#include <emmintrin.h>
#endif
#if QO_SIMD_AVX2
#include <immintrin.h>
#endif

namespace qo::core
{

namespace
{
#if QO_SIMD_SSE2
// Largest magnitudes and sums of squares (in double) of both channels, left in lane 0 and right
// in lane 1. A NaN sample is passed over by the peak: maxps returns its second operand when the
// first is NaN, as std::max keeps its first.
struct StereoLevels
{
    __m128 peaks = _mm_setzero_ps();
    __m128d sums = _mm_setzero_pd();

    // Frames i ... n - 1 one by one, both channels in one register.
    QO_ALWAYS_INLINE void addFrames(const float* left, const float* right, int i, int n) noexcept
    {
        const __m128 magnitude = _mm_castsi128_ps(_mm_set1_epi32(0x7fffffff));
        for (; i < n; ++i)
        {
            const __m128 x = _mm_unpacklo_ps(_mm_load_ss(left + i), _mm_load_ss(right + i));
            peaks = _mm_max_ps(_mm_and_ps(x, magnitude), peaks);
            const __m128d wide = _mm_cvtps_pd(x);
            sums = _mm_add_pd(sums, _mm_mul_pd(wide, wide));
        }
    }

    // Adds four-lane peaks and two-lane partial sums of each channel. The order of summation
    // does not matter at double precision.
    void addLanes(__m128 peaksLeft, __m128 peaksRight, __m128d sumsLeft, __m128d sumsRight) noexcept
    {
        const __m128 pairs = _mm_max_ps(_mm_unpacklo_ps(peaksLeft, peaksRight),
                                        _mm_unpackhi_ps(peaksLeft, peaksRight)); // l02 r02 l13 r13
        peaks = _mm_max_ps(_mm_max_ps(pairs, _mm_movehl_ps(pairs, pairs)), peaks);
        sums = _mm_add_pd(
            sums, _mm_add_pd(_mm_unpacklo_pd(sumsLeft, sumsRight), _mm_unpackhi_pd(sumsLeft, sumsRight)));
    }
};

// Four frames a step; returns how many frames it took.
int addFourFrameSteps(StereoLevels& levels, const float* left, const float* right, int n) noexcept
{
    const __m128 magnitude = _mm_castsi128_ps(_mm_set1_epi32(0x7fffffff));
    __m128 peaks[2] = {_mm_setzero_ps(), _mm_setzero_ps()};
    __m128d sums[4] = {_mm_setzero_pd(), _mm_setzero_pd(), _mm_setzero_pd(), _mm_setzero_pd()};
    int i = 0;
    for (; i + 4 <= n; i += 4)
    {
        const __m128 four[2] = {_mm_loadu_ps(left + i), _mm_loadu_ps(right + i)};
        for (int c = 0; c < 2; ++c)
        {
            peaks[c] = _mm_max_ps(_mm_and_ps(four[c], magnitude), peaks[c]);
            const __m128d low = _mm_cvtps_pd(four[c]);
            const __m128d high = _mm_cvtps_pd(_mm_movehl_ps(four[c], four[c]));
            sums[2 * c] = _mm_add_pd(sums[2 * c], _mm_mul_pd(low, low));
            sums[2 * c + 1] = _mm_add_pd(sums[2 * c + 1], _mm_mul_pd(high, high));
        }
    }
    levels.addLanes(peaks[0], peaks[1], _mm_add_pd(sums[0], sums[1]), _mm_add_pd(sums[2], sums[3]));
    return i;
}

#if QO_SIMD_AVX2
// addFourFrameSteps in AVX2 registers, eight frames a step, the squares summed with fused steps.
QO_AVX2_FUNCTION int addEightFrameSteps(StereoLevels& levels, const float* left, const float* right,
                                        int n) noexcept
{
    const __m256 magnitude = _mm256_castsi256_ps(_mm256_set1_epi32(0x7fffffff));
    __m256 peaks[2] = {_mm256_setzero_ps(), _mm256_setzero_ps()};
    __m256d sums[4] = {_mm256_setzero_pd(), _mm256_setzero_pd(), _mm256_setzero_pd(), _mm256_setzero_pd()};
    int i = 0;
    for (; i + 8 <= n; i += 8)
    {
        const __m256 eight[2] = {_mm256_loadu_ps(left + i), _mm256_loadu_ps(right + i)};
        for (int c = 0; c < 2; ++c)
        {
            peaks[c] = _mm256_max_ps(_mm256_and_ps(eight[c], magnitude), peaks[c]);
            const __m256d low = _mm256_cvtps_pd(_mm256_castps256_ps128(eight[c]));
            const __m256d high = _mm256_cvtps_pd(_mm256_extractf128_ps(eight[c], 1));
            sums[2 * c] = _mm256_fmadd_pd(low, low, sums[2 * c]);
            sums[2 * c + 1] = _mm256_fmadd_pd(high, high, sums[2 * c + 1]);
        }
    }
    const auto halves = [](__m256 x) QO_AVX2_LAMBDA
    { return _mm_max_ps(_mm256_castps256_ps128(x), _mm256_extractf128_ps(x, 1)); };
    const auto halvesSum = [](__m256d a, __m256d b) QO_AVX2_LAMBDA
    {
        const __m256d x = _mm256_add_pd(a, b);
        return _mm_add_pd(_mm256_castpd256_pd128(x), _mm256_extractf128_pd(x, 1));
    };
    levels.addLanes(halves(peaks[0]), halves(peaks[1]), halvesSum(sums[0], sums[1]),
                    halvesSum(sums[2], sums[3]));
    return i;
}
#endif
#else
struct Levels
{
    float peak = 0.0f;
    double sumOfSquares = 0.0;
};

// Largest magnitude and sum of squares (in double) in one pass. A NaN sample is passed over by
// the peak (std::max keeps its first argument when the comparison fails).
Levels levelsOf(const float* x, int n) noexcept
{
    Levels levels;
    for (int i = 0; i < n; ++i)
    {
        levels.peak = std::max(levels.peak, std::abs(x[i]));
        levels.sumOfSquares += (double)x[i] * (double)x[i];
    }
    return levels;
}
#endif
} // namespace

template <typename T>
void LevelMeter::raise(std::atomic<T>& stored, T value) noexcept
{
    T current = stored.load(std::memory_order_relaxed);
    while (current < value && !stored.compare_exchange_weak(current, value, std::memory_order_relaxed))
    {
    }
}

void LevelMeter::measureFrames(const float* left, const float* right, int channels, int n) noexcept
{
#if QO_SIMD_SSE2
    StereoLevels levels;
    __m128d meanSquares;
    if (n == 1)
    {
        // A lone frame (hosts that split blocks at every automation point) skips the sums and
        // the division: its mean square is its one square.
        levels.addFrames(left, right, 0, 1);
        meanSquares = levels.sums;
    }
    else
    {
        int done = 0;
#if QO_SIMD_AVX2
        if (wideVectors && n >= 8)
            done = addEightFrameSteps(levels, left, right, n);
#endif
        if (n - done >= 4)
            done += addFourFrameSteps(levels, left + done, right + done, n - done);
        levels.addFrames(left, right, done, n);
        meanSquares = _mm_div_pd(levels.sums, _mm_set1_pd((double)n));
    }

    // Most blocks raise nothing: one comparison for the peaks and one for the mean squares
    // pick the few that need the exchange. A NaN compares false, as in raise.
    const __m128 storedPeaks = _mm_setr_ps(peak[0].load(std::memory_order_relaxed),
                                           peak[1].load(std::memory_order_relaxed), 0.0f, 0.0f);
    const __m128d storedMeanSquares = _mm_setr_pd(meanSquare[0].load(std::memory_order_relaxed),
                                                  meanSquare[1].load(std::memory_order_relaxed));
    const int meteredLanes = channels > 1 ? 0b11 : 0b01;
    const int higherPeaks = _mm_movemask_ps(_mm_cmplt_ps(storedPeaks, levels.peaks)) & meteredLanes;
    const int higherMeanSquares =
        _mm_movemask_pd(_mm_cmplt_pd(storedMeanSquares, meanSquares)) & meteredLanes;
    if (higherPeaks | higherMeanSquares)
    {
        float peaks[4];
        double squares[2];
        _mm_storeu_ps(peaks, levels.peaks);
        _mm_storeu_pd(squares, meanSquares);
        for (int c = 0; c < 2; ++c)
        {
            if ((higherPeaks >> c) & 1)
                raise(peak[(size_t)c], peaks[c]);
            if ((higherMeanSquares >> c) & 1)
                raise(meanSquare[(size_t)c], squares[c]);
        }
    }
    if (_mm_movemask_ps(_mm_cmpgt_ps(levels.peaks, _mm_set1_ps(1.0f))) & meteredLanes)
        clip.store(true, std::memory_order_relaxed);
#else
    for (int c = 0; c < channels; ++c)
    {
        const Levels levels = levelsOf(c == 0 ? left : right, n);
        raise(peak[(size_t)c], levels.peak);
        raise(meanSquare[(size_t)c], levels.sumOfSquares / n);
        if (levels.peak > 1.0f)
            clip.store(true, std::memory_order_relaxed);
    }
#endif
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
