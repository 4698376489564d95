// qodelay-icon: the standalone application's icon, cut from the lit panel photograph around the
// time knob that the layout places, at the sizes of the freedesktop icon theme. The icon is
// the product's own artwork, so it changes with the photograph and never needs drawing twice.

#include "QoAssets.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <cstdio>

namespace
{
int fail(const juce::String& message)
{
    std::fprintf(stderr, "qodelay-icon: %s\n", message.toRawUTF8());
    return 1;
}

// The knob's dish with a little of the panel around it, so the icon reads as a knob on glaze.
constexpr double dishMargin = 1.12;
constexpr int iconSizes[] = {48, 128, 256};
} // namespace

int main(int argc, char* argv[])
{
    if (argc != 2)
        return fail("usage: qodelay-icon OUTPUT-FOLDER (writes <n>x<n>/apps/qodelay.png)");

    const auto layout =
        juce::JSON::parse(juce::String::fromUTF8(QoAssets::layout_json, QoAssets::layout_jsonSize));
    const auto plate =
        juce::ImageFileFormat::loadFrom(QoAssets::plate1_jpg, (size_t)QoAssets::plate1_jpgSize);
    const auto* knobs = layout["knobs"].getArray();
    if (!plate.isValid() || knobs == nullptr)
        return fail("the embedded layout or panel photograph cannot be read");

    const juce::var* time = nullptr;
    for (const auto& knob : *knobs)
        if (knob["id"] == "time")
            time = &knob;
    if (time == nullptr)
        return fail("the layout places no time knob");

    const double platePixelsPerUnit = plate.getWidth() / (double)layout["design"][0];
    const double side = (double)(*time)["dish_d"] * dishMargin * platePixelsPerUnit;
    const juce::Point<double> centre((double)(*time)["center"][0] * platePixelsPerUnit,
                                     (double)(*time)["center"][1] * platePixelsPerUnit);
    const auto square = juce::Rectangle<double>(side, side).withCentre(centre).toNearestInt();
    if (!plate.getBounds().contains(square))
        return fail("the time knob lies outside the panel photograph");
    const auto knob = plate.getClippedImage(square);

    const juce::File folder = juce::File::getCurrentWorkingDirectory().getChildFile(argv[1]);
    for (const int size : iconSizes)
    {
        const auto file = folder.getChildFile(juce::String(size) + "x" + juce::String(size))
                              .getChildFile("apps")
                              .getChildFile("qodelay.png");
        file.getParentDirectory().createDirectory();
        file.deleteFile();
        juce::FileOutputStream out(file);
        juce::PNGImageFormat png;
        if (!out.openedOk() ||
            !png.writeImageToStream(knob.rescaled(size, size, juce::Graphics::highResamplingQuality), out))
            return fail("cannot write " + file.getFullPathName());
    }
    return 0;
}
