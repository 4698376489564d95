#pragma once

#include "gui/Theme.h"

#include <juce_gui_basics/juce_gui_basics.h>

namespace qo::gui
{

// Outlines the control that holds the keyboard focus, in the theme's accent colour, when the
// focus came by key; a click gives no ring, and a text field draws its own caret instead. While
// a selector's open list holds the keys, the ring stays on the selector. It
// lies over the content root, is only as large as the outline and takes no clicks, so it costs
// nothing while no control holds the focus.
class FocusRing : public juce::Component
{
public:
    explicit FocusRing(const Theme& theme);

    // Rings the focused control (nullptr for none), or hides the ring when show is false.
    void follow(juce::Component* focused, bool show);
    juce::Component* getTarget() const { return target.getComponent(); }

    void paint(juce::Graphics&) override;

    static constexpr float thickness = 2.0f;
    static constexpr float gap = 2.5f;

private:
    const Theme theme;
    SafePointer<juce::Component> target;
    juce::Path outline;
};

} // namespace qo::gui
