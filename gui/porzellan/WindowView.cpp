/*
 * Puts a component over a window's box from the layout and draws readouts and fills inside it.
 * place has to run before any drawing, because it sets origin, the view's top-left in base space,
 * which both toView overloads subtract. drawReadout and drawFill read their settings from the
 * window's json, use named defaults for absent ones and convert positions with toView. Readout
 * text ends in drawFittedText, which fills it as an outline.
 */
#include "gui/porzellan/WindowView.h"

#include "gui/Fonts.h"
#include "gui/TypefaceCache.h"

namespace qo::gui::porzellan
{

WindowView::WindowView(const Data& d, WindowSpec s) : data(d), spec(std::move(s))
{
    setOpaque(false);
}

void WindowView::place(juce::Point<float> parentOrigin, juce::Rectangle<int> parentBounds)
{
    // Rounds outward, so a fractional box is fully covered: 10.4 to 20.2 becomes 10 to 21.
    auto bounds =
        data.toBaseRect(spec.box).translated(-parentOrigin.x, -parentOrigin.y).getSmallestIntegerContainer();
    bounds = bounds.getIntersection(parentBounds);
    // With no overlap the view becomes empty at 0, 0, and origin then equals parentOrigin.
    if (bounds.getWidth() <= 0 || bounds.getHeight() <= 0)
        bounds = {};
    // Taken from the rounded and clipped bounds rather than from spec.box, so the lost fraction
    // survives in view coordinates: a box at 10.4 under a parent at 0 gives origin 10, and toView
    // puts its edge at 0.4.
    origin = bounds.getPosition().toFloat() + parentOrigin;
    setBounds(bounds);
}

juce::Rectangle<float> WindowView::toView(juce::Rectangle<float> designRect) const
{
    return data.toBaseRect(designRect) - origin;
}

juce::Point<float> WindowView::toView(juce::Point<float> designPoint) const
{
    return data.toBase(designPoint) - origin;
}

juce::String WindowView::nameOr(const juce::var& value, const juce::String& fallback)
{
    const auto name = stringOr(value);
    return name.isNotEmpty() ? name : fallback;
}

juce::Colour WindowView::colourAt(const juce::String& path, const juce::String& fallbackName) const
{
    return data.color(nameOr(setting(path), fallbackName));
}

juce::Colour WindowView::withAlphaTimes(juce::Colour colour, float factor)
{
    const auto alpha = juce::jlimit(0, 255, juce::roundToInt(colour.getAlpha() * factor));
    return colour.withAlpha((juce::uint8)alpha);
}

// The first entry with a matching id wins. The result is true once one is found, even if text is
// empty and nothing appears.
bool WindowView::drawReadout(juce::Graphics& g, const juce::String& readoutId, const juce::String& text) const
{
    const auto* readouts = setting("readouts").getArray();
    if (readouts == nullptr)
        return false;
    for (const auto& readout : *readouts)
    {
        if (stringOr(readout.getProperty("id", {})) != readoutId)
            continue;
        const auto u = data.uniformScale();
        const auto fontSpec = data.font(nameOr(readout.getProperty("font", {}), "readout"));
        const auto colour = data.color(nameOr(readout.getProperty("color", {}), "ink"));
        // Scaled by the same factor as the font size, so text is squeezed alike at every window
        // size; without max_w the result is 0, meaning no limit.
        const auto maxWidth = numberOr(readout.getProperty("max_w", {}), 0.0f) * u;
        const auto right = readout.getProperty("right_baseline", {});
        // right_baseline takes precedence when it holds at least two values; otherwise the text
        // starts at left_baseline.
        const bool rightAligned = right.isArray() && right.size() >= 2;
        const auto anchor =
            toView(readPoint(rightAligned ? right : readout.getProperty("left_baseline", {})));
        // Every hyphen in the text becomes the true minus sign, U+2212.
        drawFittedText(g, text.replace("-", juce::String::charToString((juce::juce_wchar)0x2212)),
                       fontForWeight(fontSpec.weight, fontSpec.px * u), colour, anchor,
                       rightAligned ? Alignment::right : Alignment::left, maxWidth);
        return true;
    }
    return false;
}

void WindowView::drawFill(juce::Graphics& g, const juce::Path& path, float defaultAlpha) const
{
    const auto colour = data.color(nameOr(setting("fill.color"), "fill"));
    const auto plot = toView(spec.plot);
    const auto top = setting("fill.alpha_top");
    const auto bottom = setting("fill.alpha_bottom");
    // One of the two alphas is enough for a gradient, the other then being defaultAlpha. The
    // gradient spans the plot, not the path, so a low path shows only its lower part.
    if (!top.isVoid() || !bottom.isVoid())
        g.setGradientFill(juce::ColourGradient(
            withAlphaTimes(colour, numberOr(top, defaultAlpha)), 0.0f, plot.getY(),
            withAlphaTimes(colour, numberOr(bottom, defaultAlpha)), 0.0f, plot.getBottom(), false));
    else
        g.setColour(withAlphaTimes(colour, number("fill.alpha", defaultAlpha)));
    g.fillPath(path);
}

void WindowView::drawFittedText(juce::Graphics& g, const juce::String& text, juce::Font font,
                                juce::Colour colour, juce::Point<float> anchor, Alignment alignment,
                                float maxWidth)
{
    if (text.isEmpty())
        return;
    auto width = fonts::stringWidth(font, text);
    if (maxWidth > 0.0f && width > maxWidth)
    {
        // Multiplies any scale the font already has: text 120 wide with a limit of 90 gets 0.75.
        // The width is measured again because the alignment below subtracts it.
        font.setHorizontalScale(font.getHorizontalScale() * maxWidth / width);
        width = fonts::stringWidth(font, text);
    }
    auto x = anchor.x;
    if (alignment == Alignment::centred)
        x -= width / 2.0f;
    else if (alignment == Alignment::right)
        x -= width;

    // Glyph outlines rather than drawText, so the text sits on the photograph at sub-pixel places.
    juce::GlyphArrangement glyphs;
    glyphs.addLineOfText(font, text, x, anchor.y);
    juce::Path outline;
    glyphs.createPath(outline);
    // Text made only of spaces has no outline to fill.
    if (outline.isEmpty())
        return;
    g.setColour(colour);
    g.fillPath(outline);
}

} // namespace qo::gui::porzellan
