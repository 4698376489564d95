// The threads a host runs at once: audio, message (state, A/B, undo, presets) and others.

#include "plugins/qodelay/Processor.h"
#include "tests/support/TempHome.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

using qo::plugins::qodelay::Processor;

// Three worker threads run against one processor while this thread makes 200 rounds of changes.
// The workers report through atomics and expectations, and the totals are checked after they have
// been joined.
TEST(Concurrency, AudioKeepsRunningWhileTheMessageThreadChangesEverything)
{
    qo::test::TempHome home;
    Processor processor;
    processor.setPlayConfigDetails(2, 2, 48000.0, 256);
    processor.prepareToPlay(48000.0, 256);
    auto& state = processor.getStateManager();
    auto& presets = processor.getPresetManager();
    ASSERT_TRUE(presets.savePreset("Mine"));

    // The worker loops end when this turns false, so it has to be cleared before the joins, which
    // would otherwise wait forever.
    std::atomic<bool> running{true};
    std::atomic<long> blocks{0}, nonFinite{0};
    std::thread audio(
        [&]
        {
            juce::AudioBuffer<float> buffer(2, 256);
            juce::MidiBuffer midi;
            juce::Random random(1);
            // processBlock works in place, so the buffer gets fresh noise between -0.5 and 0.5
            // each time instead of the last output.
            while (running)
            {
                for (int c = 0; c < 2; ++c)
                    for (int i = 0; i < 256; ++i)
                        buffer.setSample(c, i, random.nextFloat() - 0.5f);
                processor.processBlock(buffer, midi);
                for (int c = 0; c < 2; ++c)
                    for (int i = 0; i < 256; ++i)
                        if (!std::isfinite(buffer.getSample(c, i)))
                            ++nonFinite;
                ++blocks;
            }
        });
    std::thread tail(
        [&]
        {
            while (running)
                EXPECT_GE(processor.getTailLengthSeconds(), 2.0);
        });
    // The host automates from a thread of its own.
    std::thread automation(
        [&]
        {
            juce::Random random(2);
            auto* mix = state.getParameter("mix");
            while (running)
                mix->setValueNotifyingHost(random.nextFloat());
        });

    juce::MemoryBlock saved;
    // The periods 2, 3, 10 and 20 differ, so the same round mixes steps in a changing pattern:
    // "Mine" is saved again ten times, and time takes the normalised values 0.0 to 0.9.
    for (int round = 0; round < 200; ++round)
    {
        processor.getStateInformation(saved);
        processor.setStateInformation(saved.getData(), (int)saved.getSize());
        state.switchSlot();
        state.getParameter("time")->setValueNotifyingHost((float)(round % 10) / 10.0f);
        state.getValueTree().copyState(); // what the tree's timer does: records for undo
        state.undo();
        state.redo();
        presets.step(round % 2 == 0 ? 1 : -1);
        if (round % 20 == 0)
        {
            ASSERT_TRUE(presets.savePreset("Mine"));
        }
        ASSERT_TRUE(presets.loadPreset(round % 3 == 0 ? "Mine" : "Guitar - Dub Tape"));
    }

    // A last change from the message thread must be what the audio thread ends up with.
    state.getParameter("feedback")->setValueNotifyingHost(1.0f);
    running = false;
    audio.join();
    tail.join();
    automation.join();
    // Without at least one block, a count of zero non-finite samples would prove nothing.
    EXPECT_GT(blocks.load(), 0);
    EXPECT_EQ(nonFinite.load(), 0);
    // Normalised 1.0 is the top of the range, 95 in real units. The automation thread writes mix
    // alone, so it can't overwrite this value.
    EXPECT_FLOAT_EQ(state.getValueTree().getRawParameterValue("feedback")->load(), 95.0f);
}

TEST(Concurrency, ProcessorsComeAndGoOnManyThreads)
{
    std::vector<std::thread> threads;
    std::atomic<int> made{0};
    // Four threads make ten processors each, 40 in all. Each processor dies at the end of its loop
    // pass, so construction, preparation and destruction can overlap between threads.
    for (int t = 0; t < 4; ++t)
        threads.emplace_back(
            [&made]
            {
                for (int i = 0; i < 10; ++i)
                {
                    auto processor = std::make_unique<Processor>();
                    processor->prepareToPlay(44100.0, 64);
                    ++made;
                }
            });
    for (auto& thread : threads)
        thread.join();
    EXPECT_EQ(made.load(), 40);
}
