#pragma once

#include "core/LevelMeter.h"
#include "core/ProcessorBase.h"

namespace qo::plugins::qodelay
{

// The delay's editor, built where the processor need not know the UI kit. The meters are the
// processor's input and output meters, which the editor's meters window reads.
juce::AudioProcessorEditor* createEditor(core::ProcessorBase& processor, core::LevelMeter& inputMeter,
                                         core::LevelMeter& outputMeter);

// Starts what the editor needs and a host's first opening would otherwise wait for (decoding the
// panel photographs and, withTypefaces, parsing the typefaces) on background threads, once per
// process; a plug-in calls it as it loads. The typefaces only where nothing else in the process's
// JUCE uses fonts before the editor opens: not in the Standalone, whose window shows at once.
void prepareEditorAhead(bool withTypefaces);
// Waits for that background work, if it still runs: the module may be unloaded next.
void finishEditorPreparation();

} // namespace qo::plugins::qodelay
