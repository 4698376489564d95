#include "plugins/qodelay/Processor.h"

#include "core/FastTanh.h"
#include "plugins/qodelay/FactoryPresets.h"
#include "plugins/qodelay/Parameters.h"

#include <cmath>

namespace qo::plugins::qodelay
{

namespace
{
core::ProcessorConfig makeConfig()
{
    core::ProcessorConfig config;
    config.name = "QoDelay";
    config.version = "1.1.2";
    config.stateVersion = 2;
    config.stereoOnly = false;
    config.hasSidechain = false;
    config.acceptsMidi = false;
    config.brand = "Qo Audio";
    return config;
}

// Stands in for a parameter the tree does not hold.
const std::atomic<float> missingValue{0.0f};

constexpr float toneQ = 0.7071f;
constexpr float lowCutHz = 100.0f;
constexpr double rampSeconds = 0.03;
} // namespace

Processor::Processor()
    : ProcessorBase(makeConfig(), params::createLayout(), createFactoryPresets(), {}),
      timeValue(rawValue(params::ids::time)), syncValue(rawValue(params::ids::sync)),
      feedbackValue(rawValue(params::ids::feedback)), toneValue(rawValue(params::ids::tone)),
      pingpongValue(rawValue(params::ids::pingpong)), mixValue(rawValue(params::ids::mix))
{
    toneFilter.type = core::StateVariableFilter::lowPass;
    lowCutFilter.type = core::StateVariableFilter::highPass;
}

const std::atomic<float>& Processor::rawValue(const char* id)
{
    if (auto* value = getStateManager().getValueTree().getRawParameterValue(id))
        return *value;
    return missingValue;
}

void Processor::prepareProcessing(double rate, int maximumBlockSize)
{
    sampleRate = rate;
    delayLeft.prepare(rate, lineSeconds);
    delayRight.prepare(rate, lineSeconds);

    toneFilter.q = toneQ;
    toneFilter.gainDb = 0.0f;
    toneFilter.cutoff = juce::jlimit(5.0f, (float)(0.49 * rate), toneValue.load());
    toneFilter.prepare(rate);

    lowCutFilter.q = toneQ;
    lowCutFilter.gainDb = 0.0f;
    lowCutFilter.cutoff = juce::jmin((float)(0.49 * rate), lowCutHz);
    lowCutFilter.prepare(rate);

    saturationDrive = std::pow(10.0f, 0.0f / 20.0f);
    saturationBlend = 1.0f;

    const int rampSteps = (int)std::floor(rate * rampSeconds);
    feedbackRamp.reset(rampSteps);
    feedbackRamp.setCurrentAndTargetValue(feedbackValue.load() * 0.01f);
    mixRamp.reset(rampSteps);
    mixRamp.setCurrentAndTargetValue(mixValue.load() * 0.01f);

    lastLeft = lastRight = 0.0f;
    updateDelayTarget();

    // Runs the lines' start-up move from 4 samples to the target to its end, so audio starts
    // at the target delay from silent lines.
    const int primeSamples = (int)std::ceil(rate * 0.05) + 8;
    for (int i = 0; i < primeSamples; ++i)
    {
        delayLeft.write(0.0f);
        delayRight.write(0.0f);
        delayLeft.read();
        delayRight.read();
    }

    bypassFader.prepare(rate, maximumBlockSize);
    setLatencySamples(0);
}

void Processor::readHostTempo() noexcept
{
    auto* host = getPlayHead();
    if (host == nullptr)
        return;
    const auto position = host->getPosition();
    if (!position.hasValue())
        return;
    if (const auto bpm = position->getBpm();
        bpm.hasValue() && std::isfinite(*bpm) && *bpm > 20.0 && *bpm < 999.0)
        hostTempo = *bpm;
}

void Processor::updateDelayTarget() noexcept
{
    const int sync = (int)syncValue.load();
    double ms = timeValue.load();
    if (sync >= 1 && sync < (int)params::noteValues.size())
        ms = 60000.0 / hostTempo * params::noteValues[(std::size_t)sync].beats;

    ms = juce::jlimit(1.0, (double)maximumDelayMs, ms);
    currentDelayMs.store((float)ms);

    const float samples = (float)(ms * 0.001 * sampleRate);
    delayLeft.targetDelay = juce::jlimit(1.0f, (float)(delayLeft.getSize() - 6), samples);
    delayRight.targetDelay = juce::jlimit(1.0f, (float)(delayRight.getSize() - 6), samples);
}

void Processor::updateToneFilter() noexcept
{
    toneFilter.cutoff = juce::jlimit(5.0f, (float)(0.49 * sampleRate), toneValue.load());
    toneFilter.q = toneQ;
    toneFilter.type = core::StateVariableFilter::lowPass;
    toneFilter.updateCoefficients();
}

void Processor::processAudio(juce::AudioBuffer<float>& buffer)
{
    inputMeter.measure(buffer);
    bypassFader.captureDry(buffer);
    readHostTempo();
    updateDelayTarget();
    updateToneFilter();
    feedbackRamp.setTargetValue(feedbackValue.load() * 0.01f);
    mixRamp.setTargetValue(mixValue.load() * 0.01f);
    runDelay(buffer);
    outputMeter.measure(buffer);
    bypassFader.apply(buffer, getBypassParameter() != nullptr && getBypassParameter()->get());
}

void Processor::runDelay(juce::AudioBuffer<float>& buffer) noexcept
{
    const bool pingpong = pingpongValue.load() > 0.5f;
    const int n = buffer.getNumSamples();
    float* left = buffer.getWritePointer(0);
    float* right = buffer.getNumChannels() > 1 ? buffer.getWritePointer(1) : nullptr;

    // The per-sample state works on local copies: the compiler cannot tell that stores into
    // the audio buffer leave the members alone, and would otherwise reload and store the filter
    // states around every sample, which puts memory latency into the recursion.
    auto tone = toneFilter;
    auto lowCut = lowCutFilter;
    auto feedback = feedbackRamp;
    auto mix = mixRamp;
    float previousLeft = lastLeft;
    float previousRight = lastRight;

    // The prepared drive and blend make the saturator a plain tanh; the general form only runs
    // if they are ever set otherwise.
    const float drive = saturationDrive;
    const float blend = saturationBlend;
    const bool plainTanh = drive == 1.0f && blend == 1.0f;
    const auto saturate = [drive, blend, plainTanh](float value)
    {
        if (plainTanh)
            return core::fastTanh(value);
        const float x = value / drive;
        return drive * (blend * core::fastTanh(x) + (1.0f - blend) * juce::jlimit(-1.0f, 1.0f, x));
    };

    for (int i = 0; i < n; ++i)
    {
        const float f = left[i];
        const float g = right != nullptr ? right[i] : f;
        const float fb = feedback.getNextValue();

        // The feedback is the previous sample's output, so a delay of D repeats at D, 2D + 1,
        // 3D + 2, ... In ping-pong the step to the right carries no gain; the way back does.
        if (pingpong)
        {
            delayLeft.write((f + g) * 0.5f + fb * previousRight);
            delayRight.write(previousLeft);
        }
        else
        {
            delayLeft.write(f + fb * previousLeft);
            delayRight.write(g + fb * previousRight);
        }

        const float t = lowCut.processSample(0, tone.processSample(0, delayLeft.read()));
        const float u = lowCut.processSample(1, tone.processSample(1, delayRight.read()));
        previousLeft = saturate(t);
        previousRight = saturate(u);

        const float w = mix.getNextValue();
        left[i] = (1.0f - w) * f + w * previousLeft;
        if (right != nullptr)
            right[i] = w * previousRight + (1.0f - w) * g;
    }

    toneFilter = tone;
    lowCutFilter = lowCut;
    feedbackRamp = feedback;
    mixRamp = mix;
    lastLeft = previousLeft;
    lastRight = previousRight;
}

double Processor::getTailLengthSeconds() const
{
    const double gain = feedbackValue.load() * 0.01;
    double seconds = currentDelayMs.load() * 0.001;
    if (gain > 0.01)
        seconds *= -60.0 / (20.0 * std::log10(gain));
    return juce::jlimit(2.0, 30.0, seconds);
}

juce::AudioProcessorEditor* Processor::createEditor()
{
    // Stands in until the panel editor exists.
    return new juce::GenericAudioProcessorEditor(*this);
}

} // namespace qo::plugins::qodelay
