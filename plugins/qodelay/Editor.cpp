#include "plugins/qodelay/Editor.h"

#include "plugins/qodelay/CreateEditor.h"

#include "gui/WineRepaintPump.h"
#include "gui/porzellan/Front.h"
#include "plugins/qodelay/DelayTheme.h"

namespace qo::plugins::qodelay
{

Editor::Editor(core::ProcessorBase& processor)
    : gui::EditorShell(processor, makeDelayTheme(), designWidth, designHeight),
      front(std::make_unique<gui::porzellan::Front>(*this, processor, gui::porzellan::loadLayoutAssets())),
      repaintPump(std::make_unique<gui::WineRepaintPump>(*this))
{
    front->addFooterToggle("pingpong", "Ping-Pong: Echos wechseln zwischen links und rechts");
    front->addKnob("time", "time", "Time: Verzoegerungszeit 1-2000 ms (inaktiv bei Sync)");
    front->addKnob("feedback", "feedback", "Feedback: Rueckkopplung 0-95 %");
    front->addKnob("tone", "tone", "Tone: Lowpass fuer die Wiederholungen 500 Hz - 20 kHz");
    front->addSwitch("sync", "Sync: Notenwert zum Host-Tempo (Off = Time-Regler)");
    front->addFooterValue("mix", "Mix: Dry/Wet 0-100 %");
}

Editor::~Editor()
{
    repaintPump.reset();
    front.reset();
}

juce::AudioProcessorEditor* createEditor(core::ProcessorBase& processor)
{
    return new Editor(processor);
}

} // namespace qo::plugins::qodelay
