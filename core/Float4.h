/*
 * Gives one four-lane value two layouts, chosen at compile time: a single SSE register, or two
 * StereoFrames worked on one after the other. Both branches offer the same functions with the same
 * lane order, which lets Float4x2 build on either, so a change to one branch needs its match in
 * the other. Samples come in through the loads and the repeating makers, pass through lane-wise
 * arithmetic and shuffles, and leave through the stores. The multiply-add and the product with a
 * float are written once, on top of whichever operators were compiled.
 */
#pragma once

#include "core/Simd.h"
#include "core/StereoFrame.h"

#if QO_SIMD_SSE2
#include <emmintrin.h>
#endif

namespace qo::core
{

// Two stereo frames side by side (left, right, left, right) in one SSE register, or four floats
// where there is no SSE2: the feedback loop's width on processors without AVX2.
struct Float4
{
    // A step of a loop advances by this many frames: load and store then move four interleaved
    // floats, loadChannels and storeChannels two per channel.
    static constexpr int frames = 2;

#if QO_SIMD_SSE2
    __m128 v;

    static Float4 all(float x) noexcept
    {
        return {_mm_set1_ps(x)};
    }
    static Float4 load(const float* four) noexcept
    {
        return {_mm_loadu_ps(four)};
    }
    // From 16-byte aligned memory.
    static Float4 loadRegister(const float* four) noexcept
    {
        // Unlike load, this faults when the address is not a multiple of 16.
        return {_mm_load_ps(four)};
    }
    void store(float* four) const noexcept
    {
        _mm_storeu_ps(four, v);
    }
    static Float4 of(StereoFrame first, StereoFrame second) noexcept
    {
        // Only the low half of each argument is read, so whatever first() left in the upper lanes
        // of a frame does no harm.
        return {_mm_movelh_ps(first.v, second.v)};
    }
    static Float4 channels(float left, float right) noexcept
    {
        return {_mm_setr_ps(left, right, left, right)};
    }
    static Float4 fromFrame(StereoFrame frame) noexcept
    {
        return {_mm_movelh_ps(frame.v, frame.v)};
    }
    static Float4 ofFrames(const float* values) noexcept
    {
        const __m128 two = StereoFrame::load(values).v;
        // One value per frame, given to both its channels: values 3, 5 become 3 3 5 5.
        return {_mm_unpacklo_ps(two, two)};
    }
    static Float4 loadChannels(const float* left, const float* right) noexcept
    {
        return {_mm_unpacklo_ps(StereoFrame::load(left).v, StereoFrame::load(right).v)};
    }
    void storeChannels(float* left, float* right) const noexcept
    {
        // Lanes 0, 2, 1, 3: l0 r0 l1 r1 becomes l0 l1 r0 r1, so each channel's two samples are
        // adjacent and can be stored in one go.
        const __m128 apart = _mm_shuffle_ps(v, v, _MM_SHUFFLE(3, 1, 2, 0));
        StereoFrame{apart}.store(left);
        StereoFrame{_mm_movehl_ps(apart, apart)}.store(right);
    }
    void storeLeft(float* left) const noexcept
    {
        StereoFrame{_mm_shuffle_ps(v, v, _MM_SHUFFLE(2, 0, 2, 0))}.store(left);
    }
    StereoFrame first() const noexcept
    {
        // The second frame stays in the upper lanes, so code using the result's register directly
        // must rely on its low two lanes only.
        return {v};
    }
    StereoFrame lastFrame() const noexcept
    {
        return {_mm_movehl_ps(v, v)};
    }
    template <int k>
    Float4 frame() const noexcept
    {
        // k must be 0 or 1. For k = 1 the selectors are 2, 3, 2, 3, which puts the second frame in
        // both places.
        return {_mm_shuffle_ps(v, v, _MM_SHUFFLE(2 * k + 1, 2 * k, 2 * k + 1, 2 * k))};
    }
    static Float4 frameBefore(Float4 previous, Float4 x) noexcept
    {
        // Delays a stream by one frame: with previous holding frames 0 and 1 and x holding 2 and
        // 3, the result is frames 1 and 2. The arguments must be consecutive steps, older first.
        return {_mm_shuffle_ps(previous.v, x.v, _MM_SHUFFLE(1, 0, 3, 2))};
    }
    Float4 swapChannels() const noexcept
    {
        return {_mm_shuffle_ps(v, v, _MM_SHUFFLE(2, 3, 0, 1))};
    }
    // a0 b0 a1 b1 and a2 b2 a3 b3: four samples of each of two channels into four frames.
    static Float4 interleaveLow(Float4 a, Float4 b) noexcept
    {
        return {_mm_unpacklo_ps(a.v, b.v)};
    }
    static Float4 interleaveHigh(Float4 a, Float4 b) noexcept
    {
        return {_mm_unpackhi_ps(a.v, b.v)};
    }
    // Lanes 0 and 2 of a, then of b (the left samples of four frames); odd lanes for the right.
    static Float4 evenLanes(Float4 a, Float4 b) noexcept
    {
        return {_mm_shuffle_ps(a.v, b.v, _MM_SHUFFLE(2, 0, 2, 0))};
    }
    static Float4 oddLanes(Float4 a, Float4 b) noexcept
    {
        return {_mm_shuffle_ps(a.v, b.v, _MM_SHUFFLE(3, 1, 3, 1))};
    }

