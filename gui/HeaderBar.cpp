/*
 * Draws the editor's top strip and joins its buttons to the processor's preset and state managers.
 * Clicks on the arrows, A/B, undo and redo go to those managers, while the preset box, help,
 * language and window size leave through callbacks. The state the buttons show is read back by
 * refresh, where change, history and parameter notices end. Bounds come from layOutFree or from a
 * fixed nine-place geometry, and a preset skin can take over the name and arrows through
 * PresetLookAndFeel. The destructor detaches listeners and look-and-feels before the members go.
 */
#include "gui/HeaderBar.h"

#include "gui/ButtonKeys.h"
#include "gui/ControlNames.h"
#include "gui/TypefaceCache.h"

#include <cmath>

namespace qo::gui
{

namespace
{
// Built from the middle dot's code point, so it does not depend on the encoding of this source.
const juce::String separator = juce::String("  ") + juce::String::charToString(0x00B7) + "  ";
// In per cent; the menu divides by 100, so 125 reaches the callback as 1.25.
constexpr int windowSizes[] = {100, 125, 150, 200};
constexpr float menuIconStroke = 1.2f;

// Gives the button its component name. Settings leaves the switch for the final return, so a value
// outside the enum gets a string too.
const char* iconName(HeaderBar::IconKind kind)
{
    switch (kind)
    {
    case HeaderBar::undoIcon:
        return "undo";
    case HeaderBar::redoIcon:
        return "redo";
    case HeaderBar::helpIcon:
        return "help";
    case HeaderBar::settingsIcon:
        break;
    }
    return "settings";
}

// Only the outline shows: without the transparent fill, closed shapes such as the globe's ellipses
// would be filled in.
std::unique_ptr<juce::Drawable> strokedIcon(const juce::Path& path, juce::Colour colour)
{
    auto drawable = std::make_unique<juce::DrawablePath>();
    drawable->setPath(path);
    drawable->setFill(juce::FillType(juce::Colours::transparentBlack));
    drawable->setStrokeFill(colour);
    drawable->setStrokeType(juce::PathStrokeType(menuIconStroke));
    return drawable;
}

std::unique_ptr<juce::Drawable> globeIcon(juce::Colour colour)
{
    juce::Path path;
    path.addEllipse(1.0f, 1.0f, 14.0f, 14.0f);
    path.addEllipse(5.0f, 1.0f, 6.0f, 14.0f);
    // A segment of thickness 0 collapses to a bare line, which the stroke then widens like the
    // rest of the icon. The upper and lower lines reach 5.4 to each side of the centre at 8, short
    // of the circle's 6.1 at that height.
    path.addLineSegment({1.5f, 8.0f, 14.5f, 8.0f}, 0.0f);
    path.addLineSegment({2.6f, 4.5f, 13.4f, 4.5f}, 0.0f);
    path.addLineSegment({2.6f, 11.5f, 13.4f, 11.5f}, 0.0f);
    return strokedIcon(path, colour);
}

std::unique_ptr<juce::Drawable> envelopeIcon(juce::Colour colour)
{
    juce::Path path;
    path.addRoundedRectangle(1.0f, 3.0f, 14.0f, 10.0f, 1.5f);
    path.startNewSubPath(1.5f, 3.8f);
    path.lineTo(8.0f, 9.0f);
    path.lineTo(14.5f, 3.8f);
    return strokedIcon(path, colour);
}
} // namespace

// Keeps a pointer to the theme, so that theme must outlive the button. The header passes its own
// member, which is declared ahead of its buttons.
HeaderBar::IconButton::IconButton(IconKind k, const Theme& t) : juce::Button(iconName(k)), kind(k), theme(&t)
{
}

HeaderBar::IconButton::~IconButton() = default;

void HeaderBar::IconButton::setInvisible(bool shouldBeInvisible)
{
    invisible = shouldBeInvisible;
    repaint();
}

void HeaderBar::IconButton::paintButton(juce::Graphics& g, bool highlighted, bool)
{
    if (invisible)
        return;
    // The largest centred square keeps the glyphs in proportion in a button of any shape: 28 by 28
    // leaves a box of 22.
    const auto area = getLocalBounds().toFloat().reduced(3.0f);
    const auto size = std::min(area.getWidth(), area.getHeight());
    const auto box = area.withSizeKeepingCentre(size, size);
    // Disabled is tested first, so a disabled button does not light up under the mouse.
    g.setColour(!isEnabled() ? theme->textDisabled : highlighted ? theme->textPrimary : theme->textSecondary);
    juce::Path glyph;
    switch (kind)
    {
    case undoIcon:
    case redoIcon:
    {
        // A half turn with its arrowhead at the end that points the way of the step.
        const auto direction = kind == undoIcon ? -1.0f : 1.0f;
        glyph.addCentredArc(box.getCentreX(), box.getCentreY() + size * 0.1f, size * 0.32f, size * 0.28f,
                            0.0f, -direction * juce::MathConstants<float>::halfPi,
                            direction * juce::MathConstants<float>::halfPi, true);
        const auto tipX = box.getCentreX() - direction * size * 0.32f;
        const auto tipY = box.getCentreY() + size * 0.1f;
        glyph.startNewSubPath(tipX + direction * size * 0.16f, tipY - size * 0.12f);
        glyph.lineTo(tipX, tipY);
        glyph.lineTo(tipX + direction * size * 0.16f, tipY + size * 0.12f);
        g.strokePath(glyph,
                     juce::PathStrokeType(1.4f, juce::PathStrokeType::curved, juce::PathStrokeType::rounded));
        break;
    }
    case helpIcon:
        g.drawEllipse(box.reduced(1.0f), 1.2f);
        g.setFont(displayFont(size * 0.6f));
        g.drawText("?", box, juce::Justification::centred, false);
        break;
    case settingsIcon:
        g.drawEllipse(box.reduced(size * 0.3f), 1.4f);
        // Eight teeth, 45 degrees apart, with the angle counted clockwise from the top: i = 2
        // gives sine 1 and cosine 0, a tooth to the right. In a box of 22 they run from 6.16 to
        // 9.24 off the centre, clear of the hub's radius of 4.4.
        for (int i = 0; i < 8; ++i)
        {
            const auto angle = (float)i * juce::MathConstants<float>::pi / 4.0f;
            const auto inner = size * 0.28f, outer = size * 0.42f;
            g.drawLine(box.getCentreX() + inner * std::sin(angle), box.getCentreY() - inner * std::cos(angle),
                       box.getCentreX() + outer * std::sin(angle), box.getCentreY() - outer * std::cos(angle),
                       1.6f);
        }
        break;
    }
}

void HeaderBar::PresetSkin::drawBox(juce::Graphics&, juce::Rectangle<float>, bool, bool) {}

void HeaderBar::PresetSkin::drawArrow(juce::Graphics&, juce::Rectangle<float>, int, bool, bool) {}

// True ends drawButtonText for an arrow, so the "<" and ">" texts stay hidden unless a skin
// overrides this.
bool HeaderBar::PresetSkin::hideArrowText(juce::Graphics&, juce::Button&, bool)
{
    return true;
}

// A default colour is fully transparent, which drawButtonText takes as a sign to draw no text.
juce::Colour HeaderBar::PresetSkin::textStyle()
{
    return {};
}

float HeaderBar::PresetSkin::fontHeight()
{
    return 0.0f;
}

HeaderBar::PresetLookAndFeel::PresetLookAndFeel(const Theme& t, HeaderBar& header)
    : LookAndFeel(t), owner(header)
{
}

// Asks the owner for its skin at each paint, so a changed skin needs no new look-and-feel. Without
// a skin the base class draws the button.
void HeaderBar::PresetLookAndFeel::drawButtonBackground(juce::Graphics& g, juce::Button& button,
                                                        const juce::Colour& colour, bool highlighted,
                                                        bool down)
{
    auto* skin = owner.presetSkin;
    if (skin == nullptr)
    {
        LookAndFeel::drawButtonBackground(g, button, colour, highlighted, down);
        return;
    }
    const auto area = button.getLocalBounds().toFloat();
    // The buttons are told apart by address: whichever is neither the preset box nor prev counts
    // as the next arrow.
    if (&button == &owner.presetBox)
        skin->drawBox(g, area, down, highlighted);
    else
        skin->drawArrow(g, area, &button == &owner.prev ? -1 : 1, down, highlighted);
}

// The skin has the first say: drawName may draw the name itself, and hideArrowText may suppress an
// arrow's text. What remains is drawn here in the skin's colour and font height.
void HeaderBar::PresetLookAndFeel::drawButtonText(juce::Graphics& g, juce::TextButton& button,
                                                  bool highlighted, bool down)
{
    auto* skin = owner.presetSkin;
    if (skin == nullptr)
    {
        LookAndFeel::drawButtonText(g, button, highlighted, down);
        return;
    }
    const auto* parent = button.getParentComponent();
    const bool usable = button.isEnabled() && (parent == nullptr || parent->isEnabled());
    if (&button == &owner.presetBox)
    {
        if (skin->drawName(g, button.getLocalBounds(), button.getButtonText(), usable))
            return;
    }
    else if (skin->hideArrowText(g, button, highlighted))
        return;

    auto colour = skin->textStyle();
    if (colour.getAlpha() == 0)
        return;
    // Unusable text keeps half its alpha, so 255 becomes 127.
    if (!usable)
        colour = colour.withAlpha((juce::uint8)(colour.getAlpha() / 2));
    const auto height = skin->fontHeight();
    g.setFont(height > 0.0f ? displayFont(height) : getTextButtonFont(button, button.getHeight()));
    g.setColour(colour);
    g.drawText(button.getButtonText(), button.getLocalBounds(), juce::Justification::centred, false);
}

// The parameter watcher is the last member declared, so it is built after the buttons that its
// refresh writes to and destroyed before them.
HeaderBar::HeaderBar(core::ProcessorBase& p, const Theme& t)
    : processor(p), theme(t), undo(undoIcon, theme), redo(redoIcon, theme), help(helpIcon, theme),
      settings(settingsIcon, theme), webAddress(JucePlugin_ManufacturerWebsite),
      supportAddress(QO_SUPPORT_ADDRESS),
      parameterWatcher(ParameterWatcher::allOf(p), [this] { refresh(); })
{
    // The arrow actions hold this reference, so the preset manager must live as long as the
    // buttons. They do not call refresh; the change listener does that once the preset has
    // changed.
    auto& presets = processor.getPresetManager();
    prev.onClick = [&presets] { presets.step(-1); };
    next.onClick = [&presets] { presets.step(1); };
    presetBox.onClick = [this]
    {
        if (onPresetClicked)
            onPresetClicked();
    };
    slotA.onClick = [this] { chooseSlot(0); };
    slotB.onClick = [this] { chooseSlot(1); };
    undo.onClick = [this]
    {
        auto& state = processor.getStateManager();
        // Ends a gesture in progress before the history moves; redo keeps the same order.
        state.endGesture();
        state.undo();
        refresh();
    };
    redo.onClick = [this]
    {
        auto& state = processor.getStateManager();
        state.endGesture();
        state.redo();
        refresh();
    };
    help.onClick = [this]
    {
        if (onHelpClicked)
            onHelpClicked();
    };
    settings.onClick = [this] { showSettingsMenu(); };

    // The preset box reads as its preset's name; the others by these names.
    ControlNames::setNameKey(prev, "previous preset");
    // These keys also stand in the table of gui/I18n.cpp, so renaming one means renaming its row.
    ControlNames::setNameKey(next, "next preset");
    ControlNames::setNameKey(slotA, "compare A");
    ControlNames::setNameKey(slotB, "compare B");
    ControlNames::setNameKey(undo, "undo");
    ControlNames::setNameKey(redo, "redo");
    ControlNames::setNameKey(help, "help");
    ControlNames::setNameKey(settings, "settings");
    // Tab walks the header left to right, as the panel reads.
    int focusOrder = 1;
    // Counting starts at 1 because JUCE reads 0 as no explicit order. The preset box comes between
    // the arrows here, unlike in Geometry, where it follows them.
    for (auto* button : std::initializer_list<juce::Button*>{&prev, &presetBox, &next, &slotA, &slotB, &undo,
                                                             &redo, &help, &settings})
    {
        ButtonKeys::attach(*button);
        button->setExplicitFocusOrder(focusOrder++);
        addAndMakeVisible(button);
    }

    // Both managers and the undo history report to the same callback. The first refresh is called
    // by hand, since nothing has changed yet to trigger one.
    auto& state = processor.getStateManager();
    presets.addChangeListener(this);
    state.addChangeListener(this);
    state.addHistoryListener(this);
    refresh();
}

// Uses the processor, which therefore has to outlive the header.
HeaderBar::~HeaderBar()
{
    auto& state = processor.getStateManager();
    state.removeHistoryListener(this);
    state.removeChangeListener(this);
    processor.getPresetManager().removeChangeListener(this);
    // Both look-and-feels are declared after the buttons and would be destroyed first, so the
    // buttons using them must let go beforehand.
    for (auto* button : {&prev, &next, &presetBox, &slotA, &slotB})
        button->setLookAndFeel(nullptr);
    presetLookAndFeel.reset();
    slotLookAndFeel.reset();
}

// Nothing here switches back to the free layout, and from now on paint leaves out the panel too.
// The direct call to resized places the buttons even when the header's own size does not change.
void HeaderBar::setFixedGeometry(const Geometry& geometry)
{
    fixedGeometry = geometry;
    fixedMode = true;
    resized();
}

// The look-and-feel is made for the first skin and then kept, even when the skin is taken away.
// With null the three buttons return to the look they inherit from their parent.
void HeaderBar::setPresetSkin(PresetSkin* skin)
{
    presetSkin = skin;
    if (skin != nullptr && presetLookAndFeel == nullptr)
        presetLookAndFeel = std::make_unique<PresetLookAndFeel>(theme, *this);
    for (auto* button : {&prev, &next, &presetBox})
        button->setLookAndFeel(skin != nullptr ? presetLookAndFeel.get() : nullptr);
    repaint();
}

// The order matters: the buttons take the new look before the move destroys the old one. Null puts
// them back on the inherited look.
void HeaderBar::setSlotLookAndFeel(std::unique_ptr<juce::LookAndFeel> look)
{
    slotA.setLookAndFeel(look.get());
    slotB.setLookAndFeel(look.get());
    slotLookAndFeel = std::move(look);
}

// Uses the buttons' own flag and not setVisible, because a hidden JUCE component would get no
// clicks.
void HeaderBar::setIconButtonsInvisible(bool invisible)
{
    for (auto* button : {&undo, &redo, &help, &settings})
        button->setInvisible(invisible);
}

// Both addresses are read when the settings menu is built, so a menu already open keeps the old
// ones.
void HeaderBar::setContact(const juce::String& web, const juce::String& mail)
{
    webAddress = web;
    supportAddress = mail;
}

HeaderBar::IconButton& HeaderBar::getIconButton(IconKind kind)
{
    switch (kind)
    {
    case undoIcon:
        return undo;
    case redoIcon:
        return redo;
    case helpIcon:
        return help;
    case settingsIcon:
        break;
    }
    return settings;
}

// Compares normalised values, looked up by parameter ID; a parameter that the snapshot lacks
// cannot mark the preset as changed. A stored 0.5 against a current 0.50005 still counts as equal,
// while 0.5002 does not.
bool HeaderBar::differsFromPreset() const
{
    const auto& snapshot = processor.getPresetManager().getSnapshot();
    for (auto* parameter : processor.getParameters())
        if (auto* ranged = dynamic_cast<juce::RangedAudioParameter*>(parameter))
            if (const auto stored = snapshot.find(ranged->paramID); stored != snapshot.end())
                if (std::abs(ranged->getValue() - stored->second) > modifiedThreshold)
                    return true;
    return false;
}

// An unnamed preset reads "default", and a preset called "Warm Hall" with a moved knob reads "warm
// hall *".
void HeaderBar::refresh()
{
    auto name = processor.getPresetManager().getCurrentName();
    if (name.isEmpty())
        name = "default";
    if (differsFromPreset())
        name += " *";
    presetBox.setButtonText(name.toLowerCase());

    auto& state = processor.getStateManager();
    // With a notification, setToggleState would act as a click and lead through chooseSlot back
    // into refresh.
    slotA.setToggleState(state.getActiveSlot() == 0, juce::dontSendNotification);
    slotB.setToggleState(state.getActiveSlot() == 1, juce::dontSendNotification);
    undo.setEnabled(state.canUndo());
    redo.setEnabled(state.canRedo());
}

// switchSlot takes no target, so it is called only when the wanted slot is not the active one;
// otherwise a click on the lit button would leave its slot.
void HeaderBar::chooseSlot(int slot)
{
    auto& state = processor.getStateManager();
    if (state.getActiveSlot() != slot)
        state.switchSlot();
    refresh();
}

void HeaderBar::changeListenerCallback(juce::ChangeBroadcaster*)
{
    refresh();
}

// Wraps a menu action so that it runs on the header if that still exists and does nothing
// otherwise.
std::function<void()> HeaderBar::chooseFromMenu(std::function<void(HeaderBar&)> action)
{
    // The menu is asynchronous and may outlive the header.
    return [safe = juce::Component::SafePointer<HeaderBar>(this), action = std::move(action)]
    {
        if (safe != nullptr)
            action(*safe);
    };
}

juce::PopupMenu HeaderBar::buildSettingsMenu()
{
    using i18n::tr;
    juce::PopupMenu menu;
    // The menu opens in its own window, outside the header's component tree, so it has to be given
    // the header's look.
    menu.setLookAndFeel(&getLookAndFeel());

    const auto& config = processor.getConfig();
    menu.addSectionHeader(
        config.name.toLowerCase() + separator + "v" + config.version + separator +
        juce::String(juce::AudioProcessor::getWrapperTypeDescription(processor.wrapperType)).toLowerCase());

    // The section appears only when someone listens. Its items check the callback again, since it
    // may be cleared while the menu is open.
    if (onLanguageChosen)
    {
        menu.addSeparator();
        menu.addSectionHeader(tr(language, "language"));
        // The order must match i18n::Lang, because the index is cast to it. The last literal is
        // split so that the "e" is not read as part of the hex escape before it.
        const juce::String names[] = {"english", "deutsch",
                                      juce::String::fromUTF8("t\xc3\xbcrk\xc3\xa7"
                                                             "e")};
        for (int i = 0; i < 3; ++i)
            menu.addItem(juce::PopupMenu::Item(names[i])
                             .setID(-1)
                             .setTicked(language == (i18n::Lang)i)
                             .setAction(chooseFromMenu(
                                 [i](HeaderBar& header)
                                 {
                                     if (header.onLanguageChosen)
                                         header.onLanguageChosen((i18n::Lang)i);
                                 })));
    }

    menu.addSeparator();
    menu.addSectionHeader(tr(language, "window size"));
    // The sizes lie at least 0.25 apart, so the tolerance ticks one item at most: 1.27 ticks 125
    // %, and 1.1 ticks none. The shared ID -1 is enough because the items carry actions; JUCE
    // reserves 0 for no choice.
    const auto scale = processor.getStateManager().getEditorScale();
    for (const auto size : windowSizes)
    {
        const auto factor = (float)size / 100.0f;
        menu.addItem(juce::PopupMenu::Item(juce::String(size) + " %")
                         .setID(-1)
                         .setTicked(std::abs(scale - factor) < scaleTickTolerance)
                         .setAction(chooseFromMenu(
                             [factor](HeaderBar& header)
                             {
                                 if (header.onWindowSizeChosen)
                                     header.onWindowSizeChosen(factor);
                             })));
    }

    menu.addSeparator();
    menu.addSectionHeader(tr(language, "info"));
    // 480 samples at 48000 Hz read as 10.00 ms. While the sample rate is still 0 the milliseconds
    // are left out, which also avoids dividing by zero.
    const auto samples = processor.getLatencySamples();
    auto latency = tr(language, "latency") + ": " + juce::String(samples) + " " + tr(language, "samples");
    if (const auto rate = processor.getSampleRate(); rate > 0.0)
        latency += "  (" + juce::String((double)samples * 1000.0 / rate, 2) + " ms)";
    menu.addItem(juce::PopupMenu::Item(latency).setID(-1).setEnabled(false));

    // The label is what follows "://", so the address needs its scheme. The action holds a copy
    // and does not depend on the header.
    if (webAddress.isNotEmpty())
        menu.addItem(juce::PopupMenu::Item(webAddress.fromFirstOccurrenceOf("://", false, false))
                         .setID(-1)
                         .setImage(globeIcon(theme.textPrimary))
                         .setAction([web = webAddress] { juce::URL(web).launchInDefaultBrowser(); }));
    // Without an address the mail program would open an empty message.
    if (supportAddress.isNotEmpty())
        menu.addItem(juce::PopupMenu::Item(tr(language, "support") + ": " + supportAddress)
                         .setID(-1)
                         .setImage(envelopeIcon(theme.textPrimary))
                         .setAction([mail = supportAddress]
                                    { juce::URL("mailto:" + mail).launchInDefaultBrowser(); }));
    return menu;
}

// Returns at once; the chosen item's own action does the work later, so no result is collected
// here.
void HeaderBar::showSettingsMenu()
{
    buildSettingsMenu().showMenuAsync(
        juce::PopupMenu::Options().withTargetComponent(&settings).withMinimumWidth(menuMinimumWidth));
}

void HeaderBar::paint(juce::Graphics& g)
{
    // On a skin the artwork beneath is the header.
    if (fixedMode)
        return;
    g.setColour(theme.panel);
    g.fillRect(getLocalBounds());
    g.setColour(theme.panelStroke);
    g.fillRect(0, getHeight() - 1, getWidth(), 1);
}

// At 1000 by 40 the buttons are 28 high at y = 6, prev starts at 358, the box spans 390 to 610 and
// next starts at 614. The right-hand group is placed from the edge inwards, 32 apart: settings at
// 964, help at 932, down to A at 804.
void HeaderBar::layOutFree()
{
    // Preset controls in the middle, A/B, undo/redo, help and settings to the right.
    const int h = getHeight(), button = std::min(28, h), y = (h - button) / 2;
    const int boxWidth = 220, centre = getWidth() / 2;
    prev.setBounds(centre - boxWidth / 2 - button - 4, y, button, button);
    presetBox.setBounds(centre - boxWidth / 2, y, boxWidth, button);
    next.setBounds(centre + boxWidth / 2 + 4, y, button, button);
    int x = getWidth() - 8;
    for (auto* component :
         std::initializer_list<juce::Component*>{&settings, &help, &redo, &undo, &slotB, &slotA})
    {
        x -= button;
        component->setBounds(x, y, button, button);
        x -= 4;
    }
}

void HeaderBar::resized()
{
    if (!fixedMode)
    {
        layOutFree();
        return;
    }
    // Must keep the order of Geometry, as the rectangles are matched by index alone; the preset
    // box is third. They are used as given, without scaling to the header's size.
    juce::Component* buttons[] = {&prev, &next, &presetBox, &slotA, &slotB, &undo, &redo, &help, &settings};
    for (size_t i = 0; i < fixedGeometry.size(); ++i)
        buttons[i]->setBounds(fixedGeometry[i]);
    for (auto* button : std::initializer_list<juce::Component*>{&slotA, &slotB, &undo, &redo})
        button->setVisible(true);
}

} // namespace qo::gui
