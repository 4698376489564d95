// Inputs the fuzzers found, kept as tests in the normal suite.

#include "core/ParameterFactory.h"
#include "core/StateBlobCheck.h"
#include "core/Utf8.h"
#include "plugins/qodelay/Processor.h"
#include "tests/support/TempHome.h"
#include "tools/render/CommandLine.h"

#include <gtest/gtest.h>

#include <cstring>

namespace
{
juce::MemoryBlock regression(const char* name)
{
    juce::MemoryBlock data;
    juce::File(QO_FUZZ_REGRESSIONS).getChildFile(name).loadFileAsData(data);
    return data;
}

// A tree whose counts promise more than the data holds.
juce::MemoryBlock damagedTree(std::initializer_list<uint8_t> bytes)
{
    return juce::MemoryBlock(std::data(bytes), bytes.size());
}
} // namespace

TEST(FuzzRegression, StatesThatAskForMoreThanTheyHoldChangeNothing)
{
    qo::plugins::qodelay::Processor processor;
    auto* mix = processor.getStateManager().getParameter("mix");
    mix->setValueNotifyingHost(0.6f);

    const juce::MemoryBlock cases[] = {
        regression("state-child-count.bin"),
        regression("state-empty-property-name.bin"),
        // a property named twice, both times with empty binary data
        regression("state-repeated-property.bin"),
        regression("state-most-negative-size.bin"),
        // "PARAMS", no properties, 0x7fffffff children
        damagedTree({'P', 'A', 'R', 'A', 'M', 'S', 0, 0, 4, 0xff, 0xff, 0xff, 0x7f}),
        // one property holding 2 GB of binary data
        damagedTree({'P', 'A', 'R', 'A', 'M', 'S', 0, 1, 1, 'x', 0, 4, 0xff, 0xff, 0xff, 0x7f, 8}),
        // one property holding an array of 2^31 - 1 elements
        damagedTree({'P', 'A', 'R', 'A', 'M', 'S', 0, 1, 1, 'x', 0, 1, 9, 7, 4, 0xff, 0xff, 0xff, 0x7f}),
    };
    for (const auto& blob : cases)
    {
        EXPECT_FALSE(qo::core::StateBlobCheck::isReadable(blob.getData(), blob.getSize()));
        processor.setStateInformation(blob.getData(), (int)blob.getSize());
        EXPECT_FLOAT_EQ(mix->getValue(), 0.6f);
    }

    // Nested far deeper than any state: JUCE's reader would recurse once per level.
    juce::MemoryOutputStream deep;
    for (int i = 0; i < 100000; ++i)
        deep << "PARAMS" << juce::String::charToString(0) << juce::String::charToString(0)
             << juce::String::charToString(1) << juce::String::charToString(1);
    EXPECT_FALSE(qo::core::StateBlobCheck::isReadable(deep.getData(), deep.getDataSize()));

    juce::MemoryBlock saved;
    processor.getStateInformation(saved);
    EXPECT_TRUE(qo::core::StateBlobCheck::isReadable(saved.getData(), saved.getSize()));
}

TEST(FuzzRegression, StateValuesThatAreNotNumbersFallBackToDefaults)
{
    qo::plugins::qodelay::Processor processor;
    // A NaN parameter value, a state version far beyond any integer, one stored as text of
    // invalid UTF-8, and a parameter id that is NaN instead of text.
    for (const char* name : {"state-nan-value.bin", "state-huge-version.bin", "state-invalid-utf8-number.bin",
                             "state-nan-id.bin"})
    {
        const auto blob = regression(name);
        processor.setStateInformation(blob.getData(), (int)blob.getSize());
    }
    for (auto* parameter : processor.getParameters())
        EXPECT_TRUE(parameter->getValue() >= 0.0f && parameter->getValue() <= 1.0f)
            << parameter->getName(100);

    // And should NaN reach a parameter anyway (a host can force one), the audio stays finite.
    processor.getStateManager().getParameter("time")->setValue(std::numeric_limits<float>::quiet_NaN());
    processor.getStateManager().getParameter("tone")->setValue(std::numeric_limits<float>::quiet_NaN());
    processor.setPlayConfigDetails(2, 2, 48000.0, 256);
    processor.prepareToPlay(48000.0, 256);
    juce::AudioBuffer<float> buffer(2, 256);
    juce::MidiBuffer midi;
    for (int block = 0; block < 20; ++block)
    {
        for (int i = 0; i < 256; ++i)
            buffer.setSample(0, i, 0.5f), buffer.setSample(1, i, -0.5f);
        processor.processBlock(buffer, midi);
        for (int i = 0; i < 256; ++i)
            ASSERT_TRUE(std::isfinite(buffer.getSample(0, i)) && std::isfinite(buffer.getSample(1, i)));
    }
}

