#pragma once

#include "core/Float4.h"
#include "core/Simd.h"
#include "core/StereoFrame.h"

namespace qo::core
{

// Four stereo frames in two Float4 registers (frames 0 and 1 low, 2 and 3 high): Float8's layout
// where there is no AVX2, the feedback loop's width on such processors. A step of four frames
// costs the loop's and the line's bookkeeping once for the four, as Float8's does.
struct Float4x2
{
    static constexpr int frames = 4;

    Float4 lo, hi;

    static Float4x2 all(float x) noexcept { return {Float4::all(x), Float4::all(x)}; }
    static Float4x2 load(const float* eight) noexcept
    {
        return {Float4::load(eight), Float4::load(eight + 4)};
    }
    // From 16-byte aligned memory.
    static Float4x2 loadRegister(const float* eight) noexcept
    {
        return {Float4::loadRegister(eight), Float4::loadRegister(eight + 4)};
    }
    void store(float* eight) const noexcept { lo.store(eight), hi.store(eight + 4); }
    static Float4x2 of(Float4 low, Float4 high) noexcept { return {low, high}; }
    Float4 low() const noexcept { return lo; }
    Float4 high() const noexcept { return hi; }

    static Float4x2 channels(float left, float right) noexcept
    {
        return {Float4::channels(left, right), Float4::channels(left, right)};
    }
    static Float4x2 fromFrame(StereoFrame frame) noexcept
    {
        return {Float4::fromFrame(frame), Float4::fromFrame(frame)};
    }
    static Float4x2 ofFrames(const float* values) noexcept
    {
        return {Float4::ofFrames(values), Float4::ofFrames(values + 2)};
    }
    // Four samples of each channel in one load each, unpacked into the four frames.
    static Float4x2 loadChannels(const float* left, const float* right) noexcept
    {
        const Float4 l = Float4::load(left), r = Float4::load(right);
        return {Float4::interleaveLow(l, r), Float4::interleaveHigh(l, r)};
    }
    void storeChannels(float* left, float* right) const noexcept
    {
        Float4::evenLanes(lo, hi).store(left);
        Float4::oddLanes(lo, hi).store(right);
    }
    void storeLeft(float* left) const noexcept { Float4::evenLanes(lo, hi).store(left); }
    StereoFrame lastFrame() const noexcept { return hi.lastFrame(); }
    template <int k>
    Float4x2 frame() const noexcept
    {
        const Float4 both = (k < 2 ? lo : hi).template frame<k % 2>();
        return {both, both};
    }
    static Float4x2 frameBefore(Float4x2 previous, Float4x2 x) noexcept
    {
        return {Float4::frameBefore(previous.hi, x.lo), Float4::frameBefore(x.lo, x.hi)};
    }
    Float4x2 swapChannels() const noexcept { return {lo.swapChannels(), hi.swapChannels()}; }

    friend Float4x2 operator+(Float4x2 a, Float4x2 b) noexcept { return {a.lo + b.lo, a.hi + b.hi}; }
    friend Float4x2 operator-(Float4x2 a, Float4x2 b) noexcept { return {a.lo - b.lo, a.hi - b.hi}; }
    friend Float4x2 operator*(Float4x2 a, Float4x2 b) noexcept { return {a.lo * b.lo, a.hi * b.hi}; }
    static Float4x2 mulAdd(Float4x2 a, Float4x2 b, Float4x2 c) noexcept
    {
        return {Float4::mulAdd(a.lo, b.lo, c.lo), Float4::mulAdd(a.hi, b.hi, c.hi)};
    }
    Float4x2 finiteOrZero() const noexcept { return {lo.finiteOrZero(), hi.finiteOrZero()}; }
};

} // namespace qo::core
