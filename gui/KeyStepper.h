#pragma once

#include "core/StateManager.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <optional>

namespace qo::gui
{

// Moves one parameter by keys on a focused control: arrows one step (with Shift a tenth of
// one), Page Up / Page Down ten steps, Home / End the range's ends, Delete / Backspace the
// default. Each press is one undo step and one host gesture; a held, repeating key stays in
// its step until a key goes up. Keys with Ctrl, Alt or Command are left to the host.
class KeyStepper
{
public:
    // One step: added to the value, or with ratio a factor it is multiplied by.
    struct Step
    {
        double size = 1.0;
        bool ratio = false;

        // A semitone, for pitch-like frequencies.
        static Step semitone() { return {1.0594630943592953, true}; }
    };

    KeyStepper(core::StateManager& stateManager, juce::RangedAudioParameter& parameter);
    ~KeyStepper();

    void setStep(Step newStep) { step = newStep; }
    Step getStep() const { return step; }

    // Applies a key; false for a key this does not use.
    bool keyPressed(const juce::KeyPress& key);
    // A key went up (or the control lost the focus): the next press starts a new step.
    void keyReleased();

    // The plain value a key leads to from a current plain value; nothing for a key not used.
    static std::optional<double>
    target(const juce::KeyPress& key, const juce::RangedAudioParameter& parameter, Step step, double current);

private:
    core::StateManager& stateManager;
    juce::RangedAudioParameter& parameter;
    Step step;
    bool holding = false;
};

} // namespace qo::gui
