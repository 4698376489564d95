#include "plugins/qodelay/Processor.h"

#include "core/CpuFeatures.h"
#include "core/FastTanh.h"
#include "plugins/qodelay/CreateEditor.h"
#include "plugins/qodelay/FactoryPresets.h"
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

namespace
{
// The line's full read, for the few samples of a glide or of a fade's start.
struct ChangingLine
{
    core::StereoDelayLine& line;
    void write(core::StereoFrame x) noexcept { line.write(x); }
    core::StereoFrame read() noexcept { return line.read(); }
};

// A ramp at rest: stands in for a SmoothedValue that is not moving, without its countdown.
struct HeldValue
{
    float value;
    float getNextValue() const noexcept { return value; }
};

core::Float4 nextFour(HeldValue& gain) noexcept
{
    return core::Float4::all(gain.value);
}

core::Float4 nextFour(juce::SmoothedValue<float, juce::ValueSmoothingTypes::Linear>& gain) noexcept
{
    const float a = gain.getNextValue();
    const float b = gain.getNextValue();
    const float c = gain.getNextValue();
    const float d = gain.getNextValue();
    return core::Float4::of(core::StereoFrame::of(a, b), core::StereoFrame::of(c, d));
}

// The outputs of four frames: their inputs and saturated repeats (two frames per register)
// weighed by the mix.
template <bool stereo>
QO_ALWAYS_INLINE void storeMixed(float* left, float* right, core::Float4 inLeft, core::Float4 inRight,
                                 core::Float4 w, core::Float4 s01, core::Float4 s23) noexcept
{
    using core::Float4;
    const Float4 one = Float4::all(1.0f);
    ((one - w) * inLeft + w * Float4::evenLanes(s01, s23)).store(left);
    if constexpr (stereo)
        ((one - w) * inRight + w * Float4::oddLanes(s01, s23)).store(right);
}

// runDelayBlocks reads frames i ... i + 3 before it writes them; runFourFrameSteps, filtering
// ahead, reads i ... i + 7.
constexpr int blockReadAhead = 3;
constexpr int filterAheadReadAhead = 7;

// Four frames into the line, in one go where they lie side by side.
template <typename Line>
QO_ALWAYS_INLINE void writeFour(Line& line, core::Float4 frames01, core::Float4 frames23) noexcept
{
    if (float* to = line.takeFourWrites())
    {
        frames01.store(to);
        frames23.store(to + 4);
        return;
    }
    line.writePair(frames01);
    line.writePair(frames23);
}

#if QO_WIDE_VECTORS
// storeMixed with four saturated frames in one register, both channels mixed in one step.
template <bool stereo>
QO_WIDE_INLINE void storeMixed(float* left, float* right, core::Float4 inLeft, core::Float4 inRight,
                               core::Float4 w, core::Float8 saturated) noexcept
{
    using core::Float8;
    const Float8 weight = Float8::of(w, w);
    const Float8 mixed =
        (Float8::all(1.0f) - weight) * Float8::of(inLeft, inRight) + weight * saturated.channelsApart();
    mixed.low().store(left);
    if constexpr (stereo)
        mixed.high().store(right);
}

template <typename Line>
QO_WIDE_INLINE void writeFour(Line& line, core::Float8 frames) noexcept
{
    if (float* to = line.takeFourWrites())
    {
        frames.store(to);
        return;
    }
    line.writePair(frames.low());
    line.writePair(frames.high());
}

// The wide loops' steps of four frames: filterFour() reads and filters the next four frames,
// finishFour(i, filtered) saturates, writes and mixes frames i ... i + 3. Where reads may run
// eight frames ahead of writes, each step filters the four frames after the ones it finishes:
// the saturator's long chain of dependent steps then runs beside the next reads and filter
// steps instead of after them. The same steps in the same order, so the same bits. Returns the
// frames done (a multiple of four).
template <typename FilterFour, typename FinishFour>
QO_WIDE_INLINE int runFourFrameSteps(int n, int readAheadLimit, FilterFour&& filterFour,
                                     FinishFour&& finishFour) noexcept
{
    int i = 0;
    if (n >= 8 && readAheadLimit >= filterAheadReadAhead)
    {
        core::Float8 filtered = filterFour();
        for (; i + 8 <= n; i += 4)
        {
            const core::Float8 next = filterFour();
            finishFour(i, filtered);
            filtered = next;
        }
        finishFour(i, filtered);
        return i + 4;
    }
    for (; i + 4 <= n; i += 4)
        finishFour(i, filterFour());
    return i;
}

// What the line takes in for four frames: their input (in ping-pong its mid, on the left only)
// and the saturated frame before each, weighed by the feedback (in ping-pong from the other
// side), cleared where not finite.
template <bool pingpong>
QO_WIDE_INLINE core::Float8 wideLineInput(core::Float4 inLeft, core::Float4 inRight, core::Float4 fb,
                                          core::Float8 before) noexcept
{
    using core::Float4;
    using core::Float8;
    Float8 written;
    if constexpr (pingpong)
    {
        const Float4 mid = (inLeft + inRight) * Float4::all(0.5f);
        written = Float8::interleave(mid, Float4::all(0.0f)) +
                  Float8::interleave(fb, Float4::all(1.0f)) * before.swapPairs();
    }
    else
        written = Float8::interleave(inLeft, inRight) + Float8::interleave(fb, fb) * before;
    return written.finiteOrZero();
}
#endif
} // namespace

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

