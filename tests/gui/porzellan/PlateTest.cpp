#include "gui/porzellan/Plate.h"
#include "gui/porzellan/LanczosResampler.h"
#include "tests/gui/GuiTestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

using qo::gui::porzellan::LanczosResampler;
using qo::gui::porzellan::Plate;

namespace
{

const juce::Colour unlit(0xFF204060);
const juce::Colour lit(0xFFE0C080);

juce::Image solid(int w, int h, juce::Colour colour, juce::Image::PixelFormat format = juce::Image::RGB)
{
    juce::Image image(format, w, h, false, juce::SoftwareImageType());
    image.clear(image.getBounds(), colour);
    return image;
}

// Paints the face over a logical area of w × h through a context whose physical pixels are
// scale times as many.
juce::Image paint(Plate& plate, int w, int h, float scale = 1.0f)
{
    juce::Image image(juce::Image::ARGB, std::max(1, (int)std::ceil((float)w * scale)),
                      std::max(1, (int)std::ceil((float)h * scale)), true, juce::SoftwareImageType());
    juce::Graphics g(image);
    g.addTransform(juce::AffineTransform::scale(scale));
    plate.paintFace(g, {0, 0, w, h});
    return image;
}

std::vector<juce::Rectangle<int>> sorted(std::vector<juce::Rectangle<int>> sizes)
{
    std::sort(sizes.begin(), sizes.end(),
              [](const auto& a, const auto& b) { return a.getWidth() < b.getWidth(); });
    return sizes;
}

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
    Plate plate{solid(200, 150, unlit), solid(200, 150, lit), {100.0f, 75.0f}};
};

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
        Plate plate(solid(200, 150, unlit), solid(200, 150, lit), {100.0f, 75.0f});
        const auto image = paint(plate, c.w, c.h, c.scale);
        EXPECT_EQ(plate.cachedSizes(), std::vector<juce::Rectangle<int>>{c.slot}) << "scale " << c.scale;
        EXPECT_TRUE(allPixels(image, image.getBounds().reduced(2), unlit)) << "scale " << c.scale;
    }
}

TEST_F(SyntheticPlate, TwoSizesStayCachedAndAThirdReplacesTheLeastRecentlyUsed)
{
    const auto holds = [&](std::vector<juce::Rectangle<int>> sizes)
    { return qo::test::pumpUntil([&] { return sorted(plate.cachedSizes()) == sizes; }); };
    paint(plate, 640, 496, 1.0f);
    paint(plate, 640, 496, 2.0f); // a second display's scale
    ASSERT_TRUE(holds({{640, 496}, {1280, 992}}));

    // Alternating between the two needs no new slot.
    for (const float scale : {2.0f, 1.0f, 2.0f, 1.0f})
        paint(plate, 640, 496, scale);
    EXPECT_EQ(sorted(plate.cachedSizes()), (std::vector<juce::Rectangle<int>>{{640, 496}, {1280, 992}}));

    // The 2× slot, built last but used less recently, gives way.
    paint(plate, 800, 620, 1.0f);
    EXPECT_TRUE(holds({{640, 496}, {800, 620}}));
}

TEST_F(SyntheticPlate, WhileTheSizeKeepsChangingAStretchedCopyStandsIn)
{
    int rebuilds = 0;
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
        const juce::Rectangle<int> inside = juce::Rectangle<int>(20, 20, 30, 20).reduced(4) * k;
        const juce::Rectangle<int> outside{4 * k, 4 * k, 10 * k, 10 * k};

        EXPECT_TRUE(allPixels(paint(fresh, width, width * 3 / 4), inside, unlit)) << width;
        for (const bool on : {true, false, true})
        {
            fresh.findStateBox("a")->on = on;
            const auto image = paint(fresh, width, width * 3 / 4);
            EXPECT_TRUE(allPixels(image, inside, on ? lit : unlit)) << width << (on ? " on" : " off");
            EXPECT_TRUE(allPixels(image, outside, unlit)) << width;
            EXPECT_EQ(fresh.getComposite().getPixelAt(50, 50), on ? lit : unlit);
        }
    }
}

TEST_F(SyntheticPlate, ABoxWithoutPixelsNeverChangesThePicture)
{
    plate.setStateBox("flat", {50, 50, 0, 10});
    plate.setStateBox("beyond", {120, 10, 20, 10});
    for (const char* id : {"flat", "beyond"})
    {
        ASSERT_NE(plate.findStateBox(id), nullptr);
        EXPECT_TRUE(plate.findStateBox(id)->pixelRect.isEmpty()) << id;
        plate.findStateBox(id)->on = true;
    }
    const auto image = paint(plate, 200, 150);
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
    EXPECT_TRUE(plate.findStateBox("a")->on);
    const auto image = paint(plate, 200, 150);
    EXPECT_TRUE(allPixels(image, {120, 80, 20, 20}, lit, 0));
}

TEST(PlateMissing, WithoutPlatesThePanelIsPlainMintAndBoxesDoNothing)
{
    const juce::Colour mint(Plate::missingPlateColour);
    EXPECT_EQ(mint.getARGB(), 0xFFB9E3D4u);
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
    juce::Random random(7);
    auto source = solid(37, 23, {});
    for (int y = 0; y < 23; ++y)
        for (int x = 0; x < 37; ++x)
            source.setPixelAt(x, y, juce::Colour((juce::uint32)random.nextInt() | 0xFF000000u));
    auto target = solid(37, 23, juce::Colours::black, juce::Image::ARGB);
    LanczosResampler::resample(source, target);
    for (int y = 0; y < 23; ++y)
        for (int x = 0; x < 37; ++x)
            ASSERT_EQ(target.getPixelAt(x, y), source.getPixelAt(x, y)) << x << ", " << y;
}

TEST(LanczosResampling, AFlatPictureStaysFlatAtAnySize)
{
    const auto source = solid(300, 200, juce::Colour(0xFF336699));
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
    auto target = solid(100, 25, juce::Colours::grey);
    LanczosResampler::resample(source, target);
    for (int y = 0; y < 25; ++y)
    {
        int between = 0;
        for (int x = 0; x < 100; ++x)
        {
            const auto v = target.getPixelAt(x, y).getRed();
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
    EXPECT_EQ(target.getPixelAt(9, 9), unlit);
    EXPECT_EQ(target.getPixelAt(30, 30), unlit);
}

} // namespace
