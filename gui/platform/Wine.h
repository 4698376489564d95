#pragma once

namespace qo::gui::platform
{

// True inside a Windows process that Wine runs. Wine differs from Windows where the editor
// depends on it (see WineRepaintPump); elsewhere the answer is always false.
bool isRunningUnderWine() noexcept;

} // namespace qo::gui::platform
