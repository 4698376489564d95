/*
 * Paints a knob's moving parts from the layout's measures, scaled once to base units. Each paint
 * turns the value into an angle, then layers from back to front: halo, arc, pointer shadow,
 * outline, pointer. The two blurred masks persist between calls, so a repaint at an unchanged
 * angle and scale reuses them.
 */
#include "gui/porzellan/KnobPainter.h"

#include <cmath>

namespace qo::gui::porzellan
{

namespace
{
// Rounds to the nearest byte: 0.22 gives 56.1 and so 56.
juce::uint8 alphaOf(float a)
{
    if (a <= 0.0f)
        return 0;
    if (a >= 1.0f)
        return 255;
    return (juce::uint8)juce::roundToInt(a * 255.0f);
}

// Zero degrees points up and angles grow clockwise, as in addCentredArc, so pointer and arc agree.
// -135 lands at the lower left.
juce::Point<float> polar(juce::Point<float> centre, float degrees, float radius)
{
    const auto a = juce::degreesToRadians(degrees);
    return {centre.x + radius * std::sin(a), centre.y - radius * std::cos(a)};
}

const juce::PathStrokeType roundStroke(float width)
{
    return juce::PathStrokeType(width, juce::PathStrokeType::curved, juce::PathStrokeType::rounded);
}
} // namespace

KnobPainter::KnobPainter(const Data& data, const KnobSpec& knobSpec, juce::Point<float> knobCentre)
    : spec(knobSpec), centre(knobCentre), scale(data.uniformScale()), arcColour(data.color("arc")),
      pointerColour(data.color("pointer"))
{
}

void KnobPainter::paint(juce::Graphics& g, float value)
{
    const auto deviceScale = juce::jlimit(0.25f, 8.0f, g.getInternalContext().getPhysicalPixelScaleFactor());
    // With the default range, a value of 0.75 gives -135 + 270 * 0.75 = 67.5 degrees.
    const auto angle = spec.angleStart + (spec.angleEnd - spec.angleStart) * juce::jlimit(0.0f, 1.0f, value);
    const auto origin = spec.bipolar ? 0.0f : spec.angleStart;
    // Has to be worked out before the last values are overwritten. The initial lastAngle of -1000
    // lies far outside the default range, so the first paint counts as changed.
    const bool changed = std::abs(angle - lastAngle) > 0.001f || std::abs(deviceScale - lastScale) > 0.001f;
    lastAngle = angle;
    lastScale = deviceScale;
    const auto u = scale;

    g.setOpacity(1.0f);
    // Below one degree the arc is left out, as its round caps would still show as a dot.
    if (std::abs(angle - origin) >= 1.0f)
    {
        juce::Path arc;
        arc.addCentredArc(centre.x, centre.y, spec.arc_r * u, spec.arc_r * u, 0.0f,
                          juce::degreesToRadians(std::min(angle, origin)),
                          juce::degreesToRadians(std::max(angle, origin)), true);
        juce::Path arcStroke;
        roundStroke(spec.arc_w * u).createStrokedPath(arcStroke, arc);
        if (changed || !haloMask.image.isValid())
            haloMask.build(arcStroke, spec.haloBlur * u, deviceScale);
        haloMask.draw(g, juce::Colours::white.withAlpha(alphaOf(spec.haloAlpha)), {});
        g.setColour(arcColour);
        g.fillPath(arcStroke);
    }

    juce::Path pointer;
    pointer.startNewSubPath(polar(centre, angle, spec.r0 * u));
    pointer.lineTo(polar(centre, angle, spec.r1 * u));
    juce::Path outlineStroke, pointerStroke;
    roundStroke(spec.outlineW * u).createStrokedPath(outlineStroke, pointer);
    roundStroke(spec.pointerW * u).createStrokedPath(pointerStroke, pointer);
    if (changed || !shadowMask.image.isValid())
        shadowMask.build(outlineStroke, spec.shadowBlur * u, deviceScale);
    // The offset is applied while drawing, so the mask itself is built in the place of the
    // outline.
    shadowMask.draw(g, juce::Colours::black.withAlpha(alphaOf(spec.shadowAlpha)),
                    {u * spec.shadowOffset.x, u * spec.shadowOffset.y});
    g.setColour(juce::Colours::black.withAlpha(alphaOf(spec.outlineAlpha)));
    g.fillPath(outlineStroke);
    g.setColour(pointerColour);
    g.fillPath(pointerStroke);
}

} // namespace qo::gui::porzellan
