#pragma once

#include "gui/porzellan/Data.h"

#include <juce_gui_basics/juce_gui_basics.h>

namespace qo::gui::porzellan
{

// A glass window of the panel in which live graphics are drawn: places itself on the window's
// box from the layout and offers the drawing the layout describes for windows (readouts and
// gradient fills). Draws nothing itself; the photograph shows through.
class WindowView : public juce::Component
{
public:
    enum class Alignment
    {
        left,
        centred,
        right
    };

    WindowView(const Data& data, WindowSpec spec);

    // parentOrigin: the parent's top-left in base space; parentBounds: its local bounds.
    void place(juce::Point<float> parentOrigin, juce::Rectangle<int> parentBounds);

    // The readout readoutId of the window's "readouts" list; false (and nothing drawn) when absent.
    bool drawReadout(juce::Graphics& g, const juce::String& readoutId, const juce::String& text) const;
    // Fills path in the window's fill colour, as a vertical gradient over the plot when the
    // layout gives top and bottom alphas.
    void drawFill(juce::Graphics& g, const juce::Path& path, float defaultAlpha) const;

    // One line with its baseline at anchor.y, squeezed horizontally to maxWidth when wider (and
    // maxWidth > 0).
    static void drawFittedText(juce::Graphics& g, const juce::String& text, juce::Font font,
                               juce::Colour colour, juce::Point<float> anchor, Alignment alignment,
                               float maxWidth);
    // The colour with its 8-bit alpha scaled by factor, rounded and kept within 0 … 255.
    static juce::Colour withAlphaTimes(juce::Colour colour, float factor);

    juce::Point<float> getOrigin() const { return origin; }

protected:
    // Design units to view coordinates.
    juce::Rectangle<float> toView(juce::Rectangle<float> designRect) const;
    juce::Point<float> toView(juce::Point<float> designPoint) const;
    // The value at a dotted path in the window's json.
    juce::var setting(const juce::String& path) const { return lookupPath(spec.json, path); }
    float number(const juce::String& path, float fallback) const { return numberOr(setting(path), fallback); }
    // A name from the layout; fallback when value is not a non-empty text.
    static juce::String nameOr(const juce::var& value, const juce::String& fallback);
    // The layout's colour at path, or the one named fallbackName when path holds no name.
    juce::Colour colourAt(const juce::String& path, const juce::String& fallbackName) const;

    const Data& data;
    const WindowSpec spec;

private:
    juce::Point<float> origin;
};

} // namespace qo::gui::porzellan
