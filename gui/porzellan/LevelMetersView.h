#pragma once

#include "core/LevelMeter.h"
#include "gui/MessageLoopTimer.h"
#include "gui/porzellan/WindowView.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <functional>

namespace qo::gui::porzellan
{

// The input and output meters window: two vertical RMS bars in three colour zones, each with a
// peak-hold line and a clip box, fed about 30 times a second from the processor's LevelMeters.
// A click anywhere clears the hold lines and the clip boxes. Once both meters rest at the floor
// the timer stops, and the meters ring for the view when a level above the floor arrives; where
// the platform has no doorbell for the audio thread, the timer glances at the meters now and then
// instead.
class LevelMetersView : public WindowView, public MessageLoopTimer
{
public:
    // Milliseconds from an arbitrary start; tests pass their own.
    using Clock = std::function<double()>;

    struct MeterChannel
    {
        core::LevelMeter* source;
        const char* name;
        float rmsDb = -100.0f;
        float peakDb = -100.0f;
        float holdDb = -100.0f;
        double holdTime = 0.0;
        bool clipShown = false;
    };

    LevelMetersView(const Data& data, WindowSpec spec, core::LevelMeter& inputMeter,
                    core::LevelMeter& outputMeter, Clock clock = {});
    ~LevelMetersView() override;

    void paint(juce::Graphics& g) override;
    void mouseDown(const juce::MouseEvent& event) override;
    // The ballistics step: reads both meters and repaints the bars that moved. While resting it
    // only looks whether a level above the floor has arrived, and steps when one has.
    void timerCallback() override;
    // The levels in words for a screen reader, "input −12 dB, output −14 dB", as the bars show
    // their peaks.
    juce::String describe() const;
    std::unique_ptr<juce::AccessibilityHandler> createAccessibilityHandler() override;
    // Both meters show nothing, no clip box is new: the view waits for a level to arrive.
    bool isResting() const { return resting; }

    const MeterChannel& getChannel(int index) const { return channels[(size_t)index]; }
    // The bar of a channel in view coordinates, empty when the layout has none.
    juce::Rectangle<float> barArea(const MeterChannel& channel) const;

    static constexpr int periodMs = 33;
    static constexpr float peakFallDbPerSecond = 30.0f;
    static constexpr float rmsFallDbPerSecond = 24.0f;
    static constexpr double holdMs = 1500.0;
    // Without a doorbell, how often a resting view looks for a signal: the delay before a sound
    // starts the meters.
    static constexpr int restingPeriodMs = 200;

private:
    // The layout's "db_range" [low, high] and the dB → 0 … 1 mapping of the bars.
    struct Scale
    {
        float low, high;
        float norm(float db) const;
        // One below the range: where silence rests, so the bar shows nothing.
        float floorDb() const { return std::min(low, high) - 1.0f; }
        float floorLevel() const { return std::pow(10.0f, floorDb() / 20.0f); }
    };

    // Where a channel's parts lie in view coordinates, as painted.
    struct BarShape
    {
        juce::Rectangle<float> bar;
        float corner = 0.0f;
        float levelTop = 0.0f;
        // Below zero when no hold line shows.
        float holdY = -1.0f;
        float holdThickness = 0.0f;
        juce::Rectangle<float> clipArea;
    };

    Scale scale() const;
    BarShape barShape(const MeterChannel& channel, const Scale& s) const;
    // The areas whose pixels differ between two states of a channel.
    juce::RectangleList<int> changedArea(const MeterChannel& before, const MeterChannel& after,
                                         const Scale& s) const;
    // The reading of one channel's meter at its loudest channel, in dB within floor … high.
    float readingDb(float linear, const Scale& s) const;
    void paintChannel(juce::Graphics& g, const MeterChannel& channel, const Scale& s) const;
    void step();
    // Rests once both meters are at the floor.
    void restAtFloor();
    bool atFloor(const Scale& s) const;
    bool signalArrived(const Scale& s) const;

    std::array<MeterChannel, 2> channels;
    const int channelCount = 2;
    Clock clock;
    double lastTick;
    bool resting = false;
    const bool wakesOnSignal;
};

} // namespace qo::gui::porzellan
