#include "core/FadingDelayLine.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

using qo::core::FadingDelayLine;

namespace
{
// A line at 48 kHz whose start-up move from 4 samples to the target has finished.
class FadingDelayLineTest : public testing::Test
{
protected:
    void settleAt(float delay)
    {
        line.prepare(48000.0, 2.6);
        line.targetDelay = delay;
        for (int i = 0; i < 2400 + 16; ++i)
        {
            line.write(0.0f);
            line.read();
        }
        ASSERT_FALSE(line.isFading());
        ASSERT_FLOAT_EQ(line.getCurrentDelay(), delay);
    }

    // Writes an impulse, then silence; returns the index at which the output peaks.
    int impulseArrival(int samples)
    {
        int best = -1;
        float bestValue = 0.0f;
        for (int i = 0; i < samples; ++i)
        {
            line.write(i == 0 ? 1.0f : 0.0f);
            const float y = line.read();
            if (std::abs(y) > bestValue)
                bestValue = std::abs(y), best = i;
        }
        return best;
    }

    FadingDelayLine line;
};
} // namespace

TEST_F(FadingDelayLineTest, PreparedSizesFollowTheRate)
{
    line.prepare(48000.0, 2.6);
    EXPECT_EQ(line.getSize(), 124808);
    EXPECT_EQ(line.getFadeLength(), 2400);

    line.prepare(8.0, 0.1);
    EXPECT_EQ(line.getSize(), 16);
    EXPECT_EQ(line.getFadeLength(), 1);
}

TEST_F(FadingDelayLineTest, IntegerDelayReturnsTheSampleWrittenThatManyCallsEarlier)
{
    settleAt(480.0f);
    EXPECT_EQ(impulseArrival(1000), 480);
}

TEST_F(FadingDelayLineTest, DelayBelowOneReadsAtOne)
{
    settleAt(1.0f);
    line.targetDelay = 0.2f;
    EXPECT_EQ(impulseArrival(10), 1);
}

TEST_F(FadingDelayLineTest, TargetChangeOfTwoSamplesGlidesOverFourSamples)
{
    settleAt(100.0f);
    line.targetDelay = 102.0f;
    const float expected[] = {100.5f, 101.0f, 101.5f, 102.0f, 102.0f};
    for (float delay : expected)
    {
        line.write(0.0f);
        line.read();
        EXPECT_FALSE(line.isFading());
        EXPECT_FLOAT_EQ(line.getCurrentDelay(), delay);
    }
}

TEST_F(FadingDelayLineTest, TargetChangeAboveTwoSamplesCrossFades)
{
    settleAt(100.0f);
    line.targetDelay = 102.01f;
    int fadeSamples = 0;
    do
    {
        line.write(0.0f);
        line.read();
        ++fadeSamples;
    } while (line.isFading() && fadeSamples < 10000);
    EXPECT_EQ(fadeSamples, 2400);
    EXPECT_FLOAT_EQ(line.getCurrentDelay(), 102.01f);
}

TEST_F(FadingDelayLineTest, TargetsArrivingMidFadeApplyOnlyTheLatestAfterwards)
{
    settleAt(100.0f);
    line.targetDelay = 200.0f;
    int n = 0;
    for (; n < 100; ++n)
        line.write(0.0f), line.read();
    line.targetDelay = 300.0f;
    line.write(0.0f), line.read(), ++n;
    line.targetDelay = 400.0f;
    for (; n < 2400; ++n)
        line.write(0.0f), line.read();

    // The first fade has ended and the second, to the latest target, has begun at once.
    EXPECT_TRUE(line.isFading());
    EXPECT_FLOAT_EQ(line.getCurrentDelay(), 400.0f);
    for (int i = 0; i < 2400; ++i)
        line.write(0.0f), line.read();
    EXPECT_FALSE(line.isFading());
}

