#pragma once

#include "core/PresetManager.h"
#include "gui/Theme.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <memory>

namespace qo::gui
{

// The panel that lists, loads, saves and deletes presets; the header's preset box opens it.
// Drawn with the theme, so it looks the same over any skin. It opens with the preset in use
// selected. The selection is kept by name: when the list is rebuilt (another instance may
// have saved meanwhile) the same preset stays selected, or none when it is gone, so Delete
// never hits a preset the user did not choose. Saving over a user preset asks first: Save
// turns into Replace, and only a second press with the same name writes.
class PresetPanel : public juce::Component, private juce::ListBoxModel, private juce::AsyncUpdater
{
public:
    PresetPanel(core::PresetManager& presets, const Theme& theme);
    ~PresetPanel() override;

    std::function<void()> onClose;

    // Lists the factory presets, then the user presets.
    void refreshList();

    const juce::StringArray& getNames() const { return names; }
    juce::ListBox& getList() { return list; }
    // The name field exists only while the panel shows: a JUCE text field keeps a global mouse
    // listener (and with it JUCE's mouse-position timer) and its caret's blink running for as long
    // as it lives, which would wake an idle editor a dozen times a second. What was typed is kept
    // from one opening to the next.
    juce::TextEditor* getNameEditor() { return nameEditor.get(); }
    juce::Button& getSaveButton() { return saveButton; }
    juce::Button& getDeleteButton() { return deleteButton; }
    // The line that says why a save was refused or asks before one replaces a preset; hidden
    // while there is nothing to say.
    const juce::Label& getNotice() const { return notice; }

    // At most what a file name keeps whole; longer ones would be shortened on disk.
    static constexpr int maxNameLength = 128;

    void visibilityChanged() override;
    void paint(juce::Graphics&) override;
    void resized() override;

    static constexpr int rowHeight = 24;
    static constexpr int margin = 10;
    static constexpr int bottomRowHeight = 30;
    static constexpr int buttonWidth = 60;
    static constexpr int gap = 6;
    static constexpr juce::uint8 shadowAlpha = 0x59;

private:
    int getNumRows() override;
    void paintListBoxItem(int row, juce::Graphics&, int width, int height, bool selected) override;
    void listBoxItemClicked(int row, const juce::MouseEvent&) override;
    void selectedRowsChanged(int lastRowSelected) override;

    void save();
    void deleteSelected();
    void showNotice(const juce::String& text);
    void forgetReplace();
    void scrollToSelection();
    void createNameEditor();
    void destroyNameEditor();
    void handleAsyncUpdate() override;

    core::PresetManager& presets;
    const Theme theme;
    juce::StringArray names;
    // Takes the keyboard for the name field again when a click on it ends without it. In an
    // embedded window the press can race the host and the window manager, which move the
    // system's focus while the press is handled; by the release they are done.
    struct FocusOnRelease : public juce::MouseListener
    {
        void mouseUp(const juce::MouseEvent& e) override
        {
            if (e.eventComponent != nullptr && !e.eventComponent->hasKeyboardFocus(true))
                e.eventComponent->grabKeyboardFocus();
        }
    };

    // Drops what a file name cannot hold as it is typed or pasted, so that the name on the
    // screen is the name saved, listed and shown in the header.
    struct FileNameFilter : public juce::TextEditor::InputFilter
    {
        juce::String filterNewText(juce::TextEditor& editor, const juce::String& newInput) override;
    };

    juce::String selectedName;
    // The typed name a second Save replaces the user preset of; empty while none is asked about.
    juce::String replacing;
    juce::ListBox list;
    std::unique_ptr<juce::TextEditor> nameEditor;
    // A field just closed, kept until the message loop comes round: the panel may be closed
    // from inside the field's own key handling.
    std::unique_ptr<juce::TextEditor> closedEditor;
    juce::String typedName;
    FocusOnRelease nameFocus;
    FileNameFilter nameFilter;
    juce::TextButton saveButton{"Save"};
    juce::TextButton deleteButton{"Delete"};
    juce::Label notice;
};

} // namespace qo::gui
