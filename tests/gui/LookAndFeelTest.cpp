/*
 * Paints single controls into transparent software images and reads pixels back to check colours,
 * sizes and positions. The fixture supplies one look-and-feel built from the delay theme, and
 * expected colours are read from that same theme rather than written out. Mouse and enabled states
 * are passed as arguments or set on loose components, so no window is needed. The last test
 * instead puts buttons into a parent component, paints the parent and clicks through it.
 */
#include "gui/LookAndFeel.h"
#include "gui/InvisibleButtonLookAndFeel.h"
#include "plugins/qodelay/DelayTheme.h"
#include "tests/gui/GuiTestSupport.h"

#include <gtest/gtest.h>

using qo::gui::InvisibleButtonLookAndFeel;
using qo::gui::LookAndFeel;
using qo::test::colourDistance;
using qo::test::isFullyTransparent;

namespace
{

class LookAndFeelPainting : public testing::Test
{
protected:
    juce::Image blank(int w, int h) const
    {
        // The image starts fully transparent, so any alpha a test finds was put there by the
        // drawing call.
        return juce::Image(juce::Image::ARGB, w, h, true, juce::SoftwareImageType());
    }

    // The colour of the most opaque pixel: the inside of a glyph stroke or a filled shape.
    static juce::Colour strongest(const juce::Image& image)
    {
        // Starts as transparent black, so an empty image returns alpha 0. The comparison is
        // strict: among equally opaque pixels the first in row order wins.
        juce::Colour best;
        for (int y = 0; y < image.getHeight(); ++y)
            for (int x = 0; x < image.getWidth(); ++x)
                if (const auto c = image.getPixelAt(x, y); c.getAlpha() > best.getAlpha())
                    best = c;
        return best;
    }

