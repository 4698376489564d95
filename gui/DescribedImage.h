#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

namespace qo::gui
{

// A live picture as a screen reader meets it: an image whose description is worked out when
// asked for ("echoes every 350 ms, fading over 2.3 s"), so nothing is announced as it redraws.
class DescribedImage : public juce::AccessibilityHandler
{
public:
    DescribedImage(juce::Component& view, std::function<juce::String()> describe);

    juce::String getDescription() const override;

private:
    std::function<juce::String()> describe;
};

} // namespace qo::gui
