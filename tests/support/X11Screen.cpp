/*
 * Talks to an X server over a private Xlib connection: it reads the root window's pixels and
 * window state, and injects mouse and key events through XTest. The constructor opens the
 * connection and probes the extension, and the other methods pass that display pointer to Xlib
 * unchecked, so isUsable() has to hold before they are called. The input methods queue an event
 * and then sync, while drag() and type() are sequences of those single events. Xlib's types stay
 * in this source because the header only forward-declares Connection.
 */
#include "tests/support/X11Screen.h"

// After JUCE: Xlib defines macros (None, Bool, Status) that would clash with JUCE's names.
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>

namespace qo::test
{

struct X11Screen::Connection
{
    // Owned by X11Screen: null when the server could not be reached, otherwise closed by the
    // destructor.
    Display* display = nullptr;
    bool hasXTest = false;
};

X11Screen::X11Screen() : connection(std::make_unique<Connection>())
{
    connection->display = XOpenDisplay(nullptr);
    if (connection->display == nullptr)
        return;
    // XTestQueryExtension requires these out parameters; just its yes-or-no result is kept.
    int eventBase = 0, errorBase = 0, major = 0, minor = 0;
    connection->hasXTest = XTestQueryExtension(connection->display, &eventBase, &errorBase, &major, &minor);
}

X11Screen::~X11Screen()
{
    if (connection->display != nullptr)
        XCloseDisplay(connection->display);
}

bool X11Screen::isUsable() const
{
    return connection->display != nullptr && connection->hasXTest;
}

juce::Rectangle<int> X11Screen::bounds() const
{
    auto* display = connection->display;
    const auto screen = DefaultScreen(display);
    return {DisplayWidth(display, screen), DisplayHeight(display, screen)};
}

juce::Point<int> X11Screen::originOf(void* nativeWindow) const
{
    auto* display = connection->display;
    int x = 0, y = 0;
    Window child = 0;
    // Maps the window's own (0, 0) into root coordinates, which also holds for a window reparented
    // into a frame. The handle is an X id carried in a pointer, hence the integer cast.
    XTranslateCoordinates(display, (Window)(juce::pointer_sized_uint)nativeWindow, DefaultRootWindow(display),
                          0, 0, &x, &y, &child);
    return {x, y};
}

bool X11Screen::isViewable(void* nativeWindow) const
{
    XWindowAttributes attributes{};
    return XGetWindowAttributes(connection->display, (Window)(juce::pointer_sized_uint)nativeWindow,
                                &attributes) != 0 &&
           attributes.map_state == IsViewable;
}

void X11Screen::resize(void* nativeWindow, int width, int height) const
{
    auto* display = connection->display;
    XResizeWindow(display, (Window)(juce::pointer_sized_uint)nativeWindow, (unsigned)width, (unsigned)height);
    // Sends the request without waiting, so the new size may not be in effect on return.
    XFlush(display);
}

juce::Image X11Screen::grab(juce::Rectangle<int> area) const
{
    auto* display = connection->display;
    // XGetImage fails on a rectangle reaching outside the root window. The image can therefore be
    // smaller than asked: 100 pixels wide from x = -10 gives 90, starting at screen column 0.
    area = area.getIntersection(bounds());
    if (area.isEmpty())
        return {};
    // The server's framebuffer as it is now: everything drawn before this request has landed.
    XSync(display, False);
    auto* image = XGetImage(display, DefaultRootWindow(display), area.getX(), area.getY(),
                            (unsigned)area.getWidth(), (unsigned)area.getHeight(), AllPlanes, ZPixmap);
    if (image == nullptr)
        return {};

    // Shifts a colour mask down to bit 0 and scales the field to 0…255. With mask 0xF800 the shift
    // is 11 and the mask becomes 31, so a field of 16 gives 16 * 255 / 31 = 131. An empty mask
    // gives 0.
    const auto channel = [](unsigned long pixel, unsigned long mask)
    {
        int shift = 0;
        while (mask != 0 && (mask & 1) == 0)
        {
            mask >>= 1;
            ++shift;
        }
        return (juce::uint8)(((pixel >> shift) & mask) * 255 / (mask == 0 ? 1 : mask));
    };

    juce::Image result(juce::Image::RGB, area.getWidth(), area.getHeight(), false);
    {
        juce::Image::BitmapData pixels(result, juce::Image::BitmapData::writeOnly);
        for (int y = 0; y < area.getHeight(); ++y)
            for (int x = 0; x < area.getWidth(); ++x)
            {
                const auto pixel = XGetPixel(image, x, y);
                pixels.setPixelColour(x, y,
                                      juce::Colour(channel(pixel, image->red_mask),
                                                   channel(pixel, image->green_mask),
                                                   channel(pixel, image->blue_mask)));
            }
    }
    XDestroyImage(image);
    return result;
}

void X11Screen::moveTo(juce::Point<int> position) const
{
    // Screen -1 means the one the pointer is on; the last argument is a delay, and CurrentTime is
    // 0, so none.
    XTestFakeMotionEvent(connection->display, -1, position.x, position.y, CurrentTime);
    XSync(connection->display, False);
}

void X11Screen::press(int button) const
{
    XTestFakeButtonEvent(connection->display, (unsigned)button, True, CurrentTime);
    // Returns once the server has processed the event; the receiving client may still have to run
    // its loop to handle it.
    XSync(connection->display, False);
}

void X11Screen::release(int button) const
{
    XTestFakeButtonEvent(connection->display, (unsigned)button, False, CurrentTime);
    XSync(connection->display, False);
}

void X11Screen::drag(juce::Point<int> from, juce::Point<int> by, const std::function<void(int)>& wait,
                     int settleMs) const
{
    moveTo(from);
    wait(60);
    press();
    wait(60);
    // A move by (50, -12) takes 10 steps, the third at (15, -3). Offsets are computed from the
    // start, so rounding does not add up and the last step lands exactly on the target. Moves
    // under 5 pixels still take one step.
    const int steps = std::max(1, std::max(std::abs(by.x), std::abs(by.y)) / 5);
    for (int i = 1; i <= steps; ++i)
    {
        moveTo(from + juce::Point<int>(by.x * i / steps, by.y * i / steps));
        wait(15);
    }
    release();
    wait(settleMs);
}

void X11Screen::focusRoot() const
{
    // With the focus on None the server discards key events until a focus is set again.
    XSetInputFocus(connection->display, None, RevertToNone, CurrentTime);
    XSync(connection->display, False);
}

void X11Screen::keyDown(const char* keysymName) const
{
    // A keycode names a physical key, so "K" and "k" press the same one; a capital needs Shift_L
    // held as well.
    const auto code = XKeysymToKeycode(connection->display, XStringToKeysym(keysymName));
    XTestFakeKeyEvent(connection->display, code, True, CurrentTime);
    XSync(connection->display, False);
}

void X11Screen::keyUp(const char* keysymName) const
{
    const auto code = XKeysymToKeycode(connection->display, XStringToKeysym(keysymName));
    XTestFakeKeyEvent(connection->display, code, False, CurrentTime);
    XSync(connection->display, False);
}

void X11Screen::type(const juce::String& text) const
{
    for (const auto c : text)
    {
        // Punctuation needs its keysym name, while letters and digits name themselves. "A,"
        // becomes Shift_L down, a down, a up, Shift_L up, then comma down and up.
        const auto name = c == ','   ? juce::String("comma")
                          : c == '.' ? juce::String("period")
                          : c == ' ' ? juce::String("space")
                          : c == '-' ? juce::String("minus")
                                     : juce::String::charToString(juce::CharacterFunctions::toLowerCase(c));
        const bool shifted = juce::CharacterFunctions::isUpperCase(c);
        if (shifted)
            keyDown("Shift_L");
        keyDown(name.toRawUTF8());
        keyUp(name.toRawUTF8());
        if (shifted)
            keyUp("Shift_L");
    }
}

} // namespace qo::test
