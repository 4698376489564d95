#include "core/StateBlobCheck.h"

#include "core/Utf8.h"

#include <cstdint>
#include <cstring>
#include <set>
#include <string_view>

namespace qo::core
{

namespace
{
// Mirrors JUCE's stream reading; every method answers false where the stream cannot be what
// JUCE's writer produced or would make the reader allocate or loop beyond the data.
class Walker
{
public:
    Walker(const void* data, std::size_t size) : next(static_cast<const uint8_t*>(data)), left(size) {}

    bool tree(int depth)
    {
        std::size_t typeLength = 0;
        if (depth > StateBlobCheck::maxDepth || !string(typeLength))
            return false;
        if (typeLength == 0)
            return true; // JUCE reads an invalid tree here and stops

        int32_t properties = 0;
        if (!count(properties))
            return false;
        // JUCE's writer names each property once; on reading a name again JUCE compares the two
        // values, which for empty binary values passes a null pointer to memcmp.
        std::set<std::string_view> names;
        for (int32_t i = 0; i < properties; ++i)
        {
            // JUCE's writer never writes an empty name (its reader takes one for damage).
            const auto* name = next;
            std::size_t nameLength = 0;
            if (!string(nameLength) || nameLength == 0 ||
                !names.emplace(reinterpret_cast<const char*>(name), nameLength).second || !value(depth))
                return false;
        }

        int32_t children = 0;
        if (!count(children))
            return false;
        for (int32_t i = 0; i < children; ++i)
            if (!tree(depth + 1))
                return false;
        return true;
    }

private:
    enum Marker : uint8_t
    {
        intMarker = 1,
        trueMarker = 2,
        falseMarker = 3,
        doubleMarker = 4,
        stringMarker = 5,
        int64Marker = 6,
        arrayMarker = 7,
        binaryMarker = 8,
        undefinedMarker = 9
    };

    bool skip(std::size_t n)
    {
        if (n > left)
            return false;
        next += n;
        left -= n;
        return true;
    }

    bool byte(uint8_t& b)
    {
        if (left == 0)
            return false;
        b = *next;
        return skip(1);
    }

    // A null-terminated string of valid UTF-8 that ends inside the data.
    bool string(std::size_t& length)
    {
        const void* end = std::memchr(next, 0, left);
        if (end == nullptr)
            return false;
        length = (std::size_t)(static_cast<const uint8_t*>(end) - next);
        return Utf8::isValid(reinterpret_cast<const char*>(next), length) && skip(length + 1);
    }

    bool compressedInt(int32_t& result)
    {
        uint8_t sizeByte = 0;
        if (!byte(sizeByte))
            return false;
        const int numBytes = sizeByte & 0x7f;
        if (numBytes > 4 || (std::size_t)numBytes > left)
            return false;
        uint32_t magnitude = 0;
        for (int i = 0; i < numBytes; ++i)
            magnitude |= (uint32_t)next[i] << (8 * i);
        skip((std::size_t)numBytes);
        const bool negative = (sizeByte & 0x80) != 0;
        // JUCE's reader negates as a signed int, which overflows on the most negative one.
        if (negative && magnitude == 0x80000000u)
            return false;
        result = negative ? -(int32_t)magnitude : (int32_t)magnitude;
        return true;
    }

    // Each counted item takes at least one byte, so no honest count exceeds what is left.
    bool count(int32_t& n) { return compressedInt(n) && n >= 0 && (std::size_t)n <= left; }

    bool value(int depth)
    {
        int32_t numBytes = 0;
        if (!compressedInt(numBytes))
            return false;
        if (numBytes <= 0)
            return true;

        uint8_t marker = 0;
        if (!byte(marker))
            return false;
        switch (marker)
        {
        case intMarker:
            return skip(4);
        case trueMarker:
        case falseMarker:
            return true;
        case doubleMarker:
        case int64Marker:
            return skip(8);
        case arrayMarker:
        {
            int32_t elements = 0;
            if (depth >= StateBlobCheck::maxDepth || !count(elements))
                return false;
            for (int32_t i = 0; i < elements; ++i)
                if (!value(depth + 1))
                    return false;
            return true;
        }
        case stringMarker:
        {
            // The text runs up to its terminator or the value's end, whichever comes first.
            const auto size = (std::size_t)numBytes - 1;
            if (size > left)
                return false;
            const void* end = std::memchr(next, 0, size);
            const auto length =
                end == nullptr ? size : (std::size_t)(static_cast<const uint8_t*>(end) - next);
            return Utf8::isValid(reinterpret_cast<const char*>(next), length) && skip(size);
        }
        default: // binary data, undefined and unknown markers: the size says it all
            return skip((std::size_t)numBytes - 1);
        }
    }

    const uint8_t* next;
    std::size_t left;
};
} // namespace

bool StateBlobCheck::isReadable(const void* data, std::size_t size) noexcept
{
    if (data == nullptr || size == 0)
        return false;
    Walker walker(data, size);
    return walker.tree(0);
}

} // namespace qo::core
