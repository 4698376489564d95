/*
 * Pins the delay theme to literal colours and shadow geometry, then checks who keeps the chip
 * typeface alive when a Theme is copied, destroyed or moved. The two table tests build a fresh
 * theme and stream the field name, so a failure says which row broke. The ownership test works by
 * counting references through a raw pointer that adds none itself.
 */
#include "gui/Theme.h"
#include "gui/TypefaceCache.h"
#include "plugins/qodelay/DelayTheme.h"

#include <gtest/gtest.h>

#include <memory>

using qo::gui::Theme;
using qo::plugins::qodelay::makeDelayTheme;

namespace
{

TEST(DelayTheme, DerivedColoursFollowTheirSources)
{
    const auto t = makeDelayTheme();
    struct Case
    {
        const char* field;
        juce::Colour actual;
        // Written as 0xAARRGGBB. In 0x66FFFFFF the alpha is 0x66 = 102, and 102 / 255 gives white
        // at 40 %.
        juce::uint32 expected;
    };
    for (const auto& c :
         {Case{"accentSoft", t.accentSoft, 0x4CE8C495}, Case{"bg0Soft", t.bg0Soft, 0x8CB9E3D4},
          Case{"highlightBright", t.highlightBright, 0xFFF0D8BA},
          Case{"knobFaceSoft", t.knobFaceSoft, 0x66FFFFFF}, Case{"sheen", t.sheen, 0x1AFFFFFF},
          Case{"chipText", t.chipText, 0xFF2F3542}})
        EXPECT_EQ(c.actual.getARGB(), c.expected) << c.field;
    // Together with the chipText row above, this pins textPrimary to 0xFF2F3542 as well.
    EXPECT_EQ(t.chipText, t.textPrimary);
}

TEST(DelayTheme, ShadowsTakeTheShadowColourWithTheirOwnAlphaRadiusAndOffset)
{
    const auto t = makeDelayTheme();
    struct Case
    {
        const char* field;
        juce::DropShadow actual;
        juce::uint32 colour;
        int radius, offsetY;
    };
    // The five rows share the RGB part 2B5244 and differ in alpha: 0x52 is 82 / 255, about 0.32,
    // and 0x14 is 20 / 255, about 0.08.
    for (const auto& c : {Case{"knobShadow", t.knobShadow, 0x522B5244, 14, 6},
                          Case{"knobContactShadow", t.knobContactShadow, 0x2E2B5244, 4, 2},
                          Case{"controlShadow", t.controlShadow, 0x292B5244, 6, 2},
                          Case{"panelShadow", t.panelShadow, 0x142B5244, 12, 4},
                          Case{"overlayShadow", t.overlayShadow, 0x402B5244, 24, 10}})
    {
        EXPECT_EQ(c.actual.colour.getARGB(), c.colour) << c.field;
        EXPECT_EQ(c.actual.radius, c.radius) << c.field;
        EXPECT_EQ(c.actual.offset, juce::Point<int>(0, c.offsetY)) << c.field;
    }
}

TEST(Theme, CopiesShareTheChipTypefaceWhichOutlivesTheOtherCopies)
{
    // A typeface of our own, not the one the shared cache holds.
    auto typeface = qo::gui::TypefaceCache::find("CoFoSans.ttf", "Inter.ttf");
    ASSERT_NE(typeface, nullptr);
    const auto* raw = typeface.get();

    auto original = std::make_unique<Theme>(makeDelayTheme());
    original->chipTypeface = std::move(typeface);
    // The counts below rely on starting at one: original, first and second then make three.
    ASSERT_EQ(raw->getReferenceCount(), 1);

    auto first = std::make_unique<Theme>(*original);
    Theme second = *first;
    EXPECT_EQ(first->chipTypeface.get(), raw);
    EXPECT_EQ(second.chipTypeface.get(), raw);
    EXPECT_EQ(raw->getReferenceCount(), 3);

    // Destroying two of the three holders must bring the count from 3 to 1. This is asserted,
    // since the next step measures text through the survivor's typeface.
    original.reset();
    first.reset();
    ASSERT_EQ(raw->getReferenceCount(), 1);
    EXPECT_GT(second.chipTypeface->getStringWidth("value"), 0.0f) << "the survivor's typeface still works";

    const Theme moved = std::move(second);
    EXPECT_EQ(moved.chipTypeface.get(), raw);
    EXPECT_EQ(raw->getReferenceCount(), 1) << "a move hands the reference on";
}

} // namespace
