#pragma once

#include "core/StereoFrame.h"

#include <cstddef>
#include <vector>

namespace qo::core
{

// A delay line that changes its length without clicks: changes of up to two samples glide
// (at most half a sample per sample, a short pitch bend), larger ones cross-fade with equal
// power over 50 ms between the old and the new read point. Reads interpolate with
// third-order Lagrange weights. Frame is float for one channel or StereoFrame for two lines
// that always share their delay: their samples are stored interleaved and one read state,
// one set of weights and one fade serve both.
template <typename Frame>
class BasicFadingDelayLine
{
public:
    // Allocates room for maximumSeconds and clears the line.
    void prepare(double sampleRate, double maximumSeconds);

    void write(Frame x) noexcept
    {
        if (size != 0)
            writeAt(buffer.data(), size, writeIndex, x);
    }

    // One output sample per written sample; write runs first, so a delay of exactly D
    // returns the sample written D calls earlier.
    Frame read() noexcept
    {
        // Most samples read at an unchanged delay outside any fade.
        if (isSteady())
            return readTap(tapFor(currentTap, currentDelay));
        return readChanging();
    }

    // True when reads stay at the current delay until targetDelay changes: no fade runs and
    // no glide is due.
    bool isSteady() const noexcept { return fadePosition < 0 && targetDelay == currentDelay && size != 0; }

    // write and read for a stretch in which the line is steady and targetDelay stays put,
    // with the position and weights in locals the compiler can keep in registers (the
    // line's members are reloaded around every store into audio memory). Taken with
    // startSteadyRun, handed back with endSteadyRun.
    struct SteadyRun
    {
        float* buffer;
        int size;
        int writeIndex;
        int whole;
        float weights[4];

        void write(Frame x) noexcept { writeAt(buffer, size, writeIndex, x); }

        Frame read() const noexcept { return readAt(buffer, size, writeIndex - whole, weights); }
    };

    SteadyRun startSteadyRun() noexcept
    {
        const Tap& tap = tapFor(currentTap, currentDelay);
        return {buffer.data(),
                size,
                writeIndex,
                tap.whole,
                {tap.weights[0], tap.weights[1], tap.weights[2], tap.weights[3]}};
    }

    void endSteadyRun(const SteadyRun& run) noexcept { writeIndex = run.writeIndex; }

    // Reads left in the running fade.
    int fadeSamplesLeft() const noexcept { return isFading() ? fadeLength - fadePosition : 0; }

    // write and read for at most fadeSamplesLeft() samples of a running fade while targetDelay
    // stays put: a plain cross-fade between two fixed read points. Taken with startFadeRun
    // (while isFading()), handed back with endFadeRun, which also starts a pending fade when
    // this one has ended.
    struct FadeRun
    {
        float* buffer;
        int size;
        int writeIndex;
        int fromWhole;
        float fromWeights[4];
        int toWhole;
        float toWeights[4];
        const float* quarterSine;
        int fadeLength;
        int position;

        void write(Frame x) noexcept { writeAt(buffer, size, writeIndex, x); }

        Frame read() noexcept
        {
            const Frame out = readAt(buffer, size, writeIndex - fromWhole, fromWeights) *
                                  quarterSine[fadeLength - position] +
                              readAt(buffer, size, writeIndex - toWhole, toWeights) * quarterSine[position];
            ++position;
            return out;
        }
    };

    FadeRun startFadeRun() noexcept
    {
        notePendingTarget();
        const Tap& from = tapFor(fadeTap, fadeFromDelay);
        const Tap& to = tapFor(currentTap, currentDelay);
        return {buffer.data(),
                size,
                writeIndex,
                from.whole,
                {from.weights[0], from.weights[1], from.weights[2], from.weights[3]},
                to.whole,
                {to.weights[0], to.weights[1], to.weights[2], to.weights[3]},
                quarterSine.data(),
                fadeLength,
                fadePosition};
    }

    void endFadeRun(const FadeRun& run) noexcept
    {
        writeIndex = run.writeIndex;
        fadePosition = run.position;
        if (fadePosition >= fadeLength)
            finishFade();
    }

    // Delay wanted by the owner, in samples (the owner clamps it to [1, size - 6]).
    float targetDelay = 4.0f;

    int getSize() const noexcept { return size; }
    int getFadeLength() const noexcept { return fadeLength; }
    float getCurrentDelay() const noexcept { return currentDelay; }
    bool isFading() const noexcept { return fadePosition >= 0; }

private:
    using Layout = FrameLayout<Frame>;
    static constexpr int channels = Layout::channels;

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

    Frame readTap(const Tap& tap) const noexcept
    {
        return readAt(buffer.data(), size, writeIndex - tap.whole, tap.weights);
    }

    static void writeAt(float* data, int size, int& index, Frame x) noexcept
    {
        Layout::store(data + (std::size_t)index * channels, x);
        if (++index == size)
            index = 0;
    }

    // The Lagrange sum over the frames at base ... base - 3, wrapped into the line.
    static Frame readAt(const float* data, int size, int base, const float* weights) noexcept
    {
        if (base >= 3)
        {
            const float* x = data + (std::size_t)base * channels;
            return weights[0] * Layout::load(x) + weights[1] * Layout::load(x - channels) +
                   weights[2] * Layout::load(x - 2 * channels) + weights[3] * Layout::load(x - 3 * channels);
        }
        Frame sum{};
        for (int k = 0; k < 4; ++k)
        {
            const int index = base - k;
            sum = sum + weights[k] *
                            Layout::load(data + (std::size_t)(index < 0 ? index + size : index) * channels);
        }
        return sum;
    }

    void setTap(Tap& tap, float delay) const noexcept;
    Frame readChanging() noexcept;
    float clampDelay(float delay) const noexcept;
    void startFade(float towards) noexcept;
    // During a fade, keeps a target that differs from the delay being faded to for afterwards.
    void notePendingTarget() noexcept;
    // Ends the fade and starts the pending one, if any.
    void finishFade() noexcept;

    // size frames of `channels` floats each.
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

extern template class BasicFadingDelayLine<float>;
extern template class BasicFadingDelayLine<StereoFrame>;

using FadingDelayLine = BasicFadingDelayLine<float>;
using StereoDelayLine = BasicFadingDelayLine<StereoFrame>;

} // namespace qo::core
