#pragma once

// Helpers for the in-process editor tests: turning the message loop, mouse clicks that take
// JUCE's road from a point to the component under it, pixel comparisons and the process's
// diagnostic log.

#include "diag/DiagLog.h"
#include "tests/diag/LogLines.h"
#include "tests/support/MessageLoop.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

namespace qo::test
{

inline juce::MouseEvent mouseEvent(juce::Component& target, juce::Point<float> position, bool buttonDown)
{
    const auto now = juce::Time::getCurrentTime();
    return juce::MouseEvent(
        juce::Desktop::getInstance().getMainMouseSource(), position,
        buttonDown ? juce::ModifierKeys::leftButtonModifier : juce::ModifierKeys(),
        juce::MouseInputSource::defaultPressure, juce::MouseInputSource::defaultOrientation,
        juce::MouseInputSource::defaultRotation, juce::MouseInputSource::defaultTiltX,
        juce::MouseInputSource::defaultTiltY, &target, &target, now, position, now, 1, false);
}

// Presses and releases at a point of top, on the component a window would hand the click to
// (hit tests and click interception included); returns that component.
inline juce::Component* clickAt(juce::Component& top, juce::Point<int> point)
{
    auto* target = top.getComponentAt(point);
    if (target == nullptr)
        return nullptr;
    const auto local = target->getLocalPoint(&top, point.toFloat());
    target->mouseDown(mouseEvent(*target, local, true));
    target->mouseUp(mouseEvent(*target, local, false));
    return target;
}

// A left click into a component through its own mouse handlers, as JUCE delivers a press and a
// release at the same point.
inline void clickOn(juce::Component& component, juce::Point<float> at)
{
    component.mouseDown(mouseEvent(component, at, true));
    component.mouseUp(mouseEvent(component, at, false));
}

inline void clickOn(juce::Component& component)
{
    clickOn(component, component.getLocalBounds().getCentre().toFloat());
}

inline juce::Image paintedImage(juce::Component& component, float scale = 1.0f)
{
    return component.createComponentSnapshot(component.getLocalBounds(), true, scale);
}

// The largest difference of red, green or blue.
inline int colourDistance(juce::Colour a, juce::Colour b)
{
    return std::max({std::abs(a.getRed() - b.getRed()), std::abs(a.getGreen() - b.getGreen()),
                     std::abs(a.getBlue() - b.getBlue())});
}

// The mean of colourDistance over an area of two images.
inline double meanDistance(const juce::Image& a, const juce::Image& b, juce::Rectangle<int> area)
{
    double sum = 0.0;
    for (int y = area.getY(); y < area.getBottom(); ++y)
        for (int x = area.getX(); x < area.getRight(); ++x)
            sum += colourDistance(a.getPixelAt(x, y), b.getPixelAt(x, y));
    return sum / std::max(1, area.getWidth() * area.getHeight());
}

inline bool isFullyTransparent(const juce::Image& image)
{
    for (int y = 0; y < image.getHeight(); ++y)
        for (int x = 0; x < image.getWidth(); ++x)
            if (image.getPixelAt(x, y).getAlpha() != 0)
                return false;
    return true;
}

// The messages of the process's diagnostic log. The log is opened once per process, in the
// HOME of the first processor; a test may have removed that folder since, so the open file is
// read through its descriptor.
inline std::vector<std::string> processLogMessages()
{
    const auto path = diag::DiagLog::instance().logFilePath();
    if (path.empty())
        return {};
    std::error_code error;
    for (const auto& entry : std::filesystem::directory_iterator("/proc/self/fd", error))
    {
        const auto target = std::filesystem::read_symlink(entry.path(), error).string();
        if (target == path || target == path + " (deleted)")
            return logMessages(entry.path().string());
    }
    return logMessages(path);
}

inline bool runningAsRoot()
{
    return geteuid() == 0;
}

} // namespace qo::test
