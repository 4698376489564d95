#pragma once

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

    // Two filters in series (a low-pass into a high-pass, say), both channels, stepped one or
    // four frames at a time (the feedback loop's vector types; the step itself is
    // plugins/qodelay/FeedbackLoopBody.h's CascadeRun) in state-space form: each of the four states after the
    // step and each of the step's outputs is a weighted sum of the four states before it and the step's
    // inputs. The weights are worked out in double from the two filters' coefficients. Only the state update
    // recurs, once per step, where stepping the filters in turn chains both through every frame; that chain,
    // not the arithmetic, set the pace of the delay's loop. The states are the filters' own, so a run may
    // stop at any step and processSample carry on. Results differ from processSample in rounding only (a few
    // float steps at the signal's level).
    class Cascade
    {
    public:
        // Rebuilds the weights when either filter's coefficients have changed.
        void update(const StateVariableFilter& first, const StateVariableFilter& second) noexcept;

        // The weights of a step of F frames: by column (the four states, then the F inputs), the
        // rows of each register of the result (the states, F frames' worth each, then the F
        // outputs), each weight twice for the two channels.
        // Each entry fills a register (a StereoFrame's two lanes padded to four, with zeros), so
        // that the steps can take it as a memory operand.
        template <int F>
        struct Weights
        {
            static constexpr int stateRegisters = 4 / F;
            static constexpr int lanes = F == 1 ? 4 : 2 * F;
            alignas(32) float w[size_t(4 + F)][size_t(stateRegisters + 1)][size_t(lanes)];
        };

        template <int F>
        const Weights<F>& weights() const noexcept
        {
            static_assert(F == 1 || F == 4);
            if constexpr (F == 1)
                return one;
            else
                return four;
        }

        // A filter's states (ic1 left and right, then ic2 left and right), for a run of the
        // cascade to take into its registers and hand back.
        static float* statesOf(StateVariableFilter& filter) noexcept { return filter.state.data(); }

    private:
        Weights<1> one{};
        Weights<4> four{};
        // The coefficients the weights were built from: a1, a2, a3, m0, m1, m2 of each filter.
        std::array<float, 12> builtFrom{};
        bool built = false;
    };

    int type = lowPass;
    float cutoff = 1000.0f;
    float q = 0.7071f;
    float gainDb = 0.0f;

private:
    // ic1 left and right, then ic2 left and right: the frames of a cascade run's registers, so
    // that a run takes and hands back the states in one load and store.
    std::array<float, 4> state{};
    double sampleRate = 44100.0;
    float a1 = 0.0f, a2 = 0.0f, a3 = 0.0f;
    float m0 = 0.0f, m1 = 0.0f, m2 = 0.0f;
    float k = 0.0f;
};

} // namespace qo::core
