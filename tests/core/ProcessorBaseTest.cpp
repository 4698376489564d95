/*
 * Drives the common processor frame with a small effect that records each call and adds 1 to the
 * samples. The recorded chunk sizes and addresses show how a host block is cut up, and the added 1
 * shows whether the audio reached the effect at all. Other tests cover the floating-point mode
 * during a block, the accepted channel layouts and the answers given to the host. Blocks reach the
 * effect only between prepareToPlay and releaseResources.
 */
#include "core/ProcessorBase.h"
#include "core/DenormalFlush.h"

#include <gtest/gtest.h>

#include <vector>
#if defined(__SSE2__)
#include <xmmintrin.h>
#endif

namespace
{
// An effect that records what the frame hands it and adds 1 to every sample.
class RecordingProcessor : public qo::core::ProcessorBase
{
public:
    explicit RecordingProcessor(bool stereoOnly = false) : ProcessorBase(makeConfig(stereoOnly), {}, {}, {})
    {
    }

    // Static because the result is passed to the base constructor, which runs before any member of
    // this class is initialised.
    static qo::core::ProcessorConfig makeConfig(bool stereoOnly)
    {
        qo::core::ProcessorConfig config;
        config.name = "Recorder";
        config.version = "0.1";
        config.stateVersion = 2;
        config.stereoOnly = stereoOnly;
        config.brand = "Qo Audio";
        return config;
    }

    void prepareProcessing(double, int maximumBlockSize) override { preparedBlock = maximumBlockSize; }
    void processAudio(juce::AudioBuffer<float>& buffer) override
    {
        chunks.push_back(buffer.getNumSamples());
        starts.push_back(buffer.getReadPointer(0));
        // The product, 1e-40, lies below the smallest normal float, about 1.2e-38, so it becomes 0
        // only when denormals are flushed. The volatile operand keeps the compiler from working it
        // out in advance, outside the mode under test.
        volatile float tiny = 1.0e-30f;
        denormalProduct = tiny * 1.0e-10f;
        for (int c = 0; c < buffer.getNumChannels(); ++c)
            juce::FloatVectorOperations::add(buffer.getWritePointer(c), 1.0f, buffer.getNumSamples());
    }
    juce::AudioProcessorEditor* createEditor() override { return nullptr; }

    int preparedBlock = -1;
    std::vector<int> chunks;
    std::vector<const float*> starts;
    // Starts at a value the product cannot give, so a block that never ran is not mistaken for a
    // flushed result.
    float denormalProduct = -1.0f;
};

juce::AudioBuffer<float> zeros(int channels, int samples)
{
    juce::AudioBuffer<float> buffer(channels, samples);
    buffer.clear();
    return buffer;
}
} // namespace

TEST(ProcessorBase, SplitsBlocksLargerThanPreparedIntoViews)
{
    RecordingProcessor processor;
    processor.prepareToPlay(48000.0, 512);
    auto buffer = zeros(2, 1300);
    juce::MidiBuffer midi;
    processor.processBlock(buffer, midi);

    // 1300 samples make two full chunks of 512 and a rest of 276.
    EXPECT_EQ(processor.chunks, (std::vector<int>{512, 512, 276}));
    const float* base = buffer.getReadPointer(0);
    // The chunks start inside the caller's own buffer, so the effect works in place and nothing
    // has to be copied back.
    EXPECT_EQ(processor.starts, (std::vector<const float*>{base, base + 512, base + 1024}));
    EXPECT_EQ(buffer.getSample(1, 1299), 1.0f);
}

TEST(ProcessorBase, BlockSizeBelowTwoPreparesForOneSample)
{
    // Zero and negative sizes are raised to 1; the four samples then arrive as four chunks, and
    // the division into chunks still comes to an end.
    for (int size : {0, -5, 1})
    {
        RecordingProcessor processor;
        processor.prepareToPlay(48000.0, size);
        EXPECT_EQ(processor.preparedBlock, 1);
        auto buffer = zeros(2, 4);
        juce::MidiBuffer midi;
        processor.processBlock(buffer, midi);
        EXPECT_EQ(processor.chunks, (std::vector<int>{1, 1, 1, 1}));
    }
}

