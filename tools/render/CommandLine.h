#pragma once

#include <juce_core/juce_core.h>

#include <optional>
#include <utility>
#include <vector>

namespace qo::tools::render
{

// What the renderer was asked to do. Parameter values stay text here: each parameter reads
// its own text once the processor exists.
struct Options
{
    juce::String inputPath; // empty: the built-in signal
    juce::String outputPath;
    juce::String presetName;                                     // applied before any setting
    std::vector<std::pair<juce::String, juce::String>> settings; // id, text
    std::optional<double> tempoBpm;
    int blockSize = 512;
    bool appendTail = false;
    bool floatOutput = false; // 32-bit float samples instead of 24-bit integers
    bool showHelp = false;
    bool showVersion = false;
    bool listPresets = false;
};

struct ParseResult
{
    std::optional<Options> options;
    juce::String error; // one line, set when options is empty
};

ParseResult parseCommandLine(const juce::StringArray& args);

juce::String usageText();

// The text with every control character (line breaks among them) shown as "?", so that an
// error naming a user's argument stays on one line.
juce::String oneLine(const juce::String& text);

} // namespace qo::tools::render
