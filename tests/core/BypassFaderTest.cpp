/*
 * Feeds the fader blocks with a dry level of 1.0 and a processed level of 0.5, so an output sample
 * shows directly how far the fade has come. The fader keeps its state between blocks, and the
 * tests therefore run several in a row to follow one ramp.
 */
#include "core/BypassFader.h"

#include <gtest/gtest.h>

using qo::core::BypassFader;

namespace
{
class BypassFaderTest : public testing::Test
{
protected:
    void SetUp() override { fader.prepare(48000.0, block); }

    // Runs one block whose input is 1.0 and whose "processing" writes 0.5.
    juce::AudioBuffer<float> runBlock(bool bypassed)
    {
        juce::AudioBuffer<float> buffer(2, block);
        for (int c = 0; c < 2; ++c)
            juce::FloatVectorOperations::fill(buffer.getWritePointer(c), 1.0f, block);
        // The dry signal must be captured before the next loop overwrites the buffer, since
        // apply() gets the same buffer with just the processed signal in it.
        fader.captureDry(buffer, bypassed);
        for (int c = 0; c < 2; ++c)
            juce::FloatVectorOperations::fill(buffer.getWritePointer(c), 0.5f, block);
        fader.apply(buffer, bypassed);
        return buffer;
    }

    static constexpr int block = 512;
    BypassFader fader;
};
} // namespace

TEST_F(BypassFaderTest, LeavesProcessedBlockUntouchedWhenActive)
{
    auto out = runBlock(false);
    for (int i = 0; i < block; ++i)
        ASSERT_EQ(out.getSample(1, i), 0.5f);
}

TEST_F(BypassFaderTest, RampsToTheDryInputOver30ms)
{
    std::vector<float> left;
    for (int b = 0; b < 4; ++b)
    {
        auto out = runBlock(true);
        for (int i = 0; i < block; ++i)
            left.push_back(out.getSample(0, i));
    }
    // The ramp starts at the first sample of the block and lasts 1440 samples at 48 kHz.
    EXPECT_GT(left[0], 0.5f);
    // 1440 steps across a gap of 0.5 are about 0.00035 each, so a first sample below 0.501 rules
    // out a jump.
    EXPECT_LT(left[0], 0.501f);
    EXPECT_LT(left[1438], 1.0f);
    EXPECT_FLOAT_EQ(left[1439], 1.0f);
    for (size_t i = 1; i < left.size(); ++i)
        ASSERT_GE(left[i], left[i - 1]);
    EXPECT_FLOAT_EQ(left.back(), 1.0f);
}

TEST_F(BypassFaderTest, ReturnsFromBypassWithARamp)
{
    // Three blocks are 1536 samples, more than the 1440 of the ramp, so the fade back starts from
    // fully dry.
    for (int b = 0; b < 3; ++b)
        runBlock(true);
    auto out = runBlock(false);
    EXPECT_GT(out.getSample(0, 0), 0.99f);
    EXPECT_LT(out.getSample(0, block - 1), 1.0f);
}
