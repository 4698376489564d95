#pragma once

// The built VST3's editor in a real top-level window on an X display, loaded
// through JUCE's VST3 hosting as a DAW loads it: what the screen shows is read
// back from the X server, and clicks and drags arrive through XTest, so they
// take the same road as a user's mouse. Runs on a display with a window manager
// (CTest starts Xvfb and openbox; see EditorWindowTests.cmake). What the tests of
// every part of the editor share: the layout's places, the photograph to compare
// the screen with, and a fixture that loads, opens and clicks.

#include "tests/support/HostedParameters.h"
#include "tests/support/MessageLoop.h"
#include "tests/support/Shots.h"
#include "tests/support/TempHome.h"
#include "tests/support/X11Screen.h"
#include "tools/host/PluginHost.h"

#include <gtest/gtest.h>

#include <array>
#include <functional>
#include <memory>
#include <ostream>

namespace qo::test::window
{
inline constexpr double rate = 48000.0;
inline constexpr int block = 512;

// The editor's logical size at 100 %.
inline constexpr int designWidth = 640;
inline constexpr int designHeight = 496;

// The layout's units: the plate photographs' pixel grid at half resolution.
inline constexpr float layoutWidth = 801.0f;
inline constexpr float layoutHeight = 621.0f;

// The knobs' centres in layout units.
inline constexpr float knobY = 436.0f;
inline constexpr float timeX = 205.5f, feedbackX = 335.5f, toneX = 465.5f;
// The baseline of a knob's value text under it, in layout units.
inline constexpr float valueY = 506.0f;

// A rectangle of the layout as [x1, y1, x2, y2].
struct LayoutBox
{
    float x1, y1, x2, y2;
};

// Where the editor draws live things over the photograph: taps and meter
// windows, the three knobs with their value texts below them, the sync and mix
// pills and the preset name.
inline constexpr std::array<LayoutBox, 9> liveAreas{{
    {24, 66, 676, 306},
    {690, 66, 777, 306},
    {205.5f - 57, 436 - 57, 205.5f + 57, 513},
    {335.5f - 57, 436 - 57, 335.5f + 57, 513},
    {465.5f - 57, 436 - 57, 465.5f + 57, 513},
    {552.5f, 423, 638.5f, 449},
    {698, 571, 776, 597},
    {263, 16, 493, 46},
    {0, 0, 0, 0}, // the resize corner, added in window pixels below
}};

// The photographed buttons whose lit or unlit look follows the plug-in's state.
struct StateBox
{
    const char* id;
    LayoutBox box;
};
inline constexpr StateBox powerBox{"power", {32, 572, 52, 596}};
inline constexpr StateBox pingpongBox{"pingpong", {348, 568, 452, 600}};
inline constexpr std::array<StateBox, 7> stateBoxes{{powerBox,
                                                     pingpongBox,
                                                     {"a", {536, 16, 564, 44}},
                                                     {"b", {564, 16, 592, 44}},
                                                     {"undo", {612, 20, 640, 44}},
                                                     {"redo", {640, 20, 668, 44}},
                                                     {"help", {708, 16, 736, 44}}}};

juce::Rectangle<int> toWindow(const LayoutBox& box, juce::Rectangle<int> window);
juce::Point<int> toWindow(float x, float y, juce::Rectangle<int> window);

// Everything of a window that is not the bare photograph: live areas and state
// boxes, each grown by the few pixels over which resampling blends it into its
// surroundings, and the corner.
juce::RectangleList<int> notPhotograph(juce::Rectangle<int> window);

// A plate photograph scaled to a window by averaging the source area under each
// window pixel: a reference independent of the editor's own resampler, close
// enough for the tolerances of these tests.
juce::Image areaAverage(const juce::Image& source, int width, int height);

// An image under the bypass veil: #3E6B5E at alpha 0.3 over the whole editor.
juce::Image veiled(const juce::Image& image);

// How far a screen picture lies from a reference, per pixel the largest channel
// difference.
struct Difference
{
    double mean = 0;
    int p99 = 0;
    int pixels = 0;
};

std::ostream& operator<<(std::ostream& out, const Difference& d);

Difference difference(const juce::Image& screen, const juce::Image& reference, juce::Rectangle<int> area,
                      const juce::RectangleList<int>& excluded = {});

// The tolerance of a screen picture against the area-averaged photograph. The
// editor resamples with a sharper filter than the reference's box: a sharp
// picture at the window's size lies within a mean of about 0.4 and a 99th
// percentile of about 6 of it. A picture stretched from another size, as the
// editor shows while it is being resized, reaches 15 and more at the 99th
// percentile, and another plate, a shift, a veil or a missing background much
// more.
bool matches(const Difference& d);

juce::Image loadPlate(const char* name);

// The editor's window as the screen shows it, saved for a reviewer as
// <name>.png.
using qo::test::saveShot;

// The plate photograph under a window of the given size, as the editor should
// show it.
struct Plates
{
    juce::Image unlit, lit; // plate0: bypassed, every button dark; plate1:
                            // running, every button lit

