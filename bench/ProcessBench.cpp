// ns per stereo frame of Processor::processAudio at 48 kHz in 512-sample blocks.

#include "bench/BenchTiming.h"
#include "plugins/qodelay/Processor.h"
#include "tools/TempoPlayHead.h"

#include <cstdio>

namespace
{
using qo::plugins::qodelay::Processor;

struct Scenario
{
    const char* name;
    std::vector<std::pair<const char*, const char*>> settings;
    bool automateTime;
};

// With fixedWork set, runs a fixed number of blocks untimed, for counting instructions
// under callgrind, where time figures mean nothing.
double measure(const Scenario& scenario, bool fixedWork)
{
    constexpr double rate = 48000.0;
    constexpr int block = 512;
    Processor processor;
    qo::tools::TempoPlayHead tempo(128.0);
    processor.setPlayHead(&tempo);
    auto& state = processor.getStateManager();
    for (const auto& [id, text] : scenario.settings)
    {
        auto* parameter = state.getParameter(id);
        const juce::AudioProcessorParameter& hostView = *parameter;
        parameter->setValueNotifyingHost(hostView.getValueForText(text));
    }
    processor.setPlayConfigDetails(2, 2, rate, block);
    processor.prepareToPlay(rate, block);

    // Blocks of noise made beforehand and copied in: drawing the noise costs about as much as
    // the processing, and the time of a copy is small and steady enough to take off.
    constexpr int noiseBlocks = 16;
    juce::AudioBuffer<float> noise(2, block * noiseBlocks);
    juce::Random random(3);
    for (int c = 0; c < 2; ++c)
        for (int i = 0; i < noise.getNumSamples(); ++i)
            noise.setSample(c, i, (random.nextFloat() - 0.5f) * 0.5f);
    juce::AudioBuffer<float> buffer(2, block);
    auto* time = state.getParameter("time");
    int blockIndex = 0;
    const auto fill = [&]
    {
        for (int c = 0; c < 2; ++c)
            buffer.copyFrom(c, 0, noise, c, (blockIndex % noiseBlocks) * block, block);
    };

    const auto runBlocks = [&](int blocks)
    {
        for (int b = 0; b < blocks; ++b, ++blockIndex)
        {
            fill();
            // A new time every block, far enough away that every block cross-fades.
            if (scenario.automateTime)
                time->setValueNotifyingHost(time->convertTo0to1(blockIndex % 2 == 0 ? 300.0f : 420.0f));
            processor.processAudio(buffer);
        }
    };
    // The copy is timed separately and taken off.
    const auto fillOnly = [&](int blocks)
    {
        for (int b = 0; b < blocks; ++b, ++blockIndex)
            fill();
    };

    juce::ScopedNoDenormals noDenormals;
    runBlocks(200);
    if (fixedWork)
    {
        processor.setPlayHead(nullptr);
        return 0.0;
    }
    const double total = qo::bench::bestNsPerFrame(block, [&](int blocks) { runBlocks(blocks); });
    const double copy = qo::bench::bestNsPerFrame(block, [&](int blocks) { fillOnly(blocks); });
    processor.setPlayHead(nullptr);
    return total - copy;
}
} // namespace

// Arguments: --fixed-work for the untimed run, then optionally a word that picks the scenarios
// whose names contain it (to count one scenario's instructions).
int main(int argc, char* argv[])
{
    const bool fixedWork = argc > 1 && juce::String(argv[1]) == "--fixed-work";
    const juce::String only =
        argc > 1 + (int)fixedWork ? juce::String(argv[1 + (int)fixedWork]) : juce::String();
    juce::ScopedJuceInitialiser_GUI juce;
    const Scenario scenarios[] = {
        {"default settings", {}, false},
        {"ping-pong", {{"pingpong", "on"}}, false},
        {"time automated (cross-fading)", {}, true},
        {"sync 1/8. at 128 BPM", {{"sync", "1/8."}}, false},
    };
    std::printf("Processor::processAudio, 48 kHz, 512-sample blocks, stereo\n");
    std::printf("%-34s %10s\n", "scenario", "ns/frame");
    for (const auto& scenario : scenarios)
        if (juce::String(scenario.name).contains(only))
            std::printf("%-34s %10.2f\n", scenario.name, measure(scenario, fixedWork));
    return 0;
}
