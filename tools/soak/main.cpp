// qodelay-soak: hours of hostile audio and hostile host behaviour through the processor, faster
// than real time, with figures that show it stayed finite, bounded and denormal-free.

#include "plugins/qodelay/Processor.h"
#include "tools/TempoPlayHead.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <limits>
#include <optional>
#include <random>
#include <string>
#include <vector>

namespace
{
using qo::plugins::qodelay::Processor;
using Clock = std::chrono::steady_clock;

// Mixed into the non-finite input to see whether the processor recovers from them.
constexpr float nan = std::numeric_limits<float>::quiet_NaN();
constexpr float inf = std::numeric_limits<float>::infinity();

struct Options
{
    double hours = 1.0;
    std::uint64_t seed = 1;
};

// Options come in pairs of name and value, so a name without a value, or an unknown name, returns
// nothing and main prints the usage. A repeated option overwrites the earlier one.
std::optional<Options> parseOptions(int argc, char* argv[])
{
    Options options;
    for (int i = 1; i < argc; ++i)
    {
        const std::string arg = argv[i];
        if (i + 1 >= argc)
            return std::nullopt;
        char* end = nullptr;
        const char* value = argv[++i];
        if (arg == "--hours")
        {
            options.hours = std::strtod(value, &end);
            // Written as a negated comparison so that "nan", which strtod accepts, is refused
            // along with zero and negative numbers.
            if (*end != '\0' || !(options.hours > 0.0) || options.hours > 1000.0)
                return std::nullopt;
        }
        else if (arg == "--seed")
        {
            options.seed = std::strtoull(value, &end, 10);
            if (*end != '\0')
                return std::nullopt;
        }
        else
        {
            return std::nullopt;
        }
    }
    return options;
}

// The kinds of test input. `count` must stay last, as it bounds the random choice in runSegment,
// and a new kind also needs its name at the same position in inputName.
enum class Input
{
    silence,
    dc,
    noise,
    sine,
    denormal,
    nonFinite,
    count
};

const char* inputName(Input kind)
{
    static const char* const names[] = {"silence", "dc", "noise", "sine", "denormal", "non-finite"};
    return names[(int)kind];
}

// Noise from a generator cheap enough that making the input costs less than processing it.
class FastNoise
{
public:
    // Setting the lowest bit keeps the state away from zero, where the shifts and XORs would
    // return zero for ever. Seeds 2 and 3 therefore give the same noise.
    explicit FastNoise(std::uint64_t seed) : state(seed | 1) {}
    float next() noexcept
    {
        state ^= state << 13;
        state ^= state >> 7;
        state ^= state << 17;
        // The top 24 bits fit a float exactly, so the result runs from -1 up to just below 1 in
        // equal steps.
        return (float)(state >> 40) * (2.0f / 16777216.0f) - 1.0f;
    }

private:
    std::uint64_t state;
};

// Drives one processor through random segments and counts what happens. run alternates reconfigure
// and runSegment; a segment repeats automate, fillInput, processBlock and check for each block.
// The random choices all come from the two generators seeded in the constructor, so adding or
// moving a draw changes everything that follows for a given seed.
class Soak
{
public:
    explicit Soak(std::uint64_t seed) : random(seed), noise(seed * 0x9E3779B97F4A7C15ull) {}

    // Runs segments of one kind of input each until `seconds` of audio have gone through.
    void run(double seconds)
    {
        reconfigure();
        // The time is tested between segments, so a run goes over the requested length by a part
        // of its last segment, which is at most 5 seconds.
        while (secondsProcessed < seconds)
        {
            if (chance(0.3))
                reconfigure();
            runSegment();
        }
        processor.setPlayHead(nullptr);
    }

