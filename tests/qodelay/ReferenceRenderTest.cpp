/*
 * Two tests share one list of scenes and one cached set of reference renders. For each scene,
 * drive() sets up a processor, walks through the half second block by block and hands every block
 * to a callback. One callback feeds DelayReference with the processor's current parameter values;
 * the other calls processBlock, so both sides see the same automation at the same frames. Worst
 * then reduces two signals to their largest difference, which is held against a limit. The first
 * test compares the reference with its recording, the second compares the processor with the
 * reference.
 */
#include "core/CpuFeatures.h"
#include "plugins/qodelay/Processor.h"
#include "tests/qodelay/DelayReference.h"
#include "tools/TempoPlayHead.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <map>
#include <optional>
#include <sstream>

using qo::plugins::qodelay::Processor;
using qo::plugins::qodelay::testing::DelayReference;

// The delay's output against the double-precision reference (DelayReference): every factory
// preset and the automated cases below, in stereo and mono, at every block length a host may
// choose, on the loop this processor runs (the SSE2 one again in the fast-path-sse2 run).
//
// The bound is DelayReference's tolerance (why it is inaudible: see there).
//
// The reference's own render is kept at every 120th frame in goldens/DelayReference.txt, so
// that a change to the reference (and to the sound it stands for) shows as a change of that
// file. To record it anew after an intended change:
//
//     QO_RECORD_GOLDENS=1 build/qodelay-tests --gtest_filter=ReferenceRender.*
namespace
{
// 24000 frames at 48 kHz are the half second each scene lasts. With an automation period of 1024
// frames, k runs from 0 to 23, and the last stretch has only 448 frames.
constexpr double rate = 48000.0;
constexpr int frames = 24000;
// Parameters and the tempo move at multiples of this frame count; blocks end there, as hosts
// split their blocks at automation points, so every block length renders the same signal.
constexpr int automationPeriod = 1024;
constexpr int goldenStride = 120;
// Recorded values carry nine significant digits, so a sample below 10 in magnitude is off by at
// most 5e-9 from rounding alone. The limit has to stay above that, or a fresh recording could fail
// its own comparison.
constexpr double goldenTolerance = 1.0e-8;

void set(Processor& processor, const char* id, float realValue)
{
    // The parameter takes a normalised value, so the real one (milliseconds, percent) is first
    // mapped to 0..1 through the parameter's own range.
    auto* parameter = processor.getStateManager().getParameter(id);
    parameter->setValueNotifyingHost(parameter->convertTo0to1(realValue));
}

struct Scene
{
    // Key of the scene in the golden file. It must be unique, as several scenes share the preset
    // "Default", and must stay on a single line, since the reader takes the rest of the heading as
    // the name. Renaming a scene makes its recording unfindable until it is recorded anew.
    std::string name;
    juce::String preset; // applied first
    int channels;
    // Called at frame k * automationPeriod, to automate parameters and the tempo.
    std::function<void(Processor&, qo::tools::TempoPlayHead&, int k)> automate;
};

// The order is fixed, because references() is indexed by position in this list. Each call builds
// the list afresh, and both tests rely on getting the same sequence.
std::vector<Scene> scenes()
{
    std::vector<Scene> all;
    for (const auto& preset : Processor().getPresetManager().getFactoryNames())
        all.push_back({preset.toStdString(), preset, 2, {}});
    all.push_back({"Default, time between 300 and 420 ms", "Default", 2,
                   [](Processor& p, auto&, int k)
                   {
                       // Frame 0 keeps the preset's own time, so the first change comes at frame
                       // 1024 as a jump while sound is already in the delay.
                       if (k > 0)
                           set(p, "time", k % 2 == 0 ? 300.0f : 420.0f);
                   }});
    all.push_back({"Guitar - Dub Tape, everything automated", "Guitar - Dub Tape", 2,
                   [](Processor& p, auto&, int k)
                   {
                       // The factors and moduli scatter the values while keeping them in range:
                       // feedback 0 to 95, mix 0 to 100, tone 500 to 19999. For k = 8, feedback is
                       // 104 % 96 = 8 and mix is 232 % 101 = 30. Time moves only between 460.00
                       // and 460.04, which exercises very small changes.
                       if (k == 0)
                           return;
                       set(p, "feedback", (float)(k * 13 % 96));
                       set(p, "mix", (float)(k * 29 % 101));
                       set(p, "tone", 500.0f + (float)(k * 997 % 19500));
                       set(p, "time", 460.0f + 0.01f * (float)(k % 5));
                   }});
    all.push_back({"Default, bypass toggling", "Default", 2,
                   [](Processor& p, auto&, int k) { set(p, "bypass", k % 6 < 3 ? 1.0f : 0.0f); }});
    all.push_back({"Guitar - Dotted 1/8 Pingpong, tempo moving and missing", "Guitar - Dotted 1/8 Pingpong",
                   2, [](Processor&, qo::tools::TempoPlayHead& head, int k) {
                       // Every fourth period the head reports no tempo at all: k = 2 gives 104
                       // bpm, k = 3 none, k = 4 gives 118 bpm.
                       head.bpm = k % 4 == 3 ? std::nullopt : std::optional<double>(90.0 + 7.0 * k);
                   }});
    all.push_back({"mono, Drums - Perc Pingpong 1/8", "Drums - Perc Pingpong 1/8", 1, {}});
    all.push_back({"mono, Guitar - Dub Tape", "Guitar - Dub Tape", 1, {}});
    all.push_back({"mono, Creative - Runaway 90, time between 380 and 250 ms", "Creative - Runaway 90", 1,
                   [](Processor& p, auto&, int k)
                   {
                       if (k > 0)
                           set(p, "time", k % 2 == 0 ? 380.0f : 250.0f);
                   }});
    all.push_back({"mono, Drums - Perc Pingpong 1/8, tempo moving", "Drums - Perc Pingpong 1/8", 1,
                   [](Processor&, qo::tools::TempoPlayHead& head, int k)
                   { head.bpm = 100.0 + 11.0 * (k % 3); }});
    return all;
}

// Half a second of noise with an impulse every 0.1 s, per channel.
std::vector<std::vector<float>> inputOf(const Scene& scene)
{
    std::vector<std::vector<float>> x((std::size_t)scene.channels, std::vector<float>(frames));
    juce::Random random(23);
    // Frames are the outer loop, so stereo channels draw alternate random numbers and carry
    // different noise. The fixed seed makes each call return the same input, which matters because
    // the reference and the processor get theirs from separate calls. Swapping the loops would
    // change the stereo signals and so the recording.
    for (int i = 0; i < frames; ++i)
        for (auto& channel : x)
            channel[(std::size_t)i] = (i % 4800 == 0 ? 0.8f : 0.0f) + (random.nextFloat() - 0.5f) * 0.3f;
    return x;
}

DelayReference::Settings settingsOf(Processor& processor, const qo::tools::TempoPlayHead& head)
{
    // The values are read back from the parameter tree rather than taken from the scene, so the
    // reference gets what the parameters really hold after the preset and the automation. The
    // braces fill Settings by position, hence the order here must follow its fields.
    auto& tree = processor.getStateManager().getValueTree();
    const auto value = [&tree](const char* id) { return tree.getRawParameterValue(id)->load(); };
    return {value("time"),     value("sync"), value("feedback"), value("tone"),
            value("pingpong"), value("mix"),  value("bypass"),   head.bpm};
}

// Runs the scene in blocks of at most `block` frames, each ending at the next automation point,
// through a processor prepared for `prepared`; `process` gets the processor (for its
// parameters), the head, the first frame and the length of each block.
template <typename Process>
void drive(const Scene& scene, int prepared, int block, Process&& process)
{
    // The preset and the play head are in place before prepareToPlay, so preparation already finds
    // the scene's starting settings.
    Processor processor;
    processor.getPresetManager().loadPreset(scene.preset);
    qo::tools::TempoPlayHead head(120.0);
    processor.setPlayHead(&head);
    processor.setPlayConfigDetails(scene.channels, scene.channels, rate, prepared);
    processor.prepareToPlay(rate, prepared);
    for (int start = 0; start < frames;)
    {
        // Since no block runs across a multiple of the period, each such frame is the start of
        // exactly one block, and automation is called once per k, before that block is processed.
        if (start % automationPeriod == 0 && scene.automate)
            scene.automate(processor, head, start / automationPeriod);
        // With 37-frame blocks, 27 of them reach frame 999 and the next is cut to 25 so that it
        // ends at 1024. Lengths of 1300 and 4096 are cut to 1024 here.
        const int n = std::min({block, frames - start, automationPeriod - start % automationPeriod});
        process(processor, head, start, n);
        start += n;
    }
    // The head is declared after the processor and so destroyed before it; clearing the pointer
    // keeps the processor from holding a dangling one during its own destruction.
    processor.setPlayHead(nullptr);
}

using Signal = std::vector<std::vector<double>>;

// The processor that drive() creates serves only as a holder of parameters here; its processBlock
// is never called. Blocks span a whole automation period, so the settings are constant within each
// call.
Signal referenceOf(const Scene& scene, const std::vector<std::vector<float>>& input)
{
    Signal out((std::size_t)scene.channels, std::vector<double>(frames));
    std::optional<DelayReference> reference;
    drive(scene, automationPeriod, automationPeriod,
          [&](Processor& processor, qo::tools::TempoPlayHead& head, int start, int n)
          {
              const auto settings = settingsOf(processor, head);
              // Built inside the first block, not before drive(), so that it starts from the
              // settings that hold after the automation at frame 0, such as bypass already being
              // on.
              if (!reference)
                  reference.emplace(rate, settings);
              const bool stereo = scene.channels > 1;
              reference->process(input[0].data() + start, stereo ? input[1].data() + start : nullptr,
                                 out[0].data() + start, stereo ? out[1].data() + start : nullptr, n,
                                 settings);
          });
    return out;
}

std::vector<std::vector<float>>
processorOutputOf(const Scene& scene, const std::vector<std::vector<float>>& input, int block, int prepared)
{
    // processBlock works in place: the copy of the input is overwritten block by block, through
    // channel pointers moved on to the block's first frame.
    auto out = input;
    juce::MidiBuffer midi;
    drive(scene, prepared, block,
          [&](Processor& processor, auto&, int start, int n)
          {
              std::vector<float*> channels;
              for (auto& channel : out)
                  channels.push_back(channel.data() + start);
              juce::AudioBuffer<float> view(channels.data(), scene.channels, n);
              processor.processBlock(view, midi);
          });
    return out;
}

// Where a signal strays furthest from another.
struct Worst
{
    double difference = 0.0;
    int channel = 0, frame = 0;
    double value = 0.0, expected = 0.0;

