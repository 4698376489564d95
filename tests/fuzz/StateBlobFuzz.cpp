// Arbitrary bytes as a host's saved state: never a crash, and afterwards every parameter holds
// a value of its range and the state saves again.

#include "plugins/qodelay/Processor.h"

#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static juce::ScopedJuceInitialiser_GUI juce;
    static qo::plugins::qodelay::Processor processor;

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