    void print() const
    {
        std::printf("frames processed: %llu\n", (unsigned long long)framesProcessed);
        std::printf("hours of audio: %.3f\n", secondsProcessed / 3600.0);
        std::printf("blocks: %llu (largest %d, %llu larger than prepared)\n", (unsigned long long)blocks,
                    largestBlock, (unsigned long long)oversizedBlocks);
        std::printf("prepares: %d (sample rates %.0f Hz to %.0f Hz), releases: %d, mono/stereo prepares: "
                    "%d/%d\n",
                    prepares, lowestRate, highestRate, releases, monoPrepares, prepares - monoPrepares);
        std::printf("parameter changes: %llu, bypass toggles: %llu, tempo changes: %llu\n",
                    (unsigned long long)parameterChanges, (unsigned long long)bypassToggles,
                    (unsigned long long)tempoChanges);
        std::printf("frames with non-finite input: %llu\n", (unsigned long long)nonFiniteInputFrames);
        std::printf("max |output| for finite input: %.6f\n", maxOutput);
        std::printf("non-finite output samples for finite input: %llu\n",
                    (unsigned long long)nonFiniteOutputs);
    }

    // Only finiteness decides the result; the largest output is printed for the reader to judge.
    bool passed() const { return nonFiniteOutputs == 0; }

private:
    bool chance(double p) { return std::uniform_real_distribution<double>(0.0, 1.0)(random) < p; }
    int between(int low, int high) { return std::uniform_int_distribution<int>(low, high)(random); }
    double uniform(double low, double high)
    {
        return std::uniform_real_distribution<double>(low, high)(random);
    }

    // Block sizes spread evenly over octaves, so single samples and 8192 both come up often.
    int logBetween(int low, int high)
    {
        // Drawing the logarithm evenly gives each doubling the same share: for 1 to 8192, a block
        // of a single sample has a chance of ln 2 / ln 8193, about 1 in 13. The added 1 gives
        // `high` a share after truncation, and the limit catches rounding at the ends.
        return juce::jlimit(low, high, (int)std::exp(uniform(std::log(low), std::log(high + 1.0))));
    }

    // Half the draws are usual rates; the others are any whole number of hertz from 8000 to
    // 192000, to reach delay lengths and coefficients the usual rates do not.
    double randomRate()
    {
        static const double common[] = {8000,  11025, 16000, 22050,  32000, 44100,
                                        48000, 88200, 96000, 176400, 192000};
        if (chance(0.5))
            return common[between(0, (int)std::size(common) - 1)];
        return std::round(uniform(8000.0, 192000.0));
    }

    void reconfigure()
    {
        // Some hosts prepare again without releasing, or process between release and prepare.
        if (chance(0.7))
        {
            processor.releaseResources();
            ++releases;
            // This block still runs with the old channel count and sample rate, since both are
            // replaced further down. Its output is not checked.
            if (chance(0.1))
                processBlock(between(1, 512));
        }

        channels = chance(0.3) ? 1 : 2;
        const auto set = channels == 1 ? juce::AudioChannelSet::mono() : juce::AudioChannelSet::stereo();
        juce::AudioProcessor::BusesLayout layout;
        layout.inputBuses.add(set);
        layout.outputBuses.add(set);
        // The layout is set before prepareToPlay, so that the processor prepares for the channel
        // count that the following blocks will have.
        processor.setBusesLayout(layout);

        sampleRate = randomRate();
        preparedBlock = logBetween(1, 8192);
        processor.setRateAndBufferSizeDetails(sampleRate, preparedBlock);
        processor.prepareToPlay(sampleRate, preparedBlock);
        ++prepares;
        monoPrepares += channels == 1 ? 1 : 0;
        lowestRate = std::min(lowestRate, sampleRate);
        highestRate = std::max(highestRate, sampleRate);
    }

    // Runs before each block of a segment, so parameters change at block boundaries. Half of the
    // calls leave the parameters alone and the others make one to three changes, which may hit the
    // same parameter twice.
    void automate()
    {
        auto& parameters = processor.getParameters();
        const int changes = chance(0.5) ? 0 : between(1, 3);
        for (int i = 0; i < changes; ++i)
        {
            // The values are normalised, so 0 to 1 spans the full range of whichever parameter is
            // picked.
            auto* parameter = parameters[between(0, parameters.size() - 1)];
            // Endpoints come up on purpose: they are where ranges and lookups break.
            const float value = chance(0.2) ? (float)between(0, 1) : (float)uniform(0.0, 1.0);
            parameter->setValueNotifyingHost(value);
            ++parameterChanges;
        }
        if (chance(0.02))
        {
            auto* bypass = processor.getBypassParameter();
            // Flips the present state, so each toggle is a real change, unlike a random value that
            // may land on the same side.
            bypass->setValueNotifyingHost(bypass->get() ? 0.0f : 1.0f);
            ++bypassToggles;
        }
        if (chance(0.05))
            changeTempo();
    }

