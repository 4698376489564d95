#pragma once

#include "core/StereoFrame.h"

// Eight float lanes in one AVX register, for the x86-64 processors that have AVX2 and FMA
// (core::hasWideVectors). The code that uses them is built for those instructions function by
// function (QO_WIDE_FUNCTION) and only runs after that check; the rest of the program stays
// SSE2 and runs everywhere.
#if QO_STEREO_FRAME_SSE2 && (defined(__GNUC__) || defined(__clang__))
#define QO_WIDE_VECTORS 1
#include <immintrin.h>
#define QO_WIDE_FUNCTION __attribute__((target("avx2,fma")))
#define QO_WIDE_INLINE inline __attribute__((target("avx2,fma"), always_inline))
// After a lambda's parameter list: lambdas do not take on the target of their function.
#define QO_WIDE_LAMBDA __attribute__((target("avx2,fma"), always_inline))
#else
#define QO_WIDE_VECTORS 0
#endif

#if QO_WIDE_VECTORS
namespace qo::core
{

// Four stereo frames side by side (left, right, left, right, ...). Lanes round exactly as the
// same float operations would; only fma rounds once for a multiply and an add.
struct Float8
{
    __m256 v;

    QO_WIDE_INLINE static Float8 all(float x) noexcept { return {_mm256_set1_ps(x)}; }
    QO_WIDE_INLINE static Float8 load(const float* eight) noexcept { return {_mm256_loadu_ps(eight)}; }
    QO_WIDE_INLINE void store(float* eight) const noexcept { _mm256_storeu_ps(eight, v); }
    QO_WIDE_INLINE static Float8 of(Float4 low, Float4 high) noexcept
    {
        return {_mm256_insertf128_ps(_mm256_castps128_ps256(low.v), high.v, 1)};
    }
    // Four samples of each of two channels into four frames.
    QO_WIDE_INLINE static Float8 interleave(Float4 a, Float4 b) noexcept
    {
        return of(Float4::interleaveLow(a, b), Float4::interleaveHigh(a, b));
    }
    QO_WIDE_INLINE Float4 low() const noexcept { return {_mm256_castps256_ps128(v)}; }
    QO_WIDE_INLINE Float4 high() const noexcept { return {_mm256_extractf128_ps(v, 1)}; }

    // Frame k in all four frames.
    template <int k>
    QO_WIDE_INLINE Float8 frame() const noexcept
    {
        return {_mm256_castpd_ps(_mm256_permute4x64_pd(_mm256_castps_pd(v), k * 0x55))};
    }
    // The last frame of previous, then the first three of x.
    QO_WIDE_INLINE static Float8 frameBefore(Float8 previous, Float8 x) noexcept
    {
        const __m256d shifted = _mm256_castps_pd(_mm256_permute2f128_ps(previous.v, x.v, 0x21));
        return {_mm256_castpd_ps(_mm256_shuffle_pd(shifted, _mm256_castps_pd(x.v), 0x5))};
    }
    // The four frames' left samples in the low half, their right samples in the high half.
    QO_WIDE_INLINE Float8 channelsApart() const noexcept
    {
        return {_mm256_permutevar8x32_ps(v, _mm256_setr_epi32(0, 2, 4, 6, 1, 3, 5, 7))};
    }
    // Left and right swapped in each frame.
    QO_WIDE_INLINE Float8 swapPairs() const noexcept
    {
        return {_mm256_permute_ps(v, _MM_SHUFFLE(2, 3, 0, 1))};
    }

    QO_WIDE_INLINE friend Float8 operator+(Float8 a, Float8 b) noexcept { return {_mm256_add_ps(a.v, b.v)}; }
    QO_WIDE_INLINE friend Float8 operator-(Float8 a, Float8 b) noexcept { return {_mm256_sub_ps(a.v, b.v)}; }
    QO_WIDE_INLINE friend Float8 operator*(Float8 a, Float8 b) noexcept { return {_mm256_mul_ps(a.v, b.v)}; }
    // a * b + c, rounded once.
    QO_WIDE_INLINE static Float8 fma(Float8 a, Float8 b, Float8 c) noexcept
    {
        return {_mm256_fmadd_ps(a.v, b.v, c.v)};
    }
    QO_WIDE_INLINE Float8 finiteOrZero() const noexcept
    {
        return {_mm256_and_ps(v, _mm256_cmp_ps(_mm256_sub_ps(v, v), _mm256_setzero_ps(), _CMP_EQ_OQ))};
    }
};

// at, as a pointer the compiler cannot see through, anew at every call. A table of constants
// read through it is read where the steps use it, as memory operands: the compiler cannot load
// it ahead of a loop, where it has no registers left to keep it in and would copy it to the
// stack, a copy that only adds to every call.
template <typename T>
QO_WIDE_INLINE const T* readInPlace(const T* at) noexcept
{
    asm volatile("" : "+r"(at));
    return at;
}

} // namespace qo::core
#endif
