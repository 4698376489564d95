#pragma once

#include <juce_graphics/juce_graphics.h>

namespace qo::gui
{

// A soft shadow of a path: a drop shadow under it or an inner shadow inside it, from a
// colour, a blur radius, an offset and a spread. The blurred picture is rendered once per
// path and display scale, at device resolution, and drawn from the cache while neither
// changes, so a widget that repaints without changing shape does no blur work.
class ShadowRenderer
{
public:
    enum class Kind
    {
        Drop,
        Inner
    };

    ShadowRenderer(juce::Colour colour, float radius, juce::Point<float> offset, float spread = 0.0f,
                   Kind kind = Kind::Drop);
    // The theme describes its shadows as JUCE drop shadows; the spread is 0.
    explicit ShadowRenderer(const juce::DropShadow& shadow, Kind kind = Kind::Drop);

    void drawForPath(juce::Graphics& g, const juce::Path& path);

    // How many times the blurred picture has been rendered (for the benchmark and tests).
    int getRenderCount() const { return renderCount; }

private:
    void render(const juce::Path& path, float deviceScale);

    const juce::Colour colour;
    const float radius;
    const juce::Point<float> offset;
    const float spread;
    const Kind kind;

    juce::Path cachedPath;
    float cachedScale = 0.0f;
    juce::Image mask;
    juce::Point<float> maskOrigin;
    int renderCount = 0;
};

} // namespace qo::gui
