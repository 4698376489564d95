/*
 * Looks up the editor's short texts in a fixed table with one row per key and one column per
 * language. tr walks the rows, picks the column for the language and falls back to English for an
 * unknown language, or to the key itself when no row matches.
 */
#include "gui/I18n.h"

namespace qo::gui::i18n
{

namespace
{
// The braces in the table fill these fields by position, so a new row must keep the order key,
// English, German, Turkish. The strings are raw UTF-8 bytes and have to go through fromUTF8, or
// the umlauts and Turkish letters would come out garbled.
struct Row
{
    const char* key;
    const char* english;
    const char* german;
    const char* turkish;
};

// UTF-8. Only the rows the delay's editor looks up; the family's other effects add theirs
// here. The first matching row wins.
constexpr Row rows[] = {
    {"Time: Verzoegerungszeit 1-2000 ms (inaktiv bei Sync)",
     "Time: delay time 1-2000 ms (inactive with Sync)", "Time: Verzögerungszeit 1-2000 ms (inaktiv bei Sync)",
     "Time: gecikme süresi 1-2000 ms (Sync açıkken devre dışı)"},
    {"Feedback: Rueckkopplung 0-95 %", "Feedback: 0-95 %", "Feedback: Rückkopplung 0-95 %",
     "Feedback: geri besleme %0-95"},
    {"Tone: Lowpass fuer die Wiederholungen 500 Hz - 20 kHz",
     "Tone: low-pass for the repeats 500 Hz - 20 kHz", "Tone: Lowpass für die Wiederholungen 500 Hz - 20 kHz",
     "Tone: tekrarlar için alçak geçiren 500 Hz - 20 kHz"},
    {"Sync: Notenwert zum Host-Tempo (Off = Time-Regler)", "Sync: note value at host tempo (Off = Time knob)",
     "Sync: Notenwert zum Host-Tempo (Off = Time-Regler)",
     "Sync: host temposuna göre nota değeri (Off = Time düğmesi)"},
    {"Ping-Pong: Echos wechseln zwischen links und rechts",
     "Ping-Pong: echoes alternate between left and right",
     "Ping-Pong: Echos wechseln zwischen links und rechts",
     "Ping-Pong: yankılar sol ve sağ arasında gidip gelir"},
    {"window size", "window size", "fenstergröße", "pencere boyutu"},
    {"info", "info", "info", "bilgi"},
    {"language", "language", "sprache", "dil"},
    {"latency", "latency", "latenz", "gecikme"},
    {"samples", "samples", "samples", "örnek"},
    {"support", "support", "support", "destek"},
    // Names a screen reader gives the controls without help text.
    {"previous preset", "previous preset", "vorheriges preset", "önceki preset"},
    {"next preset", "next preset", "nächstes preset", "sonraki preset"},
    {"compare A", "compare A", "vergleich A", "karşılaştır A"},
    {"compare B", "compare B", "vergleich B", "karşılaştır B"},
    {"undo", "undo", "rückgängig", "geri al"},
    {"redo", "redo", "wiederholen", "yinele"},
    {"help", "help", "hilfe", "yardım"},
    {"settings", "settings", "einstellungen", "ayarlar"},
    {"echo pattern", "echo pattern", "echomuster", "yankı deseni"},
    {"levels", "levels", "pegel", "seviyeler"},
};
} // namespace

juce::String tr(Lang language, const juce::String& key)
{
    for (const auto& row : rows)
    {
        // The match is exact, case included: "undo" in German gives "rückgängig", while "Undo"
        // finds no row and comes back unchanged.
        if (key != juce::String::fromUTF8(row.key))
            continue;
        // Any other value, a damaged one included, reads the English column.
        if (language == German)
            return juce::String::fromUTF8(row.german);
        if (language == Turkish)
            return juce::String::fromUTF8(row.turkish);
        return juce::String::fromUTF8(row.english);
    }
    // A text that lacks a row still shows something readable instead of an empty label.
    return key;
}

} // namespace qo::gui::i18n
