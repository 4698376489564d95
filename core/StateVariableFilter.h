#pragma once

#include "core/Float8.h"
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
        if ((unsigned)channel >= 2u)
            return x;
        float& ic1 = state[(std::size_t)channel];
        float& ic2 = state[(std::size_t)channel + 2];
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
        return {
            StereoFrame::load(&state[0]), StereoFrame::load(&state[2]), all(a1), all(a2), all(a3), all(m1)};
    }

    void endStereoRun(const StereoRun& run) noexcept
    {
        run.ic1.store(&state[0]);
        run.ic2.store(&state[2]);
    }

    // Two filters in series (a low-pass into a high-pass, say), both channels, four frames
    // per step in state-space form: each of the four states after the step and each of the
    // four outputs is a weighted sum of the four states before it and the four inputs. The
    // weights are worked out in double from the two filters' coefficients. Only the state
    // update recurs, once per four frames, where stepping the filters in turn chains both
    // through every frame; that chain, not the arithmetic, set the pace of the delay's loop.
    // The states are the filters' own, so a run may stop at any step and processSample carry
    // on. Results differ from processSample in rounding only (a few float steps at the signal's
    // level).
    class CascadeBlock
    {
    public:
        // Rebuilds the weights when either filter's coefficients have changed.
        void update(const StateVariableFilter& first, const StateVariableFilter& second) noexcept;

        struct Run
        {
            // ic1 and ic2 of each filter, both channels: lanes (ic1 L, ic1 R, ic2 L, ic2 R).
            Float4 first, second;
            const Float4 (*weights)[4];

            // Four stereo frames in as two pairs (L R L R), their outputs out the same way.
            QO_ALWAYS_INLINE void step(Float4 in01, Float4 in23, Float4& out01, Float4& out23) noexcept
            {
                const Float4 d0 = Float4::join<0, 0>(first, first), d1 = Float4::join<1, 1>(first, first);
                const Float4 d2 = Float4::join<0, 0>(second, second), d3 = Float4::join<1, 1>(second, second);
                const Float4 x0 = Float4::join<0, 0>(in01, in01), x1 = Float4::join<1, 1>(in01, in01);
                const Float4 x2 = Float4::join<0, 0>(in23, in23), x3 = Float4::join<1, 1>(in23, in23);
                const auto w = weights;
                const auto fromStates = [&](int row) QO_ALWAYS_INLINE_LAMBDA
                { return (w[0][row] * d0 + w[1][row] * d1) + (w[2][row] * d2 + w[3][row] * d3); };
                const auto fromInputs = [&](int row) QO_ALWAYS_INLINE_LAMBDA
                { return (w[4][row] * x0 + w[5][row] * x1) + (w[6][row] * x2 + w[7][row] * x3); };
                // The inputs' share first: it is ready before the states are.
                const Float4 firstIn = fromInputs(0), secondIn = fromInputs(1);
                out01 = (w[4][2] * x0 + w[5][2] * x1) + fromStates(2);
                out23 = fromInputs(3) + fromStates(3);
                first = firstIn + fromStates(0);
                second = secondIn + fromStates(1);
            }
        };

#if QO_WIDE_VECTORS
        // Run in eight lanes, for code built for AVX2 and FMA: the states of both filters in
        // one register, four frames in another.
        struct WideRun
        {
            Float8 states;
            // The block's weights, read in place by every step (see readInPlace).
            const Float4 (*weights)[4];

            // Rows 0 and 1 (rows = 0) or 2 and 3 (rows = 2) of a column, across a register.
            static QO_WIDE_INLINE Float8 weightsAt(const Float4 (*at)[4], int column, int rows) noexcept
            {
                return Float8::load(reinterpret_cast<const float*>(&at[column][rows]));
            }

            QO_WIDE_INLINE Float8 step(Float8 in) noexcept
            {
                const Float8 d0 = states.frame<0>(), d1 = states.frame<1>();
                const Float8 d2 = states.frame<2>(), d3 = states.frame<3>();
                const Float8 x0 = in.frame<0>(), x1 = in.frame<1>(), x2 = in.frame<2>(), x3 = in.frame<3>();
                // Rows 0 and 1 (the states) or 2 and 3 (the outputs) of a column.
                const auto at = readInPlace(weights);
                const auto w = [at](int column, int rows) QO_WIDE_LAMBDA
                { return weightsAt(at, column, rows); };
                // Columns from ... from + 3 of the rows, over a ... d.
                const auto sum = [&](int rows, int from, Float8 a, Float8 b, Float8 c, Float8 d)
                                     QO_WIDE_LAMBDA
                {
                    return Float8::fma(w(from, rows), a, w(from + 1, rows) * b) +
                           Float8::fma(w(from + 2, rows), c, w(from + 3, rows) * d);
                };
                // The inputs' share first: it is ready before the states are.
                const Float8 statesIn = sum(0, 4, x0, x1, x2, x3);
                const Float8 out = sum(2, 4, x0, x1, x2, x3) + sum(2, 0, d0, d1, d2, d3);
                states = statesIn + sum(0, 0, d0, d1, d2, d3);
                return out;
            }

            // Run::step in eight lanes, with its sums in the same order and no fused steps:
            // the same bits.
            QO_WIDE_INLINE Float8 stepExact(Float8 in) noexcept
            {
                const Float8 d0 = states.frame<0>(), d1 = states.frame<1>();
                const Float8 d2 = states.frame<2>(), d3 = states.frame<3>();
                const Float8 x0 = in.frame<0>(), x1 = in.frame<1>(), x2 = in.frame<2>(), x3 = in.frame<3>();
                const auto at = readInPlace(weights);
                const auto w = [at](int column, int rows) QO_WIDE_LAMBDA
                { return weightsAt(at, column, rows); };
                const auto half = [&](int rows, int from, Float8 a, Float8 b) QO_WIDE_LAMBDA
                { return w(from, rows) * a + w(from + 1, rows) * b; };
                const Float8 fromStates = half(2, 0, d0, d1) + half(2, 2, d2, d3);
                const Float8 early = half(2, 4, x0, x1);
                // The first two frames' outputs leave out the later two frames' inputs (their
                // weights are 0), as Run::step sums them.
                const Float8 fromInputs = Float8::of(early.low(), (early + half(2, 6, x2, x3)).high());
                const Float8 out = fromInputs + fromStates;
                states =
                    (half(0, 4, x0, x1) + half(0, 6, x2, x3)) + (half(0, 0, d0, d1) + half(0, 2, d2, d3));
                return out;
            }
        };

        QO_WIDE_INLINE WideRun startWide(const StateVariableFilter& firstFilter,
                                         const StateVariableFilter& secondFilter) const noexcept
        {
            const Run run = start(firstFilter, secondFilter);
            return {Float8::of(run.first, run.second), weights};
        }

        QO_WIDE_INLINE static void endWide(const WideRun& run, StateVariableFilter& firstFilter,
                                           StateVariableFilter& secondFilter) noexcept
        {
            end({run.states.low(), run.states.high(), nullptr}, firstFilter, secondFilter);
        }
#endif

        // Inline, so that the run's states become registers in the caller's loop.
        Run start(const StateVariableFilter& firstFilter,
                  const StateVariableFilter& secondFilter) const noexcept
        {
            return {Float4::load(firstFilter.state.data()), Float4::load(secondFilter.state.data()), weights};
        }

        static void end(const Run& run, StateVariableFilter& firstFilter,
                        StateVariableFilter& secondFilter) noexcept
        {
            run.first.store(firstFilter.state.data());
            run.second.store(secondFilter.state.data());
        }

    private:
        // By column: the four states, then the four inputs. In each, the rows in pairs, each
        // weight twice for the two channels: the first filter's states, the second's, outputs
        // 0 and 1, outputs 2 and 3.
        alignas(32) Float4 weights[8][4]{};
        // The coefficients the weights were built from: a1, a2, a3, m0, m1, m2 of each filter.
        std::array<float, 12> builtFrom{};
        bool built = false;
    };

    int type = lowPass;
    float cutoff = 1000.0f;
    float q = 0.7071f;
    float gainDb = 0.0f;

private:
    // ic1 left and right, then ic2 left and right: the lanes of a stereo run's and a cascade
    // run's registers, so that a run takes and hands back the states in one load and store.
    std::array<float, 4> state{};
    double sampleRate = 44100.0;
    float a1 = 0.0f, a2 = 0.0f, a3 = 0.0f;
    float m0 = 0.0f, m1 = 0.0f, m2 = 0.0f;
    float k = 0.0f;
};

} // namespace qo::core
