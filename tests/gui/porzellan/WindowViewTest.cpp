// A window's placement and its drawing services, on a small layout of the test's own whose
// design grid is twice the base size, so every mapped length halves.

#include "gui/porzellan/WindowView.h"
#include "gui/TypefaceCache.h"

#include <gtest/gtest.h>

using qo::gui::porzellan::Data;
using qo::gui::porzellan::WindowView;

namespace
{
// Window "w" has a gradient fill and the readouts, "flat" a single alpha and no readouts,
// "outside" lies wholly beyond the 800-unit design, and "edge" hangs over its bottom right corner.
const char* const layout = R"({
  "design": [800, 600], "base": [400, 300],
  "colors": {"ink": "#FF102030", "fill": "#FF00FF00", "blue": "#800000FF"},
  "fonts": {"axis": {"weight": 400, "px": 24}},
  "windows": [
    {"id": "w", "box": [100, 100, 300, 200], "plot": [120, 120, 280, 180],
     "fill": {"alpha_top": 1.0, "alpha_bottom": 0.5},
     "readouts": [
       {"id": "left", "left_baseline": [110, 160], "font": "axis"},
       {"id": "both", "left_baseline": [110, 160], "right_baseline": [290, 160], "font": "axis", "color": "blue"},
       {"id": "squeezed", "left_baseline": [110, 160], "font": "axis", "max_w": 20}
     ]},
    {"id": "flat", "box": [0, 0, 100, 100], "plot": [0, 0, 100, 100], "fill": {"alpha": 0.25}},
    {"id": "outside", "box": [900, 100, 1000, 200]},
    {"id": "edge", "box": [700, 500, 900, 700]}
  ]
})";

class WindowViewTest : public testing::Test
{
protected:
    // The id must exist in the layout, as the lookup's result is dereferenced unchecked.
    WindowView make(const char* id) { return WindowView(data, *data.findWindow(id)); }

    juce::Image blank(const WindowView& view) const
    {
        // Takes its size from the view, so the view must have been placed first.
        return juce::Image(juce::Image::ARGB, view.getWidth(), view.getHeight(), true);
    }

    // The horizontal extent of what was painted, empty when nothing was.
    static juce::Range<int> inkColumns(const juce::Image& image)
    {
        int first = -1, last = -1;
        for (int x = 0; x < image.getWidth(); ++x)
            for (int y = 0; y < image.getHeight(); ++y)
                if (image.getPixelAt(x, y).getAlpha() > 0)
                {
                    first = first < 0 ? x : first;
                    last = x;
                    break;
                }
        // The end is one past the last inked column, so the length is a count of columns.
        return first < 0 ? juce::Range<int>() : juce::Range<int>(first, last + 1);
    }

    Data data = Data::parse(layout);
};
} // namespace

// Box [100, 100, 300, 200] halves to x 50 to 150 and y 50 to 100. Against the parent at (10.5, 20)
// that is x 39.5 to 139.5, widened to 39 to 140, so 101 wide. "edge" halves to 350 to 450 by 250
// to 350 and is clipped to the 400 × 300 area.
TEST_F(WindowViewTest, PlacesItselfOnItsBoxWithinTheParent)
{
    struct Case
    {
        const char* id;
        juce::Point<float> parentOrigin;
        juce::Rectangle<int> expected;
    };
    const Case cases[] = {
        {"w", {0.0f, 0.0f}, {50, 50, 100, 50}},
        // Relative to a parent at (10.5, 20): the smallest integer rectangle holding the box.
        {"w", {10.5f, 20.0f}, {39, 30, 101, 50}},
        {"edge", {0.0f, 0.0f}, {350, 250, 50, 50}},
        {"outside", {0.0f, 0.0f}, {}},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.id);
        auto view = make(c.id);
        view.place(c.parentOrigin, {0, 0, 400, 300});
        EXPECT_EQ(view.getBounds(), c.expected);
        if (!c.expected.isEmpty())
        {
            // The origin follows the rounded bounds, not the exact box: (39, 30) + (10.5, 20) =
            // (49.5, 50), half a pixel left of the box.
            EXPECT_EQ(view.getOrigin(), c.expected.getPosition().toFloat() + c.parentOrigin);
        }
        EXPECT_FALSE(view.isOpaque());
    }
}

TEST_F(WindowViewTest, AReadoutDrawsOnlyWhenTheLayoutHasIt)
{
    auto view = make("w");
    view.place({}, {0, 0, 400, 300});
    auto image = blank(view);
    {
        juce::Graphics g(image);
        EXPECT_FALSE(view.drawReadout(g, "absent", "2s"));
        // The readout id exists, but in another window: lookups stay within the view's own window.
        EXPECT_FALSE(make("flat").drawReadout(g, "left", "2s"));
    }
    EXPECT_TRUE(inkColumns(image).isEmpty());

    {
        juce::Graphics g(image);
        EXPECT_TRUE(view.drawReadout(g, "left", "2s"));
    }
    // Left baseline at design x 110: 5 view pixels in.
    EXPECT_NEAR(inkColumns(image).getStart(), 5, 2);
}

