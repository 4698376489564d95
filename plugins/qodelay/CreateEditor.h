#pragma once

#include "core/ProcessorBase.h"

namespace qo::plugins::qodelay
{

// The delay's editor, built where the processor need not know the UI kit.
juce::AudioProcessorEditor* createEditor(core::ProcessorBase& processor);

} // namespace qo::plugins::qodelay
