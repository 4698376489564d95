#include "core/FadingDelayLine.h"

#include <gtest/gtest.h>

#include <cmath>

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
