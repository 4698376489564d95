#pragma once

#include "tests/support/MessageLoop.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

namespace qo::test
{

// Mouse events for a component as JUCE delivers them: a press, drags measured from the press
// point, a release and double-clicks, with modifier keys. Each goes to the component's own
// handler, as JUCE's dispatch does for the component under the pointer.
class Pointer
{
public:
    explicit Pointer(juce::Component& target) : component(target) {}

    void press(juce::Point<float> at, juce::ModifierKeys keys = {}, int clicks = 1)
    {
        down = at;
        downTime = juce::Time::getCurrentTime();
        mods = keys;
        component.mouseDown(event(at, clicks, false, true));
        if (clicks > 1)
            component.mouseDoubleClick(event(at, clicks, false, true));
    }

    void drag(juce::Point<float> to)
    {
        dragged = true;
        component.mouseDrag(event(to, 1, true, true));
    }

    void release(juce::Point<float> at, int clicks = 1)
    {
        component.mouseUp(event(at, clicks, dragged, false));
        dragged = false;
    }

    void click(juce::Point<float> at, juce::ModifierKeys keys = {})
    {
        press(at, keys);
        release(at);
    }

    void doubleClick(juce::Point<float> at)
    {
        click(at);
        press(at, {}, 2);
        release(at, 2);
    }

    // Press, one drag to the end point, release.
    void dragBy(juce::Point<float> from, juce::Point<float> by, juce::ModifierKeys keys = {})
    {
        press(from, keys);
        drag(from + by);
        release(from + by);
    }

    juce::MouseEvent event(juce::Point<float> at, int clicks, bool wasDragged, bool buttonDown) const
    {
        const auto keys = buttonDown ? mods.withFlags(juce::ModifierKeys::leftButtonModifier) : mods;
        return juce::MouseEvent(juce::Desktop::getInstance().getMainMouseSource(), at, keys, 0.0f, 0.0f, 0.0f,
                                0.0f, 0.0f, &component, &component, juce::Time::getCurrentTime(), down,
                                downTime, clicks, wasDragged);
    }

private:
    juce::Component& component;
    juce::Point<float> down;
    juce::Time downTime;
    juce::ModifierKeys mods;
    bool dragged = false;
};

} // namespace qo::test
