/*
 * Checks the blur, the shadows built on blurred shapes, and the knob painter by rendering small
 * images and reading pixels. Exact values are used where the result is certain, such as untouched
 * or empty areas, and ranges or comparisons where blurring and rounding decide. The other theme is
 * caching: repeated drawing must reuse the rendered shadow or mask, and a changed path, scale or
 * value must renew it. Helpers at the top make the images and paint at a chosen scale.
 */
#include "gui/GaussianBlur.h"
#include "gui/ShadowRenderer.h"
#include "gui/porzellan/BlurredMask.h"
#include "gui/porzellan/KnobPainter.h"

#include <gtest/gtest.h>

using qo::gui::ShadowRenderer;
using qo::gui::porzellan::BlurredMask;
using qo::gui::porzellan::Data;
using qo::gui::porzellan::KnobPainter;
using qo::gui::porzellan::KnobSpec;

namespace
{
juce::Image singleChannel(int w, int h)
{
    // Cleared to 0, so only what a test fills in counts towards the sums below.
    return juce::Image(juce::Image::SingleChannel, w, h, true, juce::SoftwareImageType());
}

int valueAt(const juce::Image& image, int x, int y)
{
    // A single-channel image holds nothing but alpha, so that is the pixel's whole value.
    return image.getPixelAt(x, y).getAlpha();
}

int total(const juce::Image& image)
{
    int sum = 0;
    for (int y = 0; y < image.getHeight(); ++y)
        for (int x = 0; x < image.getWidth(); ++x)
            sum += valueAt(image, x, y);
    return sum;
}

juce::Path square(float x, float y, float size)
{
    juce::Path path;
    path.addRectangle(x, y, size, size);
    return path;
}

juce::Image paintAt(float scale, const std::function<void(juce::Graphics&)>& paint)
{
    // The drawing area is 100 by 100 units at every scale; at scale 2 the image has 200 by 200
    // pixels and the transform doubles what is drawn.
    juce::Image image(juce::Image::ARGB, (int)(100 * scale), (int)(100 * scale), true,
                      juce::SoftwareImageType());
    juce::Graphics g(image);
    g.addTransform(juce::AffineTransform::scale(scale));
    paint(g);
    return image;
}
} // namespace

TEST(GaussianBlur, SpreadsSymmetricallyAndKeepsTheMass)
{
    auto image = singleChannel(31, 31);
    // A 5 by 5 block from 13 to 17, centred on pixel 15 of 31, so the blur has room to fade out on
    // all sides.
    image.clear({13, 13, 5, 5}, juce::Colours::white);
    qo::gui::gaussianBlur(image, 2.0f);
    EXPECT_LT(valueAt(image, 15, 15), 255);
    EXPECT_GT(valueAt(image, 15, 15), valueAt(image, 12, 15));
    // Columns 11 and 19 are both 4 from the centre. The next line compares a vertical with a
    // horizontal distance of 4.
    EXPECT_EQ(valueAt(image, 11, 15), valueAt(image, 19, 15));
    EXPECT_EQ(valueAt(image, 15, 11), valueAt(image, 11, 15));
    // Blurring moves brightness around without adding any; 2 percent, 127 of 6375, is allowed for
    // rounding and cut-off tails.
    EXPECT_NEAR(total(image), 25 * 255, 25 * 255 / 50);
}

TEST(GaussianBlur, EdgesFadeAndTinySigmaChangesNothing)
{
    auto image = singleChannel(30, 30);
    image.clear(image.getBounds(), juce::Colours::white);
    // The sum must stay exact here, so the second blur below starts from a still fully white
    // image.
    qo::gui::gaussianBlur(image, 0.04f);
    EXPECT_EQ(total(image), 255 * 900);
    qo::gui::gaussianBlur(image, 2.0f);
    EXPECT_EQ(valueAt(image, 15, 15), 255);
    // Beyond the edge lies nothing: a corner keeps about a quarter.
    EXPECT_NEAR(valueAt(image, 0, 0), 255 / 4 + 18, 20);
}

