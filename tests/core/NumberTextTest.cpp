/*
 * Checks the number reader against JUCE's own parser for ordinary text, then against fixed values
 * where the digits or exponent leave the range of a double. Reading through juce::var must follow
 * the same rules. The non-zero test is separate, because it goes by the leading whole number
 * alone.
 */
#include "core/NumberText.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

using qo::core::NumberText;

TEST(NumberText, ReadsWhatJuceReadsForOrdinaryText)
{
    for (const char* text :
         {"350", " 2.5k", "-12.75 dB", "+0.5", ".25", "5.", "1e3", "1.5E-2 s", "1e",   "1e+",
          "007", "-0",    "abc",       "",     ".",   "-",  "e5",  "12,5",     "0x1F", "3.4028236e38"})
        EXPECT_EQ(NumberText::read(juce::String(text)), juce::String(text).getDoubleValue()) << text;
}

TEST(NumberText, SaturatesWhereJuceOverflows)
{
    constexpr double inf = std::numeric_limits<double>::infinity();
    const auto digits = juce::String::repeatedString("9", 400);
    // Leading zeros and exponent must be combined before the result saturates: 400 zeros put the 1
    // at 10^-401, and e500 brings it back to 10^99.
    const struct
    {
        juce::String text;
        double value;
    } cases[] = {
        {"1e99999999999", inf},
        {"-1e99999999999", -inf},
        {"1e-99999999999", 0.0},
        {"1e" + digits, inf},
        {digits, inf},
        {"0." + juce::String::repeatedString("0", 400) + "1", 0.0},
        {"0." + juce::String::repeatedString("0", 400) + "1e500", 1e99},
        {"0e99999999999", 0.0},
        {"inf", inf},
        {"-Infinity", -inf},
    };
    for (const auto& c : cases)
        EXPECT_DOUBLE_EQ(NumberText::read(c.text), c.value) << c.text.substring(0, 40);
    // NaN compares unequal to itself, so it cannot be a row of the table above.
    EXPECT_TRUE(std::isnan(NumberText::read(juce::String("nan"))));
}

TEST(NumberText, ReadsTreeValuesOfEveryKind)
{
    EXPECT_EQ(NumberText::read(juce::var(" 42.5 ")), 42.5);
    EXPECT_EQ(NumberText::read(juce::var("1e99999999999")), std::numeric_limits<double>::infinity());
    EXPECT_EQ(NumberText::read(juce::var(7)), 7.0);
    EXPECT_EQ(NumberText::read(juce::var(true)), 1.0);
    EXPECT_EQ(NumberText::read(juce::var()), 0.0);
}

TEST(NumberText, WholeNumbersSwitchOnWhenNotZero)
{
    // The last text exceeds 64 bits, so a plain integer conversion could not hold it.
    for (const char* on : {"1", " -3", "+0010", "99999999999999999999999"})
        EXPECT_TRUE(NumberText::readsNonZeroWhole(on)) << on;
    for (const char* off : {"0", "-000", "", "x1", "0.5", ".5"})
        EXPECT_FALSE(NumberText::readsNonZeroWhole(off)) << off;
}
