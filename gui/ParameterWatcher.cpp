#include "gui/ParameterWatcher.h"

namespace qo::gui
{

ParameterWatcher::ParameterWatcher(std::vector<juce::AudioProcessorParameter*> watched,
                                   std::function<void()> callback, int gapMs)
    : parameters(std::move(watched)), onChange(std::move(callback)), minGapMs(gapMs)
{
    for (auto* parameter : parameters)
        if (parameter != nullptr)
            parameter->addListener(this);
}

ParameterWatcher::~ParameterWatcher()
{
    // Removing takes the parameter's listener lock, so no change is inside our callback after it.
    for (auto* parameter : parameters)
        if (parameter != nullptr)
            parameter->removeListener(this);
    relay.cancel();
    stopTimer();
}

std::vector<juce::AudioProcessorParameter*> ParameterWatcher::allOf(juce::AudioProcessor& processor)
{
    const auto& all = processor.getParameters();
    return {all.begin(), all.end()};
}

void ParameterWatcher::flush()
{
    relay.flush();
}

void ParameterWatcher::parameterValueChanged(int, float)
{
    relay.trigger();
}

void ParameterWatcher::handleChange()
{
    if (isTimerRunning())
    {
        changedInGap = true;
        return;
    }
    if (minGapMs > 0)
        startTimer(minGapMs);
    if (onChange)
        onChange();
}

void ParameterWatcher::timerCallback()
{
    // The timer runs only while changes keep coming; a quiet gap ends it.
    if (!changedInGap)
    {
        stopTimer();
        return;
    }
    changedInGap = false;
    if (onChange)
        onChange();
}

} // namespace qo::gui
