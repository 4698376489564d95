#pragma once

#include "core/CpuFeatures.h"

#include <juce_audio_basics/juce_audio_basics.h>

#include <array>
#include <atomic>
#include <cstddef>

namespace qo::core
{

// Peak and RMS per channel plus a clip flag. The audio thread raises the stored values once
// per block; the editor takes each value with an exchange against 0, so it sees every
// maximum exactly once.
class LevelMeter
{
public:
    // Audio thread, once per block; the first two channels.
    void measure(const juce::AudioBuffer<float>& buffer) noexcept;

    float takePeak(int channel) noexcept { return peak[(std::size_t)channel].exchange(0.0f); }
    float takeRms(int channel) noexcept { return rms[(std::size_t)channel].exchange(0.0f); }
    bool isClipped() const noexcept { return clip.load(); }
    void resetClip() noexcept { clip.store(false); }

private:
    static void raise(std::atomic<float>& stored, float value) noexcept;
    // Blocks too short for the vector loops, both channels at once.
    void measureShort(const float* left, const float* right, int channels, int n) noexcept;

    std::array<std::atomic<float>, 2> peak{};
    std::array<std::atomic<float>, 2> rms{};
    // Written by the audio thread (set) and the editor (reset), hence atomic.
    std::atomic<bool> clip{false};
    // Asked once here, so that the audio thread never meets the check's first run.
    const bool wideVectors = hasWideVectors();
};

} // namespace qo::core
