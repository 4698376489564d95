#pragma once

#include "core/ProcessorBase.h"
#include "gui/BottomBar.h"
#include "gui/FocusRing.h"
#include "gui/HeaderBar.h"
#include "gui/I18n.h"
#include "gui/LookAndFeel.h"
#include "gui/MessageLoopTimer.h"
#include "gui/PresetPanel.h"
#include "gui/SettingsFile.h"
#include "gui/Theme.h"
#include "gui/TooltipLayer.h"
#include "gui/TypefaceCache.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <functional>
#include <memory>

namespace qo::gui
{

// The editor frame of the product family. A content root of fixed design size holds the
// header bar, the effect's body, the bottom bar, the preset panel, the tooltip layer and the
// bypass scrim; it is scaled as a whole to the window, so every child is laid out once, in
// design units. The window scales from 75 % to 200 % at a fixed aspect; the scale is kept in
// the plug-in state and in "ui-scale.txt", the language in "language.txt". While open, the
// editor beats the UI heartbeat the freeze watchdog watches. Its keys go to the host until a
// control is clicked or tabbed into, and again after a press on the panel's background; Tab
// walks the controls in reading order and a focus ring marks the one reached by key.
class EditorShell : public juce::AudioProcessorEditor, private juce::FocusChangeListener
{
public:
    // Paints the whole background in window pixels, in place of the shell's own.
    class Face
    {
    public:
        virtual ~Face() = default;
        virtual void paintFace(juce::Graphics& g, juce::Rectangle<int> area) = 0;
    };

    // Veils the editor while the effect is bypassed; every click passes through it.
    class Scrim : public juce::Component
    {
    public:
        Scrim();
        ~Scrim() override;

        void setTheme(const Theme* shellTheme) { theme = shellTheme; }
        // While its alpha is 0 the theme's bg0Soft is drawn.
        void setColour(juce::Colour newColour) { colour = newColour; }
        void setCornerRadius(float radius) { cornerRadius = radius; }
        void setRoundTop(bool round) { roundTop = round; }
        bool isRoundTop() const { return roundTop; }

        void paint(juce::Graphics&) override;

    private:
        const Theme* theme = nullptr;
        juce::Colour colour;
        float cornerRadius = 0.0f;
        bool roundTop = false;
    };

    // The beat wakes only the message thread, whose life it shows.
    class UiBeatTimer : public MessageLoopTimer
    {
    public:
        ~UiBeatTimer() override;
        void timerCallback() override;
    };

    // A one-shot delay that every start re-arms.
    class DebounceTimer : public juce::Timer
    {
    public:
        ~DebounceTimer() override;
        void timerCallback() override;

        std::function<void()> callback;
    };

    // Walks the controls by Tab, but names no default: a press on the background or a closing
    // list hands the keyboard to no control.
    class FocusTraverser : public juce::KeyboardFocusTraverser
    {
    public:
        juce::Component* getDefaultComponent(juce::Component*) override { return nullptr; }
    };

    class Corner : public juce::ResizableCornerComponent
    {
    public:
        Corner(juce::Component& editor, juce::ComponentBoundsConstrainer* editorConstrainer,
               const Theme& theme);
        ~Corner() override;

        void setShowGrip(bool show) { showGrip = show; }
        // While the user drags it, every size it gives the editor is the user's.
        bool isDragging() const { return dragging; }
        void paint(juce::Graphics&) override;
        void mouseDown(const juce::MouseEvent&) override;
        void mouseUp(const juce::MouseEvent&) override;

    private:
        const Theme* theme;
        bool showGrip = true;
        bool dragging = false;
    };

    EditorShell(core::ProcessorBase& pluginProcessor, Theme theme, int designWidth, int designHeight);
    ~EditorShell() override;

    void setFace(Face* newFace);
    void setLanguage(i18n::Lang newLanguage);
    // Gives every control its screen-reader name in the interface language; an editor calls it
    // once its controls are in place.
    void nameControls();
    i18n::Lang getLanguage() const { return (i18n::Lang)language; }

