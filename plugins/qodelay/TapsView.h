#pragma once

#include "gui/ParameterWatcher.h"
#include "gui/porzellan/WindowView.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <atomic>
#include <vector>

namespace qo::plugins::qodelay
{

// The echo pattern of the current settings in the panel's "taps" window: the amplitude envelope
// over the time axis, one dot per audible echo (ping-pong echoes displaced up and down) and a
// readout of whether the echoes outlast the axis. Repaints only when time, sync, feedback or
// ping-pong moved: a change of one of their parameters wakes it, nothing polls.
class TapsView : public gui::porzellan::WindowView
{
public:
    // A parameter's raw value as the view reads it. A missing parameter reads 0; a value that is
    // not a number (a damaged project) reads as the parameter's default, so it never reaches
    // the clamps and integer conversions of the drawing.
    class Input
    {
    public:
        explicit Input(const std::atomic<float>* value = nullptr, float fallback = 0.0f,
                       juce::AudioProcessorParameter* parameter = nullptr);
        static Input of(juce::AudioProcessorValueTreeState& tree, const juce::String& id);
        float get() const;
        // The parameter whose changes move the value; null for a bare value.
        juce::AudioProcessorParameter* getParameter() const { return parameter; }

    private:
        const std::atomic<float>* value;
        float fallback;
        juce::AudioProcessorParameter* parameter;
    };

    struct Tap
    {
        float x, yEnvelope, yDot, radius, amplitude;
    };

    // What a paint draws, in view coordinates.
    struct Pattern
    {
        juce::Rectangle<float> plot;
        juce::Path envelope;
        std::vector<Tap> taps;
        juce::String readout;
    };

    TapsView(const gui::porzellan::Data& data, gui::porzellan::WindowSpec spec, Input time, Input sync,
             Input feedback, Input pingpong);

    Pattern pattern() const;
    void paint(juce::Graphics& g) override;
    // Repaints when one of the four inputs moved by more than 0.01 since the last repaint. Runs
    // when an input's parameter changes, at most once per minGapMs.
    void update();
    // An image whose description is the pattern in words (see EchoDescription).
    std::unique_ptr<juce::AccessibilityHandler> createAccessibilityHandler() override;

    static constexpr int minGapMs = 66;

private:
    // The delay between echoes in milliseconds as the time axis shows it.
    float delayMs(float axisEndMs) const;

    Input timeValue, syncValue, feedbackValue, pingpongValue;
    float lastTime = -1.0f, lastSync = -1.0f, lastFeedback = -1.0f, lastPingpong = -1.0f;
    gui::ParameterWatcher watcher;
};

} // namespace qo::plugins::qodelay
