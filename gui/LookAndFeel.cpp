/*
 * Paints JUCE's stock buttons, popup menus and rotary sliders from one theme. The constructor
 * feeds the theme into JUCE's colour ids for components that look colours up, while the drawing
 * methods here read the theme directly, so a colour set on a single button does not change how it
 * is painted. Shapes and most font sizes follow from the size JUCE passes in. Menu sizing and menu
 * drawing are separate calls that have to agree on insets and font.
 */
#include "gui/LookAndFeel.h"

#include "gui/Fonts.h"
#include "gui/TypefaceCache.h"

#include <cmath>

namespace qo::gui
{

namespace
{
// Insets can exceed the size of a tiny component; this turns a negative extent into an empty one.
float clamped(float v)
{
    return std::max(0.0f, v);
}

constexpr float popupFontHeight = 12.5f;
constexpr float popupHeaderFontHeight = 10.5f;
constexpr float popupShortcutFontHeight = 11.5f;
} // namespace

// The base class fills in its own colour scheme first, so these calls replace its entries; an id
// not listed keeps the base's colour.
LookAndFeel::LookAndFeel(const Theme& t) : theme(t)
{
    setColour(juce::Label::textColourId, theme.textSecondary);
    setColour(juce::TextButton::buttonColourId, theme.control);
    setColour(juce::TextButton::buttonOnColourId, theme.accentSoft);
    setColour(juce::TextButton::textColourOffId, theme.textPrimary);
    setColour(juce::TextButton::textColourOnId, theme.textPrimary);
    setColour(juce::TextEditor::backgroundColourId, theme.control);
    setColour(juce::TextEditor::textColourId, theme.textPrimary);
    setColour(juce::TextEditor::outlineColourId, theme.controlStroke);
    setColour(juce::TextEditor::focusedOutlineColourId, theme.accent);
    setColour(juce::TextEditor::highlightColourId, theme.accentSoft);
    setColour(juce::CaretComponent::caretColourId, theme.textPrimary);
    // Transparent, so whatever lies behind a list shows through.
    setColour(juce::ListBox::backgroundColourId, juce::Colours::transparentBlack);
    setColour(juce::PopupMenu::backgroundColourId, theme.control);
    setColour(juce::PopupMenu::textColourId, theme.textPrimary);
    setColour(juce::PopupMenu::highlightedBackgroundColourId, theme.accentSoft);
    setColour(juce::PopupMenu::headerTextColourId, theme.textPrimary);
    setColour(juce::PopupMenu::highlightedTextColourId, theme.textPrimary);
    setColour(juce::ScrollBar::thumbColourId, theme.panelStroke);
    setColour(juce::Slider::textBoxTextColourId, theme.textPrimary);
}

// The colour JUCE passes in is ignored. A button that is on returns early, so it has no outline
// and shows neither hover nor press.
void LookAndFeel::drawButtonBackground(juce::Graphics& g, juce::Button& button, const juce::Colour&,
                                       bool highlighted, bool down)
{
    // The half-pixel inset puts the 1 px outline on whole pixels: a height of 24 gives a shape of
    // 23 and a corner of 11.5, which makes the ends full half circles.
    const auto bh = clamped((float)button.getHeight() - 1.0f);
    const juce::Rectangle<float> shape(0.5f, 0.5f, clamped((float)button.getWidth() - 1.0f), bh);
    const auto corner = bh * 0.5f;
    if (button.getToggleState())
    {
        g.setColour(theme.toggleOn);
        g.fillRoundedRectangle(shape, corner);
        return;
    }
    // Press wins over hover, as a pressed button is usually hovered as well.
    g.setColour(down ? theme.accentSoft : highlighted ? theme.control.darker(0.04f) : theme.control);
    g.fillRoundedRectangle(shape, corner);
    g.setColour(theme.controlStroke);
    g.drawRoundedRectangle(shape, corner, 1.0f);
}

juce::Font LookAndFeel::getTextButtonFont(juce::TextButton&, int buttonHeight)
{
    // A height of 20 gives 11.6; from about 24 px up the limit of 14 applies.
    return displayFont(std::min((float)buttonHeight * 0.58f, 14.0f));
}

void LookAndFeel::drawButtonText(juce::Graphics& g, juce::TextButton& button, bool, bool)
{
    g.setFont(getTextButtonFont(button, button.getHeight()));
    const auto* parent = button.getParentComponent();
    const bool enabled = button.isEnabled() && (parent == nullptr || parent->isEnabled());
    // The on state is tested first, so a disabled button that is on keeps the on-accent text
    // colour.
    g.setColour(button.getToggleState() ? theme.textOnAccent
                : enabled               ? theme.textPrimary
                                        : theme.textDisabled);
    // One line at a minimum scale of 1, so long text is not squeezed to fit.
    g.drawFittedText(button.getButtonText(), button.getLocalBounds(), juce::Justification::centred, 1, 1.0f);
}

// Draws a pill with the text inside instead of a tick box. Hover changes just the outline of a
// button that is off.
void LookAndFeel::drawToggleButton(juce::Graphics& g, juce::ToggleButton& button, bool highlighted, bool)
{
    const auto tw = clamped((float)button.getWidth() - 2.0f);
    const auto th = clamped((float)button.getHeight() - 2.0f);
    const auto corner = th * 0.5f;
    const bool on = button.getToggleState();
    if (on)
    {
        g.setColour(theme.toggleOn);
        g.fillRoundedRectangle(1.0f, 1.0f, tw, th, corner);
    }
    else
    {
        g.setColour(theme.control);
        g.fillRoundedRectangle(1.0f, 1.0f, tw, th, corner);
        g.setColour(highlighted ? theme.textSecondary : theme.controlStroke);
        // Half a pixel further in than the fill, so the 1.2 px stroke covers the fill's edge.
        g.drawRoundedRectangle(1.5f, 1.5f, clamped(tw - 1.0f), clamped(th - 1.0f), corner, 1.2f);
    }
    g.setColour(on ? theme.textOnAccent : theme.textPrimary);
    g.setFont(displayFont(std::min(th * 0.55f, 13.0f)));
    g.drawFittedText(button.getButtonText(), juce::Rectangle<float>(1.0f, 1.0f, tw, th).toNearestInt(),
                     juce::Justification::centred, 1, 1.0f);
}

// Pixels outside the rounded corners are left untouched.
void LookAndFeel::drawPopupMenuBackgroundWithOptions(juce::Graphics& g, int width, int height,
                                                     const juce::PopupMenu::Options&)
{
    g.setColour(theme.control);
    g.fillRoundedRectangle(0.0f, 0.0f, (float)width, (float)height, theme.radiusMedium);
    g.setColour(theme.panelStroke);
    g.drawRoundedRectangle(0.5f, 0.5f, clamped((float)width - 1.0f), clamped((float)height - 1.0f),
                           theme.radiusMedium, 1.0f);
}

// Works from the left: highlight, a column for icon or tick, the text, then the arrow and shortcut
// on the right. For an area 190 wide at x = 0 the highlight starts at 6, the column at 16 and the
// text at 36 with 138 px of width.
void LookAndFeel::drawPopupMenuItem(juce::Graphics& g, const juce::Rectangle<int>& area, bool isSeparator,
                                    bool isActive, bool isHighlighted, bool isTicked, bool hasSubMenu,
                                    const juce::String& text, const juce::String& shortcutKeyText,
                                    const juce::Drawable* icon, const juce::Colour*)
{
    if (isSeparator)
    {
        // In a separator row of height 7 the line sits 3 px down, in the middle.
        g.setColour(theme.panelStroke);
        g.fillRect(area.getX() + 12, area.getY() + (area.getHeight() - 1) / 2,
                   std::max(0, area.getWidth() - 24), 1);
        return;
    }

    const juce::Rectangle<float> r((float)area.getX() + 6.0f, (float)area.getY() + 1.0f,
                                   clamped((float)area.getWidth() - 12.0f),
                                   clamped((float)area.getHeight() - 2.0f));
    // A disabled item gets no highlight, even under the mouse.
    if (isHighlighted && isActive)
    {
        g.setColour(theme.accentSoft);
        g.fillRoundedRectangle(r, theme.radiusSmall);
    }

    const auto colour = isActive ? theme.textPrimary : theme.textDisabled;
    g.setColour(colour);
    g.setFont(getPopupMenuFont());

    const auto x0 = r.getX() + 10.0f;
    const auto freeWidth = clamped(r.getWidth() - 20.0f);
    // The column is reserved even without icon or tick, so the texts of a menu line up. The min
    // calls here and below keep widths from going negative in a narrow item.
    const auto column = std::min(freeWidth, 16.0f);
    const juce::Rectangle<float> iconBox(x0 + (column - 14.0f) / 2.0f,
                                         r.getY() + (r.getHeight() - 14.0f) / 2.0f, 14.0f, 14.0f);
    // An icon takes the place of the tick, so a ticked item with an icon shows no dot.
    if (icon != nullptr)
        icon->drawWithin(g, iconBox, juce::RectanglePlacement::centred, 1.0f);
    else if (isTicked)
        g.fillEllipse(iconBox.withSizeKeepingCentre(6.0f, 6.0f));

    const auto gap = std::min(freeWidth - column, 4.0f);
    const auto textX = x0 + column + gap;
    auto textWidth = freeWidth - column - gap;
    if (hasSubMenu)
    {
        // Takes 12 px off the text for the arrow, which starts 3 px after the text and is 5 px
        // wide. In the 190 px example the text ends at 162 and the arrow spans 165 to 170.
        textWidth -= std::min(textWidth, 12.0f);
        const auto cy = r.getY() + r.getHeight() / 2.0f;
        juce::Path arrow;
        arrow.addTriangle(textX + textWidth + 3.0f, cy - 4.0f, textX + textWidth + 3.0f, cy + 4.0f,
                          textX + textWidth + 8.0f, cy);
        g.fillPath(arrow);
    }

    const juce::Rectangle<float> textArea(textX, r.getY(), textWidth, r.getHeight());
    g.drawFittedText(text, textArea.toNearestInt(), juce::Justification::centredLeft, 1, 1.0f);
    if (shortcutKeyText.isNotEmpty())
    {
        // Colour and font are changed after the label is drawn, since Graphics applies its current
        // ones to each call.
        g.setColour(theme.textSecondary);
        g.setFont(displayFont(popupShortcutFontHeight));
        g.drawFittedText(shortcutKeyText, textArea.toNearestInt(), juce::Justification::centredRight, 1,
                         1.0f);
    }
}

void LookAndFeel::drawPopupMenuSectionHeader(juce::Graphics& g, const juce::Rectangle<int>& area,
                                             const juce::String& sectionName)
{
    // Starts 3 px lower than its area, which moves the centred text down and sets it apart from
    // the item above.
    g.setFont(displayFont(popupHeaderFontHeight));
    g.setColour(theme.textSecondary);
    g.drawFittedText(sectionName,
                     {area.getX() + 14, area.getY() + 3, std::max(0, area.getWidth() - 28),
                      std::max(0, area.getHeight() - 3)},
                     juce::Justification::centredLeft, 1, 1.0f);
}

juce::Font LookAndFeel::getPopupMenuFont()
{
    return displayFont(popupFontHeight);
}

// The incoming row height affects the width and the measured font, not the returned height. With a
// standard height of 22, text 150.3 px wide gives 151 + 44 + 24 = 219, while 100 px gives 168 and
// is raised to 190.
void LookAndFeel::getIdealPopupMenuItemSize(const juce::String& text, bool isSeparator,
                                            int standardMenuItemHeight, int& idealWidth, int& idealHeight)
{
    if (isSeparator)
    {
        idealWidth = 50;
        idealHeight = 7;
        return;
    }
    auto font = getPopupMenuFont();
    int itemHeight = standardMenuItemHeight;
    // A value below 1 means no standard height was given, so the font decides. Otherwise the font
    // shrinks until 1.3 times its height fits the row: a row of 13 gives at most 10.
    if (standardMenuItemHeight < 1)
        itemHeight = juce::roundToInt(font.getHeight() * 1.3f);
    else if (font.getHeight() > (float)standardMenuItemHeight / 1.3f)
        font.setHeight((float)standardMenuItemHeight / 1.3f);

    idealWidth = std::max(190, (int)std::ceil(fonts::stringWidth(font, text)) + 2 * itemHeight + 24);
    // One fixed row height keeps every menu of the family on the same rhythm.
    idealHeight = 22;
}

juce::Font LookAndFeel::getLabelFont(juce::Label& label)
{
    // Just the height of the label's own font is kept; its typeface and style are not.
    return bodyFont(label.getFont().getHeight());
}

// For sliders that do not paint themselves. The value arc starts at startAngle, with no bipolar
// form; position is the 0 to 1 share of the sweep.
void LookAndFeel::drawRotarySlider(juce::Graphics& g, int x, int y, int width, int height, float position,
                                   float startAngle, float endAngle, juce::Slider&)
{
    const auto w = clamped((float)width - 12.0f);
    const auto h = clamped((float)height - 12.0f);
    const auto cx = (float)x + 6.0f + w / 2.0f;
    const auto cy = (float)y + 6.0f + h / 2.0f;
    // The 4 px leave room for the stroke: a 60 x 60 area gives 48 after the insets and a radius of
    // 20. The minimum of 1 keeps the arcs valid in a tiny area.
    const auto radius = std::max(1.0f, std::min(w, h) / 2.0f - 4.0f);
    const juce::PathStrokeType stroke(theme.strokeWidth, juce::PathStrokeType::curved,
                                      juce::PathStrokeType::rounded);

    juce::Path track;
    track.addCentredArc(cx, cy, radius, radius, 0.0f, startAngle, endAngle, true);
    g.setColour(theme.controlTrack);
    g.strokePath(track, stroke);

    juce::Path value;
    value.addCentredArc(cx, cy, radius, radius, 0.0f, startAngle,
                        startAngle + position * (endAngle - startAngle), true);
    g.setColour(theme.accent);
    g.strokePath(value, stroke);
}

} // namespace qo::gui
