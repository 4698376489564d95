#pragma once

#include "core/PresetManager.h"
#include "gui/Theme.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

namespace qo::gui
{

// The panel that lists, loads, saves and deletes presets; the header's preset box opens it.
class PresetPanel : public juce::Component
{
public:
    PresetPanel(core::PresetManager& presets, const Theme& theme);
    ~PresetPanel() override;

    std::function<void()> onClose;

private:
    core::PresetManager& presets;
    const Theme theme;
};

} // namespace qo::gui
