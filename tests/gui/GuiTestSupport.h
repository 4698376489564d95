#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace qo::test
{

// A left click into a component through its own mouse handlers, as JUCE delivers a press and a
// release at the same point.
inline void clickOn(juce::Component& component, juce::Point<float> at)
{
    auto source = juce::Desktop::getInstance().getMainMouseSource();
    const auto now = juce::Time::getCurrentTime();
    const auto event = [&](juce::ModifierKeys modifiers)
    {
        return juce::MouseEvent(source, at, modifiers, 1.0f, 0.0f, 0.0f, 0.0f, 0.0f, &component, &component,
                                now, at, now, 1, false);
    };
    component.mouseDown(event(juce::ModifierKeys::leftButtonModifier));
    component.mouseUp(event({}));
}

inline void clickOn(juce::Component& component)
{
    clickOn(component, component.getLocalBounds().getCentre().toFloat());
}

} // namespace qo::test
