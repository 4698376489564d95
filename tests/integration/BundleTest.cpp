// The built bundles, loaded through JUCE's own VST3 and LV2 hosting as a DAW loads them.

#include "tests/support/HostedParameters.h"
#include "tests/support/ThreadWakeups.h"
#include "tests/support/Vst3HostState.h"
#include "tools/TempoPlayHead.h"
#include "tools/host/BareLv2Host.h"
#include "tools/host/PluginHost.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <thread>

using qo::test::parameterNamed;
using qo::test::setText;
using qo::test::Vst3HostState;

namespace
{
constexpr double rate = 48000.0;
constexpr int block = 512;

class BundleTest : public testing::TestWithParam<const char*>
{
protected:
    std::unique_ptr<juce::AudioPluginInstance> load()
    {
        juce::String error;
        std::unique_ptr<juce::AudioPluginInstance> instance;
        if (format() == "VST3")
            instance = host.loadVst3(juce::File(QO_VST3_BUNDLE), rate, block, error);
        else
            instance =
                host.loadLv2(juce::File(QO_LV2_BUNDLE).getParentDirectory(), QO_LV2_URI, rate, block, error);
        EXPECT_NE(instance, nullptr) << error;
        return instance;
    }

    juce::String format() const { return GetParam(); }

    static void runSilence(juce::AudioPluginInstance& instance, int blocks)
    {
        juce::AudioBuffer<float> buffer(2, block);
        juce::MidiBuffer midi;
        for (int b = 0; b < blocks; ++b)
        {
            buffer.clear();
            instance.processBlock(buffer, midi);
        }
    }

    static std::vector<juce::String> texts(juce::AudioPluginInstance& instance)
    {
        std::vector<juce::String> result;
        for (auto* parameter : instance.getParameters())
            result.push_back(parameter->getCurrentValueAsText());
        return result;
    }

    qo::tools::host::PluginHost host;
};
} // namespace

TEST_P(BundleTest, ShowsItsIdentityAndSevenParametersEndingWithBypass)
{
    auto instance = load();
    ASSERT_NE(instance, nullptr);
    const auto description = instance->getPluginDescription();
    EXPECT_EQ(description.name, "QoDelay");
    EXPECT_EQ(description.manufacturerName, "qosound");

    const juce::StringArray names{"Time", "Sync", "Feedback", "Tone", "Ping-Pong", "Mix", "Bypass"};
    juce::StringArray listed;
    for (auto* parameter : instance->getParameters())
        listed.add(parameter->getName(100));

    if (format() == "VST3")
    {
        EXPECT_EQ(description.version, "1.1.2");
        EXPECT_EQ(description.category, "Fx|Delay");
        EXPECT_EQ(listed, names);
        EXPECT_EQ(instance->getBypassParameter(), instance->getParameters().getLast());
    }
    else
    {
        // The parameters are control ports, and the host's Bypass is the "Enabled" port: no
        // second bypass beside it.
        for (const auto& name : names)
            EXPECT_TRUE(listed.contains(name)) << name << " in " << listed.joinIntoString(", ");
        EXPECT_EQ(listed.size(), 7) << listed.joinIntoString(", ");
        ASSERT_NE(instance->getBypassParameter(), nullptr);
        EXPECT_EQ(instance->getBypassParameter()->getName(100), "Bypass");
    }
}

TEST_P(BundleTest, ParametersShowTheirValueTexts)
{
    auto instance = load();
    ASSERT_NE(instance, nullptr);
    // LV2 hosts show the plain numbers of the ports; VST3 shows our texts.
    const bool lv2 = format() == "LV2";
    const struct
    {
        const char* name;
        const char* vst3;
        const char* lv2;
    } defaults[] = {{"Time", "350 ms", "350"},   {"Sync", "off", "off"},      {"Feedback", "35 %", "35"},
                    {"Tone", "8.0 kHz", "8000"}, {"Ping-Pong", "Off", "Off"}, {"Mix", "25 %", "25"}};
    for (const auto& d : defaults)
        EXPECT_EQ(parameterNamed(*instance, d.name)->getCurrentValueAsText(), lv2 ? d.lv2 : d.vst3) << d.name;

    setText(*instance, "Tone", lv2 ? "2500" : "2,5k");
    setText(*instance, "Sync", "1/8.");
    EXPECT_EQ(parameterNamed(*instance, "Tone")->getCurrentValueAsText(), lv2 ? "2500" : "2.5 kHz");
    EXPECT_EQ(parameterNamed(*instance, "Sync")->getCurrentValueAsText(), "1/8.");
}