    friend Float4 operator+(Float4 a, Float4 b) noexcept
    {
        return {_mm_add_ps(a.v, b.v)};
    }
    friend Float4 operator-(Float4 a, Float4 b) noexcept
    {
        return {_mm_sub_ps(a.v, b.v)};
    }
    friend Float4 operator*(Float4 a, Float4 b) noexcept
    {
        return {_mm_mul_ps(a.v, b.v)};
    }
    Float4 finiteOrZero() const noexcept
    {
        // v - v is 0 for a finite lane but NaN for an infinity or a NaN, and NaN compares unequal
        // to 0, so the mask clears just those lanes. A bad left sample leaves the right one alone.
        // The test depends on IEEE rules, which fast-math options let the compiler ignore.
        return {_mm_and_ps(v, _mm_cmpeq_ps(_mm_sub_ps(v, v), _mm_setzero_ps()))};
    }
#else
    // pair[0] is the earlier frame and stands for lanes 0 and 1, pair[1] for lanes 2 and 3.
    StereoFrame pair[2];

    static Float4 all(float x) noexcept
    {
        return {{StereoFrame::all(x), StereoFrame::all(x)}};
    }
    static Float4 load(const float* four) noexcept
    {
        return {{StereoFrame::load(four), StereoFrame::load(four + 2)}};
    }
    static Float4 loadRegister(const float* four) noexcept
    {
        // Alignment is not needed for this layout, but callers shared with the SSE branch must
        // still provide it.
        return load(four);
    }
    void store(float* four) const noexcept
    {
        pair[0].store(four), pair[1].store(four + 2);
    }
    static Float4 of(StereoFrame first, StereoFrame second) noexcept
    {
        return {{first, second}};
    }
    static Float4 channels(float left, float right) noexcept
    {
        return fromFrame(StereoFrame::of(left, right));
    }
    static Float4 fromFrame(StereoFrame frame) noexcept
    {
        return {{frame, frame}};
    }
    static Float4 ofFrames(const float* values) noexcept
    {
        return {{StereoFrame::all(values[0]), StereoFrame::all(values[1])}};
    }
    static Float4 loadChannels(const float* left, const float* right) noexcept
    {
        return {{StereoFrame::of(left[0], right[0]), StereoFrame::of(left[1], right[1])}};
    }
    void storeChannels(float* left, float* right) const noexcept
    {
        // Each frame gives one sample to each channel, hence the second frame's offset of 1 here,
        // against 2 in the interleaved store.
        pair[0].storeChannels(left, right), pair[1].storeChannels(left + 1, right + 1);
    }
    void storeLeft(float* left) const noexcept
    {
        pair[0].storeLeft(left), pair[1].storeLeft(left + 1);
    }
    StereoFrame first() const noexcept
    {
        return pair[0];
    }
    StereoFrame lastFrame() const noexcept
    {
        return pair[1];
    }
    template <int k>
    Float4 frame() const noexcept
    {
        return fromFrame(pair[k]);
    }
    static Float4 frameBefore(Float4 previous, Float4 x) noexcept
    {
        return {{previous.pair[1], x.pair[0]}};
    }
    Float4 swapChannels() const noexcept
    {
        return {{pair[0].swapChannels(), pair[1].swapChannels()}};
    }
    static Float4 interleaveLow(Float4 a, Float4 b) noexcept
    {
        // Here a and b each hold a single channel, so left() and right() merely name lanes:
        // a.pair[0] carries that channel's samples 0 and 1, and each goes into a frame of its own
        // beside b's.
        return {{StereoFrame::of(a.pair[0].left(), b.pair[0].left()),
                 StereoFrame::of(a.pair[0].right(), b.pair[0].right())}};
    }
    static Float4 interleaveHigh(Float4 a, Float4 b) noexcept
    {
        return {{StereoFrame::of(a.pair[1].left(), b.pair[1].left()),
                 StereoFrame::of(a.pair[1].right(), b.pair[1].right())}};
    }
    static Float4 evenLanes(Float4 a, Float4 b) noexcept
    {
        // Undoes the interleaving for one channel: a supplies the first two left samples and b the
        // next two, so a must hold the earlier frames.
        return {{StereoFrame::of(a.pair[0].left(), a.pair[1].left()),
                 StereoFrame::of(b.pair[0].left(), b.pair[1].left())}};
    }
    static Float4 oddLanes(Float4 a, Float4 b) noexcept
    {
        return {{StereoFrame::of(a.pair[0].right(), a.pair[1].right()),
                 StereoFrame::of(b.pair[0].right(), b.pair[1].right())}};
    }

    friend Float4 operator+(Float4 a, Float4 b) noexcept
    {
        return {{a.pair[0] + b.pair[0], a.pair[1] + b.pair[1]}};
    }
    friend Float4 operator-(Float4 a, Float4 b) noexcept
    {
        return {{a.pair[0] - b.pair[0], a.pair[1] - b.pair[1]}};
    }
    friend Float4 operator*(Float4 a, Float4 b) noexcept
    {
        return {{a.pair[0] * b.pair[0], a.pair[1] * b.pair[1]}};
    }
    Float4 finiteOrZero() const noexcept
    {
        return {{pair[0].finiteOrZero(), pair[1].finiteOrZero()}};
    }
#endif

    // a * b + c, in two roundings: SSE2 has no fused step.
    static Float4 mulAdd(Float4 a, Float4 b, Float4 c) noexcept
    {
        return a * b + c;
    }

    // The float has to be on the left, as no overload takes it on the right. It is repeated into
    // all lanes at each call, so in a loop a factor prepared once with all() avoids repeating that
    // work.
    friend Float4 operator*(float a, Float4 b) noexcept
    {
        return all(a) * b;
    }
};

} // namespace qo::core
