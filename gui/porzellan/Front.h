#pragma once

#include "core/ProcessorBase.h"
#include "gui/EditorShell.h"
#include "gui/InvisibleButtonLookAndFeel.h"
#include "gui/Toggle.h"
#include "gui/porzellan/Data.h"
#include "gui/porzellan/LayoutAssets.h"
#include "gui/porzellan/Plate.h"
#include "gui/porzellan/PresetTextSkin.h"

#include <functional>
#include <memory>
#include <vector>

namespace qo::gui::porzellan
{

// Turns the editor shell into the photographed panel: installs the plate as the shell's face,
// lays the shell's bars onto the positions printed in the photographs, creates the effect's
// controls where the layout puts them and keeps the photographed buttons lit or unlit in step
// with the plug-in's state.
class Front : private juce::Timer
{
public:
    Front(EditorShell& shell, core::ProcessorBase& processor, LayoutAssets assets);
    ~Front() override;

    // A switch on the panel's footer; the plate shows its state.
    Toggle& addFooterToggle(const juce::String& paramId, const juce::String& tooltip);

    // Lights state box id on the plate whenever predicate holds; replaces an earlier one.
    void bindStateBox(const juce::String& id, std::function<bool()> predicate);

    const Data& getData() const { return data; }
    Plate& getPlate() { return plate; }
    const juce::String& getLoadError() const { return loadError; }

    static constexpr int pollPeriodMs = 33;
    static constexpr juce::uint32 scrimColour = 0x4C3E6B5E;

private:
    struct StateSource
    {
        juce::String id;
        std::function<bool()> predicate;
    };

    void timerCallback() override;
    void layOutHeader();
    void layOutBottomBar();
    void registerStateBoxes();
    // The smallest integer rectangle holding a design rectangle, relative to parent.
    juce::Rectangle<int> placeIn(juce::Component& parent, juce::Rectangle<float> designRect) const;

    EditorShell& shell;
    core::ProcessorBase& processor;
    Data data;
    juce::String loadError;
    Plate plate;
    InvisibleButtonLookAndFeel buttonLookAndFeel;
    std::unique_ptr<PresetTextSkin> presetSkin;
    std::vector<std::unique_ptr<Toggle>> toggles;
    std::vector<StateSource> stateSources;
};

} // namespace qo::gui::porzellan
