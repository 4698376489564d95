#pragma once

#include <juce_graphics/juce_graphics.h>

// The one place that knows which JUCE the code is built with. JUCE 8 builds fonts from
// juce::FontOptions; JUCE 7 has no such type and takes the typeface and height directly.
// Both give a font whose height is the legacy ascent-plus-descent height and whose point
// height stays unset.
namespace qo::gui::fonts
{

inline juce::Font make(const juce::Typeface::Ptr& typeface, float height)
{
#if JUCE_MAJOR_VERSION >= 8
    auto options = juce::FontOptions{}.withStyle("Regular").withHeight(height);
    if (typeface != nullptr)
        options = options.withTypeface(typeface);
    return juce::Font(options);
#else
    if (typeface == nullptr)
        return juce::Font(height);
    return juce::Font(typeface).withHeight(height);
#endif
}

inline float stringWidth(const juce::Font& font, const juce::String& text)
{
#if JUCE_MAJOR_VERSION >= 8
    return juce::GlyphArrangement::getStringWidth(font, text);
#else
    return font.getStringWidthFloat(text);
#endif
}

} // namespace qo::gui::fonts
