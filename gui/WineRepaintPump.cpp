#include "gui/WineRepaintPump.h"

#include "gui/platform/Wine.h"

namespace qo::gui
{

WineRepaintPump::WineRepaintPump(juce::Component& editorToKeepCurrent) : editor(editorToKeepCurrent)
{
    if (platform::isRunningUnderWine())
        startTimerHz(rateHz);
}

WineRepaintPump::~WineRepaintPump()
{
    stopTimer();
}

void WineRepaintPump::timerCallback()
{
    // The peer is the window the editor sits in (the host's, for a plug-in); it exists only
    // while the editor is on screen.
    if (auto* peer = editor.getPeer())
        peer->performAnyPendingRepaintsNow();
}

} // namespace qo::gui
