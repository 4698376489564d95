#include "gui/porzellan/LayoutAssets.h"

#include <QoAssets.h>

namespace qo::gui::porzellan
{

namespace
{
juce::Image loadImage(const char* resourceName)
{
    int size = 0;
    const auto* bytes = QoAssets::getNamedResource(resourceName, size);
    if (bytes == nullptr || size <= 4)
        return {};
    return juce::ImageCache::getFromMemory(bytes, size);
}
} // namespace

LayoutAssets loadLayoutAssets()
{
    LayoutAssets assets;
    assets.plate0 = loadImage("plate0_jpg");
    assets.plate1 = loadImage("plate1_jpg");

    int size = 0;
    if (const auto* text = QoAssets::getNamedResource("layout_json", size); text != nullptr)
        assets.data = Data::parse(juce::String::fromUTF8(text, size), &assets.error);
    else
        assets.error = "layout.json not embedded";

    if (assets.error.isEmpty() &&
        (!assets.data.hasSizes() || !assets.plate0.isValid() || !assets.plate1.isValid()))
        assets.error = "plate0.jpg / plate1.jpg not embedded";
    return assets;
}

} // namespace qo::gui::porzellan
