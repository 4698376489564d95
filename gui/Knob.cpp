/*
 * Turns mouse, wheel and key input on a child slider into changes of one parameter and draws the
 * result as a dial. A drag moves the slider and the attachment passes that to the parameter; a
 * change from the host comes back through the attachment and repaints. Keys reach a KeyStepper
 * through the slider's hooks, or open the chip's editor. The constructor looks the parameter up
 * first, as attachment, chip and keys exist only with one. Painting goes to an installed painter,
 * or else lays the arcs over a cached image of the disc.
 */
#include "gui/Knob.h"

#include "gui/ParameterValueInterface.h"
#include "gui/TooltipLayer.h"
#include "gui/TypefaceCache.h"

#include <cmath>

namespace qo::gui
{

namespace
{
// Normal layout: caption strip, gap under the dial and the chip's size.
constexpr int labelStrip = 15;
constexpr int dialGap = 5;
constexpr int chipWidth = 64;
constexpr int chipHeight = 20;
// Upper limits of the dial's square, indexed by Size, before paintBuiltIn takes 8 px off: a Large
// disc is at most 78 - 8 = 70 px across.
constexpr float dialLimits[] = {78.0f, 60.0f, 46.0f};

// Physical pixels per logical pixel. The lower limit matters because paintBuiltIn divides by the
// result; the upper one bounds the cached image's size.
float deviceScaleOf(juce::Graphics& g)
{
    return juce::jlimit(0.25f, 8.0f, g.getInternalContext().getPhysicalPixelScaleFactor());
}
} // namespace

bool Knob::SilentSlider::hitTest(int x, int y)
{
    if (hitRadius <= 0.0f)
        return juce::Slider::hitTest(x, y);
    // Measures from the pixel's centre, hence the half pixel; both points are in the slider's own
    // coordinates.
    return hitCentre.getDistanceFrom({(float)x + 0.5f, (float)y + 0.5f}) <= hitRadius;
}

// The base slider's key handling is not called, so a key cannot move the value twice. False lets
// the key travel on to the parent components.
bool Knob::SilentSlider::keyPressed(const juce::KeyPress& key)
{
    return onKey != nullptr && onKey(key);
}

// Any key going up ends the held step, not just the one that started it. Returning false lets
// parents see the change too.
bool Knob::SilentSlider::keyStateChanged(bool isKeyDown)
{
    if (!isKeyDown && onKeysReleased != nullptr)
        onKeysReleased();
    return false;
}

// A key let go after the focus has moved is reported elsewhere, so the held step has to end here.
void Knob::SilentSlider::focusLost(FocusChangeType)
{
    if (onKeysReleased != nullptr)
        onKeysReleased();
}

std::unique_ptr<juce::AccessibilityHandler> Knob::SilentSlider::createAccessibilityHandler()
{
    if (makeAccessibleValue == nullptr)
        return std::make_unique<juce::AccessibilityHandler>(*this, juce::AccessibilityRole::slider);
    return std::make_unique<juce::AccessibilityHandler>(
        *this, juce::AccessibilityRole::slider, juce::AccessibilityActions{},
        juce::AccessibilityHandler::Interfaces{makeAccessibleValue()});
}

// A drag converts the value to a proportion, shifts it and converts back, so the two custom
// functions must be inverses of each other or the value jumps when a drag starts.
double Knob::SilentSlider::valueToProportionOfLength(double value)
{
    if (valueToProportion)
        return juce::jlimit(0.0, 1.0, valueToProportion(value));
    return juce::Slider::valueToProportionOfLength(value);
}

double Knob::SilentSlider::proportionOfLengthToValue(double proportion)
{
    proportion = juce::jlimit(0.0, 1.0, proportion);
    if (proportionToValue)
        return proportionToValue(proportion);
    return juce::Slider::proportionOfLengthToValue(proportion);
}

Knob::Knob(core::StateManager& state, const juce::String& parameterId, const juce::String& caption,
           const Theme& t, bool isBipolar, const juce::String& tooltip, Size sizeClass)
    : theme(t), label(caption), bipolar(isBipolar), size(sizeClass), stateManager(state),
      bodyShadow(t.knobShadow), contactShadow(t.knobContactShadow),
      innerHighlight(juce::Colours::white.withAlpha((juce::uint8)0x40), 3.0f, {0.0f, 1.0f}, 0.0f,
                     ShadowRenderer::Kind::Inner)
{
    slider.setSliderStyle(juce::Slider::RotaryHorizontalVerticalDrag);
    slider.setTextBoxStyle(juce::Slider::NoTextBox, true, 0, 0);

    parameter = state.getValueTree().getParameter(parameterId);
    // An unknown id leaves a disabled, empty knob with attachment, chip and keys null; code that
    // can run in that state has to check them.
    if (parameter == nullptr)
    {
        setEnabled(false);
        return;
    }
    // No undo manager for the attachment: it would start the drag's undo step without the
    // history's lock, racing a host that restores state from its own thread. onDragStart
    // starts it through the state manager instead.
    attachment = std::make_unique<juce::SliderParameterAttachment>(*parameter, slider, nullptr);

    // Angles run clockwise from the top: 225 degrees (lower left) to 495 (lower right), a sweep of
    // 270 with its middle at the top.
    slider.setRotaryParameters((float)startAngle, (float)endAngle, true);
    const auto& range = parameter->getNormalisableRange();
    // Must follow the attachment, whose constructor sets a double-click value too. Snapping
    // removes the rounding left by converting the default from its normalised form.
    slider.setDoubleClickReturnValue(
        true, (double)range.snapToLegalValue(range.convertFrom0to1(parameter->getDefaultValue())),
        juce::ModifierKeys::altModifier);
    // A plain drag is proportional to distance, so 85 of the 170 px cover half the range. Holding
    // Shift switches to velocity mode at the fine sensitivity.
    slider.setVelocityBasedMode(false);
    slider.setVelocityModeParameters(fineSensitivity, 1, 0.0, true, juce::ModifierKeys::shiftModifier);
    slider.setMouseDragSensitivity(dragPixelsForFullRange);
    slider.setScrollWheelEnabled(true);
    slider.setColour(juce::Slider::rotarySliderFillColourId, juce::Colours::transparentBlack);

    slider.onValueChange = [this] { repaint(); };
    slider.onDragStart = [this]
    {
        stateManager.beginUndoStep();
        dragging = true;
        repaint();
    };
    slider.onDragEnd = [this]
    {
        dragging = false;
        repaint();
    };
    // The slider covers the dial and takes the mouse there, so without listening to it the hover
    // light would go out over the dial itself.
    slider.addMouseListener(this, false);

    chip = std::make_unique<ValueChip>(state, parameterId, theme, tooltip);
    // The slider is the knob's one stop for Tab; its chip opens by Enter on it.
    chip->setWantsKeyboardFocus(false);
    chip->invalidateAccessibilityHandler();
    keys = std::make_unique<KeyStepper>(state, *parameter);
    slider.setWantsKeyboardFocus(true);
    slider.onKey = [this](const juce::KeyPress& key)
    {
        // This comparison also demands that no modifier is down, so Shift+Enter goes on to the
        // KeyStepper.
        if (key == juce::KeyPress::returnKey)
        {
            chip->openEditor();
            return true;
        }
        return keys->keyPressed(key);
    };
    slider.onKeysReleased = [this] { keys->keyReleased(); };
    slider.makeAccessibleValue = [this]
    {
        // A screen reader's increment is one key step; a factor step reads as 1 % of the range.
        const auto step = keys->getStep();
        // For a factor step on a range of 20 to 20000 the increment is 19980 / 100 = 199.8.
        const auto& span = parameter->getNormalisableRange();
        return std::make_unique<ParameterValueInterface>(
            stateManager, *parameter, step.ratio ? (span.end - span.start) / 100.0 : step.size);
    };
    TooltipLayer::setHelpKey(*this, tooltip);
    TooltipLayer::setHelpKey(slider, tooltip);
    addAndMakeVisible(slider);
    addAndMakeVisible(*chip);
}

// The slider is declared first and so destroyed last. Its release hook is cleared before keys
// goes, or a late loss of focus would call into a null pointer.
Knob::~Knob()
{
    slider.removeMouseListener(this);
    slider.onKeysReleased = nullptr;
    keys.reset();
    attachment.reset();
}

void Knob::setKeyStep(KeyStepper::Step step)
{
    if (keys != nullptr)
        keys->setStep(step);
    // The accessible value reads the step when its handler is built, so the old handler has to be
    // dropped.
    slider.invalidateAccessibilityHandler();
}

// All geometry is in the knob's coordinates. A radius of 0 or less makes the whole dial rectangle
// clickable.
void Knob::setFixedLayout(juce::Rectangle<int> dial, juce::Rectangle<int> chipBounds,
                          juce::Point<float> centre, float radius)
{
    fixedLayout = true;
    dialArea = dial;
    chipArea = chipBounds;
    hitCentre = centre;
    slider.hitRadius = std::max(radius, 0.0f);
    // Called by hand because the knob's own size may not have changed.
    resized();
    repaint();
}

void Knob::setPainter(Painter newPainter)
{
    painter = std::move(newPainter);
    repaint();
}

// Needs a parameter; paint checks for one first. Going through the slider's mapping keeps the
// drawn angle in line with what a drag does.
float Knob::getDrawnProportion()
{
    // A damaged project may hold NaN, which has no angle: such a knob shows its default.
    const auto value = std::isfinite(parameter->getValue()) && std::isfinite(slider.getValue())
                           ? slider.getValue()
                           : slider.getDoubleClickReturnValue();
    return (float)slider.valueToProportionOfLength(value);
}

void Knob::mouseEnter(const juce::MouseEvent&)
{
    hovered = true;
    repaint();
}

void Knob::mouseExit(const juce::MouseEvent&)
{
    hovered = false;
    repaint();
}

void Knob::resized()
{
    if (fixedLayout)
    {
        slider.setBounds(dialArea);
        if (slider.hitRadius > 0.0f)
            slider.hitCentre = hitCentre - dialArea.getPosition().toFloat();
        if (chip != nullptr)
            chip->setBounds(chipArea);
    }
    else
    {
        const int w = getWidth(), h = getHeight();
        // Caption first, then chip, and the dial gets the rest: a height of 100 gives 15, 20 and
        // 65, of which the slider takes 60 after the gap. At a height of 30 nothing is left for
        // the dial.
        const int t = std::min(h, labelStrip);
        const int s = std::min(h - t, chipHeight);
        const int r = h - t - s;
        slider.setBounds(0, t, w, r - std::min(r, dialGap));
        if (chip != nullptr)
        {
            const int cw = std::min(chipWidth, w);
            chip->setBounds((w - cw) / 2, t + r + (s - chipHeight) / 2, cw, chipHeight);
        }
    }
    // Drops the cached disc so that the next paint renders it at the new size.
    dialBody = {};
}

void Knob::paint(juce::Graphics& g)
{
    if (parameter == nullptr)
        return;
    if (painter)
    {
        painter(g, getDrawnProportion());
        return;
    }
    paintBuiltIn(g);
}

void Knob::paintBuiltIn(juce::Graphics& g)
{
    if (!fixedLayout && label.isNotEmpty())
    {
        auto font = displayFont(theme.labelFontSize);
        if (theme.labelTracking)
            font.setExtraKerningFactor(0.05f);
        g.setFont(font);
        g.setColour(theme.textSecondary);
        g.drawText(label, 0, 0, getWidth(), std::min(getHeight(), labelStrip), juce::Justification::centred);
    }

    const auto bounds = slider.getBounds().toFloat();
    // An 80 x 60 slider gives a Large disc of 60 - 8 = 52 px. The 8 px leave 4 on each side for
    // the arc, which runs 3 px outside the disc.
    const auto diameter =
        std::max(0.0f, std::min({bounds.getWidth(), bounds.getHeight(), dialLimits[(int)size]}) - 8.0f);
    if (diameter <= 0.0f)
        return;
    const auto dial = juce::Rectangle<float>(diameter, diameter).withCentre(bounds.getCentre());

    const auto scale = deviceScaleOf(g);
    if (!dialBody.isValid() || std::abs(scale - dialBodyScale) > 0.01f)
        renderDialBody(dial, scale);
    // The image is in physical pixels, so it is scaled back; the shift of 8 undoes the shadow
    // margin renderDialBody adds.
    g.drawImageTransformed(
        dialBody,
        juce::AffineTransform::scale(1.0f / scale).translated(dial.getX() - 8.0f, dial.getY() - 8.0f));

    const auto p = getDrawnProportion();
    const auto angle0 = (float)startAngle, angle1 = (float)endAngle;
    const auto angle = angle0 + (angle1 - angle0) * p;
    // A bipolar arc grows from the top, the middle of the sweep. At p = 0.25 the angle is 1.625
    // pi, so the arc spans 1.625 pi to 2 pi; min and max below keep the ends in order on either
    // side.
    const auto origin = bipolar ? 2.0f * juce::MathConstants<float>::pi : angle0;
    const auto radius = diameter / 2.0f + 3.0f;
    const auto c = dial.getCentre();
    const juce::PathStrokeType stroke(theme.strokeWidth * 0.5f, juce::PathStrokeType::curved,
                                      juce::PathStrokeType::rounded);

    juce::Path track;
    track.addCentredArc(c.x, c.y, radius, radius, 0.0f, angle0, angle1, true);
    g.setColour(theme.controlTrack);
    g.strokePath(track, stroke);

    juce::Path arc;
    arc.addCentredArc(c.x, c.y, radius, radius, 0.0f, std::min(angle, origin), std::max(angle, origin), true);
    const bool lit = hovered || dragging;
    if (lit)
    {
        g.setColour(theme.accentSoft);
        g.strokePath(arc, juce::PathStrokeType(stroke.getStrokeThickness() * 2.4f,
                                               juce::PathStrokeType::curved, juce::PathStrokeType::rounded));
    }
    g.setColour(lit ? theme.accent : theme.arcIdle);
    g.strokePath(arc, stroke);

    const auto dot = c.getPointOnCircumference(diameter * 0.32f, angle);
    g.setColour(theme.knobPointer);
    g.fillEllipse(juce::Rectangle<float>(4.0f, 4.0f).withCentre(dot));
}

// Draws in logical units on an image sized in physical pixels: a 52 px dial at scale 2 needs (52 +
// 16) * 2 = 136 px a side. The outer shadows go under the fill and the inner highlight over it.
void Knob::renderDialBody(juce::Rectangle<float> dial, float scale)
{
    dialBodyScale = scale;
    // Room for the shadows around the disc.
    const auto local = dial.withPosition(8.0f, 8.0f);
    dialBody = juce::Image(juce::Image::ARGB, (int)std::ceil((dial.getWidth() + 16.0f) * scale),
                           (int)std::ceil((dial.getHeight() + 16.0f) * scale), true);
    juce::Graphics g(dialBody);
    g.addTransform(juce::AffineTransform::scale(scale));
    juce::Path disc;
    disc.addEllipse(local);
    bodyShadow.drawForPath(g, disc);
    contactShadow.drawForPath(g, disc);
    g.setGradientFill(
        juce::ColourGradient::vertical(theme.knobShade0, local.getY(), theme.knobShade2, local.getBottom()));
    g.fillPath(disc);
    innerHighlight.drawForPath(g, disc);
}

} // namespace qo::gui
