#pragma once

#include "gui/I18n.h"

#include <juce_gui_basics/juce_gui_basics.h>

namespace qo::gui
{

// Names the editor's controls for screen readers, in the interface language. A control's title
// is its own name key translated or, failing that, the short form of its help text (the words
// before the colon, as in "Time"); the whole help text becomes its help.
class ControlNames
{
public:
    static void setNameKey(juce::Component& control, const juce::String& key);
    static juce::String getNameKey(const juce::Component& control);
    // "Time: delay time 1-2000 ms" → "Time".
    static juce::String shortForm(const juce::String& helpText);
    // Titles every component below top that has a name key or a help text.
    static void nameAll(juce::Component& top, i18n::Lang language);
};

} // namespace qo::gui
