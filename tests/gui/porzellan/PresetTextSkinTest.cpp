/*
 * Draws preset names through the skin into transparent images and measures the ink left behind:
 * where it sits, how wide it is and how strong its alpha gets. The fixture fixes the header's
 * geometry, so the anchor, given in header coordinates, lands at a known point of the name button.
 * The tests then cover centring and cutting, the disabled look, and a skin without a width limit.
 */
#include "gui/porzellan/PresetTextSkin.h"
#include "gui/Fonts.h"
#include "gui/TypefaceCache.h"
#include "plugins/qodelay/DelayTheme.h"
#include "plugins/qodelay/Processor.h"
#include "tests/support/TempHome.h"

#include <gtest/gtest.h>

using qo::gui::HeaderBar;
using qo::gui::porzellan::PresetTextSkin;

namespace
{
// Where a picture has ink: its extent and its strongest alpha.
struct Ink
{
    juce::Rectangle<int> area;
    int maxAlpha = 0;
};

// Any alpha above 0 counts, so faint antialiased edges widen the area. A blank image gives an
// empty area and alpha 0.
Ink inkOf(const juce::Image& image)
{
    Ink ink;
    for (int y = 0; y < image.getHeight(); ++y)
        for (int x = 0; x < image.getWidth(); ++x)
            if (const int alpha = image.getPixelAt(x, y).getAlpha(); alpha > 0)
            {
                ink.area =
                    ink.area.isEmpty() ? juce::Rectangle<int>(x, y, 1, 1) : ink.area.getUnion({x, y, 1, 1});
                ink.maxAlpha = std::max(ink.maxAlpha, alpha);
            }
    return ink;
}

class PresetTextSkinTest : public testing::Test
{
protected:
    PresetTextSkinTest()
    {
        HeaderBar::Geometry geometry;
        // Entry 2 is the name button. The skin's anchor at (150, 30) minus this corner gives (50,
        // 20) inside the button.
        geometry[2] = {100, 10, 300, 30};
        header.setFixedGeometry(geometry);
    }

    // The name as the skin draws it into the name button.
    Ink draw(const juce::String& text, bool enabled)
    {
        juce::Image image(juce::Image::ARGB, 300, 30, true);
        juce::Graphics g(image);
        EXPECT_TRUE(skin.drawName(g, image.getBounds(), text, enabled));
        return inkOf(image);
    }

    // Members are built in this order: the home comes before the processor, the header takes the
    // processor and the skin takes the header.
    qo::test::TempHome home;
    qo::plugins::qodelay::Processor processor;
    HeaderBar header{processor, qo::plugins::qodelay::makeDelayTheme()};
    // Anchored 150 into the header, so 50 into the name button; at most 120 wide.
    PresetTextSkin skin{header, {150.0f, 30.0f}, 120.0f, qo::gui::bodyFont(13.0f), juce::Colours::black};
};
} // namespace

TEST_F(PresetTextSkinTest, CentresTheNameOnItsAnchorAndCutsLongOnesToTheLimit)
{
    struct Case
    {
        const char* text;
        bool cut;
    };
    for (const auto& c : {Case{"default", false}, Case{"guitar - dub tape *", false},
                          Case{"a very long preset name that cannot fit at all", true}})
    {
        const auto ink = draw(c.text, true);
        ASSERT_FALSE(ink.area.isEmpty()) << c.text;
        // A cut name fills nearly 120 pixels around x 50, from about -10 to 110, and the image
        // drops what lies left of 0. The ink then centres near 55, hence the wider tolerance, and
        // is about 110 wide, hence the lower bound of 100 below.
        EXPECT_NEAR(ink.area.getCentreX(), 50.0f, c.cut ? 8.0f : 2.0f) << c.text;
        EXPECT_LE(ink.area.getWidth(), 121) << c.text;
        // Sits on the baseline 20 pixels into the button.
        EXPECT_LE(ink.area.getBottom(), 24) << c.text;
        // The bottom is exclusive; the range up to 24 leaves room for descenders such as g and p.
        EXPECT_GE(ink.area.getBottom(), 19) << c.text;
        if (c.cut)
        {
            EXPECT_GT(ink.area.getWidth(), 100) << c.text;
        }
    }
}

TEST_F(PresetTextSkinTest, DisabledNameIsDrawnAtHalfAlpha)
{
    EXPECT_EQ(draw("default", true).maxAlpha, 255);
    EXPECT_NEAR(draw("default", false).maxAlpha, 128, 1);
}

TEST_F(PresetTextSkinTest, UnlimitedWidthNeverCuts)
{
    // A limit of 0 means no limit.
    PresetTextSkin unlimited{header, {150.0f, 30.0f}, 0.0f, qo::gui::bodyFont(13.0f), juce::Colours::black};
    const juce::String text = "a very long preset name that cannot fit at all";
    juce::Image image(juce::Image::ARGB, 600, 30, true);
    {
        juce::Graphics g(image);
        // Moves the button 150 to the right so the long name's left half stays in the image; the
        // anchor is then at 150 + 50 = 200.
        g.setOrigin({150, 0});
        unlimited.drawName(g, {0, 0, 300, 30}, text, true);
    }
    const auto ink = inkOf(image);
    EXPECT_NEAR(ink.area.getWidth(), qo::gui::fonts::stringWidth(qo::gui::bodyFont(13.0f), text), 3.0f);
    EXPECT_NEAR(ink.area.getCentreX(), 200.0f, 2.0f);
}
