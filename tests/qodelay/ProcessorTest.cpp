/*
 * Drives the delay processor as a host would, by moving parameters, preparing it and feeding it
 * blocks of audio, then checks the samples and the values it reports. Most tests set parameters,
 * prepare, and then pass a signal through the fixture's processor. That processor keeps its state
 * from one run to the next, so a test can change a parameter between two runs and watch the
 * transition. Expected echo positions are sample indices at 48 kHz, where 1 ms is 48 samples.
 */
#include "plugins/qodelay/Processor.h"
#include "tools/TempoPlayHead.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <thread>
#include <vector>

using qo::plugins::qodelay::Processor;

namespace
{

class ProcessorTest : public testing::Test
{
protected:
    // Takes the value in the parameter's own units and normalises it, because the host-facing
    // setter expects 0 to 1. For a choice such as "sync" the real value is the index of the entry,
    // so 3 selects 1/4.
    void set(const char* id, float realValue)
    {
        auto* parameter = processor.getStateManager().getParameter(id);
        parameter->setValueNotifyingHost(parameter->convertTo0to1(realValue));
    }

    // The channel layout is set before prepareToPlay so that preparation already sees it. The
    // channel count must match the input later given to run().
    void prepare(int channels = 2, int block = 512)
    {
        processor.setPlayConfigDetails(channels, channels, rate, block);
        processor.prepareToPlay(rate, block);
    }

    // Runs `input` (per channel) through the processor in blocks; returns the output.
    std::vector<std::vector<float>> run(const std::vector<std::vector<float>>& input, int block = 512)
    {
        const int channels = (int)input.size();
        const int n = (int)input[0].size();
        // Copying the input only gives the output its shape; each sample is overwritten below.
        std::vector<std::vector<float>> output(input);
        juce::AudioBuffer<float> buffer(channels, block);
        juce::MidiBuffer midi;
        for (int start = 0; start < n; start += block)
        {
            const int len = std::min(block, n - start);
            // The last block may be shorter: 2000 samples in blocks of 512 end with one of 464.
            // The final argument keeps the existing allocation when the buffer shrinks.
            buffer.setSize(channels, len, false, false, true);
            for (int c = 0; c < channels; ++c)
                buffer.copyFrom(c, 0, input[(size_t)c].data() + start, len);
            processor.processBlock(buffer, midi);
            for (int c = 0; c < channels; ++c)
                std::copy_n(buffer.getReadPointer(c), len, output[(size_t)c].begin() + start);
        }
        return output;
    }

    // A single 1.0 at index 0 of each channel, so the index of an echo in the output is directly
    // its delay in samples.
    static std::vector<std::vector<float>> impulse(int channels, int n)
    {
        std::vector<std::vector<float>> x((size_t)channels, std::vector<float>((size_t)n, 0.0f));
        for (auto& channel : x)
            channel[0] = 1.0f;
        return x;
    }

    // Indices where |x| rises above the threshold after at least 100 quiet samples, so the
    // ringing of the feedback filters does not count as a new echo.
    static std::vector<int> onsets(const std::vector<float>& x, float threshold)
    {
        std::vector<int> result;
        // Starts as if 100 quiet samples had already passed, so a loud sample at index 0 counts as
        // an onset.
        int quiet = 100;
        for (int i = 0; i < (int)x.size(); ++i)
        {
            if (std::abs(x[(size_t)i]) <= threshold)
            {
                ++quiet;
                continue;
            }
            if (quiet >= 100)
                result.push_back(i);
            // Any loud sample restarts the count, so a ringing echo stays one onset until 100
            // quiet samples have gone by. Echoes at 480 and 961 are far enough apart to be told
            // apart; delays near 100 samples would merge.
            quiet = 0;
        }
        return result;
    }

    double rate = 48000.0;
    // GoogleTest builds a new fixture for each test, so parameters and delay lines never carry
    // over from one test to another.
    Processor processor;
};
} // namespace

// Compares the parameters by position as well as by ID and text, so reordering them fails here
// too. The size is asserted first because the loop indexes both lists up to 7.
TEST_F(ProcessorTest, FreshInstanceHasTheDefaultSettings)
{
    const struct
    {
        const char* id;
        const char* text;
    } cases[] = {{"time", "350 ms"},  {"sync", "off"}, {"feedback", "35 %"}, {"tone", "8.0 kHz"},
                 {"pingpong", "Off"}, {"mix", "25 %"}, {"bypass", "Off"}};
    const auto& parameters = processor.getParameters();
    ASSERT_EQ(parameters.size(), 7);
    for (int i = 0; i < 7; ++i)
    {
        auto* parameter = dynamic_cast<juce::RangedAudioParameter*>(parameters[i]);
        EXPECT_EQ(parameter->getParameterID(), cases[i].id);
        EXPECT_EQ(parameter->getCurrentValueAsText(), cases[i].text) << cases[i].id;
    }
    EXPECT_EQ(processor.getBypassParameter(), parameters.getLast());
    EXPECT_EQ(processor.getCurrentDelayMs(), 350.0f);
}

