/*
 * Reads a delay line at a changing delay without clicks. A small change slides the read position a
 * little each frame; a larger one cross-fades from a tap at the old delay to one at the new. A
 * target that changes during a fade is held until it ends and then starts the next one, so at most
 * two taps are mixed at once.
 */
#include "core/FadingDelayLine.h"

#include <algorithm>
#include <cmath>

namespace qo::core
{

template <typename Frame>
void BasicFadingDelayLine<Frame>::prepare(double rate, double maximumSeconds)
{
    sampleRate = rate;
    size = std::max(16, (int)std::ceil(rate * maximumSeconds) + 8);
    buffer.assign((std::size_t)(size + guardFrames) * channels, 0.0f);
    writeIndex = 0;
    currentDelay = targetDelay = pendingDelay = fadeFromDelay = 4.0f;
    pendingFlag = false;
    fadePosition = -1;
    fadeLength = std::max(1, (int)std::lround(rate * 0.05));

    // Quarter-sine curves keep the summed power constant: halfway through, both gains are about
    // 0.707 and their squares add up to 1.
    const auto quarterSine = [this](int i)
    { return (float)std::sin((double)i / fadeLength * 1.5707963267948966); };
    fadeInCurve.resize((std::size_t)(fadeLength + 1) * channels);
    fadeOutCurve.resize(fadeInCurve.size());
    for (int i = 0; i <= fadeLength; ++i)
        for (int c = 0; c < channels; ++c)
        {
            fadeInCurve[(std::size_t)(i * channels + c)] = quarterSine(i);
            fadeOutCurve[(std::size_t)(i * channels + c)] = quarterSine(fadeLength - i);
        }
    currentTap = {};
    fadeTap = {};
}

template <typename Frame>
float BasicFadingDelayLine<Frame>::clampDelay(float delay) const noexcept
{
    return std::clamp(delay, 1.0f, (float)(size - 6));
}

template <typename Frame>
void BasicFadingDelayLine<Frame>::setTap(Tap& tap, float delay) const noexcept
{
    tap.delay = delay;
    const float clamped = clampDelay(delay);
    tap.whole = (int)clamped;
    // Cubic Lagrange weights for the points -1, 0, 1 and 2 relative to the whole delay. For f =
    // 0.5 they are -0.0625, 0.5625, 0.5625 and -0.0625, which sum to 1; f = 0 leaves the point at
    // the whole delay alone.
    const float f = clamped - (float)tap.whole;
    tap.weights[0] = -f * (f - 1.0f) * (f - 2.0f) / 6.0f;
    tap.weights[1] = (f + 1.0f) * (f - 1.0f) * (f - 2.0f) * 0.5f;
    tap.weights[2] = -(f + 1.0f) * f * (f - 2.0f) * 0.5f;
    tap.weights[3] = f * (f + 1.0f) * (f - 1.0f) / 6.0f;
}

template <typename Frame>
void BasicFadingDelayLine<Frame>::startFade(float towards) noexcept
{
    // Saved before currentDelay is overwritten, since the tap fading out reads at the old delay.
    fadeFromDelay = currentDelay;
    currentDelay = clampDelay(towards);
    fadePosition = 0;
}

template <typename Frame>
Frame BasicFadingDelayLine<Frame>::readChanging() noexcept
{
    if (size == 0)
        return Frame{};

    const float diff = targetDelay - currentDelay;
    if (fadePosition >= 0)
    {
        notePendingTarget();
    }
    else if (std::abs(diff) <= 2.0f)
    {
        // A gap of 1.6 frames closes in four steps: 0.5, 0.5, 0.5 and 0.1.
        currentDelay += std::clamp(diff, -0.5f, 0.5f);
        return readTap(tapFor(currentTap, currentDelay));
    }
    else
    {
        startFade(targetDelay);
    }

    const float fadeOut = fadeOutCurve[(std::size_t)fadePosition * channels];
    const float fadeIn = fadeInCurve[(std::size_t)fadePosition * channels];
    const Frame out = readTap(tapFor(fadeTap, fadeFromDelay)) * fadeOut +
                      readTap(tapFor(currentTap, currentDelay)) * fadeIn;
    if (++fadePosition >= fadeLength)
        finishFade();
    return out;
}

template <typename Frame>
void BasicFadingDelayLine<Frame>::notePendingTarget() noexcept
{
    if (std::abs(targetDelay - currentDelay) > 0.01f)
    {
        // A later target replaces an earlier one, so values passed through during the fade are
        // skipped.
        pendingDelay = targetDelay;
        pendingFlag = true;
    }
}

template <typename Frame>
void BasicFadingDelayLine<Frame>::finishFade() noexcept
{
    fadePosition = -1;
    if (pendingFlag)
    {
        pendingFlag = false;
        startFade(pendingDelay);
    }
}

// The member templates are defined in this source file, so another frame type needs its own
// instantiation here to link.
template class BasicFadingDelayLine<float>;
template class BasicFadingDelayLine<StereoFrame>;

} // namespace qo::core
