/*
 * Turns ranges, defaults and labels into JUCE parameters that carry their own text conversions, so
 * a host or editor shows and reads values through the functions here. Values become text with a
 * unit, and typed text comes back as a plain number, or as on or off for a switch. Number reading
 * is left to NumberText, after any label, comma or word has been dealt with here. Nothing is
 * stored between calls; each parameter goes to the caller as a unique_ptr.
 */
#include "core/ParameterFactory.h"

#include "core/NumberText.h"

#include <cmath>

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

// Every parameter built here shares this hint. Audio Unit builds order parameters by it, so
// changing it can reorder them for existing sessions.
constexpr int versionHint = 1;
} // namespace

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

float ParameterFactory::parseNumber(const juce::String& text)
{
    const auto value = (float)NumberText::read(text);
    // Only NaN is replaced; "inf" still returns infinity. Reading stops after the number, so "350
    // ms" gives 350.
    return std::isnan(value) ? 0.0f : value;
}

juce::String ParameterFactory::percentText(float valuePercent)
{
    return wholeText(valuePercent) + " %";
}

float ParameterFactory::parseHz(const juce::String& text, const juce::String& offLabel, float minimumHz)
{
    // A decimal comma has to become a point first, since NumberText knows only the point.
    const auto t = text.trim().replaceCharacter(',', '.');
    if (offLabel.isNotEmpty() && t.equalsIgnoreCase(offLabel))
        return minimumHz;

    const auto numberText = t.retainCharacters("+-0123456789.");
    const int k = numberText.length();
    // No letters are left at this stage, so "nan" gives 0 here without a check of its own.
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
    // The centre must lie strictly between minimum and maximum, because the skew comes from the
    // logarithm of its relative position.
    range.setSkewForCentre(centre);
    return std::make_unique<juce::AudioParameterFloat>(
        juce::ParameterID{id, versionHint}, name, range, defaultValue,
        juce::AudioParameterFloatAttributes()
            .withStringFromValueFunction([](float v, int) { return msText(v); })
            .withValueFromStringFunction(parseNumber));
}

std::unique_ptr<juce::AudioParameterFloat> ParameterFactory::makeHz(const juce::String& id,
                                                                    const juce::String& name, float minimum,
                                                                    float maximum, float defaultValue,
                                                                    const juce::String& offLabel)
{
    juce::NormalisableRange<float> range(minimum, maximum, 0.1f);
    // The geometric mean puts equal frequency ratios on both sides of the middle: 20 to 20000
    // centres near 632. A minimum of 0 would put the centre on the minimum, where no skew exists.
    range.setSkewForCentre(std::sqrt(minimum * maximum));
    // The lambdas copy the label and minimum because the parameter keeps them after this call
    // returns; references would dangle.
    return std::make_unique<juce::AudioParameterFloat>(
        juce::ParameterID{id, versionHint}, name, range, defaultValue,
        juce::AudioParameterFloatAttributes()
            .withStringFromValueFunction([offLabel, minimum](float v, int)
                                         { return hzText(v, offLabel, minimum); })
            .withValueFromStringFunction([offLabel, minimum](const juce::String& t)
                                         { return parseHz(t, offLabel, minimum); }));
}

std::unique_ptr<juce::AudioParameterFloat>
ParameterFactory::makePercent(const juce::String& id, const juce::String& name, float defaultValue)
{
    // Steps are finer than the text: 25.4 is held but shown as "25 %".
    return std::make_unique<juce::AudioParameterFloat>(
        juce::ParameterID{id, versionHint}, name, juce::NormalisableRange<float>(0.0f, 100.0f, 0.1f),
        defaultValue,
        juce::AudioParameterFloatAttributes()
            .withStringFromValueFunction([](float v, int) { return percentText(v); })
            .withValueFromStringFunction(parseNumber));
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
