#pragma once

// Forced into every source of the address-sanitizer build (cmake/Sanitizers.cmake): JUCE's
// assertions are compiled in, and a failed one logs where it failed and stops the process
// there, so the test that hit it fails with the sanitizer's stack of the spot. JUCE's modules,
// our code and the plug-in modules a test loads all see it.
#define JUCE_LOG_ASSERTIONS 1

#include <cstring>

namespace qo::test
{
// One assertion lets the run go on: JUCE's parameter range asserts on every normalised value
// outside 0…1, NaN included (NormalisableRange::clampTo0To1 in Debian's JUCE 7.0.5). A host
// can hand over any value, the product is built to meet such values, and the tests that prove
// it hand them over as a host does.
inline bool juceAssertionStops(const char* file, int line) noexcept
{
    return !(line == 253 && std::strstr(file, "juce_NormalisableRange.h") != nullptr);
}
} // namespace qo::test

#define JUCE_LOG_CURRENT_ASSERTION                                                                       \
    if (qo::test::juceAssertionStops(__FILE__, __LINE__))                                                \
    {                                                                                                    \
        juce::logAssertion(__FILE__, __LINE__);                                                          \
        __builtin_trap();                                                                                \
    }
