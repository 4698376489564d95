#pragma once

#include "core/ProcessorBase.h"
#include "gui/RoundToggle.h"
#include "gui/Theme.h"

#include <memory>

namespace qo::gui
{

// The strip across the bottom of every editor of the family: the bypass switch and, for an
// effect that has a "delta" parameter, the delta switch. A skin gives the bypass switch a
// fixed place on its artwork; the bar then draws nothing and only hosts it and the skin's
// footer controls.
class BottomBar : public juce::Component
{
public:
    BottomBar(core::ProcessorBase& processor, const Theme& theme);
    ~BottomBar() override;

    void setFixedBypassBounds(juce::Rectangle<int> bounds);

    RoundToggle& getBypassToggle() { return *bypassToggle; }
    RoundToggle* getDeltaToggle() { return deltaToggle.get(); }

    void paint(juce::Graphics&) override;
    void resized() override;

private:
    core::ProcessorBase& processor;
    const Theme theme;
    std::unique_ptr<RoundToggle> bypassToggle;
    std::unique_ptr<RoundToggle> deltaToggle;
    bool fixedMode = false;
    juce::Rectangle<int> bypassBounds;
};

} // namespace qo::gui
