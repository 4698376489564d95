/*
 * Builds the parameter layout that the processor passes to its base class on construction, with
 * the sync choices drawn from the shared note table.
 */
#include "plugins/qodelay/Parameters.h"

#include "core/ParameterFactory.h"

namespace qo::plugins::qodelay::params
{

using core::ParameterFactory;

juce::AudioProcessorValueTreeState::ParameterLayout createLayout()
{
    juce::StringArray noteNames;
    // Keeps the table's order, since updateDelayTarget looks up beats by choice index: index 4,
    // "1/8", at 120 BPM gives 60000 / 120 * 0.5 = 250 ms.
    for (const auto& note : noteValues)
        noteNames.add(note.name);

    juce::AudioProcessorValueTreeState::ParameterLayout layout;
    layout.add(ParameterFactory::makeMs(ids::time, "Time", 1.0f, 2000.0f, 350.0f, 300.0f));
    layout.add(
        std::make_unique<juce::AudioParameterChoice>(juce::ParameterID{ids::sync, 1}, "Sync", noteNames, 0));
    // Held in percent; the processor multiplies by 0.01, so 35 becomes a gain of 0.35.
    layout.add(ParameterFactory::makePercent(ids::feedback, "Feedback", 35.0f, 95.0f));
    layout.add(ParameterFactory::makeHz(ids::tone, "Tone", 500.0f, 20000.0f, 8000.0f, {}));
    layout.add(ParameterFactory::makeSwitch(ids::pingpong, "Ping-Pong"));
    layout.add(ParameterFactory::makePercent(ids::mix, "Mix", 25.0f));
    return layout;
}

} // namespace qo::plugins::qodelay::params
