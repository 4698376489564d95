#pragma once

#include <cstring>

// Defining QO_STEREO_FRAME_SSE2 as 0 builds the portable version on x86-64 too.
#ifndef QO_STEREO_FRAME_SSE2
#if defined(__x86_64__) || defined(_M_X64)
#define QO_STEREO_FRAME_SSE2 1
#else
#define QO_STEREO_FRAME_SSE2 0
#endif
#endif

#if QO_STEREO_FRAME_SSE2
#include <emmintrin.h>
#endif

namespace qo::core
{

// A left/right sample pair that arithmetic treats as one value. The delay's two channels run
// the same steps with the same coefficients, so on x86-64 the pair lives in one SSE register
// (lanes 0 and 1) and each instruction serves both channels; elsewhere it is two floats.
// Every operation rounds each lane exactly as the same float operation would.
struct StereoFrame
{
#if QO_STEREO_FRAME_SSE2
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
    void store(float* pair) const noexcept
    {
        const double bits = _mm_cvtsd_f64(_mm_castps_pd(v));
        std::memcpy(pair, &bits, sizeof bits);
    }
    float left() const noexcept
    {
        return _mm_cvtss_f32(v);
    }
    float right() const noexcept
    {
        return _mm_cvtss_f32(_mm_shuffle_ps(v, v, _MM_SHUFFLE(1, 1, 1, 1)));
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
    // x − x is 0 for every finite x and NaN for NaN and the infinities.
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
    void store(float* pair) const noexcept
    {
        pair[0] = l, pair[1] = r;
    }
    float left() const noexcept
    {
        return l;
    }
    float right() const noexcept
    {
        return r;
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

    friend StereoFrame operator*(float a, StereoFrame b) noexcept
    {
        return all(a) * b;
    }
    friend StereoFrame operator*(StereoFrame a, float b) noexcept
    {
        return a * all(b);
    }
};

// How a frame type sits in interleaved float memory, so that one delay line can hold either.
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

} // namespace qo::core
