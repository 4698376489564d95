#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

#include <optional>
#include <vector>

namespace qo::plugins::qodelay::testing
{

// How far the processor's output may stray from DelayReference's, in full scale: 1e-5, or
// -100 dBFS, below the step of 16-bit audio (-96 dBFS) and far below anything heard under a
// delay's repeats. The float loops stay within 1e-7 (-140 dBFS); the bound leaves room for any
// approximation of tanh or order of rounding well inside it, and still catches a slip of a
// sample, a ramp or a coefficient, which shows at -60 dBFS or above.
inline constexpr double tolerance = 1.0e-5;

// The delay engine as it is meant to sound, one channel and one sample at a time, its signal in
// double precision: Lagrange reads with weights in double, equal-power fades with the sine
// itself, the filters' coefficients unrounded, std::tanh. Its control values (the delays, and
// the feedback, mix and bypass ramps) follow the same float steps as the processor's, so that
// both glide, fade and ramp alike at the same samples. The processor's output is judged by
// how far it strays from this.
class DelayReference
{
public:
    // The parameter values of a block, in real units, and the host's tempo if it gives one.
    struct Settings
    {
        float time = 350.0f, sync = 0.0f, feedback = 35.0f, tone = 8000.0f, pingpong = 0.0f, mix = 25.0f,
              bypass = 0.0f;
        std::optional<double> tempo;
    };

    // As prepared with the initial settings (their tempo is not read until the first block).
    DelayReference(double sampleRate, const Settings& initial);

    // One block; left and right hold the input and receive the output (right may be null for a
    // mono buffer, whose one channel feeds both lines).
    void process(const float* left, const float* right, double* outLeft, double* outRight, int n,
                 const Settings& settings);

private:
    // The fractional delay line: float delays, double samples.
    class Line
    {
    public:
        void prepare(double rate, double seconds);
        void write(double x);
        double read();
        float targetDelay = 4.0f;
        int size() const { return (int)buffer.size(); }

    private:
        double readAt(float delay) const;
        void startFade(float towards);
        float clamp(float delay) const;

        std::vector<double> buffer;
        int writeIndex = 0;
        float currentDelay = 4.0f, fadeFromDelay = 4.0f, pendingDelay = 4.0f;
        bool pendingFlag = false;
        int fadePosition = -1, fadeLength = 1;
    };

    // JUCE's linear SmoothedValue of float, step for step: the ramps are control values, and
    // like the delays their float steps are part of what the delay does, not its rounding.
    struct Ramp
    {
        float current = 0.0f, target = 0.0f, step = 0.0f;
        int countdown = 0, steps = 0;
        void jumpTo(float x) { current = target = x, countdown = 0; }
        void setTarget(float x);
        float next();
    };

    struct Filter
    {
        double a1 = 0.0, a2 = 0.0, a3 = 0.0, m0 = 0.0, m1 = 0.0, m2 = 0.0;
        double ic1[2] = {}, ic2[2] = {};
        void set(double rate, float cutoff, bool highPass);
        double process(int channel, double x);
    };

    void setTargets(const Settings& settings);

    double rate;
    Line left, right;
    Filter tone, lowCut;
    float toneCutoff = -1.0f;
    Ramp feedback, mix, wet;
    double tempo = 120.0;
    double lastLeft = 0.0, lastRight = 0.0;
};

} // namespace qo::plugins::qodelay::testing
