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
    originX = bounds.getX() - margin;
    originY = bounds.getY() - margin;
    width = std::max(0.0f, bounds.getWidth() + 2.0f * margin);
    height = std::max(0.0f, bounds.getHeight() + 2.0f * margin);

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
    g.setColour(colour);
    g.drawImageTransformed(
        image,
        juce::AffineTransform::scale(1.0f / pixelScale).translated(originX + offset.x, originY + offset.y),
        true);
}

} // namespace qo::gui::porzellan
