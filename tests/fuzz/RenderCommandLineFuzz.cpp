// Arbitrary command lines (arguments separated by NUL bytes): parsing never crashes and
// either yields options or one line of error.

#include "core/Utf8.h"
#include "tests/fuzz/FuzzTarget.h"
#include "tools/render/CommandLine.h"

#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    juce::StringArray args;
    size_t start = 0;
    for (size_t i = 0; i <= size; ++i)
        if (i == size || data[i] == 0)
        {
            // The renderer refuses arguments that are not UTF-8 before it parses them.
            if (!qo::core::Utf8::isValid((const char*)data + start, i - start))
                return 0;
            args.add(juce::String::fromUTF8((const char*)data + start, (int)(i - start)));
            start = i + 1;
        }

    const auto parsed = qo::tools::render::parseCommandLine(args);
    if (!parsed.options && (parsed.error.isEmpty() || parsed.error.containsChar('\n')))
        std::abort();
    return 0;
}
