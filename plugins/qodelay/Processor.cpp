#include "plugins/qodelay/Processor.h"

#include "core/CpuFeatures.h"
#include "plugins/qodelay/CreateEditor.h"
#include "plugins/qodelay/FactoryPresets.h"
#include "plugins/qodelay/FeedbackLoop.h"
#include "plugins/qodelay/Parameters.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <type_traits>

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

// What the audio path reads of the tree (bypass apart, which is read every block).
const std::array<const char*, 6> movingParameters{params::ids::time,     params::ids::sync,
                                                  params::ids::feedback, params::ids::tone,
                                                  params::ids::pingpong, params::ids::mix};

constexpr float toneQ = 0.7071f;
constexpr float lowCutHz = 100.0f;
constexpr double rampSeconds = 0.03;
} // namespace

Processor::Processor()
    : ProcessorBase(makeConfig(), params::createLayout(), createFactoryPresets(), {}),
      timeValue(parameterValue(params::ids::time)), syncValue(parameterValue(params::ids::sync)),
      feedbackValue(parameterValue(params::ids::feedback)), toneValue(parameterValue(params::ids::tone)),
      pingpongValue(parameterValue(params::ids::pingpong)), mixValue(parameterValue(params::ids::mix)),
      wideVectors(core::hasWideVectors())
{
    toneFilter.type = core::StateVariableFilter::lowPass;
    lowCutFilter.type = core::StateVariableFilter::highPass;
    for (const char* id : movingParameters)
        getStateManager().getValueTree().addParameterListener(id, &parameterMoves);
    // Only a plug-in a host loads opens an editor; the renderer and the tests make processors
    // by the thousand and never show one.
    if (wrapperType != wrapperType_Undefined)
        prepareEditorAhead(wrapperType != wrapperType_Standalone);
}

Processor::~Processor()
{
    for (const char* id : movingParameters)
        getStateManager().getValueTree().removeParameterListener(id, &parameterMoves);
    if (wrapperType != wrapperType_Undefined)
        finishEditorPreparation();
}

Processor::ParameterValue Processor::parameterValue(const char* id)
{
    auto& state = getStateManager();
    auto* parameter = state.getParameter(id);
    if (parameter == nullptr)
        return {missingValue, 0.0f};
    return {*state.getValueTree().getRawParameterValue(id),
            parameter->convertFrom0to1(parameter->getDefaultValue())};
}

