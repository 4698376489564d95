#pragma once

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "core/Float4.h"
#include "core/Float4x2.h"
#include "core/Float8.h"
#include "core/StereoFrame.h"

namespace qo::core
{

namespace detail
{
// ln 2 in two parts: the high part has few enough bits that n * ln2High is exact for every
// n the reduction meets (at most 27).
constexpr float ln2High = 0x1.62e400p-1f;
constexpr float ln2Low = 0x1.7f7d1cp-20f;
// Adding 1.5 * 2^23 rounds to an integer held in the low mantissa bits.
constexpr float roundingShift = 0x1.8p23f;
// tanh(9.1) already rounds to 1 in float.
constexpr float limit = 9.1f;

#if QO_SIMD_SSE2
// The register versions' constants, each repeated across a register's lanes and defined out
// of line so that the compiler cannot see their values: gcc 12 then reads them as memory
// operands, where with visible values it rebuilds each one from a scalar in every iteration
// of the caller's loop, which has no registers to spare for them. (Read through
// loadedWhereUsed, so that it does not hoist the loads either.)
template <std::size_t lanes>
struct alignas(4 * lanes) TanhConstants
{
    float signBit[lanes], limit[lanes], twoOverLn2[lanes], shift[lanes], ln2High[lanes], ln2Low[lanes],
        two[lanes], one[lanes];
    float c2[lanes], c3[lanes], c4[lanes], c5[lanes], c6[lanes], c7[lanes];
    int32_t exponentBias[lanes];
};
extern const TanhConstants<4> pairTanhConstants;
extern const TanhConstants<8> wideTanhConstants;
#endif
} // namespace detail

// tanh for the audio path, for a float and for each vector type (one overload each): within two
// ulp of std::tanh over the whole float range (worst case measured at every 7th float), about
// twice as fast as the C library's tanhf. The versions may round differently from each other. Evaluated in
// float as tanh|x| = m / (m + 2) with m = e^(2|x|) - 1, where e^y = 2^n * e^r, |r| <= ln 2 / 2,
// and e^r - 1 comes from its Taylor series to r^7 (truncation below 0.3 ulp). Forming m as
// 2^n * (e^r - 1) + (2^n - 1) keeps small arguments exact, so denormals return themselves.
// NaN passes through and -0 keeps its sign.
inline float fastTanh(float x) noexcept
{
    // The operand order lets NaN through; beyond the limit the formula gives exactly 1.
    const float a = std::min(std::fabs(x), detail::limit);

    const float shifted = a * (2.0f / detail::ln2High) + detail::roundingShift;
    int32_t shiftedBits;
    std::memcpy(&shiftedBits, &shifted, sizeof shiftedBits);
    const float n = shifted - detail::roundingShift;
    const float r = (2.0f * a - n * detail::ln2High) - n * detail::ln2Low;
    const float p =
        0.5f + r * (1.0f / 6 + r * (1.0f / 24 + r * (1.0f / 120 + r * (1.0f / 720 + r * (1.0f / 5040)))));
    const float q = r + (r * r) * p;

    // The shift's own bits leave the mantissa when n moves into the exponent field.
    const int32_t scaleBits = (int32_t)((uint32_t)shiftedBits << 23) + (127 << 23);
    float scale;
    std::memcpy(&scale, &scaleBits, sizeof scale);
    const float m = scale * q + (scale - 1.0f);
    return std::copysign(m / (m + 2.0f), x);
}

#if QO_SIMD_SSE2
namespace detail
{
// fastTanh's steps in each lane of an SSE register (NaN stays NaN).
QO_ALWAYS_INLINE __m128 tanhSse2(__m128 x) noexcept
{
    const auto& c = *loadedWhereUsed(&pairTanhConstants);
    const __m128 signBit = _mm_load_ps(c.signBit);
    // minps returns its second operand when either is NaN.
    const __m128 a = _mm_min_ps(_mm_load_ps(c.limit), _mm_andnot_ps(signBit, x));

    const __m128 shifted = _mm_add_ps(_mm_mul_ps(a, _mm_load_ps(c.twoOverLn2)), _mm_load_ps(c.shift));
    const __m128 n = _mm_sub_ps(shifted, _mm_load_ps(c.shift));
    const __m128 r =
        _mm_sub_ps(_mm_sub_ps(_mm_mul_ps(_mm_load_ps(c.two), a), _mm_mul_ps(n, _mm_load_ps(c.ln2High))),
                   _mm_mul_ps(n, _mm_load_ps(c.ln2Low)));
    __m128 p = _mm_add_ps(_mm_load_ps(c.c6), _mm_mul_ps(r, _mm_load_ps(c.c7)));
    p = _mm_add_ps(_mm_load_ps(c.c5), _mm_mul_ps(r, p));
    p = _mm_add_ps(_mm_load_ps(c.c4), _mm_mul_ps(r, p));
    p = _mm_add_ps(_mm_load_ps(c.c3), _mm_mul_ps(r, p));
    p = _mm_add_ps(_mm_load_ps(c.c2), _mm_mul_ps(r, p));
    const __m128 q = _mm_add_ps(r, _mm_mul_ps(_mm_mul_ps(r, r), p));

    const __m128 scale = _mm_castsi128_ps(_mm_add_epi32(_mm_slli_epi32(_mm_castps_si128(shifted), 23),
                                                        _mm_load_si128((const __m128i*)c.exponentBias)));
    const __m128 m = _mm_add_ps(_mm_mul_ps(scale, q), _mm_sub_ps(scale, _mm_load_ps(c.one)));
    const __m128 magnitude = _mm_div_ps(m, _mm_add_ps(m, _mm_load_ps(c.two)));
    return _mm_or_ps(magnitude, _mm_and_ps(signBit, x));
}
} // namespace detail
#endif

inline StereoFrame fastTanh(StereoFrame x) noexcept
{
#if QO_SIMD_SSE2
    return {detail::tanhSse2(x.v)};
#else
    return StereoFrame::of(fastTanh(x.left()), fastTanh(x.right()));
#endif
}

inline Float4 fastTanh(Float4 x) noexcept
{
#if QO_SIMD_SSE2
    return {detail::tanhSse2(x.v)};
#else
    return {{fastTanh(x.pair[0]), fastTanh(x.pair[1])}};
#endif
}

inline Float4x2 fastTanh(Float4x2 x) noexcept
{
    return {fastTanh(x.lo), fastTanh(x.hi)};
}

#if QO_SIMD_AVX2
namespace detail
{
QO_AVX2_INLINE __m256 constant(const float* eight) noexcept
{
    return _mm256_load_ps(eight);
}

// c - a * b in one step, where the product is exact (n * ln2High, by the choice of ln2High) and
// the fused step therefore rounds as the two steps do.
QO_AVX2_INLINE __m256 exactMinusProduct(__m256 a, __m256 b, __m256 c) noexcept
{
    return _mm256_fnmadd_ps(a, b, c);
}

// fastTanh's steps in each lane of an AVX register, with the polynomial and the last sums in
// fused steps: its chain of dependent steps, the longest in the delay's loop, is a third
// shorter. NaN, infinities, -0 and denormals come out as in fastTanh.
QO_AVX2_INLINE __m256 tanhAvx2(__m256 x) noexcept
{
    const auto& c = *loadedWhereUsed(&wideTanhConstants);
    const __m256 signBit = constant(c.signBit);
    const __m256 a = _mm256_min_ps(constant(c.limit), _mm256_andnot_ps(signBit, x));

    const __m256 shifted = _mm256_add_ps(_mm256_mul_ps(a, constant(c.twoOverLn2)), constant(c.shift));
    const __m256 n = _mm256_sub_ps(shifted, constant(c.shift));
    const __m256 r =
        _mm256_sub_ps(exactMinusProduct(n, constant(c.ln2High), _mm256_mul_ps(constant(c.two), a)),
                      _mm256_mul_ps(n, constant(c.ln2Low)));
    __m256 p = _mm256_fmadd_ps(r, constant(c.c7), constant(c.c6));
    p = _mm256_fmadd_ps(r, p, constant(c.c5));
    p = _mm256_fmadd_ps(r, p, constant(c.c4));
    p = _mm256_fmadd_ps(r, p, constant(c.c3));
    p = _mm256_fmadd_ps(r, p, constant(c.c2));
    const __m256 q = _mm256_fmadd_ps(_mm256_mul_ps(r, r), p, r);

    const __m256 scale = _mm256_castsi256_ps(
        _mm256_add_epi32(_mm256_slli_epi32(_mm256_castps_si256(shifted), 23),
                         _mm256_load_si256(reinterpret_cast<const __m256i*>(c.exponentBias))));
    const __m256 m = _mm256_fmadd_ps(scale, q, _mm256_sub_ps(scale, constant(c.one)));
    const __m256 magnitude = _mm256_div_ps(m, _mm256_add_ps(m, constant(c.two)));
    return _mm256_or_ps(magnitude, _mm256_and_ps(signBit, x));
}
} // namespace detail

QO_AVX2_INLINE Float8 fastTanh(Float8 x) noexcept
{
    return {detail::tanhAvx2(x.v)};
}

#endif

} // namespace qo::core
