#include "core/FastTanh.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>

namespace
{
// Position of a float on the number line, so that the difference of two is their ulp distance.
int64_t ordinal(float f)
{
    int32_t bits;
    std::memcpy(&bits, &f, sizeof bits);
    return bits < 0 ? (int64_t)std::numeric_limits<int32_t>::min() - bits : bits;
}
} // namespace

TEST(FastTanh, StaysWithinTwoUlpOfTanhOverTheWholeFloatRange)
{
    int64_t worst = 0;
    float worstAt = 0.0f;
    for (uint32_t bits = 0; bits < 0x7f800000u; bits += 1021)
    {
        float x;
        std::memcpy(&x, &bits, sizeof x);
        for (const float v : {x, -x})
        {
            const auto distance =
                std::abs(ordinal((float)std::tanh((double)v)) - ordinal(qo::core::fastTanh(v)));
            if (distance > worst)
                worst = distance, worstAt = v;
        }
    }
    EXPECT_LE(worst, 2) << "at " << worstAt;
}

TEST(FastTanh, HandlesSpecialValuesLikeTanh)
{
    const float inf = std::numeric_limits<float>::infinity();
    EXPECT_EQ(qo::core::fastTanh(inf), 1.0f);
    EXPECT_EQ(qo::core::fastTanh(-inf), -1.0f);
    EXPECT_EQ(qo::core::fastTanh(1.0e30f), 1.0f);
    EXPECT_TRUE(std::signbit(qo::core::fastTanh(-0.0f)));
    EXPECT_TRUE(std::isnan(qo::core::fastTanh(std::numeric_limits<float>::quiet_NaN())));
    const float denormal = std::numeric_limits<float>::denorm_min();
    EXPECT_EQ(qo::core::fastTanh(denormal), denormal);
}
