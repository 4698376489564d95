/*
 * Gathers the two panel photographs, waiting for their decoding if need be, and the parsed layout
 * into one struct, with anything that went wrong left as text in it.
 */
#include "gui/porzellan/LayoutAssets.h"

#include "gui/porzellan/PanelPhotographs.h"

#include <QoAssets.h>

namespace qo::gui::porzellan
{

LayoutAssets loadLayoutAssets()
{
    LayoutAssets assets;
    const auto photographs = PanelPhotographs::instance().get();
    assets.plate0 = photographs.unlit;
    assets.plate1 = photographs.lit;

    int size = 0;
    if (const auto* text = QoAssets::getNamedResource("layout_json", size); text != nullptr)
        assets.data = Data::parse(juce::String::fromUTF8(text, size), &assets.error);
    else
        assets.error = "layout.json not embedded";

    // Tested only while no error is set, so a failed parse keeps its own message.
    if (assets.error.isEmpty() &&
        (!assets.data.hasSizes() || !assets.plate0.isValid() || !assets.plate1.isValid()))
        assets.error = "plate0.jpg / plate1.jpg not embedded";
    return assets;
}

} // namespace qo::gui::porzellan
