#pragma once

#include "core/StereoFrame.h"

#include <algorithm>
#include <cstddef>
#include <vector>

namespace qo::core
{

// How a delay line's frame sits in its interleaved float memory: one float, or a StereoFrame's two.
template <typename Frame>
struct FrameLayout;

template <>
struct FrameLayout<float>
{
    static constexpr int channels = 1;
    static float load(const float* p) noexcept { return *p; }
    static void store(float* p, float x) noexcept { *p = x; }
};

template <>
struct FrameLayout<StereoFrame>
{
    static constexpr int channels = 2;
    static StereoFrame load(const float* p) noexcept { return StereoFrame::load(p); }
    static void store(float* p, StereoFrame x) noexcept { x.store(p); }
};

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

    // A read point of a run: it moves on one frame per frame read, independently of the
    // writes, and keeps the newest of its four frames in [3, size + 2] (past the end of the
    // line, the guard frames stand in for its start).
    struct ReadPoint
    {
        int base;
        int whole;
        float weights[4];

        QO_ALWAYS_INLINE Frame read(const float* data, int frames) noexcept
        {
            return readAt(data, moveOn(frames, 1), weights);
        }

        // For a caller that reads `count` successive frames at once with its own vectors: the
        // newest frame of the first of the reads. The frames of all of them lie side by side,
        // from three frames before it to count - 1 after; weights weigh the newest first.
        QO_ALWAYS_INLINE const float* take(const float* data, int frames, int count) noexcept
        {
            return data + (std::size_t)moveOn(frames, count) * channels;
        }

        QO_ALWAYS_INLINE int moveOn(int frames, int count) noexcept
        {
            const int at = base;
            base += count;
            if (base > frames + 2)
                base -= frames;
            return at;
        }
    };

    // The writes of a run, with the position in a local the compiler can keep in a register.
    struct RunWrites
    {
        float* buffer;
        int size;
        int writeIndex;

        QO_ALWAYS_INLINE void write(Frame x) noexcept { writeAt(buffer, size, writeIndex, x); }

        // Where the next `count` frames go, side by side, when none of them has a guard copy
        // and the line does not wrap within or right after them; null otherwise (write them one
        // by one). One unsigned comparison tests both ends.
        QO_ALWAYS_INLINE float* takeWrites(int count) noexcept
        {
            if ((unsigned)(writeIndex - guardFrames) >= (unsigned)(size - guardFrames - count))
                return nullptr;
            float* at = buffer + (std::size_t)writeIndex * channels;
            writeIndex += count;
            return at;
        }
    };

    // write and read for a stretch in which the line is steady and targetDelay stays put,
    // with the positions and weights in locals the compiler can keep in registers (the
    // line's members are reloaded around every store into audio memory). Taken with
    // startSteadyRun, handed back with endSteadyRun after as many reads as writes.
    //
    // Reads and writes keep their own positions, so reads may run ahead of writes: the read
    // of a frame needs only the frames up to (delay - 1) before it, so frame n may be read
    // as soon as frame n - readAheadLimit() - 1 is written.
    struct SteadyRun : RunWrites
    {
        using RunWrites::buffer;
        using RunWrites::size;
        ReadPoint tap;

        QO_ALWAYS_INLINE Frame read() noexcept { return tap.read(buffer, size); }
        int readAheadLimit() const noexcept { return tap.whole - 2; }
        // See ReadPoint::take.
        QO_ALWAYS_INLINE const float* takeReads(int count) noexcept { return tap.take(buffer, size, count); }
    };

    SteadyRun startSteadyRun() noexcept
    {
        return {{buffer.data(), size, writeIndex}, readPointFor(tapFor(currentTap, currentDelay))};
    }

    void endSteadyRun(const SteadyRun& run) noexcept { writeIndex = run.writeIndex; }

    // Reads left in the running fade.
    int fadeSamplesLeft() const noexcept { return isFading() ? fadeLength - fadePosition : 0; }

    // The same for at most fadeSamplesLeft() samples of a running fade while targetDelay
    // stays put: a plain cross-fade between two fixed read points. Taken with startFadeRun
    // (while isFading()), handed back with endFadeRun, which also starts a pending fade when
    // this one has ended.
    struct FadeRun : RunWrites
    {
        using RunWrites::buffer;
        using RunWrites::size;
        ReadPoint from;
        ReadPoint to;
        // The fade curves by position, each value once per channel, so that a frame's share
        // loads as a frame.
        const float* fadeOut;
        const float* fadeIn;
        int position;