// The per-sample state works on local copies: the compiler cannot tell that stores into the
// audio buffer leave the members alone, and would otherwise reload and store the ramps and
// filter states around every sample, which puts memory latency into the recursion.
template <bool pingpong, bool stereo, typename Line>
Line Processor::runDelayLoop(Line line, float* left, float* right, int n) noexcept
{
    // Feedback and mix rest in most blocks, and once at rest they stay so for the block.
    const bool held = !feedbackRamp.isSmoothing() && !mixRamp.isSmoothing();
    HeldValue feedback{feedbackRamp.getTargetValue()};
    HeldValue mix{mixRamp.getTargetValue()};

    // The prepared drive and blend make the saturator a plain tanh, which the block loop
    // assumes. Fewer than four frames leave it nothing to do but set up.
    if constexpr (!std::is_same_v<Line, ChangingLine>)
    {
        if (n >= 4 && line.readAheadLimit() >= blockReadAhead && saturationDrive == 1.0f &&
            saturationBlend == 1.0f)
        {
#if QO_WIDE_VECTORS
            if (wideVectors)
            {
                if (held)
                    return runDelayWide<pingpong, stereo>(line, left, right, n, feedback, mix);
                return runDelayWide<pingpong, stereo>(line, left, right, n, feedbackRamp, mixRamp);
            }
#endif
            if (held)
                return runDelayBlocks<pingpong, stereo>(line, left, right, n, feedback, mix);
            return runDelayBlocks<pingpong, stereo>(line, left, right, n, feedbackRamp, mixRamp);
        }
    }
    // A lone frame (hosts that split blocks at every automation point) gets a copy of its own
    // without the loop, whose set-up of registers would cost more than the frame.
    using Ramp = decltype(feedbackRamp);
    if (n == 1)
    {
        if (held)
            return runDelaySamples<pingpong, stereo, Line, HeldValue, true>(line, left, right, 1, feedback,
                                                                            mix);
        return runDelaySamples<pingpong, stereo, Line, Ramp, true>(line, left, right, 1, feedbackRamp,
                                                                   mixRamp);
    }
    if (held)
        return runDelaySamples<pingpong, stereo>(line, left, right, n, feedback, mix);
    return runDelaySamples<pingpong, stereo>(line, left, right, n, feedbackRamp, mixRamp);
}

