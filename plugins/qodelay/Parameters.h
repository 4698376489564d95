#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include <array>

namespace qo::plugins::qodelay::params
{

namespace ids
{
inline constexpr const char* time = "time";
inline constexpr const char* sync = "sync";
inline constexpr const char* feedback = "feedback";
inline constexpr const char* tone = "tone";
inline constexpr const char* pingpong = "pingpong";
inline constexpr const char* mix = "mix";
} // namespace ids

// A note value of the "sync" choice: its name and its length in beats (quarter notes).
struct NoteValue
{
    const char* name;
    double beats;
};

// Index 0 ("off") means the "time" parameter sets the delay.
inline constexpr std::array<NoteValue, 13> noteValues{{{"off", 0.0},
                                                       {"1/1", 4.0},
                                                       {"1/2", 2.0},
                                                       {"1/4", 1.0},
                                                       {"1/8", 0.5},
                                                       {"1/16", 0.25},
                                                       {"1/32", 0.125},
                                                       {"1/4.", 1.5},
                                                       {"1/8.", 0.75},
                                                       {"1/16.", 0.375},
                                                       {"1/4T", 2.0 / 3.0},
                                                       {"1/8T", 1.0 / 3.0},
                                                       {"1/16T", 1.0 / 6.0}}};

// The six parameters the host automates, in the order it lists them.
juce::AudioProcessorValueTreeState::ParameterLayout createLayout();

} // namespace qo::plugins::qodelay::params
