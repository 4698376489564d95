#include "gui/ShadowRenderer.h"

#include "gui/GaussianBlur.h"

#include <cmath>

namespace qo::gui
{

namespace
{
float deviceScaleOf(juce::Graphics& g)
{
    return juce::jlimit(0.25f, 8.0f, g.getInternalContext().getPhysicalPixelScaleFactor());
}
} // namespace

ShadowRenderer::ShadowRenderer(juce::Colour c, float blurRadius, juce::Point<float> shadowOffset,
                               float shadowSpread, Kind shadowKind)
    : colour(c), radius(std::max(0.0f, blurRadius)), offset(shadowOffset),
      spread(std::max(0.0f, shadowSpread)), kind(shadowKind)
{
}

ShadowRenderer::ShadowRenderer(const juce::DropShadow& shadow, Kind shadowKind)
    : ShadowRenderer(shadow.colour, (float)shadow.radius, shadow.offset.toFloat(), 0.0f, shadowKind)
{
}

void ShadowRenderer::drawForPath(juce::Graphics& g, const juce::Path& path)
{
    if (colour.getAlpha() == 0 || path.isEmpty() || g.getClipBounds().isEmpty())
        return;
    const auto scale = deviceScaleOf(g);
    if (!mask.isValid() || std::abs(scale - cachedScale) > 0.001f || !(path == cachedPath))
        render(path, scale);

    juce::Graphics::ScopedSaveState saved(g);
    if (kind == Kind::Inner)
        g.reduceClipRegion(path);
    g.setColour(colour);
    g.drawImageTransformed(
        mask, juce::AffineTransform::scale(1.0f / scale).translated(maskOrigin.x, maskOrigin.y), true);
}

void ShadowRenderer::render(const juce::Path& path, float scale)
{
    cachedPath = path;
    cachedScale = scale;
    ++renderCount;

    // A JUCE shadow radius spans about two standard deviations of the Gaussian.
    const auto sigma = radius / 2.0f;
    const auto margin = 2.0f / scale + 3.0f * sigma + spread;
    const auto shape = path.getBounds();
    const auto area = shape.getUnion(shape.translated(offset.x, offset.y)).expanded(margin);
    // The origin sits on a device pixel, so drawing the mask is a plain blit, not a resampling.
    maskOrigin = {std::floor(area.getX() * scale) / scale, std::floor(area.getY() * scale) / scale};
    const int w = std::max(1, (int)std::ceil((area.getRight() - maskOrigin.x) * scale));
    const int h = std::max(1, (int)std::ceil((area.getBottom() - maskOrigin.y) * scale));
    mask = juce::Image(juce::Image::SingleChannel, w, h, true, juce::SoftwareImageType());

    {
        juce::Graphics g(mask);
        g.addTransform(juce::AffineTransform::translation(offset.x - maskOrigin.x, offset.y - maskOrigin.y)
                           .scaled(scale));
        g.setColour(juce::Colours::white);
        g.fillPath(path);
    }
    // The inner shadow falls from everything outside the moved shape onto the inside: the
    // shape's complement, whose outer rim the margin keeps inside the image.
    if (kind == Kind::Inner)
    {
        juce::Image::BitmapData data(mask, juce::Image::BitmapData::readWrite);
        for (int y = 0; y < h; ++y)
        {
            auto* line = data.getLinePointer(y);
            for (int x = 0; x < w; ++x)
                line[x * data.pixelStride] = (juce::uint8)(255 - line[x * data.pixelStride]);
        }
    }
    // Spread grows the shadow: the drop shadow's shape, or the inner shadow's rim.
    if (spread > 0.0f)
    {
        juce::Graphics g(mask);
        g.addTransform(juce::AffineTransform::translation(offset.x - maskOrigin.x, offset.y - maskOrigin.y)
                           .scaled(scale));
        g.setColour(juce::Colours::white);
        g.strokePath(path, juce::PathStrokeType(2.0f * spread, juce::PathStrokeType::curved));
    }
    gaussianBlur(mask, sigma * scale);
}

} // namespace qo::gui
