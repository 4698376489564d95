#pragma once

#include <juce_graphics/juce_graphics.h>

#include <mutex>

namespace qo::gui
{

// The typefaces embedded in the plug-in, parsed once per process while anyone holds the cache
// (reach it through juce::SharedResourcePointer<TypefaceCache>). Parsing is slow, so the editor
// shell and the processor keep holders alive; the BUILD log line makes every rebuild visible.
class TypefaceCache
{
public:
    TypefaceCache();

    // The first embedded resource whose file name is one of the candidates, tried in order.
    static juce::Typeface::Ptr find(const char* first, const char* second = nullptr);

    juce::Typeface::Ptr display;
    juce::Typeface::Ptr body;

    // Loaded on first use: few editors ask for it.
    juce::Typeface::Ptr getMedium();

private:
    juce::Typeface::Ptr medium;
    std::once_flag mediumOnce;
};

juce::Font displayFont(float height);
juce::Font bodyFont(float height);
// Falls back to the body face when the medium one is not embedded.
juce::Font mediumFont(float height);
// Body below weight 500, medium from 500 on.
juce::Font fontForWeight(int weight, float height);

} // namespace qo::gui
