#pragma once

#include "core/AudioDoorbell.h"
#include "core/CpuFeatures.h"

#include <juce_audio_basics/juce_audio_basics.h>

#include <array>
#include <atomic>
#include <cmath>
#include <cstddef>

namespace qo::core
{

// Peak and RMS per channel plus a clip flag. The audio thread raises the stored values once
// per block; the editor takes each value with an exchange against 0, so it sees every
// maximum exactly once. A resting editor need not poll: armed, the meter rings its doorbell
// once when a block's peak rises above the given level.
//
// The RMS is kept as the mean square (in double) and its root is taken by the reader: the
// root has the same order, so the largest mean square gives the largest RMS, to the bit, and
// the audio thread is spared a square root at the end of every block.
class LevelMeter
{
public:
    // Audio thread, once per block; the first two channels.
    void measure(const juce::AudioBuffer<float>& buffer) noexcept
    {
        const int n = buffer.getNumSamples();
        const int channels = buffer.getNumChannels();
        if (n > 0 && channels > 0 && !buffer.hasBeenCleared())
        {
            const float* left = buffer.getReadPointer(0);
            measureFrames(left, channels > 1 ? buffer.getReadPointer(1) : left, channels > 1 ? 2 : 1, n);
        }
        if (ringArmed.load(std::memory_order_relaxed))
            ringIfAboveLevel();
    }

    float takePeak(int channel) noexcept { return peak[(std::size_t)channel].exchange(0.0f); }
    float takeRms(int channel) noexcept { return rmsOf(meanSquare[(std::size_t)channel].exchange(0.0)); }
    // The values a take would return, left in place.
    float peekPeak(int channel) const noexcept { return peak[(std::size_t)channel].load(); }
    float peekRms(int channel) const noexcept { return rmsOf(meanSquare[(std::size_t)channel].load()); }
    bool isClipped() const noexcept { return clip.load(); }
    void resetClip() noexcept { clip.store(false); }

    // Message thread. Whoever listens to the doorbell hears of the next block whose peak rises
    // above `level` (linear), once; stopping takes back a ring not yet given.
    AudioDoorbell& getDoorbell() noexcept { return doorbell; }
    void ringOnPeakAbove(float level) noexcept
    {
        ringLevel.store(level);
        ringArmed.store(true);
    }
    void stopRinging() noexcept { ringArmed.store(false); }

private:
    template <typename T>
    static void raise(std::atomic<T>& stored, T value) noexcept;
    static float rmsOf(double meanSquare) noexcept { return (float)std::sqrt(meanSquare); }
    // Both channels in one pass (a mono block passes its one channel twice): vector steps of
    // eight frames with AVX2, then of four, then the rest frame by frame; the stored values
    // are raised after one comparison.
    void measureFrames(const float* left, const float* right, int channels, int n) noexcept;
    void ringIfAboveLevel() noexcept;

    std::array<std::atomic<float>, 2> peak{};
    std::array<std::atomic<double>, 2> meanSquare{};
    // Written by the audio thread (set) and the editor (reset), hence atomic.
    std::atomic<bool> clip{false};
    AudioDoorbell doorbell;
    std::atomic<bool> ringArmed{false};
    std::atomic<float> ringLevel{0.0f};
    // Asked once here, so that the audio thread never meets the check's first run.
    const bool wideVectors = hasWideVectors();
};

} // namespace qo::core
