#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include <memory>

namespace qo::gui
{
class WineRepaintPump;
}

namespace qo::plugins::qodelay
{

// The delay's editor: for now JUCE's generic parameter editor, with what every editor of the
// product keeps around it.
class Editor : public juce::GenericAudioProcessorEditor
{
public:
    explicit Editor(juce::AudioProcessor& processor);
    ~Editor() override;

private:
    std::unique_ptr<gui::WineRepaintPump> repaintPump;
};

} // namespace qo::plugins::qodelay
