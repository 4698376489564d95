#include "gui/Toggle.h"

#include "gui/ButtonKeys.h"
#include "gui/TooltipLayer.h"

namespace qo::gui
{

Toggle::Toggle(core::StateManager& state, const juce::String& parameterId, const juce::String& caption,
               const juce::String& tooltip)
    : juce::ToggleButton(caption), stateManager(state)
{
    // Without its parameter the button still toggles itself and changes nothing else.
    if (auto* parameter = state.getParameter(parameterId))
    {
        attachment = std::make_unique<juce::ParameterAttachment>(
            *parameter,
            [this](float value)
            {
                const juce::ScopedValueSetter<bool> applying(showingParameter, true);
                setToggleState(value >= 0.5f, juce::sendNotificationSync);
            },
            nullptr);
        attachment->sendInitialUpdate();
    }
    TooltipLayer::setHelpKey(*this, tooltip);
    ButtonKeys::attach(*this);
}

Toggle::~Toggle()
{
    attachment.reset();
}

void Toggle::clicked()
{
    if (attachment == nullptr || showingParameter)
        return;
    // The click's undo step starts through the state manager, which holds the history's lock
    // against a host restoring state from its own thread.
    stateManager.beginUndoStep();
    attachment->setValueAsCompleteGesture(getToggleState() ? 1.0f : 0.0f);
}

void Toggle::mouseDown(const juce::MouseEvent& event)
{
    stateManager.beginGesture();
    juce::ToggleButton::mouseDown(event);
}

void Toggle::mouseUp(const juce::MouseEvent& event)
{
    juce::ToggleButton::mouseUp(event);
    stateManager.endGesture();
}

} // namespace qo::gui
