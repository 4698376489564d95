#include "core/StateVariableFilter.h"

#include <gtest/gtest.h>

#include <cmath>

using qo::core::StateVariableFilter;

namespace
{
// Level in dB of a sine after the filter has settled.
double gainDb(StateVariableFilter& filter, double frequencyHz, double rate = 48000.0)
{
    filter.prepare(rate);
    double peak = 0.0;
    const int n = (int)rate;
    for (int i = 0; i < n; ++i)
    {
        const float x = (float)std::sin(2.0 * 3.14159265358979 * frequencyHz * i / rate);
        const float y = filter.processSample(0, x);
        if (i > n / 2)
            peak = std::max(peak, (double)std::abs(y));
    }
    return 20.0 * std::log10(peak);
}
} // namespace

TEST(StateVariableFilter, PassesTheBandAndFallsTwelveDecibelsPerOctaveOutside)
{
    const struct
    {
        StateVariableFilter::Type type;
        float cutoffHz;
        double passHz, stopHz;
    } cases[] = {{StateVariableFilter::lowPass, 1000.0f, 100.0, 10000.0},
                 {StateVariableFilter::highPass, 100.0f, 5000.0, 10.0}};
    for (const auto& c : cases)
    {
        StateVariableFilter filter;
        filter.type = c.type;
        filter.cutoff = c.cutoffHz;
        filter.q = 0.7071f;
        EXPECT_NEAR(gainDb(filter, c.passHz), 0.0, 0.1) << c.type;
        EXPECT_NEAR(gainDb(filter, c.cutoffHz), -3.0, 0.2) << c.type;
        EXPECT_LT(gainDb(filter, c.stopHz), -38.0) << c.type;
    }
}

TEST(StateVariableFilter, BellBoostsAtCutoffByItsGain)
{
    StateVariableFilter filter;
    filter.type = StateVariableFilter::bell;
    filter.cutoff = 1000.0f;
    filter.q = 1.0f;
    filter.gainDb = 6.0f;
    EXPECT_NEAR(gainDb(filter, 1000.0), 6.0, 0.1);
    EXPECT_NEAR(gainDb(filter, 20.0), 0.0, 0.1);
}

TEST(StateVariableFilter, ChannelsBeyondTwoPassThrough)
{
    StateVariableFilter filter;
    filter.prepare(48000.0);
    EXPECT_EQ(filter.processSample(2, 0.3f), 0.3f);
}
