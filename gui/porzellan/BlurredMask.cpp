#include "gui/porzellan/BlurredMask.h"

#include "gui/GaussianBlur.h"

#include <cmath>

namespace qo::gui::porzellan
{

void BlurredMask::build(const juce::Path& path, float blurRadius, float deviceScale)
{
    pixelScale = juce::jlimit(0.25f, 8.0f, deviceScale);
    const auto s = pixelScale;
    // Nothing to blur: a blank pixel keeps draw() simple.
    if (path.isEmpty())
    {
        image = juce::Image(juce::Image::SingleChannel, 1, 1, true, juce::SoftwareImageType());
        originX = originY = width = height = 0.0f;
        return;
    }
    const auto margin = 2.0f / s + 3.0f * blurRadius;
    const auto bounds = path.getBounds();
    // The origin sits on a device pixel, so drawing the mask is a plain blit, not a resampling.
    originX = std::floor((bounds.getX() - margin) * s) / s;
    originY = std::floor((bounds.getY() - margin) * s) / s;
    width = std::max(0.0f, bounds.getRight() + margin - originX);
    height = std::max(0.0f, bounds.getBottom() + margin - originY);

    image = juce::Image(juce::Image::SingleChannel, std::max(1, (int)std::ceil(s * width)),
                        std::max(1, (int)std::ceil(s * height)), true, juce::SoftwareImageType());
    {
        juce::Graphics g(image);
        g.addTransform(juce::AffineTransform::scale(s).translated(-originX * s, -originY * s));
        g.setColour(juce::Colours::white);
        g.fillPath(path);
    }
    gaussianBlur(image, blurRadius * s);
}

void BlurredMask::draw(juce::Graphics& g, juce::Colour colour, juce::Point<float> offset) const
{
    if (!image.isValid() || g.getClipBounds().isEmpty())
        return;
    // Offsets land on device pixels too: JUCE fills through a mask at a fractional position by
    // resampling it, which costs far more than the half pixel is worth on a blurred picture.
    const auto dx = std::round(offset.x * pixelScale) / pixelScale;
    const auto dy = std::round(offset.y * pixelScale) / pixelScale;
    g.setColour(colour);
    g.drawImageTransformed(
        image, juce::AffineTransform::scale(1.0f / pixelScale).translated(originX + dx, originY + dy), true);
}

} // namespace qo::gui::porzellan
