/*
 * Runs a round icon button that shows and switches one parameter. A mouse release, a press key or
 * a screen reader action ends in flip(), which only writes the parameter; the attachment's
 * callback then updates the on flag, repaints and notifies accessibility. Changes from elsewhere
 * arrive through the same callback, so the button follows the parameter and not its own clicks.
 * When the id finds no parameter, the attachment stays null and the input paths do nothing.
 */
#include "gui/RoundToggle.h"

#include "gui/ButtonKeys.h"
#include "gui/ParameterValueInterface.h"
#include "gui/TooltipLayer.h"

#include <cmath>

namespace qo::gui
{

RoundToggle::RoundToggle(core::StateManager& state, const juce::String& parameterId, Icon iconToDraw,
                         const Theme& t, const juce::String& tooltip)
    : theme(t), icon(iconToDraw), shadow(t.controlShadow)
{
    // These three are set together, so a non-null attachment means that parameter and stateManager
    // are set too; the other methods test the attachment alone.
    if (auto* found = state.getParameter(parameterId))
    {
        parameter = found;
        stateManager = &state;
        attachment = std::make_unique<juce::ParameterAttachment>(
            *found,
            [this](float)
            {
                // The attachment hands over the value snapped to the parameter's interval, which
                // rounds a switch at exactly 0.5 up to 1; on means above one half.
                on = parameter->getValue() > 0.5f;
                repaint();
                if (auto* handler = getAccessibilityHandler())
                    handler->notifyAccessibilityEvent(juce::AccessibilityEvent::valueChanged);
            },
            nullptr);
        // Runs the callback once so that the on flag matches the parameter before the first paint.
        // The callback reads parameter, which therefore has to be assigned first.
        attachment->sendInitialUpdate();
        setWantsKeyboardFocus(true);
    }
    else
    {
        setEnabled(false);
    }
    TooltipLayer::setHelpKey(*this, tooltip);
}

RoundToggle::~RoundToggle()
{
    // Ends the parameter callbacks while the members they touch still exist.
    attachment.reset();
}

void RoundToggle::setDrawNothing(bool shouldDrawNothing)
{
    drawNothing = shouldDrawNothing;
    repaint();
}

// The outline of an unlit button follows the pointer.
void RoundToggle::mouseEnter(const juce::MouseEvent&)
{
    if (!drawNothing)
        repaint();
}

void RoundToggle::mouseExit(const juce::MouseEvent&)
{
    if (!drawNothing)
        repaint();
}

void RoundToggle::mouseUp(const juce::MouseEvent& event)
{
    // Dragging off before the release cancels the press. The test is against the whole rectangle,
    // not the disc that hitTest uses.
    if (attachment == nullptr || !getLocalBounds().contains(event.getPosition()))
        return;
    flip();
}

bool RoundToggle::keyPressed(const juce::KeyPress& key)
{
    if (attachment == nullptr || !ButtonKeys::isPressKey(key))
        return false;
    flip();
    return true;
}

namespace
{
class ToggleHandler : public juce::AccessibilityHandler
{
public:
    ToggleHandler(RoundToggle& toggle, juce::AccessibilityActions toggleActions, Interfaces toggleInterfaces)
        : juce::AccessibilityHandler(toggle, juce::AccessibilityRole::toggleButton, std::move(toggleActions),
                                     std::move(toggleInterfaces)),
          owner(toggle)
    {
    }

