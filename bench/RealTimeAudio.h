#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include <atomic>
#include <cmath>

namespace qo::bench
{

// Feeds a processor blocks in real time from a thread of its own, as a host's audio does: while
// playing, a sine whose level swings between -40 and -6 dB twice a second, so the meters move;
// otherwise silence.
class RealTimeAudio : public juce::Thread
{
public:
    RealTimeAudio(juce::AudioProcessor& p, double sampleRate, int blockSize)
        : juce::Thread("audio"), processor(p), rate(sampleRate), block(blockSize)
    {
    }

    ~RealTimeAudio() override { stopThread(2000); }

    void run() override
    {
        juce::AudioBuffer<float> buffer(2, block);
        juce::MidiBuffer midi;
        auto due = juce::Time::getMillisecondCounterHiRes();
        int n = 0;
        while (!threadShouldExit())
        {
            for (int i = 0; i < block; ++i, ++n)
            {
                const auto t = (float)n / (float)rate;
                const auto db = -23.0f + 17.0f * std::sin(juce::MathConstants<float>::twoPi * 2.0f * t);
                const auto x = playing.load() ? std::pow(10.0f, db / 20.0f) *
                                                    std::sin(juce::MathConstants<float>::twoPi * 440.0f * t)
                                              : 0.0f;
                buffer.setSample(0, i, x);
                buffer.setSample(1, i, x);
            }
            processor.processBlock(buffer, midi);
            due += 1000.0 * block / rate;
            const auto wait = due - juce::Time::getMillisecondCounterHiRes();
            if (wait > 0)
                juce::Thread::sleep((int)wait);
        }
    }

    std::atomic<bool> playing{false};

private:
    juce::AudioProcessor& processor;
    const double rate;
    const int block;
};

} // namespace qo::bench