TEST(ShadowRenderer, RendersOncePerPathAndScale)
{
    ShadowRenderer shadow(juce::Colours::black, 6.0f, {0.0f, 2.0f});
    const auto path = square(30, 30, 40);
    paintAt(1.0f, [&](juce::Graphics& g) { shadow.drawForPath(g, path); });
    paintAt(1.0f, [&](juce::Graphics& g) { shadow.drawForPath(g, path); });
    EXPECT_EQ(shadow.getRenderCount(), 1);
    // The same path at another scale needs a new rendering. The next step keeps the scale and
    // makes the square one unit larger, so each step changes a single thing.
    paintAt(2.0f, [&](juce::Graphics& g) { shadow.drawForPath(g, path); });
    EXPECT_EQ(shadow.getRenderCount(), 2);
    paintAt(2.0f, [&](juce::Graphics& g) { shadow.drawForPath(g, square(30, 30, 41)); });
    EXPECT_EQ(shadow.getRenderCount(), 3);
}

TEST(ShadowRenderer, DropShadowFallsBelowAndInnerShadowStaysInside)
{
    ShadowRenderer drop(juce::Colours::black, 6.0f, {0.0f, 4.0f});
    ShadowRenderer inner(juce::Colours::black, 4.0f, {0.0f, 3.0f}, 0.0f, ShadowRenderer::Kind::Inner);
    const auto path = square(30, 30, 40);
    const auto dropped = paintAt(1.0f, [&](juce::Graphics& g) { drop.drawForPath(g, path); });
    // The square ends at y 70 and the shadow is moved down by 4, so 2 pixels below it must be
    // clearly darker than 3 pixels above its top at 30.
    EXPECT_GT(dropped.getPixelAt(50, 72).getAlpha(), dropped.getPixelAt(50, 27).getAlpha() + 20);
    EXPECT_EQ(dropped.getPixelAt(50, 95).getAlpha(), 0);

    const auto inside = paintAt(1.0f, [&](juce::Graphics& g) { inner.drawForPath(g, path); });
    // Moving an inner shadow down by 3 makes it strong under the top edge and almost nothing at
    // the bottom edge. Nothing may appear outside the square or in its middle.
    EXPECT_GT(inside.getPixelAt(50, 31).getAlpha(), 100);
    EXPECT_LT(inside.getPixelAt(50, 68).getAlpha(), 10);
    EXPECT_EQ(inside.getPixelAt(50, 25).getAlpha(), 0);
    EXPECT_EQ(inside.getPixelAt(50, 50).getAlpha(), 0);
}

TEST(BlurredMask, CoversThePathWithAMarginAtDeviceResolution)
{
    BlurredMask mask;
    mask.build(square(10, 20, 30), 2.0f, 2.0f);
    // Comes to 1 + 6 = 7, so for a square from x 10 to 40 the mask must start near 3 and reach at
    // least 47.
    const auto margin = 2.0f / 2.0f + 3.0f * 2.0f;
    EXPECT_NEAR(mask.originX, 10.0f - margin, 0.5f);
    // At two pixels per unit the doubled origin must be whole, which puts the mask on the pixel
    // grid.
    EXPECT_FLOAT_EQ(mask.originX * 2.0f, std::floor(mask.originX * 2.0f));
    EXPECT_GE(mask.originX + mask.width, 40.0f + margin);
    EXPECT_EQ(mask.image.getWidth(), (int)std::ceil(2.0f * mask.width));
    EXPECT_EQ(valueAt(mask.image, mask.image.getWidth() / 2, mask.image.getHeight() / 2), 255);

    // A requested scale of 12 is limited to 8.
    mask.build(square(0, 0, 5), 1.0f, 12.0f);
    EXPECT_FLOAT_EQ(mask.pixelScale, 8.0f);

    // An empty path still gives a valid image, one transparent pixel.
    mask.build(juce::Path(), 1.0f, 1.0f);
    EXPECT_EQ(mask.image.getWidth() * mask.image.getHeight(), 1);
    EXPECT_EQ(valueAt(mask.image, 0, 0), 0);
}