    core::ProcessorBase& getProcessor() { return pluginProcessor; }
    const Theme& getTheme() const { return theme; }
    juce::Component& getRoot() { return root; }
    juce::Component& getBody() { return body; }
    Scrim& getScrim() { return scrim; }
    HeaderBar& getHeaderBar() { return headerBar; }
    BottomBar& getBottomBar() { return bottomBar; }
    PresetPanel& getPresetPanel() { return presetPanel; }
    TooltipLayer& getTooltipLayer() { return tooltipLayer; }
    FocusRing& getFocusRing() { return focusRing; }
    Corner& getCorner() { return *corner; }
    int getDesignWidth() const { return designWidth; }
    int getDesignHeight() const { return designHeight; }

    // The files the editor remembers its settings in, under the application-data folder.
    static juce::File languageFile(const core::ProcessorConfig& config);
    static juce::File scaleFile(const core::ProcessorConfig& config);
    // The language a "language.txt" text selects.
    static i18n::Lang parseLanguage(const juce::String& text);
    // The window scale to open at: the state's, unless the file holds a usable one.
    static float initialScale(float stateScale, const juce::String& fileText);

    static constexpr float minScale = 0.75f;
    static constexpr float maxScale = 2.0f;
    static constexpr int headerHeightDesign = 56;
    static constexpr int bottomBarHeightDesign = 44;
    static constexpr int beatPeriodMs = 500;
    static constexpr int scaleSaveDelayMs = 600;
    // How long the window must have shown without a resize before sizes from outside count as
    // the host's own.
    static constexpr int openingSettleMs = 1000;

    void paint(juce::Graphics&) override;
    void resized() override;
    void parentHierarchyChanged() override;
    void visibilityChanged() override;
    void mouseEnter(const juce::MouseEvent&) override;
    void mouseExit(const juce::MouseEvent&) override;
    void mouseDown(const juce::MouseEvent&) override;
    bool keyPressed(const juce::KeyPress&) override;
    void focusOfChildComponentChanged(FocusChangeType) override;
    std::unique_ptr<juce::ComponentTraverser> createKeyboardFocusTraverser() override;

private:
    void updateScrimBounds();
    void saveScale();
    // Resizes to a size the editor itself asks for (at opening, from the settings menu).
    void resizeAsChosen(int width, int height);
    void watchOpening();
    void finishOpening();
    void togglePresetPanel();
    void toggleHelpMode();
    void globalFocusChanged(juce::Component* focused) override;
    void beginHidingTooltip();

    core::ProcessorBase& pluginProcessor;
    // First, so that every part below sees the tree current from its start.
    core::StateManager::LiveTree liveTree;
    const Theme theme;
    juce::SharedResourcePointer<TypefaceCache> typefaces;
    LookAndFeel lookAndFeel;
    const int designWidth, designHeight, headerHeight;
    const int bottomBarHeight;
    bool inSetup = false;
    // Sizes the editor follows are not all the user's: while its window opens, a window manager
    // or host may pass sizes through it that nobody chose (under load, for long enough to be
    // saved). Only the editor's own requests, the corner dragged by the user and, once the
    // window has settled, the host's resizes become the remembered scale.
    bool resizingAsChosen = false;
    bool openingSettled = false;
    bool chosenSizeAsked = false;
    bool paintedOnScreen = false;
    juce::Rectangle<int> chosenSize;
    float rememberedScale = 1.0f;
    UiBeatTimer beatTimer;
    DebounceTimer saveTimer;
    DebounceTimer openingTimer;
    juce::Component root;
    juce::Component body;
    Scrim scrim;
    HeaderBar headerBar;
    BottomBar bottomBar;
    PresetPanel presetPanel;
    TooltipLayer tooltipLayer;
    FocusRing focusRing;
    // Whether the focus last moved by Tab rather than by a click: only then is it ringed.
    bool focusByKey = false;
    // The control a press on the background took the keys from, until Tab or a press on a
    // control.
    SafePointer<juce::Component> keysTakenFrom;
    int language = i18n::English;
    Face* face = nullptr;
    std::unique_ptr<Corner> corner;
    std::unique_ptr<juce::ParameterAttachment> bypassAttachment;
};

} // namespace qo::gui