    template <typename A, typename B>
    void take(const A& actualValue, const B& expectedValue, int inChannel, int atFrame)
    {
        // A NaN compares false with everything and would slip past the limit unnoticed, so it is
        // turned into an infinite difference, which fails any finite limit. No ordinary difference
        // can replace it afterwards; a later NaN does, so the last one's place is reported.
        const double d = std::abs((double)actualValue - (double)expectedValue);
        if (d > difference || std::isnan(d))
            *this = {std::isnan(d) ? INFINITY : d, inChannel, atFrame, (double)actualValue,
                     (double)expectedValue};
    }

    std::string describe(const char* expectedBy = "the reference") const
    {
        std::ostringstream text;
        text << "channel " << channel << ", frame " << frame << ": " << value << " where " << expectedBy
             << " has " << expected << ", off by " << difference << " (" << 20.0 * std::log10(difference)
             << " dBFS)";
        return text.str();
    }
};

std::string goldenPath()
{
    return std::string(QO_GOLDEN_DIR) + "/DelayReference.txt";
}

// Scene name -> (frame -> left, right), as recorded.
std::map<std::string, std::map<int, std::vector<double>>> readGoldens()
{
    std::map<std::string, std::map<int, std::vector<double>>> goldens;
    std::ifstream file(goldenPath());
    std::string line, scene;
    while (std::getline(file, line))
    {
        // The file's opening description also starts with "# " and is briefly taken for a scene
        // name. That does no harm, as a map entry appears only once a numeric row follows.
        if (line.rfind("# ", 0) == 0)
        {
            scene = line.substr(2);
            continue;
        }
        std::istringstream fields(line);
        int frame;
        fields >> frame;
        std::vector<double> values;
        // Reads to the end of the row, giving one value for a mono scene and two for a stereo one.
        for (double v; fields >> v;)
            values.push_back(v);
        goldens[scene][frame] = values;
    }
    return goldens;
}

const std::vector<Signal>& references()
{
    // Rendered on first use and kept for the rest of the run, so the second test's nine block
    // lengths per scene don't each cost a new reference render.
    static const std::vector<Signal> all = []
    {
        std::vector<Signal> signals;
        for (const auto& scene : scenes())
            signals.push_back(referenceOf(scene, inputOf(scene)));
        return signals;
    }();
    return all;
}
} // namespace

