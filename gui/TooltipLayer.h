#pragma once

#include "gui/I18n.h"
#include "gui/ShadowRenderer.h"
#include "gui/Theme.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

namespace qo::gui
{

// The editor's own tooltip: one rounded panel near the control under the mouse, showing the
// control's help text in the interface language. The editor shell feeds it from its hover
// handling and keeps the help mode (tips without delay) in it.
class TooltipLayer : public juce::Component, public juce::Timer
{
public:
    explicit TooltipLayer(const Theme& theme);
    ~TooltipLayer() override;

    static constexpr int showDelayMs = 350;
    static constexpr int hideDelayMs = 120;

    // A control's help text (its translation key) travels with the control as a property; an
    // empty key leaves the control without one.
    static void setHelpKey(juce::Component& control, const juce::String& key);
    static juce::String getHelpKey(const juce::Component& control);

    void setTarget(juce::Component* component) { target = component; }
    juce::Component* getTarget() const { return target.getComponent(); }
    void setText(const juce::String& translated) { text = translated; }
    const juce::String& getShownText() const { return shownText; }
    void setLanguage(i18n::Lang newLanguage) { language = newLanguage; }
    i18n::Lang getLanguage() const { return (i18n::Lang)language; }
    void setHelpMode(bool on)
    {
        const bool changed = on != helpMode;
        helpMode = on;
        if (changed && onHelpModeChanged)
            onHelpModeChanged();
    }
    bool isHelpMode() const { return helpMode; }
    // Called when the help mode turns on or off, for whatever shows it.
    std::function<void()> onHelpModeChanged;
    void setPendingHide(bool pending) { pendingHide = pending; }

    void showNow();
    void hide();

    void paint(juce::Graphics&) override;
    void timerCallback() override;

private:
    static constexpr int retryDelayMs = 200;
    static constexpr float fontHeight = 11.5f;
    static constexpr int maxTextWidth = 240;
    static constexpr int lineHeight = 14;

    const Theme theme;
    ShadowRenderer shadow;
    juce::Component::SafePointer<juce::Component> target;
    juce::String text;
    juce::String shownText;
    int lines = 1;
    bool pendingHide = false;
    bool helpMode = false;
    int language = i18n::English;
};

} // namespace qo::gui