    // Picks one of ten equally likely cases: no play head, no tempo, zero, NaN, an infinity, two
    // values just outside the usual range, and in three cases out of ten an ordinary tempo from 20
    // to 999.
    void changeTempo()
    {
        ++tempoChanges;
        switch (between(0, 9))
        {
        case 0:
            // Returns before the call at the end, so the processor runs without a play head until
            // a later change attaches it again.
            processor.setPlayHead(nullptr);
            return;
        case 1:
            tempo.bpm.reset();
            break;
        case 2:
            tempo.bpm = 0.0;
            break;
        case 3:
            tempo.bpm = std::numeric_limits<double>::quiet_NaN();
            break;
        case 4:
            tempo.bpm = chance(0.5) ? std::numeric_limits<double>::infinity()
                                    : -std::numeric_limits<double>::infinity();
            break;
        case 5:
            tempo.bpm = 19.0;
            break;
        case 6:
            tempo.bpm = 1000.0;
            break;
        default:
            tempo.bpm = uniform(20.0, 999.0);
            break;
        }
        processor.setPlayHead(&tempo);
    }

    // Writes n frames to each channel of `input`. Constant and sine input are the same in both
    // channels, while noise is drawn separately for each.
    void fillInput(Input kind, int n)
    {
        for (int c = 0; c < channels; ++c)
        {
            float* x = input.getWritePointer(c);
            switch (kind)
            {
            case Input::silence:
                std::fill(x, x + n, 0.0f);
                break;
            case Input::dc:
                std::fill(x, x + n, dcLevel);
                break;
            case Input::noise:
                for (int i = 0; i < n; ++i)
                    x[i] = noise.next();
                break;
            case Input::sine:
                for (int i = 0; i < n; ++i)
                    x[i] = (float)std::sin(phase + phaseStep * i);
                break;
            case Input::denormal:
                // The smallest normal float is about 1.18e-38, so noise within 1 either way,
                // scaled by 1.0e-38, stays below it.
                for (int i = 0; i < n; ++i)
                    x[i] = noise.next() * 1.0e-38f;
                break;
            case Input::nonFinite:
                for (int i = 0; i < n; ++i)
                {
                    const float r = noise.next();
                    // Since r is even over -1 to 1, each band of 0.02 holds 1 percent of the
                    // samples: about 1 percent NaN, 1 percent plus infinity and 1 percent minus
                    // infinity, with ordinary noise between them.
                    x[i] = r > 0.98f ? nan : r > 0.96f ? inf : r < -0.98f ? -inf : r;
                }
                break;
            case Input::count:
                break;
            }
        }
        // Advanced once, after both channels have used the same start, so they stay in phase and
        // the sine continues smoothly into the next block. The wrap keeps the number small and
        // therefore precise over a long run.
        phase = std::fmod(phase + phaseStep * n, 2.0 * juce::MathConstants<double>::pi);
    }

    // Keeps one kind of input, level and frequency for 0.05 to 5 seconds of audio, while block
    // size, parameters and tempo go on changing within it.
    void runSegment()
    {
        const auto kind = (Input)between(0, (int)Input::count - 1);
        dcLevel = chance(0.3) ? (chance(0.5) ? 1.0f : -1.0f) : (float)uniform(-1.0, 1.0);
        // The step in radians per frame. The upper limit stays below half the sample rate: at
        // 48000 Hz the sine goes up to 21600 Hz.
        phaseStep = 2.0 * juce::MathConstants<double>::pi * uniform(20.0, 0.45 * sampleRate) / sampleRate;
        const auto segmentFrames = (std::int64_t)(uniform(0.05, 5.0) * sampleRate);
        for (std::int64_t done = 0; done < segmentFrames;)
        {
            automate();
            // Drawn without regard to preparedBlock, so blocks larger than announced occur on
            // purpose. The limit makes the segment end exactly on its last frame.
            const int n = (int)std::min<std::int64_t>(logBetween(1, 8192), segmentFrames - done);
            input.setSize(channels, n, false, false, true);
            fillInput(kind, n);
            processBlock(n);
            check(kind, n);
            done += n;
        }
    }

