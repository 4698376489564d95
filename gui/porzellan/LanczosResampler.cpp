#include "gui/porzellan/LanczosResampler.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <memory>
#include <mutex>
#include <utility>
#include <vector>

// Defining QO_LANCZOS_SSE2 as 0 builds the portable row pass on x86-64 too.
#ifndef QO_LANCZOS_SSE2
#if defined(__SSE2__) || defined(_M_X64)
#define QO_LANCZOS_SSE2 1
#else
#define QO_LANCZOS_SSE2 0
#endif
#endif
#if QO_LANCZOS_SSE2
#include <emmintrin.h>
#endif

namespace qo::gui::porzellan
{

namespace
{
constexpr int lobes = 3;

// The source samples and weights of every output index of one axis, laid out flat.
struct AxisTaps
{
    std::vector<int> first, count, offset;
    std::vector<float> weights;
};

AxisTaps computeTaps(int sourceLength, int outputLength)
{
    AxisTaps taps;
    taps.first.resize((std::size_t)outputLength);
    taps.count.resize((std::size_t)outputLength);
    taps.offset.resize((std::size_t)outputLength);
    const double ratio = (double)sourceLength / (double)outputLength;
    const double spread = std::max(ratio, 1.0);
    std::vector<double> raw;
    for (int i = 0; i < outputLength; ++i)
    {
        const double centre = ((double)i + 0.5) * ratio;
        const int first = std::max(0, (int)std::floor(centre - lobes * spread + 0.5));
        const int end = std::min(sourceLength, (int)std::floor(centre + lobes * spread + 0.5));
        raw.clear();
        double sum = 0.0;
        for (int j = first; j < end; ++j)
        {
            // Summed as the floats they are, divided in double: the weights as the filter defines them.
            const auto w = LanczosResampler::weight(std::abs(((double)j + 0.5 - centre) / spread));
            raw.push_back(w);
            sum += w;
        }
        taps.first[(std::size_t)i] = first;
        taps.count[(std::size_t)i] = (int)raw.size();
        taps.offset[(std::size_t)i] = (int)taps.weights.size();
        for (const auto w : raw)
            taps.weights.push_back(sum != 0.0 ? (float)(w / sum) : (float)w);
    }
    return taps;
}

// The taps of an axis, computed once per pair of lengths: a window keeps coming back to the same
// few sizes, and the state boxes re-resample small parts of them.
std::shared_ptr<const AxisTaps> axisTaps(int sourceLength, int outputLength)
{
    static std::mutex lock;
    static std::vector<std::pair<std::pair<int, int>, std::shared_ptr<const AxisTaps>>> cache;
    constexpr std::size_t cacheSize = 8;
    const auto key = std::make_pair(sourceLength, outputLength);
    {
        const std::lock_guard<std::mutex> hold(lock);
        for (auto entry = cache.begin(); entry != cache.end(); ++entry)
            if (entry->first == key)
            {
                auto found = entry->second;
                cache.erase(entry);
                cache.emplace_back(key, found);
                return found;
            }
    }
    auto computed = std::make_shared<const AxisTaps>(computeTaps(sourceLength, outputLength));
    const std::lock_guard<std::mutex> hold(lock);
    if (cache.size() >= cacheSize)
        cache.erase(cache.begin());
    cache.emplace_back(key, computed);
    return computed;
}

std::array<int, 3> channelOffsets(juce::Image::PixelFormat format)
{
    if (format == juce::Image::RGB)
        return {juce::PixelRGB::indexR, juce::PixelRGB::indexG, juce::PixelRGB::indexB};
    return {juce::PixelARGB::indexR, juce::PixelARGB::indexG, juce::PixelARGB::indexB};
}

// The nearest byte, halves away from zero, as std::lround and a clamp give it, without the call:
// v + 0.5 is exact in double for every float up to 255.
juce::uint8 toByte(float v)
{
    if (!(v >= 0.0f))
        return 0;
    if (v >= 255.0f)
        return 255;
    return (juce::uint8)(int)((double)v + 0.5);
}

// One output pixel of the row pass: the weighted sum of n pixels of four floats (r, g, b, 0),
// stored as three floats at out (the fourth lane spills onto the next pixel, which overwrites it).
// Each channel is summed in tap order, in single precision, so the vector version gives the same
// bits as the portable one.
inline void weighPixels(const float* pixels, const float* weights, int n, float* out)
{
#if QO_LANCZOS_SSE2
    __m128 sum = _mm_setzero_ps();
    for (int k = 0; k < n; ++k)
        sum = _mm_add_ps(sum, _mm_mul_ps(_mm_set1_ps(weights[k]), _mm_loadu_ps(pixels + 4 * k)));
    _mm_storeu_ps(out, sum);
#else
    float r = 0, g = 0, b = 0;
    for (int k = 0; k < n; ++k)
    {
        r += weights[k] * pixels[4 * k];
        g += weights[k] * pixels[4 * k + 1];
        b += weights[k] * pixels[4 * k + 2];
    }
    out[0] = r;
    out[1] = g;
    out[2] = b;
#endif
}

// toByte for a whole row of sums, four at a time: the same double sum and truncation, the
// clamp done by saturating packs (a NaN truncates to the lowest integer, which packs to 0).
inline void toBytes(const float* sums, juce::uint8* bytes, std::size_t n)
{
    std::size_t i = 0;
#if QO_LANCZOS_SSE2
    const __m128 top = _mm_set1_ps(255.0f);
    const __m128d half = _mm_set1_pd(0.5);
    for (; i + 4 <= n; i += 4)
    {
        // minps answers its second operand when one is NaN, so a NaN stays one.
        const __m128 v = _mm_min_ps(top, _mm_loadu_ps(sums + i));
        const __m128d low = _mm_add_pd(_mm_cvtps_pd(v), half);
        const __m128d high = _mm_add_pd(_mm_cvtps_pd(_mm_movehl_ps(v, v)), half);
        const __m128i ints = _mm_unpacklo_epi64(_mm_cvttpd_epi32(low), _mm_cvttpd_epi32(high));
        const __m128i shorts = _mm_packs_epi32(ints, ints);
        const int four = _mm_cvtsi128_si32(_mm_packus_epi16(shorts, shorts));
        std::memcpy(bytes + i, &four, 4);
    }
#endif
    for (; i < n; ++i)
        bytes[i] = toByte(sums[i]);
}

// sum[i] += w · row[i] for a whole filtered row: a plain loop the compiler vectorises, each
// element still summed in tap order.
inline void accumulate(float* sum, const float* row, float w, std::size_t n)
{
    for (std::size_t i = 0; i < n; ++i)
        sum[i] += w * row[i];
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
    const auto columnTaps = axisTaps(sw, target.getWidth());
    const auto rowTaps = axisTaps(sh, target.getHeight());
    const auto& columns = *columnTaps;
    const auto& rows = *rowTaps;
    const int left = region.getX(), top = region.getY();
    const int width = region.getWidth(), height = region.getHeight();

    int rowFirst = sh, rowEnd = 0;
    for (int y = top; y < top + height; ++y)
    {
        rowFirst = std::min(rowFirst, rows.first[(std::size_t)y]);
        rowEnd = std::max(rowEnd, rows.first[(std::size_t)y] + rows.count[(std::size_t)y]);
    }
    if (rowEnd <= rowFirst)
        return;
    int columnFirst = sw, columnEnd = 0;
    for (int x = left; x < left + width; ++x)
    {
        columnFirst = std::min(columnFirst, columns.first[(std::size_t)x]);
        columnEnd = std::max(columnEnd, columns.first[(std::size_t)x] + columns.count[(std::size_t)x]);
    }

    const juce::Image::BitmapData in(source, juce::Image::BitmapData::readOnly);
    const auto inChannels = channelOffsets(source.getFormat());
    const auto rowFloats = (std::size_t)width * 3;

    // Rows first: only the source rows the wanted output rows reach. Each source row is turned
    // into floats once (four per pixel, so that a pixel is one vector) instead of once per tap.
    // Every element is written before it is read, so the buffer starts uncleared.
    const std::unique_ptr<float[]> filtered(new float[(std::size_t)(rowEnd - rowFirst) * rowFloats + 1]);
    std::vector<float> line((std::size_t)std::max(0, columnEnd - columnFirst) * 4);
    for (int y = rowFirst; y < rowEnd; ++y)
    {
        const auto* pixel = in.getLinePointer(y) + columnFirst * in.pixelStride;
        for (std::size_t i = 0; i < line.size(); i += 4, pixel += in.pixelStride)
        {
            line[i] = pixel[inChannels[0]];
            line[i + 1] = pixel[inChannels[1]];
            line[i + 2] = pixel[inChannels[2]];
            line[i + 3] = 0.0f;
        }
        auto* out = filtered.get() + (std::size_t)(y - rowFirst) * rowFloats;
        for (int x = 0; x < width; ++x)
        {
            const auto i = (std::size_t)(left + x);
            weighPixels(line.data() + 4 * (columns.first[i] - columnFirst),
                        columns.weights.data() + columns.offset[i], columns.count[i], out + 3 * x);
        }
    }

    juce::Image::BitmapData outData(target, left, top, width, height, juce::Image::BitmapData::writeOnly);
    const auto outChannels = channelOffsets(target.getFormat());
    const bool hasAlpha = target.getFormat() == juce::Image::ARGB;
    std::vector<float> sum(rowFloats);
    std::vector<juce::uint8> bytes(rowFloats);
    for (int y = 0; y < height; ++y)
    {
        const auto i = (std::size_t)(top + y);
        std::fill(sum.begin(), sum.end(), 0.0f);
        const auto* weights = rows.weights.data() + rows.offset[i];
        for (int k = 0; k < rows.count[i]; ++k)
            accumulate(sum.data(), filtered.get() + (std::size_t)(rows.first[i] + k - rowFirst) * rowFloats,
                       weights[k], rowFloats);
        toBytes(sum.data(), bytes.data(), rowFloats);
        auto* pixel = outData.getLinePointer(y);
        for (int x = 0; x < width; ++x)
        {
            pixel[outChannels[0]] = bytes[3 * (std::size_t)x];
            pixel[outChannels[1]] = bytes[3 * (std::size_t)x + 1];
            pixel[outChannels[2]] = bytes[3 * (std::size_t)x + 2];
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
