#include "core/StateVariableFilter.h"

#include "core/CpuFeatures.h"
#include "plugins/qodelay/FeedbackLoop.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <utility>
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

namespace
{
using qo::core::StereoFrame;

// Two runs of the cascade's steps of V's frames over x (interleaved frames), the states handed
// back after each step; returns the outputs.
template <typename V>
void cascadeSteps(const qo::plugins::qodelay::LoopParts& parts, const float* x, float* y, int frames)
{
    auto run = qo::plugins::qodelay::baseline::CascadeRun<V>::start(parts);
    for (int j = 0; j < frames; j += V::frames)
        run.step(V::load(x + 2 * j)).store(y + 2 * j);
    run.end(parts);
}

#if QO_SIMD_AVX2
QO_AVX2_FUNCTION void wideCascadeSteps(const qo::plugins::qodelay::LoopParts& parts, const float* x, float* y,
                                       int frames)
{
    auto run = qo::plugins::qodelay::avx2::CascadeRun<qo::core::Float8>::start(parts);
    for (int j = 0; j < frames; j += 4)
        run.step(qo::core::Float8::load(x + 2 * j)).store(y + 2 * j);
    run.end(parts);
}
#endif
} // namespace

// The cascade steps a low-pass and a high-pass one or four frames at a time: its results,
// and the states it hands back (which processSample then carries on from), are those of the two
// filters in turn up to rounding. Low cut-offs at high rates put the poles closest to 1, where
// weights rounded to float would shift the response most.
TEST(StateVariableFilter, CascadeMatchesTheTwoFiltersInTurnAtEveryWidth)
{
    using Steps = void (*)(const qo::plugins::qodelay::LoopParts&, const float*, float*, int);
    std::vector<std::pair<int, Steps>> widths{{1, cascadeSteps<StereoFrame>},
                                              {4, cascadeSteps<qo::core::Float4x2>}};
#if QO_SIMD_AVX2
    if (qo::core::hasWideVectors())
        widths.emplace_back(4, wideCascadeSteps);
#endif
    struct Setting
    {
        double rate;
        float lowPassHz, highPassHz;
    };
    for (const auto& [frames, steps] : widths)
        for (const auto [rate, lowPassHz, highPassHz] :
             {Setting{48000.0, 3000.0f, 100.0f}, Setting{192000.0, 5.0f, 100.0f},
              Setting{44100.0, 21600.0f, 100.0f}, Setting{8000.0, 3900.0f, 20.0f}})
        {
            StateVariableFilter low[2], high[2];
            for (auto* filter : {&low[0], &low[1]})
                filter->type = StateVariableFilter::lowPass, filter->cutoff = lowPassHz;
            for (auto* filter : {&high[0], &high[1]})
                filter->type = StateVariableFilter::highPass, filter->cutoff = highPassHz;
            for (auto* filter : {&low[0], &low[1], &high[0], &high[1]})
                filter->q = 0.7071f, filter->prepare(rate);
            StateVariableFilter::Cascade cascade;
            cascade.update(low[1], high[1]);
            float lastLeft = 0.0f, lastRight = 0.0f;
            const float plainTanh = 1.0f;
            const qo::plugins::qodelay::LoopParts parts{low[1],    high[1],  cascade,  plainTanh,
                                                        plainTanh, lastLeft, lastRight};

            float worst = 0.0f;
            int t = 0;
            // Runs of steps, each followed by a frame through processSample on the handed-back
            // states.
            for (int run = 0; run < 2000; ++run)
            {
                const int n = 2 * frames;
                float x[2 * 9], y[2 * 9], expected[2 * 9];
                for (int j = 0; j <= n; ++j, ++t)
                {
                    x[2 * j] = std::sin(0.3f * (float)t) + (t % 700 == 0 ? 1.0f : 0.0f);
                    x[2 * j + 1] = 0.5f * std::cos(0.05f * (float)t);
                    for (int c = 0; c < 2; ++c)
                        expected[2 * j + c] = high[0].processSample(c, low[0].processSample(c, x[2 * j + c]));
                }
                steps(parts, x, y, n);
                for (int c = 0; c < 2; ++c)
                    y[2 * n + c] = high[1].processSample(c, low[1].processSample(c, x[2 * n + c]));
                for (int j = 0; j < 2 * (n + 1); ++j)
                    worst = std::max(worst, std::abs(y[j] - expected[j]));
            }
            EXPECT_LT(worst, 2.0e-6f)
                << frames << " frames a step, " << rate << " Hz, " << lowPassHz << " / " << highPassHz;
        }
}
