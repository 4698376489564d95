/*
 * Hands the accessibility system an image role and calls the stored function on each request, or
 * answers with empty text if none was given.
 */
#include "gui/DescribedImage.h"

namespace qo::gui
{

DescribedImage::DescribedImage(juce::Component& view, std::function<juce::String()> describer)
    : juce::AccessibilityHandler(view, juce::AccessibilityRole::image), describe(std::move(describer))
{
}

juce::String DescribedImage::getDescription() const
{
    return describe != nullptr ? describe() : juce::String();
}

} // namespace qo::gui
