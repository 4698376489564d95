#include "plugins/qodelay/Processor.h"
#include "tests/qodelay/DelayReference.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <limits>
#include <vector>

using qo::plugins::qodelay::Processor;
using qo::plugins::qodelay::testing::tolerance;

namespace
{
using qo::plugins::qodelay::testing::DelayReference;

// DelayReference with its settings read from a processor's parameter tree before each block.
class ReferenceDelay
{
public:
    ReferenceDelay(Processor& processorToFollow, double sampleRate)
        : processor(processorToFollow), reference(sampleRate, settings())
    {
    }

    // Returns the reference's output for the block's input.
    std::vector<std::vector<double>> process(const juce::AudioBuffer<float>& buffer)
    {
        const int n = buffer.getNumSamples();
        const bool stereo = buffer.getNumChannels() > 1;
        std::vector<std::vector<double>> out((std::size_t)buffer.getNumChannels(),
                                             std::vector<double>((std::size_t)n));
        reference.process(buffer.getReadPointer(0), stereo ? buffer.getReadPointer(1) : nullptr,
                          out[0].data(), stereo ? out[1].data() : nullptr, n, settings());
        return out;
    }

private:
    DelayReference::Settings settings() const
    {
        auto& tree = processor.getStateManager().getValueTree();
        const auto value = [&tree](const char* id) { return tree.getRawParameterValue(id)->load(); };
        return {value("time"),     value("sync"), value("feedback"), value("tone"),
                value("pingpong"), value("mix"),  value("bypass"),   std::nullopt};
    }

    Processor& processor;
    DelayReference reference;
};

struct Case
{
    const char* name;
    int channels;
    std::vector<std::pair<const char*, float>> settings;
    // Called before each block with the block's index, to automate parameters.
    std::function<void(Processor&, int)> automate;
};

// Takes the value in the parameter's own unit and converts it to the 0 to 1 the host interface
// expects.
void set(Processor& processor, const char* id, float realValue)
{
    auto* parameter = processor.getStateManager().getParameter(id);
    parameter->setValueNotifyingHost(parameter->convertTo0to1(realValue));
}

// Largest difference from the double-precision reference over four seconds of noise with an impulse every 0.7
// s, rendered in blocks (512 samples unless told) through the processor and through the reference. The
// processor may be prepared for shorter blocks than it is then given.
double largestDifference(const Case& test, double rate = 48000.0, int block = 512, int preparedBlock = 0)
{
    Processor processor;
    for (const auto& [id, realValue] : test.settings)
        set(processor, id, realValue);
    const int prepared = preparedBlock > 0 ? preparedBlock : block;
    processor.setPlayConfigDetails(test.channels, test.channels, rate, prepared);
    processor.prepareToPlay(rate, prepared);
    ReferenceDelay reference(processor, rate);

    juce::AudioBuffer<float> buffer(test.channels, block);
    juce::MidiBuffer midi;
    juce::Random random(17);
    juce::ScopedNoDenormals noDenormals;
    double worst = 0.0;
    const int blocks = (int)(4.0 * rate) / block;
    for (int b = 0; b < blocks; ++b)
    {
        if (test.automate)
            test.automate(processor, b);
        for (int c = 0; c < test.channels; ++c)
            for (int i = 0; i < block; ++i)
            {
                const int n = b * block + i;
                const float impulse = n % (int)(0.7 * rate) == c * 100 ? 0.9f : 0.0f;
                buffer.setSample(c, i, impulse + (random.nextFloat() - 0.5f) * 0.4f);
            }
        const auto expected = reference.process(buffer);
        processor.processBlock(buffer, midi);
        for (int c = 0; c < test.channels; ++c)
            for (int i = 0; i < block; ++i)
            {
                const float y = buffer.getSample(c, i);
                if (!std::isfinite(y))
                    return std::numeric_limits<double>::infinity();
                worst = std::max(worst, std::abs(y - expected[(std::size_t)c][(std::size_t)i]));
            }
    }
    return worst;
}

// The time jumps by 120 ms with each block. A block of 512 samples lasts about 10.7 ms at 48 kHz,
// so new targets follow one another quickly.
const auto alternateTime = [](Processor& p, int b) { set(p, "time", b % 2 == 0 ? 300.0f : 420.0f); };

// The next test picks entries 0, 1, 6 and 8 by index, so new cases belong at the end. In the
// gliding case the time moves by 0.01 ms, about half a sample at 48 kHz, with a jump to 200 ms in
// one block of seven.
const Case cases[] = {
    {"default settings", 2, {}, {}},
    {"ping-pong", 2, {{"pingpong", 1.0f}}, {}},
    {"mono", 1, {{"feedback", 60.0f}}, {}},
    {"mono ping-pong", 1, {{"pingpong", 1.0f}, {"feedback", 60.0f}}, {}},
    {"shortest delay", 2, {{"time", 1.0f}, {"feedback", 80.0f}, {"mix", 100.0f}}, {}},
    {"time cross-fading every block", 2, {}, alternateTime},
    {"time gliding and fading mid-fade",
     2,
     {{"feedback", 70.0f}},
     [](Processor& p, int b) { set(p, "time", b % 7 == 3 ? 200.0f : 350.0f + 0.01f * (float)(b % 5)); }},
    {"feedback 95 with open tone", 2, {{"feedback", 95.0f}, {"tone", 20000.0f}, {"mix", 100.0f}}, {}},
    {"feedback, mix and tone automated",
     2,
     {},
     [](Processor& p, int b)
     {
         set(p, "feedback", (float)(b * 13 % 96));
         set(p, "mix", (float)(b * 29 % 101));
         set(p, "tone", 500.0f + (float)(b * 997 % 19500));
     }},
    {"bypass toggling",
     2,
     {{"feedback", 50.0f}},
     [](Processor& p, int b) { set(p, "bypass", b % 6 < 3 ? 1.0f : 0.0f); }},
};
} // namespace

