#include "gui/platform/Wine.h"

#include <windows.h>

namespace qo::gui::platform
{

bool isRunningUnderWine() noexcept
{
    // Wine's ntdll exports its version; Windows' never does.
    const auto ntdll = GetModuleHandleW(L"ntdll.dll");
    return ntdll != nullptr && GetProcAddress(ntdll, "wine_get_version") != nullptr;
}

} // namespace qo::gui::platform
