// qodelay-render as a user runs it: the built program, real files.

#include <juce_audio_formats/juce_audio_formats.h>

#include <gtest/gtest.h>

namespace
{
struct RenderRun
{
    int exitCode;
    juce::String output;
};

// Each test gets its own fixture object and so its own temporary folder, made before the test and
// removed with all its files afterwards, even when an assertion fails.
class RendererTest : public testing::Test
{
protected:
    void SetUp() override { folder.createDirectory(); }
    void TearDown() override { folder.deleteRecursively(); }

    RenderRun render(juce::StringArray args)
    {
        // The array is taken by value, so adding the program's path in front leaves the caller's
        // arguments as they were.
        args.insert(0, QO_RENDER_PATH);
        juce::ChildProcess process;
        if (!process.start(args, juce::ChildProcess::wantStdOut | juce::ChildProcess::wantStdErr))
            return {-1, "could not start"};
        // Reading comes before waiting: a child that fills the pipe would otherwise block on its
        // output while the test waits for it to end. Both output streams arrive in this one
        // string.
        const auto output = process.readAllProcessOutput();
        process.waitForProcessToFinish(60000);
        return {(int)process.getExitCode(), output};
    }

    // This names a path and creates nothing, which is why it also serves for outputs and for the
    // missing input.
    juce::File file(const char* name) const { return folder.getChildFile(name); }

    // A stereo 48 kHz file with one full-scale sample at the start.
    juce::File writeImpulse(int samples = 4800)
    {
        auto wav = file("impulse.wav");
        juce::AudioBuffer<float> buffer(2, samples);
        buffer.clear();
        buffer.setSample(0, 0, 1.0f);
        buffer.setSample(1, 0, 1.0f);
        juce::WavAudioFormat format;
        // The writer takes over the released stream. Both go when the function returns, which
        // completes the WAV header and flushes the file before the caller uses it.
        std::unique_ptr<juce::AudioFormatWriter> writer(
            format.createWriterFor(wav.createOutputStream().release(), 48000.0, 2, 24, {}, 0));
        writer->writeFromAudioSampleBuffer(buffer, 0, samples);
        return wav;
    }

    static std::unique_ptr<juce::AudioFormatReader> read(const juce::File& wav)
    {
        juce::WavAudioFormat format;
        // The reader owns the released stream; the true has JUCE delete it as well when the
        // content cannot be read as WAV, and the result is then null.
        return std::unique_ptr<juce::AudioFormatReader>(
            format.createReaderFor(wav.createInputStream().release(), true));
    }

    // Index of the first left-channel sample above -26 dB, or -1.
    static int firstLoudSample(juce::AudioFormatReader& reader)
    {
        juce::AudioBuffer<float> audio(2, (int)reader.lengthInSamples);
        reader.read(&audio, 0, audio.getNumSamples(), 0, true, true);
        for (int i = 0; i < audio.getNumSamples(); ++i)
            if (std::abs(audio.getSample(0, i)) > 0.05f)
                return i;
        return -1;
    }

    // createTempFile picks an unused name but makes nothing on disk; SetUp() turns it into a
    // folder.
    juce::File folder = juce::File::createTempFile("qo-render");
};
} // namespace

TEST_F(RendererTest, RendersAnImpulseThroughTheDelayAtTheInputRate)
{
    // At mix=100 the dry impulse at sample 0 must stay below the threshold, so the first loud
    // sample is the echo. A block of 100 does not divide the delay, so the echo starts inside the
    // fifth block, samples 400 to 499, rather than on a block's edge.
    const auto input = writeImpulse();
    const auto output = file("out.wav");
    const auto run = render({"--set", "time=10", "--set", "mix=100", "--set", "tone=20k", "--set", "sync=off",
                             "--block", "100", input.getFullPathName(), output.getFullPathName()});
    ASSERT_EQ(run.exitCode, 0) << run.output;

    auto reader = read(output);
    ASSERT_NE(reader, nullptr);
    EXPECT_EQ(reader->sampleRate, 48000.0);
    EXPECT_EQ(reader->numChannels, 2u);
    // Without --tail the output is as long as the input.
    EXPECT_EQ(reader->lengthInSamples, 4800);
    // 10 ms at 48 samples per millisecond is 480.
    EXPECT_EQ(firstLoudSample(*reader), 480);
}

