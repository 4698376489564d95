/*
 * Turns the host's calls into calls of an effect's hooks. Construction builds the buses and the
 * parameter tree from the config, then finds the bypass parameter in that tree. prepareToPlay
 * fixes the longest chunk and opens the gate that processBlock checks; releaseResources closes it.
 * Each block goes down one of two paths, with or without a sidechain, and is cut into chunks that
 * refer to the host's own memory, so the effect works in place. State calls pass straight to the
 * state manager.
 */
#include "core/ProcessorBase.h"

#include "core/DenormalFlush.h"
#include "core/ParameterFactory.h"
#include "diag/DiagLog.h"

namespace qo::core
{

namespace
{
juce::AudioProcessorValueTreeState::ParameterLayout
completeLayout(juce::AudioProcessorValueTreeState::ParameterLayout layout,
               std::vector<std::unique_ptr<juce::RangedAudioParameter>> extraParameters)
{
    // The bypass follows the effect's own parameters and the extra ones come last, so adding an
    // extra parameter shifts no earlier position.
    layout.add(ParameterFactory::makeBypass());
    for (auto& parameter : extraParameters)
        layout.add(std::move(parameter));
    return layout;
}

// Calls visit(start, length) for consecutive pieces of at most maxLength samples.
template <typename Visit>
void forEachChunk(int numSamples, int maxLength, Visit&& visit)
{
    // maxLength must be at least 1, or start would never advance. With 1200 samples and a maximum
    // of 512 the pieces are (0, 512), (512, 512) and (1024, 176); with no samples visit is not
    // called.
    for (int start = 0; start < numSamples; start += maxLength)
        visit(start, juce::jmin(maxLength, numSamples - start));
}

juce::AudioBuffer<float> viewOf(juce::AudioBuffer<float>& buffer, int start, int length)
{
    // Refers to the host's memory; up to 32 channels need no allocation.
    return juce::AudioBuffer<float>(buffer.getArrayOfWritePointers(), buffer.getNumChannels(), start, length);
}
} // namespace

juce::AudioProcessor::BusesProperties ProcessorBase::makeBuses(const ProcessorConfig& config)
{
    auto buses = BusesProperties()
                     .withInput("Input", juce::AudioChannelSet::stereo(), true)
                     .withOutput("Output", juce::AudioChannelSet::stereo(), true);
    // Added after the main input, so the sidechain is input bus 1, the index used below. It starts
    // disabled until the host turns it on.
    if (config.hasSidechain)
        buses = buses.withInput("Sidechain", juce::AudioChannelSet::stereo(), false);
    return buses;
}

// The base class is initialised before the members, so makeBuses reads configToUse before it is
// moved from. The later initialisers read the member config instead, which relies on it being
// declared ahead of both managers; likewise presetManager needs stateManager's tree.
ProcessorBase::ProcessorBase(ProcessorConfig configToUse,
                             juce::AudioProcessorValueTreeState::ParameterLayout layout,
                             std::vector<FactoryPreset> factoryPresets,
                             std::vector<std::unique_ptr<juce::RangedAudioParameter>> extraParameters)
    : juce::AudioProcessor(makeBuses(configToUse)), config(std::move(configToUse)),
      log(diag::DiagLog::instance()),
      stateManager(*this, config.stateVersion, completeLayout(std::move(layout), std::move(extraParameters))),
      presetManager(stateManager.getValueTree(), config.name, std::move(factoryPresets), config.brand)
{
    bypassParameter = dynamic_cast<juce::AudioParameterBool*>(stateManager.getParameter("bypass"));

    log.registerProcessor(config.brand.toStdString(), config.name.toStdString());
    log.write("processor CTOR %s v%s", config.name.toRawUTF8(), config.version.toRawUTF8());
}

ProcessorBase::~ProcessorBase()
{
    log.write("processor DTOR %s", config.name.toRawUTF8());
    log.deregisterProcessor();
    editorCachePin.reset();
}

// Default for effects that ignore the sidechain: only the main signal is processed.
void ProcessorBase::processWithSidechain(juce::AudioBuffer<float>& main, juce::AudioBuffer<float>&)
{
    processAudio(main);
}

void ProcessorBase::processMidi(juce::MidiBuffer&, int, int) {}

void ProcessorBase::prepareToPlay(double sampleRate, int maximumExpectedSamplesPerBlock)
{
    log.write("prepareToPlay sr=%.0f block=%d", sampleRate, maximumExpectedSamplesPerBlock);
    // Zero or a negative size becomes 1, which keeps the chunk loop advancing.
    maxBlockSize = maximumExpectedSamplesPerBlock < 2 ? 1 : maximumExpectedSamplesPerBlock;
    prepareProcessing(sampleRate, maxBlockSize);
    // Set only once the effect's hook has returned, so blocks before that pass through untouched.
    prepared = true;
}

void ProcessorBase::releaseResources()
{
    prepared = false;
    releaseProcessing();
}

void ProcessorBase::processBlock(juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi)
{
    const DenormalFlush flushDenormals;
    // An empty block counts as one sample, so that a host that only flushes still beats.
    samplesUntilAudioBeat -= juce::jmax(1, buffer.getNumSamples());
    // The count starts at 0, so the first block stamps at once. With blocks of 128 samples, every
    // fourth block after it stamps again; a block of 512 or more stamps each time.
    if (samplesUntilAudioBeat <= 0)
    {
        log.stampAudioBeat();
        samplesUntilAudioBeat = samplesPerAudioBeat;
    }

    // Comes after the beat, so an unprepared or empty block still counts as a sign of life.
    if (!prepared || buffer.getNumChannels() == 0 || buffer.getNumSamples() == 0)
        return;

    if (config.hasSidechain)
        processChunkedWithSidechain(buffer, midi);
    else
        processChunked(buffer, midi);
}

void ProcessorBase::processChunked(juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi)
{
    const int numSamples = buffer.getNumSamples();
    if (numSamples <= maxBlockSize)
    {
        if (config.acceptsMidi)
            processMidi(midi, 0, numSamples);
        processAudio(buffer);
        return;
    }

    // Every chunk gets the whole MIDI buffer, with event positions still relative to the host's
    // block; start and length tell the hook which events belong to it.
    forEachChunk(numSamples, maxBlockSize,
                 [&](int start, int length)
                 {
                     auto chunk = viewOf(buffer, start, length);
                     if (config.acceptsMidi)
                         processMidi(midi, start, length);
                     processAudio(chunk);
                 });
}

void ProcessorBase::processChunkedWithSidechain(juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi)
{
    // The main output bus shares its channels with the main input, since both must have the same
    // layout, so this view holds the input to be overwritten.
    auto main = getBusBuffer(buffer, false, 0);
    if (main.getNumChannels() == 0)
        return;
    auto sidechain = getBusBuffer(buffer, true, 1);

    forEachChunk(main.getNumSamples(), maxBlockSize,
                 [&](int start, int length)
                 {
                     auto mainChunk = viewOf(main, start, length);
                     // A disabled sidechain arrives as a buffer without channels, so the hook must
                     // check the channel count before reading.
                     auto sideChunk = sidechain.getNumChannels() > 0 ? viewOf(sidechain, start, length)
                                                                     : juce::AudioBuffer<float>();
                     if (config.acceptsMidi)
                         processMidi(midi, start, length);
                     processWithSidechain(mainChunk, sideChunk);
                 });
}

void ProcessorBase::getStateInformation(juce::MemoryBlock& destData)
{
    stateManager.saveState(destData);
}

void ProcessorBase::setStateInformation(const void* data, int sizeInBytes)
{
    // An LV2 host's enable switch is the bypass (the LV2 wrapper offers no other control for it),
    // so a state restored there leaves the bypass as the switch has it.
    stateManager.loadState(data, sizeInBytes, wrapperType == wrapperType_LV2 ? bypassParameter : nullptr);
}

bool ProcessorBase::isBusesLayoutSupported(const BusesLayout& layouts) const
{
    const auto mainIn = layouts.getMainInputChannelSet();
    const auto mainOut = layouts.getMainOutputChannelSet();
    // In-place processing needs equal input and output: mono to stereo is refused, as is a
    // disabled main bus.
    if (mainIn != mainOut || mainIn.isDisabled())
        return false;

    if (config.hasSidechain && layouts.inputBuses.size() > 1)
    {
        const auto side = layouts.getChannelSet(true, 1);
        if (!side.isDisabled() && side != juce::AudioChannelSet::mono() &&
            side != juce::AudioChannelSet::stereo())
            return false;
    }

    if (config.stereoOnly)
        return mainIn == juce::AudioChannelSet::stereo();
    return mainIn == juce::AudioChannelSet::mono() || mainIn == juce::AudioChannelSet::stereo();
}

} // namespace qo::core
