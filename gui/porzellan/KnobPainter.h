#pragma once

#include "gui/porzellan/BlurredMask.h"
#include "gui/porzellan/Data.h"

namespace qo::gui::porzellan
{

// Draws what moves on a photographed knob: the value arc with its soft halo and the pointer
// with its outline and drop shadow. Cap, dish, scale and caption are in the photograph. The
// two blurs are cached and redone only when the pointer angle or the display scale changes.
class KnobPainter
{
public:
    // centre: the knob's centre in the knob component's coordinates.
    KnobPainter(const Data& data, const KnobSpec& spec, juce::Point<float> centre);

    // value: the knob's normalised position; values outside 0 … 1 are clamped.
    void paint(juce::Graphics& g, float value);

    const BlurredMask& getHaloMask() const { return haloMask; }
    const BlurredMask& getShadowMask() const { return shadowMask; }

private:
    const KnobSpec spec;
    const juce::Point<float> centre;
    const float scale;
    const juce::Colour arcColour, pointerColour;
    BlurredMask haloMask, shadowMask;
    float lastAngle = -1000.0f;
    float lastScale = 0.0f;
};

} // namespace qo::gui::porzellan
