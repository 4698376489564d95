/*
 * Draws a preset name as one filled outline, placed by a point in the header's coordinates.
 * drawName settles the alpha, the left edge and the width limit, then drawGlyphText lays out the
 * glyphs and fills them as a single path.
 */
#include "gui/porzellan/PresetTextSkin.h"

#include "gui/Fonts.h"

namespace qo::gui::porzellan
{

PresetTextSkin::PresetTextSkin(HeaderBar& header, juce::Point<float> textAnchor, float width,
                               juce::Font textFont, juce::Colour textColour)
    : owner(header), anchor(textAnchor), maxWidth(width), font(std::move(textFont)), colour(textColour)
{
}

bool PresetTextSkin::drawName(juce::Graphics& g, juce::Rectangle<int>, const juce::String& text, bool enabled)
{
    auto drawn = colour;
    // A disabled name keeps half its alpha: 255 becomes 128.
    if (!enabled)
        drawn = drawn.withAlpha((juce::uint8)std::min(255, juce::roundToInt(drawn.getAlpha() / 2.0f)));
    // The anchor is moved from header to preset box coordinates: x 300 with the box at 200 gives
    // 100.
    const auto at = anchor - owner.getPresetBox().getPosition().toFloat();
    const auto width = fonts::stringWidth(font, text);
    // A name that fits is centred by its measured width; a longer one starts half of maxWidth left
    // of the anchor and is cut there.
    if (maxWidth <= 0.0f || width <= maxWidth)
        drawGlyphText(g, font, text, at.x - width / 2.0f, at.y, unlimitedWidth, false, drawn);
    else
        drawGlyphText(g, font, text, at.x - maxWidth / 2.0f, at.y, maxWidth, true, drawn);
    return true;
}

void drawGlyphText(juce::Graphics& g, const juce::Font& font, const juce::String& text, float x,
                   float baseline, float maxWidth, bool ellipsis, juce::Colour colour)
{
    juce::GlyphArrangement glyphs;
    glyphs.addCurtailedLineOfText(font, text, x, baseline, maxWidth, ellipsis);
    juce::Path path;
    glyphs.createPath(path);
    if (path.isEmpty())
        return;
    g.setColour(colour);
    g.fillPath(path);
}

} // namespace qo::gui::porzellan
