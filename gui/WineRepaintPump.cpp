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
    // The plug-in carries its own JUCE, so its peers are the editor's window (the host's, for a
    // plug-in) and the windows the editor opened, such as the settings menu; none of another
    // plug-in's.
    if (!editor.isShowing())
        return;
    for (int i = juce::ComponentPeer::getNumPeers(); --i >= 0;)
        if (auto* peer = juce::ComponentPeer::getPeer(i))
            peer->performAnyPendingRepaintsNow();
}

} // namespace qo::gui
