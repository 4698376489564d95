/*
 * Shows a choice parameter as text or a pill and edits it through a pop-up list placed in a host
 * component further up the tree. pick writes the row through the attachment, whose callback sets
 * selectedIndex and repaints; paint reads that index. openList builds, sizes and scrolls the list.
 * Picks, keys, lost focus and presses elsewhere end in closeList, which takes the list off the
 * screen at once and defers its deletion. The list holds its selector and host as SafePointers and
 * checks them before use, since either may go first.
 */
#include "gui/PopupSelector.h"

#include "gui/FloatingPanel.h"
#include "gui/Fonts.h"
#include "gui/ParameterValueInterface.h"
#include "gui/TooltipLayer.h"
#include "gui/TypefaceCache.h"

#include <cmath>

namespace qo::gui
{

namespace
{
constexpr int listPadding = 8;
constexpr int listGap = 4;
constexpr int minListWidth = 120;
// How often, and for how long after the last press, the list looks for the window's focus
// coming back before it closes.
constexpr int windowFocusPollMs = 50;
constexpr int windowFocusGraceMs = 250;

float clamped(float v)
{
    return std::max(0.0f, v);
}
} // namespace

PopupSelector::ListOverlay::ListOverlay(PopupSelector& list, juce::Component& hostComponent)
    : owner(&list), host(&hostComponent), shadow(list.theme.overlayShadow)
{
    setWantsKeyboardFocus(true);
    // With true, the watcher also hears presses on components nested in the host. It is a member
    // of the list, so it must be off the host before the list is destroyed.
    hostComponent.addMouseListener(&pressWatcher, true);
}

PopupSelector::ListOverlay::~ListOverlay()
{
    stopTimer();
    if (host != nullptr)
        host->removeMouseListener(&pressWatcher);
}

void PopupSelector::ListOverlay::PressWatcher::mouseDown(const juce::MouseEvent& event)
{
    auto* pressed = event.eventComponent;
    const auto within = [pressed](juce::Component* c)
    { return c != nullptr && (pressed == c || c->isParentOf(pressed)); };
    if (within(&list) || within(list.owner.getComponent()))
        return;
    // closeList defers the deletion; deleting the list here would destroy this watcher in the
    // middle of its own callback.
    if (list.owner != nullptr)
        list.owner->closeList();
}

int PopupSelector::ListOverlay::rowAt(juce::Point<int> p) const
{
    if (owner == nullptr || p.x <= 5 || p.x >= getWidth() - 6)
        return -1;
    // Adding the scroll gives the position in the full list: unscrolled, y 40 gives 32, which is
    // row 1; scrolled by 48 it gives 80, which is row 3.
    const int offset = p.y - listPadding + scroll;
    // Tested before the division, which rounds towards zero: −1 / 24 would give row 0.
    if (offset < 0)
        return -1;
    const int row = offset / rowHeight;
    return row < owner->choices.size() ? row : -1;
}

void PopupSelector::ListOverlay::mouseMove(const juce::MouseEvent& event)
{
    const int row = rowAt(event.getPosition());
    if (row != hoverIndex)
    {
        hoverIndex = row;
        repaint();
    }
}

void PopupSelector::ListOverlay::mouseUp(const juce::MouseEvent& event)
{
    if (owner == nullptr)
        return;
    const int row = rowAt(event.getPosition());
    auto* selector = owner.getComponent();
    if (row >= 0)
        selector->pick(row);
    selector->closeList();
}

void PopupSelector::ListOverlay::setHoverIndex(int row)
{
    if (owner == nullptr)
        return;
    // Limited, not wrapped: Up on the first row and Down on the last stay where they are.
    hoverIndex = juce::jlimit(0, owner->choices.size() - 1, row);
    // Scrolls just far enough to show the whole row. With 20 rows in a list 200 pixels high, 184
    // pixels are left for rows; row 19 has its top at 456, so scroll becomes 456 + 24 − 184 = 296,
    // which is also maxScroll (496 − 200).
    const int top = hoverIndex * rowHeight;
    const int shown = getHeight() - 2 * listPadding;
    if (top < scroll)
        scroll = top;
    else if (top + rowHeight > scroll + shown)
        scroll = top + rowHeight - shown;
    scroll = juce::jlimit(0, maxScroll, scroll);
    repaint();
}

bool PopupSelector::ListOverlay::keyPressed(const juce::KeyPress& key)
{
    if (owner == nullptr)
        return false;
    auto* selector = owner.getComponent();
    const auto code = key.getKeyCode();
    const int last = selector->choices.size() - 1;
    const int current = hoverIndex >= 0 ? hoverIndex : selector->selectedIndex;
    if (code == juce::KeyPress::upKey)
        setHoverIndex(current - 1);
    else if (code == juce::KeyPress::downKey)
        setHoverIndex(current + 1);
    else if (code == juce::KeyPress::homeKey)
        setHoverIndex(0);
    else if (code == juce::KeyPress::endKey)
        setHoverIndex(last);
    else if (code == juce::KeyPress::returnKey || code == juce::KeyPress::escapeKey)
    {
        // Without a marked row, Return closes the list unchanged, as Escape does.
        if (code == juce::KeyPress::returnKey && hoverIndex >= 0)
            selector->pick(hoverIndex);
        selector->closeList();
        // The keyboard goes back to the selector, not to the host.
        if (selector->isShowing())
            selector->grabKeyboardFocus();
    }
    else
        return false;
    return true;
}

void PopupSelector::ListOverlay::mouseWheelMove(const juce::MouseEvent&, const juce::MouseWheelDetails& wheel)
{
    if (maxScroll <= 0)
        return;
    // One unit of deltaY moves three rows, so 0.5 scrolls by 36 pixels; a positive delta goes
    // towards the top.
    const int next =
        juce::jlimit(0, maxScroll, scroll - juce::roundToInt(wheel.deltaY * 3.0f * (float)rowHeight));
    if (next != scroll)
    {
        scroll = next;
        // Another row now lies under the pointer, so the mark is dropped until the pointer or an
        // arrow key sets a new one.
        hoverIndex = -1;
        repaint();
    }
}

void PopupSelector::ListOverlay::focusLost(FocusChangeType)
{
    // The focus moving to another component closes the list at once (a press anywhere else in
    // the editor closes it through the press watcher). The window losing the focus closes it
    // only once that has lasted: a plug-in's window loses and regains the focus as its host
    // pleases, on a press on the list too.
    if (juce::Component::getCurrentlyFocusedComponent() == nullptr)
    {
        unfocusedTicks = 0;
        startTimer(windowFocusPollMs);
        return;
    }
    if (owner != nullptr)
        owner->closeList();
}

void PopupSelector::ListOverlay::timerCallback()
{
    auto* peer = getPeer();
    if (hasKeyboardFocus(false) || (peer != nullptr && peer->isFocused()))
    {
        stopTimer();
        return;
    }
    // A press that is still down ends on the list or elsewhere, and decides there.
    if (juce::ComponentPeer::getCurrentModifiersRealtime().isAnyMouseButtonDown())
    {
        unfocusedTicks = 0;
        return;
    }
    // The fifth tick in a row without focus closes the list: 5 × 50 reaches 250 ms.
    if (++unfocusedTicks * windowFocusPollMs >= windowFocusGraceMs && owner != nullptr)
        owner->closeList();
}

void PopupSelector::ListOverlay::inputAttemptWhenModal()
{
    if (owner != nullptr)
        owner->closeList();
}

void PopupSelector::ListOverlay::paint(juce::Graphics& g)
{
    if (owner == nullptr)
        return;
    const auto& look = owner->theme;
    paintFloatingPanel(g, look, shadow, getLocalBounds().toFloat(), 4.0f);
    const auto w = (float)getWidth();

    // A scrolled list can have rows cut by its edge; the clip keeps them inside the border. It is
    // set after the panel is painted, which needs the full area.
    if (maxScroll > 0)
        g.reduceClipRegion(5, 7, std::max(0, getWidth() - 10), std::max(0, getHeight() - 14));
    g.setFont(bodyFont(12.5f));
    const auto& rows = owner->choices;
    for (int i = 0; i < rows.size(); ++i)
    {
        const int top = listPadding + rowHeight * i - scroll;
        if (top + rowHeight < 0 || top > getHeight())
            continue;
        if (i == hoverIndex)
        {
            g.setColour(look.accentSoft);
            g.fillRoundedRectangle(8.0f, (float)top + 1.0f, clamped(w - 16.0f), 22.0f, look.radiusSmall);
        }
        const bool current = i == owner->selectedIndex;
        g.setColour(current ? look.textPrimary : look.textSecondary);
        g.drawText(rows[i], 20, top, std::max(0, getWidth() - 40), rowHeight,
                   juce::Justification::centredLeft, true);
        if (current)
        {
            g.setColour(look.toggleOn);
            g.fillEllipse(12.0f, (float)top + 10.0f, 4.0f, 4.0f);
        }
    }
}

PopupSelector::PopupSelector(core::StateManager& state, const juce::String& parameterId, const Theme& t,
                             const juce::String& tooltip)
    : theme(t)
{
    auto* choice = state.getValueTree().getParameter(parameterId) != nullptr
                       ? dynamic_cast<juce::AudioParameterChoice*>(state.getParameter(parameterId))
                       : nullptr;
    // An unknown ID or a parameter of another type leaves the selector disabled, with no choices
    // and with stateManager and attachment null. The empty choices make paint, keyPressed, mouseUp
    // and openList return early, so pick is not reached.
    if (choice == nullptr)
    {
        setEnabled(false);
        return;
    }
    parameter = choice;
    choices = choice->choices;
    stateManager = &state;
    attachment = std::make_unique<juce::ParameterAttachment>(
        *choice,
        [this](float newValue)
        {
            // A damaged project may hold NaN, which is no index: show the default choice.
            const auto defaultValue =
                static_cast<juce::AudioProcessorParameter*>(parameter)->getDefaultValue();
            // newValue is already a plain index, whereas the default is normalised and needs
            // converting. The limit that follows keeps selectedIndex within the list.
            const auto index = std::isfinite(newValue) ? newValue : parameter->convertFrom0to1(defaultValue);
            selectedIndex = juce::jlimit(0, choices.size() - 1, juce::roundToInt(index));
            repaint();
            if (auto* handler = getAccessibilityHandler())
                handler->notifyAccessibilityEvent(juce::AccessibilityEvent::valueChanged);
        },
        nullptr);
    attachment->sendInitialUpdate();
    TooltipLayer::setHelpKey(*this, tooltip);
    setWantsKeyboardFocus(true);
}

PopupSelector::~PopupSelector()
{
    // The list sits in the host, not in the selector: it goes with its selector, at once.
    if (overlay != nullptr)
        if (auto* parent = overlay->getParentComponent())
            parent->removeChildComponent(overlay.get());
    overlay.reset();
    attachment.reset();
}

void PopupSelector::setTextSkin(juce::Point<float> anchor, const juce::Font& font, juce::Colour colour,
                                float maxWidth, bool lowerCase)
{
    textSkin = {anchor.x, anchor.y, font, colour, maxWidth, lowerCase};
    skinned = true;
    repaint();
}

juce::Component* PopupSelector::findHost()
{
    // The nearest ancestor with the property wins. Without one the direct parent hosts the list; a
    // selector with no parent gets null, on which openList gives up.
    for (auto* c = getParentComponent(); c != nullptr; c = c->getParentComponent())
        if (c->getProperties().contains("qoRoot"))
            return c;
    return getParentComponent();
}

void PopupSelector::openList()
{
    auto* host = findHost();
    if (host == nullptr || choices.isEmpty())
        return;
    if (overlay != nullptr)
        closeList();
    overlay = std::make_unique<ListOverlay>(*this, *host);

    const int fullHeight = rowHeight * choices.size() + 2 * listPadding;
    // Leaves 8 pixels of the host free, but does not shrink below 40. In a host 300 high, 20
    // choices need 496 and get 292, while 5 choices get their full 136.
    const int visible = std::min(std::max(host->getHeight() - 8, 40), fullHeight);
    // The extra 24 pixels and the shift left by 12 below let the list overhang the selector
    // evenly, where the minimum width and the host's edges allow.
    const int width = std::max(minListWidth, getWidth() + 24);

    const auto below = host->getLocalPoint(this, juce::Point<int>(0, getHeight() + listGap));
    const int x = below.x >= 16 ? std::min(below.x - 12, std::max(4, host->getWidth() - width - 4)) : 4;
    int y = below.y;
    // Five choices (136 high) below a selector at y 200 and 24 high, in a host 300 high, would run
    // from 228 to 364, so the list goes above, from 60 to 196. Where neither side has room it
    // starts at 4 and may cover the selector.
    if (y + visible > host->getHeight() - 4)
    {
        const auto above = host->getLocalPoint(this, juce::Point<int>(0, -listGap));
        y = above.y - visible;
        if (y < 5)
            y = 4;
    }
    if (visible < fullHeight)
    {
        overlay->maxScroll = fullHeight - visible;
        // Centres the current row where the limits allow; 20 is the padding plus half a row. With
        // visible 292 and row 10, scroll is 240 − 146 + 20 = 114, which puts the row's middle at
        // 146.
        overlay->scroll = juce::jlimit(0, overlay->maxScroll, selectedIndex * rowHeight - visible / 2 + 20);
    }

    overlay->setBounds(x, y, width, visible);
    host->addAndMakeVisible(*overlay);
    overlay->toFront(true);
    repaint();
}

void PopupSelector::closeList()
{
    if (overlay == nullptr)
        return;
    // Out of the window at once; deleted later, as the request may come from the list's own
    // event handling.
    std::shared_ptr<ListOverlay> closing(overlay.release());
    // overlay is already empty here, so a closeList call that arrives while the list is being
    // removed, as from focusLost, returns at once.
    closing->stopTimer();
    if (auto* parent = closing->getParentComponent())
        parent->removeChildComponent(closing.get());
    // Not left to the destructor, as presses in the host would still reach the closed list until
    // its deferred deletion.
    if (closing->host != nullptr)
        closing->host->removeMouseListener(&closing->pressWatcher);
    // The lambda's copy of the pointer keeps the list alive until the message runs. It is a
    // shared_ptr because callAsync needs a copyable function.
    juce::MessageManager::callAsync([closing] {});
    repaint();
}

void PopupSelector::pick(int row)
{
    stateManager->beginGesture();
    // The row number is the parameter's plain value, which the attachment normalises; its callback
    // then updates selectedIndex, so nothing is set here.
    attachment->setValueAsCompleteGesture((float)row);
    stateManager->endGesture();
}

bool PopupSelector::keyPressed(const juce::KeyPress& key)
{
    if (choices.isEmpty())
        return false;
    // A list the mouse opened answers the keys too.
    if (overlay != nullptr)
        return overlay->keyPressed(key);
    const auto mods = key.getModifiers();
    const auto code = key.getKeyCode();
    const bool plain = !mods.isAnyModifierKeyDown();
    // Alt must be the sole modifier key; mouse buttons count as modifier flags too, so they are
    // masked out.
    const bool opens = (plain && (code == juce::KeyPress::spaceKey || code == juce::KeyPress::returnKey)) ||
                       (mods.withoutMouseButtons().getRawFlags() == juce::ModifierKeys::altModifier &&
                        code == juce::KeyPress::downKey);
    if (!opens)
        return false;
    openList();
    if (overlay != nullptr)
    {
        // Marks the current choice, so that Return pressed right away picks it and the arrows move
        // on from it.
        overlay->setHoverIndex(selectedIndex);
        // Only a list on the screen can take the keyboard (JUCE asserts otherwise).
        if (overlay->isShowing())
            overlay->grabKeyboardFocus();
    }
    return true;
}

std::unique_ptr<juce::AccessibilityHandler> PopupSelector::createAccessibilityHandler()
{
    if (parameter == nullptr)
        return std::make_unique<juce::AccessibilityHandler>(*this, juce::AccessibilityRole::unspecified);
    const auto open = [this]
    {
        // openList would replace a list that is already open, and its scroll position and mark
        // with it.
        if (overlay == nullptr)
            openList();
    };
    return std::make_unique<juce::AccessibilityHandler>(
        *this, juce::AccessibilityRole::comboBox,
        juce::AccessibilityActions{}
            .addAction(juce::AccessibilityActionType::press, open)
            .addAction(juce::AccessibilityActionType::showMenu, open),
        juce::AccessibilityHandler::Interfaces{
            std::make_unique<ParameterValueInterface>(*stateManager, *parameter, 1.0)});
}

void PopupSelector::mouseUp(const juce::MouseEvent& event)
{
    if (choices.isEmpty() || !getLocalBounds().contains(event.getPosition()))
        return;
    if (overlay != nullptr)
        closeList();
    else
        openList();
}

void PopupSelector::paint(juce::Graphics& g)
{
    if (choices.isEmpty())
        return;
    auto text = choices[selectedIndex];
    if (skinned)
    {
        if (textSkin.lowerCase)
            text = text.toLowerCase();
        auto font = textSkin.font;
        auto width = fonts::stringWidth(font, text);
        if (textSkin.maxWidth > 0.0f && width > textSkin.maxWidth)
        {
            // Text that is too wide shrinks in proportion: 200 wide against a limit of 150 takes a
            // font height of 14 to 10.5. The width is measured again because the centring below
            // depends on it.
            font = font.withHeight(font.getHeight() * textSkin.maxWidth / width);
            width = fonts::stringWidth(font, text);
        }
        juce::GlyphArrangement glyphs;
        glyphs.addLineOfText(font, text, textSkin.anchorX - width / 2.0f, textSkin.anchorY);
        juce::Path outline;
        glyphs.createPath(outline);
        g.setColour(textSkin.colour);
        g.fillPath(outline);
        return;
    }
    // Without a skin: a pill with the choice and a small arrow.
    auto area = getLocalBounds().toFloat().reduced(1.0f);
    g.setColour(theme.control);
    g.fillRoundedRectangle(area, area.getHeight() / 2.0f);
    g.setColour(overlay != nullptr ? theme.activeStroke : theme.controlStroke);
    g.drawRoundedRectangle(area, area.getHeight() / 2.0f, 1.0f);
    g.setColour(theme.textPrimary);
    g.setFont(bodyFont(12.5f));
    // A square at the right end, as wide as the pill is high, stays free for the arrow.
    g.drawText(text, area.withTrimmedRight(area.getHeight()).reduced(area.getHeight() / 2.0f, 0.0f),
               juce::Justification::centredLeft, true);
    juce::Path arrow;
    const auto c = area.removeFromRight(area.getHeight()).getCentre();
    arrow.addTriangle(c.x - 3.5f, c.y - 1.5f, c.x + 3.5f, c.y - 1.5f, c.x, c.y + 2.5f);
    g.fillPath(arrow);
}

} // namespace qo::gui
