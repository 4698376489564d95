#include "core/FadingDelayLine.h"

#include <algorithm>
#include <cmath>

namespace qo::core
{

void FadingDelayLine::prepare(double rate, double maximumSeconds)
{
    sampleRate = rate;
    size = std::max(16, (int)std::ceil(rate * maximumSeconds) + 8);
    buffer.assign((std::size_t)size, 0.0f);
    writeIndex = 0;
    currentDelay = targetDelay = pendingDelay = fadeFromDelay = 4.0f;
    pendingFlag = false;
    fadePosition = -1;
    fadeLength = std::max(1, (int)std::lround(rate * 0.05));
}

float FadingDelayLine::clampDelay(float delay) const noexcept
{
    return std::clamp(delay, 1.0f, (float)(size - 6));
}

float FadingDelayLine::readAt(float delay) const noexcept
{
    delay = clampDelay(delay);
    const int whole = (int)delay;
    const float f = delay - (float)whole;

    int base = writeIndex - whole;
    if (base < 0)
        base += size;
    const auto at = [this](int index) { return buffer[(std::size_t)(index < 0 ? index + size : index)]; };
    const float x0 = buffer[(std::size_t)base];
    const float x1 = at(base - 1);
    const float x2 = at(base - 2);
    const float x3 = at(base - 3);

    const float w0 = -f * (f - 1.0f) * (f - 2.0f) / 6.0f;
    const float w1 = (f + 1.0f) * (f - 1.0f) * (f - 2.0f) * 0.5f;
    const float w2 = -(f + 1.0f) * f * (f - 2.0f) * 0.5f;
    const float w3 = f * (f + 1.0f) * (f - 1.0f) / 6.0f;
    return w0 * x0 + w1 * x1 + w2 * x2 + w3 * x3;
}

void FadingDelayLine::startFade(float towards) noexcept
{
    fadeFromDelay = currentDelay;
    currentDelay = clampDelay(towards);
    fadePosition = 0;
}

float FadingDelayLine::read() noexcept
{
    if (size == 0)
        return 0.0f;

    const float diff = targetDelay - currentDelay;
    if (fadePosition >= 0)
    {
        if (std::abs(diff) > 0.01f)
        {
            pendingDelay = targetDelay;
            pendingFlag = true;
        }
    }
    else if (std::abs(diff) <= 2.0f)
    {
        currentDelay += std::clamp(diff, -0.5f, 0.5f);
        return readAt(currentDelay);
    }
    else
    {
        startFade(targetDelay);
    }

    const float angle = (float)fadePosition / (float)fadeLength * 1.57079632679f;
    const float out = readAt(fadeFromDelay) * std::cos(angle) + readAt(currentDelay) * std::sin(angle);
    if (++fadePosition >= fadeLength)
    {
        fadePosition = -1;
        if (pendingFlag)
        {
            pendingFlag = false;
            startFade(pendingDelay);
        }
    }
    return out;
}

} // namespace qo::core
