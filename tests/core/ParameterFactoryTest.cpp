/*
 * Pins how the parameters built by ParameterFactory turn values into text and typed text back into
 * values. Tables drive the three formatters through value-parameterised tests, while the parsing
 * tests feed strings either to parseHz directly or to finished parameters through getValueForText.
 * That call returns a normalised value from 0 to 1, so expectations in real units have to be
 * converted back first.
 */
#include "core/ParameterFactory.h"

#include <gtest/gtest.h>

using qo::core::ParameterFactory;

namespace
{
struct TextCase
{
    float value;
    const char* text;
};

// GoogleTest ties a table of values to the fixture's name, so each formatter needs a class of its
// own, even an empty one, to get its own examples.
class MsText : public testing::TestWithParam<TextCase>
{
};
class HzText : public testing::TestWithParam<TextCase>
{
};
class PercentText : public testing::TestWithParam<TextCase>
{
};
} // namespace

TEST_P(MsText, ShowsDecimalsByMagnitudeAndRoundsHalvesAway)
{
    EXPECT_EQ(ParameterFactory::msText(GetParam().value), GetParam().text);
}
INSTANTIATE_TEST_SUITE_P(Examples, MsText,
                         testing::Values(TextCase{0.5f, "0.50 ms"}, TextCase{4.25f, "4.3 ms"},
                                         TextCase{350.0f, "350 ms"}, TextCase{1999.5f, "2000 ms"},
                                         TextCase{0.999f, "1.00 ms"}, TextCase{9.96f, "10.0 ms"},
                                         TextCase{10.0f, "10 ms"}));

TEST_P(HzText, ChoosesTheUnitBeforeRounding)
{
    EXPECT_EQ(ParameterFactory::hzText(GetParam().value, {}, 500.0f), GetParam().text);
}
// 999.6 is still below 1000 and stays in Hz although it rounds to 1000; only from 1000 on does the
// text change to kHz with one decimal.
INSTANTIATE_TEST_SUITE_P(Examples, HzText,
                         testing::Values(TextCase{500.0f, "500 Hz"}, TextCase{999.4f, "999 Hz"},
                                         TextCase{999.6f, "1000 Hz"}, TextCase{1000.0f, "1.0 kHz"},
                                         TextCase{8000.0f, "8.0 kHz"}, TextCase{20000.0f, "20.0 kHz"}));

TEST_P(PercentText, RoundsHalvesAwayFromZero)
{
    EXPECT_EQ(ParameterFactory::percentText(GetParam().value), GetParam().text);
}
// 0.5 tells the rounding rules apart: rounding halves to even would give "0 %".
INSTANTIATE_TEST_SUITE_P(Examples, PercentText,
                         testing::Values(TextCase{35.0f, "35 %"}, TextCase{0.4f, "0 %"},
                                         TextCase{99.5f, "100 %"}, TextCase{0.5f, "1 %"}));

TEST(ParameterFactory, HzTextShowsOffLabelAtTheBottomOfTheRange)
{
    // The label covers a small margin above the minimum of 20, because a value that has been
    // through the normalised range may not land on it exactly: 20.04 still counts as off, 20.2
    // does not.
    EXPECT_EQ(ParameterFactory::hzText(20.04f, "off", 20.0f), "off");
    EXPECT_EQ(ParameterFactory::hzText(20.2f, "off", 20.0f), "20 Hz");
}

TEST(ParameterFactory, HzParserReadsNumbersUnitsAndCommas)
{
    const struct
    {
        const char* text;
        float hz;
    } cases[] = {
        {"2,5k", 2500.0f}, {"8 kHz", 8000.0f}, {"440", 440.0f}, {"1.2 KHZ", 1200.0f}, {"  3k ", 3000.0f}};
    for (const auto& c : cases)
        EXPECT_EQ(ParameterFactory::parseHz(c.text, {}, 500.0f), c.hz) << c.text;
    // Without digits there is no number, not 0; the off label needs none.
    for (const char* text : {"no digits", "off", "k", "-."})
        EXPECT_FALSE(ParameterFactory::parseHz(text, {}, 500.0f).has_value()) << text;
    // The label matches in any letter case and stands for the bottom of the range, here 20.
    EXPECT_EQ(ParameterFactory::parseHz("OFF", "off", 20.0f), 20.0f);
}

