#pragma once

#include "core/BypassFader.h"
#include "core/FadingDelayLine.h"
#include "core/LevelMeter.h"
#include "core/ProcessorBase.h"
#include "core/StateVariableFilter.h"
#include "plugins/qodelay/LoopParts.h"

#include <atomic>
#include <cmath>

namespace qo::plugins::qodelay
{

// The stereo delay: two delay lines whose repeats feed back through a tone low-pass, a fixed
// 100 Hz high-pass and a tanh saturator, optionally bouncing between left and right, mixed
// with the input and faded to the input when bypassed. No latency.
class Processor : public core::ProcessorBase
{
public:
    Processor();
    ~Processor() override;

    void prepareProcessing(double sampleRate, int maximumBlockSize) override;
    void processAudio(juce::AudioBuffer<float>& buffer) override;
    double getTailLengthSeconds() const override;
    juce::AudioProcessorEditor* createEditor() override;

    core::LevelMeter& getInputMeter() { return inputMeter; }
    core::LevelMeter& getOutputMeter() { return outputMeter; }

    // Delay in force for the last block, in milliseconds; any thread.
    float getCurrentDelayMs() const noexcept { return currentDelayMs.load(); }

    static constexpr double lineSeconds = 2.6;
    static constexpr float maximumDelayMs = 2500.0f;

private:
    // A parameter's raw value as the audio path reads it. A value that is not a number can only
    // be forced in by a host or a damaged state; it reads as the parameter's default rather
    // than reach the delay indices and the filters.
    class ParameterValue
    {
    public:
        ParameterValue(const std::atomic<float>& valueToRead, float defaultValue)
            : value(valueToRead), fallback(defaultValue)
        {
        }

        float get() const noexcept
        {
            const float x = value.load();
            return std::isfinite(x) ? x : fallback;
        }

    private:
        const std::atomic<float>& value;
        float fallback;
    };

    // Marked from whatever thread moves one of the delay's parameters, after the new value is
    // in place; the audio thread takes the mark and reads the parameters only then.
    class ParameterMoves : public juce::AudioProcessorValueTreeState::Listener
    {
    public:
        void parameterChanged(const juce::String&, float) override { mark(); }
        void mark() noexcept { moved.store(true, std::memory_order_release); }
        // Whether any moved since the last take.
        bool take() noexcept
        {
            return moved.load(std::memory_order_acquire) && moved.exchange(false, std::memory_order_acq_rel);
        }

    private:
        std::atomic<bool> moved{true};
    };

    ParameterValue parameterValue(const char* id);
    void readParameters() noexcept;
    void readHostTempo() noexcept;
    void updateDelayTarget() noexcept;
    void updateToneFilter() noexcept;
    void runDelay(juce::AudioBuffer<float>& buffer) noexcept;
    template <bool pingpong, bool stereo>
    void runDelayRouted(float* left, float* right, int n) noexcept;
    template <bool pingpong, bool stereo, typename Line>
    QO_ALWAYS_INLINE Line runDelayLoop(Line line, float* left, float* right, int n) noexcept;

    ParameterMoves parameterMoves;
    core::LevelMeter inputMeter;
    core::LevelMeter outputMeter;
    const ParameterValue timeValue;
    const ParameterValue syncValue;
    const ParameterValue feedbackValue;
    const ParameterValue toneValue;
    const ParameterValue pingpongValue;
    const ParameterValue mixValue;
    // Whether the delay's loop runs on Float8 in AVX2 registers (core::hasWideVectors).
    const bool wideVectors;
    // Left and right always share their delay, so one stereo line serves both.
    core::StereoDelayLine delay;
    core::StateVariableFilter toneFilter;
    core::StateVariableFilter lowCutFilter;
    // The two above in series, several frames per step.
    core::StateVariableFilter::Cascade feedbackFilters;
    float saturationDrive = 1.0f;
    float saturationBlend = 1.0f;
    juce::SmoothedValue<float, juce::ValueSmoothingTypes::Linear> feedbackRamp{0.35f};
    juce::SmoothedValue<float, juce::ValueSmoothingTypes::Linear> mixRamp{0.25f};
    core::BypassFader bypassFader;
    double sampleRate = 44100.0;
    double hostTempo = 120.0;
    // What the delay target and the tone filter were last worked out from; cleared by prepare.
    struct DelayTargetInputs
    {
        float time;
        int sync;
        double tempo;
    };
    DelayTargetInputs delayTargetInputs{};
    bool delayTargetValid = false;
    // As last read; the time follows the host's tempo only while synced.
    bool pingpong = false;
    bool synced = false;
    bool toneFilterValid = false;
    float lastLeft = 0.0f;
    float lastRight = 0.0f;
    // The members above that the feedback loop works on, handed to it whole.
    const LoopParts loopParts{toneFilter,      lowCutFilter, feedbackFilters, saturationDrive,
                              saturationBlend, lastLeft,     lastRight};
    std::atomic<float> currentDelayMs{350.0f};
};

} // namespace qo::plugins::qodelay