    // Must stay declared above lookAndFeel, which is constructed from it.
    const qo::gui::Theme theme = qo::plugins::qodelay::makeDelayTheme();
    LookAndFeel lookAndFeel{theme};
};

TEST_F(LookAndFeelPainting, AToggleOnHasNoOutlineAndOffItsOutlineDarkensUnderTheMouse)
{
    struct Case
    {
        bool on, highlighted;
        juce::Colour topEdge; // where the outline runs: row 1 of the pill
    };
    // When on, the edge has the fill colour whether or not the mouse is over it; only the off
    // state has an outline that changes.
    for (const auto& c : {Case{true, false, theme.toggleOn}, Case{true, true, theme.toggleOn},
                          Case{false, true, theme.textSecondary}, Case{false, false, theme.controlStroke}})
    {
        juce::ToggleButton button;
        button.setBounds(0, 0, 80, 24);
        button.setToggleState(c.on, juce::dontSendNotification);
        auto image = blank(80, 24);
        juce::Graphics g(image);
        lookAndFeel.drawToggleButton(g, button, c.highlighted, false);
        // The outline's edge is antialiased, so its colour is compared with a tolerance. The
        // centre pixel below lies well inside the fill and must match exactly.
        EXPECT_LE(colourDistance(image.getPixelAt(40, 1), c.topEdge), 12)
            << "on " << c.on << ", highlighted " << c.highlighted << ": "
            << image.getPixelAt(40, 1).toDisplayString(true);
        EXPECT_EQ(image.getPixelAt(40, 12), c.on ? theme.toggleOn : theme.control);
    }
}

TEST_F(LookAndFeelPainting, ButtonTextIsGreyedWhenTheButtonOrItsParentIsDisabled)
{
    struct Case
    {
        bool buttonEnabled, parentEnabled;
        juce::Colour text;
    };
    // A JUCE component counts as enabled only if its parents are too, so the third case greys the
    // text although the button's own flag is still set.
    for (const auto& c : {Case{true, true, theme.textPrimary}, Case{false, true, theme.textDisabled},
                          Case{true, false, theme.textDisabled}})
    {
        juce::Component parent;
        juce::TextButton button("MWHIM");
        parent.addAndMakeVisible(button);
        button.setBounds(0, 0, 120, 40);
        button.setEnabled(c.buttonEnabled);
        parent.setEnabled(c.parentEnabled);
        auto image = blank(120, 40);
        juce::Graphics g(image);
        lookAndFeel.drawButtonText(g, button, false, false);
        // Glyph edges are blended with the transparent background; only the most opaque pixel
        // shows the text colour undiluted.
        const auto ink = strongest(image);
        EXPECT_GT(ink.getAlpha(), 200);
        EXPECT_LE(colourDistance(ink, c.text), 6)
            << "button " << c.buttonEnabled << ", parent " << c.parentEnabled;
    }
}

TEST_F(LookAndFeelPainting, PopupItemsAreTwentyTwoHighAndAtLeast190Wide)
{
    int width = 0, height = 0;
    // The third argument is the menu's standard item height. Passing 30 and then 0 must give 22
    // both times.
    lookAndFeel.getIdealPopupMenuItemSize("A", false, 30, width, height);
    EXPECT_EQ(width, 190);
    EXPECT_EQ(height, 22) << "the menu's standard height does not count";
    lookAndFeel.getIdealPopupMenuItemSize("A", false, 0, width, height);
    EXPECT_EQ(height, 22);
    lookAndFeel.getIdealPopupMenuItemSize("a rather long entry of the settings menu, longer than the rest",
                                          false, 30, width, height);
    EXPECT_GT(width, 190);
    EXPECT_EQ(height, 22);
    // A separator ignores the 190 minimum and has its own size, 50 by 7.
    lookAndFeel.getIdealPopupMenuItemSize({}, true, 30, width, height);
    EXPECT_EQ(width, 50);
    EXPECT_EQ(height, 7);
}

TEST_F(LookAndFeelPainting, OnlyAnActiveHighlightedMenuItemIsFilled)
{
    for (const bool active : {true, false})
    {
        auto image = blank(200, 22);
        juce::Graphics g(image);
        // Text and shortcut are empty and there is no tick, submenu arrow or icon, so the
        // highlight is the only thing that could leave ink.
        lookAndFeel.drawPopupMenuItem(g, {0, 0, 200, 22}, false, active, true, false, false, {}, {}, nullptr,
                                      nullptr);
        if (active)
        {
            EXPECT_EQ(image.getPixelAt(100, 11).getAlpha(), theme.accentSoft.getAlpha());
            // JUCE stores ARGB pixels premultiplied by alpha, which rounds the colour of a
            // translucent fill, hence the small tolerance.
            EXPECT_LE(colourDistance(image.getPixelAt(100, 11), theme.accentSoft), 3);
        }
        else
            EXPECT_TRUE(isFullyTransparent(image)) << "an inactive item gets no highlight";
    }
}

TEST_F(LookAndFeelPainting, SeparatorsKeepTwelvePixelsFromEachSideAndVanishInANarrowMenu)
{
    auto wide = blank(40, 7);
    {
        juce::Graphics g(wide);
        lookAndFeel.drawPopupMenuItem(g, {0, 0, 40, 7}, true, true, false, false, false, {}, {}, nullptr,
                                      nullptr);
    }
    // In a 40-pixel menu the line covers x 12 to 27, as 40 - 12 = 28 is the first pixel past it.
    // It is drawn in row 3, the middle of the seven.
    EXPECT_EQ(wide.getPixelAt(12, 3), theme.panelStroke);
    EXPECT_EQ(wide.getPixelAt(27, 3), theme.panelStroke);
    EXPECT_EQ(wide.getPixelAt(11, 3).getAlpha(), 0);
    EXPECT_EQ(wide.getPixelAt(28, 3).getAlpha(), 0);
    EXPECT_EQ(wide.getPixelAt(20, 2).getAlpha(), 0);

    // Two margins of 12 need 24 pixels, more than the 20 available, so no line is left to draw.
    auto narrow = blank(20, 7);
    juce::Graphics g(narrow);
    lookAndFeel.drawPopupMenuItem(g, {0, 0, 20, 7}, true, true, false, false, false, {}, {}, nullptr,
                                  nullptr);
    EXPECT_TRUE(isFullyTransparent(narrow));
}

TEST_F(LookAndFeelPainting, InvisibleButtonsPaintNothingAndStillTakeClicks)
{
    InvisibleButtonLookAndFeel invisible(theme);
    juce::Component parent;
    parent.setSize(200, 100);
    parent.setVisible(true);
    juce::TextButton text("press");
    juce::ToggleButton toggle("switch");
    int clicks = 0;
    text.onClick = [&] { ++clicks; };
    // The casts give both pointers the common type that the initialiser list needs.
    for (auto* button : {(juce::Button*)&text, (juce::Button*)&toggle})
    {
        button->setLookAndFeel(&invisible);
        parent.addAndMakeVisible(*button);
    }
    text.setBounds(10, 10, 80, 30);
    toggle.setBounds(100, 10, 80, 30);

    for (const bool on : {false, true})
    {
        // Without a notification the state changes but no click is reported, so the counter still
        // stands at 0 when the real click comes.
        text.setToggleState(on, juce::dontSendNotification);
        toggle.setToggleState(on, juce::dontSendNotification);
        EXPECT_TRUE(isFullyTransparent(qo::test::paintedImage(parent))) << "toggle state " << on;
    }

    // The points are the button centres in the parent: 10 + 40 and 10 + 15 here, 100 + 40 and 10 +
    // 15 for the toggle.
    EXPECT_EQ(qo::test::clickAt(parent, {50, 25}), &text);
    EXPECT_EQ(clicks, 1);
    EXPECT_EQ(qo::test::clickAt(parent, {140, 25}), &toggle);
    // The loop above left the toggle on, so one click that gets through turns it off.
    EXPECT_FALSE(toggle.getToggleState());

    // Components do not own their look-and-feel, so both let go of it while it still exists.
    text.setLookAndFeel(nullptr);
    toggle.setLookAndFeel(nullptr);
}

} // namespace
