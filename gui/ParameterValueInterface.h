#pragma once

#include "core/StateManager.h"

#include <juce_audio_processors/juce_audio_processors.h>

namespace qo::gui
{

// A parameter as a screen reader meets it: the value as the parameter's own text ("350 ms",
// "1/8.", "on"), set as a number or as typed text, each change one undo step and one host
// gesture, and the range with the step an increment or decrement moves by.
class ParameterValueInterface : public juce::AccessibilityValueInterface
{
public:
    ParameterValueInterface(core::StateManager& stateManager, juce::RangedAudioParameter& parameter,
                            double step);

    bool isReadOnly() const override { return false; }
    // The plain value (milliseconds, percent, a choice's index).
    double getCurrentValue() const override;
    juce::String getCurrentValueAsString() const override;
    void setValue(double plainValue) override;
    void setValueAsString(const juce::String& text) override;
    AccessibleValueRange getRange() const override;

private:
    void setNormalised(float value);

    core::StateManager& stateManager;
    juce::RangedAudioParameter& parameter;
    const double step;
};

} // namespace qo::gui
