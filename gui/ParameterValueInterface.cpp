/*
 * Translates between one parameter and the numbers and text that an accessibility client reads and
 * writes. The getters turn the normalised value into plain units or text; both setters normalise
 * what they get and leave the write to setNormalised.
 */
#include "gui/ParameterValueInterface.h"

#include <cmath>

namespace qo::gui
{

ParameterValueInterface::ParameterValueInterface(core::StateManager& state, juce::RangedAudioParameter& p,
                                                 double stepSize)
    : stateManager(state), parameter(p), step(stepSize)
{
}

double ParameterValueInterface::getCurrentValue() const
{
    return parameter.convertFrom0to1(parameter.getValue());
}

juce::String ParameterValueInterface::getCurrentValueAsString() const
{
    return parameter.getCurrentValueAsText();
}

void ParameterValueInterface::setValue(double plainValue)
{
    if (!std::isfinite(plainValue))
        return;
    const auto& range = parameter.getNormalisableRange();
    const auto clamped = juce::jlimit((double)range.start, (double)range.end, plainValue);
    // Clamping and snapping happen in plain units, before normalising: on a range of 0 to 100 in
    // steps of 5, 103 becomes 100 and 42 becomes 40.
    setNormalised(parameter.convertTo0to1(range.snapToLegalValue((float)clamped)));
}

void ParameterValueInterface::setValueAsString(const juce::String& text)
{
    setNormalised(parameter.getValueForText(text));
}

juce::AccessibilityValueInterface::AccessibleValueRange ParameterValueInterface::getRange() const
{
    const auto& range = parameter.getNormalisableRange();
    return {{(double)range.start, (double)range.end}, step};
}

void ParameterValueInterface::setNormalised(float value)
{
    // An unchanged value stops here and leaves no empty undo step or gesture.
    if (!std::isfinite(value) || value == parameter.getValue())
        return;
    stateManager.beginUndoStep();
    parameter.beginChangeGesture();
    parameter.setValueNotifyingHost(value);
    parameter.endChangeGesture();
}

} // namespace qo::gui
