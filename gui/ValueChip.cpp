/*
 * Shows one parameter's value as text, in a themed pill or as bare text over a skin, and lets the
 * user change it by dragging, by keys, by a double-click to the default or by typing. Edits go out
 * through the parameter attachment, whose callback repaints the chip; the text is read from the
 * parameter each time it is needed. A plain click opens a text editor after a delay, and commit()
 * is the one way that editor closes while the chip lives. The attachment and the key stepper exist
 * only when the parameter was found.
 */
#include "gui/ValueChip.h"

#include "gui/Fonts.h"
#include "gui/ParameterValueInterface.h"
#include "gui/TooltipLayer.h"
#include "gui/TypefaceCache.h"

#include <cmath>

namespace qo::gui
{

namespace
{
// Used in both directions: paint can put it in for the hyphen, and normaliseTypedText turns it
// back so that the number parses.
const juce::String unicodeMinus = juce::String::charToString((juce::juce_wchar)0x2212);

float clamped(float v)
{
    return std::max(0.0f, v);
}

juce::Colour glowColourOf(const Theme& t)
{
    // A colour with alpha 0 counts as unset and passes the choice on. The glow strength then
    // scales the alpha: 255 at a strength of 0.4 gives 102, and a strength of 0 gives a shadow
    // that draws nothing.
    auto colour = t.chipGlowColour.getAlpha() != 0 ? t.chipGlowColour
                  : t.chipText.getAlpha() != 0     ? t.chipText
                                                   : t.textPrimary;
    const auto alpha = juce::jlimit(
        0, 255, juce::roundToInt((float)colour.getAlpha() * juce::jlimit(0.0f, 1.0f, t.chipGlow)));
    return colour.withAlpha((juce::uint8)alpha);
}

// What a screen reader reads of a knob's readout: the text the chip shows.
class Readout : public juce::AccessibilityTextValueInterface
{
public:
    explicit Readout(const ValueChip& shown) : chip(shown) {}
    bool isReadOnly() const override { return true; }
    juce::String getCurrentValueAsString() const override { return chip.getValueText(); }
    void setValueAsString(const juce::String&) override {}

private:
    const ValueChip& chip;
};
} // namespace

ValueChip::ValueChip(core::StateManager& state, const juce::String& parameterId, const Theme& t,
                     const juce::String& tooltip)
    : theme(t), pillShadow(t.controlShadow),
      glowShadow(glowColourOf(t), (float)t.chipGlowRadius, {0.0f, 0.0f}), stateManager(state)
{
    parameter = state.getValueTree().getParameter(parameterId);
    if (parameter != nullptr)
    {
        attachment = std::make_unique<juce::ParameterAttachment>(
            *parameter,
            [this](float newValue)
            {
                value = newValue;
                repaint();
                if (auto* handler = getAccessibilityHandler())
                    handler->notifyAccessibilityEvent(juce::AccessibilityEvent::valueChanged);
            },
            nullptr);
        // Delivers the current value to the callback now, without waiting for the first change.
        attachment->sendInitialUpdate();
        keys = std::make_unique<KeyStepper>(state, *parameter);
        setWantsKeyboardFocus(true);
    }
    else
    {
        setEnabled(false);
    }
    TooltipLayer::setHelpKey(*this, tooltip);
    setMouseCursor(juce::MouseCursor::UpDownResizeCursor);
}

ValueChip::~ValueChip()
{
    // The listener goes first, so that an editor losing the focus as it is destroyed cannot call
    // commit() on a chip that is being torn down.
    if (editor != nullptr)
        editor->removeListener(this);
    editor.reset();
    keys.reset();
    attachment.reset();
}

void ValueChip::setTextSkin(const TextSkin& skin)
{
    // The skin also decides the editor's font and colours and whether typed text is normalised in
    // commit().
    textSkin = skin;
    skinned = true;
    repaint();
}

// Needs a non-null parameter, which the callers check.
float ValueChip::normalisedValue() const
{
    // A damaged project may hold NaN: the chip then stands at the default.
    const auto v = parameter->getValue();
    return std::isfinite(v) ? v : parameter->getDefaultValue();
}

juce::String ValueChip::getValueText() const
{
    if (parameter == nullptr)
        return {};
    return parameter->getText(normalisedValue(), 1024);
}

juce::String ValueChip::normaliseTypedText(const juce::String& typed,
                                           const juce::RangedAudioParameter& parameter)
{
    // A comma counts as the decimal point, so "1,5" becomes "1.5".
    const auto text = typed.replace(unicodeMinus, "-").replaceCharacter(',', '.').trim();
    // A parameter is taken for a frequency when its own text at the top or the middle of the range
    // contains "Hz".
    const bool frequency = parameter.getText(1.0f, 0).containsIgnoreCase("hz") ||
                           parameter.getText(0.5f, 0).containsIgnoreCase("hz");
    if (!frequency)
        return text;
    // The length of the number marks where the suffix starts, which holds when the number leads
    // the text. "1,5 kHz" has become "1.5 kHz" by now: the number is "1.5", the suffix "kHz", and
    // the result "1500.000". "440 Hz" has no k and is returned as it is.
    const auto number = text.retainCharacters("+-0123456789.");
    const auto suffix = text.substring(number.length()).trimStart();
    if (number.isNotEmpty() && (suffix.startsWithChar('k') || suffix.startsWithChar('K')))
        return juce::String(number.getDoubleValue() * 1000.0, 3);
    return text;
}

void ValueChip::mouseDown(const juce::MouseEvent&)
{
    // Counts every press so that the delayed opening in mouseUp can tell whether another one has
    // followed.
    ++pressCount;
    if (parameter == nullptr)
        return;
    dragStart = normalisedValue();
    dragging = false;
}

void ValueChip::mouseDrag(const juce::MouseEvent& event)
{
    if (parameter == nullptr)
        return;
    if (!dragging)
    {
        // Up to the threshold the movement still counts as a click, so no undo step or gesture is
        // started for a slightly shaky press.
        if (event.getDistanceFromDragStart() <= dragThreshold)
            return;
        dragging = true;
        active = true;
        // Started once per drag, which makes the whole drag one undo step. The gesture opened next
        // is closed in mouseUp.
        stateManager.beginUndoStep();
        attachment->beginGesture();
        repaint();
    }
    const auto pixels = event.mods.isShiftDown() ? finePixelsForFullRange : dragPixelsForFullRange;
    // The value is worked out from the press each time instead of being added up, so small
    // movements are not lost to snapping. Upward distance is negative: from 0.5, moving up a
    // quarter of the full-range distance gives 0.5 + 0.25 = 0.75.
    const auto v = juce::jlimit(0.0f, 1.0f, dragStart - (float)event.getDistanceFromDragStartY() / pixels);
    const auto& range = parameter->getNormalisableRange();
    // The attachment takes values in the parameter's own range, not from 0 to 1, hence the
    // conversion before snapping.
    attachment->setValueAsPartOfGesture(range.snapToLegalValue(range.convertFrom0to1(v)));
}

void ValueChip::mouseUp(const juce::MouseEvent& event)
{
    if (parameter == nullptr)
        return;
    if (dragging)
    {
        attachment->endGesture();
        active = false;
        repaint();
        return;
    }
    // The release of a double-click's second press opens nothing: that press reset the value.
    if (event.getNumberOfClicks() > 1 || !getLocalBounds().contains(event.getPosition()))
        return;
    // A single click cannot be told from the first half of a double-click until the timeout has
    // passed. If press 5 is followed by press 6, the callback finds 5 and 6 unequal and opens
    // nothing. The safe pointer covers a chip deleted during the wait.
    juce::Timer::callAfterDelay(juce::MouseEvent::getDoubleClickTimeout(),
                                [self = SafePointer<ValueChip>(this), press = pressCount]
                                {
                                    if (self != nullptr && self->pressCount == press)
                                        self->openEditor();
                                });
}

void ValueChip::mouseDoubleClick(const juce::MouseEvent&)
{
    if (parameter == nullptr)
        return;
    // The default is held normalised, so it is converted like a dragged value; the reset is an
    // undo step of its own.
    const auto& range = parameter->getNormalisableRange();
    stateManager.beginUndoStep();
    attachment->setValueAsCompleteGesture(
        range.snapToLegalValue(range.convertFrom0to1(parameter->getDefaultValue())));
}

bool ValueChip::keyPressed(const juce::KeyPress& key)
{
    if (keys == nullptr)
        return false;
    if (key == juce::KeyPress::returnKey)
    {
        openEditor();
        return true;
    }
    return keys->keyPressed(key);
}

bool ValueChip::keyStateChanged(bool isKeyDown)
{
    // Tells the stepper that the key is up; focusLost does the same, since a release after the
    // focus has moved is not delivered here. Returning false lets other components see the change
    // too.
    if (!isKeyDown && keys != nullptr)
        keys->keyReleased();
    return false;
}

void ValueChip::focusLost(FocusChangeType)
{
    if (keys != nullptr)
        keys->keyReleased();
}

std::unique_ptr<juce::AccessibilityHandler> ValueChip::createAccessibilityHandler()
{
    if (parameter == nullptr)
        return std::make_unique<juce::AccessibilityHandler>(*this, juce::AccessibilityRole::unspecified);
    // A chip that takes no keyboard focus is announced as read-only text. Otherwise it is a slider
    // whose press action opens the editor; keys is set here because it is created along with the
    // attachment.
    if (!getWantsKeyboardFocus())
        return std::make_unique<juce::AccessibilityHandler>(
            *this, juce::AccessibilityRole::staticText, juce::AccessibilityActions{},
            juce::AccessibilityHandler::Interfaces{std::make_unique<Readout>(*this)});
    const auto step = keys->getStep();
    return std::make_unique<juce::AccessibilityHandler>(
        *this, juce::AccessibilityRole::slider,
        juce::AccessibilityActions{}.addAction(juce::AccessibilityActionType::press,
                                               [this] { openEditor(); }),
        juce::AccessibilityHandler::Interfaces{
            std::make_unique<ParameterValueInterface>(stateManager, *parameter, step.size)});
}

void ValueChip::openEditor()
{
    if (editor != nullptr || parameter == nullptr)
        return;
    auto* focused = juce::Component::getCurrentlyFocusedComponent();
    const auto* owner = getParentComponent();
    // The focus is remembered only if it was on this chip or elsewhere under the same parent;
    // commit() gives it back there and leaves unrelated components alone.
    focusBeforeEditor =
        focused == this || (owner != nullptr && owner->isParentOf(focused)) ? focused : nullptr;
    editor = std::make_unique<juce::TextEditor>(juce::String(), (juce::juce_wchar)0);
    editor->setJustification(juce::Justification::centred);
    // Font and colours are set before the text, because a JUCE text editor applies them to text
    // added afterwards.
    editor->setFont(skinned ? textSkin.font : bodyFont(12.0f));
    if (skinned)
    {
        editor->setColour(juce::TextEditor::textColourId, textSkin.colour);
        editor->setColour(juce::TextEditor::highlightedTextColourId, textSkin.colour);
        editor->setColour(juce::CaretComponent::caretColourId, textSkin.colour);
        editor->setColour(juce::TextEditor::highlightColourId, textSkin.colour.withAlpha((juce::uint8)0x29));
    }
    textAtOpen = getValueText();
    editor->setText(textAtOpen, false);
    editor->addListener(this);
    addAndMakeVisible(*editor);
    // Opening the editor does not change the chip's size, so the layout has to be asked for here.
    resized();
    // Typing replaces the value shown rather than adding to it ("350 ms1500" would read 350),
    // also when the field takes the keyboard only later, from a click into it.
    editor->setSelectAllWhenFocused(true);
    // Only a chip on the screen can take the keyboard (JUCE asserts otherwise).
    if (editor->isShowing())
        editor->grabKeyboardFocus();
    editor->selectAll();
    repaint();
}

void ValueChip::commit(bool apply)
{
    if (editor == nullptr)
        return;
    // The text and the focus state are read before the editor is removed. The listener is taken
    // off before that as well: removing a focused child makes it lose the focus, which would call
    // commit() a second time.
    const auto text = editor->getText();
    const bool typing = editor->hasKeyboardFocus(true);
    editor->removeListener(this);
    removeChildComponent(editor.get());
    // If the user has already clicked elsewhere, the editor no longer has the focus and the new
    // place keeps it.
    if (typing && focusBeforeEditor != nullptr && focusBeforeEditor->isShowing())
        focusBeforeEditor->grabKeyboardFocus();
    focusBeforeEditor = nullptr;
    // The request may come from inside the editor's own key or focus handling.
    juce::MessageManager::callAsync([doomed = std::shared_ptr<juce::TextEditor>(editor.release())] {});

    if (apply && parameter != nullptr && text.isNotEmpty())
    {
        // An emptied field changes nothing. A pill passes the text on as typed; a skinned chip
        // normalises it first.
        const auto typed = skinned ? normaliseTypedText(text, *parameter) : text;
        // A text the parameter finds no number in leaves its value as it is: no gesture, no undo step.
        if (const auto normalised = parameter->getValueForText(typed); normalised != parameter->getValue())
        {
            stateManager.beginUndoStep();
            attachment->setValueAsCompleteGesture(parameter->convertFrom0to1(normalised));
        }
    }
    repaint();
}

void ValueChip::textEditorReturnKeyPressed(juce::TextEditor&)
{
    commit(true);
}

void ValueChip::textEditorEscapeKeyPressed(juce::TextEditor&)
{
    commit(false);
}

void ValueChip::textEditorFocusLost(juce::TextEditor&)
{
    // Clicking away applies the text just as Return does; Escape is the key that discards it.
    commit(true);
}

void ValueChip::resized()
{
    if (editor != nullptr)
        editor->setBounds(2, 2, std::max(0, getWidth() - 4), std::max(0, getHeight() - 4));
}

void ValueChip::paint(juce::Graphics& g)
{
    if (!skinned)
    {
        paintPill(g);
        return;
    }
    // The text is left out while the editor covers it.
    if (editor != nullptr || parameter == nullptr)
        return;
    auto text = getValueText();
    if (textSkin.unicodeMinus)
        text = text.replace("-", unicodeMinus);
    auto font = textSkin.font;
    auto width = fonts::stringWidth(font, text);
    if (textSkin.maxWidth > 0.0f && width > textSkin.maxWidth && width > 0.0f)
    {
        // Too wide a text is squeezed rather than cut: 50 wide with a limit of 40 scales by 0.8.
        // It is measured again so that centring uses the new width.
        font.setHorizontalScale(font.getHorizontalScale() * textSkin.maxWidth / width);
        width = fonts::stringWidth(font, text);
    }
    // The anchor is the middle or the left end of the text, and its y is the baseline.
    const auto x = textSkin.centred ? textSkin.anchor.x - width / 2.0f : textSkin.anchor.x;
    juce::GlyphArrangement glyphs;
    glyphs.addLineOfText(font, text, x, textSkin.anchor.y);
    juce::Path outline;
    glyphs.createPath(outline);
    g.setColour(textSkin.colour);
    g.fillPath(outline);
}

void ValueChip::paintPill(juce::Graphics& g)
{
    const juce::Rectangle<float> r(1.0f, 1.0f, clamped((float)getWidth() - 2.0f),
                                   clamped((float)getHeight() - 2.0f));
    // The radius is a share of the height, capped at half: 0.5 on a height of 20 gives 10, fully
    // round ends.
    const auto corner = juce::jlimit(0.0f, 0.5f, theme.chipRadius) * r.getHeight();
    if (theme.chipPill)
    {
        juce::Path pill;
        pill.addRoundedRectangle(r, corner);
        pillShadow.drawForPath(g, pill);
        g.setColour(theme.control);
        g.fillPath(pill);
        const juce::Rectangle<float> outline(1.5f, 1.5f, clamped(r.getWidth() - 1.0f),
                                             clamped(r.getHeight() - 1.0f));
        if (active)
        {
            g.setColour(theme.activeStroke.withAlpha((juce::uint8)230));
            g.drawRoundedRectangle(outline, corner, 1.4f);
        }
        else
        {
            g.setColour(theme.controlStroke);
            g.drawRoundedRectangle(outline, corner, 1.0f);
        }
    }
    if (editor != nullptr || parameter == nullptr)
        return;

    const auto text = getValueText();
    g.setColour(theme.chipText.getAlpha() != 0 ? theme.chipText : theme.textPrimary);
    // A typeface from the theme uses its size as given. The body font is also held to 0.68 of the
    // pill's height: a pill of 16 gives 10.88 instead of 13.5.
    const auto height = theme.chipTypeface != nullptr ? theme.chipFontSize
                                                      : std::min(r.getHeight() * 0.68f, theme.chipFontSize);
    auto font = bodyFont(height);
    if (theme.chipTypeface != nullptr)
    {
        font = fonts::make(theme.chipTypeface, height);
        font.setHorizontalScale(theme.chipFontScale);
    }
    g.setFont(font);
    if (theme.chipGlow > 0.0f)
    {
        // The glyph outlines are rebuilt only when the text, its height or its bounds change. The
        // typeface and its scale are not compared, as they come from the theme, which is fixed
        // after construction.
        if (text != glowText || height != glowHeight || r != glowBounds)
        {
            glowText = text;
            glowHeight = height;
            glowBounds = r;
            juce::GlyphArrangement glyphs;
            glyphs.addFittedText(font, text, r.getX(), r.getY(), r.getWidth(), r.getHeight(),
                                 juce::Justification::centred, 1, 1.0f);
            glowPath.clear();
            glyphs.createPath(glowPath);
        }
        // Drawn before the text, so the glow lies behind it. An unchanged path lets the renderer
        // reuse its blurred picture.
        glowShadow.drawForPath(g, glowPath);
    }
    g.drawText(text, r, juce::Justification::centred, true);
}

} // namespace qo::gui
