#pragma once

#include "core/StateManager.h"
#include "gui/KeyStepper.h"
#include "gui/ShadowRenderer.h"
#include "gui/Theme.h"
#include "gui/ValueChip.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <functional>
#include <memory>

namespace qo::gui
{

// The kit's rotary control, bound to one parameter of the state manager. An invisible slider
// does all the mouse work (170 px for the whole range, Shift for fine moves, double-click or
// Alt-click back to the default, each drag one undo step); a value chip below shows and takes
// the value. Clicked or tabbed into, the slider takes keys: steps by arrow and page keys (see
// KeyStepper), Enter opens the chip's text field. A skin fixes the geometry and installs a
// painter; otherwise the knob draws its own dial.
class Knob : public juce::Component
{
public:
    enum class Size
    {
        Large = 0,
        Medium = 1,
        Small = 2
    };

    // The slider that does the knob's mouse work and paints nothing. With a hit radius it takes
    // clicks only inside that circle.
    struct SilentSlider : public juce::Slider
    {
        std::function<double(double)> valueToProportion;
        std::function<double(double)> proportionToValue;
        std::function<bool(const juce::KeyPress&)> onKey;
        std::function<void()> onKeysReleased;
        float hitRadius = 0.0f;
        juce::Point<float> hitCentre;
        // Where a skin wants the focus ring round hitCentre (clear of its printed label); 0
        // puts it just outside the hit circle.
        float focusRadius = 0.0f;

        void paint(juce::Graphics&) override {}
        bool keyPressed(const juce::KeyPress& key) override;
        bool keyStateChanged(bool isKeyDown) override;
        void focusLost(FocusChangeType) override;
        std::unique_ptr<juce::AccessibilityHandler> createAccessibilityHandler() override;

        // What a screen reader reads and sets; without it (no parameter), nothing.
        std::function<std::unique_ptr<juce::AccessibilityValueInterface>()> makeAccessibleValue;
        bool hitTest(int x, int y) override;
        double valueToProportionOfLength(double value) override;
        double proportionOfLengthToValue(double proportion) override;
    };

    using Painter = std::function<void(juce::Graphics&, float)>;

    Knob(core::StateManager& stateManager, const juce::String& parameterId, const juce::String& label,
         const Theme& theme, bool bipolar, const juce::String& tooltip, Size size);
    ~Knob() override;

    void setFixedLayout(juce::Rectangle<int> dialArea, juce::Rectangle<int> chipArea,
                        juce::Point<float> hitCentre, float hitRadius);
    void setPainter(Painter newPainter);
    ValueChip* getValueChip() const { return chip.get(); }
    SilentSlider& getSlider() { return slider; }
    // The keys' step: by default one unit of the value (1 ms, 1 %).
    void setKeyStep(KeyStepper::Step step);
    // The knob's normalised position as drawn: the default while the parameter holds no number.
    float getDrawnProportion();

    void mouseEnter(const juce::MouseEvent&) override;
    void mouseExit(const juce::MouseEvent&) override;
    void paint(juce::Graphics&) override;
    void resized() override;

    static constexpr double startAngle = 1.25 * juce::MathConstants<double>::pi;
    static constexpr double endAngle = 2.75 * juce::MathConstants<double>::pi;
    static constexpr int dragPixelsForFullRange = 170;
    static constexpr double fineSensitivity = 0.12;

private:
    void paintBuiltIn(juce::Graphics& g);
    void renderDialBody(juce::Rectangle<float> dial, float deviceScale);

    SilentSlider slider;
    const Theme theme;
    const juce::String label;
    const bool bipolar;
    bool hovered = false;
    bool dragging = false;
    const Size size;
    bool fixedLayout = false;
    juce::Rectangle<int> dialArea, chipArea;
    Painter painter;
    juce::Point<float> hitCentre;
    core::StateManager& stateManager;
    juce::RangedAudioParameter* parameter = nullptr;
    std::unique_ptr<juce::SliderParameterAttachment> attachment;
    std::unique_ptr<ValueChip> chip;
    std::unique_ptr<KeyStepper> keys;

    // The built-in look: the dial body is rendered once per size and display scale.
    ShadowRenderer bodyShadow, contactShadow, innerHighlight;
    juce::Image dialBody;
    float dialBodyScale = 0.0f;
};

} // namespace qo::gui