void Processor::prepareProcessing(double rate, int maximumBlockSize)
{
    sampleRate = rate;
    delay.prepare(rate, lineSeconds);

    toneFilter.q = toneQ;
    toneFilter.gainDb = 0.0f;
    toneFilter.cutoff = juce::jlimit(5.0f, (float)(0.49 * rate), toneValue.get());
    toneFilter.prepare(rate);

    lowCutFilter.q = toneQ;
    lowCutFilter.gainDb = 0.0f;
    lowCutFilter.cutoff = juce::jmin((float)(0.49 * rate), lowCutHz);
    lowCutFilter.prepare(rate);

    saturationDrive = std::pow(10.0f, 0.0f / 20.0f);
    saturationBlend = 1.0f;

    const int rampSteps = (int)std::floor(rate * rampSeconds);
    feedbackRamp.reset(rampSteps);
    feedbackRamp.setCurrentAndTargetValue(feedbackValue.get() * 0.01f);
    mixRamp.reset(rampSteps);
    mixRamp.setCurrentAndTargetValue(mixValue.get() * 0.01f);

    lastLeft = lastRight = 0.0f;
    delayTargetValid = false;
    toneFilterValid = false;
    parameterMoves.mark();
    updateDelayTarget();

    // Runs the lines' start-up move from 4 samples to the target to its end, so audio starts
    // at the target delay from silent lines.
    const int primeSamples = (int)std::ceil(rate * 0.05) + 8;
    for (int i = 0; i < primeSamples; ++i)
    {
        delay.write(core::StereoFrame::all(0.0f));
        delay.read();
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
    // The target follows only these three; most blocks leave them as they were.
    const int sync = (int)syncValue.get();
    const float time = timeValue.get();
    if (delayTargetValid && sync == delayTargetInputs.sync && time == delayTargetInputs.time &&
        hostTempo == delayTargetInputs.tempo)
        return;
    delayTargetInputs = {time, sync, hostTempo};
    delayTargetValid = true;

    double ms = time;
    if (sync >= 1 && sync < (int)params::noteValues.size())
        ms = 60000.0 / hostTempo * params::noteValues[(std::size_t)sync].beats;

    ms = juce::jlimit(1.0, (double)maximumDelayMs, ms);
    currentDelayMs.store((float)ms);

    const float samples = (float)(ms * 0.001 * sampleRate);
    delay.targetDelay = juce::jlimit(1.0f, (float)(delay.getSize() - 6), samples);
}

void Processor::updateToneFilter() noexcept
{
    // The coefficients follow the cutoff alone (a tangent and the four-frame weights), so a
    // block whose tone has not moved keeps them.
    const float cutoff = juce::jlimit(5.0f, (float)(0.49 * sampleRate), toneValue.get());
    if (toneFilterValid && cutoff == toneFilter.cutoff)
        return;
    toneFilter.cutoff = cutoff;
    toneFilter.q = toneQ;
    toneFilter.type = core::StateVariableFilter::lowPass;
    toneFilter.updateCoefficients();
    feedbackFilters.update(toneFilter, lowCutFilter);
    toneFilterValid = true;
}

void Processor::processAudio(juce::AudioBuffer<float>& buffer)
{
    inputMeter.measure(buffer);
    const auto* bypass = getBypassParameter();
    const bool bypassed = bypass != nullptr && bypass->get();
    bypassFader.captureDry(buffer, bypassed);
    // Most blocks move no parameter: their ramps' targets, the tone filter and the routing stay.
    const bool moved = parameterMoves.take();
    if (moved)
        readParameters();
    // Only a synced time follows the tempo, and asking the play head is not free.
    if (synced)
        readHostTempo();
    if (moved || synced)
        updateDelayTarget();
    runDelay(buffer);
    outputMeter.measure(buffer);
    bypassFader.apply(buffer, bypassed);
}

void Processor::readParameters() noexcept
{
    synced = syncValue.get() >= 1.0f;
    pingpong = pingpongValue.get() > 0.5f;
    updateToneFilter();
    feedbackRamp.setTargetValue(feedbackValue.get() * 0.01f);
    mixRamp.setTargetValue(mixValue.get() * 0.01f);
}

void Processor::runDelay(juce::AudioBuffer<float>& buffer) noexcept
{
    const int n = buffer.getNumSamples();
    float* left = buffer.getWritePointer(0);
    float* right = buffer.getNumChannels() > 1 ? buffer.getWritePointer(1) : nullptr;

    // The routing is fixed for the block, so each case gets a loop without its branches.
    if (right != nullptr)
        pingpong ? runDelayRouted<true, true>(left, right, n) : runDelayRouted<false, true>(left, right, n);
    else
        pingpong ? runDelayRouted<true, false>(left, left, n) : runDelayRouted<false, false>(left, left, n);
}

template <bool pingpong, bool stereo>
void Processor::runDelayRouted(float* left, float* right, int n) noexcept
{
    // The target only changes between blocks, so the block falls into stretches each read
    // the same way: the rest of a fade, then steady reads to the block's end. Only the few
    // samples of a glide or of a fade's start go through the line's full read.
    for (int done = 0; done < n;)
    {
        if (delay.isSteady())
        {
            delay.endSteadyRun(
                runDelayLoop<pingpong, stereo>(delay.startSteadyRun(), left + done, right + done, n - done));
            return;
        }
        if (delay.isFading())
        {
            const int count = std::min(n - done, delay.fadeSamplesLeft());
            delay.endFadeRun(
                runDelayLoop<pingpong, stereo>(delay.startFadeRun(), left + done, right + done, count));
            done += count;
        }
        else
        {
            runDelayLoop<pingpong, stereo>(ChangingLine{delay}, left + done, right + done, 1);
            ++done;
        }
    }
}

// Picks the feedback loop's width for the stretch (FeedbackLoopBody.h): four frames a step, in
// one AVX2 register (Float8) where the processor has AVX2 or in two SSE2 registers (Float4x2)
// where not; one frame a step (StereoFrame) for stretches shorter than a step, for delays too
// short to read a step's frames before writing them, for the line's full read and for the
// general saturator. Feedback and mix rest in most blocks, and once at rest they stay so for the
// block, so a loop takes held values in their place.
template <bool pingpong, bool stereo, typename Line>
Line Processor::runDelayLoop(Line line, float* left, float* right, int n) noexcept
{
    using core::Float4x2;
    using core::StereoFrame;
    const LoopParts& parts = loopParts;
    HeldValue feedback{feedbackRamp.getTargetValue()};
    HeldValue mix{mixRamp.getTargetValue()};
    const bool held = !feedbackRamp.isSmoothing() && !mixRamp.isSmoothing();
    const auto runAt = [&](auto loop) QO_ALWAYS_INLINE_LAMBDA
    { return held ? loop(feedback, mix) : loop(feedbackRamp, mixRamp); };

    // The prepared drive and blend make the saturator a plain tanh; the general form runs only if
    // they are ever set otherwise.
    if (saturationDrive != 1.0f || saturationBlend != 1.0f)
        return baseline::run<StereoFrame, pingpong, stereo, false>(line, left, right, n, feedbackRamp,
                                                                   mixRamp, parts);
    if constexpr (!std::is_same_v<Line, ChangingLine>)
    {
#if QO_SIMD_AVX2
        if (wideVectors && n >= core::Float8::frames && line.readAheadLimit() >= core::Float8::frames - 1)
            return runAt(
                [&](auto& fb, auto& w) QO_ALWAYS_INLINE_LAMBDA {
                    return avx2::run<core::Float8, pingpong, stereo, true>(line, left, right, n, fb, w,
                                                                           parts);
                });
#endif
        if (n >= Float4x2::frames && line.readAheadLimit() >= Float4x2::frames - 1)
            return runAt(
                [&](auto& fb, auto& w) QO_ALWAYS_INLINE_LAMBDA {
                    return baseline::run<Float4x2, pingpong, stereo, true>(line, left, right, n, fb, w,
                                                                           parts);
                });
    }
    if (n == 1)
        return runAt(
            [&](auto& fb, auto& w) QO_ALWAYS_INLINE_LAMBDA {
                return baseline::loop<StereoFrame, pingpong, stereo, true>(line, left, right, 1, fb, w,
                                                                           parts);
            });
    return runAt(
        [&](auto& fb, auto& w) QO_ALWAYS_INLINE_LAMBDA
        { return baseline::run<StereoFrame, pingpong, stereo, true>(line, left, right, n, fb, w, parts); });
}

double Processor::getTailLengthSeconds() const
{
    const double gain = feedbackValue.get() * 0.01;
    double seconds = currentDelayMs.load() * 0.001;
    if (gain > 0.01)
        seconds *= -60.0 / (20.0 * std::log10(gain));
    return juce::jlimit(2.0, 30.0, seconds);
}

juce::AudioProcessorEditor* Processor::createEditor()
{
    return qodelay::createEditor(*this, getInputMeter(), getOutputMeter());
}

} // namespace qo::plugins::qodelay
