// Our built plug-ins side by side with open-source delays from Debian, each hosted the same
// way (VST3 against VST3, LV2 against LV2) through JUCE's hosting, in the same run.

#include "bench/BenchTiming.h"
#include "tools/host/PluginHost.h"

#include <cstdio>
#include <map>

namespace
{
constexpr double rate = 48000.0;
constexpr int block = 512;

struct Setting
{
    const char* parameterName;
    const char* text;
};

struct Contender
{
    const char* label;
    const char* format;               // "VST3" or "LV2"
    juce::String location;            // VST3 bundle, or LV2 URI
    std::vector<Setting> closeToOurs; // about 350 ms and 35 % feedback
};

juce::AudioProcessorParameter* findParameter(juce::AudioPluginInstance& instance, const juce::String& name)
{
    for (auto* parameter : instance.getParameters())
        if (parameter->getName(100).equalsIgnoreCase(name))
            return parameter;
    return nullptr;
}

// ns per frame, or a negative number when the plug-in is not there.
double measure(qo::tools::host::PluginHost& host, const Contender& contender, bool close, int& channels)
{
    juce::String error;
    std::unique_ptr<juce::AudioPluginInstance> instance;
    if (juce::String(contender.format) == "VST3")
        instance = host.loadVst3(juce::File(contender.location), rate, block, error);
    else
        instance = host.loadLv2(juce::File(QO_LV2_FOLDER), contender.location, rate, block, error);
    if (instance == nullptr)
        return -1.0;

    if (close)
        for (const auto& setting : contender.closeToOurs)
            if (auto* parameter = findParameter(*instance, setting.parameterName))
                parameter->setValueNotifyingHost(parameter->getValueForText(setting.text));

    channels = juce::jmax(instance->getTotalNumInputChannels(), instance->getTotalNumOutputChannels());
    instance->setPlayConfigDetails(instance->getTotalNumInputChannels(),
                                   instance->getTotalNumOutputChannels(), rate, block);
    instance->prepareToPlay(rate, block);
    juce::AudioBuffer<float> buffer(juce::jmax(1, channels), block);
    juce::AudioBuffer<float> input(buffer.getNumChannels(), block);
    juce::Random random(5);
    for (int c = 0; c < input.getNumChannels(); ++c)
        for (int i = 0; i < block; ++i)
            input.setSample(c, i, (random.nextFloat() - 0.5f) * 0.5f);
    juce::MidiBuffer midi;

    const auto run = [&](int blocks)
    {
        for (int b = 0; b < blocks; ++b)
        {
            buffer.makeCopyOf(input, true);
            instance->processBlock(buffer, midi);
        }
    };
    const auto copyOnly = [&](int blocks)
    {
        for (int b = 0; b < blocks; ++b)
            buffer.makeCopyOf(input, true);
    };
    run(200);
    const double ns = qo::bench::bestNsPerFrame(block, run) - qo::bench::bestNsPerFrame(block, copyOnly);
    instance->releaseResources();
    return ns;
}
} // namespace

int main()
{
    juce::ScopedJuceInitialiser_GUI juce;
    qo::tools::host::PluginHost host;

    const std::vector<Contender> ours{
        {"QoDelay VST3", "VST3", QO_VST3_BUNDLE, {{"Time", "350"}, {"Feedback", "35"}}},
        {"QoDelay LV2", "LV2", QO_LV2_URI, {{"Time", "350"}, {"Feedback", "35"}}},
    };
    const std::vector<Contender> peers{
        {"ZamDelay VST3", "VST3", "/usr/lib/vst3/ZamDelay.vst3", {{"Time", "350"}, {"Feedback", "0.35"}}},
        {"Calf Vintage Delay LV2",
         "LV2",
         "http://calf.sourceforge.net/plugins/VintageDelay",
         {{"Timing", "ms"}, {"ms", "350"}, {"Feedback", "0.35"}}},
        {"ZamDelay LV2", "LV2", "urn:zamaudio:ZamDelay", {{"Time", "350"}, {"Feedback", "0.35"}}},
        {"ACE Delay LV2", "LV2", "urn:ardour:a-delay", {{"Time", "350"}, {"Feedback", "35"}}},
    };

    std::printf(
        "\nHosted through JUCE, 48 kHz, 512-sample blocks; ns per frame (all channels of the frame)\n");
    std::printf("%-26s %-10s %4s %10s %14s\n", "plug-in", "settings", "ch", "ns/frame", "ours/peer");
    for (const bool close : {false, true})
    {
        std::map<juce::String, double> ourFigures;
        for (const auto& contender : ours)
        {
            int channels = 0;
            const double ns = measure(host, contender, close, channels);
            ourFigures[contender.format] = ns;
            std::printf("%-26s %-10s %4d %10.2f %14s\n", contender.label, close ? "350ms/35%" : "default",
                        channels, ns, "");
        }
        for (const auto& peer : peers)
        {
            int channels = 0;
            const double ns = measure(host, peer, close, channels);
            if (ns < 0.0)
            {
                std::printf("%-26s %-10s %4s %10s %14s\n", peer.label, close ? "350ms/35%" : "default", "-",
                            "missing", "");
                continue;
            }
            std::printf("%-26s %-10s %4d %10.2f %14.2f\n", peer.label, close ? "350ms/35%" : "default",
                        channels, ns, ourFigures[peer.format] / ns);
        }
    }
    return 0;
}