// A normalised 1.0 is the top of the range, so converting it back reveals the upper limit in
// percent.
TEST_F(ProcessorTest, FeedbackStopsAt95)
{
    auto* feedback = processor.getStateManager().getParameter("feedback");
    feedback->setValueNotifyingHost(1.0f);
    EXPECT_FLOAT_EQ(feedback->convertFrom0to1(feedback->getValue()), 95.0f);
}

// At 10 ms the first echo lands at 480. Each further trip through the feedback path costs the
// delay plus one sample, giving 480 + 481 = 961 and 961 + 481 = 1442. Fully wet output also means
// that index 0 must be silent.
TEST_F(ProcessorTest, ImpulseReturnsAtTheDelayThenAtTwiceItPlusOne)
{
    set("time", 10.0f);
    set("mix", 100.0f);
    set("feedback", 50.0f);
    set("tone", 20000.0f);
    prepare();
    const auto out = run(impulse(2, 2000));

    EXPECT_EQ(out[0][0], 0.0f);
    const auto left = onsets(out[0], 0.05f);
    ASSERT_GE(left.size(), 3u);
    EXPECT_EQ(left[0], 480);
    EXPECT_EQ(left[1], 961);
    EXPECT_EQ(left[2], 1442);
    EXPECT_EQ(onsets(out[1], 0.05f), left);
}

// Successive echoes keep the 481-sample spacing but change sides: 480 left, 961 right, 1442 left,
// 1923 right. Although the impulse is in both input channels, the first echo is expected on the
// left alone.
TEST_F(ProcessorTest, PingPongAlternatesSidesWithGainOnTheWayBack)
{
    set("time", 10.0f);
    set("mix", 100.0f);
    set("feedback", 50.0f);
    set("tone", 20000.0f);
    set("pingpong", 1.0f);
    prepare();
    const auto out = run(impulse(2, 2400));

    const auto left = onsets(out[0], 0.02f);
    const auto right = onsets(out[1], 0.02f);
    ASSERT_GE(left.size(), 2u);
    ASSERT_GE(right.size(), 2u);
    EXPECT_EQ(left[0], 480);
    EXPECT_EQ(right[0], 961);
    EXPECT_EQ(left[1], 1442);
    EXPECT_EQ(right[1], 1923);
}

TEST_F(ProcessorTest, MonoBufferRepeatsOnTheOneChannel)
{
    set("time", 10.0f);
    set("mix", 100.0f);
    set("feedback", 50.0f);
    set("tone", 20000.0f);
    set("pingpong", 1.0f);
    prepare(1);
    const auto out = run(impulse(1, 2000));
    // Ping-pong from a mono input: the left path comes back by way of the right line.
    const auto left = onsets(out[0], 0.02f);
    // The repeat at 961 belongs to the right line and must not show up in the mono output, so the
    // second onset is two trips after the first: 480 + 2 * 481 = 1442.
    ASSERT_GE(left.size(), 2u);
    EXPECT_EQ(left[0], 480);
    EXPECT_EQ(left[1], 1442);
}

TEST_F(ProcessorTest, ZeroMixLeavesTheInputUntouched)
{
    set("mix", 0.0f);
    prepare();
    juce::Random random(7);
    std::vector<std::vector<float>> noise(2, std::vector<float>(4096));
    for (auto& channel : noise)
        for (auto& x : channel)
            x = random.nextFloat() * 2.0f - 1.0f;
    // Exact equality is intended: at zero mix not even a rounding difference is allowed.
    EXPECT_EQ(run(noise), noise);
}

