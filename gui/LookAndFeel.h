/*
 * Declares the drawing and sizing hooks that JUCE calls while it lays out and paints stock
 * components. The object keeps nothing between calls but a constant copy of the theme, so another
 * theme needs another instance. JUCE does not take ownership of an installed look, so the owner
 * must keep it alive while components use it.
 */
#pragma once

#include "gui/Theme.h"

#include <juce_gui_basics/juce_gui_basics.h>

namespace qo::gui
{

// The family's flat, rounded look for JUCE's stock components, in the theme's colours and
// typefaces. The editor shell installs one, so everything inside the editor inherits it.
class LookAndFeel : public juce::LookAndFeel_V4
{
public:
    explicit LookAndFeel(const Theme& theme);

    void drawButtonBackground(juce::Graphics&, juce::Button&, const juce::Colour& backgroundColour,
                              bool highlighted, bool down) override;
    juce::Font getTextButtonFont(juce::TextButton&, int buttonHeight) override;
    void drawButtonText(juce::Graphics&, juce::TextButton&, bool highlighted, bool down) override;
    void drawToggleButton(juce::Graphics&, juce::ToggleButton&, bool highlighted, bool down) override;

    void drawPopupMenuBackgroundWithOptions(juce::Graphics&, int width, int height,
                                            const juce::PopupMenu::Options&) override;
    void drawPopupMenuItem(juce::Graphics&, const juce::Rectangle<int>& area, bool isSeparator, bool isActive,
                           bool isHighlighted, bool isTicked, bool hasSubMenu, const juce::String& text,
                           const juce::String& shortcutKeyText, const juce::Drawable* icon,
                           const juce::Colour* textColour) override;
    void drawPopupMenuSectionHeader(juce::Graphics&, const juce::Rectangle<int>& area,
                                    const juce::String& sectionName) override;
    juce::Font getPopupMenuFont() override;
    // Must leave room for the insets, icon column and arrow that drawPopupMenuItem uses; change
    // the two together.
    void getIdealPopupMenuItemSize(const juce::String& text, bool isSeparator, int standardMenuItemHeight,
                                   int& idealWidth, int& idealHeight) override;

    juce::Font getLabelFont(juce::Label&) override;

    // Position runs from 0 to 1; the angles are radians, clockwise from the top.
    void drawRotarySlider(juce::Graphics&, int x, int y, int width, int height, float position,
                          float startAngle, float endAngle, juce::Slider&) override;

    // The editor shell draws its own corner.
    void drawCornerResizer(juce::Graphics&, int, int, bool, bool) override {}

protected:
    // A copy, so the caller's Theme need not outlive this object.
    const Theme theme;
};

} // namespace qo::gui
