/*
 * Synthesises the built-in drum signal from formulas, sample by sample. makeDefaultSignal defines
 * three voices as functions of time and steps through the eighth notes, and addHit mixes a voice
 * into the buffer by adding, so overlapping hits sum. Both noise voices draw from one generator
 * with a fixed seed, so the result repeats from run to run but changes if the hits are reordered.
 */
#include "tools/render/DefaultSignal.h"

#include <cmath>

namespace qo::tools::render
{

namespace
{
constexpr double twoPi = 6.283185307179586;

// Adds one hit at `start`; `voice` gives the sample for time t in seconds (0 when done).
template <typename Voice>
void addHit(juce::AudioBuffer<float>& buffer, int start, double rate, float panLeft, Voice&& voice)
{
    for (int i = start; i < buffer.getNumSamples(); ++i)
    {
        const double t = (i - start) / rate;
        if (t > 0.6)
            break;
        const float x = voice(t);
        buffer.addSample(0, i, x * panLeft);
        // The two gains sum to 1: a panLeft of 0.65 leaves 0.35 for the right.
        buffer.addSample(1, i, x * (1.0f - panLeft));
    }
}
} // namespace

juce::AudioBuffer<float> makeDefaultSignal(double rate)
{
    const double beat = 0.5;
    const int bars = 2;
    // Eight beats of 0.5 s plus half a second for the last hits to fade: 4.5 s, or 216000 samples
    // at 48000 Hz.
    juce::AudioBuffer<float> buffer(2, (int)std::ceil(rate * beat * 4 * bars + rate * 0.5));
    buffer.clear();
    juce::Random noise(20261213);

    const auto kick = [](double t)
    {
        // A sine falling from 150 Hz to 50 Hz with a fast decay.
        const double phase = twoPi * (50.0 * t + 100.0 * (1.0 - std::exp(-t * 30.0)) / 30.0);
        return (float)(0.9 * std::sin(phase) * std::exp(-t * 9.0));
    };
    const auto snare = [&noise](double t)
    {
        const double body = 0.3 * std::sin(twoPi * 190.0 * t) * std::exp(-t * 25.0);
        return (float)(body + 0.45 * (noise.nextFloat() * 2.0 - 1.0) * std::exp(-t * 18.0));
    };
    const auto hat = [&noise](double t)
    { return (float)(0.18 * (noise.nextFloat() * 2.0 - 1.0) * std::exp(-t * 90.0)); };

    for (int eighth = 0; eighth < 8 * bars; ++eighth)
    {
        const int start = (int)std::lround(eighth * beat * 0.5 * rate);
        const int inBar = eighth % 8;
        if (inBar == 0 || inBar == 5)
            addHit(buffer, start, rate, 0.5f, kick);
        if (inBar == 2 || inBar == 6)
            addHit(buffer, start, rate, 0.45f, snare);
        addHit(buffer, start, rate, 0.65f, hat);
    }
    return buffer;
}

} // namespace qo::tools::render
