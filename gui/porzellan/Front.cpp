/*
 * Joins the parsed layout to the live editor. Construction installs the plate, fits the header and
 * bottom bars and binds the standard state boxes; the add methods then create the controls one by
 * one. Those look up a layout entry by id, map its design rectangle into root units, subtract the
 * parent's position and show the component in the shell while Front keeps ownership. State flows
 * the other way: listeners end in updateStateBoxes, which compares the predicates' answers with
 * the plate's boxes and repaints where they differ.
 */
#include "gui/porzellan/Front.h"

#include "diag/DiagLog.h"
#include "gui/TypefaceCache.h"
#include "gui/porzellan/KnobPainter.h"

namespace qo::gui::porzellan
{

// Members are initialised in declaration order, so data is filled before the plate reads
// data.design. The watcher is declared last: its callback finds the plate and the source list
// built, and it is the first member destroyed.
Front::Front(EditorShell& s, core::ProcessorBase& p, LayoutAssets assets)
    : shell(s), processor(p), data(std::move(assets.data)), loadError(std::move(assets.error)),
      plate(assets.plate0, assets.plate1, data.design), buttonLookAndFeel(s.getTheme()),
      parameterWatcher(ParameterWatcher::allOf(p), [this] { updateStateBoxes(); })
{
    if (loadError.isNotEmpty())
        diag::DiagLog::instance().write("front: %s", loadError.toRawUTF8());

    plate.onRebuilt = [this] { shell.repaint(); };
    shell.setFace(&plate);

    shell.getScrim().setColour(juce::Colour(scrimColour));
    shell.getScrim().repaint();
    shell.getCorner().setShowGrip(false);
    shell.getCorner().repaint();

    layOutHeader();
    // Has to run before any control is added, because the bypass takes the first number from the
    // shared focus counter.
    layOutBottomBar();
    registerStateBoxes();
    updateStateBoxes();

    auto& state = processor.getStateManager();
    // Both subscriptions end in changeListenerCallback, and the destructor has to remove both.
    state.addChangeListener(this);
    state.addHistoryListener(this);
    shell.getTooltipLayer().onHelpModeChanged = [this] { updateStateBoxes(); };
}

// The shell, the header and the state manager belong to others and hold callbacks or raw pointers
// into this object, so these links are cut here, while the plate and the preset skin still exist.
Front::~Front()
{
    shell.getTooltipLayer().onHelpModeChanged = nullptr;
    auto& state = processor.getStateManager();
    state.removeHistoryListener(this);
    state.removeChangeListener(this);
    plate.onRebuilt = nullptr;
    shell.setFace(nullptr);
    shell.getHeaderBar().setPresetSkin(nullptr);
    for (auto& toggle : toggles)
        toggle->setLookAndFeel(nullptr);
}

// toBaseRect answers in root coordinates, so the parent has to be a direct child of the root for
// its position to be the right offset. A base span of 100.4 to 120.2 in a parent at x 20 becomes
// 80.4 to 100.2, then 80 to 101 after rounding outwards.
juce::Rectangle<int> Front::placeIn(juce::Component& parent, juce::Rectangle<float> designRect) const
{
    return data.toBaseRect(designRect)
        .translated(-(float)parent.getX(), -(float)parent.getY())
        .getSmallestIntegerContainer();
}

void Front::layOutHeader()
{
    const auto& h = data.header;
    // Unlike placeIn, this subtracts no parent position: the header receives its geometry in root
    // coordinates.
    const auto place = [this](const LayoutItem& item)
    { return data.toBaseRect(item.area()).getSmallestIntegerContainer(); };
    const auto prev = place(h.prev), next = place(h.next), preset = place(h.preset);
    // The name lies between the arrows, inside the preset field.
    const int left = std::max(preset.getX(), prev.getRight());
    const int right = std::min(preset.getRight(), next.getX());
    // With a preset field from 100 to 300, prev ending at 130 and next starting at 280, the name
    // gets 130 to 280. When the arrows leave no room, the width becomes 0 instead of negative.
    const auto name = right < left
                          ? juce::Rectangle<int>(right, preset.getY(), 0, preset.getHeight())
                          : juce::Rectangle<int>(left, preset.getY(), right - left, preset.getHeight());

    auto& header = shell.getHeaderBar();
    header.setFixedGeometry({prev, next, name, place(h.a), place(h.b), place(h.undo), place(h.redo),
                             place(h.help), place(h.settings)});
    // The header owns this look and feel, and one that is already installed is kept.
    if (!header.hasSlotLookAndFeel())
        header.setSlotLookAndFeel(std::make_unique<InvisibleButtonLookAndFeel>(header.getTheme()));
    header.setIconButtonsInvisible(true);
    header.resized();
    header.repaint();

    const auto u = data.uniformScale();
    const auto font = data.font(h.preset.font.isNotEmpty() ? h.preset.font : "preset");
    presetSkin =
        std::make_unique<PresetTextSkin>(header, data.toBase(h.preset.textCenter), h.preset.maxTextW * u,
                                         fontForWeight(font.weight, font.px * u),
                                         data.color(h.preset.color.isNotEmpty() ? h.preset.color : "ink"));
    // The header gets a plain pointer, while presetSkin keeps ownership; hence the reset to null
    // in the destructor.
    header.setPresetSkin(presetSkin.get());
}

void Front::layOutBottomBar()
{
    auto& bar = shell.getBottomBar();
    bar.setFixedBypassBounds(placeIn(bar, data.power.area()));
    bar.getBypassToggle().setDrawNothing(true);
    bar.getBypassToggle().setExplicitFocusOrder(nextFocusOrder++);
    if (auto* delta = bar.getDeltaToggle())
        delta->setVisible(false);
    bar.resized();
    bar.repaint();
}

Toggle& Front::addFooterToggle(const juce::String& paramId, const juce::String& tooltip)
{
    // An id without a footer entry yields a default item: the toggle is still created and
    // returned, with an empty area and paramId as its label.
    const auto* found = data.findFooterItem(paramId);
    const auto item = found != nullptr ? *found : LayoutItem{};
    auto& state = processor.getStateManager();
    auto toggle =
        std::make_unique<Toggle>(state, paramId, item.text.isNotEmpty() ? item.text : paramId, tooltip);
    toggle->setLookAndFeel(&buttonLookAndFeel);
    auto& bar = shell.getBottomBar();
    toggle->setBounds(placeIn(bar, item.area()));
    toggle->setExplicitFocusOrder(nextFocusOrder++);
    bar.addAndMakeVisible(*toggle);

    // The raw value is an atomic owned by the parameter tree, so the predicate can read it
    // directly. An unknown parameter gives null and no binding is made.
    if (auto* value = state.getValueTree().getRawParameterValue(paramId))
        bindStateBox(item.id, [value] { return value->load() > 0.5f; });

    toggles.push_back(std::move(toggle));
    // The vector holds pointers, so the returned reference stays valid when later additions make
    // it grow.
    return *toggles.back();
}

juce::Font Front::layoutFont(const juce::String& name) const
{
    const auto spec = data.font(name);
    return fontForWeight(spec.weight, spec.px * data.uniformScale());
}

Knob& Front::addKnob(const juce::String& paramId, const juce::String& label, const juce::String& tooltip,
                     const juce::String& layoutId)
{
    const auto id = layoutId.isNotEmpty() ? layoutId : paramId;
    KnobSpec spec;
    // The first entry with the id wins. Without a match the spec keeps its defaults, with a hit
    // radius of 0.
    for (const auto& knob : data.knobs)
        if (knob.id == id)
        {
            spec = knob;
            break;
        }

    const auto u = data.uniformScale();
    const auto centre = data.toBase(spec.center);
    // The radius takes the uniform scale rather than the mapping of a rectangle, which keeps the
    // dial square and its hit area a circle.
    const auto e = u * spec.hit_r;
    // The value text sits in a 23-unit strip under the dial, as wide as the hit circle.
    const auto valueRect = data.toBaseRect(
        {spec.valueCenter.x - spec.hit_r, spec.valueCenter.y - 16.0f, 2.0f * spec.hit_r, 23.0f});
    const juce::Rectangle<float> dial(centre.x - e, centre.y - e, 2.0f * e, 2.0f * e);
    const bool hasValue = valueRect.getWidth() > 0.0f && valueRect.getHeight() > 0.0f;
    const auto area = !hasValue ? dial : e <= 0.0f ? valueRect : dial.getUnion(valueRect);

    auto& body = shell.getBody();
    const auto bounds =
        area.translated(-(float)body.getX(), -(float)body.getY()).getSmallestIntegerContainer();
    // The knob's top left corner in root coordinates, taken after rounding. Subtracting it keeps
    // the fraction that the integer bounds lose: a dial centred at 250.3 with radius 30 may start
    // at 220, and its centre then lies at 30.3 inside the knob.
    const auto origin = (bounds.getPosition() + body.getPosition()).toFloat();
    auto& state = processor.getStateManager();
    auto knob = std::make_unique<Knob>(state, paramId, label, shell.getTheme(), spec.bipolar, tooltip,
                                       Knob::Size::Medium);
    knob->setBounds(bounds);
    knob->setExplicitFocusOrder(nextFocusOrder++);
    knob->setFixedLayout(dial.translated(-origin.x, -origin.y).getSmallestIntegerContainer(),
                         valueRect.translated(-origin.x, -origin.y).getSmallestIntegerContainer(),
                         centre - origin, e);
    // The focus ring runs in the dish's groove just outside the value arc's track.
    knob->getSlider().focusRadius = u * (spec.arc_r + spec.track_w);
    // The painter copies the spec, so the local one may go out of scope. The lambda shares
    // ownership of the painter and with it the cached blurs.
    auto painter = std::make_shared<KnobPainter>(data, spec, centre - origin);
    knob->setPainter([painter](juce::Graphics& g, float value) { painter->paint(g, value); });

    if (auto* chip = knob->getValueChip())
    {
        // Chip position plus knob origin gives the chip's corner in root coordinates, the frame in
        // which toBase answers. This relies on setFixedLayout having run before.
        const auto chipOrigin = chip->getPosition().toFloat() + origin;
        ValueChip::TextSkin skin;
        skin.anchor = data.toBase(spec.valueCenter) - chipOrigin;
        skin.centred = true;
        skin.font = layoutFont("value");
        skin.colour = data.color("ink");
        skin.maxWidth = valueRect.getWidth();
        skin.unicodeMinus = true;
        chip->setTextSkin(skin);
    }
    body.addAndMakeVisible(*knob);
    knobs.push_back(std::move(knob));
    return *knobs.back();
}

ValueChip& Front::addFooterValue(const juce::String& paramId, const juce::String& tooltip)
{
    const auto* found = data.findFooterItem(paramId);
    const auto item = found != nullptr ? *found : LayoutItem{};
    auto chip = std::make_unique<ValueChip>(processor.getStateManager(), paramId, shell.getTheme(), tooltip);
    auto& bar = shell.getBottomBar();
    chip->setBounds(placeIn(bar, item.area()));
    chip->setExplicitFocusOrder(nextFocusOrder++);

    ValueChip::TextSkin skin;
    // The chip needs its bounds by now, since the anchor is measured from its rounded position.
    skin.anchor = data.toBase(item.textCenter) - (chip->getPosition() + bar.getPosition()).toFloat();
    skin.centred = true;
    skin.font = layoutFont(item.font.isNotEmpty() ? item.font : "pill_value");
    skin.colour = data.color(item.color.isNotEmpty() ? item.color : "ink");
    skin.maxWidth = item.maxTextW * data.uniformScale();
    skin.unicodeMinus = true;
    chip->setTextSkin(skin);
    bar.addAndMakeVisible(*chip);
    values.push_back(std::move(chip));
    return *values.back();
}

PopupSelector& Front::addSwitch(const juce::String& paramId, const juce::String& tooltip)
{
    LayoutItem item;
    for (const auto& entry : data.switches)
        if (entry.id == paramId)
        {
            item = entry;
            break;
        }
    auto selector =
        std::make_unique<PopupSelector>(processor.getStateManager(), paramId, shell.getTheme(), tooltip);
    auto& bar = shell.getBottomBar();
    // A switch printed on the footer belongs to the bottom bar, which lies over the body there.
    const bool inFooter = data.toBaseRect(item.area()).getCentreY() >= (float)bar.getY();
    juce::Component& parent = inFooter ? static_cast<juce::Component&>(bar) : shell.getBody();
    selector->setBounds(placeIn(parent, item.area()));
    selector->setExplicitFocusOrder(nextFocusOrder++);
    const auto origin = (selector->getPosition() + parent.getPosition()).toFloat();
    selector->setTextSkin(
        data.toBase(item.textCenter) - origin, layoutFont(item.font.isNotEmpty() ? item.font : "pill_value"),
        data.color(item.color.isNotEmpty() ? item.color : "ink"), item.maxTextW * data.uniformScale(), false);
    parent.addAndMakeVisible(*selector);
    selectors.push_back(std::move(selector));
    return *selectors.back();
}

// Keeps one source per id. The predicate is called before this method returns, so whatever it
// captures must already be usable. A source without a box on the plate is harmless, as
// updateStateBoxes skips it.
void Front::bindStateBox(const juce::String& id, std::function<bool()> predicate)
{
    for (auto& source : stateSources)
        if (source.id == id)
        {
            source.predicate = std::move(predicate);
            updateStateBoxes();
            return;
        }
    stateSources.push_back({id, std::move(predicate)});
    updateStateBoxes();
}

void Front::registerStateBoxes()
{
    // Header boxes are stored under the ids of the layout, but their predicates below are bound to
    // fixed words, so a box lights up only if its layout id is that same word.
    const auto& h = data.header;
    for (const auto* item : {&h.a, &h.b, &h.undo, &h.redo, &h.help})
        if (item->hasStateBox)
            plate.setStateBox(item->id, item->stateBox);
    if (data.power.hasStateBox)
        plate.setStateBox("power", data.power.stateBox);
    for (const auto& item : data.footerItems)
        if (item.hasStateBox)
            plate.setStateBox(item.id, item.stateBox);

    auto& state = processor.getStateManager();
    bindStateBox("a", [&state] { return state.getActiveSlot() == 0; });
    bindStateBox("b", [&state] { return state.getActiveSlot() == 1; });
    bindStateBox("undo", [&state] { return state.canUndo(); });
    bindStateBox("redo", [&state] { return state.canRedo(); });
    auto& tooltips = shell.getTooltipLayer();
    bindStateBox("help", [&tooltips] { return tooltips.isHelpMode(); });
    if (juce::AudioProcessorParameter* bypass = processor.getBypassParameter())
        bindStateBox("power", [bypass] { return bypass->getValue() < 0.5f; });
}

void Front::changeListenerCallback(juce::ChangeBroadcaster*)
{
    updateStateBoxes();
}

void Front::updateStateBoxes()
{
    bool undoChanged = false;
    for (const auto& source : stateSources)
    {
        const bool value = source.predicate ? source.predicate() : false;
        auto* box = plate.findStateBox(source.id);
        // Skipping unchanged boxes keeps repaints small, since any one change causes all
        // predicates to be read.
        if (box == nullptr || box->on == value)
            continue;
        box->on = value;
        if (data.design.x > 0 && data.design.y > 0)
        {
            // Scaled by the shell's current size, not to base units, because repaint expects the
            // shell's own coordinates. With a design width of 2000 and a shell 1000 wide, 400 to
            // 440 becomes 200 to 220, and the margin of 2 makes it 198 to 222.
            const auto area = box->designRect.transformedBy(juce::AffineTransform::scale(
                (float)shell.getWidth() / data.design.x, (float)shell.getHeight() / data.design.y));
            shell.repaint(area.getSmallestIntegerContainer().expanded(2));
        }
        undoChanged = undoChanged || source.id == "undo" || source.id == "redo";
    }
    if (undoChanged)
        shell.getHeaderBar().refresh();
}

} // namespace qo::gui::porzellan
