#pragma once

#include "core/ProcessorBase.h"
#include "gui/I18n.h"
#include "gui/LookAndFeel.h"
#include "gui/ParameterWatcher.h"
#include "gui/Theme.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <array>
#include <functional>
#include <memory>

namespace qo::gui
{

// The strip across the top of the editor: preset name and stepping, A/B, undo/redo, help and
// the settings menu. The shell listens to it through the callbacks; a skin may give every
// button a fixed place on its artwork and draw the preset name itself.
class HeaderBar : public juce::Component, private juce::ChangeListener
{
public:
    enum IconKind
    {
        undoIcon = 0,
        redoIcon = 1,
        helpIcon = 2,
        settingsIcon = 3
    };

    // Takes clicks anywhere in its bounds; while invisible it paints nothing, so printed artwork
    // beneath shows its state.
    class IconButton : public juce::Button
    {
    public:
        IconButton(IconKind kind, const Theme& theme);
        ~IconButton() override;

        void setInvisible(bool shouldBeInvisible);
        bool isInvisible() const { return invisible; }

        void paintButton(juce::Graphics&, bool highlighted, bool down) override;

    private:
        IconKind kind;
        const Theme* theme;
        bool invisible = false;
    };

    // Lets a skin draw the preset box, the arrows and the name. Only drawName must be given;
    // the others draw nothing and leave the text to drawName.
    class PresetSkin
    {
    public:
        virtual ~PresetSkin() = default;
        virtual void drawBox(juce::Graphics&, juce::Rectangle<float>, bool isDown, bool isHighlighted);
        // direction: -1 for the previous, +1 for the next button.
        virtual void drawArrow(juce::Graphics&, juce::Rectangle<float>, int direction, bool isDown,
                               bool isHighlighted);
        virtual bool hideArrowText(juce::Graphics&, juce::Button&, bool isHighlighted);
        // A colour with alpha 0 draws no text of the header's own.
        virtual juce::Colour textStyle();
        // 0 keeps the look-and-feel's button font.
        virtual float fontHeight();
        // True when the name has been drawn; area is the name button's local bounds.
        virtual bool drawName(juce::Graphics&, juce::Rectangle<int> area, const juce::String& text,
                              bool enabled) = 0;
    };

    // Hands the preset box and its arrows to the preset skin.
    class PresetLookAndFeel : public LookAndFeel
    {
    public:
        PresetLookAndFeel(const Theme& theme, HeaderBar& owner);

        void drawButtonBackground(juce::Graphics&, juce::Button&, const juce::Colour&, bool highlighted,
                                  bool down) override;
        void drawButtonText(juce::Graphics&, juce::TextButton&, bool highlighted, bool down) override;

    private:
        HeaderBar& owner;
    };

    // prev, next, preset name, a, b, undo, redo, help, settings.
    using Geometry = std::array<juce::Rectangle<int>, 9>;

    HeaderBar(core::ProcessorBase& processor, const Theme& theme);
    ~HeaderBar() override;

    std::function<void()> onPresetClicked;
    std::function<void()> onHelpClicked;
    std::function<void(float)> onWindowSizeChosen;
    std::function<void(i18n::Lang)> onLanguageChosen;

    void setLanguage(i18n::Lang newLanguage) { language = newLanguage; }
    i18n::Lang getLanguage() const { return language; }

    void setFixedGeometry(const Geometry& geometry);
    // Non-owning; the skin hands itself over after construction and null before it goes.
    void setPresetSkin(PresetSkin* skin);
    PresetSkin* getPresetSkin() const { return presetSkin; }
    // The look of the A and B buttons, owned by the header from now on.
    void setSlotLookAndFeel(std::unique_ptr<juce::LookAndFeel> look);
    bool hasSlotLookAndFeel() const { return slotLookAndFeel != nullptr; }
    void setIconButtonsInvisible(bool invisible);
    // Where the settings menu's web and support items lead; an empty address leaves its item out.
    void setContact(const juce::String& web, const juce::String& mail);

    // Re-reads the preset name with its modified mark, A/B and undo/redo from the processor. Runs
    // by itself whenever a parameter, the preset, the undo history or the A/B slot changes.
    void refresh();
    void showSettingsMenu();
    // The settings menu as it would open now; its items carry their own actions.
    juce::PopupMenu buildSettingsMenu();

    const Theme& getTheme() const { return theme; }
    juce::TextButton& getPrevButton() { return prev; }
    juce::TextButton& getNextButton() { return next; }
    juce::TextButton& getPresetBox() { return presetBox; }
    juce::TextButton& getSlotButton(int slot) { return slot == 0 ? slotA : slotB; }
    IconButton& getIconButton(IconKind kind);

    void paint(juce::Graphics&) override;
    void resized() override;

    // Settings differ from the preset's once any normalised value moved further than this.
    static constexpr float modifiedThreshold = 0.0001f;
    // A window-size item is ticked within this of the editor's scale.
    static constexpr float scaleTickTolerance = 0.04f;
    static constexpr int menuMinimumWidth = 200;

private:
    void changeListenerCallback(juce::ChangeBroadcaster*) override;
    bool differsFromPreset() const;
    void chooseSlot(int slot);
    void layOutFree();

    std::function<void()> chooseFromMenu(std::function<void(HeaderBar&)> action);

    core::ProcessorBase& processor;
    const Theme theme;
    i18n::Lang language = i18n::English;
    PresetSkin* presetSkin = nullptr;
    juce::TextButton prev{"<"}, next{">"}, presetBox, slotA{"a"}, slotB{"b"};
    IconButton undo, redo, help, settings;
    std::unique_ptr<PresetLookAndFeel> presetLookAndFeel;
    Geometry fixedGeometry;
    bool fixedMode = false;
    std::unique_ptr<juce::LookAndFeel> slotLookAndFeel;
    juce::String webAddress, supportAddress;
    ParameterWatcher parameterWatcher;
};

} // namespace qo::gui
