#pragma once

#include <cmath>
#include <cstdint>
#include <cstring>

#include "core/StereoFrame.h"

namespace qo::core
{

namespace detail
{
// 2^(j/32) for j = 0 ... 31.
inline constexpr double tanhPowersOfTwo[32] = {
    0x1.0000000000000p+0, 0x1.059b0d3158574p+0, 0x1.0b5586cf9890fp+0, 0x1.11301d0125b51p+0,
    0x1.172b83c7d517bp+0, 0x1.1d4873168b9aap+0, 0x1.2387a6e756238p+0, 0x1.29e9df51fdee1p+0,
    0x1.306fe0a31b715p+0, 0x1.371a7373aa9cbp+0, 0x1.3dea64c123422p+0, 0x1.44e086061892dp+0,
    0x1.4bfdad5362a27p+0, 0x1.5342b569d4f82p+0, 0x1.5ab07dd485429p+0, 0x1.6247eb03a5585p+0,
    0x1.6a09e667f3bcdp+0, 0x1.71f75e8ec5f74p+0, 0x1.7a11473eb0187p+0, 0x1.82589994cce13p+0,
    0x1.8ace5422aa0dbp+0, 0x1.93737b0cdc5e5p+0, 0x1.9c49182a3f090p+0, 0x1.a5503b23e255dp+0,
    0x1.ae89f995ad3adp+0, 0x1.b7f76f2fb5e47p+0, 0x1.c199bdd85529cp+0, 0x1.cb720dcef9069p+0,
    0x1.d5818dcfba487p+0, 0x1.dfc97337b9b5fp+0, 0x1.ea4afa2a490dap+0, 0x1.f50765b6e4540p+0,
};
constexpr double ln2 = 0.6931471805599453;
// Adding 1.5 * 2^52 rounds to an integer held in the low mantissa bits.
constexpr double roundingShift = 0x1.8p52;

#if QO_STEREO_FRAME_SSE2
// The pair version's constants, defined out of line so that the compiler cannot see their
// values: it then reads them as 16-byte memory operands, where with visible values it
// rebuilds each one from a scalar in every iteration of the caller's loop, which has no
// registers to spare for them.
struct alignas(16) PairTanhConstants
{
    float signBit[4], limit[4];
    double indexScale[2], shift[2], step[2], c120[2], c24[2], c6[2], c2[2], c1[2], two[2];
    uint64_t exponentMask[2], bias[2];
};
extern const PairTanhConstants pairTanhConstants;
#endif
} // namespace detail

// tanh for the audio path: within one ulp of std::tanh over the whole float range, and
// about twice as fast as the C library's tanhf. Evaluated in double as
// tanh|x| = m / (m + 2) with m = e^(2|x|) - 1, where e^y = 2^(n/32) * e^r, |r| <= ln 2 / 64:
// 2^(j/32) comes from a table and e^r - 1 from its Taylor series to r^5 (truncation below
// 1e-12 relative). Forming m without subtracting two nearly equal numbers keeps small
// arguments exact. NaN passes through.
inline float fastTanh(float x) noexcept
{
    const float a = std::fabs(x);
    // Beyond 9.1, tanh rounds to 1 in float.
    if (!(a < 9.1f))
        return a > 0.0f ? std::copysign(1.0f, x) : x;

    const double y = 2.0 * (double)a;
    const double shifted = y * (32.0 / detail::ln2) + detail::roundingShift;
    uint64_t n;
    std::memcpy(&n, &shifted, sizeof n);
    const double r = y - (shifted - detail::roundingShift) * (detail::ln2 / 32.0);
    const double q = r * (1.0 + r * (1.0 / 2 + r * (1.0 / 6 + r * (1.0 / 24 + r * (1.0 / 120)))));

    const uint64_t exponentBits = (((n >> 5) & 0xfff) + 1023) << 52;
    double twoToK;
    std::memcpy(&twoToK, &exponentBits, sizeof twoToK);
    const double scale = twoToK * detail::tanhPowersOfTwo[n & 31];
    const double m = scale * q + (scale - 1.0);
    return std::copysign((float)(m / (m + 2.0)), x);
}

// fastTanh of both lanes, with the same result bit for bit (NaN stays NaN): the same double
// steps run in a two-lane double vector, and the branch for large arguments becomes a clamp.
inline StereoFrame fastTanh(StereoFrame x) noexcept
{
#if QO_STEREO_FRAME_SSE2
    const auto& c = detail::pairTanhConstants;
    const __m128 signBit = _mm_load_ps(c.signBit);
    // tanh(9.1) already rounds to 1 in float, so clamping there gives the scalar version's
    // exact 1 beyond it without a select. The operand order lets NaN through.
    const __m128 a = _mm_min_ps(_mm_load_ps(c.limit), _mm_andnot_ps(signBit, x.v));

    const __m128d y = _mm_mul_pd(_mm_load_pd(c.two), _mm_cvtps_pd(a));
    const __m128d shifted = _mm_add_pd(_mm_mul_pd(y, _mm_load_pd(c.indexScale)), _mm_load_pd(c.shift));
    const __m128i n = _mm_castpd_si128(shifted);
    const __m128d r =
        _mm_sub_pd(y, _mm_mul_pd(_mm_sub_pd(shifted, _mm_load_pd(c.shift)), _mm_load_pd(c.step)));
    __m128d q = _mm_add_pd(_mm_load_pd(c.c24), _mm_mul_pd(r, _mm_load_pd(c.c120)));
    q = _mm_add_pd(_mm_load_pd(c.c6), _mm_mul_pd(r, q));
    q = _mm_add_pd(_mm_load_pd(c.c2), _mm_mul_pd(r, q));
    q = _mm_add_pd(_mm_load_pd(c.c1), _mm_mul_pd(r, q));
    q = _mm_mul_pd(r, q);

    const __m128i exponentBits = _mm_slli_epi64(
        _mm_add_epi64(_mm_and_si128(_mm_srli_epi64(n, 5), _mm_load_si128((const __m128i*)c.exponentMask)),
                      _mm_load_si128((const __m128i*)c.bias)),
        52);
    const int low = _mm_cvtsi128_si32(n) & 31;
    const int high = _mm_cvtsi128_si32(_mm_srli_si128(n, 8)) & 31;
    const __m128d table = _mm_setr_pd(detail::tanhPowersOfTwo[low], detail::tanhPowersOfTwo[high]);
    const __m128d scale = _mm_mul_pd(_mm_castsi128_pd(exponentBits), table);
    const __m128d m = _mm_add_pd(_mm_mul_pd(scale, q), _mm_sub_pd(scale, _mm_load_pd(c.c1)));
    const __m128 magnitude = _mm_cvtpd_ps(_mm_div_pd(m, _mm_add_pd(m, _mm_load_pd(c.two))));
    return {_mm_or_ps(magnitude, _mm_and_ps(signBit, x.v))};
#else
    return StereoFrame::of(fastTanh(x.left()), fastTanh(x.right()));
#endif
}

} // namespace qo::core
