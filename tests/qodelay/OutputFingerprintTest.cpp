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
        {1, 1, 11091521374573961191ull, 11091521374573961191ull},
        {8, 8, 13528548216553385299ull, 7817668457918208424ull},
        {32, 32, 13715043726624431487ull, 12262093555382674954ull},
        {37, 64, 14160672762568706142ull, 17347122656267338711ull},
        {64, 64, 15174003932618161276ull, 11307945653056798644ull},
        {128, 128, 2362827875187399269ull, 16359445931103842168ull},
        {512, 512, 18191029315562238955ull, 17195689207488420529ull},
        {1300, 512, 9960183843786178428ull, 4144581551247801175ull},
        {4096, 4096, 9480198297449186969ull, 10511397588049360945ull},
    };
    for (const auto& row : rows)
        EXPECT_EQ(fingerprintOf(row.block, row.prepared), qo::core::hasWideVectors() ? row.wide : row.sse2)
            << "blocks of " << row.block << " prepared for " << row.prepared;
}