TEST_P(BundleTest, ImpulseComesBackAtTheDelay)
{
    auto instance = load();
    ASSERT_NE(instance, nullptr);
    instance->setPlayConfigDetails(2, 2, rate, block);
    instance->prepareToPlay(rate, block);
    // Set once prepared: JUCE's LV2 hosting makes a new instance in prepareToPlay and sets its
    // control ports from what the old one last ran with.
    setText(*instance, "Time", "10");
    setText(*instance, "Mix", "100");

    // Silent blocks first: LV2 delivers parameter changes with the audio, and the mix ramp
    // takes 30 ms to reach them.
    runSilence(*instance, 4);

    juce::AudioBuffer<float> buffer(2, block);
    juce::MidiBuffer midi;
    std::vector<float> left;
    for (int b = 0; b < 3; ++b)
    {
        buffer.clear();
        if (b == 0)
            buffer.setSample(0, 0, 1.0f), buffer.setSample(1, 0, 1.0f);
        instance->processBlock(buffer, midi);
        for (int i = 0; i < block; ++i)
            left.push_back(buffer.getSample(0, i));
    }
    instance->releaseResources();

    int first = -1;
    for (int i = 0; i < (int)left.size() && first < 0; ++i)
        if (std::abs(left[(size_t)i]) > 0.05f)
            first = i;
    EXPECT_EQ(first, 480);
}

TEST_P(BundleTest, SyncedTimeFollowsTheHostsTempoAndTurnsBackWhenUnsynced)
{
    // The prepared delay assumes 120 BPM; only the host's play head can move it to 150, where
    // a sixteenth lasts 100 ms. Unsynced, the time knob's 10 ms holds whatever the tempo.
    auto instance = load();
    ASSERT_NE(instance, nullptr);
    qo::tools::TempoPlayHead playHead(150.0);
    instance->setPlayHead(&playHead);
    instance->setPlayConfigDetails(2, 2, rate, block);
    instance->prepareToPlay(rate, block);
    setText(*instance, "Mix", "100");
    setText(*instance, "Feedback", "0");
    setText(*instance, "Time", "10");

    const auto firstEcho = [&](int blocks)
    {
        runSilence(*instance, 8); // takes the changes in and lets the line's fade settle
        juce::AudioBuffer<float> buffer(2, block);
        juce::MidiBuffer midi;
        for (int b = 0; b < blocks; ++b)
        {
            buffer.clear();
            if (b == 0)
                buffer.setSample(0, 0, 1.0f), buffer.setSample(1, 0, 1.0f);
            instance->processBlock(buffer, midi);
            for (int i = 0; i < block; ++i)
                if (std::abs(buffer.getSample(0, i)) > 0.05f)
                    return b * block + i;
        }
        return -1;
    };

    setText(*instance, "Sync", "1/16");
    EXPECT_EQ(firstEcho(12), 4800);
    playHead.bpm = 100.0;
    EXPECT_EQ(firstEcho(16), 7200);
    setText(*instance, "Sync", "off");
    EXPECT_EQ(firstEcho(3), 480);
    instance->releaseResources();
    instance->setPlayHead(nullptr);
}

