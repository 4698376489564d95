// Arbitrary text typed into every parameter, and arbitrary values shown as text: never a
// crash, and typed text always lands inside the parameter's range.

#include "core/ParameterFactory.h"
#include "core/Utf8.h"
#include "plugins/qodelay/Processor.h"
#include "tests/fuzz/FuzzTarget.h"

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    // Created once and never destroyed: at exit JUCE's own statics go first, and tearing
    // these down after them frees JUCE's shutdown list twice.
    [[maybe_unused]] static const auto* initialiser = new juce::ScopedJuceInitialiser_GUI();
    static auto& processor = *new qo::plugins::qodelay::Processor();
    using qo::core::ParameterFactory;

    // Typed text reaches a parameter as a juce::String, which is valid UTF-8.
    if (!qo::core::Utf8::isValid((const char*)data, size))
        return 0;
    const auto text = juce::String::fromUTF8((const char*)data, (int)size);
    ParameterFactory::parseHz(text, {}, 500.0f);
    ParameterFactory::parseHz(text, "off", 20.0f);
    for (auto* parameter : processor.getParameters())
    {
        const float value = parameter->getValueForText(text);
        if (!(value >= 0.0f && value <= 1.0f))
            std::abort();
    }

    if (size >= sizeof(float))
    {
        float value;
        std::memcpy(&value, data, sizeof value);
        ParameterFactory::msText(value);
        ParameterFactory::hzText(value, "off", 20.0f);
        ParameterFactory::percentText(value);
    }
    return 0;
}
