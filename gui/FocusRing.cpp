/*
 * Computes the ring's outline when the focus changes and merely strokes the stored path when
 * painting, so a control that later moves keeps its old ring until follow runs again.
 */
#include "gui/FocusRing.h"

#include "gui/Knob.h"
#include "gui/PopupSelector.h"

namespace qo::gui
{

FocusRing::FocusRing(const Theme& t) : theme(t)
{
    setInterceptsMouseClicks(false, false);
    setVisible(false);
}

void FocusRing::follow(juce::Component* focused, bool show)
{
    // Swapped before the checks below, so the selector, not its list, must lie inside the parent.
    if (auto* list = dynamic_cast<PopupSelector::ListOverlay*>(focused))
        focused = list->getOwner();
    auto* parent = getParentComponent();
    if (focused == nullptr || !show || parent == nullptr || !parent->isParentOf(focused) ||
        dynamic_cast<juce::TextEditor*>(focused) != nullptr)
    {
        target = nullptr;
        setVisible(false);
        return;
    }
    target = focused;

    // In the parent's coordinates, so the ring scales with the content root.
    juce::Path shape;
    const auto* knob = dynamic_cast<Knob::SilentSlider*>(focused);
    if (knob != nullptr && knob->hitRadius > 0.0f)
    {
        const auto centre = parent->getLocalPoint(focused, knob->hitCentre);
        const auto r = knob->focusRadius > 0.0f ? knob->focusRadius : knob->hitRadius + gap;
        shape.addEllipse(centre.x - r, centre.y - r, 2.0f * r, 2.0f * r);
    }
    else
    {
        const auto area = parent->getLocalArea(focused, focused->getLocalBounds()).toFloat().expanded(gap);
        // Half the shorter side rounds the ends fully: a 40 by 20 area grows to 45 by 25, with
        // radius 12.5.
        shape.addRoundedRectangle(area, std::min(area.getWidth(), area.getHeight()) / 2.0f);
    }
    // The stroke straddles the path and reaches 1 unit outwards, so bounds without a margin would
    // clip it.
    const auto bounds = shape.getBounds().expanded(thickness).getSmallestIntegerContainer();
    shape.applyTransform(juce::AffineTransform::translation((float)-bounds.getX(), (float)-bounds.getY()));
    outline = shape;
    setBounds(bounds);
    setVisible(true);
    // Passing false raises the ring without taking the keyboard focus from the control.
    toFront(false);
    repaint();
}

void FocusRing::paint(juce::Graphics& g)
{
    g.setColour(theme.accent);
    g.strokePath(outline, juce::PathStrokeType(thickness));
}

} // namespace qo::gui