TEST_P(BundleTest, StateSavedInOneInstanceRestoresInAnother)
{
    auto source = load();
    ASSERT_NE(source, nullptr);
    setText(*source, "Time", "123");
    setText(*source, "Sync", "1/4T");
    setText(*source, "Feedback", "61");
    setText(*source, "Tone", "2500");
    setText(*source, "Ping-Pong", "on");
    setText(*source, "Mix", "42");
    source->prepareToPlay(rate, block);
    runSilence(*source, 1);
    juce::MemoryBlock state;
    source->getStateInformation(state);
    ASSERT_GT(state.getSize(), 0u);

    auto target = load();
    ASSERT_NE(target, nullptr);
    target->prepareToPlay(rate, block);
    target->setStateInformation(state.getData(), (int)state.getSize());
    runSilence(*target, 1);

    // The restored instance saves the very same state.
    juce::MemoryBlock restored;
    target->getStateInformation(restored);
    EXPECT_EQ(restored, state);
    // JUCE's LV2 host does not refresh its parameter view after a state restore, so only the
    // VST3 host shows the restored values directly.
    if (format() == "VST3")
    {
        EXPECT_EQ(texts(*target), texts(*source));
        EXPECT_EQ(parameterNamed(*target, "Time")->getCurrentValueAsText(), "123 ms");
    }
}

TEST_P(BundleTest, AcceptsMatchingMonoAndStereoLayoutsOnly)
{
    auto instance = load();
    ASSERT_NE(instance, nullptr);
    using Set = juce::AudioChannelSet;
    const auto layout = [](Set in, Set out)
    {
        juce::AudioProcessor::BusesLayout l;
        l.inputBuses.add(in);
        l.outputBuses.add(out);
        return l;
    };
    EXPECT_TRUE(instance->checkBusesLayoutSupported(layout(Set::stereo(), Set::stereo())));
    EXPECT_FALSE(instance->checkBusesLayoutSupported(layout(Set::mono(), Set::stereo())));
    EXPECT_FALSE(instance->checkBusesLayoutSupported(layout(Set::create5point1(), Set::create5point1())));
    if (format() == "VST3")
        EXPECT_TRUE(instance->checkBusesLayoutSupported(layout(Set::mono(), Set::mono())));
}

TEST_P(BundleTest, ThreadsOfALoadedIdlePluginSleep)
{
    // JUCE's plug-in message thread on Linux used to look for work every millisecond; what
    // still wakes are JUCE's timer thread, the parameter tree's timer (which slows down to
    // twice a second while nothing changes) and the diagnostic watchdog. The LV2 module is
    // loaded without JUCE's LV2 hosting, whose own worker thread polls every millisecond.
    const auto beforeLoading = qo::test::contextSwitchesByThread();
    std::unique_ptr<juce::AudioPluginInstance> instance;
    std::unique_ptr<qo::tools::host::BareLv2Instance> lv2;
    if (format() == "VST3")
    {
        instance = load();
        ASSERT_NE(instance, nullptr);
        instance->prepareToPlay(rate, block);
    }
    else
    {
        lv2 = std::make_unique<qo::tools::host::BareLv2Instance>(QO_LV2_BUNDLE, QO_LV2_MODULE, QO_LV2_URI,
                                                                 rate);
        ASSERT_TRUE(lv2->isLoaded());
    }
    std::this_thread::sleep_for(std::chrono::seconds(1));

    const auto start = qo::test::contextSwitchesByThread();
    constexpr double seconds = 3.0;
    std::this_thread::sleep_for(std::chrono::duration<double>(seconds));
    const auto end = qo::test::contextSwitchesByThread();

    const double perSecond = (double)qo::test::wakeUpsOfNewThreads(beforeLoading, start, end) / seconds;
    std::printf("[ figures  ] %s idle: the plug-in's threads wake %.1f times a second\n",
                format().toRawUTF8(), perSecond);
    EXPECT_LT(perSecond, 60.0) << qo::test::describeNewThreads(beforeLoading, start, end);
}