// What a musician types into the delay's parameters, through the road hosts and the editor
// take (getValueForText), from the defaults: time 350 ms, feedback 35 %, tone 8 kHz, mix 25 %.
// A text without a number leaves the value; time reads seconds as well as milliseconds.
TEST(ParameterFactory, TypedTextMeansWhatAMusicianMeans)
{
    std::unique_ptr<juce::AudioParameterFloat> parameters[] = {
        ParameterFactory::makeMs("time", "Time", 1.0f, 2000.0f, 350.0f, 300.0f),
        ParameterFactory::makePercent("feedback", "Feedback", 35.0f, 95.0f),
        ParameterFactory::makeHz("tone", "Tone", 500.0f, 20000.0f, 8000.0f, {}),
        ParameterFactory::makePercent("mix", "Mix", 25.0f),
    };
    const auto typed = [&](const char* id, const char* text)
    {
        for (auto& p : parameters)
            if (p->getParameterID() == id)
            {
                // AudioParameterFloat makes its override of getValueForText private, so the call
                // has to go through the base class.
                const juce::AudioProcessorParameter& asHostSeesIt = *p;
                return p->convertFrom0to1(asHostSeesIt.getValueForText(text));
            }
        ADD_FAILURE() << id;
        return 0.0f;
    };
    // Values out of range clamp: "5 s" is 5000 ms and becomes 2000, "-3" becomes 1 and a tone of
    // "440" becomes 500. The number must come first, so "s 5" leaves the default. An overflowing
    // "1e999" is still a number and lands at the top, whereas the words "inf" and "nan" change
    // nothing.
    const struct
    {
        const char* id;
        const char* text;
        float expected;
    } cases[] = {
        {"time", "1,5 s", 1500.0f}, {"time", "1.5s", 1500.0f},   {"time", "0,25 S", 250.0f},
        {"time", "2 sec", 2000.0f}, {"time", "120 ms", 120.0f},  {"time", "120ms", 120.0f},
        {"time", " 75.5 ", 75.5f},  {"time", "1500", 1500.0f},   {"time", "5 s", 2000.0f},
        {"time", "-3", 1.0f},       {"time", "abc", 350.0f},     {"time", "ms", 350.0f},
        {"time", "s 5", 350.0f},    {"time", "", 350.0f},        {"time", "1e3", 1000.0f},
        {"feedback", "70", 70.0f},  {"feedback", "70 %", 70.0f}, {"feedback", "40,5", 40.5f},
        {"feedback", "150", 95.0f}, {"feedback", "xyz", 35.0f},  {"feedback", "%", 35.0f},
        {"tone", "2,5k", 2500.0f},  {"tone", "3k", 3000.0f},     {"tone", "440", 500.0f},
        {"tone", "hello", 8000.0f}, {"tone", "off", 8000.0f},    {"mix", "abc", 25.0f},
        {"mix", "60", 60.0f},       {"mix", ".5", 0.5f},         {"mix", "nan", 25.0f},
        {"mix", "inf", 25.0f},      {"mix", "1e999", 100.0f},    {"mix", "-0", 0.0f},
    };
    // The trip through the normalised float costs some precision, so the tolerance grows with the
    // value: 0.201 at 2000, but 0.001 at 0.
    for (const auto& c : cases)
        EXPECT_NEAR(typed(c.id, c.text), c.expected, c.expected * 1e-4f + 1e-3f)
            << c.id << " \"" << c.text << '"';
}

TEST(ParameterFactory, MsCentreSitsAtHalfTheRange)
{
    auto time = ParameterFactory::makeMs("time", "Time", 1.0f, 2000.0f, 350.0f, 300.0f);
    // The last argument of makeMs is the value at the middle of the knob, 300 ms here, where a
    // linear range would have 1000.5.
    EXPECT_NEAR(time->convertTo0to1(300.0f), 0.5f, 1e-4f);
    EXPECT_EQ(time->getParameterID(), "time");
    EXPECT_EQ(time->getName(100), "Time");
    EXPECT_EQ(time->getVersionHint(), 1);
}

TEST(ParameterFactory, HzUsesGeometricCentreAndParsesTypedText)
{
    auto tone = ParameterFactory::makeHz("tone", "Tone", 500.0f, 20000.0f, 8000.0f, {});
    // The geometric centre is the root of 500 * 20000, about 3162.3, which leaves equal frequency
    // ratios on both sides.
    EXPECT_NEAR(tone->convertFrom0to1(0.5f), 3162.3f, 0.2f);
    EXPECT_EQ(tone->getCurrentValueAsText(), "8.0 kHz");
    // Typed values clamp into the range when they become normalised.
    const juce::AudioProcessorParameter& asHostSeesIt = *tone;
    EXPECT_FLOAT_EQ(asHostSeesIt.getValueForText("3k"), tone->convertTo0to1(3000.0f));
    EXPECT_FLOAT_EQ(asHostSeesIt.getValueForText("99k"), 1.0f);
}

TEST(ParameterFactory, BypassIsAnOffSwitch)
{
    auto bypass = ParameterFactory::makeBypass();
    EXPECT_EQ(bypass->getParameterID(), "bypass");
    EXPECT_EQ(bypass->getName(100), "Bypass");
    EXPECT_FALSE(bypass->get());
}

TEST(ParameterFactory, SwitchesReadWordsAndWholeNumbers)
{
    auto toggle = ParameterFactory::makeSwitch("pingpong", "Ping-Pong");
    const juce::AudioProcessorParameter& asHostSeesIt = *toggle;
    // Numbers count by their whole part: -2 is not zero and switches on, 0.9 has a whole part of 0
    // and stays off. Words that are not recognised read as off.
    for (const char* on : {"on", "Yes", "TRUE", "1", "-2", "1e99999999999999"})
        EXPECT_EQ(asHostSeesIt.getValueForText(on), 1.0f) << on;
    for (const char* off : {"off", "No", "false", "0", "", "maybe", "0.9"})
        EXPECT_EQ(asHostSeesIt.getValueForText(off), 0.0f) << off;
    EXPECT_EQ(toggle->getCurrentValueAsText(), "Off");
}
