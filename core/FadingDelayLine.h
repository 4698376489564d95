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
    float read() noexcept
    {
        // Most samples read at an unchanged delay outside any fade.
        if (fadePosition < 0 && targetDelay == currentDelay && size != 0)
            return readTap(tapFor(currentTap, currentDelay));
        return readChanging();
    }

    // Delay wanted by the owner, in samples (the owner clamps it to [1, size - 6]).
    float targetDelay = 4.0f;

    int getSize() const noexcept { return size; }
    int getFadeLength() const noexcept { return fadeLength; }
    float getCurrentDelay() const noexcept { return currentDelay; }
    bool isFading() const noexcept { return fadePosition >= 0; }

private:
    // A read position with its interpolation weights, kept while the delay stays the same.
    struct Tap
    {
        float delay = -1.0f;
        int whole = 0;
        float weights[4] = {};
    };

    const Tap& tapFor(Tap& tap, float delay) noexcept
    {
        if (delay != tap.delay)
            setTap(tap, delay);
        return tap;
    }

    float readTap(const Tap& tap) const noexcept
    {
        const int base = writeIndex - tap.whole;
        if (base >= 3)
        {
            const float* x = buffer.data() + base;
            return tap.weights[0] * x[0] + tap.weights[1] * x[-1] + tap.weights[2] * x[-2] +
                   tap.weights[3] * x[-3];
        }
        float sum = 0.0f;
        for (int k = 0; k < 4; ++k)
        {
            const int index = base - k;
            sum += tap.weights[k] * buffer[(std::size_t)(index < 0 ? index + size : index)];
        }
        return sum;
    }

    void setTap(Tap& tap, float delay) const noexcept;
    float readChanging() noexcept;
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
    // sin(i / fadeLength * pi / 2) for i = 0 ... fadeLength: the equal-power fade curves.
    std::vector<float> quarterSine;
    Tap currentTap;
    Tap fadeTap;
};

} // namespace qo::core
