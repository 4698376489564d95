#include "core/NumberText.h"

#include <algorithm>
#include <charconv>
#include <limits>

namespace qo::core
{

namespace
{
const char* skipBlanks(const char* t)
{
    while (*t == ' ' || (*t >= '\t' && *t <= '\r'))
        ++t;
    return t;
}

bool isDigit(char c)
{
    return c >= '0' && c <= '9';
}

// Where an out-of-range number's first significant digit sits, as a power of ten, so that it
// can go to infinity or to zero. Saturates long before an int would overflow.
long decimalMagnitude(const char* first, const char* last)
{
    constexpr long limit = 1000000;
    long magnitude = 0;
    bool significant = false, afterPoint = false;
    const char* c = first;
    for (; c != last && (isDigit(*c) || *c == '.'); ++c)
    {
        if (*c == '.')
            afterPoint = true;
        else if (!significant && *c != '0')
            significant = true;
        if (isDigit(*c) && (significant != afterPoint) && magnitude > -limit && magnitude < limit)
            magnitude += afterPoint ? -1 : 1;
    }

    if (c != last && (*c == 'e' || *c == 'E'))
    {
        ++c;
        const bool negative = c != last && *c == '-';
        if (c != last && (*c == '-' || *c == '+'))
            ++c;
        long exponent = 0;
        for (; c != last && isDigit(*c); ++c)
            exponent = std::min(limit, exponent * 10 + (*c - '0'));
        magnitude += negative ? -exponent : exponent;
    }
    return magnitude;
}
} // namespace

double NumberText::read(const juce::String& text)
{
    // Walked as bytes: a string from a damaged state may hold invalid UTF-8, and JUCE's
    // character pointer steps over a truncated sequence's terminator.
    const char* t = skipBlanks(text.toRawUTF8());
    bool negative = false;
    if (*t == '-' || *t == '+')
    {
        negative = *t == '-';
        ++t;
    }

    // Only ASCII can belong to a number.
    const char* first = t;
    const char* last = first;
    while (*last != 0 && (unsigned char)*last < 0x80)
        ++last;

    double value = 0.0;
    const auto [end, error] = std::from_chars(first, last, value, std::chars_format::general);
    if (error == std::errc::result_out_of_range)
        value = decimalMagnitude(first, end) > 0 ? std::numeric_limits<double>::infinity() : 0.0;
    else if (error != std::errc())
        value = 0.0;
    return negative ? -value : value;
}

double NumberText::read(const juce::var& value)
{
    return value.isString() ? read(value.toString()) : (double)value;
}

bool NumberText::readsNonZeroWhole(const juce::String& text)
{
    const char* t = skipBlanks(text.toRawUTF8());
    if (*t == '-' || *t == '+')
        ++t;
    for (; *t >= '0' && *t <= '9'; ++t)
        if (*t != '0')
            return true;
    return false;
}

} // namespace qo::core
