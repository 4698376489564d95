#pragma once

#include "core/PresetManager.h"
#include "core/ProcessorConfig.h"
#include "core/StateManager.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <memory>
#include <vector>

namespace qo::diag
{
class DiagLog;
}

namespace qo::core
{

// The processor the host drives. It owns everything that is not the effect itself (identity,
// buses, parameter tree, presets, bypass, host state, diagnostics registration) and frames
// host blocks into the effect's hooks in chunks no longer than the prepared maximum.
class ProcessorBase : public juce::AudioProcessor
{
public:
    ProcessorBase(ProcessorConfig config, juce::AudioProcessorValueTreeState::ParameterLayout layout,
                  std::vector<FactoryPreset> factoryPresets,
                  std::vector<std::unique_ptr<juce::RangedAudioParameter>> extraParameters);
    ~ProcessorBase() override;

    // Hooks of the effect.
    virtual void prepareProcessing(double sampleRate, int maximumBlockSize) = 0;
    virtual void processWithSidechain(juce::AudioBuffer<float>& main, juce::AudioBuffer<float>& sidechain);
    virtual void processAudio(juce::AudioBuffer<float>& buffer) = 0;
    virtual void processMidi(juce::MidiBuffer& midi, int startSample, int numSamples);
    virtual void releaseProcessing() {}

    StateManager& getStateManager() { return stateManager; }
    PresetManager& getPresetManager() { return presetManager; }
    const ProcessorConfig& getConfig() const { return config; }
    juce::AudioParameterBool* getBypassParameter() const override { return bypassParameter; }

    // The editor keeps objects here that must live as long as the processor.
    std::shared_ptr<void>& getEditorCachePin() { return editorCachePin; }

    int getMaxBlockSize() const { return maxBlockSize; }

    const juce::String getName() const override { return config.name; }
    void prepareToPlay(double sampleRate, int maximumExpectedSamplesPerBlock) override;
    void releaseResources() override;
    void processBlock(juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi) override;
    using juce::AudioProcessor::processBlock;
    // Our wrappers run blocks without the callback lock (see docs/juce-patches.md), so
    // neither would hold a block back: the audio thread takes what it needs from atomics.
    void suspendProcessing(bool) = delete;
    const juce::CriticalSection& getCallbackLock() const = delete;

    double getTailLengthSeconds() const override { return 0.0; }
    bool acceptsMidi() const override { return config.acceptsMidi; }
    bool producesMidi() const override { return false; }
    bool supportsMPE() const override { return false; }
    bool isMidiEffect() const override { return false; }
    bool hasEditor() const override { return true; }

    int getNumPrograms() override { return 1; }
    int getCurrentProgram() override { return 0; }
    void setCurrentProgram(int) override {}
    // Hosts and the VST3 validator list the single program by name, so it must not be blank.
    const juce::String getProgramName(int index) override { return index == 0 ? "Default" : juce::String(); }
    void changeProgramName(int, const juce::String&) override {}

    void getStateInformation(juce::MemoryBlock& destData) override;
    void setStateInformation(const void* data, int sizeInBytes) override;

    bool isBusesLayoutSupported(const BusesLayout& layouts) const override;

private:
    static BusesProperties makeBuses(const ProcessorConfig& config);
    void processChunked(juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi);
    void processChunkedWithSidechain(juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi);

    // The audio thread's heartbeat is stamped once per this many samples (about 10 ms at 48 kHz)
    // rather than every block: the watchdog counts in seconds, and reading the clock would be a
    // good part of the cost of a block of a few samples.
    static constexpr int samplesPerAudioBeat = 512;

    const ProcessorConfig config;
    diag::DiagLog& log;
    int samplesUntilAudioBeat = 0;
    StateManager stateManager;
    PresetManager presetManager;
    juce::AudioParameterBool* bypassParameter = nullptr;
    bool prepared = false;
    int maxBlockSize = 512;
    std::shared_ptr<void> editorCachePin;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(ProcessorBase)
};

} // namespace qo::core
