#pragma once

#include "core/StateManager.h"
#include "gui/ShadowRenderer.h"
#include "gui/Theme.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <memory>

namespace qo::gui
{

// Edits a choice parameter: shows the current choice and, when clicked, opens the list of all
// choices over the editor's content root, below the selector or, where it would not fit,
// above it. Clicked or tabbed into, Space, Enter or Alt-Down open the list; there the arrows
// move, Enter picks and Escape closes without a change. A skin may draw just the current
// choice's text onto its artwork.
class PopupSelector : public juce::Component
{
public:
    // The open list: 24-pixel rows in a rounded panel, scrolled when it is taller than the host.
    // It closes on a choice, on a release outside its rows, when it loses the keyboard focus,
    // when the editor's window loses it to another window, and on any press in the host
    // outside it and its selector.
    class ListOverlay : public juce::Component, private juce::Timer
    {
    public:
        ListOverlay(PopupSelector& owner, juce::Component& host);
        ~ListOverlay() override;

        // Marks a row (scrolled into view), as the pointer over it does.
        void setHoverIndex(int row);
        // The row under a point in the list's coordinates; −1 for none.
        int rowAt(juce::Point<int> position) const;
        int getScroll() const { return scroll; }
        int getMaxScroll() const { return maxScroll; }
        int getHoverIndex() const { return hoverIndex; }
        PopupSelector* getOwner() const { return owner.getComponent(); }

        void mouseMove(const juce::MouseEvent&) override;
        void mouseUp(const juce::MouseEvent&) override;
        void mouseWheelMove(const juce::MouseEvent&, const juce::MouseWheelDetails&) override;
        bool keyPressed(const juce::KeyPress&) override;
        void paint(juce::Graphics&) override;
        void focusLost(FocusChangeType) override;
        void inputAttemptWhenModal() override;

    private:
        friend class PopupSelector;

        // Watches, after the window lost the focus, whether it comes back.
        void timerCallback() override;

        // Hears every press in the host; one outside the list and its selector closes it.
        struct PressWatcher : public juce::MouseListener
        {
            explicit PressWatcher(ListOverlay& watched) : list(watched) {}
            void mouseDown(const juce::MouseEvent&) override;
            ListOverlay& list;
        };

        int maxScroll = 0;
        int scroll = 0;
        SafePointer<PopupSelector> owner;
        SafePointer<juce::Component> host;
        ShadowRenderer shadow;
        int hoverIndex = -1;
        int unfocusedTicks = 0;
        PressWatcher pressWatcher{*this};
    };

    PopupSelector(core::StateManager& stateManager, const juce::String& parameterId, const Theme& theme,
                  const juce::String& tooltip);
    ~PopupSelector() override;

    // anchor: the text's horizontal centre and baseline; maxWidth 0 or less means no limit.
    void setTextSkin(juce::Point<float> anchor, const juce::Font& font, juce::Colour colour, float maxWidth,
                     bool lowerCase);

    void openList();
    void closeList();
    ListOverlay* getList() const { return overlay.get(); }
    int getSelectedIndex() const { return selectedIndex; }
    const juce::StringArray& getChoices() const { return choices; }

    static constexpr int rowHeight = 24;

    void mouseUp(const juce::MouseEvent&) override;
    bool keyPressed(const juce::KeyPress&) override;
    void paint(juce::Graphics&) override;
    // A combo box: the choice's name as its value, press and show-menu open the list.
    std::unique_ptr<juce::AccessibilityHandler> createAccessibilityHandler() override;

private:
    void pick(int row);
    struct TextSkin
    {
        float anchorX = 0.0f, anchorY = 0.0f;
        juce::Font font{14.0f};
        juce::Colour colour;
        float maxWidth = 0.0f;
        bool lowerCase = false;
    };

    juce::Component* findHost();

    const Theme theme;
    juce::StringArray choices;
    TextSkin textSkin;
    bool skinned = false;
    juce::AudioParameterChoice* parameter = nullptr;
    std::unique_ptr<juce::ParameterAttachment> attachment;
    core::StateManager* stateManager = nullptr;
    std::unique_ptr<ListOverlay> overlay;
    int selectedIndex = 0;
};

} // namespace qo::gui
