#pragma once

#include "core/StereoFrame.h"

#include <array>
#include <cstddef>

namespace qo::core
{

// Two-channel state-variable filter, trapezoidal integration (zero-delay feedback), after
// A. Simper, "Linear Trap Integrated SVF" (Cytomic technical paper, 2013). The responses
// are mixes of input, band-pass and low-pass outputs.
class StateVariableFilter
{
public:
    enum Type
    {
        lowPass = 0,
        highPass,
        bandPass,
        notch,
        allPass,
        bell,
        lowShelf,
        highShelf
    };

    // Clears both channels' state and computes the coefficients for the rate.
    void prepare(double sampleRate);
    void reset() noexcept;
    // One tangent; call after changing type, cutoff, q or gainDb.
    void updateCoefficients() noexcept;

    float processSample(int channel, float x) noexcept
    {
        if ((unsigned)channel >= (unsigned)state.size())
            return x;
        auto& [ic1, ic2] = state[(std::size_t)channel];
        const float s = x - ic2;
        const float b = a1 * ic1 + a2 * s;
        const float l = ic2 + a2 * ic1 + a3 * s;
        ic1 = 2.0f * b - ic1;
        ic2 = 2.0f * l - ic2;
        return m0 * x + m1 * b + m2 * l;
    }

    // Both channels of a low-pass or high-pass filter stepped together, with the state held
    // in registers for the length of a loop: taken with startStereoRun, handed back with
    // endStereoRun. The fixed mix of each of the two types is folded in, which leaves fewer
    // coefficients to keep at hand; each gives the same results as processSample.
    struct StereoRun
    {
        StereoFrame ic1, ic2;
        StereoFrame a1, a2, a3, m1;

        StereoFrame processLowPass(StereoFrame x) noexcept { return step(x).l; }

        StereoFrame processHighPass(StereoFrame x) noexcept
        {
            const auto [b, l] = step(x);
            return x + m1 * b - l;
        }

    private:
        struct Outputs
        {
            StereoFrame b, l;
        };

        Outputs step(StereoFrame x) noexcept
        {
            const StereoFrame s = x - ic2;
            const StereoFrame b = a1 * ic1 + a2 * s;
            const StereoFrame l = ic2 + a2 * ic1 + a3 * s;
            ic1 = 2.0f * b - ic1;
            ic2 = 2.0f * l - ic2;
            return {b, l};
        }
    };

    // Inline, so that the run's fields become registers in the caller's loop: a run returned
    // from another translation unit stays a block of memory, and its state then goes through
    // a store and a load in every sample.
    StereoRun startStereoRun() const noexcept
    {
        const auto all = StereoFrame::all;
        return {StereoFrame::of(state[0][0], state[1][0]),
                StereoFrame::of(state[0][1], state[1][1]),
                all(a1),
                all(a2),
                all(a3),
                all(m1)};
    }

    void endStereoRun(const StereoRun& run) noexcept
    {
        state[0] = {run.ic1.left(), run.ic2.left()};
        state[1] = {run.ic1.right(), run.ic2.right()};
    }

    // A low-pass followed by a high-pass, both channels, in the four lanes of one register:
    // lanes 0 and 1 step the low-pass through one frame while lanes 2 and 3 step the
    // high-pass through the frame before it, so each instruction serves both filters.
    // Frames therefore go in one ahead of the results: start takes the first frame, each
    // step takes the next one and returns the result for the one before, and finish returns
    // the last. Every result is the same as processSample through the two filters.
    struct CascadeRun
    {
        Float4 ic1, ic2;
        Float4 a1, a2, a3, m1;
        // The low-pass output of the frame whose high-pass step is due, in lanes 0 and 1.
        Float4 pending;

        QO_ALWAYS_INLINE void start(StereoFrame first) noexcept
        {
            const Float4 high1 = ic1, high2 = ic2;
            step(Float4::of(first, StereoFrame::all(0.0f)));
            // The high-pass has no frame yet.
            ic1 = Float4::join<0, 1>(ic1, high1);
            ic2 = Float4::join<0, 1>(ic2, high2);
        }

        QO_ALWAYS_INLINE StereoFrame step(StereoFrame next) noexcept
        {
            return step(Float4::of(next, pending.first())).second();
        }

        // Two frames in; out the results for the frame before them and for the first of them.
        QO_ALWAYS_INLINE Float4 stepPair(Float4 next) noexcept
        {
            const Float4 y0 = step(Float4::join<0, 0>(next, pending));
            const Float4 y1 = step(Float4::join<1, 0>(next, pending));
            return Float4::join<1, 1>(y0, y1);
        }

        QO_ALWAYS_INLINE StereoFrame finish() noexcept
        {
            const Float4 low1 = ic1, low2 = ic2;
            const Float4 y = step(Float4::join<0, 0>(Float4::all(0.0f), pending));
            // The low-pass has no frame left.
            ic1 = Float4::join<0, 1>(low1, ic1);
            ic2 = Float4::join<0, 1>(low2, ic2);
            return y.second();
        }

    private:
        // Both filters one step on; the high-pass output in lanes 2 and 3.
        QO_ALWAYS_INLINE Float4 step(Float4 x) noexcept
        {
            const Float4 s = x - ic2;
            const Float4 b = a1 * ic1 + a2 * s;
            const Float4 l = ic2 + a2 * ic1 + a3 * s;
            // b + b is 2b exactly.
            ic1 = b + b - ic1;
            ic2 = l + l - ic2;
            pending = l;
            return x + m1 * b - l;
        }
    };

    // Inline for the same reason as startStereoRun.
    static CascadeRun startCascadeRun(const StateVariableFilter& lowPass,
                                      const StateVariableFilter& highPass) noexcept
    {
        const auto lanes = [](float low, float high)
        { return Float4::of(StereoFrame::all(low), StereoFrame::all(high)); };
        return {Float4::of(StereoFrame::of(lowPass.state[0][0], lowPass.state[1][0]),
                           StereoFrame::of(highPass.state[0][0], highPass.state[1][0])),
                Float4::of(StereoFrame::of(lowPass.state[0][1], lowPass.state[1][1]),
                           StereoFrame::of(highPass.state[0][1], highPass.state[1][1])),
                lanes(lowPass.a1, highPass.a1),
                lanes(lowPass.a2, highPass.a2),
                lanes(lowPass.a3, highPass.a3),
                lanes(0.0f, highPass.m1),
                Float4::all(0.0f)};
    }

    // After finish.
    static void endCascadeRun(const CascadeRun& run, StateVariableFilter& lowPass,
                              StateVariableFilter& highPass) noexcept
    {
        const auto put = [](StateVariableFilter& filter, StereoFrame ic1, StereoFrame ic2)
        {
            filter.state[0] = {ic1.left(), ic2.left()};
            filter.state[1] = {ic1.right(), ic2.right()};
        };
        put(lowPass, run.ic1.first(), run.ic2.first());
        put(highPass, run.ic1.second(), run.ic2.second());
    }

    int type = lowPass;
    float cutoff = 1000.0f;
    float q = 0.7071f;
    float gainDb = 0.0f;

private:
    std::array<std::array<float, 2>, 2> state{};
    double sampleRate = 44100.0;
    float a1 = 0.0f, a2 = 0.0f, a3 = 0.0f;
    float m0 = 0.0f, m1 = 0.0f, m2 = 0.0f;
    float k = 0.0f;
};

} // namespace qo::core
