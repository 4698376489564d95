#pragma once

#include <juce_graphics/juce_graphics.h>

namespace qo::gui
{

// Blurs a single-channel image in place with a Gaussian of standard deviation sigma (pixels):
// rows into a float buffer, then columns back. Taps beyond the image's edges contribute
// nothing, so a shape near an edge fades there as it would on an unbounded canvas. Below
// sigma 0.05 the kernel is a single tap and nothing happens.
void gaussianBlur(juce::Image& singleChannel, float sigma);

} // namespace qo::gui
