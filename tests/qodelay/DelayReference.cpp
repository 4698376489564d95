/*
 * Renders a stereo delay one sample at a time in double precision. Each process() call first turns
 * the settings into targets; then, for each sample, both lines are written, both are read, and the
 * reads pass through the tone low-pass, the low cut and tanh. The two results go to the output mix
 * and are also held for the next sample's write, which closes the feedback loop. Lines, filters
 * and ramps keep their state between calls, so blocks must arrive in order.
 */
#include "tests/qodelay/DelayReference.h"

#include "plugins/qodelay/Parameters.h"

#include <algorithm>
#include <cmath>

namespace qo::plugins::qodelay::testing
{

namespace
{
constexpr double pi = 3.14159265358979323846;
// Longer than the 2500 ms ceiling in setTargets(): at 48 kHz that is 120000 samples in a buffer of
// 124808.
constexpr double lineSeconds = 2.6;
constexpr float toneQ = 0.7071f;
} // namespace

void DelayReference::Line::prepare(double rate, double seconds)
{
    buffer.assign((std::size_t)std::max(16, (int)std::ceil(rate * seconds) + 8), 0.0);
    writeIndex = 0;
    currentDelay = targetDelay = fadeFromDelay = pendingDelay = 4.0f;
    pendingFlag = false;
    fadePosition = -1;
    fadeLength = std::max(1, (int)std::lround(rate * 0.05));
}

void DelayReference::Line::write(double x)
{
    buffer[(std::size_t)writeIndex] = x;
    writeIndex = (writeIndex + 1) % size();
}

float DelayReference::Line::clamp(float delay) const
{
    // The four-point read touches one sample newer and two older than the whole delay. From 1 up
    // it stays off the slot about to be overwritten; the upper bound keeps the oldest tap inside
    // the buffer.
    return std::clamp(delay, 1.0f, (float)(size() - 6));
}

double DelayReference::Line::readAt(float delay) const
{
    const float d = clamp(delay);
    const int whole = (int)d;
    const double f = (double)d - whole;
    // The index can be negative after the subtraction, hence the second modulo.
    const auto at = [this](int i) { return buffer[(std::size_t)(((i % size()) + size()) % size())]; };
    const int base = writeIndex - whole;
    // Third-order Lagrange weights: f = 0 gives exactly at(base - 1), f = 0.5 gives -0.0625,
    // 0.5625, 0.5625, -0.0625.
    return -f * (f - 1) * (f - 2) / 6 * at(base) + (f + 1) * (f - 1) * (f - 2) / 2 * at(base - 1) -
           (f + 1) * f * (f - 2) / 2 * at(base - 2) + f * (f + 1) * (f - 1) / 6 * at(base - 3);
}

void DelayReference::Line::startFade(float towards)
{
    fadeFromDelay = currentDelay;
    currentDelay = clamp(towards);
    fadePosition = 0;
}

double DelayReference::Line::read()
{
    const float diff = targetDelay - currentDelay;
    if (fadePosition >= 0)
    {
        // A fade in progress is not redirected; the newest differing target waits until it ends.
        if (std::abs(diff) > 0.01f)
            pendingDelay = targetDelay, pendingFlag = true;
    }
    else if (std::abs(diff) <= 2.0f)
    {
        // Small changes glide: a difference of 1.2 samples is covered in steps of 0.5, 0.5 and
        // 0.2.
        currentDelay += std::clamp(diff, -0.5f, 0.5f);
        return readAt(currentDelay);
    }
    else
    {
        startFade(targetDelay);
    }
    // Equal-power crossfade over 50 ms: the squares of the two gains add up to 1.
    const double angle = (double)fadePosition / fadeLength * pi / 2;
    const double out = readAt(fadeFromDelay) * std::cos(angle) + readAt(currentDelay) * std::sin(angle);
    if (++fadePosition >= fadeLength)
    {
        fadePosition = -1;
        if (pendingFlag)
            pendingFlag = false, startFade(pendingDelay);
    }
    return out;
}

void DelayReference::Ramp::setTarget(float x)
{
    // process() sets the target on every block; restarting here would stretch a running ramp.
    if (x == target)
        return;
    if (steps <= 0)
    {
        jumpTo(x);
        return;
    }
    target = x;
    countdown = steps;
    step = (target - current) / (float)countdown;
}

float DelayReference::Ramp::next()
{
    if (countdown <= 0)
        return target;
    --countdown;
    if (countdown > 0)
        current += step;
    else
        current = target;
    // The last step lands on the target itself, so rounding in the sums doesn't remain.
    return current;
}

void DelayReference::Filter::set(double rate, float cutoff, bool highPass)
{
    // The tangent blows up at half the sample rate, so callers cap the cutoff at 0.49 of the rate.
    const double g = std::tan(pi * (double)cutoff / rate);
    const double k = 1.0 / (double)toneQ;
    a1 = 1.0 / (1.0 + g * (g + k));
    a2 = g * a1;
    a3 = g * a2;
    if (highPass)
        m0 = 1.0, m1 = -k, m2 = -1.0;
    else
        m0 = 0.0, m1 = 0.0, m2 = 1.0;
}

double DelayReference::Filter::process(int c, double x)
{
    const double s = x - ic2[c];
    const double b = a1 * ic1[c] + a2 * s;
    const double l = ic2[c] + a2 * ic1[c] + a3 * s;
    ic1[c] = 2 * b - ic1[c];
    ic2[c] = 2 * l - ic2[c];
    return m0 * x + m1 * b + m2 * l;
}

DelayReference::DelayReference(double sampleRate, const Settings& initial) : rate(sampleRate)
{
    left.prepare(rate, lineSeconds);
    right.prepare(rate, lineSeconds);
    lowCut.set(rate, std::min((float)(0.49 * rate), 100.0f), true);
    const int steps = (int)std::floor(rate * 0.03);
    for (Ramp* ramp : {&feedback, &mix, &wet})
        ramp->steps = steps;
    feedback.jumpTo(initial.feedback * 0.01f);
    mix.jumpTo(initial.mix * 0.01f);
    wet.jumpTo(1.0f);
    // Prepare knows no tempo yet: a synced time starts from 120 beats per minute.
    auto withoutTempo = initial;
    withoutTempo.tempo.reset();
    setTargets(withoutTempo);
    // Runs silence through the fade from the initial 4 samples to the first target, so it's over
    // before real input: 2408 passes against 2400 at 48 kHz.
    for (int i = 0; i < (int)std::ceil(rate * 0.05) + 8; ++i)
    {
        left.write(0.0), right.write(0.0);
        left.read(), right.read();
    }
}

void DelayReference::setTargets(const Settings& settings)
{
    // A missing or out-of-range tempo keeps the last accepted one.
    if (settings.tempo && std::isfinite(*settings.tempo) && *settings.tempo > 20.0 && *settings.tempo < 999.0)
        tempo = *settings.tempo;
    const int sync = (int)settings.sync;
    double ms = settings.time;
    // At 120 beats per minute a one-beat note gives 500 ms.
    if (sync >= 1 && sync < (int)params::noteValues.size())
        ms = 60000.0 / tempo * params::noteValues[(std::size_t)sync].beats;
    ms = std::clamp(ms, 1.0, 2500.0);
    const float samples = (float)(ms * 0.001 * rate);
    left.targetDelay = right.targetDelay = std::clamp(samples, 1.0f, (float)(left.size() - 6));

    const float cutoff = std::clamp(settings.tone, 5.0f, (float)(0.49 * rate));
    if (cutoff != toneCutoff)
        tone.set(rate, cutoff, false), toneCutoff = cutoff;
}

void DelayReference::process(const float* inLeft, const float* inRight, double* outLeft, double* outRight,
                             int n, const Settings& settings)
{
    setTargets(settings);
    feedback.setTarget(settings.feedback * 0.01f);
    mix.setTarget(settings.mix * 0.01f);
    wet.setTarget(settings.bypass >= 0.5f ? 0.0f : 1.0f);
    const bool pingpong = settings.pingpong > 0.5f;
    // A NaN written to a line would circulate through the feedback and stick in the filter states.
    const auto finiteOrZero = [](double x) { return std::isfinite(x) ? x : 0.0; };
    for (int i = 0; i < n; ++i)
    {
        const double f = inLeft[i];
        const double g = inRight != nullptr ? inRight[i] : f;
        const double fb = feedback.next();
        if (pingpong)
        {
            // The summed input enters on the left only and crosses to the right at full level, so
            // feedback applies once per round trip.
            left.write(finiteOrZero((f + g) * 0.5 + fb * lastRight));
            right.write(finiteOrZero(lastLeft));
        }
        else
        {
            left.write(finiteOrZero(f + fb * lastLeft));
            right.write(finiteOrZero(g + fb * lastRight));
        }
        // tanh bounds what is fed back to between -1 and 1.
        lastLeft = std::tanh(lowCut.process(0, tone.process(0, left.read())));
        lastRight = std::tanh(lowCut.process(1, tone.process(1, right.read())));
        const double w = mix.next();
        // The bypass fade: 1 is the processed signal, 0 the input.
        const double processed = wet.next();
        outLeft[i] = (1 - processed) * f + processed * ((1 - w) * f + w * lastLeft);
        if (inRight != nullptr)
            outRight[i] = (1 - processed) * g + processed * (w * lastRight + (1 - w) * g);
    }
}

} // namespace qo::plugins::qodelay::testing
