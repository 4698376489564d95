// qodelay-render: renders audio offline through the same processor the plug-in uses.

#include "core/Utf8.h"
#include "plugins/qodelay/Processor.h"
#include "tools/TempoPlayHead.h"
#include "tools/render/CommandLine.h"
#include "tools/render/DefaultSignal.h"
#include "tools/render/ParameterText.h"

#include <juce_audio_formats/juce_audio_formats.h>

#include <cstdio>
#include <cstring>
#include <unistd.h>

namespace
{
using namespace qo::tools::render;

// Prints to stderr and returns the exit status 1, so a caller can report and leave in one
// statement.
int fail(const juce::String& message)
{
    std::fprintf(stderr, "qodelay-render: %s\n", oneLine(message).toRawUTF8());
    return 1;
}

// Shown on a terminal only, and only for inputs long enough to wait for.
class Progress
{
public:
    // The bar needs a terminal on stderr and more than 20 seconds of audio, which is 960000
    // samples at 48000 Hz.
    explicit Progress(juce::int64 totalSamples, double rate)
        : total(totalSamples), visible(isatty(fileno(stderr)) && totalSamples > (juce::int64)(rate * 20))
    {
    }

    void update(juce::int64 done)
    {
        if (!visible)
            return;
        // Whole percents keep redraws to 101 at most, however many blocks there are, and jmax
        // avoids a division by zero. At 37 percent, 37 * 40 / 100 gives 14 marks and 26 dots.
        const int percent = (int)(100 * done / juce::jmax((juce::int64)1, total));
        if (percent == last)
            return;
        last = percent;
        const int filled = percent * 40 / 100;
        std::fprintf(stderr, "\r[%s%s] %3d%%", std::string((size_t)filled, '#').c_str(),
                     std::string((size_t)(40 - filled), '.').c_str(), percent);
        if (percent == 100)
            std::fprintf(stderr, "\n");
        std::fflush(stderr);
    }

private:
    juce::int64 total;
    bool visible;
    // No real percentage equals -1, so the first update draws the bar even at 0 percent.
    int last = -1;
};

// The audio to render, held in one of two ways: a reader that is read block by block, or a buffer
// that already contains the whole signal. The other fields describe whichever is in use, and their
// defaults suit the stereo built-in signal.
struct Source
{
    std::unique_ptr<juce::AudioFormatReader> reader; // null: the built-in signal
    juce::AudioBuffer<float> generated;
    double sampleRate = 48000.0;
    int channels = 2;
    juce::int64 length = 0;
};

// Returns nothing and sets `error` when the input cannot be used. The built-in signal is made at
// the default rate of the Source, 48000 Hz.
std::optional<Source> openSource(const juce::String& path, juce::String& error)
{
    Source source;
    if (path.isEmpty())
    {
        source.generated = makeDefaultSignal(source.sampleRate);
        source.length = source.generated.getNumSamples();
        return source;
    }

    // A relative path is resolved against the working directory, while an absolute one is used as
    // it is.
    const juce::File file = juce::File::getCurrentWorkingDirectory().getChildFile(path);
    if (!file.existsAsFile())
    {
        error = "input file not found: " + path;
        return std::nullopt;
    }
    juce::AudioFormatManager formats;
    formats.registerBasicFormats();
    source.reader.reset(formats.createReaderFor(file));
    if (source.reader == nullptr)
    {
        error = "cannot read " + path + " as WAV, FLAC or AIFF audio";
        return std::nullopt;
    }
    source.sampleRate = source.reader->sampleRate;
    source.channels = (int)source.reader->numChannels;
    source.length = source.reader->lengthInSamples;
    // Refuses odd header values before they reach buffer sizes and the processor. A length of 0
    // passes and gives an output without samples, unless a tail is added.
    if (source.sampleRate < 1000.0 || source.sampleRate > 1536000.0 || source.channels < 1 ||
        source.length < 0)
    {
        error = "unsupported audio format in " + path;
        return std::nullopt;
    }
    return source;
}

// Builds a processor just to reach its preset manager; no audio is prepared.
int listPresets()
{
    qo::plugins::qodelay::Processor processor;
    auto& presets = processor.getPresetManager();
    for (const auto& name : presets.getFactoryNames())
        std::printf("factory  %s\n", name.toRawUTF8());
    for (const auto& name : presets.getUserNames())
        std::printf("user     %s\n", name.toRawUTF8());
    return 0;
}

// Sets up the processor in a fixed order (preset, settings, channel layout, rate and block size,
// play head, prepare), then streams the source through it into a temporary WAV file. Each failure
// returns early with status 1, before the target has been touched.
int render(const Options& options)
{
    juce::String error;
    auto source = openSource(options.inputPath, error);
    if (!source)
        return fail(error);

    qo::plugins::qodelay::Processor processor;
    auto& state = processor.getStateManager();
    if (options.presetName.isNotEmpty() && !processor.getPresetManager().loadPreset(options.presetName))
        return fail("unknown preset '" + options.presetName + "' (see --list-presets)");
    // Settings are applied in list order on top of the preset, so if an id occurs twice the last
    // one wins.
    for (const auto& [id, text] : options.settings)
    {
        auto* parameter = state.getParameter(id);
        if (parameter == nullptr)
            return fail("unknown parameter '" + id +
                        "' (parameters: time, sync, feedback, tone, pingpong, mix, bypass)");
        const auto value = readParameterText(*parameter, text);
        if (!value)
            return fail("cannot read '" + text + "' as a value of " + id);
        parameter->setValueNotifyingHost(*value);
    }

    // Up to two channels go through the delay; further input channels are left out.
    const int channels = juce::jmin(2, source->channels);
    const int block = options.blockSize;
    if (!processor.setBusesLayout(
            {{channels == 1 ? juce::AudioChannelSet::mono() : juce::AudioChannelSet::stereo()},
             {channels == 1 ? juce::AudioChannelSet::mono() : juce::AudioChannelSet::stereo()}}))
        return fail("cannot set up the processor for " + juce::String(channels) + " channels");
    processor.setRateAndBufferSizeDetails(source->sampleRate, block);
    qo::tools::TempoPlayHead tempo(options.tempoBpm.value_or(120.0));
    processor.setPlayHead(&tempo);
    processor.prepareToPlay(source->sampleRate, block);

    const auto outputFile = juce::File::getCurrentWorkingDirectory().getChildFile(options.outputPath);
    if (outputFile.isDirectory())
        return fail("output is a folder: " + options.outputPath);
    // Written next to the target and moved into place at the end, so a failed render never
    // leaves a partial file or destroys an existing one.
    juce::TemporaryFile temporary(outputFile);
    // Declared after `temporary` so that it is destroyed first: on an early return the file is
    // closed before the temporary file is deleted.
    std::unique_ptr<juce::AudioFormatWriter> writer;
    {
        auto stream = temporary.getFile().createOutputStream();
        if (stream == nullptr || stream->failedToOpen())
            return fail("cannot write " + options.outputPath);
        juce::WavAudioFormat wav;
        // The writer takes over the stream only if it is created, so the stream stays in its own
        // pointer until the null check has passed.
        writer.reset(wav.createWriterFor(stream.get(), source->sampleRate, (unsigned)channels,
                                         options.floatOutput ? 32 : 24, {}, 0));
        if (writer == nullptr)
            return fail("cannot write " + options.outputPath + " as WAV");
        stream.release(); // the writer owns it now
    }

    // Rounded up so that a fraction of a sample at the end is not lost.
    const juce::int64 tailSamples =
        options.appendTail ? (juce::int64)std::ceil(processor.getTailLengthSeconds() * source->sampleRate)
                           : 0;
    const juce::int64 total = source->length + tailSamples;
    // Wide enough for all the source's channels, because the reader fills them all, even though at
    // most two go on to the processor.
    juce::AudioBuffer<float> buffer(juce::jmax(channels, source->channels), block);
    juce::MidiBuffer midi;
    Progress progress(total, source->sampleRate);

    for (juce::int64 position = 0; position < total; position += block)
    {
        // The last block is cut to what remains: 1000 samples in blocks of 512 give 512 and then
        // 488. The shorter size reuses the memory already allocated.
        const int n = (int)juce::jmin((juce::int64)block, total - position);
        buffer.setSize(buffer.getNumChannels(), n, false, false, true);
        buffer.clear();
        // Samples past the end of the source stay at the zeros just written, which feeds the tail
        // with silence. With 1000 source samples, a tail of 500 and blocks of 512, the three
        // blocks take 512, 488 and 0 samples from the source; the limit turns the last one's -24
        // into 0.
        const int fromSource = (int)juce::jlimit((juce::int64)0, (juce::int64)n, source->length - position);
        if (fromSource > 0)
        {
            if (source->reader != nullptr)
            {
                if (!source->reader->read(&buffer, 0, fromSource, position, true, true))
                    return fail("reading " + options.inputPath + " failed");
                if (source->channels == 1 && buffer.getNumChannels() > 1)
                    buffer.clear(1, 0, n);
            }
            else
            {
                for (int c = 0; c < channels; ++c)
                    buffer.copyFrom(c, 0, source->generated, c, (int)position, fromSource);
            }
        }

        // Shares the memory of `buffer` without copying, so the processor works in place on the
        // first one or two channels and the writer then reads the result from the same view.
        juce::AudioBuffer<float> view(buffer.getArrayOfWritePointers(), channels, n);
        processor.processBlock(view, midi);
        if (!writer->writeFromAudioSampleBuffer(view, 0, n))
            return fail("writing " + options.outputPath + " failed (disk full?)");
        progress.update(position + n);
    }

    processor.releaseResources();
    // `tempo` is destroyed before `processor`, so the pointer to it is taken back first.
    processor.setPlayHead(nullptr);
    if (!writer->flush())
        return fail("writing " + options.outputPath + " failed (disk full?)");
    // Destroying the writer closes the file, which has to happen before it is moved over the
    // target.
    writer.reset();
    if (!temporary.overwriteTargetFileWithTemporary())
        return fail("cannot write " + options.outputPath);
    return 0;
}
} // namespace

int main(int argc, char* argv[])
{
    // JUCE has to be initialised before a processor is created, and it must stay so until the
    // processor is gone, so this object lives for the whole of main.
    juce::ScopedJuceInitialiser_GUI juce;
    juce::StringArray args;
    for (int i = 1; i < argc; ++i)
    {
        // JUCE reads past the end of text that is not UTF-8, so such an argument is refused.
        if (!qo::core::Utf8::isValid(argv[i], std::strlen(argv[i])))
            return fail("argument " + juce::String(i) + " is not valid UTF-8");
        args.add(juce::String::fromUTF8(argv[i]));
    }

    const auto parsed = parseCommandLine(args);
    if (!parsed.options)
        return fail(parsed.error);
    // If several of these switches are given, help wins over version and version over the preset
    // list; none of them renders.
    if (parsed.options->showHelp)
    {
        std::printf("%s", usageText().toRawUTF8());
        return 0;
    }
    if (parsed.options->showVersion)
    {
        std::printf("qodelay-render %s\n", JucePlugin_VersionString);
        return 0;
    }
    if (parsed.options->listPresets)
        return listPresets();
    return render(*parsed.options);
}