    juce::AccessibleState getCurrentState() const override
    {
        // The state is read from the button at each query, so there is no copy to keep in step.
        // Checkable is set while off as well, which tells an unchecked toggle from a plain button.
        auto state = juce::AccessibilityHandler::getCurrentState().withCheckable();
        return owner.isOn() ? state.withChecked() : state;
    }

private:
    RoundToggle& owner;
};
} // namespace

std::unique_ptr<juce::AccessibilityHandler> RoundToggle::createAccessibilityHandler()
{
    // Without a parameter there is nothing to flip or read, and the value interface below
    // dereferences both pointers.
    if (attachment == nullptr)
        return std::make_unique<juce::AccessibilityHandler>(*this, juce::AccessibilityRole::unspecified);
    return std::make_unique<ToggleHandler>(
        *this,
        juce::AccessibilityActions{}
            .addAction(juce::AccessibilityActionType::press, [this] { flip(); })
            .addAction(juce::AccessibilityActionType::toggle, [this] { flip(); }),
        juce::AccessibilityHandler::Interfaces{
            std::make_unique<ParameterValueInterface>(*stateManager, *parameter, 1.0)});
}

// Needs a non-null attachment: mouseUp and keyPressed check it, and the accessibility actions
// exist only with one. The on flag is left alone here, as the callback sets it from the
// parameter's new value.
void RoundToggle::flip()
{
    stateManager->beginGesture();
    attachment->setValueAsCompleteGesture(on ? 0.0f : 1.0f);
    stateManager->endGesture();
}

bool RoundToggle::hitTest(int x, int y)
{
    if (!drawNothing)
        return juce::Component::hitTest(x, y);
    // Distances are taken from pixel centres, hence the added 0.5. In a 20 by 20 button the radius
    // is 10: pixel (0, 0) lies about 13.4 from the centre and misses, pixel (0, 10) about 9.5 and
    // hits.
    const juce::Point<float> centre((float)getWidth() / 2.0f, (float)getHeight() / 2.0f);
    return centre.getDistanceFrom({(float)x + 0.5f, (float)y + 0.5f}) <=
           (float)std::min(getWidth(), getHeight()) / 2.0f;
}

void RoundToggle::paint(juce::Graphics& g)
{
    if (drawNothing)
        return;
    const auto diameter = (float)std::min(getWidth(), getHeight()) - 2.0f;
    const juce::Rectangle<float> disc(((float)getWidth() - diameter) / 2.0f,
                                      ((float)getHeight() - diameter) / 2.0f, diameter, diameter);
    juce::Path discPath;
    discPath.addEllipse(disc);
    shadow.drawForPath(g, discPath);

    if (on)
    {
        g.setColour(icon == Icon::Power ? theme.textPrimary : theme.accent);
        g.fillPath(discPath);
    }
    else
    {
        g.setColour(theme.control);
        g.fillPath(discPath);
        // The outline runs half a pixel inside the disc's edge, so a diameter of 30 gives 29. The
        // floor of 0 covers a button too small for a disc.
        const auto outline = std::max(0.0f, diameter - 1.0f);
        g.setColour(isMouseOver() ? theme.textSecondary : theme.controlStroke);
        g.drawEllipse(disc.getX() + 0.5f, disc.getY() + 0.5f, outline, outline, 1.2f);
    }
    g.setColour(on ? theme.textOnAccent : theme.textSecondary);
    paintIcon(g, disc);
}

void RoundToggle::paintIcon(juce::Graphics& g, juce::Rectangle<float> disc) const
{
    const auto d = disc.getWidth();
    // The icon's box is 0.4 of the disc and starts at 0.3, which centres it: a disc of 30 gives a
    // box of 12, set in by 9.
    const auto s = 0.4f * d;
    const auto bx = disc.getX() + 0.3f * d;
    const auto by = disc.getY() + 0.3f * d;
    const auto cx = bx + s / 2.0f;
    const auto cy = by + s / 2.0f;
    const auto stroke = [](float width)
    { return juce::PathStrokeType(width, juce::PathStrokeType::curved, juce::PathStrokeType::rounded); };

    juce::Path path;
    switch (icon)
    {
    case Icon::Power:
        // Angles run clockwise from twelve o'clock, so stopping 0.6 radians short on both sides
        // leaves a gap at the top for the stem.
        path.addCentredArc(cx, cy, s / 2.0f, s / 2.0f, 0.0f, 0.6f, juce::MathConstants<float>::twoPi - 0.6f,
                           true);
        path.startNewSubPath(cx, by - 1.0f);
        path.lineTo(cx, cy - 1.0f);
        g.strokePath(path, stroke(1.8f));
        break;
    case Icon::Delta:
        path.addTriangle(cx, by, bx + s, by + s, bx, by + s);
        g.strokePath(path, stroke(1.6f));
        break;
    case Icon::Headphones:
    {
        const auto cyBand = cy + 0.16f * s;
        const auto r = 0.48f * s;
        path.addCentredArc(cx, cyBand, r, r, 0.0f, -juce::MathConstants<float>::halfPi,
                           juce::MathConstants<float>::halfPi, true);
        g.strokePath(path, stroke(1.6f));
        // The ear cups scale with the band but keep a minimum size: a disc of 20 gives r = 3.84,
        // where 0.55 r is 2.1 and the cup becomes 2.5 wide.
        const auto a = std::max(0.55f * r, 2.5f);
        const auto b = std::max(0.95f * r, 4.0f);
        g.fillRoundedRectangle(cx - r - a / 2.0f, cyBand - 1.0f, a, b, 0.4f * a);
        g.fillRoundedRectangle(cx + r - a / 2.0f, cyBand - 1.0f, a, b, 0.4f * a);
        break;
    }
    }
}

} // namespace qo::gui
