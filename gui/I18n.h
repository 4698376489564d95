#pragma once

#include <juce_core/juce_core.h>

namespace qo::gui::i18n
{

// Held as a plain int in settings and menus; any other value reads as English.
enum Lang : int
{
    English = 0,
    German = 1,
    Turkish = 2
};

// The text of a key in a language; a key without a row comes back as it is. Help-text keys
// are the German text in ASCII, menu keys the English word.
juce::String tr(Lang language, const juce::String& key);

} // namespace qo::gui::i18n
