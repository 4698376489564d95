#pragma once

#include <juce_core/juce_core.h>

namespace qo::core
{

// Reads the number a text starts with, as JUCE's String::getDoubleValue does: leading blanks,
// a sign, digits with a point, an exponent, "nan" and "inf"; 0 when no number starts the text.
// JUCE's reader overflows a signed int on a long run of exponent digits and reads differently
// with MinGW; this one is the same everywhere, independent of the locale, and saturates to
// infinity or zero.
class NumberText
{
public:
    static double read(const juce::String& text);

    // A value as a tree holds it: text read as above, anything else as JUCE converts it.
    static double read(const juce::var& value);

    // Whether text holding a whole number reads as non-zero, as JUCE's switches take typed
    // text that is neither a word for on nor one for off.
    static bool readsNonZeroWhole(const juce::String& text);
};

} // namespace qo::core
