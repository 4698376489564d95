#pragma once

#include "gui/ShadowRenderer.h"
#include "gui/Theme.h"

#include <juce_graphics/juce_graphics.h>

namespace qo::gui
{

// The rounded panel that floats over the editor (tooltips, popup lists): its shadow, its fill
// and its outline, inset from the component's edges by room for the shadow.
void paintFloatingPanel(juce::Graphics& g, const Theme& theme, ShadowRenderer& shadow,
                        juce::Rectangle<float> bounds, float inset);

} // namespace qo::gui
