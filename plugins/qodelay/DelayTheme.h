#pragma once

#include "gui/Theme.h"

namespace qo::plugins::qodelay
{

// The delay's palette: mint porcelain, ink text and a warm gold accent.
gui::Theme makeDelayTheme();

} // namespace qo::plugins::qodelay
