#pragma once

#include "core/PresetManager.h"

#include <vector>

namespace qo::plugins::qodelay
{

// The nineteen factory presets, "Default" first.
std::vector<core::FactoryPreset> createFactoryPresets();

} // namespace qo::plugins::qodelay
