/*
 * Turns a compact table into the list of factory presets, one preset per row and in table order.
 * Each row supplies the name and six values, which createFactoryPresets pairs with their parameter
 * ids.
 */
#include "plugins/qodelay/FactoryPresets.h"

namespace qo::plugins::qodelay
{

namespace
{
// Filled by position, so the columns of the table have to follow the order of these fields. A
// value left off the end of a row would silently become 0.
struct Row
{
    const char* name;
    // The sync index and the pingpong flag are floats too, so that all six fit the same list of id
    // and value pairs.
    float timeMs, sync, feedbackPercent, toneHz, pingpong, mixPercent;
};

// sync holds the choice index: 2 "1/2", 3 "1/4", 4 "1/8", 5 "1/16", 8 "1/8.", 11 "1/8T".
constexpr Row rows[] = {
    {"Default", 350, 0, 35, 8000, 0, 25},
    {"Vocals - Slap 80ms", 80, 0, 8, 6500, 0, 22},
    {"Vocals - Quarter Echo", 500, 3, 40, 7000, 0, 24},
    {"Vocals - Whisper Tail", 420, 0, 58, 3200, 0, 16},
    {"Vocals - Eighth Throw", 300, 4, 25, 5500, 0, 30},
    {"Drums - Snare 1/16", 120, 5, 20, 4500, 0, 18},
    {"Drums - Perc Pingpong 1/8", 250, 4, 35, 6000, 1, 22},
    {"Drums - Room Slap", 60, 0, 5, 5000, 0, 15},
    {"Guitar - Dotted 1/8 Pingpong", 375, 8, 45, 6500, 1, 28},
    {"Guitar - Dub Tape", 460, 0, 68, 2500, 0, 35},
    {"Guitar - Country Slap", 110, 0, 12, 7500, 0, 25},
    {"Guitar - Ambient Wash", 900, 0, 72, 4000, 1, 40},
    {"Synth - Wide 1/4", 500, 3, 50, 9000, 1, 30},
    {"Synth - Sixteenth Bounce", 150, 5, 40, 8000, 1, 26},
    {"Synth - Triplet Groove", 333, 11, 45, 7000, 0, 28},
    {"Bus - Glue Echo 1/8", 300, 4, 20, 5000, 0, 12},
    {"Creative - Runaway 90", 380, 0, 90, 3000, 0, 45},
    {"Creative - Telephone Tail", 320, 0, 60, 1800, 0, 30},
    {"Creative - Halftime Smear", 1000, 2, 65, 3500, 1, 38},
};
} // namespace

// A further parameter needs a field in Row, a column in the table and a pair here. The ids are
// plain text, so the compiler would not notice a misspelt one.
std::vector<core::FactoryPreset> createFactoryPresets()
{
    std::vector<core::FactoryPreset> presets;
    presets.reserve(std::size(rows));
    // "Drums - Room Slap", for example, becomes time 60, sync 0, feedback 5, tone 5000, pingpong 0
    // and mix 15.
    for (const auto& row : rows)
        presets.push_back({row.name,
                           {{"time", row.timeMs},
                            {"sync", row.sync},
                            {"feedback", row.feedbackPercent},
                            {"tone", row.toneHz},
                            {"pingpong", row.pingpong},
                            {"mix", row.mixPercent}}});
    return presets;
}

} // namespace qo::plugins::qodelay
