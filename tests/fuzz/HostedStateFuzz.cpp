// Arbitrary bytes as the state a VST3 host hands the built bundle: they reach the plug-in
// through the wrapper's setState, trailer and all. Never a crash, and afterwards every
// parameter holds a value of its range and the instance still processes.

#include "tests/fuzz/FuzzTarget.h"
#include "tests/support/Vst3HostState.h"
#include "tools/host/PluginHost.h"

#include <cmath>
#include <cstdint>
#include <cstdlib>

namespace
{
constexpr double rate = 48000.0;
constexpr int block = 64;

struct Hosted
{
    Hosted()
    {
        juce::String error;
        instance = host.loadVst3(juce::File(QO_VST3_BUNDLE), rate, block, error);
        if (instance == nullptr)
        {
            std::fprintf(stderr, "cannot load %s: %s\n", QO_VST3_BUNDLE, error.toRawUTF8());
            std::abort();
        }
        instance->setPlayConfigDetails(2, 2, rate, block);
        instance->prepareToPlay(rate, block);
        instance->getStateInformation(template_);
    }

    qo::tools::host::PluginHost host;
    std::unique_ptr<juce::AudioPluginInstance> instance;
    juce::MemoryBlock template_;
};
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    // Created once and never destroyed: at exit JUCE's own statics go first, and tearing
    // these down after them frees JUCE's shutdown list twice.
    [[maybe_unused]] static const auto* initialiser = new juce::ScopedJuceInitialiser_GUI();
    static auto& hosted = *new Hosted();

    const auto state = qo::test::Vst3HostState::withComponentBytes(hosted.template_, data, size);
    hosted.instance->setStateInformation(state.getData(), (int)state.getSize());
    for (auto* parameter : hosted.instance->getParameters())
        if (!(parameter->getValue() >= 0.0f && parameter->getValue() <= 1.0f))
            std::abort();

    juce::AudioBuffer<float> buffer(2, block);
    buffer.clear();
    buffer.setSample(0, 0, 1.0f);
    juce::MidiBuffer midi;
    hosted.instance->processBlock(buffer, midi);
    for (int i = 0; i < block; ++i)
        if (!std::isfinite(buffer.getSample(0, i)))
            std::abort();
    return 0;
}
