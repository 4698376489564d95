/*
 * Turns four live parameter values into a picture of decaying echoes. A parameter change wakes the
 * watcher, which calls update(); that compares the values with the last ones noted and asks for a
 * repaint. paint() then has pattern() work out the geometry afresh from the current values and the
 * window's settings. delayMs() supplies the echo spacing for curve, dots and readout alike, so the
 * three agree. The accessible description reads the same inputs but does not go through pattern().
 */
#include "plugins/qodelay/TapsView.h"

#include "gui/DescribedImage.h"
#include "plugins/qodelay/EchoDescription.h"
#include "plugins/qodelay/Parameters.h"

#include <algorithm>
#include <cmath>

namespace qo::plugins::qodelay
{

using gui::porzellan::numberOr;

namespace
{
// Two numbers of a JSON array, or the defaults.
std::pair<float, float> readPair(const juce::var& value, float first, float second)
{
    const auto* items = value.getArray();
    if (items == nullptr || items->size() < 2)
        return {first, second};
    return {numberOr((*items)[0], first), numberOr((*items)[1], second)};
}

// (v − from) / (to − from), 0 for an empty range.
float normalise(float v, float from, float to)
{
    // The result is not clamped: 2500 on an axis of 0 to 2000 gives 1.25. pattern() relies on this
    // to notice that a dot has left the plot.
    return to == from ? 0.0f : (v - from) / (to - from);
}
} // namespace

TapsView::Input::Input(const std::atomic<float>* v, float f, juce::AudioProcessorParameter* p)
    : value(v), fallback(f), parameter(p)
{
    // Stands in for a missing value so that get() can load without a null test. Being static, it
    // outlives the Input copies that point to it.
    static const std::atomic<float> zero{0.0f};
    if (value == nullptr)
        value = &zero;
}

TapsView::Input TapsView::Input::of(juce::AudioProcessorValueTreeState& tree, const juce::String& id)
{
    auto* parameter = tree.getParameter(id);
    // getDefaultValue() is normalised to 0..1 while the raw value is in the parameter's own units,
    // so the default is converted to match what get() returns.
    const auto fallback =
        parameter != nullptr ? parameter->convertFrom0to1(parameter->getDefaultValue()) : 0.0f;
    return Input(tree.getRawParameterValue(id), fallback, parameter);
}

float TapsView::Input::get() const
{
    const auto v = value->load();
    return std::isfinite(v) ? v : fallback;
}

// The watcher is declared last in the class, so the inputs and last values its callback uses exist
// before it does and are destroyed after it.
TapsView::TapsView(const gui::porzellan::Data& d, gui::porzellan::WindowSpec s, Input time, Input sync,
                   Input feedback, Input pingpong)
    : WindowView(d, std::move(s)), timeValue(time), syncValue(sync), feedbackValue(feedback),
      pingpongValue(pingpong),
      watcher(
          {time.getParameter(), sync.getParameter(), feedback.getParameter(), pingpong.getParameter()},
          [this] { update(); }, minGapMs)
{
    setInterceptsMouseClicks(false, false);
    update();
}

void TapsView::update()
{
    bool changed = false;
    for (auto [input, last] :
         {std::pair{&timeValue, &lastTime}, std::pair{&syncValue, &lastSync},
          std::pair{&feedbackValue, &lastFeedback}, std::pair{&pingpongValue, &lastPingpong}})
    {
        const auto value = input->get();
        // The stored value moves only when the threshold is passed, so slow drift adds up instead
        // of being lost: from 50, steps to 50.006 and 50.012 repaint on the second. The loop goes
        // on after a hit, so several inputs that moved together cost one repaint.
        if (std::abs(value - *last) > 0.01f)
        {
            *last = value;
            changed = true;
        }
    }
    if (changed)
        repaint();
}

float TapsView::delayMs(float axisEndMs) const
{
    // Clamped while still a float, so the cast yields a valid index into noteValues. Choice 0
    // keeps the time parameter in charge.
    const auto choice = (int)std::clamp(syncValue.get(), 0.0f, (float)params::noteValues.size() - 1.0f);
    float ms = timeValue.get();
    if (choice >= 1)
    {
        // Note values show at a fixed tempo: the picture does not follow the host's.
        const auto tempo = number("sync_display_bpm", 120.0f);
        // One beat lasts 60000 / tempo milliseconds, so a one-beat note at 120 shows as 500 ms.
        ms = (float)(params::noteValues[(size_t)choice].beats * 60000.0 / tempo);
    }
    // The lower limit keeps t / delay in pattern() finite. The upper one shows a delay longer than
    // the axis at the axis end: 3000 ms on a 2000 ms axis becomes 2000.
    return ms < 1.0f ? 1.0f : std::min(ms, axisEndMs);
}

TapsView::Pattern TapsView::pattern() const
{
    Pattern result;
    const auto u = data.uniformScale();
    const auto plot = toView(spec.plot);
    result.plot = plot;
    const auto left = plot.getX(), top = plot.getY(), width = plot.getWidth(), bottom = plot.getBottom();

    const auto timeRange = readPair(setting("time_range_ms"), 0.0f, 2000.0f);
    const auto ampRange = readPair(setting("amp_range"), 0.0f, 1.0f);
    const auto t0 = timeRange.first, t1 = timeRange.second, a0 = ampRange.first, a1 = ampRange.second;
    const auto headroom = u * number("amp_headroom", 0.0f);
    const auto delay = delayMs(t1);
    // Kept strictly between 0 and 1 so that log(gain) below is finite and negative, and the curve
    // falls. At zero feedback the gain is 0.0001, which leaves just the first dot with the default
    // min_amp.
    const auto gain = std::clamp(feedbackValue.get() / 100.0f, 0.0001f, 0.95f);
    const bool pingpong = pingpongValue.get() > 0.5f;

    const auto xOf = [&](float t) { return left + normalise(t, t0, t1) * width; };
    // Amplitude a1 lands the headroom below the plot's top edge, not on it.
    const auto yOf = [&](float a) { return bottom - normalise(a, a0, a1) * (plot.getHeight() - headroom); };

    // Too small a setting, zero and negatives included, gives a single segment, so the division by
    // steps stays valid.
    auto steps = (int)number("envelope_steps", 64.0f);
    if (steps < 2)
        steps = 1;
    for (int i = 0; i <= steps; ++i)
    {
        const auto t = t0 + (float)i * (t1 - t0) / (float)steps;
        // The envelope passes through the echoes: with gain 0.5 and a delay of 500 ms, t = 1000
        // gives 0.5 squared, 0.25, which is the amplitude of echo 2.
        const juce::Point<float> p(xOf(t), yOf(std::pow(gain, t / delay)));
        if (i == 0)
            result.envelope.startNewSubPath(p);
        else
            result.envelope.lineTo(p);
    }

    const auto rMin = u * number("taps.r_min", 3.75f);
    const auto rPerAmp = u * number("taps.r_per_amp", 12.5f);
    const auto offset = u * number("taps.pingpong_offset", 25.0f);
    const auto minAmp = number("taps.min_amp", 0.02f);
    const auto maxTaps = (int)number("taps.max_taps", 24.0f);
    for (int i = 0; i < maxTaps; ++i)
    {
        const auto x = xOf((float)i * delay);
        // The small tolerance keeps a dot that falls on the right edge when rounding pushes it
        // slightly past.
        if (x > left + width + 0.01f)
            break;
        const auto a = std::pow(gain, (float)i);
        if (i >= 1 && a < minAmp)
            break;
        const auto yEnvelope = yOf(a);
        const auto r = rMin + a * rPerAmp;
        // y grows downwards, so odd echoes move up and even ones down, while dot 0 stays on the
        // curve. In the clamp below, the inner max keeps the upper limit from dropping under the
        // lower one when the plot is less than two radii high.
        auto yDot = yEnvelope;
        if (pingpong && i >= 1)
            yDot += i % 2 == 1 ? -offset : offset;
        // Displaced dots stay inside the plot.
        yDot = yDot < top + r ? top + r : std::min(yDot, std::max(bottom - r, top + r));
        result.taps.push_back({x, yEnvelope, yDot, r, a});
    }

    // The last echo at or above minAmp, and whether it lies beyond the axis.
    const auto lastAudible = std::floor(std::log(minAmp) / std::log(gain));
    result.readout = lastAudible * delay > t1 ? ">2s" : "2s";
    return result;
}

void TapsView::paint(juce::Graphics& g)
{
    const auto u = data.uniformScale();
    const auto shape = pattern();

    // The fill closes a copy of the curve along the plot's bottom edge; the stroke below uses the
    // open original, so no line is drawn along the sides or the base.
    juce::Path fill(shape.envelope);
    fill.lineTo(shape.plot.getRight(), shape.plot.getBottom());
    fill.lineTo(shape.plot.getX(), shape.plot.getBottom());
    fill.closeSubPath();
    drawFill(g, fill, 0.5f);

    g.setColour(withAlphaTimes(colourAt("curve.color", "curve"), number("curve.alpha", 0.92f)));
    g.strokePath(shape.envelope,
                 juce::PathStrokeType(u * number("curve.w", 1.6f), juce::PathStrokeType::curved,
                                      juce::PathStrokeType::rounded));

    const auto colour = colourAt("taps.color", "gold_dot");
    const auto connectorWidth = u * number("taps.connector.w", 1.25f);
    const auto connectorColour = withAlphaTimes(colour, number("taps.connector.alpha", 0.35f));
    const auto alphaMin = number("taps.alpha_min", 0.4f);
    const auto alphaPerAmp = number("taps.alpha_per_amp", 0.6f);
    for (const auto& tap : shape.taps)
    {
        // Dots on the curve need no connector. It is drawn before the dot, which then covers its
        // end.
        if (std::abs(tap.yDot - tap.yEnvelope) > 0.5f)
        {
            g.setColour(connectorColour);
            g.drawLine(tap.x, tap.yEnvelope, tap.x, tap.yDot, connectorWidth);
        }
        g.setColour(withAlphaTimes(colour, alphaMin + tap.amplitude * alphaPerAmp));
        g.fillEllipse(
            juce::Rectangle<float>(2.0f * tap.radius, 2.0f * tap.radius).withCentre({tap.x, tap.yDot}));
    }

    drawReadout(g, "axis_end", shape.readout);
}

std::unique_ptr<juce::AccessibilityHandler> TapsView::createAccessibilityHandler()
{
    return std::make_unique<gui::DescribedImage>(*this,
                                                 [this]
                                                 {
                                                     return EchoDescription::describe(
                                                         timeValue.get(), (int)syncValue.get(),
                                                         feedbackValue.get(), pingpongValue.get() > 0.5f);
                                                 });
}

} // namespace qo::plugins::qodelay
