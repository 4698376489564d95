#include "gui/ButtonKeys.h"

namespace qo::gui
{

void ButtonKeys::attach(juce::Button& button)
{
    static ButtonKeys keys;
    button.setWantsKeyboardFocus(true);
    button.addKeyListener(&keys);
}

bool ButtonKeys::isPressKey(const juce::KeyPress& key)
{
    const auto mods = key.getModifiers();
    if (mods.isShiftDown() || mods.isCtrlDown() || mods.isAltDown() || mods.isCommandDown())
        return false;
    return key.getKeyCode() == juce::KeyPress::spaceKey || key.getKeyCode() == juce::KeyPress::returnKey;
}

bool ButtonKeys::keyPressed(const juce::KeyPress& key, juce::Component* origin)
{
    auto* button = dynamic_cast<juce::Button*>(origin);
    if (button == nullptr || !button->isEnabled() || !isPressKey(key))
        return false;
    // The click is posted, so its handler runs after this callback has returned.
    button->triggerClick();
    return true;
}

} // namespace qo::gui