TEST_F(WindowViewTest, TheRightBaselineWinsAndEndsTheText)
{
    auto view = make("w");
    view.place({}, {0, 0, 400, 300});
    auto image = blank(view);
    {
        juce::Graphics g(image);
        EXPECT_TRUE(view.drawReadout(g, "both", ">2s"));
    }
    // Right baseline at design x 290: view x 95.
    EXPECT_NEAR(inkColumns(image).getEnd(), 95, 2);
    // Text placed by the left baseline would start near x 5.
    EXPECT_GT(inkColumns(image).getStart(), 60);
}

TEST_F(WindowViewTest, AHyphenIsDrawnAsAMinusSign)
{
    auto view = make("w");
    view.place({}, {0, 0, 400, 300});
    // The layout's 24 px font on the halved scale.
    const auto font = qo::gui::fontForWeight(400, 12.0f);
    auto readout = blank(view), minus = blank(view), hyphen = blank(view);
    {
        juce::Graphics g(readout);
        view.drawReadout(g, "left", "-12");
    }
    const auto draw = [&](juce::Image& image, const char* text)
    {
        juce::Graphics g(image);
        // Design (110, 160) halves to (55, 80), less the view's corner at (50, 50): the point
        // where "left" is drawn.
        WindowView::drawFittedText(g, juce::String::fromUTF8(text), font, data.color("ink"), {5.0f, 30.0f},
                                   WindowView::Alignment::left, 0.0f);
    };
    // The UTF-8 bytes of the minus sign U+2212. The literal is split because a hex escape takes in
    // every hex digit after it, and would swallow the 12.
    draw(minus, "\xe2\x88\x92"
                "12");
    draw(hyphen, "-12");
    const auto same = [](const juce::Image& a, const juce::Image& b)
    {
        for (int y = 0; y < a.getHeight(); ++y)
            for (int x = 0; x < a.getWidth(); ++x)
                if (a.getPixelAt(x, y) != b.getPixelAt(x, y))
                    return false;
        return true;
    };
    EXPECT_TRUE(same(readout, minus));
    // Shows that the two glyphs really differ, so the match above means something, and that the
    // replacement belongs to drawReadout: drawFittedText leaves the hyphen alone.
    EXPECT_FALSE(same(readout, hyphen));
}

TEST_F(WindowViewTest, TextWiderThanTheLimitIsSqueezedToIt)
{
    auto view = make("w");
    view.place({}, {0, 0, 400, 300});
    auto free = blank(view), squeezed = blank(view);
    {
        juce::Graphics g(free);
        view.drawReadout(g, "left", "12345");
    }
    {
        juce::Graphics g(squeezed);
        view.drawReadout(g, "squeezed", "12345");
    }
    // Confirms that the text is naturally wider than the limit; otherwise the next checks would
    // prove nothing about squeezing.
    EXPECT_GT(inkColumns(free).getLength(), 20);
    EXPECT_LE(inkColumns(squeezed).getLength(), 11); // max_w 20 design units: 10 pixels
    // The squeezed text must still nearly fill its 10 pixels, not shrink far below them.
    EXPECT_GE(inkColumns(squeezed).getLength(), 8);
}

TEST_F(WindowViewTest, TheFillIsAGradientOverThePlotOrOneAlpha)
{
    auto view = make("w");
    view.place({}, {0, 0, 400, 300});
    auto image = blank(view);
    {
        juce::Graphics g(image);
        juce::Path all;
        all.addRectangle(view.getLocalBounds().toFloat());
        // The 0.5 passed here shows in neither result: the alphas in the layout decide, or the top
        // row would come out near 128.
        view.drawFill(g, all, 0.5f);
    }
    // Plot from design y 120 to 180: view y 10 to 40; alpha 1 at the top, 0.5 at the bottom.
    EXPECT_NEAR(image.getPixelAt(30, 10).getAlpha(), 255, 5);
    // Halfway down the plot the alpha is 0.75, and 0.75 × 255 is about 191.
    EXPECT_NEAR(image.getPixelAt(30, 25).getAlpha(), 191, 5);
    EXPECT_NEAR(image.getPixelAt(30, 39).getAlpha(), 128, 5);

    auto flat = make("flat");
    flat.place({}, {0, 0, 400, 300});
    auto flatImage = blank(flat);
    {
        juce::Graphics g(flatImage);
        juce::Path all;
        all.addRectangle(flat.getLocalBounds().toFloat());
        flat.drawFill(g, all, 0.5f);
    }
    // 0.25 × 255 = 63.75, rounded to 64.
    EXPECT_EQ(flatImage.getPixelAt(10, 10).getAlpha(), 64);
}

// Alpha 0x80 is 128: times 0.5 gives 64, and times 3 gives 384, capped at 255.
TEST(WindowViewAlpha, ScalesTheEightBitAlphaRoundedAndCapped)
{
    const juce::Colour half(0x80123456);
    EXPECT_EQ(WindowView::withAlphaTimes(half, 0.5f).getAlpha(), 64);
    EXPECT_EQ(WindowView::withAlphaTimes(half, 0.35f).getAlpha(), 45); // 44.8
    EXPECT_EQ(WindowView::withAlphaTimes(half, 3.0f).getAlpha(), 255);
    // Putting the alpha back to 255 gives the original red, green and blue, so scaling touches
    // alpha alone.
    EXPECT_EQ(WindowView::withAlphaTimes(half, 0.5f).withAlpha((juce::uint8)255), juce::Colour(0xFF123456));
}
