#pragma once

#include "gui/LookAndFeel.h"

namespace qo::gui
{

// For buttons that lie over printed artwork: they keep their click area and draw nothing,
// so the picture beneath shows their state.
class InvisibleButtonLookAndFeel : public LookAndFeel
{
public:
    using LookAndFeel::LookAndFeel;

    void drawButtonBackground(juce::Graphics&, juce::Button&, const juce::Colour&, bool, bool) override {}
    void drawButtonText(juce::Graphics&, juce::TextButton&, bool, bool) override {}
    void drawToggleButton(juce::Graphics&, juce::ToggleButton&, bool, bool) override {}
    void drawTickBox(juce::Graphics&, juce::Component&, float, float, float, float, bool, bool, bool,
                     bool) override
    {
    }
};

} // namespace qo::gui
