#include "core/LevelMeter.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>

using qo::core::LevelMeter;

namespace
{
juce::AudioBuffer<float> blockWith(float left, float right, int samples = 64)
{
    juce::AudioBuffer<float> buffer(2, samples);
    buffer.clear();
    buffer.setSample(0, samples / 2, left);
    buffer.setSample(1, samples / 2, right);
    return buffer;
}
} // namespace

TEST(LevelMeter, StoresPeakAndRmsUntilTheReaderTakesThem)
{
    LevelMeter meter;
    meter.measure(blockWith(0.5f, -0.25f, 4));
    meter.measure(blockWith(0.1f, 0.1f, 4));

    EXPECT_FLOAT_EQ(meter.takePeak(0), 0.5f);
    EXPECT_FLOAT_EQ(meter.takePeak(1), 0.25f);
    EXPECT_FLOAT_EQ(meter.takeRms(0), 0.25f); // sqrt(0.25 / 4)
    EXPECT_FLOAT_EQ(meter.takePeak(0), 0.0f);
    EXPECT_FALSE(meter.isClipped());
}

TEST(LevelMeter, TheRmsIsTheLoudestBlocksToTheBit)
{
    // Blocks of 3, 8 and 1 frames; the first has the largest RMS, the second the largest peak.
    // The reading is that block's root of its mean square, in double, as if taken on the spot;
    // a lone frame's RMS is its magnitude.
    LevelMeter meter;
    const auto constantBlock = [](float value, int samples)
    {
        juce::AudioBuffer<float> buffer(2, samples);
        for (int c = 0; c < 2; ++c)
            juce::FloatVectorOperations::fill(buffer.getWritePointer(c), c == 0 ? value : -value, samples);
        return buffer;
    };
    meter.measure(constantBlock(0.3f, 3));
    meter.measure(blockWith(0.5f, -0.5f, 8));
    meter.measure(constantBlock(0.25f, 1));
    const double square = (double)0.3f * 0.3f;
    const float expected = (float)std::sqrt((square + square + square) / 3);
    for (int c = 0; c < 2; ++c)
    {
        EXPECT_EQ(meter.peekRms(c), expected);
        EXPECT_EQ(meter.takeRms(c), expected);
        EXPECT_EQ(meter.takeRms(c), 0.0f);
        EXPECT_EQ(meter.takePeak(c), 0.5f);
    }
    meter.measure(constantBlock(-0.7f, 1));
    EXPECT_EQ(meter.takeRms(0), 0.7f);
}

TEST(LevelMeter, SilentBlockLeavesStoredValuesUnchanged)
{
    LevelMeter meter;
    meter.measure(blockWith(0.5f, 0.5f));
    juce::AudioBuffer<float> silent(2, 64);
    silent.clear();
    meter.measure(silent);
    EXPECT_FLOAT_EQ(meter.takePeak(0), 0.5f);
}

TEST(LevelMeter, ClipsOnlyAboveFullScaleUntilReset)
{
    LevelMeter meter;
    meter.measure(blockWith(1.0f, -1.0f));
    EXPECT_FALSE(meter.isClipped());

    meter.measure(blockWith(0.0f, -1.2f));
    EXPECT_TRUE(meter.isClipped());
    EXPECT_FLOAT_EQ(meter.takePeak(1), 1.2f);
    meter.resetClip();
    EXPECT_FALSE(meter.isClipped());
}

TEST(LevelMeter, MonoBufferMetersOneChannel)
{
    LevelMeter meter;
    juce::AudioBuffer<float> mono(1, 8);
    mono.clear();
    mono.setSample(0, 3, 0.75f);
    meter.measure(mono);
    EXPECT_FLOAT_EQ(meter.takePeak(0), 0.75f);
    EXPECT_FLOAT_EQ(meter.takePeak(1), 0.0f);
}

TEST(LevelMeter, NotANumberLeavesThePeakOfTheOtherSamples)
{
    LevelMeter meter;
    // 21 samples: a packed part of 16 and a rest of 5, with a NaN in each.
    juce::AudioBuffer<float> buffer(1, 21);
    buffer.clear();
    buffer.setSample(0, 2, 0.5f);
    buffer.setSample(0, 3, std::numeric_limits<float>::quiet_NaN());
    buffer.setSample(0, 11, std::numeric_limits<float>::quiet_NaN());
    buffer.setSample(0, 19, std::numeric_limits<float>::quiet_NaN());
    buffer.setSample(0, 20, 0.25f);
    meter.measure(buffer);
    EXPECT_EQ(meter.takePeak(0), 0.5f);
}

TEST(LevelMeter, EveryBlockLengthMetersEachChannelOnItsOwn)
{
    // Both channels go through one pass: in vector steps of eight and four frames and a rest
    // frame by frame. Mono must not read a second channel, and a NaN is passed over.
    const float nan = std::numeric_limits<float>::quiet_NaN();
    for (const int channels : {1, 2})
        for (int n = 1; n <= 41; ++n)
        {
            SCOPED_TRACE(testing::Message() << channels << " channels, " << n << " samples");
            juce::AudioBuffer<float> buffer(channels, n);
            const bool withNan = n == 3 || n == 37;
            for (int c = 0; c < channels; ++c)
                for (int i = 0; i < n; ++i)
                    // The loudest sample moves through the block, so every lane and the rest
                    // get to hold it.
                    buffer.setSample(c, i, (c == 0 ? 0.02f : -0.03f) * (float)((i * 7 + n) % n + 1));
            if (withNan)
                buffer.setSample(channels - 1, 1, nan);
            double sums[2] = {};
            float peaks[2] = {};
            for (int c = 0; c < channels; ++c)
                for (int i = 0; i < n; ++i)
                {
                    const float x = buffer.getSample(c, i);
                    sums[c] += (double)x * x;
                    if (!std::isnan(x))
                        peaks[c] = std::max(peaks[c], std::abs(x));
                }
            LevelMeter meter;
            meter.measure(buffer);
            for (int c = 0; c < 2; ++c)
            {
                const bool nanHere = withNan && c == channels - 1;
                EXPECT_EQ(meter.takePeak(c), c < channels ? peaks[c] : 0.0f);
                const float rms = meter.takeRms(c);
                if (nanHere)
                    continue;
                const float expected = c < channels ? (float)std::sqrt(sums[c] / n) : 0.0f;
                // Sums in one order under four frames, in lanes from there on.
                if (n < 4)
                    EXPECT_EQ(rms, expected);
                else
                    EXPECT_FLOAT_EQ(rms, expected);
            }
            EXPECT_EQ(meter.isClipped(), peaks[0] > 1.0f || peaks[1] > 1.0f);
        }
}
