#pragma once

// Forced into every source of the address-sanitizer build (cmake/Sanitizers.cmake): JUCE's
// assertions are compiled in, and a failed one logs where it failed and stops the process
// there, so the test that hit it fails with the sanitizer's stack of the spot. JUCE's modules,
// our code and the plug-in modules a test loads all see it.
#define JUCE_LOG_ASSERTIONS 1

#include <cstring>

namespace qo::test
{
// Three kinds of assertion let the run go on. JUCE's parameter range asserts on every normalised
// value outside 0…1, NaN included (NormalisableRange::clampTo0To1 in Debian's JUCE 7.0.5): a
// host can hand over any value, the product is built to meet such values, and the tests that
// prove it hand them over as a host does. JUCE's XML reader asserts on the name of every element
// and attribute it reads that is no XML name (the constructors from a stretch of the text,
// juce_XmlElement.cpp): a damaged file holds such names, and the preset reader refuses the file
// after reading it. And a singleton's static holder asserts, as the program exits, that its
// object is gone (juce_Singleton.h): the fuzz targets keep JUCE and their processor for the
// whole process on purpose, since tearing them down at exit after JUCE's own statics frees
// JUCE's shutdown list twice.
inline bool juceAssertionStops(const char* file, int line) noexcept
{
    return !((line == 253 && std::strstr(file, "juce_NormalisableRange.h") != nullptr) ||
             ((line == 72 || line == 103) && std::strstr(file, "juce_XmlElement.cpp") != nullptr) ||
             (line == 50 && std::strstr(file, "juce_Singleton.h") != nullptr));
}
} // namespace qo::test

#define JUCE_LOG_CURRENT_ASSERTION                                                                           \
    if (qo::test::juceAssertionStops(__FILE__, __LINE__))                                                    \
    {                                                                                                        \
        juce::logAssertion(__FILE__, __LINE__);                                                              \
        __builtin_trap();                                                                                    \
    }
