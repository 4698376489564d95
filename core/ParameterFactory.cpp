#include "core/ParameterFactory.h"

#include "core/NumberText.h"

#include <cmath>
#include <functional>
#include <utility>

namespace qo::core
{

namespace
{
// Rounds halves away from zero at the given decimals; printf rounds the exact binary value
// half to even, so 4.25 would read 4.2.
juce::String fixedText(double value, int decimals)
{
    // With one decimal, 4.25 becomes 42.5, rounds to 43 and prints as 4.3.
    const double scale = std::pow(10.0, decimals);
    const double rounded = std::round(value * scale) / scale;
    return juce::String(rounded, decimals);
}

// Nearest whole number, halves away from zero; formatted from the double itself, since values
// beyond the range of an integer type (a host may ask for any float) cannot be converted.
juce::String wholeText(double value)
{
    return juce::String(std::round(value), 0);
}

constexpr int versionHint = 1;

bool isDigit(char c)
{
    return c >= '0' && c <= '9';
}

// The length in bytes of the number a text starts with: a sign, digits with at most one point
// and an exponent; 0 when no number with a digit starts it.
size_t numberLength(const char* t)
{
    size_t i = 0;
    if (t[i] == '+' || t[i] == '-')
        ++i;
    size_t digits = 0;
    for (; isDigit(t[i]); ++i)
        ++digits;
    if (t[i] == '.')
        for (++i; isDigit(t[i]); ++i)
            ++digits;
    if (digits == 0)
        return 0;
    if (t[i] == 'e' || t[i] == 'E')
    {
        size_t j = i + 1;
        if (t[j] == '+' || t[j] == '-')
            ++j;
        if (isDigit(t[j]))
        {
            while (isDigit(t[j]))
                ++j;
            i = j;
        }
    }
    return i;
}

struct TypedNumber
{
    double value;
    juce::String unit; // what follows the number, trimmed
};

std::optional<TypedNumber> readTyped(const juce::String& text)
{
    const auto t = text.trim().replaceCharacter(',', '.');
    // Walked as bytes: every character of a number is ASCII, so the number ends at the first
    // byte of anything else.
    const char* bytes = t.toRawUTF8();
    const auto length = numberLength(bytes);
    if (length == 0)
        return std::nullopt;
    return TypedNumber{NumberText::read(juce::String::fromUTF8(bytes, (int)length)),
                       juce::String::fromUTF8(bytes + length).trim()};
}
} // namespace

class ParameterFactory::TypedFloat : public juce::AudioParameterFloat
{
public:
    using Parser = std::function<std::optional<float>(const juce::String&)>;

    TypedFloat(const juce::String& id, const juce::String& displayName,
               juce::NormalisableRange<float> valueRange, float defaultValue,
               std::function<juce::String(float)> toText, Parser parser)
        : juce::AudioParameterFloat(juce::ParameterID{id, versionHint}, displayName, std::move(valueRange),
                                    defaultValue,
                                    juce::AudioParameterFloatAttributes().withStringFromValueFunction(
                                        [toText = std::move(toText)](float v, int) { return toText(v); })),
          parse(std::move(parser))
    {
    }

private:
    // Hosts and the editor both type through here.
    float getValueForText(const juce::String& text) const override
    {
        const auto typed = parse(text);
        return convertTo0to1(typed ? *typed : get());
    }

