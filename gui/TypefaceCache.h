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

    // Parses the typefaces on a thread of its own and keeps them until JUCE shuts down, so that
    // the first editor finds them ready: on Linux the first parse makes JUCE read every font of the
    // system. Only for a plug-in, whose JUCE touches no font before its editor opens; the editor
    // calls waitForPreload first, as JUCE's font list is not built for two threads at once.
    static void preload();
    static void waitForPreload();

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
