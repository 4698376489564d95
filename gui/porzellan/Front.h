#pragma once

#include "core/ProcessorBase.h"
#include "gui/EditorShell.h"
#include "gui/InvisibleButtonLookAndFeel.h"
#include "gui/Knob.h"
#include "gui/ParameterWatcher.h"
#include "gui/PopupSelector.h"
#include "gui/Toggle.h"
#include "gui/ValueChip.h"
#include "gui/porzellan/Data.h"
#include "gui/porzellan/LayoutAssets.h"
#include "gui/porzellan/Plate.h"
#include "gui/porzellan/PresetTextSkin.h"
#include "gui/porzellan/WindowView.h"

#include <functional>
#include <memory>
#include <vector>

namespace qo::gui::porzellan
{

// Turns the editor shell into the photographed panel: installs the plate as the shell's face,
// lays the shell's bars onto the positions printed in the photographs, creates the effect's
// controls where the layout puts them and keeps the photographed buttons lit or unlit in step
// with the plug-in's state. The lit buttons follow changes as they happen: a parameter, the undo
// history, the A/B slot or the help mode changing re-reads the predicates; nothing polls.
class Front : private juce::ChangeListener
{
public:
    Front(EditorShell& shell, core::ProcessorBase& processor, LayoutAssets assets);
    ~Front() override;

    // A switch on the panel's footer; the plate shows its state.
    Toggle& addFooterToggle(const juce::String& paramId, const juce::String& tooltip);
    // A knob on the photographed one of knob entry layoutId (paramId when empty): only its arc,
    // pointer and value text are drawn.
    Knob& addKnob(const juce::String& paramId, const juce::String& label, const juce::String& tooltip,
                  const juce::String& layoutId = {});
    // A parameter's value printed into the footer's pill of that id.
    ValueChip& addFooterValue(const juce::String& paramId, const juce::String& tooltip);
    // A choice selector on the photographed pill of switch entry paramId.
    PopupSelector& addSwitch(const juce::String& paramId, const juce::String& tooltip);

    // A live window of class View (a WindowView) on the layout's window id, in the body; args
    // follow the layout data and the window's entry in View's constructor.
    template <typename View, typename... Args>
    View& addWindow(const juce::String& id, Args&&... args)
    {
        const auto* found = data.findWindow(id);
        auto view = std::make_unique<View>(data, found != nullptr ? *found : WindowSpec{},
                                           std::forward<Args>(args)...);
        auto& body = shell.getBody();
        view->place(body.getPosition().toFloat(), body.getLocalBounds());
        body.addAndMakeVisible(*view);
        auto& placed = *view;
        windows.push_back(std::move(view));
        return placed;
    }

    // Lights state box id on the plate whenever predicate holds; replaces an earlier one. The
    // predicate is read again whenever a parameter, the undo history, the A/B slot or the help
    // mode changes.
    void bindStateBox(const juce::String& id, std::function<bool()> predicate);
    // Reads every predicate and repaints the boxes whose answer changed.
    void updateStateBoxes();

    const Data& getData() const { return data; }
    Plate& getPlate() { return plate; }
    const juce::String& getLoadError() const { return loadError; }

    static constexpr juce::uint32 scrimColour = 0x4C3E6B5E;

private:
    struct StateSource
    {
        juce::String id;
        std::function<bool()> predicate;
    };

    void changeListenerCallback(juce::ChangeBroadcaster*) override;
    void layOutHeader();
    void layOutBottomBar();
    void registerStateBoxes();
    // The smallest integer rectangle holding a design rectangle, relative to parent.
    juce::Rectangle<int> placeIn(juce::Component& parent, juce::Rectangle<float> designRect) const;
    // A font of the layout's named fonts at its size in base units.
    juce::Font layoutFont(const juce::String& name) const;

    EditorShell& shell;
    core::ProcessorBase& processor;
    Data data;
    juce::String loadError;
    Plate plate;
    InvisibleButtonLookAndFeel buttonLookAndFeel;
    std::unique_ptr<PresetTextSkin> presetSkin;
    // Tab walks the controls in the order the editor adds them, the bypass first in the footer.
    int nextFocusOrder = 1;
    std::vector<std::unique_ptr<Knob>> knobs;
    std::vector<std::unique_ptr<Toggle>> toggles;
    std::vector<std::unique_ptr<ValueChip>> values;
    std::vector<std::unique_ptr<PopupSelector>> selectors;
    std::vector<StateSource> stateSources;
    std::vector<std::unique_ptr<WindowView>> windows;
    ParameterWatcher parameterWatcher;
};

} // namespace qo::gui::porzellan
