#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace qo::gui
{

// Keeps an editor's windows current under Wine. JUCE's Windows window collects repaints and
// hands them to the system only when the display signals a vertical blank; Wine's DXGI does not
// implement that wait, so after the first frame nothing would reach the screen. Under Wine this
// timer flushes the collected repaints at the display's pace, while the editor shows, of every
// window of this module's JUCE: the editor's and those it opens (menus, lists); elsewhere it
// never starts.
class WineRepaintPump : private juce::Timer
{
public:
    explicit WineRepaintPump(juce::Component& editor);
    ~WineRepaintPump() override;

private:
    // About the display's own rate, as the vertical blank would have paced it.
    static constexpr int rateHz = 60;

    void timerCallback() override;

    juce::Component& editor;
};

} // namespace qo::gui
