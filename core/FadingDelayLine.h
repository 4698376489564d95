#pragma once

#include <cstddef>
#include <vector>

namespace qo::core
{

// A delay line that changes its length without clicks: changes of up to two samples glide
// (at most half a sample per sample, a short pitch bend), larger ones cross-fade with equal
// power over 50 ms between the old and the new read point. Reads interpolate with
// third-order Lagrange weights.
class FadingDelayLine
{
public:
    // Allocates room for maximumSeconds and clears the line.
    void prepare(double sampleRate, double maximumSeconds);

    void write(float x) noexcept
    {
        if (size == 0)
            return;
        buffer[(std::size_t)writeIndex] = x;
        if (++writeIndex == size)
            writeIndex = 0;
    }

    // One output sample per written sample; write runs first, so a delay of exactly D
    // returns the sample written D calls earlier.
    float read() noexcept;

    // Delay wanted by the owner, in samples (the owner clamps it to [1, size - 6]).
    float targetDelay = 4.0f;

    int getSize() const noexcept { return size; }
    int getFadeLength() const noexcept { return fadeLength; }
    float getCurrentDelay() const noexcept { return currentDelay; }
    bool isFading() const noexcept { return fadePosition >= 0; }

private:
    float readAt(float delay) const noexcept;
    float clampDelay(float delay) const noexcept;
    void startFade(float towards) noexcept;

    std::vector<float> buffer;
    int size = 0;
    int writeIndex = 0;
    double sampleRate = 48000.0;
    float currentDelay = 4.0f;
    float fadeFromDelay = 4.0f;
    float pendingDelay = 4.0f;
    bool pendingFlag = false;
    int fadePosition = -1;
    int fadeLength = 2400;
};

} // namespace qo::core
