/*
 * Checks tr(), which takes a language and a key and returns the text to show. One test walks
 * through known keys, near misses and language values outside the enum; the other takes keys
 * without a row through all three languages. A key without a row comes back unchanged, so an
 * untranslated text still shows something readable.
 */
#include "gui/I18n.h"

#include <gtest/gtest.h>

using namespace qo::gui::i18n;

namespace
{

// The key spells its umlaut as oe, so German needs a text of its own as well: Verzoegerungszeit is
// shown as Verzögerungszeit.
const char* const timeKey = "Time: Verzoegerungszeit 1-2000 ms (inaktiv bei Sync)";

TEST(Translation, LooksUpWholeKeysCaseSensitivelyAndReturnsOthersAsTheyAre)
{
    struct Case
    {
        Lang language;
        juce::String key;
        // A null here means that the key itself is expected back.
        const char* expected; // UTF-8
    };
    const Case cases[] = {
        {German, "samples", "samples"},
        {Turkish, "samples", "örnek"},
        {Turkish, "language", "dil"},
        {German, "window size", "fenstergröße"},
        {English, timeKey, "Time: delay time 1-2000 ms (inactive with Sync)"},
        {German, timeKey, "Time: Verzögerungszeit 1-2000 ms (inaktiv bei Sync)"},
        {Turkish, "Feedback: Rueckkopplung 0-95 %", "Feedback: geri besleme %0-95"},
        // Near misses are keys without a row.
        {English, juce::String(timeKey).toLowerCase(), nullptr},
        {English, juce::String(timeKey) + " ", nullptr},
        {Turkish, "Samples", nullptr},
        {German, "", nullptr},
        // A damaged language value reads the English column.
        {(Lang)3, "language", "language"},
        {(Lang)-1, "window size", "window size"},
        {(Lang)3, timeKey, "Time: delay time 1-2000 ms (inactive with Sync)"},
    };
    for (const auto& c : cases)
    {
        const auto expected = c.expected != nullptr ? juce::String::fromUTF8(c.expected) : c.key;
        EXPECT_EQ(tr(c.language, c.key), expected)
            << "language " << (int)c.language << ", key \"" << c.key << "\"";
    }
}

TEST(Translation, KeysWithoutARowShowAsWrittenInEveryLanguage)
{
    for (const auto* key : {"Mix: Dry/Wet 0-100 %", "bypass: plugin klanglos durchschleifen",
                            "delta: nur den bearbeiteten Anteil hoeren"})
        for (const auto language : {English, German, Turkish})
            EXPECT_EQ(tr(language, key), key) << key << " in language " << (int)language;
}

} // namespace
