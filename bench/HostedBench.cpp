// Our built plug-ins side by side with open-source delays from Debian, each hosted the same
// way (VST3 against VST3, LV2 against LV2) through JUCE's hosting, in the same run, at the block
// lengths hosts use, for three settings: the defaults, the time automated (a new time every
// block, far enough away that ours cross-fades in every block) and ping-pong at a synced time.
// Run it with QODELAY_NO_AVX2=1 for our SSE2 loop, and with QODELAY_HOST_FLUSHES_DENORMALS=1 to
// time as in hosts that run their audio threads flushing denormals (Ardour).

#include "bench/BenchTiming.h"
#include "core/DenormalFlush.h"
#include "tools/TempoPlayHead.h"
#include "tools/host/PluginHost.h"

#include <xmmintrin.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <limits>
#include <memory>

namespace
{
constexpr double rate = 48000.0;
constexpr int blockLengths[] = {1, 8, 32, 64, 128, 512, 4096};
// Frames timed per run, whatever the block length.
constexpr int framesPerRun = 32768;

struct Setting
{
    const char* parameterName;
    const char* text;
};

struct Contender
{
    const char* label;
    const char* format;    // "VST3" or "LV2"
    juce::String location; // VST3 bundle, or LV2 URI
    // The time parameter and two texts far apart, for the automated case.
    Setting timeA, timeB;
    // Ping-pong at a synced time where the plug-in has them; peers without keep their defaults.
    std::vector<Setting> pingPongSynced;
};

enum class Scenario
{
    defaults,
    automatedTime,
    pingPongSynced
};

const char* nameOf(Scenario scenario)
{
    switch (scenario)
    {
    case Scenario::defaults:
        return "defaults";
    case Scenario::automatedTime:
        return "automated time";
    case Scenario::pingPongSynced:
        return "ping-pong, 1/8 synced";
    }
    return "";
}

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
    Scenario scenario;
    int block;
    std::unique_ptr<juce::AudioPluginInstance> instance;
    qo::tools::TempoPlayHead playHead{120.0};
    juce::AudioBuffer<float> buffer, input;
    juce::AudioProcessorParameter* time = nullptr;
    float timeValues[2] = {0.0f, 0.0f};
    int blockIndex = 0;
    double bestNs = std::numeric_limits<double>::max();

    // Times a few runs and keeps the best figure so far, less the time of the block copy.
    void measure()
    {
        juce::MidiBuffer midi;
        const int blocks = std::max(1, framesPerRun / block);
        const auto run = [&](int count)
        {
            for (int b = 0; b < count; ++b, ++blockIndex)
            {
                if (time != nullptr)
                    time->setValueNotifyingHost(timeValues[blockIndex % 2]);
                buffer.makeCopyOf(input, true);
                instance->processBlock(buffer, midi);
            }
        };
        const auto copyOnly = [&](int count)
        {
            for (int b = 0; b < count; ++b)
                buffer.makeCopyOf(input, true);
        };
        run(blocks / 8 + 1);
        const double ns = qo::bench::bestNsPerFrame(block, run, blocks, 3) -
                          qo::bench::bestNsPerFrame(block, copyOnly, blocks, 3);
        bestNs = std::min(bestNs, ns);
    }
};

// Null when the plug-in is not there.
std::unique_ptr<Loaded> load(qo::tools::host::PluginHost& host, const Contender& contender, Scenario scenario,
                             int block)
{
    juce::String error;
    auto loaded = std::make_unique<Loaded>(Loaded{contender, scenario, block});
    if (juce::String(contender.format) == "VST3")
        loaded->instance = host.loadVst3(juce::File(contender.location), rate, block, error);
    else
        loaded->instance = host.loadLv2(juce::File(QO_LV2_FOLDER), contender.location, rate, block, error);
    if (loaded->instance == nullptr)
        return nullptr;

    auto& instance = *loaded->instance;
    instance.setPlayHead(&loaded->playHead);
    if (scenario == Scenario::automatedTime)
        if (auto* parameter = findParameter(instance, contender.timeA.parameterName))
        {
            loaded->time = parameter;
            loaded->timeValues[0] = parameter->getValueForText(contender.timeA.text);
            loaded->timeValues[1] = parameter->getValueForText(contender.timeB.text);
        }

    const int channels =
        juce::jmax(instance.getTotalNumInputChannels(), instance.getTotalNumOutputChannels());
    instance.setPlayConfigDetails(instance.getTotalNumInputChannels(), instance.getTotalNumOutputChannels(),
                                  rate, block);
    instance.prepareToPlay(rate, block);
    // Set once prepared: JUCE's LV2 hosting makes a new instance in prepareToPlay and sets its
    // control ports from what the old one last ran with.
    if (scenario == Scenario::pingPongSynced)
        for (const auto& setting : contender.pingPongSynced)
            if (auto* parameter = findParameter(instance, setting.parameterName))
                parameter->setValueNotifyingHost(parameter->getValueForText(setting.text));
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
constexpr int rounds = 5;
// Our VST3 and LV2 come first; the peers follow.
constexpr std::size_t firstPeer = 2;
} // namespace

