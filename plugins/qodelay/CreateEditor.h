#pragma once

#include "core/LevelMeter.h"
#include "core/ProcessorBase.h"

namespace qo::plugins::qodelay
{

// The delay's editor, built where the processor need not know the UI kit. The meters are the
// processor's input and output meters, which the editor's meters window reads.
juce::AudioProcessorEditor* createEditor(core::ProcessorBase& processor, core::LevelMeter& inputMeter,
                                         core::LevelMeter& outputMeter);

} // namespace qo::plugins::qodelay
