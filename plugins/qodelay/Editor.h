#pragma once

#include "core/LevelMeter.h"
#include "core/ProcessorBase.h"
#include "gui/EditorShell.h"

#include <memory>

namespace qo::gui
{
namespace porzellan
{
class Front;
}
} // namespace qo::gui

namespace qo::plugins::qodelay
{

// The delay's window: the family's editor shell dressed as the photographed panel.
class Editor : public gui::EditorShell
{
public:
    Editor(core::ProcessorBase& processor, core::LevelMeter& inputMeter, core::LevelMeter& outputMeter);
    ~Editor() override;

    static constexpr int designWidth = 640;
    static constexpr int designHeight = 496;

private:
    std::unique_ptr<gui::porzellan::Front> front;
};

} // namespace qo::plugins::qodelay
