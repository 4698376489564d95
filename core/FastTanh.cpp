/*
 * Builds the two tables that the SSE and AVX2 tanh steps read, each scalar repeated once per lane;
 * without SSE2 nothing is defined here.
 */
#include "core/FastTanh.h"

namespace qo::core::detail
{

#if QO_SIMD_SSE2
namespace
{
template <std::size_t lanes>
constexpr TanhConstants<lanes> makeTanhConstants()
{
    TanhConstants<lanes> c{};
    for (std::size_t i = 0; i < lanes; ++i)
    {
        c.signBit[i] = -0.0f;
        c.limit[i] = limit;
        c.twoOverLn2[i] = 2.0f / ln2High;
        c.shift[i] = roundingShift;
        c.ln2High[i] = ln2High;
        c.ln2Low[i] = ln2Low;
        c.two[i] = 2.0f;
        c.one[i] = 1.0f;
        c.c2[i] = 0.5f;
        c.c3[i] = 1.0f / 6;
        c.c4[i] = 1.0f / 24;
        c.c5[i] = 1.0f / 120;
        c.c6[i] = 1.0f / 720;
        c.c7[i] = 1.0f / 5040;
        // These are the bits of 1.0f; adding n << 23 gives 2^n, so n = 3 yields 130 << 23, which
        // is 8.0f.
        c.exponentBias[i] = 127 << 23;
    }
    return c;
}
} // namespace

const TanhConstants<4> pairTanhConstants = makeTanhConstants<4>();
const TanhConstants<8> wideTanhConstants = makeTanhConstants<8>();
#endif

} // namespace qo::core::detail
