/*
 * Builds one phrase from the delay's settings: the echo interval, then how long the repeats take
 * to fade, then the alternation between the sides.
 */
#include "plugins/qodelay/EchoDescription.h"

#include "plugins/qodelay/Parameters.h"

#include <cmath>

namespace qo::plugins::qodelay
{

juce::String EchoDescription::describe(float timeMs, int syncChoice, float feedbackPercent, bool pingpong)
{
    // Choice 0 and indices outside noteValues fall back to milliseconds, which also keeps the
    // lookup in range.
    const bool synced = syncChoice >= 1 && syncChoice < (int)params::noteValues.size();
    const auto every = synced ? juce::String(params::noteValues[(size_t)syncChoice].name)
                              : juce::String(juce::roundToInt(timeMs)) + " ms";
    // The cap keeps log(gain) below zero, and the test that follows keeps 0 out of the logarithm.
    const auto gain = juce::jlimit(0.0, 0.95, (double)feedbackPercent / 100.0);
    juce::String text;
    if (gain < 0.001)
        text = "one echo after " + every;
    else
    {
        // Echo n sounds at gain^n: the number of repeats until 60 dB down.
        const auto repeats = std::log(0.001) / std::log(gain);
        // At 35 % and 350 ms, repeats is about 6.6: 2.3 s unsynced, or 7 repeats when synced.
        text = "echoes every " + every + ", fading over ";
        if (synced)
            text << juce::roundToInt(std::ceil(repeats)) << " repeats";
        else
            text << juce::String(repeats * timeMs / 1000.0, 1) << " s";
    }
    if (pingpong)
        text << ", alternating left and right";
    return text;
}

} // namespace qo::plugins::qodelay
