#pragma once

#include "core/StateManager.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <memory>

namespace qo::gui
{

// An on/off switch with a caption, bound to a parameter of the state manager; each click is
// one undo step. Drawn by the look-and-feel (or not at all, with the invisible one).
class Toggle : public juce::ToggleButton
{
public:
    Toggle(core::StateManager& stateManager, const juce::String& parameterId, const juce::String& caption,
           const juce::String& tooltip);
    ~Toggle() override;

    void mouseDown(const juce::MouseEvent&) override;
    void mouseUp(const juce::MouseEvent&) override;

protected:
    void clicked() override;

private:
    core::StateManager& stateManager;
    std::unique_ptr<juce::ParameterAttachment> attachment;
    // Set while the button shows a value the parameter already holds, which is no click.
    bool showingParameter = false;
};

} // namespace qo::gui
