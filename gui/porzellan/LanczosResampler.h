#pragma once

#include <juce_graphics/juce_graphics.h>

namespace qo::gui::porzellan
{

// Separable three-lobe Lanczos resampling of 8-bit RGB pictures: sharp at every size, which
// bilinear or JUCE's own box filter are not when the panel photograph shrinks to a window.
class LanczosResampler
{
public:
    // Fills region of target (whose size is the output size) from source; pixels outside it
    // stay as they are. Same sizes copy. A target with alpha gets it opaque.
    static void resample(const juce::Image& source, juce::Image& target, juce::Rectangle<int> region);
    static void resample(const juce::Image& source, juce::Image& target)
    {
        resample(source, target, target.getBounds());
    }

    // The filter at distance t (in source samples, scaled by the spread).
    static float weight(double t);
};

// Copies region between two images of one size; different formats go through premultiplied ARGB.
void copyPixels(const juce::Image& source, juce::Image& target, juce::Rectangle<int> region);

} // namespace qo::gui::porzellan
