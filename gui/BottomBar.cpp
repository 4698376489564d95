#include "gui/BottomBar.h"

namespace qo::gui
{

BottomBar::BottomBar(core::ProcessorBase& p, const Theme& t) : processor(p), theme(t)
{
    auto& state = processor.getStateManager();
    bypassToggle = std::make_unique<RoundToggle>(state, "bypass", RoundToggle::Icon::Power, theme,
                                                 "bypass: plugin klanglos durchschleifen");
    addAndMakeVisible(*bypassToggle);
    if (state.getParameter("delta") != nullptr)
    {
        deltaToggle = std::make_unique<RoundToggle>(state, "delta", RoundToggle::Icon::Delta, theme,
                                                    "delta: nur den bearbeiteten Anteil hoeren");
        addAndMakeVisible(*deltaToggle);
    }
}

BottomBar::~BottomBar() = default;

void BottomBar::setFixedBypassBounds(juce::Rectangle<int> bounds)
{
    bypassBounds = bounds;
    fixedMode = true;
}

void BottomBar::paint(juce::Graphics&)
{
    // Every editor of this product places the bar on its artwork (fixed mode), which shows
    // the bar itself.
}

void BottomBar::resized()
{
    if (fixedMode)
    {
        bypassToggle->setBounds(bypassBounds);
        return;
    }
    // Without a skin: the toggles at the bar's left end, vertically centred.
    const int size = juce::jmin(getHeight() - 8, 32);
    auto row = getLocalBounds().reduced(12, (getHeight() - size) / 2);
    bypassToggle->setBounds(row.removeFromLeft(size));
    if (deltaToggle != nullptr)
        deltaToggle->setBounds(row.withTrimmedLeft(8).removeFromLeft(size));
}

} // namespace qo::gui
