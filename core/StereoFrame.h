#pragma once

#include "core/Simd.h"

#include <cstring>

#if QO_SIMD_SSE2
#include <emmintrin.h>
#endif

namespace qo::core
{

// One left/right sample pair that arithmetic treats as one value: the narrowest of the vector
// types the delay's feedback loop is written over (StereoFrame, Float4, Float8: one, two and four
// frames, the channels side by side). On x86-64 the pair lives in one SSE register (lanes 0 and
// 1, the others unused) and each instruction serves both channels; elsewhere it is two floats.
struct StereoFrame
{
    static constexpr int frames = 1;

#if QO_SIMD_SSE2
    __m128 v;

    static StereoFrame of(float left, float right) noexcept
    {
        return {_mm_setr_ps(left, right, 0.0f, 0.0f)};
    }
    static StereoFrame all(float x) noexcept
    {
        return {_mm_set1_ps(x)};
    }
    // Two adjacent floats, left first.
    static StereoFrame load(const float* pair) noexcept
    {
        double bits;
        std::memcpy(&bits, pair, sizeof bits);
        return {_mm_castpd_ps(_mm_set_sd(bits))};
    }
    // Four floats from 16-byte aligned memory, the last two in the unused lanes: a register's
    // worth, which a step can take as its memory operand.
    static StereoFrame loadRegister(const float* four) noexcept
    {
        return {_mm_load_ps(four)};
    }
    void store(float* pair) const noexcept
    {
        const double bits = _mm_cvtsd_f64(_mm_castps_pd(v));
        std::memcpy(pair, &bits, sizeof bits);
    }
    // The frame from a sample of each channel.
    static StereoFrame loadChannels(const float* left, const float* right) noexcept
    {
        return {_mm_unpacklo_ps(_mm_load_ss(left), _mm_load_ss(right))};
    }
    float left() const noexcept
    {
        return _mm_cvtss_f32(v);
    }
    float right() const noexcept
    {
        return _mm_cvtss_f32(_mm_shuffle_ps(v, v, _MM_SHUFFLE(1, 1, 1, 1)));
    }
    StereoFrame swapChannels() const noexcept
    {
        return {_mm_shuffle_ps(v, v, _MM_SHUFFLE(3, 2, 0, 1))};
    }

    friend StereoFrame operator+(StereoFrame a, StereoFrame b) noexcept
    {
        return {_mm_add_ps(a.v, b.v)};
    }
    friend StereoFrame operator-(StereoFrame a, StereoFrame b) noexcept
    {
        return {_mm_sub_ps(a.v, b.v)};
    }
    friend StereoFrame operator*(StereoFrame a, StereoFrame b) noexcept
    {
        return {_mm_mul_ps(a.v, b.v)};
    }
    // x - x is 0 for every finite x and NaN for NaN and the infinities.
    StereoFrame finiteOrZero() const noexcept
    {
        return {_mm_and_ps(v, _mm_cmpeq_ps(_mm_sub_ps(v, v), _mm_setzero_ps()))};
    }
#else
    float l = 0.0f, r = 0.0f;

    static StereoFrame of(float left, float right) noexcept
    {
        return {left, right};
    }
    static StereoFrame all(float x) noexcept
    {
        return {x, x};
    }
    static StereoFrame load(const float* pair) noexcept
    {
        return {pair[0], pair[1]};
    }
    static StereoFrame loadRegister(const float* four) noexcept
    {
        return load(four);
    }
    void store(float* pair) const noexcept
    {
        pair[0] = l, pair[1] = r;
    }
    static StereoFrame loadChannels(const float* left, const float* right) noexcept
    {
        return {*left, *right};
    }
    float left() const noexcept
    {
        return l;
    }
    float right() const noexcept
    {
        return r;
    }
    StereoFrame swapChannels() const noexcept
    {
        return {r, l};
    }

    friend StereoFrame operator+(StereoFrame a, StereoFrame b) noexcept
    {
        return {a.l + b.l, a.r + b.r};
    }
    friend StereoFrame operator-(StereoFrame a, StereoFrame b) noexcept
    {
        return {a.l - b.l, a.r - b.r};
    }
    friend StereoFrame operator*(StereoFrame a, StereoFrame b) noexcept
    {
        return {a.l * b.l, a.r * b.r};
    }
    StereoFrame finiteOrZero() const noexcept
    {
        return {l - l == 0.0f ? l : 0.0f, r - r == 0.0f ? r : 0.0f};
    }
#endif

    // The steps every width offers the feedback loop.

    // a * b + c, in two roundings: SSE2 has no fused step.
    static StereoFrame mulAdd(StereoFrame a, StereoFrame b, StereoFrame c) noexcept
    {
        return a * b + c;
    }
    // Every frame (left, right).
    static StereoFrame channels(float left, float right) noexcept
    {
        return of(left, right);
    }
    // Every frame the same.
    static StereoFrame fromFrame(StereoFrame frame) noexcept
    {
        return frame;
    }
    // One value per frame, in both of its channels.
    static StereoFrame ofFrames(const float* values) noexcept
    {
        return all(values[0]);
    }
    // Frame k in every frame.
    template <int k>
    StereoFrame frame() const noexcept
    {
        return *this;
    }
    StereoFrame lastFrame() const noexcept
    {
        return *this;
    }
    // The last frame of previous, then all but the last of x.
    static StereoFrame frameBefore(StereoFrame previous, StereoFrame) noexcept
    {
        return previous;
    }
    void storeChannels(float* left, float* right) const noexcept
    {
        *left = this->left(), *right = this->right();
    }
    void storeLeft(float* left) const noexcept
    {
        *left = this->left();
    }

    friend StereoFrame operator*(float a, StereoFrame b) noexcept
    {
        return all(a) * b;
    }
    friend StereoFrame operator*(StereoFrame a, float b) noexcept
    {
        return a * all(b);
    }
};

} // namespace qo::core
