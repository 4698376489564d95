#include "plugins/qodelay/Editor.h"

#include "plugins/qodelay/CreateEditor.h"

#include "gui/WineRepaintPump.h"
#include "gui/porzellan/Front.h"
#include "gui/porzellan/LevelMetersView.h"
#include "plugins/qodelay/DelayTheme.h"
#include "plugins/qodelay/TapsView.h"

namespace qo::plugins::qodelay
{

Editor::Editor(core::ProcessorBase& processor, core::LevelMeter& inputMeter, core::LevelMeter& outputMeter)
    : gui::EditorShell(processor, makeDelayTheme(), designWidth, designHeight),
      front(std::make_unique<gui::porzellan::Front>(*this, processor, gui::porzellan::loadLayoutAssets())),
      repaintPump(std::make_unique<gui::WineRepaintPump>(*this))
{
    auto& tree = processor.getStateManager().getValueTree();
    front->addWindow<TapsView>("taps", TapsView::Input::of(tree, "time"), TapsView::Input::of(tree, "sync"),
                               TapsView::Input::of(tree, "feedback"), TapsView::Input::of(tree, "pingpong"));
    front->addWindow<gui::porzellan::LevelMetersView>("meters", inputMeter, outputMeter);
    front->addFooterToggle("pingpong", "Ping-Pong: Echos wechseln zwischen links und rechts");
}

Editor::~Editor()
{
    repaintPump.reset();
    front.reset();
}

juce::AudioProcessorEditor* createEditor(core::ProcessorBase& processor, core::LevelMeter& inputMeter,
                                         core::LevelMeter& outputMeter)
{
    return new Editor(processor, inputMeter, outputMeter);
}

} // namespace qo::plugins::qodelay