TEST(ProcessorBase, PassesBlocksThroughWhenUnpreparedOrEmpty)
{
    RecordingProcessor processor;
    juce::MidiBuffer midi;
    auto before = zeros(2, 64);
    processor.processBlock(before, midi);

    processor.prepareToPlay(48000.0, 64);
    auto empty = zeros(2, 0);
    processor.processBlock(empty, midi);
    auto noChannels = zeros(0, 64);
    processor.processBlock(noChannels, midi);

    processor.releaseResources();
    auto after = zeros(2, 64);
    processor.processBlock(after, midi);

    // Covers all five calls: before preparing, without samples, without channels and after
    // release. The samples below staying 0 confirms that the effect did not add its 1.
    EXPECT_TRUE(processor.chunks.empty());
    EXPECT_EQ(before.getSample(0, 0), 0.0f);
    EXPECT_EQ(after.getSample(0, 0), 0.0f);
}

#if defined(__SSE2__)
// Denormals are flushed while the block runs, and the caller's control register is as it was
// after: whether it flushed already (as Ardour's audio threads do) or not.
TEST(ProcessorBase, FlushesDenormalsInsideTheBlockAndLeavesTheCallersModeAlone)
{
    constexpr unsigned int flushFlags = qo::core::DenormalFlush::flushFlags;
    // These status bits are set by ordinary arithmetic and stay set, so they may differ after the
    // block and are left out of the comparison.
    constexpr unsigned int exceptionFlags = 0x3f;
    const unsigned int original = _mm_getcsr();
    for (const bool callerFlushes : {false, true})
    {
        SCOPED_TRACE(callerFlushes ? "caller flushes" : "caller keeps denormals");
        const unsigned int callers = callerFlushes ? (original | flushFlags) : (original & ~flushFlags);
        _mm_setcsr(callers);
        RecordingProcessor processor;
        processor.prepareToPlay(48000.0, 64);
        auto buffer = zeros(2, 64);
        juce::MidiBuffer midi;
        processor.processBlock(buffer, midi);
        const unsigned int after = _mm_getcsr();
        // The original mode is put back before the checks, so neither they nor later tests run
        // with the altered one.
        _mm_setcsr(original);

        EXPECT_EQ(processor.denormalProduct, 0.0f);
        EXPECT_EQ(after & ~exceptionFlags, callers & ~exceptionFlags);
    }
}
#endif

TEST(ProcessorBase, AcceptsMatchingMonoOrStereoLayoutsOnly)
{
    using Set = juce::AudioChannelSet;
    const struct
    {
        Set in, out;
        bool anyWidth, stereoOnly;
    } cases[] = {
        {Set::mono(), Set::mono(), true, false},
        {Set::stereo(), Set::stereo(), true, true},
        {Set::mono(), Set::stereo(), false, false},
        {Set::disabled(), Set::disabled(), false, false},
        {Set::create5point1(), Set::create5point1(), false, false},
    };
    // The same layouts are put to both settings; mono in and out is the row where they differ.
    RecordingProcessor anyWidth(false), stereoOnly(true);
    for (const auto& c : cases)
    {
        juce::AudioProcessor::BusesLayout layout;
        layout.inputBuses.add(c.in);
        layout.outputBuses.add(c.out);
        EXPECT_EQ(anyWidth.checkBusesLayoutSupported(layout), c.anyWidth) << c.in.getDescription();
        EXPECT_EQ(stereoOnly.checkBusesLayoutSupported(layout), c.stereoOnly) << c.in.getDescription();
    }
}

TEST(ProcessorBase, AppendsBypassAndAnswersTheHost)
{
    RecordingProcessor processor;
    const auto& parameters = processor.getParameters();
    // The recorder adds no parameters of its own, so the single entry is the bypass from the
    // frame.
    ASSERT_EQ(parameters.size(), 1);
    EXPECT_EQ(processor.getBypassParameter(), parameters.getLast());
    EXPECT_EQ(processor.getName(), "Recorder");
    EXPECT_EQ(processor.getNumPrograms(), 1);
    EXPECT_EQ(processor.getProgramName(0), "Default");
    EXPECT_EQ(processor.getTailLengthSeconds(), 0.0);
    EXPECT_FALSE(processor.acceptsMidi());
    // The answer is true even though this effect's createEditor returns null, so it does not come
    // from trying to create one.
    EXPECT_TRUE(processor.hasEditor());
    EXPECT_EQ(processor.getTotalNumInputChannels(), 2);
}