// The wrappers hand the processor the host's channels their own ways (the VST3 one in place on
// the host's output for plain layouts); what comes out must not depend on the way. The VST3 in
// stereo and in mono renders bit for bit what the LV2 renders, through a time change and the
// host's bypass switched on and off (a mono VST3 is compared with the LV2's left channel fed
// the same signal on both sides, which the delay treats alike outside ping-pong).
TEST(HostedFormats, Vst3RendersTheLv2sBitsInStereoAndMonoThroughAutomationAndBypass)
{
    constexpr int frames = 256;
    qo::tools::host::PluginHost host;
    for (const int channels : {2, 1})
    {
        juce::String error;
        auto vst3 = host.loadVst3(juce::File(QO_VST3_BUNDLE), rate, frames, error);
        auto lv2 =
            host.loadLv2(juce::File(QO_LV2_BUNDLE).getParentDirectory(), QO_LV2_URI, rate, frames, error);
        ASSERT_TRUE(vst3 != nullptr && lv2 != nullptr) << error;
        if (channels == 1)
        {
            juce::AudioProcessor::BusesLayout mono;
            mono.inputBuses.add(juce::AudioChannelSet::mono());
            mono.outputBuses.add(juce::AudioChannelSet::mono());
            ASSERT_TRUE(vst3->setBusesLayout(mono));
        }
        vst3->setPlayConfigDetails(channels, channels, rate, frames);
        vst3->prepareToPlay(rate, frames);
        lv2->setPlayConfigDetails(2, 2, rate, frames);
        lv2->prepareToPlay(rate, frames);

        juce::AudioBuffer<float> ours(channels, frames), theirs(2, frames), input(2, frames);
        juce::MidiBuffer midi;
        juce::Random random(11);
        for (int b = 0; b < 60; ++b)
        {
            for (auto* instance : {vst3.get(), lv2.get()})
            {
                if (b == 10)
                    setText(*instance, "Time", "200");
                if (b == 25 || b == 45)
                    instance->getBypassParameter()->setValueNotifyingHost(b == 25 ? 1.0f : 0.0f);
            }
            for (int i = 0; i < frames; ++i)
            {
                const float left = (random.nextFloat() - 0.5f) * 0.5f;
                input.setSample(0, i, left);
                input.setSample(1, i, channels == 1 ? left : (random.nextFloat() - 0.5f) * 0.5f);
            }
            for (int c = 0; c < channels; ++c)
                ours.copyFrom(c, 0, input, c, 0, frames);
            theirs.makeCopyOf(input);
            vst3->processBlock(ours, midi);
            lv2->processBlock(theirs, midi);

            for (int c = 0; c < channels; ++c)
                ASSERT_EQ(
                    std::memcmp(ours.getReadPointer(c), theirs.getReadPointer(c), frames * sizeof(float)), 0)
                    << channels << " channel(s), block " << b << ", channel " << c;
            // Well into the bypass the input comes back untouched.
            if (b == 40)
                for (int c = 0; c < channels; ++c)
                    EXPECT_EQ(
                        std::memcmp(ours.getReadPointer(c), input.getReadPointer(c), frames * sizeof(float)),
                        0);
        }
        vst3->releaseResources();
        lv2->releaseResources();
    }
}

// A project's plug-in state damaged the way a broken project file is.
class DamagedVst3State : public BundleTest
{
};

TEST_P(DamagedVst3State, NeverCrashesTheHostAndKeepsWhatCanBeRead)
{
    auto instance = load();
    ASSERT_NE(instance, nullptr);
    setText(*instance, "Time", "123");
    juce::MemoryBlock saved;
    instance->getStateInformation(saved);
    const auto bytes = Vst3HostState::componentBytes(saved);

    // The component's bytes end with an 8-byte size and the text "JUCEPrivateData"; the size
    // field sits just before the text.
    const auto trailer = (int)bytes.getSize() - 15 - 8;
    ASSERT_GT(trailer, 0);
    const juce::uint64 sizes[] = {(juce::uint64)trailer - (juce::uint64)(1u << 30),
                                  (juce::uint64)bytes.getSize(), ~(juce::uint64)0, (juce::uint64)trailer,
                                  (juce::uint64)trailer + 1};
    for (const auto size : sizes)
    {
        auto damaged = bytes;
        std::memcpy((char*)damaged.getData() + trailer, &size, sizeof size);
        setText(*instance, "Time", "500");
        const auto state = Vst3HostState::withComponentBytes(saved, damaged);
        instance->setStateInformation(state.getData(), (int)state.getSize());
        // Our own state in front of the damaged trailer is intact and is restored.
        EXPECT_EQ(parameterNamed(*instance, "Time")->getCurrentValueAsText(), "123 ms") << size;
    }
}

