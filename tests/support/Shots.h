#pragma once

#include <juce_graphics/juce_graphics.h>

namespace qo::test
{

// Saves a picture a test checked as <name>.png in the build's folder of screenshots
// (QO_SHOT_DIR), for a reviewer to look at.
inline void saveShot(const juce::Image& image, const juce::String& name)
{
    const auto folder = juce::File(QO_SHOT_DIR);
    folder.createDirectory();
    const auto file = folder.getChildFile(name + ".png");
    file.deleteFile();
    juce::FileOutputStream out(file);
    juce::PNGImageFormat().writeImageToStream(image, out);
}

} // namespace qo::test
