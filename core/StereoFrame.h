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

// For the small steps of the audio loops, which the compiler would otherwise leave as calls
// once a loop grows large: a call costs more than the step and spills the loop's registers.
// QO_ALWAYS_INLINE_LAMBDA goes after a lambda's parameter list.
#if defined(__GNUC__) || defined(__clang__)
#define QO_ALWAYS_INLINE inline __attribute__((always_inline))
#define QO_ALWAYS_INLINE_LAMBDA __attribute__((always_inline))
#elif defined(_MSC_VER)
#define QO_ALWAYS_INLINE __forceinline
#define QO_ALWAYS_INLINE_LAMBDA
#else
#define QO_ALWAYS_INLINE inline
#define QO_ALWAYS_INLINE_LAMBDA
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

// Four float lanes in one register: two stereo frames side by side (left, right, left, right)
// or four successive samples of one channel. The delay's steps that do not feed back within a
// few samples run on two frames at once in these. Lanes round exactly as the same float
// operations would.
struct Float4
{
#if QO_STEREO_FRAME_SSE2
    __m128 v;

    static Float4 all(float x) noexcept
    {
        return {_mm_set1_ps(x)};
    }
    static Float4 load(const float* four) noexcept
    {
        return {_mm_loadu_ps(four)};
    }
    void store(float* four) const noexcept
    {
        _mm_storeu_ps(four, v);
    }
    // Lanes 0 and 1 (First = 0) or 2 and 3 (First = 1) of a, then those of b chosen by Second.
    template <int First, int Second>
    static Float4 join(Float4 a, Float4 b) noexcept
    {
        return {_mm_shuffle_ps(a.v, b.v, _MM_SHUFFLE(2 * Second + 1, 2 * Second, 2 * First + 1, 2 * First))};
    }
    static Float4 of(StereoFrame first, StereoFrame second) noexcept
    {
        return {_mm_movelh_ps(first.v, second.v)};
    }
    // Lanes 2 and 3 come along unused.
    StereoFrame first() const noexcept
    {
        return {v};
    }
    StereoFrame second() const noexcept
    {
        return {_mm_movehl_ps(v, v)};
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
    // Left and right swapped in each frame.
    Float4 swapPairs() const noexcept
    {
        return {_mm_shuffle_ps(v, v, _MM_SHUFFLE(2, 3, 0, 1))};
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
        return {_mm_and_ps(v, _mm_cmpeq_ps(_mm_sub_ps(v, v), _mm_setzero_ps()))};
    }
#else
    float lane[4] = {};

    static Float4 all(float x) noexcept
    {
        return {{x, x, x, x}};
    }
    static Float4 load(const float* four) noexcept
    {
        return {{four[0], four[1], four[2], four[3]}};
    }
    void store(float* four) const noexcept
    {
        for (int i = 0; i < 4; ++i)
            four[i] = lane[i];
    }
    template <int First, int Second>
    static Float4 join(Float4 a, Float4 b) noexcept
    {
        return {{a.lane[2 * First], a.lane[2 * First + 1], b.lane[2 * Second], b.lane[2 * Second + 1]}};
    }
    static Float4 of(StereoFrame first, StereoFrame second) noexcept
    {
        return {{first.l, first.r, second.l, second.r}};
    }
    StereoFrame first() const noexcept
    {
        return {lane[0], lane[1]};
    }
    StereoFrame second() const noexcept
    {
        return {lane[2], lane[3]};
    }
    static Float4 interleaveLow(Float4 a, Float4 b) noexcept
    {
        return {{a.lane[0], b.lane[0], a.lane[1], b.lane[1]}};
    }
    static Float4 interleaveHigh(Float4 a, Float4 b) noexcept
    {
        return {{a.lane[2], b.lane[2], a.lane[3], b.lane[3]}};
    }
    static Float4 evenLanes(Float4 a, Float4 b) noexcept
    {
        return {{a.lane[0], a.lane[2], b.lane[0], b.lane[2]}};
    }
    static Float4 oddLanes(Float4 a, Float4 b) noexcept
    {
        return {{a.lane[1], a.lane[3], b.lane[1], b.lane[3]}};
    }
    Float4 swapPairs() const noexcept
    {
        return {{lane[1], lane[0], lane[3], lane[2]}};
    }

    template <typename Op>
    static Float4 lanewise(Float4 a, Float4 b, Op op) noexcept
    {
        return {{op(a.lane[0], b.lane[0]), op(a.lane[1], b.lane[1]), op(a.lane[2], b.lane[2]),
                 op(a.lane[3], b.lane[3])}};
    }
    friend Float4 operator+(Float4 a, Float4 b) noexcept
    {
        return lanewise(a, b, [](float x, float y) { return x + y; });
    }
    friend Float4 operator-(Float4 a, Float4 b) noexcept
    {
        return lanewise(a, b, [](float x, float y) { return x - y; });
    }
    friend Float4 operator*(Float4 a, Float4 b) noexcept
    {
        return lanewise(a, b, [](float x, float y) { return x * y; });
    }
    Float4 finiteOrZero() const noexcept
    {
        return lanewise(*this, *this, [](float x, float) { return x - x == 0.0f ? x : 0.0f; });
    }
#endif

    friend Float4 operator*(float a, Float4 b) noexcept
    {
        return all(a) * b;
    }
};

// How a frame type sits in interleaved float memory, so that one delay line can hold either.
template <typename Frame>
struct FrameLayout;

// A Pair holds two successive frames in one register.
template <>
struct FrameLayout<float>
{
    static constexpr int channels = 1;
    using Pair = StereoFrame;
    static float load(const float* p) noexcept { return *p; }
    static void store(float* p, float x) noexcept { *p = x; }
    static Pair loadPair(const float* p) noexcept { return StereoFrame::load(p); }
    static void storePair(float* p, Pair x) noexcept { x.store(p); }
    static float firstOf(Pair x) noexcept { return x.left(); }
    static float secondOf(Pair x) noexcept { return x.right(); }
};

template <>
struct FrameLayout<StereoFrame>
{
    static constexpr int channels = 2;
    using Pair = Float4;
    static StereoFrame load(const float* p) noexcept { return StereoFrame::load(p); }
    static void store(float* p, StereoFrame x) noexcept { x.store(p); }
    static Pair loadPair(const float* p) noexcept { return Float4::load(p); }
    static void storePair(float* p, Pair x) noexcept { x.store(p); }
    static StereoFrame firstOf(Pair x) noexcept { return x.first(); }
    static StereoFrame secondOf(Pair x) noexcept { return x.second(); }
};

} // namespace qo::core