    const Parser parse;
};

juce::String ParameterFactory::msText(float valueMs)
{
    // The decimals are picked from the unrounded value, so 0.996 prints as "1.00 ms" and 9.96 as
    // "10.0 ms".
    const double v = valueMs;
    if (v < 1.0)
        return fixedText(v, 2) + " ms";
    if (v < 10.0)
        return fixedText(v, 1) + " ms";
    return wholeText(v) + " ms";
}

juce::String ParameterFactory::hzText(float valueHz, const juce::String& offLabel, float minimumHz)
{
    const double v = valueHz;
    // The 0.05 is half of makeHz's 0.1 step: with a minimum of 20, 20.04 shows the label but 20.1
    // shows "20 Hz".
    if (offLabel.isNotEmpty() && v <= (double)minimumHz + 0.05)
        return offLabel;
    // The unit is chosen before rounding, so 999.6 reads 1000 Hz.
    if (v < 1000.0)
        return wholeText(v) + " Hz";
    return fixedText(v / 1000.0, 1) + " kHz";
}

std::optional<float> ParameterFactory::parseNumber(const juce::String& text)
{
    // A number holds a digit, so it never reads NaN, which would reach the audio path.
    if (const auto typed = readTyped(text))
        return (float)typed->value;
    return std::nullopt;
}

std::optional<float> ParameterFactory::parseMs(const juce::String& text)
{
    const auto typed = readTyped(text);
    if (!typed)
        return std::nullopt;
    // "s", "sec", "seconds"; "ms" and a bare number are milliseconds.
    const bool seconds = typed->unit.startsWithIgnoreCase("s");
    return (float)(seconds ? typed->value * 1000.0 : typed->value);
}

juce::String ParameterFactory::percentText(float valuePercent)
{
    return wholeText(valuePercent) + " %";
}

std::optional<float> ParameterFactory::parseHz(const juce::String& text, const juce::String& offLabel,
                                               float minimumHz)
{
    const auto t = text.trim().replaceCharacter(',', '.');
    if (offLabel.isNotEmpty() && t.equalsIgnoreCase(offLabel))
        return minimumHz;

    const auto numberText = t.retainCharacters("+-0123456789.");
    if (!numberText.containsAnyOf("0123456789"))
        return std::nullopt;
    const int k = numberText.length();
    double value = NumberText::read(numberText);
    const auto unitText = (k == 0 ? t : t.substring(k)).trimStart();
    if (unitText.startsWithChar('k') || unitText.startsWithChar('K'))
        value *= 1000.0;
    return (float)value;
}

std::unique_ptr<juce::AudioParameterFloat> ParameterFactory::makeMs(const juce::String& id,
                                                                    const juce::String& name, float minimum,
                                                                    float maximum, float defaultValue,
                                                                    float centre)
{
    juce::NormalisableRange<float> range(minimum, maximum, 0.01f);
    range.setSkewForCentre(centre);
    return std::make_unique<TypedFloat>(id, name, range, defaultValue, msText, parseMs);
}

std::unique_ptr<juce::AudioParameterFloat> ParameterFactory::makeHz(const juce::String& id,
                                                                    const juce::String& name, float minimum,
                                                                    float maximum, float defaultValue,
                                                                    const juce::String& offLabel)
{
    juce::NormalisableRange<float> range(minimum, maximum, 0.1f);
    range.setSkewForCentre(std::sqrt(minimum * maximum));
    return std::make_unique<TypedFloat>(
        id, name, range, defaultValue, [offLabel, minimum](float v) { return hzText(v, offLabel, minimum); },
        [offLabel, minimum](const juce::String& t) { return parseHz(t, offLabel, minimum); });
}

std::unique_ptr<juce::AudioParameterFloat> ParameterFactory::makePercent(const juce::String& id,
                                                                         const juce::String& name,
                                                                         float defaultValue, float maximum)
{
    return std::make_unique<TypedFloat>(id, name, juce::NormalisableRange<float>(0.0f, maximum, 0.1f),
                                        defaultValue, percentText, parseNumber);
}

bool ParameterFactory::parseSwitch(const juce::String& text)
{
    const auto word = text.trim().toLowerCase();
    if (word == "on" || word == "yes" || word == "true")
        return true;
    if (word == "off" || word == "no" || word == "false")
        return false;
    // Reading stops at the first non-digit, so "-1" is on while "0.5" is off.
    return NumberText::readsNonZeroWhole(text);
}

std::unique_ptr<juce::AudioParameterBool> ParameterFactory::makeSwitch(const juce::String& id,
                                                                       const juce::String& name)
{
    return std::make_unique<juce::AudioParameterBool>(
        juce::ParameterID{id, versionHint}, name, false,
        juce::AudioParameterBoolAttributes().withValueFromStringFunction(parseSwitch));
}

std::unique_ptr<juce::AudioParameterBool> ParameterFactory::makeBypass()
{
    // PresetManager compares against this same ID to keep bypass out of presets, so both must
    // change together.
    return makeSwitch("bypass", "Bypass");
}

} // namespace qo::core
