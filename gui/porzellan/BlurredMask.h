#pragma once

#include <juce_graphics/juce_graphics.h>

namespace qo::gui::porzellan
{

// A path's soft coverage at device resolution: filled, then blurred, then kept until rebuilt.
// Drawn as a colour through the mask, so one mask serves any colour and offset.
struct BlurredMask
{
    // blurRadius is the Gaussian's standard deviation in logical units.
    void build(const juce::Path& path, float blurRadius, float deviceScale);
    void draw(juce::Graphics& g, juce::Colour colour, juce::Point<float> offset) const;

    juce::Image image;
    float originX = 0.0f, originY = 0.0f, width = 0.0f, height = 0.0f;
    float pixelScale = 1.0f;
};

} // namespace qo::gui::porzellan
