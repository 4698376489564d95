#pragma once

#include "core/Float4.h"
#include "core/Simd.h"

#if QO_SIMD_AVX2
#include <immintrin.h>

namespace qo::core
{

// Four stereo frames side by side (left, right, left, right, ...) in one AVX register: the
// feedback loop's width on processors with AVX2 and FMA. Only code built for them
// (QO_AVX2_FUNCTION) may use it.
struct Float8
{
    static constexpr int frames = 4;

    __m256 v;

    QO_AVX2_INLINE static Float8 all(float x) noexcept { return {_mm256_set1_ps(x)}; }
    QO_AVX2_INLINE static Float8 load(const float* eight) noexcept { return {_mm256_loadu_ps(eight)}; }
    QO_AVX2_INLINE void store(float* eight) const noexcept { _mm256_storeu_ps(eight, v); }
    // From 32-byte aligned memory.
    QO_AVX2_INLINE static Float8 loadRegister(const float* eight) noexcept { return {_mm256_load_ps(eight)}; }
    QO_AVX2_INLINE static Float8 of(Float4 low, Float4 high) noexcept
    {
        return {_mm256_insertf128_ps(_mm256_castps128_ps256(low.v), high.v, 1)};
    }
    QO_AVX2_INLINE Float4 low() const noexcept { return {_mm256_castps256_ps128(v)}; }
    QO_AVX2_INLINE Float4 high() const noexcept { return {_mm256_extractf128_ps(v, 1)}; }

    QO_AVX2_INLINE static Float8 channels(float left, float right) noexcept
    {
        return {_mm256_setr_ps(left, right, left, right, left, right, left, right)};
    }
    QO_AVX2_INLINE static Float8 fromFrame(StereoFrame frame) noexcept
    {
        return {_mm256_castpd_ps(_mm256_broadcastsd_pd(_mm_castps_pd(frame.v)))};
    }
    QO_AVX2_INLINE static Float8 ofFrames(const float* values) noexcept
    {
        const Float4 four = Float4::load(values);
        return interleave(four, four);
    }
    QO_AVX2_INLINE static Float8 loadChannels(const float* left, const float* right) noexcept
    {
        return interleave(Float4::load(left), Float4::load(right));
    }
    QO_AVX2_INLINE void storeChannels(float* left, float* right) const noexcept
    {
        const Float8 apart = channelsApart();
        apart.low().store(left);
        apart.high().store(right);
    }
    QO_AVX2_INLINE void storeLeft(float* left) const noexcept { channelsApart().low().store(left); }
    QO_AVX2_INLINE StereoFrame lastFrame() const noexcept { return high().lastFrame(); }
    // Frame k in all four frames.
    template <int k>
    QO_AVX2_INLINE Float8 frame() const noexcept
    {
        return {_mm256_castpd_ps(_mm256_permute4x64_pd(_mm256_castps_pd(v), k * 0x55))};
    }
    // The last frame of previous, then the first three of x.
    QO_AVX2_INLINE static Float8 frameBefore(Float8 previous, Float8 x) noexcept
    {
        const __m256d shifted = _mm256_castps_pd(_mm256_permute2f128_ps(previous.v, x.v, 0x21));
        return {_mm256_castpd_ps(_mm256_shuffle_pd(shifted, _mm256_castps_pd(x.v), 0x5))};
    }
    QO_AVX2_INLINE Float8 swapChannels() const noexcept
    {
        return {_mm256_permute_ps(v, _MM_SHUFFLE(2, 3, 0, 1))};
    }

    QO_AVX2_INLINE friend Float8 operator+(Float8 a, Float8 b) noexcept { return {_mm256_add_ps(a.v, b.v)}; }
    QO_AVX2_INLINE friend Float8 operator-(Float8 a, Float8 b) noexcept { return {_mm256_sub_ps(a.v, b.v)}; }
    QO_AVX2_INLINE friend Float8 operator*(Float8 a, Float8 b) noexcept { return {_mm256_mul_ps(a.v, b.v)}; }
    QO_AVX2_INLINE friend Float8 operator/(Float8 a, Float8 b) noexcept { return {_mm256_div_ps(a.v, b.v)}; }
    // a * b + c, rounded once.
    QO_AVX2_INLINE static Float8 mulAdd(Float8 a, Float8 b, Float8 c) noexcept
    {
        return {_mm256_fmadd_ps(a.v, b.v, c.v)};
    }
    QO_AVX2_INLINE Float8 finiteOrZero() const noexcept
    {
        return {_mm256_and_ps(v, _mm256_cmp_ps(_mm256_sub_ps(v, v), _mm256_setzero_ps(), _CMP_EQ_OQ))};
    }

private:
    // Four samples of each of two channels into four frames.
    QO_AVX2_INLINE static Float8 interleave(Float4 a, Float4 b) noexcept
    {
        return of({_mm_unpacklo_ps(a.v, b.v)}, {_mm_unpackhi_ps(a.v, b.v)});
    }
    // The four frames' left samples in the low half, their right samples in the high half.
    QO_AVX2_INLINE Float8 channelsApart() const noexcept
    {
        return {_mm256_permutevar8x32_ps(v, _mm256_setr_epi32(0, 2, 4, 6, 1, 3, 5, 7))};
    }
};

} // namespace qo::core
#endif
