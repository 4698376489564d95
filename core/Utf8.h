#pragma once

#include <cstddef>

namespace qo::core
{

// Strict UTF-8: no overlong forms, no surrogates, nothing beyond U+10FFFF, no NUL. JUCE's own
// check lets overlong forms through, and JUCE's string code then measures such a character
// one way and copies it another, writing past what it allocated.
class Utf8
{
public:
    static bool isValid(const char* data, std::size_t size) noexcept;
};

} // namespace qo::core
