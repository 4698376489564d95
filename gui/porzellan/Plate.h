#pragma once

#include "gui/EditorShell.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <array>
#include <functional>
#include <vector>

namespace qo::gui::porzellan
{

// The editor's background: the unlit photograph (plate0) with rectangular state boxes patched
// in from the lit one (plate1) wherever a state is on. What reaches the screen is a copy
// resampled to the window's device pixels, cached for two sizes (two display scales alternate
// without new work). While the window is being resized a stretched copy stands in, and the
// sharp one is built once the size has settled.
class Plate : public EditorShell::Face, private juce::Timer
{
public:
    struct StateBox
    {
        juce::String id;
        juce::Rectangle<float> designRect;
        juce::Rectangle<int> pixelRect;
        bool on = false;
        bool drawnOn = false;
    };

    Plate(const juce::Image& plate0, const juce::Image& plate1, juce::Point<float> designSize);
    ~Plate() override;

    // Called after a deferred rebuild, to repaint what shows the plate.
    std::function<void()> onRebuilt;

    // Adds a box, or moves an existing one and has it patched again at the next paint.
    void setStateBox(const juce::String& id, juce::Rectangle<float> designRect);
    StateBox* findStateBox(const juce::String& id);

    void paintFace(juce::Graphics& g, juce::Rectangle<int> area) override;

    // For tests and benchmarks: the sizes the cache holds, and building one now.
    std::vector<juce::Rectangle<int>> cachedSizes() const;
    void buildSlot(int width, int height);
    const juce::Image& getComposite() const { return composite; }

    static constexpr juce::uint32 missingPlateColour = 0xFFB9E3D4;
    static constexpr juce::uint32 settleMs = 250;

private:
    struct Slot
    {
        int width = 0, height = 0;
        juce::Image image;
        juce::Image native;
        juce::int64 lastUse = 0;
    };

    void timerCallback() override;
    void applyStateBoxes();
    void patchSlots(juce::Rectangle<int> pixelRect);
    void drawSlot(juce::Graphics& g, Slot& slot, float scale, juce::Rectangle<int> area);
    Slot* findSlot(int width, int height);

    juce::Point<float> designSize;
    juce::Image plate0, plate1;
    juce::Image composite;
    std::vector<StateBox> stateBoxes;
    std::array<Slot, 2> cache;
    juce::int64 useCounter = 0;
    juce::Rectangle<int> lastAreaSize;
    juce::uint32 lastAreaChange = 0;
    int pendingWidth = 0, pendingHeight = 0;
};

} // namespace qo::gui::porzellan