    static const Plates& resampledTo(int width, int height);
};

// Whether the screen shows a state box lit (plate1) rather than unlit (plate0).
testing::AssertionResult showsBox(const juce::Image& shot, const StateBox& box, bool lit, bool veil = false);

// The bare photograph outside the live areas and state boxes.
Difference fromPhotograph(const juce::Image& shot, bool veil = false);

// Reads the screen until it shows what `shows` looks for, or a generous deadline
// passes, and answers the last picture: the caller's own checks on it then say
// what was wrong.
juce::Image grabUntil(const std::function<juce::Image()>& grab,
                      const std::function<bool(const juce::Image&)>& shows, int timeoutMs = 8000);

class EditorWindow : public testing::Test
{
protected:
    void SetUp() override;

    std::unique_ptr<juce::AudioPluginInstance> load();
    // The LV2 bundle, through JUCE's LV2 hosting.
    std::unique_ptr<juce::AudioPluginInstance> loadLv2();
    // Loading and opening for a fixture's SetUp: fails the test when either fails.
    void loadAndOpen(std::unique_ptr<juce::AudioPluginInstance>& instance,
                     std::unique_ptr<juce::AudioProcessorEditor>& editor, bool lv2 = false);

    // The instance's editor in a top-level window of its own, shown and mapped.
    std::unique_ptr<juce::AudioProcessorEditor> open(juce::AudioPluginInstance& instance,
                                                     juce::Point<int> at = {40, 40});

    // The editor's window on the screen, from the X server's own idea of where it
    // lies.
    juce::Rectangle<int> windowArea(juce::Component& editor) const;

    juce::Image grabWindow(juce::Component& editor) const { return screen.grab(windowArea(editor)); }

    // The editor's window, grabbed until it shows what `shows` looks for.
    juce::Image grabWindowUntil(juce::Component& editor, const std::function<bool(const juce::Image&)>& shows,
                                int timeoutMs = 8000) const
    {
        return grabUntil([&] { return grabWindow(editor); }, shows, timeoutMs);
    }

    void parkPointer() const;

    // Presses at a window point, lets the plug-in see the press, and releases.
    void click(juce::Component& editor, juce::Point<int> windowPoint);

    using WaitUntil = std::function<bool(const std::function<bool()>& done, int timeoutMs)>;

    // Presses the header's next-preset arrow until `reached` holds, at most 40 presses, and
    // answers the presses made. Each press waits (through `waitUntil`, which may play audio
    // meanwhile) for `hostState` to change, so that a press a slow machine handles late is
    // neither lost nor counted twice. The first press loads "Default", as a fresh editor is.
    int stepPresetsUntil(juce::Component& editor, const std::function<juce::String()>& hostState,
                         const std::function<bool()>& reached, const WaitUntil& waitUntil);
    int stepPresetsUntil(juce::Component& editor, const std::function<juce::String()>& hostState,
                         const std::function<bool()>& reached)
    {
        return stepPresetsUntil(editor, hostState, reached,
                                [](const std::function<bool()>& done, int timeoutMs)
                                { return pumpUntil(done, timeoutMs); });
    }

    juce::File uiScaleFile() const { return home.appData().getChildFile("Qo Audio/QoDelay/ui-scale.txt"); }

    // Declared first: the instances and editors, which write into it, go before
    // it.
    TempHome home;
    X11Screen screen;
    qo::tools::host::PluginHost host;
};

} // namespace qo::test::window
