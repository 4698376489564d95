#pragma once

#include "core/StateManager.h"
#include "gui/KeyStepper.h"
#include "gui/ShadowRenderer.h"
#include "gui/Theme.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <memory>

namespace qo::gui
{

// A parameter's value as text: dragged vertically it changes the value (220 px for the whole
// range, 900 with Shift, after 3 px of slack), clicked it opens an inline editor for a typed
// value, double-clicked it returns to the default. Clicked or tabbed into it takes keys: Enter
// opens the inline editor, the others step the value (see KeyStepper). A skin may draw just the text onto its
// artwork (the text skin); otherwise the chip draws its own pill.
class ValueChip : public juce::Component, public juce::TextEditor::Listener
{
public:
    struct TextSkin
    {
        // Relative to the chip; y is the baseline.
        juce::Point<float> anchor;
        bool centred = true;
        juce::Font font{14.0f};
        // The text's colour, and the inline editor's.
        juce::Colour colour{0x00000000};
        // Wider text is squeezed horizontally to this width; 0 means no limit.
        float maxWidth = 0.0f;
        // Show "-" as the typographic minus U+2212.
        bool unicodeMinus = true;
    };

    ValueChip(core::StateManager& stateManager, const juce::String& parameterId, const Theme& theme,
              const juce::String& tooltip);
    ~ValueChip() override;

    void setTextSkin(const TextSkin& skin);
    // The text shown: the parameter's value text, or its default's while it holds no number.
    juce::String getValueText() const;
    juce::TextEditor* getEditor() const { return editor.get(); }
    // Opens the inline editor for a typed value.
    void openEditor();

    // What a typed text means for a parameter: U+2212 and commas read as "-" and ".", and
    // "2.5k" on a frequency reads as 2500.
    static juce::String normaliseTypedText(const juce::String& text,
                                           const juce::RangedAudioParameter& parameter);

    static constexpr int dragThreshold = 3;
    static constexpr float dragPixelsForFullRange = 220.0f;
    static constexpr float finePixelsForFullRange = 900.0f;

    void mouseDown(const juce::MouseEvent&) override;
    void mouseDrag(const juce::MouseEvent&) override;
    void mouseUp(const juce::MouseEvent&) override;
    void mouseDoubleClick(const juce::MouseEvent&) override;
    bool keyPressed(const juce::KeyPress&) override;
    bool keyStateChanged(bool isKeyDown) override;
    void focusLost(FocusChangeType) override;
    // Taking keys, the chip is a slider to a screen reader; under a knob, the knob's readout.
    std::unique_ptr<juce::AccessibilityHandler> createAccessibilityHandler() override;
    void paint(juce::Graphics&) override;
    void resized() override;

    void textEditorReturnKeyPressed(juce::TextEditor&) override;
    void textEditorEscapeKeyPressed(juce::TextEditor&) override;
    void textEditorFocusLost(juce::TextEditor&) override;

private:
    void commit(bool apply);
    void paintPill(juce::Graphics& g);
    float normalisedValue() const;

    const Theme theme;
    ShadowRenderer pillShadow;
    ShadowRenderer glowShadow;
    juce::Path glowPath;
    juce::String glowText;
    float glowHeight = 0.0f;
    juce::Rectangle<float> glowBounds;
    core::StateManager& stateManager;
    juce::RangedAudioParameter* parameter = nullptr;
    std::unique_ptr<juce::ParameterAttachment> attachment;
    std::unique_ptr<juce::TextEditor> editor;
    std::unique_ptr<KeyStepper> keys;
    // Whatever of this control held the keyboard when the editor opened gets it back after.
    SafePointer<juce::Component> focusBeforeEditor;
    juce::String textAtOpen;
    float value = 0.0f;
    float dragStart = 0.0f;
    bool dragging = false;
    bool active = false;
    TextSkin textSkin;
    bool skinned = false;
    // Counts presses: a click opens the editor only if no further press followed it within
    // the double-click time, so a double-click resets instead of typing into a fresh editor.
    int pressCount = 0;
};

} // namespace qo::gui