// Both channels run as one StereoFrame through the line, the filters and the saturator. The
// line comes and goes by value, so that its position stays in a register.
template <bool pingpong, bool stereo, typename Line, typename Gain, bool loneFrame>
Line Processor::runDelaySamples(Line line, float* left, float* right, int n, Gain& feedbackGain,
                                Gain& mixGain) noexcept
{
    auto feedback = feedbackGain;
    auto mix = mixGain;
    auto tone = toneFilter.startStereoRun();
    auto lowCut = lowCutFilter.startStereoRun();
    auto previous = core::StereoFrame::of(lastLeft, lastRight);

    // The general form of the saturator only runs if drive and blend are ever set otherwise.
    const float drive = saturationDrive;
    const float blend = saturationBlend;
    const bool plainTanh = drive == 1.0f && blend == 1.0f;
    const auto saturate = [drive, blend, plainTanh](core::StereoFrame value)
    {
        if (plainTanh)
            return core::fastTanh(value);
        const auto general = [drive, blend](float v)
        {
            const float x = v / drive;
            return drive * (blend * core::fastTanh(x) + (1.0f - blend) * juce::jlimit(-1.0f, 1.0f, x));
        };
        return core::StereoFrame::of(general(value.left()), general(value.right()));
    };

    const auto step = [&](int i) QO_ALWAYS_INLINE_LAMBDA
    {
        const float f = left[i];
        const float g = stereo ? right[i] : f;
        const auto input = core::StereoFrame::of(f, g);
        const float fb = feedback.getNextValue();

        // The feedback is the previous sample's output, so a delay of D repeats at D, 2D + 1,
        // 3D + 2, ... In ping-pong the step to the right carries no gain; the way back does.
        // A NaN or infinite input sample enters the line as silence: once inside, it would
        // circulate through the feedback and the filters' states for good.
        if constexpr (pingpong)
            line.write(core::StereoFrame::of((f + g) * 0.5f + fb * previous.right(), previous.left())
                           .finiteOrZero());
        else
            line.write((input + fb * previous).finiteOrZero());

        // The tone filter is always a low-pass and the low cut a high-pass.
        previous = saturate(lowCut.processHighPass(tone.processLowPass(line.read())));

        const float w = mix.getNextValue();
        const auto out = (1.0f - w) * input + w * previous;
        left[i] = out.left();
        if constexpr (stereo)
            right[i] = out.right();
    };
    if constexpr (loneFrame)
        step(0);
    else
        for (int i = 0; i < n; ++i)
            step(i);

    toneFilter.endStereoRun(tone);
    lowCutFilter.endStereoRun(lowCut);
    feedbackGain = feedback;
    mixGain = mix;
    lastLeft = previous.left();
    lastRight = previous.right();
    return line;
}

// runDelaySamples four frames per step, two frames in each register. The feedback only
// closes after the shortest read delay, so the four frames are read before any of them is
// written; the filters then take them in one step (see StateVariableFilter::CascadeBlock).
template <bool pingpong, bool stereo, typename Line, typename Gain>
Line Processor::runDelayBlocks(Line line, float* left, float* right, int n, Gain& feedbackGain,
                               Gain& mixGain) noexcept
{
    using core::Float4;
    using core::StereoFrame;

    auto feedback = feedbackGain;
    auto mix = mixGain;
    auto filters = feedbackFilters.start(toneFilter, lowCutFilter);
    const auto last = StereoFrame::of(lastLeft, lastRight);
    // Saturated outputs; the frame before the next write in lanes 2 and 3.
    Float4 saturated = Float4::of(last, last);
    const Float4 one = Float4::all(1.0f);

    int i = 0;
    for (; i + 4 <= n; i += 4)
    {
        const Float4 read01 = line.readPair();
        const Float4 read23 = line.readPair();
        Float4 filtered01, filtered23;
        filters.step(read01, read23, filtered01, filtered23);

        const Float4 inLeft = Float4::load(left + i);
        const Float4 inRight = stereo ? Float4::load(right + i) : inLeft;
        const Float4 fb = nextFour(feedback);
        const Float4 w = nextFour(mix);

        const Float4 s01 = core::fastTanh(filtered01);
        const Float4 s23 = core::fastTanh(filtered23);
        // Each write takes the output of the frame before it.
        const Float4 before01 = Float4::join<1, 0>(saturated, s01);
        const Float4 before23 = Float4::join<1, 0>(s01, s23);
        saturated = s23;

        if constexpr (pingpong)
        {
            const Float4 mid = (inLeft + inRight) * Float4::all(0.5f);
            const Float4 zero = Float4::all(0.0f);
            writeFour(
                line,
                (Float4::interleaveLow(mid, zero) + Float4::interleaveLow(fb, one) * before01.swapPairs())
                    .finiteOrZero(),
                (Float4::interleaveHigh(mid, zero) + Float4::interleaveHigh(fb, one) * before23.swapPairs())
                    .finiteOrZero());
        }
        else
            writeFour(line,
                      (Float4::interleaveLow(inLeft, inRight) + Float4::interleaveLow(fb, fb) * before01)
                          .finiteOrZero(),
                      (Float4::interleaveHigh(inLeft, inRight) + Float4::interleaveHigh(fb, fb) * before23)
                          .finiteOrZero());

        storeMixed<stereo>(left + i, right + i, inLeft, inRight, w, s01, s23);
    }

    core::StateVariableFilter::CascadeBlock::end(filters, toneFilter, lowCutFilter);
    feedbackGain = feedback;
    mixGain = mix;
    lastLeft = saturated.second().left();
    lastRight = saturated.second().right();
    // The last few frames one by one, from the states the block steps left.
    if (i < n)
        return runDelaySamples<pingpong, stereo>(line, left + i, right + i, n - i, feedbackGain, mixGain);
    return line;
}