    // Processes a copy, because the processor overwrites its buffer and check still needs the
    // untouched input.
    void processBlock(int n)
    {
        buffer.setSize(channels, n, false, false, true);
        // The limits matter for the block between release and prepare, which may ask for 512
        // frames when the last input had fewer; the copy then stops at the end of the input.
        for (int c = 0; c < channels; ++c)
            buffer.copyFrom(c, 0, input, std::min(c, input.getNumChannels() - 1), 0,
                            std::min(n, input.getNumSamples()));
        processor.processBlock(buffer, midi);
        ++blocks;
        largestBlock = std::max(largestBlock, n);
        oversizedBlocks += n > preparedBlock ? 1 : 0;
        framesProcessed += (std::uint64_t)n;
        // Added up block by block because the sample rate changes during the run, so the total
        // number of frames does not give the time.
        secondsProcessed += n / sampleRate;
    }

    // Compares `buffer` with the `input` it came from, so it must follow processBlock directly. A
    // frame with a non-finite sample in either channel is counted and skipped, but the finite
    // frames after it are tested, which catches a NaN that lingers in the processor's state.
    void check(Input kind, int n)
    {
        const bool allFinite = kind != Input::nonFinite;
        for (int i = 0; i < n; ++i)
        {
            bool finiteIn = true;
            if (!allFinite)
                for (int c = 0; c < channels; ++c)
                    finiteIn = finiteIn && std::isfinite(input.getSample(c, i));
            if (!finiteIn)
            {
                ++nonFiniteInputFrames;
                continue;
            }
            for (int c = 0; c < channels; ++c)
            {
                const float y = buffer.getSample(c, i);
                if (!std::isfinite(y))
                {
                    // The first case is printed with its circumstances, and later ones are just
                    // counted, so a lasting failure does not flood the output.
                    if (nonFiniteOutputs++ == 0)
                        std::printf("first non-finite output: %s input, %.0f Hz, block %d, frame %d\n",
                                    inputName(kind), sampleRate, n, i);
                }
                else
                {
                    maxOutput = std::max(maxOutput, (double)std::abs(y));
                }
            }
        }
    }

    Processor processor;
    qo::tools::TempoPlayHead tempo;
    std::mt19937_64 random;
    FastNoise noise;
    // Both buffers start at the largest size a segment asks for, so the later setSize calls can
    // reuse the memory.
    juce::AudioBuffer<float> input{2, 8192};
    juce::AudioBuffer<float> buffer{2, 8192};
    juce::MidiBuffer midi;
    int channels = 2;
    double sampleRate = 48000.0;
    int preparedBlock = 512;
    float dcLevel = 0.0f;
    double phase = 0.0;
    double phaseStep = 0.0;

