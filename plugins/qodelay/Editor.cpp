/*
 * Assembles the delay's window: the shell receives the theme and design size, and a Front on top
 * of it receives the windows and controls, tied to parameters by id. The free functions are the
 * way in for code that doesn't know Editor. prepareEditorAhead starts background loading,
 * createEditor waits for the typefaces before constructing, and finishEditorPreparation waits for
 * both kinds of work.
 */
#include "plugins/qodelay/Editor.h"

#include "plugins/qodelay/CreateEditor.h"

#include "gui/ControlNames.h"
#include "gui/TypefaceCache.h"
#include "gui/porzellan/Front.h"
#include "gui/porzellan/LevelMetersView.h"
#include "gui/porzellan/PanelPhotographs.h"
#include "plugins/qodelay/DelayTheme.h"
#include "plugins/qodelay/TapsView.h"

namespace qo::plugins::qodelay
{

// The shell base is constructed before front, so Front can be given *this as its shell.
Editor::Editor(core::ProcessorBase& delay, core::LevelMeter& inputMeter, core::LevelMeter& outputMeter)
    : gui::EditorShell(delay, makeDelayTheme(), designWidth, designHeight),
      front(std::make_unique<gui::porzellan::Front>(*this, delay, gui::porzellan::loadLayoutAssets()))
{
    auto& tree = delay.getStateManager().getValueTree();
    // The four inputs are passed in the order time, sync, feedback, pingpong.
    auto& taps = front->addWindow<TapsView>(
        "taps", TapsView::Input::of(tree, "time"), TapsView::Input::of(tree, "sync"),
        TapsView::Input::of(tree, "feedback"), TapsView::Input::of(tree, "pingpong"));
    auto& meters = front->addWindow<gui::porzellan::LevelMetersView>("meters", inputMeter, outputMeter);
    gui::ControlNames::setNameKey(taps, "echo pattern");
    gui::ControlNames::setNameKey(meters, "levels");
    front->addKnob("time", "time", "Time: Verzoegerungszeit 1-2000 ms (inaktiv bei Sync)");
    front->addKnob("feedback", "feedback", "Feedback: Rueckkopplung 0-95 %");
    // A cutoff is heard as a pitch: its keys step by semitones.
    front->addKnob("tone", "tone", "Tone: Lowpass fuer die Wiederholungen 500 Hz - 20 kHz")
        .setKeyStep(gui::KeyStepper::Step::semitone());
    front->addSwitch("sync", "Sync: Notenwert zum Host-Tempo (Off = Time-Regler)");
    front->addFooterToggle("pingpong", "Ping-Pong: Echos wechseln zwischen links und rechts");
    front->addFooterValue("mix", "Mix: Dry/Wet 0-100 %");
    // Comes last, when all controls exist and both windows have their name keys.
    nameControls();
}

Editor::~Editor()
{
    // Front is only forward-declared in the header, so its destruction has to be compiled here,
    // where the full type is known. It goes while the shell it was built on is still whole.
    front.reset();
}

juce::AudioProcessorEditor* createEditor(core::ProcessorBase& processor, core::LevelMeter& inputMeter,
                                         core::LevelMeter& outputMeter)
{
    // A preload may still be running on its thread; the editor is not built until it has ended.
    gui::TypefaceCache::waitForPreload();
    return new Editor(processor, inputMeter, outputMeter);
}

void prepareEditorAhead(bool withTypefaces)
{
    gui::porzellan::PanelPhotographs::instance().startDecoding();
    if (withTypefaces)
        gui::TypefaceCache::preload();
}

void finishEditorPreparation()
{
    gui::porzellan::PanelPhotographs::finishDecoding();
    gui::TypefaceCache::waitForPreload();
}

} // namespace qo::plugins::qodelay
