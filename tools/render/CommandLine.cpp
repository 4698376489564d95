/*
 * Turns the argument list into an options value or a one-line error, in a single pass from left to
 * right. Options that take a value pull it from the list through a shared helper that moves the
 * loop index on, while bare words collect as file names and get their roles only after the loop.
 * The first bad argument ends the parse, and so does a request for help, the version or the preset
 * list, so whatever follows it is not looked at.
 */
#include "tools/render/CommandLine.h"

#include "core/NumberText.h"

namespace qo::tools::render
{

namespace
{
// A failed parse carries no options at all, and its message is flattened because it may quote what
// the user typed.
ParseResult failure(const juce::String& message)
{
    return {std::nullopt, oneLine(message)};
}

// Only a filter on characters: it keeps out words such as "inf" and "nan" and demands a digit, but
// "1-2" passes, so the caller still checks the value it reads.
bool isNumber(const juce::String& text)
{
    return text.isNotEmpty() && text.containsOnly("+-.0123456789eE") && text.containsAnyOf("0123456789");
}
} // namespace

// Replaces each control character, line breaks and tabs included, with a question mark, so "a\nb"
// becomes "a?b".
juce::String oneLine(const juce::String& text)
{
    juce::String result;
    for (auto c : text)
        result << ((c < 0x20 || c == 0x7f) ? juce::juce_wchar('?') : c);
    return result;
}

juce::String usageText()
{
    return "usage: qodelay-render [options] [input.wav|flac|aiff] output.wav\n"
           "\n"
           "Renders audio through the QoDelay processor. Without an input file a built-in\n"
           "drum pattern is used. The output is a 24-bit WAV file at the input's rate\n"
           "(32-bit float with --float).\n"
           "\n"
           "options:\n"
           "  --preset NAME    start from a factory or user preset (before any --set)\n"
           "  --list-presets   list factory and user presets and exit\n"
           "  --set ID=VALUE   set a parameter as its text reads, e.g. time=350, tone=2.5k,\n"
           "                   sync=1/8., feedback=40, pingpong=on, mix=30, bypass=off\n"
           "  --tempo BPM      host tempo for synced note values (default 120)\n"
           "  --block N        samples per processing block (default 512)\n"
           "  --tail           append the tail length the processor reports\n"
           "  --float          write 32-bit float samples, exactly as processed\n"
           "  --help           show this text\n"
           "  --version        show the version\n";
}

ParseResult parseCommandLine(const juce::StringArray& args)
{
    Options options;
    juce::StringArray files;

    for (int i = 0; i < args.size(); ++i)
    {
        const auto& arg = args[i];
        // Advances the loop's own index, so the value is not parsed again as an argument. It takes
        // whatever comes next, even text that starts with a dash.
        const auto next = [&]() -> std::optional<juce::String>
        {
            if (i + 1 >= args.size())
                return std::nullopt;
            return args[++i];
        };

        if (arg == "--help" || arg == "-h")
        {
            options.showHelp = true;
            return {options, {}};
        }
        if (arg == "--version")
        {
            options.showVersion = true;
            return {options, {}};
        }
        if (arg == "--list-presets")
        {
            options.listPresets = true;
            return {options, {}};
        }
        if (arg == "--preset")
        {
            const auto name = next();
            if (!name || name->isEmpty())
                return failure("--preset needs a preset name (see --list-presets)");
            options.presetName = *name;
        }
        else if (arg == "--tail")
        {
            options.appendTail = true;
        }
        else if (arg == "--float")
        {
            options.floatOutput = true;
        }
        else if (arg == "--set")
        {
            const auto setting = next();
            if (!setting || !setting->containsChar('='))
                return failure("--set needs ID=VALUE");
            // Splits at the first equals sign, so "a=b=c" gives the id "a" and the value "b=c".
            const auto id = setting->upToFirstOccurrenceOf("=", false, false).trim();
            const auto value = setting->fromFirstOccurrenceOf("=", false, false).trim();
            if (id.isEmpty() || value.isEmpty())
                return failure("--set needs ID=VALUE, got '" + *setting + "'");
            // Repeated ids are all kept, in the order given; neither id nor value is checked
            // against the parameters here.
            options.settings.emplace_back(id, value);
        }
        else if (arg == "--tempo")
        {
            const auto text = next();
            // Missing or non-numeric text becomes 0, which the range test below rejects; that test
            // is negated so that NaN fails too.
            const double bpm = text && isNumber(*text) ? core::NumberText::read(*text) : 0.0;
            if (!(bpm > 0.0) || !std::isfinite(bpm))
                return failure("--tempo needs a positive number of beats per minute");
            options.tempoBpm = bpm;
        }
        else if (arg == "--block")
        {
            const auto text = next();
            // Six digits at most keep the number well within an int, and the last test turns away
            // "0" and "000".
            if (!text || !text->containsOnly("0123456789") || text->isEmpty() || text->length() > 6 ||
                text->getIntValue() < 1)
                return failure("--block needs a whole number of samples from 1 to 999999");
            options.blockSize = text->getIntValue();
        }
        else if (arg.startsWith("-") && arg.length() > 1)
        {
            return failure("unknown option '" + arg + "' (see --help)");
        }
        else
        {
            files.add(arg);
        }
    }

    if (files.isEmpty())
        return failure("no output file given (see --help)");
    if (files.size() > 2)
        return failure("too many file names: give at most an input and an output");
    // The last name is the output, so a single name means there is no input file.
    options.outputPath = files[files.size() - 1];
    if (files.size() == 2)
        options.inputPath = files[0];
    return {options, {}};
}

} // namespace qo::tools::render