TEST(FuzzRegression, PresetFileOfInvalidUtf8IsRefusedAtOnce)
{
    qo::test::TempHome home;
    qo::plugins::qodelay::Processor processor;
    auto& presets = processor.getPresetManager();
    ASSERT_TRUE(presets.getPresetFolder().createDirectory());
    const auto data = regression("preset-invalid-utf8.qopreset");
    ASSERT_TRUE(presets.getPresetFolder()
                    .getChildFile("Broken.qopreset")
                    .replaceWithData(data.getData(), data.getSize()));

    const auto start = juce::Time::getMillisecondCounterHiRes();
    EXPECT_FALSE(presets.loadPreset("Broken"));
    EXPECT_LT(juce::Time::getMillisecondCounterHiRes() - start, 1000.0);
}

TEST(FuzzRegression, ValueTextsOfHugeValues)
{
    const auto data = regression("text-huge-value.bin");
    ASSERT_GE(data.getSize(), sizeof(float));
    float huge;
    std::memcpy(&huge, data.getData(), sizeof huge);
    using qo::core::ParameterFactory;
    for (const float v : {huge, -huge, 3.0e38f, std::numeric_limits<float>::infinity()})
    {
        EXPECT_TRUE(ParameterFactory::msText(v).endsWith(" ms"));
        EXPECT_TRUE(ParameterFactory::hzText(v, {}, 500.0f).endsWith("Hz"));
        EXPECT_TRUE(ParameterFactory::percentText(v).endsWith(" %"));
    }
}

TEST(FuzzRegression, TypedNotANumberNeverReachesAParameter)
{
    qo::plugins::qodelay::Processor processor;
    for (auto* parameter : processor.getParameters())
        for (const char* text : {"nan", "nAn", "-NaN", "inf", "-inf"})
        {
            const float value = parameter->getValueForText(text);
            EXPECT_TRUE(value >= 0.0f && value <= 1.0f) << parameter->getName(100) << " " << text;
        }
}

TEST(FuzzRegression, RendererErrorsStayOnOneLine)
{
    const auto data = regression("cli-control-characters.bin");
    juce::StringArray args;
    args.add(juce::String::fromUTF8((const char*)data.getData(), (int)data.getSize()));
    const auto parsed = qo::tools::render::parseCommandLine(args);
    ASSERT_FALSE(parsed.options.has_value());
    EXPECT_FALSE(parsed.error.containsAnyOf("\r\n"));
}

// Overlong UTF-8, which JUCE's own check lets through and its string code then overruns with:
// the renderer refuses such arguments before it parses them, as it does any invalid UTF-8.
TEST(FuzzRegression, OverlongUtf8IsNotUtf8)
{
    // The arguments are separated by NUL bytes; the second holds the overlong form.
    const auto data = regression("cli-overlong-utf8.bin");
    const auto* bytes = static_cast<const char*>(data.getData());
    const auto* end = bytes + data.getSize();
    const auto* second = static_cast<const char*>(std::memchr(bytes, 0, data.getSize()));
    ASSERT_NE(second, nullptr);
    ++second;
    const auto* secondEnd = static_cast<const char*>(std::memchr(second, 0, (std::size_t)(end - second)));
    EXPECT_FALSE(qo::core::Utf8::isValid(second, (std::size_t)((secondEnd ? secondEnd : end) - second)));

    const struct
    {
        const char* bytes;
        bool valid;
    } cases[] = {
        {"plain ascii", true},   {"\xc3\xa9t\xc3\xa9", true}, {"\xf0\x9f\x8e\xb5", true},
        {"\xc0\xaf", false},     {"\xe0\x80\xaf", false},     {"\xf0\x8c\x9a\x82", false},
        {"\xed\xa0\x80", false}, {"\xf4\x90\x80\x80", false}, {"\xe2\x82", false},
        {"\x80", false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(qo::core::Utf8::isValid(c.bytes, std::strlen(c.bytes)), c.valid) << c.bytes;
}
