// Arbitrary bytes as a host's saved state: never a crash, and afterwards every parameter holds
// a value of its range and the state saves again.

#include "plugins/qodelay/Processor.h"
#include "tests/fuzz/FuzzTarget.h"

#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    // Created once and never destroyed: at exit JUCE's own statics go first, and tearing
    // these down after them frees JUCE's shutdown list twice.
    [[maybe_unused]] static const auto* initialiser = new juce::ScopedJuceInitialiser_GUI();
    static auto& processor = *new qo::plugins::qodelay::Processor();

    processor.setStateInformation(data, (int)size);
    for (auto* parameter : processor.getParameters())
    {
        const float value = parameter->getValue();
        if (!(value >= 0.0f && value <= 1.0f))
            std::abort();
    }
    juce::MemoryBlock saved;
    processor.getStateInformation(saved);
    return 0;
}
