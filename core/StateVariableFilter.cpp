#include "core/StateVariableFilter.h"

#include <cmath>
#include <cstring>

namespace qo::core
{

void StateVariableFilter::prepare(double rate)
{
    // Stored first, because the cutoff's tangent is taken relative to this rate.
    sampleRate = rate;
    reset();
    updateCoefficients();
}

void StateVariableFilter::reset() noexcept
{
    state.fill(0.0f);
}

void StateVariableFilter::updateCoefficients() noexcept
{
    // Square root of the linear gain: 12 dB gives A of about 1.995, and A * A is about 3.98, which
    // is +12 dB.
    const float A = std::pow(10.0f, gainDb / 40.0f);
    float g = (float)std::tan(3.14159265358979323846 * (double)cutoff / sampleRate);
    k = 1.0f / q;

    switch (type)
    {
    case lowPass:
        m0 = 0.0f, m1 = 0.0f, m2 = 1.0f;
        break;
    case highPass:
        // Input minus k times band-pass minus low-pass leaves the high-pass.
        m0 = 1.0f, m1 = -k, m2 = -1.0f;
        break;
    case bandPass:
        m0 = 0.0f, m1 = 1.0f, m2 = 0.0f;
        break;
    case notch:
        m0 = 1.0f, m1 = -k, m2 = 0.0f;
        break;
    case allPass:
        m0 = 1.0f, m1 = -2.0f * k, m2 = 0.0f;
        break;
    case bell:
        // At the cutoff the band-pass output is x / k, so the mix there gives 1 + (A * A - 1) = A
        // * A, the full gain.
        k = 1.0f / (q * A);
        m0 = 1.0f, m1 = k * (A * A - 1.0f), m2 = 0.0f;
        break;
    case lowShelf:
        g = g / std::sqrt(A);
        // At DC the low-pass equals the input, so m0 + m2 = A * A; far above the cutoff only m0 =
        // 1 remains.
        m0 = 1.0f, m1 = k * (A - 1.0f), m2 = A * A - 1.0f;
        break;
    case highShelf:
        g = g * std::sqrt(A);
        m0 = A * A, m1 = k * (1.0f - A) * A, m2 = 1.0f - A * A;
        break;
    default:
        break;
    }

    // Computed after the switch, since the bell changes k and the shelves change g.
    a1 = 1.0f / (1.0f + g * (g + k));
    a2 = g * a1;
    a3 = g * a2;
}

namespace
{
// One channel of two filters in series in double, as processSample steps them: c holds a1, a2,
// a3, m0, m1, m2 of each.
struct DoubleCascade
{
    double state[4];

    double stepOne(const float* c, int at, double x) noexcept
    {
        double& ic1 = state[at];
        double& ic2 = state[at + 1];
        const double s = x - ic2;
        const double b = (double)c[0] * ic1 + (double)c[1] * s;
        const double l = ic2 + (double)c[1] * ic1 + (double)c[2] * s;
        ic1 = 2.0 * b - ic1;
        ic2 = 2.0 * l - ic2;
        return (double)c[3] * x + (double)c[4] * b + (double)c[5] * l;
    }

    double step(const float* c, double x) noexcept { return stepOne(c + 6, 2, stepOne(c, 0, x)); }
};

// Column j of the F-frame step: the states and outputs that the j-th state alone, or the
// (j - 4)-th input alone, leads to. Rows: the four states after the step, then the F outputs,
// each laid out twice for the two channels.
template <int F>
void build(StateVariableFilter::Cascade::Weights<F>& weights, const float* coefficients) noexcept
{
    for (int column = 0; column < 4 + F; ++column)
    {
        DoubleCascade cascade{};
        if (column < 4)
            cascade.state[column] = 1.0;
        double rows[size_t(4 + F)];
        for (int frame = 0; frame < F; ++frame)
            rows[4 + frame] = cascade.step(coefficients, column - 4 == frame ? 1.0 : 0.0);
        for (int row = 0; row < 4; ++row)
            rows[row] = cascade.state[row];
        for (int row = 0; row < 4 + F; ++row)
            for (int channel = 0; channel < 2; ++channel)
                weights.w[column][row / F][2 * (row % F) + channel] = (float)rows[row];
    }
}
} // namespace

void StateVariableFilter::Cascade::update(const StateVariableFilter& first,
                                          const StateVariableFilter& second) noexcept
{
    const std::array<float, 12> coefficients{first.a1,  first.a2,  first.a3,  first.m0,
                                             first.m1,  first.m2,  second.a1, second.a2,
                                             second.a3, second.m0, second.m1, second.m2};
    // Compared as bits: a NaN coefficient must not rebuild the weights every block.
    if (built && std::memcmp(coefficients.data(), builtFrom.data(), sizeof coefficients) == 0)
        return;
    builtFrom = coefficients;
    built = true;
    build(one, coefficients.data());
    build(four, coefficients.data());
}

} // namespace qo::core
