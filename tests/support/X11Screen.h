#pragma once

#include <juce_graphics/juce_graphics.h>

#include <functional>
#include <memory>

namespace qo::test
{

// The X display as a user meets it: what the screen shows, read back from the server's root
// window (not from any JUCE image of it), and pointer input sent through the XTest extension, so
// that it reaches whichever client owns the window under the pointer, as a real mouse would.
// A connection of its own, independent of the JUCE copies in the test and in the plug-in.
class X11Screen
{
public:
    X11Screen();
    ~X11Screen();

    // False without a display ($DISPLAY unset or unreachable) or without XTest.
    bool isUsable() const;
    juce::Rectangle<int> bounds() const;

    // Where a window's top-left corner lies on the screen (the window manager may have moved it).
    juce::Point<int> originOf(void* nativeWindow) const;

    // Whether a window is mapped and all its ancestors are: the window manager has it.
    bool isViewable(void* nativeWindow) const;
    // Asks for a window to take a size, as another client (a window manager, a desktop tool)
    // may: with a window manager running, the request goes through it.
    void resize(void* nativeWindow, int width, int height) const;

    // The screen's pixels in `area` (screen coordinates) as an RGB image.
    juce::Image grab(juce::Rectangle<int> area) const;

    void moveTo(juce::Point<int> position) const;
    void press(int button = 1) const;
    void release(int button = 1) const;
    // Presses at `from`, moves by `by` in steps of about 5 pixels as a hand does, and releases.
    // `wait` runs for the given milliseconds after the press and after each step (the caller's
    // message loop, or that and its audio); `settleMs` of it after the release.
    void drag(juce::Point<int> from, juce::Point<int> by, const std::function<void(int)>& wait,
              int settleMs) const;
    // Moves the keyboard focus off every application's window, as a host does that keeps the
    // focus in a window of its own after a press in the plug-in's.
    void focusRoot() const;
    // A key by its X keysym name ("Shift_L", "Return", "comma", "k").
    void keyDown(const char* keysymName) const;
    void keyUp(const char* keysymName) const;
    // Presses and releases one key per character (digits, letters with Shift for capitals, space,
    // ",", "." and "-").
    void type(const juce::String& text) const;

private:
    struct Connection;
    std::unique_ptr<Connection> connection;
};

} // namespace qo::test
