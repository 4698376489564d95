#include "core/CpuFeatures.h"
#include "plugins/qodelay/Processor.h"
#include "tools/TempoPlayHead.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <functional>
#include <optional>

using qo::plugins::qodelay::Processor;

// The delay's output, bit for bit, as recorded from the released processing: every factory
// preset and the automated cases below, at every block length a host may choose. A change that
// only makes the processing faster must leave these fingerprints as they are.
namespace
{
struct Fnv
{
    std::uint64_t hash = 14695981039346656037ull;
    void add(float x)
    {
        std::uint32_t bits;
        std::memcpy(&bits, &x, sizeof bits);
        for (int byte = 0; byte < 4; ++byte)
        {
            hash ^= (bits >> (8 * byte)) & 0xffu;
            hash *= 1099511628211ull;
        }
    }
};

void set(Processor& processor, const char* id, float realValue)
{
    auto* parameter = processor.getStateManager().getParameter(id);
    parameter->setValueNotifyingHost(parameter->convertTo0to1(realValue));
}

struct Scene
{
    juce::String preset; // applied first
    int channels;
    // Called before each block with its first frame, to automate parameters and the tempo.
    std::function<void(Processor&, qo::tools::TempoPlayHead&, int)> automate;
};

// Half a second of noise with an impulse every 0.1 s, in blocks of `block` frames through a
// processor prepared for `prepared`, folded into the fingerprint.
void render(Fnv& fingerprint, const Scene& scene, int block, int prepared)
{
    constexpr double rate = 48000.0;
    constexpr int frames = 24000;
    Processor processor;
    processor.getPresetManager().loadPreset(scene.preset);
    qo::tools::TempoPlayHead playHead(120.0);
    processor.setPlayHead(&playHead);
    processor.setPlayConfigDetails(scene.channels, scene.channels, rate, prepared);
    processor.prepareToPlay(rate, prepared);

    juce::AudioBuffer<float> buffer(scene.channels, block);
    juce::MidiBuffer midi;
    juce::Random random(23);
    for (int start = 0; start < frames; start += block)
    {
        const int n = std::min(block, frames - start);
        if (scene.automate)
            scene.automate(processor, playHead, start);
        juce::AudioBuffer<float> view(buffer.getArrayOfWritePointers(), scene.channels, n);
        for (int c = 0; c < scene.channels; ++c)
            for (int i = 0; i < n; ++i)
                view.setSample(c, i,
                               ((start + i) % 4800 == 0 ? 0.8f : 0.0f) + (random.nextFloat() - 0.5f) * 0.3f);
        processor.processBlock(view, midi);
        for (int c = 0; c < scene.channels; ++c)
            for (int i = 0; i < n; ++i)
                fingerprint.add(view.getSample(c, i));
    }
    processor.setPlayHead(nullptr);
}

// Automation moves at the same frames whatever the block length (every 1024 frames, applied
// at the first block that starts at or after it), so the fingerprints of different lengths
// differ only where the block length itself shows.
bool crossed(int start, int period)
{
    return start % period == 0 || start / period != (start - 1) / period;
}

std::vector<Scene> scenes()
{
    std::vector<Scene> all;
    for (const auto& name : Processor().getPresetManager().getFactoryNames())
        all.push_back({name, 2, {}});
    all.push_back({"Default", 2,
                   [](Processor& p, auto&, int start)
                   {
                       if (start > 0 && crossed(start, 1024))
                           set(p, "time", (start / 1024) % 2 == 0 ? 300.0f : 420.0f);
                   }});
    all.push_back({"Guitar - Dub Tape", 2,
                   [](Processor& p, auto&, int start)
                   {
                       if (start > 0 && crossed(start, 1024))
                       {
                           const int k = start / 1024;
                           set(p, "feedback", (float)(k * 13 % 96));
                           set(p, "mix", (float)(k * 29 % 101));
                           set(p, "tone", 500.0f + (float)(k * 997 % 19500));
                           set(p, "time", 460.0f + 0.01f * (float)(k % 5));
                       }
                   }});
    all.push_back({"Default", 2,
                   [](Processor& p, auto&, int start)
                   {
                       if (crossed(start, 1024))
                           set(p, "bypass", (start / 1024) % 6 < 3 ? 1.0f : 0.0f);
                   }});
    all.push_back({"Guitar - Dotted 1/8 Pingpong", 2,
                   [](Processor&, qo::tools::TempoPlayHead& head, int start)
                   {
                       if (crossed(start, 1024))
                       {
                           const int k = start / 1024;
                           head.bpm = k % 4 == 3 ? std::nullopt : std::optional<double>(90.0 + 7.0 * k);
                       }
                   }});
    all.push_back({"Drums - Perc Pingpong 1/8", 1, {}});
    all.push_back({"Guitar - Dub Tape", 1, {}});
    all.push_back({"Creative - Runaway 90", 1,
                   [](Processor& p, auto&, int start)
                   {
                       if (start > 0 && crossed(start, 1024))
                           set(p, "time", (start / 1024) % 2 == 0 ? 380.0f : 250.0f);
                   }});
    all.push_back({"Drums - Perc Pingpong 1/8", 1,
                   [](Processor&, qo::tools::TempoPlayHead& head, int start)
                   {
                       if (crossed(start, 1024))
                           head.bpm = 100.0 + 11.0 * (start / 1024 % 3);
                   }});
    return all;
}

std::uint64_t fingerprintOf(int block, int prepared)
{
    Fnv fingerprint;
    for (const auto& scene : scenes())
        render(fingerprint, scene, block, prepared);
    return fingerprint.hash;
}
} // namespace

TEST(OutputFingerprint, EveryPresetAndBlockLengthRendersAsRecorded)
{
    const struct
    {
        int block, prepared;
        std::uint64_t wide, sse2; // with the AVX2 loop, and with the SSE2 loop
    } rows[] = {
        {1, 1, 4231418352785491750ull, 4231418352785491750ull},
        {8, 8, 2828212531616771074ull, 14703847524223468261ull},
        {32, 32, 9820271950892251550ull, 611387380901430487ull},
        {37, 64, 15581214144070904964ull, 6822327716673949146ull},
        {64, 64, 221133936643147417ull, 14036125878736121201ull},
        {128, 128, 663235115195737844ull, 10898814370644197109ull},
        {512, 512, 9150416838027674234ull, 15392274306289756544ull},
        {1300, 512, 2988025126561820980ull, 14985270283875150916ull},
        {4096, 4096, 4369067844209177304ull, 17012613276879158604ull},
    };
    for (const auto& row : rows)
        EXPECT_EQ(fingerprintOf(row.block, row.prepared), qo::core::hasWideVectors() ? row.wide : row.sse2)
            << "blocks of " << row.block << " prepared for " << row.prepared;
}