namespace
{
class KnobPainterTest : public testing::Test
{
protected:
    KnobPainterTest()
    {
        // Design and base sizes equal the 100 by 100 units of paintAt, so coordinates in the tests
        // are the knob's own. The arc colour has blue 160, which the threshold of 100 below
        // detects.
        data = Data::parse(R"({"design": [100, 100], "base": [100, 100],
                               "colors": {"arc": "#FF2060A0", "pointer": "#FFFFFFFF"}})");
        spec.arc_r = 40.0f;
        spec.r0 = 5.0f;
        spec.r1 = 30.0f;
    }

    juce::Image paint(KnobPainter& painter, float value, float scale = 1.0f)
    {
        return paintAt(scale, [&](juce::Graphics& g) { painter.paint(g, value); });
    }

    static bool samePixels(const juce::Image& a, const juce::Image& b)
    {
        // Loops over the size of the first image, so both must have been painted at the same
        // scale.
        for (int y = 0; y < a.getHeight(); ++y)
            for (int x = 0; x < a.getWidth(); ++x)
                if (a.getPixelAt(x, y) != b.getPixelAt(x, y))
                    return false;
        return true;
    }

    Data data;
    KnobSpec spec;
};
} // namespace

TEST_F(KnobPainterTest, ValuesOutsideTheRangeDrawAsItsEnds)
{
    KnobPainter painter(data, spec, {50.0f, 50.0f});
    EXPECT_TRUE(samePixels(paint(painter, -0.2f), paint(painter, 0.0f)));
    EXPECT_TRUE(samePixels(paint(painter, 1.3f), paint(painter, 1.0f)));
}

TEST_F(KnobPainterTest, ArcRunsFromTheOriginToThePointer)
{
    struct Case
    {
        bool bipolar;
        float value;
        bool arcAtLeft, arcAtRight; // 9 and 3 o'clock on the arc's radius
    };
    // A one-sided arc grows clockwise from the lower left, so half way it has passed 9 o'clock but
    // not 3. A bipolar arc starts at the top: nothing at 0.5, only the right side at 1.
    for (const auto& c :
         {Case{false, 0.0f, false, false}, Case{false, 1.0f, true, true}, Case{false, 0.5f, true, false},
          Case{true, 0.5f, false, false}, Case{true, 1.0f, false, true}})
    {
        spec.bipolar = c.bipolar;
        KnobPainter painter(data, spec, {50.0f, 50.0f});
        const auto image = paint(painter, c.value);
        // The radius of 40 around 50 puts the arc at x 10 and x 90; pixel 89 lies just inside the
        // latter.
        EXPECT_EQ(image.getPixelAt(10, 50).getBlue() > 100, c.arcAtLeft) << c.bipolar << " " << c.value;
        EXPECT_EQ(image.getPixelAt(89, 50).getBlue() > 100, c.arcAtRight) << c.bipolar << " " << c.value;
        EXPECT_EQ(painter.getHaloMask().image.isValid(), c.arcAtLeft || c.arcAtRight);
    }
}

TEST_F(KnobPainterTest, MasksAreRebuiltOnlyWhenAngleOrScaleChange)
{
    KnobPainter painter(data, spec, {50.0f, 50.0f});
    paint(painter, 0.4f);
    // A JUCE image is a handle on shared pixels, and == compares the handles, not the contents.
    // Equality therefore means the mask was not rebuilt, and holding the copy keeps the old pixels
    // alive for the comparison.
    const auto halo = painter.getHaloMask().image;
    const auto shadow = painter.getShadowMask().image;
    paint(painter, 0.4f);
    EXPECT_TRUE(painter.getHaloMask().image == halo);
    EXPECT_TRUE(painter.getShadowMask().image == shadow);
    paint(painter, 0.4f, 2.0f);
    EXPECT_FALSE(painter.getHaloMask().image == halo);
    EXPECT_FALSE(painter.getShadowMask().image == shadow);
    // A new reference at scale 2, so that the last step changes only the value.
    const auto scaled = painter.getShadowMask().image;
    paint(painter, 0.41f, 2.0f);
    EXPECT_FALSE(painter.getShadowMask().image == scaled);
}
