#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <vector>

namespace qo::test
{

// Records what a component marks for repainting, in place of its cached image.
class RepaintRecorder : public juce::CachedComponentImage
{
public:
    void paint(juce::Graphics&) override {}
    bool invalidateAll() override
    {
        wholeComponent = true;
        return true;
    }
    bool invalidate(const juce::Rectangle<int>& area) override
    {
        areas.push_back(area);
        return true;
    }
    void releaseResources() override {}

    // Installs a recorder on a component and forgets the repaint that installing it causes.
    static RepaintRecorder& installOn(juce::Component& component)
    {
        auto* recorder = new RepaintRecorder();
        component.setCachedComponentImage(recorder);
        recorder->areas.clear();
        recorder->wholeComponent = false;
        return *recorder;
    }

    std::vector<juce::Rectangle<int>> areas;
    bool wholeComponent = false;
};

} // namespace qo::test
