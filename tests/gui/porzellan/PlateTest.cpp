/*
 * Checks how a plate caches its picture per size, shows its state boxes and copes with missing
 * images, and checks the Lanczos resampler by itself. The synthetic plates are two flat colours,
 * so a pixel's colour tells which of the two pictures it came from. Plate tests paint into a
 * software image, then read back its pixels or the list of cached sizes; a second size joins that
 * list only after events have been pumped. Resampler tests call the filter directly, and the last
 * one holds it against a plain reference written here, using the real photograph.
 */
#include "gui/porzellan/Plate.h"
#include "gui/porzellan/LanczosResampler.h"
#include "gui/porzellan/LayoutAssets.h"
#include "tests/gui/GuiTestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

using qo::gui::porzellan::LanczosResampler;
using qo::gui::porzellan::Plate;

namespace
{

const juce::Colour unlit(0xFF204060);
const juce::Colour lit(0xFFE0C080);

juce::Image solid(int w, int h, juce::Colour colour, juce::Image::PixelFormat format = juce::Image::RGB)
{
    // The image starts uninitialised (the false argument), so the clear on the next line is what
    // defines its pixels.
    juce::Image image(format, w, h, false, juce::SoftwareImageType());
    image.clear(image.getBounds(), colour);
    return image;
}

// Paints the face over a logical area of w × h through a context whose physical pixels are
// scale times as many.
// The three-lobe Lanczos filter written out plainly, one output pixel at a time: what the panel's
// pictures were made with before the resampler was made fast, and must stay byte for byte.
void referenceResample(const juce::Image& source, juce::Image& target, juce::Rectangle<int> region)
{
    // The source pixels that feed one output pixel along one axis: weights[k] belongs to source
    // index first + k.
    struct Taps
    {
        int first = 0;
        std::vector<float> weights;
    };
    const auto axis = [](int sourceLength, int outputLength, int from, int to)
    {
        std::vector<Taps> taps((std::size_t)(to - from));
        // Source pixels per output pixel: 2 when 200 shrink to 100, 0.5 when 100 grow to 200.
        const double ratio = (double)sourceLength / (double)outputLength;
        // Shrinking widens the filter by the ratio so that it averages over all the source it
        // skips; enlarging keeps it at three source pixels each side.
        const double spread = std::max(ratio, 1.0);
        for (int i = from; i < to; ++i)
        {
            // Pixel centres lie at half positions in both pictures. For 200 to 100 and i = 10 the
            // centre is 21 and the spread 2, which gives first = floor(15.5) = 15 and end =
            // floor(27.5) = 27: twelve taps. At i = 0 the centre is 1 and the range is cut to
            // 0..7, seven taps.
            const double centre = ((double)i + 0.5) * ratio;
            const int first = std::max(0, (int)std::floor(centre - 3.0 * spread + 0.5));
            const int end = std::min(sourceLength, (int)std::floor(centre + 3.0 * spread + 0.5));
            auto& t = taps[(std::size_t)(i - from)];
            t.first = first;
            double sum = 0.0;
            for (int j = first; j < end; ++j)
            {
                const auto w = LanczosResampler::weight(std::abs(((double)j + 0.5 - centre) / spread));
                t.weights.push_back(w);
                sum += w;
            }
            // Dividing by the sum makes the weights add up to one even where the picture's edge
            // cut taps off; without it flat areas would change brightness. The sum and the
            // division are in double and narrowed last, and byte equality depends on that
            // rounding.
            if (sum != 0.0)
                for (auto& w : t.weights)
                    w = (float)(w / sum);
        }
        return taps;
    };
    const auto columns = axis(source.getWidth(), target.getWidth(), region.getX(), region.getRight());
    const auto rows = axis(source.getHeight(), target.getHeight(), region.getY(), region.getBottom());
    // Neither end of the tap range moves back from one output row to the next, so the first and
    // last rows bound all the source rows needed. The region must not be empty, since front() and
    // back() need an element.
    const int rowFirst = rows.front().first;
    const int rowEnd = rows.back().first + (int)rows.back().weights.size();
    const int width = region.getWidth();
    const juce::Image::BitmapData in(source, juce::Image::BitmapData::readOnly);
    // Holds the horizontally filtered rows, three floats per pixel, neither rounded nor clamped,
    // so that rounding to bytes happens once, after the vertical pass.
    std::vector<float> filtered((std::size_t)(rowEnd - rowFirst) * (std::size_t)width * 3);
    for (int y = rowFirst; y < rowEnd; ++y)
        for (int x = 0; x < width; ++x)
        {
            const auto& t = columns[(std::size_t)x];
            float r = 0, g = 0, b = 0;
            for (size_t k = 0; k < t.weights.size(); ++k)
            {
                const auto c = in.getPixelColour(t.first + (int)k, y);
                r += t.weights[k] * c.getRed();
                g += t.weights[k] * c.getGreen();
                b += t.weights[k] * c.getBlue();
            }
            auto* out =
                filtered.data() + ((std::size_t)(y - rowFirst) * (std::size_t)width + (std::size_t)x) * 3;
            out[0] = r;
            out[1] = g;
            out[2] = b;
        }
    // The filter's negative lobes can push a sum below 0 or above 255 next to a hard edge, so the
    // value is clamped before the cast, which would otherwise wrap.
    const auto toByte = [](float v) { return (juce::uint8)juce::jlimit(0, 255, (int)std::lround(v)); };
    for (int y = 0; y < region.getHeight(); ++y)
        for (int x = 0; x < width; ++x)
        {
            const auto& t = rows[(std::size_t)y];
            float r = 0, g = 0, b = 0;
            for (size_t k = 0; k < t.weights.size(); ++k)
            {
                const auto* c =
                    filtered.data() +
                    ((std::size_t)(t.first + (int)k - rowFirst) * (std::size_t)width + (std::size_t)x) * 3;
                r += t.weights[k] * c[0];
                g += t.weights[k] * c[1];
                b += t.weights[k] * c[2];
            }
            target.setPixelAt(region.getX() + x, region.getY() + y,
                              juce::Colour(toByte(r), toByte(g), toByte(b)));
        }
}

// The first pixel at which two pictures differ, or "" when every pixel matches.
std::string firstDifference(const juce::Image& a, const juce::Image& b)
{
    // Walks rows from the top, each from the left, within the bounds of the first picture; both
    // are taken to have the same size.
    for (int y = 0; y < a.getHeight(); ++y)
        for (int x = 0; x < a.getWidth(); ++x)
            if (a.getPixelAt(x, y) != b.getPixelAt(x, y))
                return std::to_string(x) + ", " + std::to_string(y) + ": " +
                       a.getPixelAt(x, y).toString().toStdString() + " against " +
                       b.getPixelAt(x, y).toString().toStdString();
    return {};
}

// Paints the face over a logical area of w × h into a transparent image of scale times as many
// pixels, rounded up and at least one. The transform is how the plate learns the physical scale:
// 20 × 15 at scale 10 gives a 200 × 150 image while the plate is still asked for 20 × 15.
juce::Image paint(Plate& plate, int w, int h, float scale = 1.0f)
{
    juce::Image image(juce::Image::ARGB, std::max(1, (int)std::ceil((float)w * scale)),
                      std::max(1, (int)std::ceil((float)h * scale)), true, juce::SoftwareImageType());
    juce::Graphics g(image);
    g.addTransform(juce::AffineTransform::scale(scale));
    plate.paintFace(g, {0, 0, w, h});
    return image;
}

// Puts sizes in order of width, so comparisons don't depend on which slot holds which size.
// Expected lists must therefore be written narrowest first.
std::vector<juce::Rectangle<int>> sorted(std::vector<juce::Rectangle<int>> sizes)
{
    std::sort(sizes.begin(), sizes.end(),
              [](const auto& a, const auto& b) { return a.getWidth() < b.getWidth(); });
    return sizes;
}

// The default tolerance of 1 absorbs rounding from resampling; exact copies are checked with 0. An
// empty area passes.
bool allPixels(const juce::Image& image, juce::Rectangle<int> area, juce::Colour colour, int tolerance = 1)
{
    for (int y = area.getY(); y < area.getBottom(); ++y)
        for (int x = area.getX(); x < area.getRight(); ++x)
            if (qo::test::colourDistance(image.getPixelAt(x, y), colour) > tolerance)
                return false;
    return true;
}

// Plates of 200 × 150 pixels for a design of 100 × 75: two plate pixels per design unit, as
// the shipped photographs have.
class SyntheticPlate : public testing::Test
{
protected:
    // GoogleTest builds the fixture anew for each test, so the cache starts empty and the first
    // size painted is built at once.
    Plate plate{solid(200, 150, unlit), solid(200, 150, lit), {100.0f, 75.0f}};
};

// Scale 10 is held at 8, so 20 × 15 caches 160 × 120, the same as scale 8 itself; scale 0.1 is
// held at 0.25, so 400 × 300 caches 100 × 75. Scale 2 lies between and passes through unchanged.
TEST(PlateCache, PhysicalPixelScaleIsHeldBetweenAQuarterAndEight)
{
    struct Case
    {
        float scale;
        int w, h;
        juce::Rectangle<int> slot;
    };
    for (const auto& c : {Case{10.0f, 20, 15, {160, 120}}, Case{8.0f, 20, 15, {160, 120}},
                          Case{0.1f, 400, 300, {100, 75}}, Case{2.0f, 40, 30, {80, 60}}})
    {
        // A new plate for each case, because a plate that already has a slot would put off
        // building the next size.
        Plate plate(solid(200, 150, unlit), solid(200, 150, lit), {100.0f, 75.0f});
        const auto image = paint(plate, c.w, c.h, c.scale);
        EXPECT_EQ(plate.cachedSizes(), std::vector<juce::Rectangle<int>>{c.slot}) << "scale " << c.scale;
        EXPECT_TRUE(allPixels(image, image.getBounds().reduced(2), unlit)) << "scale " << c.scale;
    }
}

TEST_F(SyntheticPlate, TwoSizesStayCachedAndAThirdReplacesTheLeastRecentlyUsed)
{
    // Pumps until the cache holds exactly these sizes, as a size after the first is not built
    // inside paint.
    const auto holds = [&](std::vector<juce::Rectangle<int>> sizes)
    { return qo::test::pumpUntil([&] { return sorted(plate.cachedSizes()) == sizes; }); };
    paint(plate, 640, 496, 1.0f);
    paint(plate, 640, 496, 2.0f); // a second display's scale
    ASSERT_TRUE(holds({{640, 496}, {1280, 992}}));

    // Alternating between the two needs no new slot.
    for (const float scale : {2.0f, 1.0f, 2.0f, 1.0f})
        paint(plate, 640, 496, scale);
    // The last of the alternating paints was at scale 1, which leaves 1280 × 992 as the slot used
    // longer ago.
    EXPECT_EQ(sorted(plate.cachedSizes()), (std::vector<juce::Rectangle<int>>{{640, 496}, {1280, 992}}));

    // The 2× slot, built last but used less recently, gives way.
    paint(plate, 800, 620, 1.0f);
    EXPECT_TRUE(holds({{640, 496}, {800, 620}}));
}

TEST_F(SyntheticPlate, WhileTheSizeKeepsChangingAStretchedCopyStandsIn)
{
    int rebuilds = 0;
    // Set before the first paint, so the count of one at the end also shows that the immediate
    // first build does not call it; only the deferred build does.
    plate.onRebuilt = [&] { ++rebuilds; };
    paint(plate, 100, 75);
    const auto stretched = paint(plate, 120, 90);
    EXPECT_EQ(plate.cachedSizes().size(), 1u) << "no resampling while resizing";
    EXPECT_TRUE(allPixels(stretched, stretched.getBounds().reduced(2), unlit));
    ASSERT_TRUE(qo::test::pumpUntil([&] { return plate.cachedSizes().size() == 2; }));
    EXPECT_EQ(rebuilds, 1) << "the settled size is built once, and what shows the plate repaints";
}

TEST_F(SyntheticPlate, ABoxShowsTheLitPlateWhileOnAndTheUnlitOneWhileOff)
{
    // At 100 × 75 the slot is resampled from the composite; at 200 × 150 it is a copy of it.
    for (const int width : {100, 200})
    {
        Plate fresh(solid(200, 150, unlit), solid(200, 150, lit), {100.0f, 75.0f});
        fresh.setStateBox("a", {20, 20, 30, 20});
        const auto k = width / 100;
        // Four design units in from the box's edge. At width 100 the filter reaches three output
        // pixels each way, so these pixels take nothing from across the edge. Width 200 doubles
        // the rectangle to {48, 48, 44, 24}.
        const juce::Rectangle<int> inside = juce::Rectangle<int>(20, 20, 30, 20).reduced(4) * k;
        const juce::Rectangle<int> outside{4 * k, 4 * k, 10 * k, 10 * k};

        EXPECT_TRUE(allPixels(paint(fresh, width, width * 3 / 4), inside, unlit)) << width;
        for (const bool on : {true, false, true})
        {
            // The flag is set directly on the box and nothing else is called: the next paint has
            // to notice it. Going on, off and on again also covers restoring the unlit pixels.
            fresh.findStateBox("a")->on = on;
            const auto image = paint(fresh, width, width * 3 / 4);
            EXPECT_TRUE(allPixels(image, inside, on ? lit : unlit)) << width << (on ? " on" : " off");
            EXPECT_TRUE(allPixels(image, outside, unlit)) << width;
            // The composite is in plate pixels, two per design unit, so the box covers 40 to 100
            // across and 40 to 80 down, and (50, 50) is inside it at either paint width.
            EXPECT_EQ(fresh.getComposite().getPixelAt(50, 50), on ? lit : unlit);
        }
    }
}

TEST_F(SyntheticPlate, ABoxWithoutPixelsNeverChangesThePicture)
{
    plate.setStateBox("flat", {50, 50, 0, 10});
    // Starts at x 120 on a design 100 wide, so no part of it falls on the plate.
    plate.setStateBox("beyond", {120, 10, 20, 10});
    for (const char* id : {"flat", "beyond"})
    {
        ASSERT_NE(plate.findStateBox(id), nullptr);
        EXPECT_TRUE(plate.findStateBox(id)->pixelRect.isEmpty()) << id;
        plate.findStateBox(id)->on = true;
    }
    const auto image = paint(plate, 200, 150);
    // Painting at the plate's own 200 × 150 is a copy, which is why no tolerance is needed.
    EXPECT_TRUE(allPixels(image, image.getBounds(), unlit, 0));
    EXPECT_TRUE(allPixels(plate.getComposite(), plate.getComposite().getBounds(), unlit, 0));
    EXPECT_TRUE(plate.findStateBox("flat")->on);
}

TEST_F(SyntheticPlate, SettingAnExistingBoxAgainPatchesItsNewPlaceAtTheNextPaint)
{
    plate.setStateBox("a", {10, 10, 10, 10});
    plate.findStateBox("a")->on = true;
    paint(plate, 200, 150);
    plate.setStateBox("a", {60, 40, 10, 10});
    // Setting the box again moves it but keeps its on flag, so the new place has to be lit without
    // a further switch.
    EXPECT_TRUE(plate.findStateBox("a")->on);
    const auto image = paint(plate, 200, 150);
    // Design {60, 40, 10, 10} at two pixels per unit.
    EXPECT_TRUE(allPixels(image, {120, 80, 20, 20}, lit, 0));
}

TEST(PlateMissing, WithoutPlatesThePanelIsPlainMintAndBoxesDoNothing)
{
    const juce::Colour mint(Plate::missingPlateColour);
    EXPECT_EQ(mint.getARGB(), 0xFFB9E3D4u);
    // Both images are null here. The box is still registered, or the lookup below would return
    // null.
    Plate none({}, {}, {801.0f, 621.0f});
    none.setStateBox("power", {32, 572, 20, 24});
    none.findStateBox("power")->on = true;
    const auto image = paint(none, 64, 50);
    EXPECT_TRUE(allPixels(image, image.getBounds(), mint, 0));

    // With the lit plate missing the unlit one shows, boxes and all.
    Plate half(solid(200, 150, unlit), {}, {100.0f, 75.0f});
    half.setStateBox("a", {20, 20, 30, 20});
    half.findStateBox("a")->on = true;
    const auto unlitOnly = paint(half, 100, 75);
    EXPECT_TRUE(allPixels(unlitOnly, unlitOnly.getBounds(), unlit));
}

TEST(LanczosResampling, SameSizeCopiesEveryPixel)
{
    // The fixed seed makes the same picture on each run.
    juce::Random random(7);
    auto source = solid(37, 23, {});
    for (int y = 0; y < 23; ++y)
        for (int x = 0; x < 37; ++x)
            source.setPixelAt(x, y, juce::Colour((juce::uint32)random.nextInt() | 0xFF000000u));
    // An ARGB target for an RGB source: the copy has to carry over the colours between formats and
    // leave alpha at 255.
    auto target = solid(37, 23, juce::Colours::black, juce::Image::ARGB);
    LanczosResampler::resample(source, target);
    for (int y = 0; y < 23; ++y)
        for (int x = 0; x < 37; ++x)
            ASSERT_EQ(target.getPixelAt(x, y), source.getPixelAt(x, y)) << x << ", " << y;
}

TEST(LanczosResampling, AFlatPictureStaysFlatAtAnySize)
{
    const auto source = solid(300, 200, juce::Colour(0xFF336699));
    // Shrinks both axes, enlarges both, shrinks only the height, and reduces everything to one
    // pixel, where the filter would reach 900 source columns each way and is cut to the 300 there
    // are.
    for (const auto& size : {juce::Point<int>(77, 53), {640, 401}, {300, 1}, {1, 1}})
    {
        auto target = solid(size.x, size.y, juce::Colours::black);
        LanczosResampler::resample(source, target);
        EXPECT_TRUE(allPixels(target, target.getBounds(), juce::Colour(0xFF336699), 0)) << size.toString();
    }
}

TEST(LanczosResampling, AShrunkHardEdgeStaysSharp)
{
    auto source = solid(400, 100, juce::Colours::black);
    source.clear({200, 0, 200, 100}, juce::Colours::white);
    // Grey lies outside both limits below, so a pixel left unwritten fails.
    auto target = solid(100, 25, juce::Colours::grey);
    LanczosResampler::resample(source, target);
    for (int y = 0; y < 25; ++y)
    {
        int between = 0;
        for (int x = 0; x < 100; ++x)
        {
            const auto v = target.getPixelAt(x, y).getRed();
            // The edge falls at output x 50 and the filter reaches three output pixels, 12 source
            // pixels, so only x 47 to 52 see both colours. Of those, at most four may be visibly
            // grey.
            between += v > 8 && v < 247 ? 1 : 0;
            if (x < 46)
            {
                ASSERT_LE(v, 8) << x << ", " << y;
            }
            if (x >= 54)
            {
                ASSERT_GE(v, 247) << x << ", " << y;
            }
        }
        EXPECT_LE(between, 4) << "row " << y;
    }
}

TEST(LanczosResampling, ARegionLeavesTheRestOfTheTargetAlone)
{
    const auto source = solid(200, 150, lit);
    auto target = solid(100, 75, unlit);
    LanczosResampler::resample(source, target, {10, 10, 20, 20});
    EXPECT_TRUE(allPixels(target, {10, 10, 20, 20}, lit, 0));
    // The region covers 10 to 29 on both axes, so these two are the nearest pixels diagonally
    // outside it.
    EXPECT_EQ(target.getPixelAt(9, 9), unlit);
    EXPECT_EQ(target.getPixelAt(30, 30), unlit);
}

TEST(LanczosResampling, ThePanelPhotographAtEveryWindowSizeIsTheFilterByteForByte)
{
    // The unlit photograph converted as the plate converts it, to every size a window takes,
    // and the parts a lit state box re-resamples.
    const auto photograph = qo::gui::porzellan::loadLayoutAssets().plate0;
    ASSERT_TRUE(photograph.isValid());
    const auto rgb = photograph.convertedToFormat(juce::Image::RGB);
    for (const auto& size : {juce::Point<int>(480, 372), {640, 496}, {960, 744}, {1280, 992}, {2560, 1984}})
    {
        auto fast = solid(size.x, size.y, juce::Colours::black);
        auto plain = solid(size.x, size.y, juce::Colours::black);
        LanczosResampler::resample(rgb, fast);
        referenceResample(rgb, plain, plain.getBounds());
        EXPECT_EQ(firstDifference(fast, plain), "") << size.toString();

        // Offsets that don't line up with the picture: at 480 × 372 this is x 160, y 74, 68 wide
        // and 9 high.
        const juce::Rectangle<int> part(size.x / 3, size.y / 5, size.x / 7, 9);
        // Both targets start black and are compared whole, so a write outside the part also shows
        // as a difference.
        auto fastPart = solid(size.x, size.y, juce::Colours::black, juce::Image::ARGB);
        auto plainPart = solid(size.x, size.y, juce::Colours::black, juce::Image::ARGB);
        LanczosResampler::resample(rgb, fastPart, part);
        referenceResample(rgb, plainPart, part);
        EXPECT_EQ(firstDifference(fastPart, plainPart), "") << size.toString() << " in " << part.toString();
    }
}

} // namespace