    std::uint64_t framesProcessed = 0;
    double secondsProcessed = 0.0;
    std::uint64_t blocks = 0;
    std::uint64_t oversizedBlocks = 0;
    int largestBlock = 0;
    int prepares = 0;
    int monoPrepares = 0;
    int releases = 0;
    // Starts above every rate randomRate can give, so the first prepare replaces it.
    double lowestRate = 1.0e9;
    double highestRate = 0.0;
    std::uint64_t parameterChanges = 0;
    std::uint64_t bypassToggles = 0;
    std::uint64_t tempoChanges = 0;
    std::uint64_t nonFiniteInputFrames = 0;
    std::uint64_t nonFiniteOutputs = 0;
    double maxOutput = 0.0;
};

// Mean wall time per block while noise feeds a short, fed-back delay, then through a long
// silence in which the repeats decay far below the smallest normal float. Without flushing,
// the decaying filter and line states turn denormal and each block runs many times slower.
struct BlockTimes
{
    double noiseMicroseconds = 0.0;
    double silenceMicroseconds = 0.0;
};

// Uses a fresh processor with fixed settings, so the timing does not depend on the state the soak
// left behind.
BlockTimes measureBlockTimes(std::uint64_t seed)
{
    constexpr double rate = 48000.0;
    constexpr int block = 512;
    Processor processor;
    processor.setRateAndBufferSizeDetails(rate, block);
    processor.prepareToPlay(rate, block);
    const auto set = [&processor](const char* id, float value)
    {
        auto* parameter = processor.getStateManager().getParameter(id);
        // The values passed to `set` are in the parameter's own units and are normalised here.
        parameter->setValueNotifyingHost(parameter->convertTo0to1(value));
    };
    set("time", 5.0f);
    set("feedback", 60.0f);
    set("mix", 50.0f);

    juce::AudioBuffer<float> buffer(2, block);
    juce::MidiBuffer midi;
    FastNoise noise(seed);
    // Returns the mean in microseconds. The clock runs around processBlock alone, and the buffer
    // is refilled each time because the previous output has overwritten it.
    const auto timeBlocks = [&](int count, bool withNoise)
    {
        Clock::duration total{};
        for (int b = 0; b < count; ++b)
        {
            for (int c = 0; c < 2; ++c)
                for (int i = 0; i < block; ++i)
                    buffer.setSample(c, i, withNoise ? noise.next() : 0.0f);
            const auto start = Clock::now();
            processor.processBlock(buffer, midi);
            total += Clock::now() - start;
        }
        return std::chrono::duration<double, std::micro>(total).count() / count;
    };

    // 10 * 48000 / 512 is 937.5, cut to 937 blocks.
    const int tenSeconds = (int)(10.0 * rate / block);
    BlockTimes times;
    timeBlocks(tenSeconds / 10, true); // warms caches and the branch predictor
    times.noiseMicroseconds = timeBlocks(tenSeconds, true);
    // Must follow the noise on the same processor, since the decaying repeats are what is being
    // timed. 12 * 937 gives 11244 blocks, about two minutes of silence.
    times.silenceMicroseconds = timeBlocks(12 * tenSeconds, false);
    return times;
}
} // namespace

// Exits with 0 when both tests pass, 1 when either fails and 2 for a wrong command line, so a
// script can tell a failed run from a wrong call.
int main(int argc, char* argv[])
{
    const auto options = parseOptions(argc, argv);
    if (!options)
    {
        std::fprintf(stderr, "usage: qodelay-soak [--hours X (default 1.0)] [--seed S (default 1)]\n");
        return 2;
    }

    juce::ScopedJuceInitialiser_GUI juce;
    std::printf("qodelay-soak: %.3f hours of audio, seed %llu\n", options->hours,
                (unsigned long long)options->seed);

    const auto start = Clock::now();
    Soak soak(options->seed);
    soak.run(options->hours * 3600.0);
    // Taken before measureBlockTimes, so the speed printed covers the soak alone.
    const double wallSeconds = std::chrono::duration<double>(Clock::now() - start).count();
    soak.print();
    std::printf("wall time: %.1f s (%.0fx real time)\n", wallSeconds, options->hours * 3600.0 / wallSeconds);

    const auto times = measureBlockTimes(options->seed);
    const double ratio = times.silenceMicroseconds / times.noiseMicroseconds;
    std::printf("mean time per block (512 frames, 48 kHz), noise: %.2f us, long silence: %.2f us, "
                "silence/noise: %.2f\n",
                times.noiseMicroseconds, times.silenceMicroseconds, ratio);

    // Denormals slow a block by ten times and more; a shared machine's jitter stays well below 3.
    const bool flat = ratio < 3.0;
    // Both results are reported before returning, so one failure does not hide the other.
    if (!soak.passed())
        std::printf("FAILED: non-finite output for finite input\n");
    if (!flat)
        std::printf("FAILED: blocks slow down in silence (denormals?)\n");
    return soak.passed() && flat ? 0 : 1;
}