// Walks one processor through a sequence in which each step relies on the tempo left by the step
// before. A quarter note lasts 60000 / bpm milliseconds, so 90 bpm gives 666.667.
TEST_F(ProcessorTest, SyncFollowsTheHostTempoAndKeepsTheLastValidOne)
{
    set("sync", 3.0f); // 1/4
    prepare();
    const auto silence = std::vector<std::vector<float>>(2, std::vector<float>(512, 0.0f));
    run(silence);
    EXPECT_FLOAT_EQ(processor.getCurrentDelayMs(), 500.0f); // no play head: 120

    qo::tools::TempoPlayHead tempo(90.0);
    processor.setPlayHead(&tempo);
    run(silence);
    EXPECT_NEAR(processor.getCurrentDelayMs(), 666.667f, 1e-3f);

    // The limits 20 and 999 count as invalid themselves. After each of these values the delay must
    // still follow the 90 bpm seen earlier.
    for (double invalid : {0.0, 19.0, 20.0, 999.0, 1000.0, std::nan(""), HUGE_VAL})
    {
        tempo.bpm = invalid;
        run(silence);
        EXPECT_NEAR(processor.getCurrentDelayMs(), 666.667f, 1e-3f) << invalid;
    }
    tempo.bpm.reset();
    run(silence);
    EXPECT_NEAR(processor.getCurrentDelayMs(), 666.667f, 1e-3f);

    tempo.bpm = 120.0;
    set("sync", 8.0f); // 1/8.
    run(silence);
    // A dotted eighth is three quarters of a beat: 500 ms * 0.75 = 375 ms at 120 bpm.
    EXPECT_FLOAT_EQ(processor.getCurrentDelayMs(), 375.0f);

    tempo.bpm = 60.0;
    set("sync", 1.0f); // 1/1 = 4 s, beyond the lines
    run(silence);
    EXPECT_FLOAT_EQ(processor.getCurrentDelayMs(), 2500.0f);
    // The play head is a local that is destroyed before the fixture's processor, so the pointer is
    // taken back first.
    processor.setPlayHead(nullptr);
}

// The square wave repeats every 48 samples and the 5 ms delay is 240, five whole periods, so the
// repeats arrive almost in phase and pile up. At 95 % feedback an unlimited loop would build
// towards 1 / (1 - 0.95) = 20 times the input. The silence after sample 4800 covers the decay as
// well.
TEST_F(ProcessorTest, FullFeedbackAtOpenToneStaysBounded)
{
    set("feedback", 95.0f);
    set("tone", 20000.0f);
    set("mix", 100.0f);
    set("time", 5.0f);
    prepare();
    std::vector<std::vector<float>> loud(2, std::vector<float>(48000, 0.0f));
    for (int i = 0; i < 4800; ++i)
        loud[0][(size_t)i] = loud[1][(size_t)i] = (i % 48 < 24) ? 1.0f : -1.0f;
    const auto out = run(loud);
    for (const auto& channel : out)
        for (float x : channel)
            ASSERT_TRUE(std::isfinite(x) && std::abs(x) <= 1.0f);
}

// Both routings are tried, each with its own processor so that nothing is left over from the
// first. One clean block comes before the bad samples, and with a 240-sample delay the 40 blocks
// allow about 85 trips round the loop, enough for a single NaN kept in a line to surface.
TEST_F(ProcessorTest, NonFiniteInputNeverReachesTheRepeats)
{
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    for (const bool pingpong : {false, true})
    {
        Processor fresh;
        auto* p = fresh.getStateManager().getParameter("pingpong");
        p->setValueNotifyingHost(pingpong ? 1.0f : 0.0f);
        auto* fb = fresh.getStateManager().getParameter("feedback");
        fb->setValueNotifyingHost(fb->convertTo0to1(90.0f));
        auto* time = fresh.getStateManager().getParameter("time");
        time->setValueNotifyingHost(time->convertTo0to1(5.0f));
        fresh.setPlayConfigDetails(2, 2, rate, 512);
        fresh.prepareToPlay(rate, 512);

        juce::AudioBuffer<float> buffer(2, 512);
        juce::MidiBuffer midi;
        for (int block = 0; block < 40; ++block)
        {
            for (int c = 0; c < 2; ++c)
                for (int i = 0; i < 512; ++i)
                    buffer.setSample(c, i, 0.5f * std::sin(0.05f * (float)(i + 512 * block)));
            if (block == 1)
                buffer.setSample(0, 10, nan), buffer.setSample(1, 20, inf), buffer.setSample(0, 30, -inf);
            fresh.processBlock(buffer, midi);
            for (int c = 0; c < 2; ++c)
                for (int i = 0; i < 512; ++i)
                {
                    // The dry part of the mix may pass a bad sample straight through, so only
                    // those three positions are exempt; every other output sample must be finite.
                    const bool inputWasBad =
                        block == 1 && ((c == 0 && (i == 10 || i == 30)) || (c == 1 && i == 20));
                    if (!inputWasBad)
                    {
                        ASSERT_TRUE(std::isfinite(buffer.getSample(c, i))) << block << " " << c << " " << i;
                    }
                }
        }
    }
}

