/*
 * Moves a parameter by keyboard: target turns a key into a legal value and keyPressed sends it to
 * the host. Repeated presses share one undo step and one change gesture until keyReleased closes
 * it.
 */
#include "gui/KeyStepper.h"

#include <cmath>

namespace qo::gui
{

namespace
{
constexpr int pageSteps = 10;
constexpr double fineFraction = 0.1;

// n steps from v; added steps land on the step's grid, so 350.4 ms goes up to 351 ms.
double stepped(double v, KeyStepper::Step step, int steps)
{
    if (step.ratio)
        return v * std::pow(step.size, steps);
    // Going down, 350.4 with step 1 rounds up to 351 and lands on 350. The small margin lets
    // 6.9999999 count as 7, so a step up reaches 8 and does not stall at 7.
    const double grid = v / step.size;
    const double base = steps > 0 ? std::floor(grid + 1.0e-6) : std::ceil(grid - 1.0e-6);
    return (base + steps) * step.size;
}
} // namespace

KeyStepper::KeyStepper(core::StateManager& state, juce::RangedAudioParameter& p)
    : stateManager(state), parameter(p)
{
}

// Closes a gesture that is still open if the object goes while a key is held.
KeyStepper::~KeyStepper()
{
    keyReleased();
}

std::optional<double> KeyStepper::target(const juce::KeyPress& key, const juce::RangedAudioParameter& p,
                                         Step step, double current)
{
    const auto mods = key.getModifiers();
    if (mods.isCtrlDown() || mods.isAltDown() || mods.isCommandDown())
        return std::nullopt;
    const auto& range = p.getNormalisableRange();
    const auto code = key.getKeyCode();
    // A NaN or infinity would pass through the arithmetic, so stepping restarts from the default.
    if (!std::isfinite(current))
        current = range.convertFrom0to1(p.getDefaultValue());

    double value;
    if (code == juce::KeyPress::homeKey)
        value = range.start;
    else if (code == juce::KeyPress::endKey)
        value = range.end;
    else if (code == juce::KeyPress::deleteKey || code == juce::KeyPress::backspaceKey)
        value = range.convertFrom0to1(p.getDefaultValue());
    else
    {
        int steps;
        if (code == juce::KeyPress::upKey || code == juce::KeyPress::rightKey)
            steps = 1;
        else if (code == juce::KeyPress::downKey || code == juce::KeyPress::leftKey)
            steps = -1;
        else if (code == juce::KeyPress::pageUpKey)
            steps = pageSteps;
        else if (code == juce::KeyPress::pageDownKey)
            steps = -pageSteps;
        else
            return std::nullopt;
        // Ten fine steps make one whole step, hence the tenth root for a ratio.
        if (mods.isShiftDown())
            step.size = step.ratio ? std::pow(step.size, fineFraction) : step.size * fineFraction;
        value = stepped(current, step, steps);
    }
    return (double)range.snapToLegalValue((float)juce::jlimit((double)range.start, (double)range.end, value));
}

bool KeyStepper::keyPressed(const juce::KeyPress& key)
{
    const auto current = (double)parameter.convertFrom0to1(parameter.getValue());
    const auto value = target(key, parameter, step, current);
    if (!value.has_value())
        return false;
    if (!holding)
    {
        holding = true;
        stateManager.beginUndoStep();
        parameter.beginChangeGesture();
    }
    const auto normalised = parameter.convertTo0to1((float)*value);
    // At the end of the range nothing is sent, yet the key still counts as handled.
    if (normalised != parameter.getValue())
        parameter.setValueNotifyingHost(normalised);
    return true;
}

void KeyStepper::keyReleased()
{
    if (!holding)
        return;
    holding = false;
    parameter.endChangeGesture();
}

} // namespace qo::gui
