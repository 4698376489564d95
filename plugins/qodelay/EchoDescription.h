#pragma once

#include <juce_core/juce_core.h>

namespace qo::plugins::qodelay
{

// The echo pattern in words, for a screen reader: "echoes every 350 ms, fading over 2.3 s"
// (fading meaning down by 60 dB), with sync "echoes every 1/8., fading over 7 repeats".
struct EchoDescription
{
    static juce::String describe(float timeMs, int syncChoice, float feedbackPercent, bool pingpong);
};

} // namespace qo::plugins::qodelay