        QO_ALWAYS_INLINE Frame read() noexcept
        {
            const std::size_t at = (std::size_t)position * channels;
            const Frame out = from.read(buffer, size) * Layout::load(fadeOut + at) +
                              to.read(buffer, size) * Layout::load(fadeIn + at);
            ++position;
            return out;
        }

        int readAheadLimit() const noexcept { return std::min(from.whole, to.whole) - 2; }

        // For a caller that reads `count` frames at once with its own vectors, as
        // SteadyRun::takeReads for each read point; then takeCurves for where the fade curves'
        // values of those frames are.
        QO_ALWAYS_INLINE const float* takeFromReads(int count) noexcept
        {
            return from.take(buffer, size, count);
        }
        QO_ALWAYS_INLINE const float* takeToReads(int count) noexcept { return to.take(buffer, size, count); }
        QO_ALWAYS_INLINE std::size_t takeCurves(int count) noexcept
        {
            const int at = position;
            position += count;
            return (std::size_t)at * channels;
        }
    };

    FadeRun startFadeRun() noexcept
    {
        notePendingTarget();
        const ReadPoint from = readPointFor(tapFor(fadeTap, fadeFromDelay));
        const ReadPoint to = readPointFor(tapFor(currentTap, currentDelay));
        return {{buffer.data(), size, writeIndex},
                from,
                to,
                fadeOutCurve.data(),
                fadeInCurve.data(),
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
        return readAt(buffer.data(), wrapBase(size, writeIndex - tap.whole), tap.weights);
    }

    // Where a run's reads at tap start: at the frame written next.
    ReadPoint readPointFor(const Tap& tap) const noexcept
    {
        return {wrapBase(size, writeIndex + 1 - tap.whole),
                tap.whole,
                {tap.weights[0], tap.weights[1], tap.weights[2], tap.weights[3]}};
    }

    // The frames 0 ... guardFrames - 1 are kept a second time after the end of the line, so
    // that the four frames of a read (and the seven of four reads at once) always lie side by
    // side.
    static constexpr int guardFrames = 6;

    // Moves index on by count frames (count <= size), wrapping at size.
    static QO_ALWAYS_INLINE void advance(int& index, int size, int count) noexcept
    {
        index += count;
        if (index >= size)
            index -= size;
    }

    // The newest frame of a read at base ... base - 3, moved past the end of the line (into
    // the guard frames) when the read would start before its beginning.
    static QO_ALWAYS_INLINE int wrapBase(int size, int base) noexcept
    {
        return base < 3 ? base + size : base;
    }

    static QO_ALWAYS_INLINE void writeAt(float* data, int size, int& index, Frame x) noexcept
    {
        Layout::store(data + (std::size_t)index * channels, x);
        if (index < guardFrames)
            Layout::store(data + (std::size_t)(index + size) * channels, x);
        advance(index, size, 1);
    }

    // The Lagrange sum over the frames at base ... base - 3 (base from wrapBase).
    static QO_ALWAYS_INLINE Frame readAt(const float* data, int base, const float* weights) noexcept
    {
        const float* x = data + (std::size_t)base * channels;
        return weights[0] * Layout::load(x) + weights[1] * Layout::load(x - channels) +
               weights[2] * Layout::load(x - 2 * channels) + weights[3] * Layout::load(x - 3 * channels);
    }

    void setTap(Tap& tap, float delay) const noexcept;
    Frame readChanging() noexcept;
    float clampDelay(float delay) const noexcept;
    void startFade(float towards) noexcept;
    // During a fade, keeps a target that differs from the delay being faded to for afterwards.
    void notePendingTarget() noexcept;
    // Ends the fade and starts the pending one, if any.
    void finishFade() noexcept;

    // size + guardFrames frames of `channels` floats each.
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
    // sin(i / fadeLength * pi / 2) for i = 0 ... fadeLength, each value once per channel: the
    // equal-power fade in.
    std::vector<float> fadeInCurve;
    // The same backwards (the cosines), so that both curves are read in rising order.
    std::vector<float> fadeOutCurve;
    Tap currentTap;
    Tap fadeTap;
};

extern template class BasicFadingDelayLine<float>;
extern template class BasicFadingDelayLine<StereoFrame>;

using FadingDelayLine = BasicFadingDelayLine<float>;
using StereoDelayLine = BasicFadingDelayLine<StereoFrame>;

} // namespace qo::core