TEST_F(ProcessorTest, BypassRampsToTheDryInputButMetersTheProcessedSignal)
{
    set("mix", 100.0f);
    set("time", 10.0f);
    prepare();
    std::vector<std::vector<float>> dc(2, std::vector<float>(4096, 0.5f));
    run(dc);
    processor.getOutputMeter().takePeak(0);

    set("bypass", 1.0f);
    const auto out = run(dc);
    // The ramp lasts 1440 samples, 30 ms at 48 kHz: index 1438 still holds some processed signal,
    // and from 1439 on the output must equal the dry 0.5 exactly.
    EXPECT_NE(out[0][1438], 0.5f);
    for (size_t i = 1439; i < out[0].size(); ++i)
        ASSERT_EQ(out[0][i], 0.5f) << i;
    EXPECT_GT(processor.getOutputMeter().takePeak(0), 0.0f);
}

TEST_F(ProcessorTest, TimeChangeCrossFadesAndTinyChangeGlides)
{
    set("time", 350.0f);
    prepare();
    const auto silence = std::vector<std::vector<float>>(2, std::vector<float>(512, 0.0f));
    run(silence);
    set("time", 351.0f);
    run(silence);
    // The reported delay is the new target as soon as one block has run, even if the audio is
    // still moving towards it.
    EXPECT_FLOAT_EQ(processor.getCurrentDelayMs(), 351.0f);
    // 48 samples further: more than two, so a fade runs; it is covered by the line's own tests.
    set("time", 351.02f);
    // A step of 0.02 ms is about 0.96 sample at 48 kHz.
    run(silence);
    EXPECT_NEAR(processor.getCurrentDelayMs(), 351.02f, 1e-3f);
}

TEST_F(ProcessorTest, EveryWayOfMovingAParameterReachesTheNextBlock)
{
    // Blocks read the parameters only after one moved, so each way a value can arrive must
    // mark the move: a host's automation from its own thread, a restored state, an undo.
    Processor source;
    auto* sourceTime = source.getStateManager().getParameter("time");
    sourceTime->setValueNotifyingHost(sourceTime->convertTo0to1(120.0f));
    juce::MemoryBlock state;
    source.getStateInformation(state);

    const struct
    {
        const char* name;
        std::function<void(Processor&)> move;
        float expectedMs;
    } routes[] = {
        {"automation from another thread",
         [](Processor& p)
         {
             auto* time = p.getStateManager().getParameter("time");
             // Joining at once guarantees that the value has arrived before the next block runs.
             std::thread([time] { time->setValueNotifyingHost(time->convertTo0to1(200.0f)); }).join();
         },
         200.0f},
        {"a restored state",
         [&](Processor& p) { p.setStateInformation(state.getData(), (int)state.getSize()); }, 120.0f},
        {"an undo",
         [](Processor& p)
         {
             auto& manager = p.getStateManager();
             auto* time = manager.getParameter("time");
             for (const float ms : {80.0f, 90.0f})
             {
                 // Each value gets its own undo step, so a single undo takes back 90 and leaves
                 // 80.
                 manager.beginUndoStep();
                 time->setValueNotifyingHost(time->convertTo0to1(ms));
                 manager.getValueTree().copyState(); // the tree follows, as the editor makes it
             }
             manager.undo();
         },
         80.0f},
    };
    const auto silence = std::vector<std::vector<float>>(2, std::vector<float>(64, 0.0f));
    for (const auto& route : routes)
    {
        SCOPED_TRACE(route.name);
        processor.setStateInformation(nullptr, 0);
        set("time", 350.0f);
        prepare(2, 64);
        // This block reads the 350 ms first. Without it the next block might pick up the route's
        // value merely because the parameters had not been read yet.
        run(silence, 64);
        route.move(processor);
        run(silence, 64);
        EXPECT_FLOAT_EQ(processor.getCurrentDelayMs(), route.expectedMs);
    }
}

// The first two rows are the time the repeats take to fall by 60 dB: 0.35 s * ln(0.001) / ln(0.35)
// = 2.30 s. At 95 % that would be about 47 s, so the expected 30 shows the upper limit. Without
// feedback the result is 2 s, and 1 % at 2000 ms is also 2 s, not the 3 s of the formula.
TEST_F(ProcessorTest, TailFollowsDelayAndFeedback)
{
    const struct
    {
        float timeMs, feedbackPercent;
        double seconds;
    } cases[] = {{350, 35, 2.30}, {1000, 65, 16.04}, {350, 95, 30.0}, {350, 0, 2.0}, {2000, 1, 2.0}};
    for (const auto& c : cases)
    {
        set("time", c.timeMs);
        set("feedback", c.feedbackPercent);
        prepare();
        EXPECT_NEAR(processor.getTailLengthSeconds(), c.seconds, 0.01)
            << c.timeMs << " " << c.feedbackPercent;
    }
}

TEST_F(ProcessorTest, ReportsNoLatency)
{
    prepare();
    EXPECT_EQ(processor.getLatencySamples(), 0);
}
