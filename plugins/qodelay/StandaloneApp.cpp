#include "plugins/qodelay/StandaloneApp.h"

#include <juce_audio_plugin_client/juce_audio_plugin_client.h>
#include <juce_audio_utils/juce_audio_utils.h>

// JUCE's standalone window, which needs the plug-in client's factory before it.
#include <juce_audio_plugin_client/utility/juce_CreatePluginFilter.h>

#include <juce_audio_plugin_client/Standalone/juce_StandaloneFilterWindow.h>

namespace qo::plugins::qodelay
{

namespace
{

// Where JUCE's StandalonePluginHolder keeps the AudioDeviceManager's state.
const juce::String audioSetupKey = "audioSetup";

// Saves a JACK device setup as the chosen one when settings holds none and a JACK server
// offers devices. The holder opens what settings holds; should the server be gone at a later
// start, it falls back to JUCE's default device and keeps the JACK choice for the next. A start
// on JUCE's default device saves an empty setup, which is no choice either.
void preferJack(juce::PropertySet& settings)
{
    if (settings.getXmlValue(audioSetupKey) != nullptr)
        return;
    std::unique_ptr<juce::AudioIODeviceType> jack(juce::AudioIODeviceType::createAudioIODeviceType_JACK());
    if (jack == nullptr)
        return;
    // Without libjack or a running server the scan finds nothing, at the cost of one failed
    // connection attempt (JUCE never starts a server).
    jack->scanForDevices();
    const auto inputs = jack->getDeviceNames(true);
    const auto outputs = jack->getDeviceNames(false);
    if (inputs.isEmpty() || outputs.isEmpty())
        return;
    juce::XmlElement setup("DEVICESETUP");
    setup.setAttribute("deviceType", jack->getTypeName());
    setup.setAttribute("audioInputDeviceName", inputs[jack->getDefaultDeviceIndex(true)]);
    setup.setAttribute("audioOutputDeviceName", outputs[jack->getDefaultDeviceIndex(false)]);
    settings.setValue(audioSetupKey, &setup);
}

} // namespace

StandaloneApp::StandaloneApp()
{
    juce::PropertiesFile::Options options;
    options.applicationName = getApplicationName();
    options.filenameSuffix = ".settings";
    options.folderName = "~/.config";
    properties.setStorageParameters(options);
}

StandaloneApp::~StandaloneApp() = default;

const juce::String StandaloneApp::getApplicationName()
{
    return JucePlugin_Name;
}

const juce::String StandaloneApp::getApplicationVersion()
{
    return JucePlugin_VersionString;
}

void StandaloneApp::initialise(const juce::String&)
{
    auto* settings = properties.getUserSettings();
    preferJack(*settings);
    window = std::make_unique<juce::StandaloneFilterWindow>(
        getApplicationName(),
        juce::LookAndFeel::getDefaultLookAndFeel().findColour(juce::ResizableWindow::backgroundColourId),
        settings, false);
    window->setVisible(true);
}

void StandaloneApp::shutdown()
{
    window = nullptr;
    properties.saveIfNeeded();
}

void StandaloneApp::systemRequestedQuit()
{
    if (window != nullptr)
        window->pluginHolder->savePluginState();
    // A modal dialog (the audio settings, a file chooser) ends first; then the quit is asked again.
    if (juce::ModalComponentManager::getInstance()->cancelAllModalComponents())
    {
        juce::Timer::callAfterDelay(100,
                                    []
                                    {
                                        if (auto* app = juce::JUCEApplicationBase::getInstance())
                                            app->systemRequestedQuit();
                                    });
        return;
    }
    quit();
}

} // namespace qo::plugins::qodelay

// The Standalone wrapper's entry point starts this application instead of JUCE's own.
JUCE_CREATE_APPLICATION_DEFINE(qo::plugins::qodelay::StandaloneApp)
