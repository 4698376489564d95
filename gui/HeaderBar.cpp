#include "gui/HeaderBar.h"

namespace qo::gui
{

HeaderBar::HeaderBar(core::ProcessorBase& p, const Theme& t) : processor(p), theme(t) {}

HeaderBar::~HeaderBar() = default;

} // namespace qo::gui
