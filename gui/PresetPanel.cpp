/*
 * Draws and runs the preset list, its name field and its two buttons, and passes each load, save
 * and delete on to the preset manager. The names are copied into one array whose index is the row
 * number, so everything that acts on a row looks it up there. The selected name is what survives a
 * rebuild: whoever wants a certain preset selected sets it first, then rebuilds the list, then
 * scrolls. Becoming visible builds the name field and takes over the current preset; being hidden
 * takes the field down and withdraws an open question about replacing.
 */
#include "gui/PresetPanel.h"

#include "gui/TypefaceCache.h"

namespace qo::gui
{

namespace
{
constexpr float nameFontHeight = 13.0f;
constexpr float tagFontHeight = 9.0f;
constexpr float tagKerning = 0.02f;

// Subtracts without going below zero, so a panel smaller than its margins gives empty bounds
// instead of negative ones: 200 less 20 is 180, 15 less 20 is 0.
int lessAtMost(int value, int amount)
{
    return value - std::min(value, amount);
}
} // namespace

PresetPanel::PresetPanel(core::PresetManager& p, const Theme& t) : presets(p), theme(t)
{
    list.setModel(this);
    list.setRowHeight(rowHeight);
    list.setColour(juce::ListBox::backgroundColourId, juce::Colours::transparentBlack);

    saveButton.onClick = [this] { save(); };
    deleteButton.onClick = [this] { deleteSelected(); };

    notice.setFont(bodyFont(nameFontHeight));
    notice.setColour(juce::Label::textColourId, theme.clip);
    notice.setColour(juce::Label::backgroundColourId, theme.panel);
    notice.setJustificationType(juce::Justification::centredLeft);
    // The notice lies over the foot of the list, so clicks must pass through it to the row
    // beneath.
    notice.setInterceptsMouseClicks(false, false);

    addAndMakeVisible(list);
    addAndMakeVisible(saveButton);
    addAndMakeVisible(deleteButton);
    addChildComponent(notice);
}

PresetPanel::~PresetPanel()
{
    cancelPendingUpdate();
    // The listener is declared after the field and so is destroyed before it; it has to be taken
    // off while both still exist.
    if (nameEditor != nullptr)
        nameEditor->removeMouseListener(&nameFocus);
    list.setModel(nullptr);
}

void PresetPanel::createNameEditor()
{
    if (nameEditor != nullptr)
        return;
    nameEditor = std::make_unique<juce::TextEditor>();
    nameEditor->setMultiLine(false);
    nameEditor->setFont(bodyFont(nameFontHeight));
    // A text field colours its text as it is inserted, from its look-and-feel at that moment;
    // this one is filled before it has a parent, whose look it would otherwise miss (JUCE's
    // default: white text, invisible on the theme's light field).
    nameEditor->setColour(juce::TextEditor::backgroundColourId, theme.control);
    nameEditor->setColour(juce::TextEditor::textColourId, theme.textPrimary);
    nameEditor->setColour(juce::TextEditor::highlightColourId, theme.accentSoft);
    nameEditor->setColour(juce::TextEditor::highlightedTextColourId, theme.textPrimary);
    nameEditor->setColour(juce::TextEditor::outlineColourId, theme.controlStroke);
    nameEditor->setColour(juce::TextEditor::focusedOutlineColourId, theme.accent);
    nameEditor->setColour(juce::CaretComponent::caretColourId, theme.textPrimary);
    nameEditor->setTextToShowWhenEmpty("Preset-Name...", theme.textDisabled);
    // The filter stays a member of the panel; false keeps the field from deleting it.
    nameEditor->setInputFilter(&nameFilter, false);
    // Restored without a change message, so filling the field does not count as typing.
    nameEditor->setText(typedName, false);
    // A name left from before is replaced by what is typed, not added to.
    nameEditor->setSelectAllWhenFocused(true);
    // Told after the fact (a posted message): a question asked since about this very name stays.
    nameEditor->onTextChange = [this]
    {
        // With a question open about "Pad", the texts "Pad" and "Pad " keep it, while "Pads"
        // withdraws it.
        if (nameEditor != nullptr && (replacing.isEmpty() || nameEditor->getText().trim() != replacing))
            forgetReplace();
    };
    nameEditor->onReturnKey = [this] { save(); };
    nameEditor->addMouseListener(&nameFocus, false);
    addAndMakeVisible(*nameEditor);
    // The layout skips a field that does not exist, so a new one gets its bounds only by running
    // it again.
    resized();
}

// Takes the field out of use at once but deletes it later. The text is read before the pointer is
// moved; from then on the field counts as absent, so saving and layout pass it by.
void PresetPanel::destroyNameEditor()
{
    if (nameEditor == nullptr)
        return;
    typedName = nameEditor->getText();
    nameEditor->removeMouseListener(&nameFocus);
    removeChildComponent(nameEditor.get());
    closedEditor = std::move(nameEditor);
    triggerAsyncUpdate();
}

void PresetPanel::handleAsyncUpdate()
{
    closedEditor.reset();
}

void PresetPanel::refreshList()
{
    // Kept aside first: a shorter list drops a selection beyond its end, and the list tells
    // selectedRowsChanged, which would forget the name.
    const auto chosen = selectedName;
    names = presets.getFactoryNames();
    names.addArray(presets.getUserNames());
    list.updateContent();
    // Keep the chosen preset chosen, wherever it moved; forget it when it is gone.
    // Selecting tells selectedRowsChanged, which keeps selectedName.
    int row = names.indexOf(chosen);
    // An exact match goes first; only without one does the case stop mattering, so "warm pad"
    // still finds "Warm Pad".
    if (row < 0 && chosen.isNotEmpty())
        row = names.indexOf(chosen, true);
    if (row >= 0)
        list.selectRow(row, true, true);
    else
    {
        list.deselectAllRows();
        // Deselecting reports nothing when no row was selected, so the name is cleared here as
        // well.
        selectedName.clear();
    }
    list.repaint();
}

void PresetPanel::visibilityChanged()
{
    if (isVisible())
    {
        createNameEditor();
        selectedName = presets.getCurrentName();
        refreshList();
        scrollToSelection();
    }
    else
    {
        destroyNameEditor();
        forgetReplace();
    }
}

int PresetPanel::getNumRows()
{
    return names.size();
}

void PresetPanel::paintListBoxItem(int row, juce::Graphics& g, int width, int height, bool selected)
{
    if (row < 0 || row >= names.size())
        return;
    if (selected)
    {
        g.setColour(theme.accentSoft);
        g.fillRoundedRectangle(0.0f, 1.0f, (float)width, (float)std::max(0, height - 2), theme.radiusSmall);
    }
    const bool factory = presets.getFactoryNames().contains(names[row]);
    g.setFont(bodyFont(nameFontHeight));
    g.setColour(factory ? theme.textSecondary : theme.textPrimary);
    g.drawText(names[row], margin, 0, std::max(0, width - 2 * margin), height,
               juce::Justification::centredLeft, true);
    if (!factory)
        return;
    g.setColour(theme.textDisabled);
    g.setFont(displayFont(tagFontHeight).withExtraKerningFactor(tagKerning));
    g.drawText("FACTORY", 0, 0, std::max(0, width - margin), height, juce::Justification::centredRight, true);
}

void PresetPanel::listBoxItemClicked(int row, const juce::MouseEvent&)
{
    if (row < 0 || row >= names.size())
        return;
    // Only a click loads. Moving the selection by keyboard just changes the name that Delete would
    // act on.
    presets.loadPreset(names[row]);
    if (onClose)
        onClose();
}

void PresetPanel::selectedRowsChanged(int lastRowSelected)
{
    selectedName =
        lastRowSelected >= 0 && lastRowSelected < names.size() ? names[lastRowSelected] : juce::String();
}

void PresetPanel::save()
{
    if (nameEditor == nullptr)
        return;
    const auto name = nameEditor->getText().trim();
    // Compared before the question is withdrawn, which empties the stored name. The test for an
    // empty name matters because an empty field would otherwise equal "no question open".
    const bool confirmed = name.isNotEmpty() && name == replacing;
    forgetReplace();
    if (name.isEmpty())
        return;
    // The file would always be shadowed by the factory preset: it could be neither loaded nor
    // deleted.
    if (presets.takesFactoryName(name))
    {
        showNotice("\"" + name + "\" is a factory preset: choose another name");
        return;
    }
    // A name left in the field from an earlier save would otherwise overwrite that preset
    // with whatever the settings are now, unseen.
    if (const auto existing = presets.findUserPreset(name); existing.isNotEmpty() && !confirmed)
    {
        // The typed name is stored, not the one found, because the next press compares against the
        // field's text.
        replacing = name;
        saveButton.setButtonText("Replace");
        showNotice("\"" + existing + "\" exists: press Replace to overwrite it");
        return;
    }
    const bool saved = presets.savePreset(name);
    // Set before the rebuild, which turns it into the selected row. After a failed save the
    // earlier selection stays.
    if (saved)
        selectedName = presets.getCurrentName();
    refreshList();
    if (saved)
        scrollToSelection();
}

void PresetPanel::scrollToSelection()
{
    if (const int row = list.getSelectedRow(); row >= 0)
        list.scrollToEnsureRowIsOnscreen(row);
}

// The stored name, the button's text and the notice change back together, so the button never says
// Replace without a question behind it.
void PresetPanel::forgetReplace()
{
    replacing.clear();
    saveButton.setButtonText("Save");
    notice.setVisible(false);
}

juce::String PresetPanel::FileNameFilter::filterNewText(juce::TextEditor& editor,
                                                        const juce::String& newInput)
{
    juce::String kept;
    // Each character is tested alone: control characters such as tabs and line breaks go, and so
    // does one that leaves nothing as a file name, such as a slash.
    for (const auto c : newInput)
        if (c >= ' ' && juce::File::createLegalFileName(juce::String::charToString(c)).isNotEmpty())
            kept += c;
    // Selected text is about to be replaced, so its length counts as free: with 120 characters of
    // which 20 are selected, 128 - (120 - 20) leaves room for 28.
    const int room = maxNameLength - (editor.getTotalNumChars() - editor.getHighlightedRegion().getLength());
    return kept.substring(0, std::max(0, room));
}

void PresetPanel::deleteSelected()
{
    const int row = list.getSelectedRow();
    // The row must still carry the remembered name; otherwise nothing is deleted. Once the preset
    // is gone the rebuild leaves no selection, so a second press does nothing.
    if (row < 0 || row >= names.size() || names[row] != selectedName)
        return;
    presets.deletePreset(names[row]);
    refreshList();
}

void PresetPanel::showNotice(const juce::String& text)
{
    notice.setText(text, juce::dontSendNotification);
    notice.setVisible(true);
    // Raised without taking the keyboard focus, so typing can go on in the name field.
    notice.toFront(false);
}

void PresetPanel::paint(juce::Graphics& g)
{
    const auto w = (float)getWidth(), h = (float)getHeight();
    g.setColour(theme.shadow.withAlpha(shadowAlpha));
    g.fillRoundedRectangle(0.0f, 2.0f, w, h, theme.radiusLarge);
    g.setColour(theme.panel);
    g.fillRoundedRectangle(0.0f, 0.0f, w, h, theme.radiusLarge);
    g.setColour(theme.panelStroke);
    // A one-pixel line is centred on its path; the half-pixel inset keeps its full width inside
    // the panel.
    g.drawRoundedRectangle(0.5f, 0.5f, std::max(0.0f, w - 1.0f), std::max(0.0f, h - 1.0f), theme.radiusLarge,
                           1.0f);
}

// Shares out the bottom row from the right: Delete, then Save, and the name field gets what is
// left. At 320 by 300 the list is 300 by 244 at (10, 10), and the row starts at y 260 with Delete
// at x 250, Save at 184 and a field 168 wide.
void PresetPanel::resized()
{
    const int innerWidth = lessAtMost(getWidth(), 2 * margin);
    const int innerHeight = lessAtMost(getHeight(), 2 * margin);
    const int rowH = std::min(innerHeight, bottomRowHeight);
    const int listHeight = innerHeight - rowH;
    const int bottom = margin + listHeight;

    list.setBounds(margin, margin, innerWidth, lessAtMost(listHeight, gap));
    const int deleteWidth = std::min(innerWidth, buttonWidth);
    deleteButton.setBounds(margin + innerWidth - deleteWidth, bottom, deleteWidth, rowH);
    const int rest = lessAtMost(innerWidth - deleteWidth, gap);
    const int saveWidth = std::min(rest, buttonWidth);
    saveButton.setBounds(margin + rest - saveWidth, bottom, saveWidth, rowH);
    if (nameEditor != nullptr)
        nameEditor->setBounds(margin, bottom, lessAtMost(rest - saveWidth, gap), rowH);
    // Over the foot of the list, just above the name it speaks of.
    notice.setBounds(list.getBounds().withTop(std::max(list.getY(), list.getBottom() - rowHeight)));
}

} // namespace qo::gui