TEST_F(FadingDelayLineTest, CrossFadeKeepsEqualPowerWithoutClicks)
{
    settleAt(100.0f);
    // A sine through a delay jump: the output never exceeds the input level by much.
    line.targetDelay = 3000.0f;
    float peak = 0.0f;
    for (int i = 0; i < 4800; ++i)
    {
        line.write(std::sin(0.01f * (float)i));
        peak = std::max(peak, std::abs(line.read()));
    }
    EXPECT_LT(peak, 1.42f);
}

TEST(FadingDelayLine, UnpreparedLineReadsSilence)
{
    FadingDelayLine line;
    line.write(1.0f);
    EXPECT_EQ(line.read(), 0.0f);
}

namespace
{
using qo::core::StereoDelayLine;
using qo::core::StereoFrame;

// Drives a run with its reads as far ahead of its writes as readAheadLimit() allows, writing
// two frames at once wherever the run hands out room for both. Returns the frames read, one
// per frame written.
template <typename Run>
std::vector<StereoFrame> readAhead(Run& run, const std::vector<StereoFrame>& input)
{
    const int n = (int)input.size();
    const int ahead = run.readAheadLimit();
    std::vector<StereoFrame> out;
    for (int written = 0; written < n || (int)out.size() < n;)
    {
        for (int r = (int)out.size(); r < n && r <= written + ahead; r = (int)out.size())
            out.push_back(run.read());
        for (const int end = std::min(n, written + 4); written < end;)
        {
            if (float* to = written + 1 < end ? run.takeWrites(2) : nullptr)
            {
                input[(size_t)written].store(to), input[(size_t)written + 1].store(to + 2);
                written += 2;
            }
            else
                run.write(input[(size_t)written++]);
        }
    }
    return out;
}
} // namespace

// Runs may read ahead of their writes by up to two frames less than the delay, and write
// several frames at once; they must read what writing and then reading frame by frame reads,
// across the end of the line and through a fade.
TEST(StereoDelayLine, RunsReadingAheadMatchFrameByFrameReads)
{
    for (const float delay : {3.0f, 10.0f, 13.25f, 30.5f})
    {
        StereoDelayLine single, runs;
        // 38 frames, fades of 50.
        for (auto* line : {&single, &runs})
        {
            line->prepare(1000.0, 0.03);
            line->targetDelay = delay;
            for (int i = 0; i < 60; ++i)
                line->write(StereoFrame::all(0.0f)), line->read();
        }

        int t = 0;
        const auto compare = [&](const std::vector<StereoFrame>& input, const std::vector<StereoFrame>& read)
        {
            for (size_t i = 0; i < input.size(); ++i, ++t)
            {
                single.write(input[i]);
                const StereoFrame expected = single.read();
                EXPECT_EQ(read[i].left(), expected.left()) << delay << " " << t;
                EXPECT_EQ(read[i].right(), expected.right()) << delay << " " << t;
            }
        };
        const auto signal = [&t](int n)
        {
            std::vector<StereoFrame> x;
            for (int i = 0; i < n; ++i)
                x.push_back(
                    StereoFrame::of(std::sin(0.7f * (float)(t + i)), std::cos(0.2f * (float)(t + i))));
            return x;
        };

        for (const int n : {81, 2, 1, 39})
        {
            const auto input = signal(n);
            auto run = runs.startSteadyRun();
            const auto read = readAhead(run, input);
            runs.endSteadyRun(run);
            compare(input, read);
        }

        single.targetDelay = runs.targetDelay = delay > 16.0f ? delay - 8.0f : delay + 8.0f;
        single.write(StereoFrame::all(0.5f)), runs.write(StereoFrame::all(0.5f));
        EXPECT_EQ(single.read().left(), runs.read().left());
        ASSERT_TRUE(runs.isFading());
        const auto input = signal(runs.fadeSamplesLeft());
        auto run = runs.startFadeRun();
        const auto read = readAhead(run, input);
        runs.endFadeRun(run);
        compare(input, read);
        EXPECT_FALSE(runs.isFading());
    }
}
