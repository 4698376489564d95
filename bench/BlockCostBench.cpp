// Runs a fixed number of blocks through our built VST3 or LV2, hosted through JUCE's hosting,
// for counting instructions per block under callgrind (scripts/block-cost.sh reads the
// counts of the wrapper's entry and of our processBlock out of the profile).
//
// qodelay-block-cost <VST3|LV2> <block length> <blocks> [automated]
//
// With "automated", the time moves between 300 and 420 ms from block to block, as a host
// automating it sends it.

#include "tools/TempoPlayHead.h"
#include "tools/host/PluginHost.h"

#include <cstdio>
#include <cstdlib>

int main(int argc, char* argv[])
{
    if (argc != 4 && argc != 5)
    {
        std::fprintf(stderr, "usage: qodelay-block-cost <VST3|LV2> <block length> <blocks> [automated]\n");
        return 2;
    }
    const juce::String format = argv[1];
    const int block = std::atoi(argv[2]);
    const int blocks = std::atoi(argv[3]);
    const bool automated = argc == 5 && juce::String(argv[4]) == "automated";
    constexpr double rate = 48000.0;

    juce::ScopedJuceInitialiser_GUI juce;
    qo::tools::host::PluginHost host;
    juce::String error;
    auto instance = format == "VST3"
                        ? host.loadVst3(juce::File(QO_VST3_BUNDLE), rate, block, error)
                        : host.loadLv2(juce::File(QO_LV2_FOLDER), QO_LV2_URI, rate, block, error);
    if (instance == nullptr)
    {
        std::fprintf(stderr, "%s\n", error.toRawUTF8());
        return 1;
    }
    // Hosts hand a transport with every block.
    qo::tools::TempoPlayHead playHead(120.0);
    instance->setPlayHead(&playHead);
    instance->setPlayConfigDetails(2, 2, rate, block);
    instance->prepareToPlay(rate, block);

    juce::AudioProcessorParameter* time = nullptr;
    for (auto* parameter : instance->getParameters())
        if (parameter->getName(100) == "Time")
            time = parameter;
    const float times[2] = {time->getValueForText("300"), time->getValueForText("420")};

    juce::AudioBuffer<float> buffer(2, block);
    juce::MidiBuffer midi;
    juce::Random random(7);
    for (int b = 0; b < blocks; ++b)
    {
        for (int c = 0; c < 2; ++c)
            for (int i = 0; i < block; ++i)
                buffer.setSample(c, i, (random.nextFloat() - 0.5f) * 0.5f);
        if (automated)
            time->setValueNotifyingHost(times[b % 2]);
        instance->processBlock(buffer, midi);
    }
    instance->releaseResources();
    instance->setPlayHead(nullptr);
    return 0;
}