TEST(FastPath, RendersLikeTheReference)
{
    for (const auto& test : cases)
        EXPECT_LE(largestDifference(test), tolerance) << test.name;
}

// The loop's four-frame steps read their frames before they write them, and up to eight frames
// ahead where they filter a step ahead, so they take delays from five samples on (nine to filter
// ahead; a fractional delay reads the newest of its four samples); shorter ones run frame by
// frame. Rates where 1 ms is only a few samples, and block lengths that leave every remainder of
// the four-frame steps.
TEST(FastPath, RendersLikeTheReferenceAtAnyRateAndBlockLength)
{
    const Case shortest{"", 2, {{"time", 1.0f}, {"feedback", 80.0f}, {"mix", 100.0f}}, {}};
    const Case shortFades{"", 2, {{"feedback", 70.0f}, {"mix", 100.0f}}, [](Processor& p, int b) {
                              set(p, "time", b % 2 == 0 ? 1.0f : 3.0f);
                          }};
    const Case monoPingPong{"", 1, {{"time", 1.0f}, {"pingpong", 1.0f}, {"feedback", 60.0f}}, {}};
    const struct
    {
        const char* name;
        const Case& test;
        double rate;
        int block, preparedBlock;
    } runs[] = {
        {"8 kHz, 1 ms is 8 samples", shortest, 8000.0, 64, 0},
        {"8 kHz, fades between 8 and 24 samples", shortFades, 8000.0, 64, 0},
        {"9.5 kHz, 1 ms is 9.5 samples", shortest, 9500.0, 64, 0},
        {"10.5 kHz, 1 ms is 10.5 samples", shortest, 10500.0, 64, 0},
        {"10.5 kHz, mono ping-pong", monoPingPong, 10500.0, 64, 0},
        {"10.5 kHz, fades between 10.5 and 31.5 samples", shortFades, 10500.0, 64, 0},
        {"4 kHz, fades between 4 and 12 samples", shortFades, 4000.0, 64, 0},
        {"192 kHz, ping-pong", cases[1], 192000.0, 512, 0},
        {"44.1 kHz, 160-sample blocks", cases[0], 44100.0, 160, 0},
        {"blocks of 37", cases[6], 48000.0, 37, 0},
        {"blocks of 1", shortest, 48000.0, 1, 0},
        {"blocks of 6", shortFades, 10500.0, 6, 0},
        {"blocks longer than prepared", cases[8], 48000.0, 1000, 256},
    };
    for (const auto& run : runs)
        EXPECT_LE(largestDifference(run.test, run.rate, run.block, run.preparedBlock), tolerance) << run.name;
}
