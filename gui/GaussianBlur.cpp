/*
 * Softens a one-channel image by running one kernel along the rows and then along the columns,
 * which together give the two-dimensional Gaussian with far fewer taps. The float buffer between
 * the passes keeps fractions that bytes would lose.
 */
#include "gui/GaussianBlur.h"

#include <cmath>
#include <vector>

namespace qo::gui
{

void gaussianBlur(juce::Image& image, float sigma)
{
    if (sigma < 0.05f || !image.isValid() || image.getFormat() != juce::Image::SingleChannel)
        return;

    // Three sigmas to each side hold nearly all of the curve: sigma 1.5 gives radius 5 and 11
    // taps.
    const int radius = std::max(1, (int)std::ceil(3.0f * sigma));
    std::vector<float> kernel((size_t)(2 * radius + 1));
    float sum = 0.0f;
    for (int i = -radius; i <= radius; ++i)
        sum += kernel[(size_t)(i + radius)] = std::exp(-(float)(i * i) / (2.0f * sigma * sigma));
    // With weights that sum to one, a flat area further than the radius from an edge keeps its
    // value.
    for (auto& weight : kernel)
        weight /= sum;

    const int w = image.getWidth(), h = image.getHeight();
    juce::Image::BitmapData data(image, juce::Image::BitmapData::readWrite);
    std::vector<float> rows((size_t)w * (size_t)h);

    for (int y = 0; y < h; ++y)
    {
        const auto* line = data.getLinePointer(y);
        for (int x = 0; x < w; ++x)
        {
            float acc = 0.0f;
            for (int i = std::max(-radius, -x); i <= std::min(radius, w - 1 - x); ++i)
                acc += kernel[(size_t)(i + radius)] * (float)line[(x + i) * data.pixelStride];
            rows[(size_t)y * (size_t)w + (size_t)x] = acc;
        }
    }
    for (int y = 0; y < h; ++y)
    {
        auto* line = data.getLinePointer(y);
        for (int x = 0; x < w; ++x)
        {
            float acc = 0.0f;
            // Clipped to the image: on row 0 no tap goes upwards.
            for (int i = std::max(-radius, -y); i <= std::min(radius, h - 1 - y); ++i)
                acc += kernel[(size_t)(i + radius)] * rows[(size_t)(y + i) * (size_t)w + (size_t)x];
            line[x * data.pixelStride] = (juce::uint8)juce::jlimit(0, 255, juce::roundToInt(acc));
        }
    }
}

} // namespace qo::gui
