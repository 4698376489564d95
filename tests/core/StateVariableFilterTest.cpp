/*
 * Measures the filter's response with sine waves and compares its block form with its
 * sample-by-sample form. The response tests set the public settings, then let a helper prepare the
 * filter, run one second of sound through it and return the level in dB. The cascade test drives
 * two pairs of filters with the same input, one pair through processSample and the other through
 * the four-frame block, and keeps the largest difference.
 */
#include "core/StateVariableFilter.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

using qo::core::StateVariableFilter;

namespace
{
// Level in dB of a sine after the filter has settled.
double gainDb(StateVariableFilter& filter, double frequencyHz, double rate = 48000.0)
{
    // Called after the settings are made, at the start of each measurement, so one filter can be
    // measured at several frequencies in a row.
    filter.prepare(rate);
    double peak = 0.0;
    const int n = (int)rate;
    for (int i = 0; i < n; ++i)
    {
        const float x = (float)std::sin(2.0 * 3.14159265358979 * frequencyHz * i / rate);
        const float y = filter.processSample(0, x);
        // The first half second is left out, so neither the start-up transient nor what an earlier
        // measurement left behind counts. The input peaks at 1, so the output peak is the gain
        // itself. At 5000 Hz and 48 kHz the samples lie 7.5 degrees apart, which misses the true
        // peak by at most 0.02 dB.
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
        // At the cut-off a second-order low-pass or high-pass has a gain equal to q, and 20
        // log10(0.7071) is -3.01 dB.
        filter.q = 0.7071f;
        EXPECT_NEAR(gainDb(filter, c.passHz), 0.0, 0.1) << c.type;
        EXPECT_NEAR(gainDb(filter, c.cutoffHz), -3.0, 0.2) << c.type;
        // The stop frequency lies a factor of ten beyond the cut-off. Twelve decibels per octave
        // make about 40 dB over that distance, so the limit leaves 2 dB of room.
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
    // Far below the centre the bell must leave the level alone, which tells it apart from a plain
    // gain of 6 dB.
    EXPECT_NEAR(gainDb(filter, 20.0), 0.0, 0.1);
}

TEST(StateVariableFilter, ChannelsBeyondTwoPassThrough)
{
    StateVariableFilter filter;
    filter.prepare(48000.0);
    // Exact equality, because a channel index past the first two must return the sample untouched,
    // not merely filtered by little.
    EXPECT_EQ(filter.processSample(2, 0.3f), 0.3f);
}

// The block cascade steps a low-pass and a high-pass four frames at a time: its results, and
// the states it hands back (which processSample then carries on from), are those of the two
// filters in turn up to rounding. Low cut-offs at high rates put the poles closest to 1,
// where weights rounded to float would shift the response most.
TEST(StateVariableFilter, CascadeBlockMatchesTheTwoFiltersInTurn)
{
    using qo::core::Float4;
    using qo::core::StereoFrame;
    struct Setting
    {
        double rate;
        float lowPassHz, highPassHz;
    };
    for (const auto [rate, lowPassHz, highPassHz] :
         {Setting{48000.0, 3000.0f, 100.0f}, Setting{192000.0, 5.0f, 100.0f},
          Setting{44100.0, 21600.0f, 100.0f}, Setting{8000.0, 3900.0f, 20.0f}})
    {
        // Index 0 is the reference, run through processSample alone; index 1 goes through the
        // block.
        StateVariableFilter low[2], high[2];
        for (auto* filter : {&low[0], &low[1]})
            filter->type = StateVariableFilter::lowPass, filter->cutoff = lowPassHz;
        for (auto* filter : {&high[0], &high[1]})
            filter->type = StateVariableFilter::highPass, filter->cutoff = highPassHz;
        for (auto* filter : {&low[0], &low[1], &high[0], &high[1]})
            filter->q = 0.7071f, filter->prepare(rate);
        StateVariableFilter::CascadeBlock block;
        // The settings stay fixed for the whole run, so one update after prepare is enough for all
        // the blocks.
        block.update(low[1], high[1]);

        float worst = 0.0f;
        int t = 0;
        // Runs of blocks, each followed by a frame through processSample on the handed-back
        // states.
        for (int run = 0; run < 2000; ++run)
        {
            StereoFrame x[9], expected[9];
            for (int j = 0; j < 9; ++j, ++t)
            {
                // An impulse every 700 frames excites the whole spectrum on the left, and the
                // right channel gets a different signal, so swapped channels would show. t runs on
                // across the runs to keep the input continuous.
                x[j] = StereoFrame::of(std::sin(0.3f * (float)t) + (t % 700 == 0 ? 1.0f : 0.0f),
                                       0.5f * std::cos(0.05f * (float)t));
                expected[j] =
                    StereoFrame::of(high[0].processSample(0, low[0].processSample(0, x[j].left())),
                                    high[0].processSample(1, low[0].processSample(1, x[j].right())));
            }
            StereoFrame actual[9];
            auto steps = block.start(low[1], high[1]);
            for (int j = 0; j < 8; j += 4)
            {
                Float4 out01, out23;
                steps.step(Float4::of(x[j], x[j + 1]), Float4::of(x[j + 2], x[j + 3]), out01, out23);
                actual[j] = out01.first(), actual[j + 1] = out01.second();
                actual[j + 2] = out23.first(), actual[j + 3] = out23.second();
            }
            // Writes the states back into the two filters. Without it the ninth frame and the next
            // run would start from old states and drift from the reference.
            StateVariableFilter::CascadeBlock::end(steps, low[1], high[1]);
            actual[8] = StereoFrame::of(high[1].processSample(0, low[1].processSample(0, x[8].left())),
                                        high[1].processSample(1, low[1].processSample(1, x[8].right())));
            for (int j = 0; j < 9; ++j)
                worst = std::max({worst, std::abs(actual[j].left() - expected[j].left()),
                                  std::abs(actual[j].right() - expected[j].right())});
        }
        EXPECT_LT(worst, 2.0e-6f) << rate << " Hz, " << lowPassHz << " / " << highPassHz;
    }
}
