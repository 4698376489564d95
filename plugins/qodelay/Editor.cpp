#include "plugins/qodelay/Editor.h"

#include "gui/WineRepaintPump.h"

namespace qo::plugins::qodelay
{

Editor::Editor(juce::AudioProcessor& processor)
    : juce::GenericAudioProcessorEditor(processor), repaintPump(std::make_unique<gui::WineRepaintPump>(*this))
{
}

Editor::~Editor() = default;

} // namespace qo::plugins::qodelay
