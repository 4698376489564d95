#pragma once

#include "core/ChangeRelay.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <functional>
#include <vector>

namespace qo::gui
{

// Calls a function on the message thread once some of a set of parameters changed, whichever
// thread changed them (a host's automation arrives on its audio thread): the change only marks
// an update, and the changes that arrive before it runs are handled together. With a minimum
// gap, calls come at most that often; a change inside the gap is handled when it ends, so the
// last value always shows.
class ParameterWatcher : private juce::AudioProcessorParameter::Listener, private juce::Timer
{
public:
    ParameterWatcher(std::vector<juce::AudioProcessorParameter*> parameters, std::function<void()> onChange,
                     int minGapMs = 0);
    ~ParameterWatcher() override;

    ParameterWatcher(const ParameterWatcher&) = delete;
    ParameterWatcher& operator=(const ParameterWatcher&) = delete;

    // Every parameter of a processor.
    static std::vector<juce::AudioProcessorParameter*> allOf(juce::AudioProcessor& processor);

    // Runs a pending call now (tests, and whoever must see the settled state at once).
    void flush();

private:
    void parameterValueChanged(int, float) override;
    void parameterGestureChanged(int, bool) override {}
    void handleChange();
    void timerCallback() override;

    std::vector<juce::AudioProcessorParameter*> parameters;
    std::function<void()> onChange;
    const int minGapMs;
    bool changedInGap = false;
    core::ChangeRelay relay{[this] { handleChange(); }};
};

} // namespace qo::gui
