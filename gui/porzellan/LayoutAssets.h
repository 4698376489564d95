#pragma once

#include "gui/porzellan/Data.h"

namespace qo::gui::porzellan
{

// The skin's embedded resources: the layout description and the two panel photographs.
struct LayoutAssets
{
    Data data;
    juce::Image plate0, plate1;
    // Empty when everything loaded; kept for the log, never shown.
    juce::String error;
};

LayoutAssets loadLayoutAssets();

} // namespace qo::gui::porzellan
