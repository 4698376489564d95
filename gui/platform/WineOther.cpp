/*
 * Gives builds for other systems a constant answer: no Wine.
 */
#include "gui/platform/Wine.h"

namespace qo::gui::platform
{

bool isRunningUnderWine() noexcept
{
    return false;
}

} // namespace qo::gui::platform
