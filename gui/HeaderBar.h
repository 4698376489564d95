#pragma once

#include "core/ProcessorBase.h"
#include "gui/I18n.h"
#include "gui/Theme.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

namespace qo::gui
{

// The strip across the top of the editor: preset name and stepping, A/B, undo/redo, help and
// the settings menu. The shell listens to it through these callbacks.
class HeaderBar : public juce::Component
{
public:
    HeaderBar(core::ProcessorBase& processor, const Theme& theme);
    ~HeaderBar() override;

    std::function<void()> onPresetClicked;
    std::function<void()> onHelpClicked;
    std::function<void(float)> onWindowSizeChosen;
    std::function<void(i18n::Lang)> onLanguageChosen;

    void setLanguage(i18n::Lang newLanguage) { language = newLanguage; }
    // Re-reads what the header shows from the processor.
    void refresh() {}

private:
    core::ProcessorBase& processor;
    const Theme theme;
    i18n::Lang language = i18n::English;
};

} // namespace qo::gui