TEST(ReferenceRender, ReferenceRendersAsRecorded)
{
    const auto all = scenes();
    // The variable's mere presence switches to recording, whatever its value. GTEST_SKIP then
    // leaves the test, so nothing is compared in that run.
    if (std::getenv("QO_RECORD_GOLDENS") != nullptr)
    {
        std::ofstream file(goldenPath());
        file << "# The double-precision reference's render of each scene, every " << goldenStride
             << "th frame: frame, then each channel's sample.\n";
        char number[32];
        for (std::size_t s = 0; s < all.size(); ++s)
        {
            file << "# " << all[s].name << "\n";
            for (int i = 0; i < frames; i += goldenStride)
            {
                file << i;
                for (const auto& channel : references()[s])
                    std::snprintf(number, sizeof number, " %.9g", channel[(std::size_t)i]), file << number;
                file << "\n";
            }
        }
        GTEST_SKIP() << "recorded " << goldenPath();
    }

    // A file that can't be opened reads as an empty map, which stops the test here with a hint
    // instead of one failure per scene.
    const auto goldens = readGoldens();
    ASSERT_FALSE(goldens.empty()) << "no goldens in " << goldenPath()
                                  << " (record them with QO_RECORD_GOLDENS=1)";
    for (std::size_t s = 0; s < all.size(); ++s)
    {
        const auto recorded = goldens.find(all[s].name);
        if (recorded == goldens.end())
        {
            ADD_FAILURE() << all[s].name << ": not recorded";
            continue;
        }
        Worst worst;
        for (const auto& [frame, values] : recorded->second)
            for (std::size_t c = 0; c < values.size() && c < references()[s].size(); ++c)
                worst.take(references()[s][c][(std::size_t)frame], values[c], (int)c, frame);
        EXPECT_LE(worst.difference, goldenTolerance)
            << all[s].name << ", the reference against " << goldenPath() << ": "
            << worst.describe("the recording");
    }
}

