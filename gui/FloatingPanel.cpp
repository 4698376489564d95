/*
 * Builds one rounded path and paints back to front: the shadow, the fill that covers its middle,
 * then the outline.
 */
#include "gui/FloatingPanel.h"

#include <algorithm>

namespace qo::gui
{

void paintFloatingPanel(juce::Graphics& g, const Theme& theme, ShadowRenderer& shadow,
                        juce::Rectangle<float> bounds, float inset)
{
    // Bounds smaller than the insets give a side of 0, not a negative one.
    const auto side = [](float length, float cut) { return std::max(0.0f, length - cut); };
    const auto w = bounds.getWidth(), h = bounds.getHeight();
    juce::Path panel;
    panel.addRoundedRectangle(bounds.getX() + inset, bounds.getY() + inset, side(w, 2.0f * inset),
                              side(h, 2.0f * inset), theme.radiusMedium);
    shadow.drawForPath(g, panel);
    g.setColour(theme.control);
    g.fillPath(panel);
    // The outline is centred on the panel's edge pixels.
    g.setColour(theme.controlStroke);
    // For a width of 100 and an inset of 10 the fill spans 10 to 90 and the line runs from 10.5 to
    // 89.5.
    g.drawRoundedRectangle(bounds.getX() + inset + 0.5f, bounds.getY() + inset + 0.5f,
                           side(w, 2.0f * inset + 1.0f), side(h, 2.0f * inset + 1.0f), theme.radiusMedium,
                           1.0f);
}

} // namespace qo::gui
