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
