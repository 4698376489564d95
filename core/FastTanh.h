#pragma once

#include <cmath>
#include <cstdint>
#include <cstring>

namespace qo::core
{

// tanh for the audio path: within one ulp of std::tanh over the whole float range, and
// about twice as fast as the C library's tanhf. Evaluated in double as
// tanh|x| = m / (m + 2) with m = e^(2|x|) - 1, where e^y = 2^(n/32) * e^r, |r| <= ln 2 / 64:
// 2^(j/32) comes from a table and e^r - 1 from its Taylor series to r^5 (truncation below
// 1e-12 relative). Forming m without subtracting two nearly equal numbers keeps small
// arguments exact. NaN passes through.
inline float fastTanh(float x) noexcept
{
    static constexpr double powersOfTwo[32] = {
    0x1.0000000000000p+0,
    0x1.059b0d3158574p+0,
    0x1.0b5586cf9890fp+0,
    0x1.11301d0125b51p+0,
    0x1.172b83c7d517bp+0,
    0x1.1d4873168b9aap+0,
    0x1.2387a6e756238p+0,
    0x1.29e9df51fdee1p+0,
    0x1.306fe0a31b715p+0,
    0x1.371a7373aa9cbp+0,
    0x1.3dea64c123422p+0,
    0x1.44e086061892dp+0,
    0x1.4bfdad5362a27p+0,
    0x1.5342b569d4f82p+0,
    0x1.5ab07dd485429p+0,
    0x1.6247eb03a5585p+0,
    0x1.6a09e667f3bcdp+0,
    0x1.71f75e8ec5f74p+0,
    0x1.7a11473eb0187p+0,
    0x1.82589994cce13p+0,
    0x1.8ace5422aa0dbp+0,
    0x1.93737b0cdc5e5p+0,
    0x1.9c49182a3f090p+0,
    0x1.a5503b23e255dp+0,
    0x1.ae89f995ad3adp+0,
    0x1.b7f76f2fb5e47p+0,
    0x1.c199bdd85529cp+0,
    0x1.cb720dcef9069p+0,
    0x1.d5818dcfba487p+0,
    0x1.dfc97337b9b5fp+0,
    0x1.ea4afa2a490dap+0,
    0x1.f50765b6e4540p+0,
    };
    constexpr double ln2 = 0.6931471805599453;
    // Adding 1.5 * 2^52 rounds to an integer held in the low mantissa bits.
    constexpr double roundingShift = 0x1.8p52;

    const float a = std::fabs(x);
    // Beyond 9.1, tanh rounds to 1 in float.
    if (!(a < 9.1f))
        return a > 0.0f ? std::copysign(1.0f, x) : x;

    const double y = 2.0 * (double) a;
    const double shifted = y * (32.0 / ln2) + roundingShift;
    uint64_t n;
    std::memcpy(&n, &shifted, sizeof n);
    const double r = y - (shifted - roundingShift) * (ln2 / 32.0);
    const double q = r * (1.0 + r * (1.0 / 2 + r * (1.0 / 6 + r * (1.0 / 24 + r * (1.0 / 120)))));

    const uint64_t exponentBits = (((n >> 5) & 0xfff) + 1023) << 52;
    double twoToK;
    std::memcpy(&twoToK, &exponentBits, sizeof twoToK);
    const double scale = twoToK * powersOfTwo[n & 31];
    const double m = scale * q + (scale - 1.0);
    return std::copysign((float) (m / (m + 2.0)), x);
}

} // namespace qo::core
