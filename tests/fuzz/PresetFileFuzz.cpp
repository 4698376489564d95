// Arbitrary bytes as a user preset file: loading never crashes, and either fails and changes
// nothing or leaves every parameter inside its range with bypass untouched.

#include "plugins/qodelay/Processor.h"
#include "tests/fuzz/FuzzTarget.h"

#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    // Created once and never destroyed: at exit JUCE's own statics go first, and tearing
    // these down after them frees JUCE's shutdown list twice.
    [[maybe_unused]] static const auto* initialiser = new juce::ScopedJuceInitialiser_GUI();
    static const juce::File home = []
    {
        auto folder = juce::File::createTempFile("qo-fuzz-home");
        folder.createDirectory();
        setenv("HOME", folder.getFullPathName().toRawUTF8(), 1);
        return folder;
    }();
    static auto& processor = *new qo::plugins::qodelay::Processor();

    auto& presets = processor.getPresetManager();
    const auto folder = presets.getPresetFolder();
    folder.createDirectory();
    folder.getChildFile("Fuzz.qopreset").replaceWithData(data, size);

    auto* bypass = processor.getBypassParameter();
    bypass->setValueNotifyingHost(1.0f);
    presets.loadPreset("Fuzz");
    for (auto* parameter : processor.getParameters())
    {
        const float value = parameter->getValue();
        if (!(value >= 0.0f && value <= 1.0f))
            std::abort();
    }
    if (!bypass->get())
        std::abort();
    return 0;
}
