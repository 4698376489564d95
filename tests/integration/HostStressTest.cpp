// The built VST3 bundle under a host's load: many lives in a row, many instances at once, and
// each instance's state carried into a fresh one.

#include "tools/host/PluginHost.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <unistd.h>

#if defined(__SANITIZE_ADDRESS__)
// GCC announces the sanitizer with a macro of its own, Clang through __has_feature. The query sits
// in a nested #if because a compiler without __has_feature could not parse it in the same
// condition.
#define QO_ADDRESS_SANITIZER 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define QO_ADDRESS_SANITIZER 1
#endif
#endif

namespace
{
constexpr double rate = 48000.0;
constexpr int block = 256;

// The process's resident set in bytes, as the kernel counts it.
long long residentBytes()
{
    // The first two fields of statm are total and resident size, both counted in pages. If the
    // file can't be read, both stay 0 and so does the result.
    std::ifstream statm("/proc/self/statm");
    long long totalPages = 0;
    long long residentPages = 0;
    statm >> totalPages >> residentPages;
    return residentPages * (long long)sysconf(_SC_PAGESIZE);
}

class HostStress : public testing::Test
{
protected:
    std::unique_ptr<juce::AudioPluginInstance> load(double sampleRate = rate, int blockSize = block)
    {
        juce::String error;
        auto instance = host.loadVst3(juce::File(QO_VST3_BUNDLE), sampleRate, blockSize, error);
        // EXPECT rather than ASSERT, because ASSERT returns without a value and this method must
        // return a pointer. A failed load therefore comes back as null, and callers have to stop
        // on it themselves.
        EXPECT_NE(instance, nullptr) << error;
        return instance;
    }

    void randomizeParameters(juce::AudioPluginInstance& instance)
    {
        // setValueNotifyingHost takes normalised values, which nextFloat supplies from 0 up to but
        // not including 1.
        for (auto* parameter : instance.getParameters())
            parameter->setValueNotifyingHost(random.nextFloat());
    }

    // Noise in, then whether every output sample is finite and within a sane level.
    bool processNoise(juce::AudioPluginInstance& instance, int blocks, int blockSize = block)
    {
        juce::AudioBuffer<float> buffer(2, blockSize);
        juce::MidiBuffer midi;
        bool sane = true;
        for (int b = 0; b < blocks; ++b)
        {
            // processBlock writes its output over the input, so the noise is drawn afresh for each
            // block. A draw of 0.25 becomes -0.5, which keeps samples from -1 up to 1.
            for (int c = 0; c < 2; ++c)
                for (int i = 0; i < blockSize; ++i)
                    buffer.setSample(c, i, random.nextFloat() * 2.0f - 1.0f);
            instance.processBlock(buffer, midi);
            for (int c = 0; c < 2; ++c)
                for (int i = 0; i < blockSize; ++i)
                {
                    const float y = buffer.getSample(c, i);
                    // Once false, the flag stays false, so one bad sample fails the whole call
                    // while the remaining blocks still run.
                    sane = sane && std::isfinite(y) && std::abs(y) < 4.0f;
                }
        }
        return sane;
    }

    static std::vector<juce::String> texts(juce::AudioPluginInstance& instance)
    {
        std::vector<juce::String> result;
        for (auto* parameter : instance.getParameters())
            result.push_back(parameter->getCurrentValueAsText());
        return result;
    }

    static double secondsSince(std::chrono::steady_clock::time_point start)
    {
        return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    }

    qo::tools::host::PluginHost host;
    // GoogleTest builds a new fixture for each test, so each one starts from the same seed and
    // repeats the same sequence of draws.
    juce::Random random{6};
};
} // namespace

TEST_F(HostStress, TwoHundredLivesInARowKeepWorkingAndGiveTheirMemoryBack)
{
    // The first life loads the module, which stays loaded; the count starts after it.
    {
        auto instance = load();
        ASSERT_NE(instance, nullptr);
        instance->prepareToPlay(rate, block);
        processNoise(*instance, 2);
    }
    const auto start = std::chrono::steady_clock::now();
    const long long before = residentBytes();

    int insane = 0;
    for (int cycle = 0; cycle < 200; ++cycle)
    {
        const double sampleRate = cycle % 3 == 0 ? 44100.0 : cycle % 3 == 1 ? 96000.0 : 8000.0;
        // Block sizes run from 32 to 1024. Since 6 is a multiple of 3, each size always meets the
        // same rate: cycle 7 gives 96000 Hz with 64 samples, as cycle 1 does.
        const int blockSize = 32 << (cycle % 6);
        auto instance = load(sampleRate, blockSize);
        ASSERT_NE(instance, nullptr) << "cycle " << cycle;
        instance->prepareToPlay(sampleRate, blockSize);
        randomizeParameters(*instance);
        insane += processNoise(*instance, 3, blockSize) ? 0 : 1;
        instance->releaseResources();
    }

    // The last cycle's instance is already destroyed here, so only what outlives an instance
    // counts.
    const long long after = residentBytes();
    std::printf("[ figures  ] 200 cycles in %.2f s; resident set %.1f MB before, %.1f MB after (%+.1f MB)\n",
                secondsSince(start), before / 1048576.0, after / 1048576.0, (after - before) / 1048576.0);
    EXPECT_EQ(insane, 0);
#if !QO_ADDRESS_SANITIZER
    // Loose: allocator caches come and go, but a leak of whole instances shows. AddressSanitizer
    // holds freed memory back in quarantine; there LeakSanitizer looks for leaks instead.
    EXPECT_LT(after - before, 64ll << 20);
#endif
}

TEST_F(HostStress, ThirtyTwoInstancesProcessTogetherAndEachStateRestoresBitForBit)
{
    const auto start = std::chrono::steady_clock::now();
    std::vector<std::unique_ptr<juce::AudioPluginInstance>> instances;
    for (int i = 0; i < 32; ++i)
    {
        instances.push_back(load());
        ASSERT_NE(instances.back(), nullptr) << "instance " << i;
        instances.back()->prepareToPlay(rate, block);
        randomizeParameters(*instances.back());
    }

    // An instance still at its defaults would match a fresh one even if restoring did nothing, so
    // the loop below first requires each state to differ from this one.
    juce::MemoryBlock defaultState;
    {
        auto fresh = load();
        ASSERT_NE(fresh, nullptr);
        fresh->getStateInformation(defaultState);
    }

    // Block by block in turn, as a host's graph runs them.
    for (int b = 0; b < 8; ++b)
        for (size_t i = 0; i < instances.size(); ++i)
            EXPECT_TRUE(processNoise(*instances[i], 1)) << "instance " << i << ", block " << b;

    for (size_t i = 0; i < instances.size(); ++i)
    {
        juce::MemoryBlock state;
        instances[i]->getStateInformation(state);
        ASSERT_NE(state, defaultState) << "instance " << i << " kept its defaults";

        auto fresh = load();
        ASSERT_NE(fresh, nullptr);
        fresh->setStateInformation(state.getData(), (int)state.getSize());
        juce::MemoryBlock restored;
        fresh->getStateInformation(restored);
        EXPECT_EQ(restored, state) << "instance " << i;
        // Matching bytes show only that the state survives saving again; the texts show that the
        // parameters themselves took the values.
        EXPECT_EQ(texts(*fresh), texts(*instances[i])) << "instance " << i;
    }
    std::printf("[ figures  ] 32 instances alive at once, 32 state round trips in %.2f s\n",
                secondsSince(start));
}
