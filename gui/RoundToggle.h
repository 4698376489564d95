#pragma once

#include "core/StateManager.h"
#include "gui/ShadowRenderer.h"
#include "gui/Theme.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <memory>

namespace qo::gui
{

// A round icon button bound to an on/off parameter: on above one half, writes 0 or 1 on
// release. A skin that shows the button in its artwork lets it draw nothing and keeps only
// its round click area. Clicked or tabbed into, Space or Enter switches it.
class RoundToggle : public juce::Component
{
public:
    enum class Icon
    {
        Power = 0,
        Delta = 1,
        Headphones = 2
    };

    RoundToggle(core::StateManager& stateManager, const juce::String& parameterId, Icon icon,
                const Theme& theme, const juce::String& tooltip);
    ~RoundToggle() override;

    void setDrawNothing(bool shouldDrawNothing);
    bool isOn() const { return on; }

    void mouseEnter(const juce::MouseEvent&) override;
    void mouseExit(const juce::MouseEvent&) override;
    void mouseUp(const juce::MouseEvent&) override;
    bool keyPressed(const juce::KeyPress&) override;
    // A toggle button: checked while on, its value the parameter's text, press and toggle flip it.
    std::unique_ptr<juce::AccessibilityHandler> createAccessibilityHandler() override;
    bool hitTest(int x, int y) override;
    void paint(juce::Graphics&) override;

private:
    void flip();
    void paintIcon(juce::Graphics&, juce::Rectangle<float> disc) const;

    const Theme theme;
    const Icon icon;
    ShadowRenderer shadow;
    juce::RangedAudioParameter* parameter = nullptr;
    std::unique_ptr<juce::ParameterAttachment> attachment;
    core::StateManager* stateManager = nullptr;
    bool on = false;
    bool drawNothing = false;
};

} // namespace qo::gui
