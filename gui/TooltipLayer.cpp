/*
 * Sizes, places and times a help tip inside its parent component. showNow() uses the target and
 * text set beforehand, while hide() only starts a delay. One timer serves both showing and hiding,
 * and pendingHide decides which happens, so it must be cleared before the timer is started to show
 * a tip.
 */
#include "gui/TooltipLayer.h"

#include "gui/FloatingPanel.h"
#include "gui/Fonts.h"
#include "gui/TypefaceCache.h"

#include <cmath>

namespace qo::gui
{

namespace
{
const juce::Identifier helpKeyProperty("qoTooltip");
} // namespace

void TooltipLayer::setHelpKey(juce::Component& control, const juce::String& key)
{
    if (key.isNotEmpty())
        control.getProperties().set(helpKeyProperty, key);
}

juce::String TooltipLayer::getHelpKey(const juce::Component& control)
{
    return control.getProperties()[helpKeyProperty].toString();
}

TooltipLayer::TooltipLayer(const Theme& t) : theme(t), shadow(t.overlayShadow)
{
    setInterceptsMouseClicks(false, false);
    setAlwaysOnTop(true);
    setVisible(false);
}

TooltipLayer::~TooltipLayer()
{
    stopTimer();
}

void TooltipLayer::hide()
{
    target = nullptr;
    pendingHide = true;
    startTimer(hideDelayMs);
}

void TooltipLayer::timerCallback()
{
    // JUCE timers repeat, so each start is made one-shot here. Stopping must come first, as
    // showNow() may start the timer again for a retry.
    stopTimer();
    if (pendingHide)
        setVisible(false);
    else
        showNow();
}

void TooltipLayer::showNow()
{
    // A tip popping up mid-drag would cover what is being dragged.
    if (juce::ModifierKeys::currentModifiers.isAnyMouseButtonDown())
    {
        startTimer(retryDelayMs);
        return;
    }
    stopTimer();
    auto* parent = getParentComponent();
    if (parent == nullptr || target == nullptr || text.isEmpty())
        return;

    // Kept apart from `text`, so a later setText() does not alter the tip on screen.
    shownText = text;
    const int measured = (int)std::ceil(fonts::stringWidth(bodyFont(fontHeight), shownText)) + 8;
    const int innerWidth = std::min(measured, maxTextWidth);
    // A measured width of 500 gives an inner width of 240 and 500 / 240 + 1 = 3 lines, so a panel
    // of 268 x 62.
    lines = std::max(1, measured / std::max(innerWidth, 1) + 1);
    const int width = innerWidth + 28;
    const int height = lines * lineHeight + 20;

    const auto area = parent->getLocalArea(target->getParentComponent(), target->getBounds());
    int x = area.getX() + area.getWidth() / 2 - width / 2;
    // Keeps 2 pixels from the parent's sides; the left edge wins when the tip is too wide.
    x = x < 2 ? 2 : std::min(x, std::max(2, parent->getWidth() - width - 2));
    int y = area.getBottom() + 4;
    if (y + height > parent->getHeight() - 2)
        y = std::max(2, area.getY() - height - 4);

    setBounds(x, y, width, height);
    setVisible(true);
    toFront(false);
    repaint();
}

void TooltipLayer::paint(juce::Graphics& g)
{
    paintFloatingPanel(g, theme, shadow, getLocalBounds().toFloat(), 6.0f);

    g.setFont(bodyFont(fontHeight));
    g.setColour(theme.textSecondary);
    // The insets match the 28 and 20 that showNow() adds to the text's size.
    g.drawFittedText(shownText, 14, 10, std::max(0, getWidth() - 28), std::max(0, getHeight() - 20),
                     juce::Justification::centredLeft, std::max(3, lines));
}

} // namespace qo::gui
