#include "gui/porzellan/LanczosResampler.h"

#include <array>
#include <cmath>
#include <cstring>
#include <vector>

namespace qo::gui::porzellan
{

namespace
{
constexpr int lobes = 3;

struct Taps
{
    int first = 0;
    std::vector<float> weights;
};

// The source samples and weights of each output index in [from, to) of one axis.
std::vector<Taps> axisTaps(int sourceLength, int outputLength, int from, int to)
{
    std::vector<Taps> taps((std::size_t)std::max(0, to - from));
    const double ratio = (double)sourceLength / (double)outputLength;
    const double spread = std::max(ratio, 1.0);
    for (int i = from; i < to; ++i)
    {
        const double centre = ((double)i + 0.5) * ratio;
        const int first = std::max(0, (int)std::floor(centre - lobes * spread + 0.5));
        const int end = std::min(sourceLength, (int)std::floor(centre + lobes * spread + 0.5));
        auto& t = taps[(std::size_t)(i - from)];
        t.first = first;
        double sum = 0.0;
        for (int j = first; j < end; ++j)
        {
            const auto w = LanczosResampler::weight(std::abs(((double)j + 0.5 - centre) / spread));
            t.weights.push_back(w);
            sum += w;
        }
        if (sum != 0.0)
            for (auto& w : t.weights)
                w = (float)(w / sum);
    }
    return taps;
}

std::array<int, 3> channelOffsets(juce::Image::PixelFormat format)
{
    if (format == juce::Image::RGB)
        return {juce::PixelRGB::indexR, juce::PixelRGB::indexG, juce::PixelRGB::indexB};
    return {juce::PixelARGB::indexR, juce::PixelARGB::indexG, juce::PixelARGB::indexB};
}

juce::uint8 toByte(float v)
{
    return (juce::uint8)juce::jlimit(0, 255, (int)std::lround(v));
}
} // namespace

float LanczosResampler::weight(double t)
{
    if (t < 0.000001)
        return 1.0f;
    if (t >= lobes)
        return 0.0f;
    const double pt = juce::MathConstants<double>::pi * t;
    return (float)(lobes * std::sin(pt) * std::sin(pt / lobes) / (pt * pt));
}

void LanczosResampler::resample(const juce::Image& source, juce::Image& target, juce::Rectangle<int> region)
{
    region = region.getIntersection(target.getBounds());
    if (!source.isValid() || region.isEmpty())
        return;
    if (source.getBounds() == target.getBounds())
    {
        copyPixels(source, target, region);
        return;
    }

    const int sw = source.getWidth();
    const int sh = source.getHeight();
    const auto columns = axisTaps(sw, target.getWidth(), region.getX(), region.getRight());
    const auto rows = axisTaps(sh, target.getHeight(), region.getY(), region.getBottom());

    int rowFirst = sh, rowEnd = 0;
    for (const auto& r : rows)
    {
        rowFirst = std::min(rowFirst, r.first);
        rowEnd = std::max(rowEnd, r.first + (int)r.weights.size());
    }
    if (rowEnd <= rowFirst)
        return;

    const juce::Image::BitmapData in(source, juce::Image::BitmapData::readOnly);
    const auto inChannels = channelOffsets(source.getFormat());
    const int width = region.getWidth();

    // Rows first: only the source rows the wanted output rows reach.
    std::vector<float> filtered((std::size_t)(rowEnd - rowFirst) * (std::size_t)width * 3);
    for (int y = rowFirst; y < rowEnd; ++y)
    {
        const auto* line = in.getLinePointer(y);
        auto* out = filtered.data() + (std::size_t)(y - rowFirst) * (std::size_t)width * 3;
        for (int x = 0; x < width; ++x)
        {
            const auto& t = columns[(std::size_t)x];
            float r = 0, g = 0, b = 0;
            const auto* pixel = line + t.first * in.pixelStride;
            for (const auto w : t.weights)
            {
                r += w * pixel[inChannels[0]];
                g += w * pixel[inChannels[1]];
                b += w * pixel[inChannels[2]];
                pixel += in.pixelStride;
            }
            out[3 * x] = r;
            out[3 * x + 1] = g;
            out[3 * x + 2] = b;
        }
    }

    juce::Image::BitmapData outData(target, region.getX(), region.getY(), width, region.getHeight(),
                                    juce::Image::BitmapData::writeOnly);
    const auto outChannels = channelOffsets(target.getFormat());
    const bool hasAlpha = target.getFormat() == juce::Image::ARGB;
    for (int y = 0; y < region.getHeight(); ++y)
    {
        const auto& t = rows[(std::size_t)y];
        auto* pixel = outData.getLinePointer(y);
        for (int x = 0; x < width; ++x)
        {
            float r = 0, g = 0, b = 0;
            const auto* column =
                filtered.data() + (std::size_t)(t.first - rowFirst) * (std::size_t)width * 3 + 3 * x;
            for (const auto w : t.weights)
            {
                r += w * column[0];
                g += w * column[1];
                b += w * column[2];
                column += (std::size_t)width * 3;
            }
            pixel[outChannels[0]] = toByte(r);
            pixel[outChannels[1]] = toByte(g);
            pixel[outChannels[2]] = toByte(b);
            if (hasAlpha)
                pixel[juce::PixelARGB::indexA] = 255;
            pixel += outData.pixelStride;
        }
    }
}

void copyPixels(const juce::Image& source, juce::Image& target, juce::Rectangle<int> region)
{
    region = region.getIntersection(source.getBounds()).getIntersection(target.getBounds());
    if (region.isEmpty())
        return;
    const juce::Image::BitmapData in(source, region.getX(), region.getY(), region.getWidth(),
                                     region.getHeight());
    juce::Image::BitmapData out(target, region.getX(), region.getY(), region.getWidth(), region.getHeight(),
                                juce::Image::BitmapData::readWrite);
    if (source.getFormat() == target.getFormat())
    {
        for (int y = 0; y < region.getHeight(); ++y)
            std::memcpy(out.getLinePointer(y), in.getLinePointer(y),
                        (std::size_t)(region.getWidth() * in.pixelStride));
        return;
    }
    for (int y = 0; y < region.getHeight(); ++y)
        for (int x = 0; x < region.getWidth(); ++x)
            out.setPixelColour(x, y, in.getPixelColour(x, y));
}

} // namespace qo::gui::porzellan