#if QO_WIDE_VECTORS
// runDelayBlocks with four frames in each register, for processors with AVX2 and FMA. The reads
// and the filters' weighted sums take half the instructions. In steady runs the filters' and the
// saturator's fused steps shorten their chains further. Over a cross-fade every step is the
// same float operation as in runDelayBlocks, in the same order, and fused only where that rounds
// the same, so that it renders the same bits: a fade that took the fused steps would round
// otherwise than the fades on processors without AVX2 and than before.
template <bool pingpong, bool stereo, typename Line, typename Gain>
QO_WIDE_FUNCTION Line Processor::runDelayWide(Line line, float* left, float* right, int n, Gain& feedbackGain,
                                              Gain& mixGain) noexcept
{
    using core::Float4;
    using core::Float8;
    constexpr bool fading = std::is_same_v<Line, core::StereoDelayLine::FadeRun>;

    auto feedback = feedbackGain;
    auto mix = mixGain;
    auto filters = feedbackFilters.startWide(toneFilter, lowCutFilter);
    const auto lastFrame = core::StereoFrame::of(lastLeft, lastRight);
    const Float4 last = Float4::of(lastFrame, lastFrame);
    // Saturated outputs; the frame before the next write last.
    Float8 saturated = Float8::of(last, last);
    const auto weightsOf = [](const core::StereoDelayLine::ReadPoint& point) QO_WIDE_LAMBDA
    {
        return std::array<Float8, 4>{Float8::all(point.weights[0]), Float8::all(point.weights[1]),
                                     Float8::all(point.weights[2]), Float8::all(point.weights[3])};
    };
    // Each read point's weights across a register: the steady run's one, the fade's two.
    const auto pointsOf = [](const Line& run) QO_WIDE_LAMBDA
    {
        if constexpr (fading)
            return std::array{run.from, run.to};
        else
            return std::array{run.tap};
    };
    const auto points = pointsOf(line);
    const auto firstWeights = weightsOf(points.front());
    const auto lastWeights = weightsOf(points.back());
    // The same sum as the line's own reads, in four frames at once.
    const auto read = [](const std::array<Float8, 4>& w, const float* x) QO_WIDE_LAMBDA
    {
        return w[0] * Float8::load(x) + w[1] * Float8::load(x - 2) + w[2] * Float8::load(x - 4) +
               w[3] * Float8::load(x - 6);
    };

    const auto filterFour = [&]() QO_WIDE_LAMBDA
    {
        if constexpr (fading)
        {
            const Float8 leaving = read(firstWeights, line.takeFourFromReads());
            const Float8 arriving = read(lastWeights, line.takeFourToReads());
            const std::size_t at = line.takeFourCurves();
            const Float8 faded =
                leaving * Float8::load(line.fadeOut + at) + arriving * Float8::load(line.fadeIn + at);
            return filters.stepExact(faded);
        }
        else
            return filters.step(read(firstWeights, line.takeFourReads()));
    };
    const auto finishFour = [&](int i, Float8 filtered) QO_WIDE_LAMBDA
    {
        const Float4 inLeft = Float4::load(left + i);
        const Float4 inRight = stereo ? Float4::load(right + i) : inLeft;
        const Float4 fb = nextFour(feedback);
        const Float4 w = nextFour(mix);

        const Float8 s = fading ? core::exactFastTanh(filtered) : core::fastTanh(filtered);
        // Each write takes the output of the frame before it.
        const Float8 before = Float8::frameBefore(saturated, s);
        saturated = s;

        writeFour(line, wideLineInput<pingpong>(inLeft, inRight, fb, before));

        storeMixed<stereo>(left + i, right + i, inLeft, inRight, w, s);
    };
    const int i = runFourFrameSteps(n, line.readAheadLimit(), filterFour, finishFour);

    core::StateVariableFilter::CascadeBlock::endWide(filters, toneFilter, lowCutFilter);
    feedbackGain = feedback;
    mixGain = mix;
    lastLeft = saturated.high().second().left();
    lastRight = saturated.high().second().right();
    if (i < n)
        return runDelaySamples<pingpong, stereo>(line, left + i, right + i, n - i, feedbackGain, mixGain);
    return line;
}
#endif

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
