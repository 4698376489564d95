// The Windows module through JUCE's VST3 hosting: identity, parameters, audio, state and the
// diagnostic log, as a Windows DAW meets them.

#include "tests/windows/Vst3Module.h"

#include <windows.h>

#include <cmath>

using qo::test::parameterNamed;
using qo::test::setText;
using qo::test::Vst3Module;

// The order of the names is part of the check, since the two string arrays compare element by
// element; the last name must also be the very parameter that the host reports as the bypass.
TEST_F(Vst3Module, ShowsItsIdentityAndSevenParametersEndingWithBypass)
{
    auto instance = load();
    // load() only records a failure and still returns null, so the assertion ends the test before
    // the pointer is used.
    ASSERT_NE(instance, nullptr);
    const auto description = instance->getPluginDescription();
    EXPECT_EQ(description.name, "QoDelay");
    EXPECT_EQ(description.manufacturerName, "qosound");
    EXPECT_EQ(description.version, "1.1.2");
    EXPECT_EQ(description.category, "Fx|Delay");

    juce::StringArray listed;
    for (auto* parameter : instance->getParameters())
        listed.add(parameter->getName(100));
    EXPECT_EQ(listed, juce::StringArray({"Time", "Sync", "Feedback", "Tone", "Ping-Pong", "Mix", "Bypass"}));
    EXPECT_EQ(instance->getBypassParameter(), instance->getParameters().getLast());
    // Nothing has been set yet, so this is the value a fresh instance starts with.
    EXPECT_EQ(parameterNamed(*instance, "Tone")->getCurrentValueAsText(), "8.0 kHz");
}

// A 10 ms delay at 48 kHz is 0.010 × 48000 = 480 samples. With the mix at 100 % the dry impulse at
// sample 0 stays out of the output, so the first loud sample is the echo.
TEST_F(Vst3Module, ImpulseComesBackAtTheDelay)
{
    auto instance = load();
    ASSERT_NE(instance, nullptr);
    setText(*instance, "Time", "10");
    setText(*instance, "Mix", "100");
    instance->setPlayConfigDetails(2, 2, rate, block);
    instance->prepareToPlay(rate, block);

    juce::AudioBuffer<float> buffer(2, block);
    juce::MidiBuffer midi;
    // Silent blocks first: the mix ramp takes 30 ms to reach 100 %.
    for (int b = 0; b < 4; ++b)
    {
        buffer.clear();
        instance->processBlock(buffer, midi);
    }
    std::vector<float> left, right;
    // Two blocks give 1024 samples: the echo is due in the first, and the second lets a late one
    // show its real position.
    for (int b = 0; b < 2; ++b)
    {
        // The block is processed in place, so without clearing, the last output would go back in
        // as input.
        buffer.clear();
        if (b == 0)
            buffer.setSample(0, 0, 1.0f), buffer.setSample(1, 0, 1.0f);
        instance->processBlock(buffer, midi);
        left.insert(left.end(), buffer.getReadPointer(0), buffer.getReadPointer(0) + block);
        right.insert(right.end(), buffer.getReadPointer(1), buffer.getReadPointer(1) + block);
    }
    instance->releaseResources();

    // Index of the first sample louder than 0.05, or -1 for silence, which then fails against 480.
    const auto first = [](const std::vector<float>& samples)
    {
        for (size_t i = 0; i < samples.size(); ++i)
            if (std::abs(samples[i]) > 0.05f)
                return (int)i;
        return -1;
    };
    EXPECT_EQ(first(left), 480);
    EXPECT_EQ(first(right), 480);
}

TEST_F(Vst3Module, StateSavedInOneInstanceRestoresInAnother)
{
    auto source = load();
    ASSERT_NE(source, nullptr);
    setText(*source, "Time", "123");
    setText(*source, "Sync", "1/4T");
    setText(*source, "Tone", "2500");
    setText(*source, "Ping-Pong", "on");
    juce::MemoryBlock state;
    source->getStateInformation(state);
    ASSERT_GT(state.getSize(), 0u);

    auto target = load();
    ASSERT_NE(target, nullptr);
    target->setStateInformation(state.getData(), (int)state.getSize());
    juce::MemoryBlock restored;
    target->getStateInformation(restored);
    // The restored instance must save the same bytes again, and the loop below compares what the
    // user would read.
    EXPECT_EQ(restored, state);
    for (auto* parameter : source->getParameters())
        EXPECT_EQ(parameterNamed(*target, parameter->getName(100).toRawUTF8())->getCurrentValueAsText(),
                  parameter->getCurrentValueAsText());
    // A literal value, because two instances that both ignored the settings would still agree with
    // each other.
    EXPECT_EQ(parameterNamed(*target, "Time")->getCurrentValueAsText(), "123 ms");
}

TEST_F(Vst3Module, WritesTheDiagnosticLogUnderAppData)
{
    auto instance = load();
    ASSERT_NE(instance, nullptr);
    // The log's name carries the process id, and the module runs inside this test's process, so
    // the test's own id finds it.
    const auto log = juce::File(juce::SystemStats::getEnvironmentVariable("APPDATA", {}))
                         .getChildFile("Qo Audio\\diag")
                         .getChildFile("QoDelay-" + juce::String((int)GetCurrentProcessId()) + ".log");
    ASSERT_TRUE(log.existsAsFile()) << log.getFullPathName();
    const auto text = log.loadFileAsString();
    EXPECT_TRUE(text.contains("=== session start ===\r\n"));
    EXPECT_TRUE(text.contains("processor CTOR QoDelay v1.1.2\r\n"));
}
