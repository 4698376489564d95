#include "gui/PresetPanel.h"

namespace qo::gui
{

PresetPanel::PresetPanel(core::PresetManager& p, const Theme& t) : presets(p), theme(t) {}

PresetPanel::~PresetPanel() = default;

} // namespace qo::gui
