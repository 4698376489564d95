#include "core/StateVariableFilter.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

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

// The cascade steps a low-pass and a high-pass side by side, one frame apart: its results,
// and the states it hands back for the next run, are those of the two filters in turn.
TEST(StateVariableFilter, CascadeRunMatchesTheTwoFiltersInTurn)
{
    using qo::core::Float4;
    using qo::core::StereoFrame;
    StateVariableFilter low[2], high[2];
    for (auto* filter : {&low[0], &low[1]})
        filter->type = StateVariableFilter::lowPass, filter->cutoff = 3000.0f;
    for (auto* filter : {&high[0], &high[1]})
        filter->type = StateVariableFilter::highPass, filter->cutoff = 100.0f;
    for (auto* filter : {&low[0], &low[1], &high[0], &high[1]})
        filter->q = 0.7071f, filter->prepare(48000.0);

    int t = 0;
    for (const int n : {11, 1, 2, 40})
    {
        std::vector<StereoFrame> x, expected, actual;
        for (int j = 0; j < n; ++j, ++t)
        {
            x.push_back(StereoFrame::of(std::sin(0.3f * (float)t), 0.5f * std::cos(0.05f * (float)t)));
            expected.push_back(
                StereoFrame::of(high[0].processSample(0, low[0].processSample(0, x.back().left())),
                                high[0].processSample(1, low[0].processSample(1, x.back().right()))));
        }

        auto run = StateVariableFilter::startCascadeRun(low[1], high[1]);
        run.start(x[0]);
        int j = 0;
        for (; j + 2 < n; j += 2)
        {
            const Float4 y = run.stepPair(Float4::of(x[(size_t)j + 1], x[(size_t)j + 2]));
            actual.push_back(y.first()), actual.push_back(y.second());
        }
        for (; j + 1 < n; ++j)
            actual.push_back(run.step(x[(size_t)j + 1]));
        actual.push_back(run.finish());
        StateVariableFilter::endCascadeRun(run, low[1], high[1]);

        for (int k = 0; k < n; ++k)
        {
            EXPECT_EQ(actual[(size_t)k].left(), expected[(size_t)k].left()) << n << " " << k;
            EXPECT_EQ(actual[(size_t)k].right(), expected[(size_t)k].right()) << n << " " << k;
        }
    }
}
