#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>

namespace juce
{
class StandaloneFilterWindow;
}

namespace qo::plugins::qodelay
{

// The Standalone application: JUCE's standalone window around the delay, with its settings in
// ~/.config/QoDelay.settings as JUCE's own standalone keeps them. It differs in one choice: a
// first start (no audio device saved yet) plays through JACK when a JACK server, PipeWire's
// included, is running, where JUCE would take the first device type with devices, ALSA.
class StandaloneApp : public juce::JUCEApplication
{
public:
    StandaloneApp();
    ~StandaloneApp() override;

    const juce::String getApplicationName() override;
    const juce::String getApplicationVersion() override;
    bool moreThanOneInstanceAllowed() override { return true; }
    void anotherInstanceStarted(const juce::String&) override {}

    void initialise(const juce::String& commandLine) override;
    void shutdown() override;
    void systemRequestedQuit() override;

private:
    juce::ApplicationProperties properties;
    std::unique_ptr<juce::StandaloneFilterWindow> window;
};

} // namespace qo::plugins::qodelay
