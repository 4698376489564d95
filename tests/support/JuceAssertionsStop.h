#pragma once

// Forced into every source of the address-sanitizer build (cmake/Sanitizers.cmake): JUCE's
// assertions are compiled in, and a failed one logs where it failed and stops the process
// there, so the test that hit it fails with the sanitizer's stack of the spot. JUCE's modules,
// our code and the plug-in modules a test loads all see it.
#define JUCE_LOG_ASSERTIONS 1
#define JUCE_LOG_CURRENT_ASSERTION                                                                       \
    juce::logAssertion(__FILE__, __LINE__);                                                              \
    __builtin_trap();
