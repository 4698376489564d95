#pragma once

#include "gui/HeaderBar.h"

#include <juce_gui_basics/juce_gui_basics.h>

namespace qo::gui::porzellan
{

// Draws the preset name straight onto the photograph: centred on the layout's point, and
// shortened with an ellipsis to the layout's width when it is too long.
class PresetTextSkin : public HeaderBar::PresetSkin
{
public:
    // anchor: the text's centre and baseline in the header's coordinates; maxWidth 0 or less
    // means no limit.
    PresetTextSkin(HeaderBar& owner, juce::Point<float> anchor, float maxWidth, juce::Font font,
                   juce::Colour colour);

    bool drawName(juce::Graphics&, juce::Rectangle<int> area, const juce::String& text,
                  bool enabled) override;

    // Wider than any editor: no limit.
    static constexpr float unlimitedWidth = 1.0e10f;

private:
    HeaderBar& owner;
    juce::Point<float> anchor;
    float maxWidth;
    juce::Font font;
    juce::Colour colour;
};

// One line of text as a filled path from x on the baseline, cut to maxWidth (with an ellipsis
// when asked). Glyph paths keep their subpixel positions on the photograph at every scale.
void drawGlyphText(juce::Graphics& g, const juce::Font& font, const juce::String& text, float x,
                   float baseline, float maxWidth, bool ellipsis, juce::Colour colour);

} // namespace qo::gui::porzellan