TEST(ReferenceRender, EveryPresetAndBlockLengthStaysNearTheReference)
{
    const struct
    {
        // Block length and prepared length differ on purpose in two rows: 37 is an uneven length
        // below the prepared 64, and 1300, even when cut to 1024, is twice the prepared 512.
        int block, prepared;
    } lengths[] = {{1, 1},     {8, 8},     {32, 32},    {37, 64},    {64, 64},
                   {128, 128}, {512, 512}, {1300, 512}, {4096, 4096}};
    const auto all = scenes();
    double worstOfAll = 0.0;
    for (std::size_t s = 0; s < all.size(); ++s)
    {
        const auto input = inputOf(all[s]);
        for (const auto& length : lengths)
        {
            const auto out = processorOutputOf(all[s], input, length.block, length.prepared);
            Worst worst;
            for (std::size_t c = 0; c < out.size(); ++c)
                for (int i = 0; i < frames; ++i)
                    worst.take(out[c][(std::size_t)i], references()[s][c][(std::size_t)i], (int)c, i);
            worstOfAll = std::max(worstOfAll, worst.difference);
            EXPECT_LE(worst.difference, qo::plugins::qodelay::testing::tolerance)
                << all[s].name << ", blocks of " << length.block << " prepared for " << length.prepared
                << " on the " << (qo::core::hasWideVectors() ? "AVX2" : "SSE2") << " loop, "
                << worst.describe();
        }
    }
    // The overall figure is recorded and printed on success too, so that drift below the limit can
    // be seen.
    RecordProperty("worstDifferenceDbfs", std::to_string(20.0 * std::log10(worstOfAll)));
    std::printf("largest difference from the reference: %.3g (%.1f dBFS)\n", worstOfAll,
                20.0 * std::log10(worstOfAll));
}
