#include "gui/Toggle.h"

#include "gui/TooltipLayer.h"

namespace qo::gui
{

Toggle::Toggle(core::StateManager& state, const juce::String& parameterId, const juce::String& caption,
               const juce::String& tooltip)
    : juce::ToggleButton(caption), stateManager(state)
{
    // Without its parameter the button still toggles itself and changes nothing else.
    if (auto* parameter = state.getParameter(parameterId))
        attachment =
            std::make_unique<juce::ButtonParameterAttachment>(*parameter, *this, &state.getUndoManager());
    TooltipLayer::setHelpKey(*this, tooltip);
}

Toggle::~Toggle()
{
    attachment.reset();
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