// 24-bit samples are the processor's rounded to 2^-23; --float keeps them as processed, so a
// render can be compared with another host's float export sample for sample.
TEST_F(RendererTest, FloatOutputKeepsTheProcessedSamples)
{
    const auto input = writeImpulse();
    const auto fixed = file("fixed.wav"), floating = file("float.wav");
    const juce::String in = input.getFullPathName();
    ASSERT_EQ(render({"--set", "time=10", "--set", "mix=50", in, fixed.getFullPathName()}).exitCode, 0);
    ASSERT_EQ(
        render({"--float", "--set", "time=10", "--set", "mix=50", in, floating.getFullPathName()}).exitCode,
        0);

    auto fixedReader = read(fixed), floatReader = read(floating);
    ASSERT_NE(floatReader, nullptr);
    EXPECT_EQ(floatReader->bitsPerSample, 32u);
    EXPECT_TRUE(floatReader->usesFloatingPointData);
    juce::AudioBuffer<float> a(2, 4800), b(2, 4800);
    fixedReader->read(&a, 0, 4800, 0, true, true);
    floatReader->read(&b, 0, 4800, 0, true, true);
    // The echo at 480 is the impulse through the tone filter and tanh: not a 24-bit value.
    EXPECT_NE(a.getSample(0, 480), b.getSample(0, 480));
    // The tolerance is one 24-bit step, 2^-23 or about 1.2e-7. The check above it fails if --float
    // still wrote 24-bit samples, and this one fails if the two renders differ by more than the
    // format.
    EXPECT_NEAR(a.getSample(0, 480), b.getSample(0, 480), 1.0 / (1 << 23));
}

TEST_F(RendererTest, TailAndBuiltInSignal)
{
    // A single path is taken as the output, and the renderer then supplies the input signal
    // itself.
    const auto output = file("drums.wav");
    // 350 ms at 35 % feedback: the processor reports about 2.3 s of tail.
    const auto run = render({"--tail", output.getFullPathName()});
    ASSERT_EQ(run.exitCode, 0) << run.output;
    auto reader = read(output);
    ASSERT_NE(reader, nullptr);
    const double seconds = (double)reader->lengthInSamples / reader->sampleRate;
    // The bounds allow a signal of 4 to 4.5 s and a tail of 2.2 to 2.4 s. At 35 % an echo falls by
    // 60 dB in about 6.58 repeats, and 6.58 * 350 ms is 2.3 s.
    EXPECT_GT(seconds, 4.0 + 2.2);
    EXPECT_LT(seconds, 4.5 + 2.4);
}

