/*
 * Measures the scalar fastTanh and the vector forms against the standard library's tanh. Each form
 * is wrapped as a plain function from float to float, and tanhVersions gathers the wrappers, so
 * both tests run the same loop over every form this processor can execute. The vector wrappers
 * fill all lanes with one value and hand back the last lane.
 */
#include "core/FastTanh.h"
#include "core/CpuFeatures.h"
#include "core/Float4.h"
#include "core/Float4x2.h"
#include "core/Float8.h"
#include "core/StereoFrame.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <utility>
#include <vector>

namespace
{
// Position of a float on the number line, so that the difference of two is their ulp distance.
int64_t ordinal(float f)
{
    int32_t bits;
    std::memcpy(&bits, &f, sizeof bits);
    // Negative floats have the sign bit set and grow downwards, so their bits are mirrored: -0.0f
    // maps to 0 like +0.0f, and the smallest negative denormal to -1.
    return bits < 0 ? (int64_t)std::numeric_limits<int32_t>::min() - bits : bits;
}

float scalarTanh(float x)
{
    return qo::core::fastTanh(x);
}

// Each vector type's tanh, the value in every lane and the lane that comes out checked against
// the others.
template <typename V>
float laneTanh(float x)
{
    float in[2 * V::frames], out[2 * V::frames];
    std::fill(std::begin(in), std::end(in), x);
    qo::core::fastTanh(V::load(in)).store(out);
    // Bits are compared, not values, so lanes holding the same NaN agree and zeros of different
    // sign do not.
    for (const float lane : out)
        EXPECT_TRUE(std::memcmp(&lane, &out[0], sizeof lane) == 0) << x;
    return out[2 * V::frames - 1];
}

#if QO_SIMD_AVX2
QO_AVX2_FUNCTION float wideTanh(float x)
{
    float in[8], out[8];
    std::fill(std::begin(in), std::end(in), x);
    qo::core::fastTanh(qo::core::Float8::load(in)).store(out);
    return out[7];
}
#endif

// The scalar tanh and each vector type's, the AVX2 one where this processor runs it.
std::vector<std::pair<const char*, float (*)(float)>> tanhVersions()
{
    std::vector<std::pair<const char*, float (*)(float)>> versions{
        {"scalar", scalarTanh},
        {"StereoFrame", laneTanh<qo::core::StereoFrame>},
        {"Float4", laneTanh<qo::core::Float4>},
        {"Float4x2", laneTanh<qo::core::Float4x2>}};
#if QO_SIMD_AVX2
    // Asked at run time, since a build with AVX2 code may start on a processor that cannot execute
    // it.
    if (qo::core::hasWideVectors())
        versions.emplace_back("Float8", wideTanh);
#endif
    return versions;
}
} // namespace

TEST(FastTanh, StaysWithinTwoUlpOfTanhOverTheWholeFloatRange)
{
    for (const auto& [name, tanh] : tanhVersions())
    {
        int64_t worst = 0;
        float worstAt = 0.0f;
        // The bound is infinity's bit pattern, so every sample is finite; the odd step varies the
        // low mantissa bits and leaves about 2.1 million values, each tried with both signs.
        for (uint32_t bits = 0; bits < 0x7f800000u; bits += 1021)
        {
            float x;
            std::memcpy(&x, &bits, sizeof x);
            for (const float v : {x, -x})
            {
                const auto distance = std::abs(ordinal((float)std::tanh((double)v)) - ordinal(tanh(v)));
                if (distance > worst)
                    worst = distance, worstAt = v;
            }
        }
        EXPECT_LE(worst, 2) << name << " at " << worstAt;
    }
}

TEST(FastTanh, HandlesSpecialValuesLikeTanh)
{
    const float inf = std::numeric_limits<float>::infinity();
    const float denormal = std::numeric_limits<float>::denorm_min();
    for (const auto& [name, tanh] : tanhVersions())
    {
        EXPECT_EQ(tanh(inf), 1.0f) << name;
        EXPECT_EQ(tanh(-inf), -1.0f) << name;
        EXPECT_EQ(tanh(1.0e30f), 1.0f) << name;
        EXPECT_TRUE(std::signbit(tanh(-0.0f))) << name;
        EXPECT_TRUE(std::isnan(tanh(std::numeric_limits<float>::quiet_NaN()))) << name;
        // Fails if denormals are flushed to zero.
        EXPECT_EQ(tanh(denormal), denormal) << name;
    }
}