int main()
{
    juce::ScopedJuceInitialiser_GUI juce;
    qo::tools::host::PluginHost host;
    const char* flushingSetting = std::getenv("QODELAY_HOST_FLUSHES_DENORMALS");
    const bool hostFlushes = flushingSetting != nullptr && juce::String(flushingSetting) == "1";
    if (hostFlushes)
        _mm_setcsr(_mm_getcsr() | qo::core::DenormalFlush::flushFlags);

    const std::vector<Contender> contenders{
        {"QoDelay VST3",
         "VST3",
         QO_VST3_BUNDLE,
         {"Time", "300"},
         {"Time", "420"},
         {{"Ping-Pong", "on"}, {"Sync", "1/8"}}},
        // LV2 hosts take an enumeration's value by its scale point's label.
        {"QoDelay LV2",
         "LV2",
         QO_LV2_URI,
         {"Time", "300"},
         {"Time", "420"},
         {{"Ping-Pong", "On"}, {"Sync", "1/8"}}},
        {"ZamDelay VST3",
         "VST3",
         "/usr/lib/vst3/ZamDelay.vst3",
         {"Time", "300"},
         {"Time", "420"},
         {{"Sync BPM", "1"}, {"Divisor", "8"}}},
        {"Calf Vintage Delay LV2",
         "LV2",
         "http://calf.sourceforge.net/plugins/VintageDelay",
         {"ms", "300"},
         {"ms", "420"},
         {{"Mix mode", "Ping-Pong"}}},
        {"ZamDelay LV2",
         "LV2",
         "urn:zamaudio:ZamDelay",
         {"Time", "300"},
         {"Time", "420"},
         {{"Sync BPM", "1"}, {"Divisor", "8"}}},
        {"ACE Delay LV2",
         "LV2",
         "urn:ardour:a-delay",
         {"Time", "300"},
         {"Time", "420"},
         {{"Sync BPM", "1"}, {"Divisor", "8"}}},
    };

    std::printf("\nHosted through JUCE, 48 kHz, noise%s; ns per frame (all channels of the frame: ours two, "
                "ZamDelay and ACE Delay one, Calf two)\n",
                hostFlushes ? ", the host flushing denormals" : "");
    std::printf("/peer: our VST3 over that peer; worst: the largest of them, at 1 frame the ratio to the "
                "lightest peer\n");
    for (const Scenario scenario : {Scenario::defaults, Scenario::automatedTime, Scenario::pingPongSynced})
    {
        std::printf("\n%s\n%6s", nameOf(scenario), "block");
        for (const auto& contender : contenders)
            std::printf(" %14.14s", contender.label);
        for (std::size_t i = firstPeer; i < contenders.size(); ++i)
            std::printf(" /%-13.13s", contenders[i].label);
        std::printf(" %8s\n", "worst");

        for (const int block : blockLengths)
        {
            std::vector<std::unique_ptr<Loaded>> loaded;
            for (const auto& contender : contenders)
                loaded.push_back(load(host, contender, scenario, block));
            for (int round = 0; round < rounds; ++round)
                for (auto& one : loaded)
                    if (one != nullptr)
                        one->measure();

            const double ours = loaded[0] != nullptr ? loaded[0]->bestNs : 0.0;
            double lightest = std::numeric_limits<double>::max(), worst = 0.0;
            std::printf("%6d", block);
            for (const auto& one : loaded)
            {
                if (one == nullptr)
                    std::printf(" %14s", "missing");
                else
                    std::printf(" %14.2f", one->bestNs);
            }
            for (std::size_t i = firstPeer; i < loaded.size(); ++i)
            {
                if (loaded[i] == nullptr)
                {
                    std::printf(" %14s", "-");
                    continue;
                }
                const double ratio = ours / loaded[i]->bestNs;
                std::printf(" %14.2f", ratio);
                lightest = std::min(lightest, loaded[i]->bestNs);
                worst = std::max(worst, ratio);
            }
            if (block == 1)
                worst = ours / lightest;
            std::printf(" %8.2f\n", worst);
            for (auto& one : loaded)
                if (one != nullptr)
                {
                    one->instance->releaseResources();
                    one->instance->setPlayHead(nullptr);
                }
        }
    }
    return 0;
}
