#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

namespace qo::tools::render
{

// Two bars of a dry drum pattern at 120 beats per minute (kick, snare, closed hi-hat),
// generated so the renderer and the demo need no sample file.
juce::AudioBuffer<float> makeDefaultSignal(double sampleRate);

} // namespace qo::tools::render
