#include "gui/EditorShell.h"

#include "core/NumberText.h"
#include "diag/DiagLog.h"
#include "gui/ControlNames.h"

#include <cmath>

namespace qo::gui
{

namespace
{
// "ui-scale.txt" is trusted a little beyond the window's range, then clamped into it.
constexpr double fileScaleLow = 0.74;
// A file value of 2.01 opens at 2.0, while 2.5 is passed over in favour of the state's scale.
constexpr double fileScaleHigh = 2.01;
constexpr int cornerSize = 16;
constexpr int cornerInset = 18;

float clampScale(double scale)
{
    // A damaged project may hold any number: NaN would pass the clamp.
    if (!std::isfinite(scale))
        scale = 1.0;
    return (float)juce::jlimit((double)EditorShell::minScale, (double)EditorShell::maxScale, scale);
}

juce::File brandFolder(const core::ProcessorConfig& config)
{
    return juce::File::getSpecialLocation(juce::File::userApplicationDataDirectory)
        .getChildFile(config.brand);
}
} // namespace

EditorShell::Scrim::Scrim()
{
    setInterceptsMouseClicks(false, false);
}

EditorShell::Scrim::~Scrim() = default;

void EditorShell::Scrim::paint(juce::Graphics& g)
{
    if (theme == nullptr)
        return;
    // A default-constructed colour has alpha 0, so the theme's colour applies until setColour()
    // gives a visible one.
    g.setColour(colour.getAlpha() == 0 ? theme->bg0Soft : colour);
    if (cornerRadius <= 0.0f)
    {
        g.fillAll();
        return;
    }
    juce::Path shape;
    const auto area = getLocalBounds().toFloat();
    // The four flags are top left, top right, bottom left and bottom right: the bottom is rounded
    // in either case, the top only when the scrim reaches the editor's upper edge.
    shape.addRoundedRectangle(area.getX(), area.getY(), area.getWidth(), area.getHeight(), cornerRadius,
                              cornerRadius, roundTop, roundTop, true, true);
    g.fillPath(shape);
}

EditorShell::UiBeatTimer::~UiBeatTimer()
{
    stopTimer();
}

void EditorShell::UiBeatTimer::timerCallback()
{
    diag::DiagLog::instance().stampUiBeat();
}

EditorShell::DebounceTimer::~DebounceTimer()
{
    stopTimer();
}

void EditorShell::DebounceTimer::timerCallback()
{
    // Stopped before the callback, which makes the timer one-shot and still lets the callback
    // start it again.
    stopTimer();
    if (callback)
        callback();
}

EditorShell::Corner::Corner(juce::Component& editor, juce::ComponentBoundsConstrainer* editorConstrainer,
                            const Theme& shellTheme)
    : juce::ResizableCornerComponent(&editor, editorConstrainer), theme(&shellTheme)
{
}

EditorShell::Corner::~Corner() = default;

void EditorShell::Corner::mouseDown(const juce::MouseEvent& event)
{
    dragging = true;
    juce::ResizableCornerComponent::mouseDown(event);
}

void EditorShell::Corner::mouseUp(const juce::MouseEvent& event)
{
    juce::ResizableCornerComponent::mouseUp(event);
    dragging = false;
}

void EditorShell::Corner::paint(juce::Graphics& g)
{
    if (!showGrip)
        return;
    const auto w = (float)getWidth();
    const auto h = (float)getHeight();
    g.setColour(theme->textDisabled.withAlpha((juce::uint8)0x8C));
    // Two parallel diagonals: the first runs from (w - 9, h - 3) to (w - 3, h - 9), the second
    // from (w - 5, h - 3) to (w - 3, h - 5).
    for (int i = 0; i < 2; ++i)
        g.drawLine(w - 9.0f + 4.0f * (float)i, h - 3.0f, w - 3.0f, h - 9.0f + 4.0f * (float)i, 1.1f);
}

EditorShell::EditorShell(core::ProcessorBase& p, Theme shellTheme, int width, int height)
    : juce::AudioProcessorEditor(p), pluginProcessor(p), liveTree(p.getStateManager()),
      theme(std::move(shellTheme)), lookAndFeel(theme), designWidth(width), designHeight(height),
      headerHeight(headerHeightDesign), bottomBarHeight(bottomBarHeightDesign), headerBar(p, theme),
      bottomBar(p, theme), presetPanel(p.getPresetManager(), theme), tooltipLayer(theme), focusRing(theme)
{
    // The typeface cache outlives this editor, so reopening it does not parse the fonts again.
    if (pluginProcessor.getEditorCachePin() == nullptr)
        pluginProcessor.getEditorCachePin() = std::make_shared<juce::SharedResourcePointer<TypefaceCache>>();

    setLookAndFeel(&lookAndFeel);
    addAndMakeVisible(root);
    root.getProperties().set("qoRoot", true);
    root.addAndMakeVisible(headerBar);
    root.addAndMakeVisible(body);
    root.addAndMakeVisible(scrim);
    root.addAndMakeVisible(bottomBar);
    root.addChildComponent(presetPanel);
    root.addChildComponent(focusRing);
    root.addChildComponent(tooltipLayer);
    // Reading order: the header, the preset list under it, the body, the footer.
    int focusOrder = 1;
    for (auto* part : std::initializer_list<juce::Component*>{&headerBar, &presetPanel, &body, &bottomBar})
        part->setExplicitFocusOrder(focusOrder++);
    setFocusContainerType(FocusContainerType::keyboardFocusContainer);

    root.setBounds(0, 0, designWidth, designHeight);
    headerBar.setBounds(0, 0, designWidth, headerHeight);
    body.setBounds(0, headerHeight, designWidth, std::max(0, designHeight - headerHeight - bottomBarHeight));
    updateScrimBounds();
    bottomBar.setBounds(0, designHeight - bottomBarHeight, designWidth, bottomBarHeight);
    presetPanel.setBounds(designWidth / 2 - 145, headerHeight + 6, 290, 260);
    headerBar.setVisible(headerHeight > 0);
    bottomBar.setVisible(bottomBarHeight > 0);

    scrim.setTheme(&theme);
    scrim.setVisible(false);

    headerBar.onPresetClicked = [this] { togglePresetPanel(); };
    headerBar.onHelpClicked = [this] { toggleHelpMode(); };
    headerBar.onWindowSizeChosen = [this](float factor)
    { resizeAsChosen((int)((float)designWidth * factor), (int)((float)designHeight * factor)); };
    headerBar.onLanguageChosen = [this](i18n::Lang chosen) { setLanguage(chosen); };
    presetPanel.onClose = [this] { presetPanel.setVisible(false); };

    language = parseLanguage(SettingsFile(languageFile(pluginProcessor.getConfig())).read());
    tooltipLayer.setLanguage((i18n::Lang)language);
    headerBar.setLanguage((i18n::Lang)language);
    nameControls();

    if (auto* bypass = dynamic_cast<juce::RangedAudioParameter*>(pluginProcessor.getBypassParameter()))
    {
        bypassAttachment = std::make_unique<juce::ParameterAttachment>(
            *bypass, [this](float value) { scrim.setVisible(value > 0.5f); }, nullptr);
        bypassAttachment->sendInitialUpdate();
    }

    addMouseListener(this, true);
    juce::Desktop::getInstance().addFocusChangeListener(this);

    const auto scale = initialScale(pluginProcessor.getStateManager().getEditorScale(),
                                    SettingsFile(scaleFile(pluginProcessor.getConfig())).read());

    inSetup = true;
    setResizable(true, false);
    setResizeLimits((int)(0.75 * designWidth), (int)(0.75 * designHeight), 2 * designWidth, 2 * designHeight);
    getConstrainer()->setFixedAspectRatio((double)designWidth / (double)designHeight);
    corner = std::make_unique<Corner>(*this, getConstrainer(), theme);
    addAndMakeVisible(*corner);
    inSetup = false;

    resizeAsChosen((int)std::nearbyint((float)designWidth * scale),
                   (int)std::nearbyint((float)designHeight * scale));
    resized();

    auto& log = diag::DiagLog::instance();
    log.editorOpened();
    log.stampUiBeat();
    beatTimer.startTimer(beatPeriodMs);
    saveTimer.callback = [this] { saveScale(); };
    openingTimer.callback = [this] { finishOpening(); };
    watchOpening();
}

EditorShell::~EditorShell()
{
    juce::Desktop::getInstance().removeFocusChangeListener(this);
    beatTimer.stopTimer();
    saveTimer.stopTimer();
    openingTimer.stopTimer();
    diag::DiagLog::instance().editorClosed();
    saveScale();
    setLookAndFeel(nullptr);
    bypassAttachment.reset();
    corner.reset();
}

juce::File EditorShell::languageFile(const core::ProcessorConfig& config)
{
    return brandFolder(config).getChildFile("language.txt");
}

// The scale is kept per product, in a folder under the brand's; the language file lies in the
// brand folder itself and is shared by products of the same brand.
juce::File EditorShell::scaleFile(const core::ProcessorConfig& config)
{
    return brandFolder(config).getChildFile(config.name).getChildFile("ui-scale.txt");
}

// Only the first two letters count, in either case: "DE", "de-AT" and "Deutsch" all give German.
// Empty or unknown text gives English.
i18n::Lang EditorShell::parseLanguage(const juce::String& text)
{
    const auto word = text.trim().toLowerCase();
    if (word.startsWith("de"))
        return i18n::German;
    if (word.startsWith("tr"))
        return i18n::Turkish;
    return i18n::English;
}

// With a state scale of 1.25, the file text "1.5" opens at 1.5, but an empty text or "3" opens at
// 1.25.
float EditorShell::initialScale(float stateScale, const juce::String& fileText)
{
    if (fileText.isNotEmpty())
        if (const auto fromFile = core::NumberText::read(fileText);
            fromFile >= fileScaleLow && fromFile <= fileScaleHigh)
            return clampScale(fromFile);
    return clampScale(stateScale);
}

void EditorShell::setFace(Face* newFace)
{
    // The face is not owned: it must outlive its use here or be replaced by null first.
    face = newFace;
    updateScrimBounds();
    // A face spans the whole window, so the scrim moves in front of the bottom bar, right behind
    // the preset panel. Without one it goes back behind the bottom bar.
    if (face != nullptr)
        scrim.toBehind(&presetPanel);
    else
        scrim.toBehind(&bottomBar);
    repaint();
}

void EditorShell::nameControls()
{
    ControlNames::nameAll(root, (i18n::Lang)language);
}

void EditorShell::setLanguage(i18n::Lang newLanguage)
{
    // Stored first, because nameControls() reads the member.
    language = newLanguage;
    tooltipLayer.setLanguage(newLanguage);
    headerBar.setLanguage(newLanguage);
    nameControls();
    SettingsFile(languageFile(pluginProcessor.getConfig()))
        .write(newLanguage == i18n::German    ? "de"
               : newLanguage == i18n::Turkish ? "tr"
                                              : "en");
    repaint();
}

void EditorShell::updateScrimBounds()
{
    if (face != nullptr)
        scrim.setBounds(0, 0, designWidth, designHeight);
    else
        scrim.setBounds(body.getBounds());
    scrim.setRoundTop(face != nullptr);
}

void EditorShell::paint(juce::Graphics& g)
{
    // The first paint on screen: the window has come up, and its opening is under way.
    if (!paintedOnScreen && isShowing())
    {
        paintedOnScreen = true;
        watchOpening();
    }
    if (face != nullptr)
        face->paintFace(g, getLocalBounds());
    else
        g.fillAll(theme.bg1);
}

void EditorShell::resized()
{
    if (inSetup || getWidth() < 1 || getHeight() < 1)
        return;
    root.setTransform(juce::AffineTransform::scale((float)getWidth() / (float)designWidth,
                                                   (float)getHeight() / (float)designHeight));
    if (corner != nullptr)
        corner->setBounds(getWidth() - cornerInset, getHeight() - cornerInset, cornerSize, cornerSize);

    const bool chosen = resizingAsChosen || (corner != nullptr && corner->isDragging());
    if (chosen)
        chosenSize = getLocalBounds();
    if (chosen || openingSettled)
    {
        rememberedScale = (float)getWidth() / (float)designWidth;
        pluginProcessor.getStateManager().setEditorScale(rememberedScale);
        saveTimer.startTimer(scaleSaveDelayMs);
    }
    else
    {
        watchOpening();
    }
}

void EditorShell::resizeAsChosen(int width, int height)
{
    const juce::ScopedValueSetter<bool> asChosen(resizingAsChosen, true);
    // A size the editor already has is chosen all the same.
    if (getWidth() == width && getHeight() == height)
        resized();
    else
        setSize(width, height);
}

void EditorShell::parentHierarchyChanged()
{
    watchOpening();
}

void EditorShell::visibilityChanged()
{
    watchOpening();
}

void EditorShell::watchOpening()
{
    // The opening is over once the window has shown for a while without a resize (counted
    // again from its first paint); until the editor is on screen there is nothing to wait for.
    if (!openingSettled && isShowing())
        openingTimer.startTimer(openingSettleMs);
}

void EditorShell::finishOpening()
{
    if (openingSettled || !isShowing())
        return;
    // A size passed through while opening may have stuck: ask once more for the chosen one. A
    // host that keeps its own size then has it, and the user's scale stays as it was.
    if (getLocalBounds() != chosenSize && !chosenSizeAsked)
    {
        chosenSizeAsked = true;
        resizeAsChosen(chosenSize.getWidth(), chosenSize.getHeight());
        openingTimer.startTimer(openingSettleMs);
        return;
    }
    openingSettled = true;
}

void EditorShell::saveScale()
{
    if (getWidth() <= 0)
        return;
    SettingsFile(scaleFile(pluginProcessor.getConfig())).write(juce::String(rememberedScale, 4));
}

void EditorShell::togglePresetPanel()
{
    presetPanel.setVisible(!presetPanel.isVisible());
    presetPanel.toFront(false);
}

void EditorShell::toggleHelpMode()
{
    tooltipLayer.setHelpMode(!tooltipLayer.isHelpMode());
    if (!tooltipLayer.isHelpMode())
    {
        // A pending timer could otherwise act on the layer after help mode has ended.
        tooltipLayer.stopTimer();
        tooltipLayer.setVisible(false);
    }
}

void EditorShell::mouseEnter(const juce::MouseEvent& event)
{
    auto* component = event.eventComponent;
    if (component == nullptr)
        return;
    auto key = TooltipLayer::getHelpKey(*component);
    // The mouse may be over an inner part of a control whose help key sits on the control itself;
    // one level up is searched, no further.
    if (key.isEmpty() && component->getParentComponent() != nullptr)
        key = TooltipLayer::getHelpKey(*component->getParentComponent());
    if (key.isEmpty())
    {
        tooltipLayer.hide();
        return;
    }
    tooltipLayer.setTarget(component);
    tooltipLayer.setText(i18n::tr(tooltipLayer.getLanguage(), key));
    // Leaving the previous control scheduled a hide. Cancelling it lets the tooltip pass from
    // control to control without vanishing.
    tooltipLayer.setPendingHide(false);
    // With a tooltip already up, or in help mode, the new text appears at once; otherwise the
    // mouse has to rest for showDelayMs.
    if (tooltipLayer.isVisible() || tooltipLayer.isHelpMode())
        tooltipLayer.showNow();
    else
        tooltipLayer.startTimer(TooltipLayer::showDelayMs);
}

void EditorShell::beginHidingTooltip()
{
    // The layer stays visible until the delay runs out, which gives mouseEnter() on a neighbour
    // time to take it over.
    tooltipLayer.setTarget(nullptr);
    tooltipLayer.setPendingHide(true);
    tooltipLayer.startTimer(TooltipLayer::hideDelayMs);
}

void EditorShell::mouseExit(const juce::MouseEvent&)
{
    beginHidingTooltip();
}

void EditorShell::mouseDown(const juce::MouseEvent& event)
{
    beginHidingTooltip();
    auto* pressed = event.eventComponent;
    const auto inside = [pressed](juce::Component& owner)
    { return pressed == &owner || owner.isParentOf(pressed); };
    // A press on the header leaves the panel to the preset box's own toggle.
    if (presetPanel.isVisible() && !inside(presetPanel) && !inside(headerBar))
        presetPanel.setVisible(false);

    // The press decides where the keys go: to the control under it that takes them (JUCE
    // handed them over with the press), or, on the photograph's bare parts, to the host. A
    // press on the preset panel's own background leaves them where they are.
    focusByKey = false;
    focusRing.follow(nullptr, false);
    keysTakenFrom = nullptr;
    for (auto* c = pressed; c != nullptr && c != this; c = c->getParentComponent())
        if (c->getWantsKeyboardFocus())
            return;
    if (inside(presetPanel))
        return;
    // The window may have lost the system's focus round the press; JUCE then holds on to the
    // control it will hand the keys back to.
    auto* focused = getCurrentlyFocusedComponent();
    if (focused == nullptr && getPeer() != nullptr)
        focused = getPeer()->getLastFocusedSubcomponent();
    if (focused != nullptr && isParentOf(focused))
    {
        keysTakenFrom = focused;
        if (focused->hasKeyboardFocus(false))
            focused->giveAwayKeyboardFocus();
    }
}

bool EditorShell::keyPressed(const juce::KeyPress& key)
{
    // Tab walks the controls as JUCE's own handling would, noted so the ring shows where it
    // lands. Keys reach the shell only while one of its controls holds the keyboard; every
    // other key goes on to the host.
    const auto mods = key.getModifiers();
    // Shift is let through, as it reverses the direction.
    if (key.getKeyCode() != juce::KeyPress::tabKey || mods.isCtrlDown() || mods.isAltDown() ||
        mods.isCommandDown())
        return false;
    auto* focused = getCurrentlyFocusedComponent();
    if (focused == nullptr || !isParentOf(focused))
        return false;
    focusByKey = true;
    // Cleared before the move; if Tab landed on that very control, focusOfChildComponentChanged()
    // would take the keyboard away again.
    keysTakenFrom = nullptr;
    focused->moveKeyboardFocusToSibling(!mods.isShiftDown());
    // The desktop notifies its focus listeners later, and not at all if Tab leaves the focus in
    // place, so the ring is updated directly.
    globalFocusChanged(getCurrentlyFocusedComponent());
    return true;
}

void EditorShell::focusOfChildComponentChanged(FocusChangeType cause)
{
    // When its window gets the system's focus back, JUCE hands the keys to the control that
    // held them when the window lost it, even if a press on the background took them from it
    // since: the control gives them up again at once, before a key can reach it. A press or
    // Tab that reaches the same control again is the user's choice and stands.
    if (cause != focusChangedDirectly)
        return;
    auto* focused = getCurrentlyFocusedComponent();
    if (focused != nullptr && focused == keysTakenFrom.getComponent())
        focused->giveAwayKeyboardFocus();
}

void EditorShell::globalFocusChanged(juce::Component* focused)
{
    // Focus outside this editor hides the ring.
    focusRing.follow(focused != nullptr && isParentOf(focused) ? focused : nullptr, focusByKey);
}

std::unique_ptr<juce::ComponentTraverser> EditorShell::createKeyboardFocusTraverser()
{
    return std::make_unique<FocusTraverser>();
}

} // namespace qo::gui
