#pragma once

#include <juce_core/juce_core.h>

namespace qo::core
{

// Replaces a file so that a reader only ever finds the old contents or the complete new ones:
// the data goes to a hidden temporary sibling (whose name never matches the target's
// extension), is flushed to disk and checked, and only then renamed over the target. A
// crash or a full disk therefore leaves the target as it was.
class SafeFileWriter
{
public:
    // Writes data into target's place; false when any step failed, leaving target untouched.
    static bool replace(const juce::File& target, const juce::MemoryBlock& data);

    static constexpr const char* temporaryExtension = ".tmp";
};

} // namespace qo::core
