// Our built plug-ins side by side with open-source delays from Debian, each hosted the same
// way (VST3 against VST3, LV2 against LV2) through JUCE's hosting, in the same run.

#include "bench/BenchTiming.h"
#include "tools/host/PluginHost.h"

#include <cstdio>
#include <limits>
#include <map>
#include <memory>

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

// One plug-in loaded and prepared, with its input block and the best time it has shown.
struct Loaded
{
    const Contender& contender;
    bool ours;
    std::unique_ptr<juce::AudioPluginInstance> instance;
    juce::AudioBuffer<float> buffer, input;
    int channels = 0;
    double bestNs = std::numeric_limits<double>::max();

    // Times a few runs and keeps the best figure so far, less the time of the block copy.
    void time()
    {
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
        run(50);
        const double ns = qo::bench::bestNsPerFrame(block, run, 400, 3) -
                          qo::bench::bestNsPerFrame(block, copyOnly, 400, 3);
        bestNs = std::min(bestNs, ns);
    }
};

// Null when the plug-in is not there.
std::unique_ptr<Loaded> load(qo::tools::host::PluginHost& host, const Contender& contender, bool ours,
                             bool close)
{
    juce::String error;
    auto loaded = std::make_unique<Loaded>(Loaded{contender, ours, nullptr, {}, {}});
    if (juce::String(contender.format) == "VST3")
        loaded->instance = host.loadVst3(juce::File(contender.location), rate, block, error);
    else
        loaded->instance = host.loadLv2(juce::File(QO_LV2_FOLDER), contender.location, rate, block, error);
    if (loaded->instance == nullptr)
        return nullptr;

    auto& instance = *loaded->instance;
    if (close)
        for (const auto& setting : contender.closeToOurs)
            if (auto* parameter = findParameter(instance, setting.parameterName))
                parameter->setValueNotifyingHost(parameter->getValueForText(setting.text));

    const int channels =
        juce::jmax(instance.getTotalNumInputChannels(), instance.getTotalNumOutputChannels());
    loaded->channels = channels;
    instance.setPlayConfigDetails(instance.getTotalNumInputChannels(), instance.getTotalNumOutputChannels(),
                                  rate, block);
    instance.prepareToPlay(rate, block);
    loaded->buffer.setSize(juce::jmax(1, channels), block);
    loaded->input.setSize(juce::jmax(1, channels), block);
    juce::Random random(5);
    for (int c = 0; c < loaded->input.getNumChannels(); ++c)
        for (int i = 0; i < block; ++i)
            loaded->input.setSample(c, i, (random.nextFloat() - 0.5f) * 0.5f);
    return loaded;
}

// Rounds over all plug-ins in turn: the machine's speed drifts over seconds, and one plug-in
// timed only while it is slow (or fast) would skew the ratios.
constexpr int rounds = 10;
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
        const char* settings = close ? "350ms/35%" : "default";
        std::vector<std::unique_ptr<Loaded>> loaded;
        for (const auto* group : {&ours, &peers})
            for (const auto& contender : *group)
            {
                auto one = load(host, contender, group == &ours, close);
                if (one == nullptr)
                    std::printf("%-26s %-10s %4s %10s %14s\n", contender.label, settings, "-", "missing", "");
                else
                    loaded.push_back(std::move(one));
            }
        for (int round = 0; round < rounds; ++round)
            for (auto& one : loaded)
                one->time();

        std::map<juce::String, double> ourFigures;
        for (const auto& one : loaded)
        {
            if (one->ours)
            {
                ourFigures[one->contender.format] = one->bestNs;
                std::printf("%-26s %-10s %4d %10.2f %14s\n", one->contender.label, settings, one->channels,
                            one->bestNs, "");
            }
            else
                std::printf("%-26s %-10s %4d %10.2f %14.2f\n", one->contender.label, settings, one->channels,
                            one->bestNs, ourFigures[one->contender.format] / one->bestNs);
        }
        for (auto& one : loaded)
            one->instance->releaseResources();
    }
    return 0;
}
