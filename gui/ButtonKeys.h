#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace qo::gui
{

// Space and Enter press a button that holds the keyboard focus, which it gets by a click or by
// Tab; every other key goes on to the host.
class ButtonKeys : public juce::KeyListener
{
public:
    static void attach(juce::Button& button);

    bool keyPressed(const juce::KeyPress& key, juce::Component* origin) override;
    // True for the keys that press a button: Space or Enter without modifiers.
    static bool isPressKey(const juce::KeyPress& key);
};

} // namespace qo::gui
