#include "core/StateVariableFilter.h"

#include <cmath>

namespace qo::core
{

void StateVariableFilter::prepare(double rate)
{
    sampleRate = rate;
    reset();
    updateCoefficients();
}

void StateVariableFilter::reset() noexcept
{
    for (auto& channel : state)
        channel = {0.0f, 0.0f};
}

void StateVariableFilter::updateCoefficients() noexcept
{
    const float A = std::pow(10.0f, gainDb / 40.0f);
    float g = (float)std::tan(3.14159265358979323846 * (double)cutoff / sampleRate);
    k = 1.0f / q;

    switch (type)
    {
    case lowPass:
        m0 = 0.0f, m1 = 0.0f, m2 = 1.0f;
        break;
    case highPass:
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
        k = 1.0f / (q * A);
        m0 = 1.0f, m1 = k * (A * A - 1.0f), m2 = 0.0f;
        break;
    case lowShelf:
        g = g / std::sqrt(A);
        m0 = 1.0f, m1 = k * (A - 1.0f), m2 = A * A - 1.0f;
        break;
    case highShelf:
        g = g * std::sqrt(A);
        m0 = A * A, m1 = k * (1.0f - A) * A, m2 = 1.0f - A * A;
        break;
    default:
        break;
    }

    a1 = 1.0f / (1.0f + g * (g + k));
    a2 = g * a1;
    a3 = g * a2;
}

} // namespace qo::core