TEST_F(RendererTest, BadInputFailsWithOneLineAndLeavesNoFile)
{
    const auto input = writeImpulse(480);
    const auto notAudio = file("notes.wav");
    notAudio.replaceWithText("these are not samples");
    const juce::String in = input.getFullPathName();
    const juce::String out = file("out.wav").getFullPathName();

    // Each row pairs arguments that must fail with a fragment of the message they should give. The
    // row with no/such/folder also relies on the count at the end: a renderer that created the
    // missing folder would leave "no" behind as a third entry.
    const std::vector<std::pair<juce::StringArray, const char*>> cases{
        {{file("missing.wav").getFullPathName(), out}, "not found"},
        {{notAudio.getFullPathName(), out}, "cannot read"},
        {{"--set", "wobble=3", in, out}, "unknown parameter"},
        {{"--set", "sync=1/7", in, out}, "cannot read '1/7'"},
        {{"--set", "pingpong=maybe", in, out}, "cannot read"},
        {{"--set", "time=fast", in, out}, "cannot read"},
        {{"--set", "time", in, out}, "ID=VALUE"},
        {{"--block", "0", in, out}, "--block"},
        {{"--tempo", "x", in, out}, "--tempo"},
        {{"--tempo", "1e99999999999", in, out}, "--tempo"},
        {{"--loud", in, out}, "unknown option"},
        {{"--preset", "Drums-Perc Pingpong 1/8", in, out}, "unknown preset"},
        {{"--preset"}, "--preset needs"},
        {{}, "no output"},
        {{in, file("no/such/folder/out.wav").getFullPathName()}, "cannot write"},
        {{in, folder.getFullPathName()}, "folder"},
    };
    for (const auto& [args, message] : cases)
    {
        const auto run = render(args);
        EXPECT_NE(run.exitCode, 0) << args.joinIntoString(" ");
        EXPECT_TRUE(run.output.contains(message)) << run.output;
        // The final line break is trimmed first, so a line break left inside means a second line,
        // on either output stream.
        EXPECT_EQ(run.output.trim().indexOfChar('\n'), -1) << run.output;
        EXPECT_FALSE(file("out.wav").exists()) << args.joinIntoString(" ");
    }
    // Nothing but the two inputs is left in the folder: no temporary files either.
    EXPECT_EQ(folder.getNumberOfChildFiles(juce::File::findFilesAndDirectories), 2);
}

TEST_F(RendererTest, FailedRenderKeepsAnExistingOutput)
{
    const auto output = file("keep.wav");
    output.replaceWithText("precious");
    // The one path is the output and already exists; mix=lots cannot be read as a value, so the
    // render fails and the old content has to survive.
    const auto run = render({"--set", "mix=lots", output.getFullPathName()});
    EXPECT_NE(run.exitCode, 0);
    EXPECT_EQ(output.loadFileAsString(), "precious");
}

TEST_F(RendererTest, PresetsAreListedAndAppliedBeforeSettings)
{
    const auto list = render({"--list-presets"});
    ASSERT_EQ(list.exitCode, 0);
    // The default preset must come first in the list, while the other name may stand anywhere.
    EXPECT_TRUE(list.output.startsWith("factory  Default"));
    EXPECT_TRUE(list.output.contains("factory  Creative - Halftime Smear"));

    // "Drums - Room Slap" is 60 ms; --set then moves the time, so the echo is at 10 ms.
    const auto input = writeImpulse();
    const auto output = file("preset.wav");
    // If the preset were applied last, its 60 ms would put the echo at sample 2880 instead of 480.
    const auto run = render({"--preset", "Drums - Room Slap", "--set", "time=10", "--set", "mix=100", "--set",
                             "tone=20k", input.getFullPathName(), output.getFullPathName()});
    ASSERT_EQ(run.exitCode, 0) << run.output;
    // The temporary reader lives until the end of this statement, long enough for the search.
    EXPECT_EQ(firstLoudSample(*read(output)), 480);
}

TEST_F(RendererTest, HelpDescribesTheOptions)
{
    const auto run = render({"--help"});
    EXPECT_EQ(run.exitCode, 0);
    for (const char* option :
         {"--preset", "--list-presets", "--set", "--tempo", "--block", "--tail", "--float", "--version"})
        EXPECT_TRUE(run.output.contains(option)) << option;
}

// help2man builds the man page from this line: the program's name, then the version.
TEST_F(RendererTest, VersionIsTheProductVersion)
{
    const auto run = render({"--version"});
    EXPECT_EQ(run.exitCode, 0);
    // The whole output is compared, line break included, so any extra text on either stream fails,
    // and the number here has to change together with the product's version.
    EXPECT_EQ(run.output, "qodelay-render 1.1.2\n");
}