// What the fuzzer found by handing states to the built bundle. Some only read beyond the data,
// which the AddressSanitizer build of this suite (scripts/sanitize.sh address) catches.
TEST_P(DamagedVst3State, StatesTheFuzzerFoundLeaveTheHostStanding)
{
    auto instance = load();
    ASSERT_NE(instance, nullptr);
    setText(*instance, "Time", "123");
    juce::MemoryBlock saved;
    instance->getStateInformation(saved);

    const auto found =
        juce::File(QO_FUZZ_REGRESSIONS).findChildFiles(juce::File::findFiles, false, "hosted-*");
    ASSERT_FALSE(found.isEmpty());
    for (const auto& file : found)
    {
        juce::MemoryBlock bytes;
        ASSERT_TRUE(file.loadFileAsData(bytes));
        const auto state = Vst3HostState::withComponentBytes(saved, bytes);
        instance->setStateInformation(state.getData(), (int)state.getSize());
        for (auto* parameter : instance->getParameters())
            EXPECT_TRUE(parameter->getValue() >= 0.0f && parameter->getValue() <= 1.0f) << file.getFileName();
    }
}

TEST_P(DamagedVst3State, SurvivesThousandsOfRandomlyDamagedStates)
{
    auto instance = load();
    ASSERT_NE(instance, nullptr);
    instance->setPlayConfigDetails(2, 2, rate, block);
    instance->prepareToPlay(rate, block);
    setText(*instance, "Feedback", "70");
    juce::MemoryBlock saved;
    instance->getStateInformation(saved);
    const auto original = Vst3HostState::componentBytes(saved);

    juce::Random random(20261213);
    juce::AudioBuffer<float> buffer(2, block);
    juce::MidiBuffer midi;
    for (int round = 0; round < 3000; ++round)
    {
        auto bytes = original;
        auto* data = (juce::uint8*)bytes.getData();
        switch (random.nextInt(4))
        {
        case 0: // flipped bytes
            for (int k = 1 + random.nextInt(8); --k >= 0;)
                data[random.nextInt((int)bytes.getSize())] ^= (juce::uint8)(1 + random.nextInt(255));
            break;
        case 1: // cut short
            bytes.setSize((size_t)random.nextInt((int)bytes.getSize()));
            break;
        case 2: // garbage appended
            for (int k = random.nextInt(64); --k >= 0;)
                bytes.append(static_cast<const char*>(original.getData()) +
                                 random.nextInt((int)original.getSize()),
                             1);
            break;
        default: // a random trailer size
        {
            const auto size = (juce::uint64)random.nextInt64();
            std::memcpy(data + original.getSize() - 15 - 8, &size, sizeof size);
        }
        }
        const auto state = Vst3HostState::withComponentBytes(saved, bytes);
        instance->setStateInformation(state.getData(), (int)state.getSize());

        for (auto* parameter : instance->getParameters())
            ASSERT_TRUE(parameter->getValue() >= 0.0f && parameter->getValue() <= 1.0f) << round;
        buffer.clear();
        buffer.setSample(0, 0, 1.0f);
        instance->processBlock(buffer, midi);
        for (int i = 0; i < block; ++i)
            ASSERT_TRUE(std::isfinite(buffer.getSample(0, i))) << round;
    }
}

INSTANTIATE_TEST_SUITE_P(Formats, DamagedVst3State, testing::Values("VST3"),
                         [](const testing::TestParamInfo<const char*>& info)
                         { return std::string(info.param); });

INSTANTIATE_TEST_SUITE_P(Formats, BundleTest, testing::Values("VST3", "LV2"),
                         [](const testing::TestParamInfo<const char*>& info)
                         { return std::string(info.param); });
