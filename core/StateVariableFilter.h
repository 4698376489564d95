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
