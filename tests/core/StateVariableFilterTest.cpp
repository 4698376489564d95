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

TEST(StateVariableFilter, LowPassPassesBelowAndCutsAboveCutoff)
{
    StateVariableFilter filter;
    filter.type = StateVariableFilter::lowPass;
    filter.cutoff = 1000.0f;
    filter.q = 0.7071f;
    EXPECT_NEAR(gainDb(filter, 100.0), 0.0, 0.1);
    EXPECT_NEAR(gainDb(filter, 1000.0), -3.0, 0.2);
    EXPECT_LT(gainDb(filter, 10000.0), -38.0);
}

TEST(StateVariableFilter, HighPassCutsBelowCutoff)
{
    StateVariableFilter filter;
    filter.type = StateVariableFilter::highPass;
    filter.cutoff = 100.0f;
    filter.q = 0.7071f;
    EXPECT_NEAR(gainDb(filter, 5000.0), 0.0, 0.1);
    EXPECT_NEAR(gainDb(filter, 100.0), -3.0, 0.2);
    EXPECT_LT(gainDb(filter, 10.0), -38.0);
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
