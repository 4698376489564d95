// The built VST3 and LV2 editors in Debian's Ardour 7 with its GUI, on the display CTest opens
// (Xvfb with openbox, see ArdourGuiTests.cmake): a session made headless by ardour7-lua with
// the plug-in on its one track opens in Ardour on the dummy backend, and the editor is opened
// and closed by each road a musician takes, as a musician does it: a double-click on the
// processor in the mixer strip opens it; the window's close button, Alt+F4 and another
// double-click on the processor close it. Ardour must live through every close. Then Ardour's
// window and the editor follow each other's size (the editor's settings menu and corner,
// Ardour's window frame), and the LV2 editor's edits are Ardour's: its control, its modified
// mark, its Touch automation, its bypass and its saved session. Input arrives through XTest;
// windows are found by their titles in the window manager's client list.

#include "tests/integration/ArdourSession.h"
#include "tests/support/X11Screen.h"

#include <gtest/gtest.h>

// After JUCE: Xlib defines macros (None, Bool, Status) that would clash with JUCE's names.
#include <X11/Xatom.h>
#include <X11/Xlib.h>

#include <functional>
#include <iostream>
#include <optional>
#include <tuple>

namespace
{

constexpr int cyclesPerRoad = 20;
constexpr const char* sessionName = "gui";

// Ardour's windows and the window manager's view of them, through a connection of the test's
// own. Windows come and go between a listing and a question about one, so this connection's
// errors are ignored (the process's handler is this test's: JUCE's windowing is not started).
class Desktop
{
public:
    Desktop() : display(XOpenDisplay(nullptr))
    {
        XSetErrorHandler([](Display*, XErrorEvent*) { return 0; });
    }
    ~Desktop()
    {
        if (display != nullptr)
            XCloseDisplay(display);
    }

    bool isOpen() const { return display != nullptr; }

    // The viewable top-level client window whose title contains `title`.
    std::optional<Window> find(const juce::String& title) const
    {
        for (const auto window : property(DefaultRootWindow(display), "_NET_CLIENT_LIST", XA_WINDOW))
        {
            XWindowAttributes attributes{};
            if (titleOf(window).contains(title) && XGetWindowAttributes(display, window, &attributes) &&
                attributes.map_state == IsViewable)
                return window;
        }
        return std::nullopt;
    }

    std::optional<Window> waitFor(const juce::String& title, int milliseconds = 8000) const
    {
        for (const auto end = juce::Time::getMillisecondCounter() + (juce::uint32)milliseconds;
             juce::Time::getMillisecondCounter() < end; juce::Thread::sleep(50))
            if (auto window = find(title))
                return window;
        return std::nullopt;
    }

    bool waitUntilGone(const juce::String& title, int milliseconds = 8000) const
    {
        for (const auto end = juce::Time::getMillisecondCounter() + (juce::uint32)milliseconds;
             juce::Time::getMillisecondCounter() < end; juce::Thread::sleep(50))
            if (!find(title))
                return true;
        return false;
    }

    // The client area on the screen.
    juce::Rectangle<int> boundsOf(Window window) const
    {
        XWindowAttributes attributes{};
        int x = 0, y = 0;
        Window child = 0;
        XGetWindowAttributes(display, window, &attributes);
        XTranslateCoordinates(display, window, DefaultRootWindow(display), 0, 0, &x, &y, &child);
        return {x, y, attributes.width, attributes.height};
    }

    // The frame the window manager draws round the client: left, right, top, bottom.
    juce::BorderSize<int> frameOf(Window window) const
    {
        const auto extents = property(window, "_NET_FRAME_EXTENTS", XA_CARDINAL);
        if (extents.size() != 4)
            return {};
        return {(int)extents[2], (int)extents[0], (int)extents[3], (int)extents[1]};
    }

    // Every descendant of `window`, depth first, with its depth.
    std::vector<std::pair<Window, int>> descendants(Window window, int depth = 0) const
    {
        std::vector<std::pair<Window, int>> found;
        Window root = 0, parent = 0, *children = nullptr;
        unsigned count = 0;
        if (XQueryTree(display, window, &root, &parent, &children, &count) == 0)
            return found;
        for (unsigned i = 0; i < count; ++i)
        {
            found.push_back({children[i], depth + 1});
            const auto below = descendants(children[i], depth + 1);
            found.insert(found.end(), below.begin(), below.end());
        }
        if (children != nullptr)
            XFree(children);
        return found;
    }

    // A menu's window: a viewable override-redirect window, wider than Openbox's own.
    std::optional<juce::Rectangle<int>> popup() const
    {
        for (const auto& [window, depth] : descendants(DefaultRootWindow(display)))
        {
            XWindowAttributes attributes{};
            if (depth == 1 && XGetWindowAttributes(display, window, &attributes) &&
                attributes.override_redirect && attributes.map_state == IsViewable && attributes.width > 100)
                return boundsOf(window);
        }
        return std::nullopt;
    }

    // Whether another viewable client's window, its frame included, lies over `point`.
    bool isCoveredByAnother(Window window, juce::Point<int> point) const
    {
        for (const auto other : property(DefaultRootWindow(display), "_NET_CLIENT_LIST", XA_WINDOW))
        {
            XWindowAttributes attributes{};
            if (other != window && XGetWindowAttributes(display, other, &attributes) &&
                attributes.map_state == IsViewable && frameOf(other).addedTo(boundsOf(other)).contains(point))
                return true;
        }
        return false;
    }

    Window active() const
    {
        const auto windows = property(DefaultRootWindow(display), "_NET_ACTIVE_WINDOW", XA_WINDOW);
        return windows.empty() ? 0 : (Window)windows.front();
    }

    juce::String titleOf(Window window) const
    {
        Atom actualType = 0;
        int format = 0;
        unsigned long count = 0, after = 0;
        unsigned char* data = nullptr;
        juce::String title;
        if (XGetWindowProperty(display, window, XInternAtom(display, "_NET_WM_NAME", False), 0, 1024, False,
                               XInternAtom(display, "UTF8_STRING", False), &actualType, &format, &count,
                               &after, &data) == Success &&
            data != nullptr)
            title = juce::String::fromUTF8((const char*)data, (int)count);
        if (data != nullptr)
            XFree(data);
        return title;
    }

private:
    std::vector<unsigned long> property(Window window, const char* name, Atom type) const
    {
        Atom actualType = 0;
        int format = 0;
        unsigned long count = 0, after = 0;
        unsigned char* data = nullptr;
        std::vector<unsigned long> values;
        if (XGetWindowProperty(display, window, XInternAtom(display, name, False), 0, 4096, False, type,
                               &actualType, &format, &count, &after, &data) == Success &&
            data != nullptr && format == 32)
            values.assign((unsigned long*)data, (unsigned long*)data + count);
        if (data != nullptr)
            XFree(data);
        return values;
    }

    Display* display;
};

using qo::test::quoted;

// What Ardour needs to start straight into a session: no first-run wizard (.a7), the dummy
// backend offered and started with the last engine state, which is the dummy's at 48 kHz.
void writeArdourConfig(const juce::File& home)
{
    const auto folder = home.getChildFile(".config/ardour7");
    folder.createDirectory();
    folder.getChildFile(".a7").create();
    folder.getChildFile("config").replaceWithText(R"xml(<?xml version="1.0" encoding="UTF-8"?>
<Ardour>
  <Config>
    <Option name="hide-dummy-backend" value="0"/>
    <Option name="try-autostart-engine" value="1"/>
  </Config>
  <Extra>
    <AudioMIDISetup>
      <EngineStates>
        <State backend="None (Dummy)" driver="" device="Silence" input-device="" output-device=""
               sample-rate="48000" buffer-size="1024" n-periods="0" input-latency="0" output-latency="0"
               input-channels="0" output-channels="0" active="1" use-buffered-io="0" lru="1" midi-option="">
          <MIDIDevices/>
        </State>
      </EngineStates>
    </AudioMIDISetup>
  </Extra>
</Ardour>
)xml");
}

struct Format
{
    const char* name;   // "vst3" or "lv2", as make-session.lua takes it
    const char* plugin; // what Ardour loads: the VST3's name or the LV2 URI
    const char* title;  // the tag in the editor window's title
};

void PrintTo(const Format& format, std::ostream* out)
{
    *out << format.name;
}

class ArdourEditorWindow : public testing::TestWithParam<Format>
{
protected:
    void SetUp() override
    {
        if (!juce::File("/usr/lib/ardour7/ardour-7.3.0~ds0").existsAsFile())
            GTEST_SKIP() << "Ardour 7 is not installed (scripts/common.sh installs it)";
        ASSERT_TRUE(desktop.isOpen() && screen.isUsable()) << "needs an X display with XTest";
        work.createDirectory();
        writeArdourConfig(home.path());
        if (juce::String(GetParam().name) == "vst3")
        {
            ASSERT_NO_FATAL_FAILURE(qo::test::scanVst3(home, work));
        }
        ASSERT_NO_FATAL_FAILURE(makeSession());
        ASSERT_NO_FATAL_FAILURE(startArdour());
    }

    void TearDown() override
    {
        if (ardour.isRunning())
            ardour.kill();
        if (HasFailure())
        {
            std::cout << "[ ardour   ] Ardour's output: " << log().getFullPathName() << "\n"
                      << log().loadFileAsString().getLastCharacters(3000) << std::endl;
            saveScreen("failure");
        }
        else
            work.deleteRecursively();
    }

    juce::String environment() const { return qo::test::ardourEnvironment(home, true); }

    int run(const juce::String& command, const juce::File& output)
    {
        return qo::test::runInArdourEnvironment(home, command, output, true, 300 * 1000);
    }

    void makeSession()
    {
        const auto output = work.getChildFile("session.log");
        ASSERT_EQ(run("timeout 120 ardour7-lua " + juce::String(QO_ARDOUR_SESSION_SCRIPT).quoted('\'') + " " +
                          quoted(sessionFolder()) + " " + sessionName + " 1 120 " + GetParam().name + " '" +
                          GetParam().plugin + "' - Time:touch",
                      output),
                  0)
            << output.loadFileAsString();
        ASSERT_TRUE(output.loadFileAsString().contains("\nsaved")) << output.loadFileAsString();
    }

    // Ardour opens a session by its folder when the folder bears the session's name.
    juce::File sessionFolder() const { return work.getChildFile(sessionName); }
    juce::File log() const { return work.getChildFile("ardour.log"); }

    // Ardour with its GUI on the session, the mixer shown, and the plug-in's processor found in
    // the track's strip by its colour.
    void startArdour()
    {
        ASSERT_TRUE(ardour.start(juce::StringArray{"/bin/sh", "-c",
                                                   environment() + "exec ardour " + quoted(sessionFolder()) +
                                                       " > " + quoted(log()) + " 2>&1"},
                                 0));
        const auto main = desktop.waitFor(juce::String(sessionName) + " - Ardour", 90000);
        ASSERT_TRUE(main) << "Ardour's main window did not show";
        mainWindow = *main;
        // The engine and the session come up a moment after the window, which takes Alt+M
        // (editor or mixer) once it is active.
        for (int attempt = 0; attempt < 10 && !processor; ++attempt)
        {
            juce::Thread::sleep(1000);
            const auto bounds = desktop.boundsOf(mainWindow);
            click({bounds.getCentreX(), bounds.getY() - desktop.frameOf(mainWindow).getTop() / 2});
            screen.keyDown("Alt_L");
            screen.keyDown("m");
            screen.keyUp("m");
            screen.keyUp("Alt_L");
            for (int look = 0; look < 10 && !processor; ++look)
            {
                juce::Thread::sleep(300);
                processor = findProcessor();
            }
        }
        ASSERT_TRUE(processor) << "no plug-in processor in the mixer strip";
    }

    // The processor box's row for the plug-in: Ardour fills a pre-fader plug-in's row in a dark
    // red (about 109, 51, 51), some 90 pixels wide.
    std::optional<juce::Point<int>> findProcessor() const
    {
        const auto area = desktop.boundsOf(mainWindow);
        const auto image = screen.grab(area);
        if (!image.isValid())
            return std::nullopt;
        const auto isProcessorRed = [](juce::Colour c)
        {
            return std::abs(c.getRed() - 109) < 25 && std::abs(c.getGreen() - 51) < 20 &&
                   std::abs(c.getBlue() - 51) < 20;
        };
        for (int y = 0; y < image.getHeight(); ++y)
        {
            int run = 0;
            for (int x = 0; x < image.getWidth(); ++x)
            {
                run = isProcessorRed(image.getPixelAt(x, y)) ? run + 1 : 0;
                if (run == 60)
                    return area.getPosition() + juce::Point<int>(x - 20, y + 6);
            }
        }
        return std::nullopt;
    }

    juce::String editorTitle() const
    {
        return juce::String("QoDelay (by qosound) [") + GetParam().title + "]";
    }

    void click(juce::Point<int> where, int times = 1)
    {
        screen.moveTo(where);
        juce::Thread::sleep(60);
        for (int i = 0; i < times; ++i)
        {
            screen.press();
            juce::Thread::sleep(20);
            screen.release();
            juce::Thread::sleep(60);
        }
    }

    void drag(juce::Point<int> from, juce::Point<int> to)
    {
        screen.moveTo(from);
        juce::Thread::sleep(60);
        screen.press();
        for (int step = 1; step <= 10; ++step)
        {
            juce::Thread::sleep(20);
            screen.moveTo(from + (to - from) * step / 10);
        }
        juce::Thread::sleep(60);
        screen.release();
        juce::Thread::sleep(100);
    }

    // Opens the editor with a double-click on the processor; the window shows the editor's
    // panel (light) where its delay display lies.
    std::optional<Window> openEditor()
    {
        // Apart from the double-click that closed it: GTK would see a triple click.
        juce::Thread::sleep(500);
        click(*processor, 2);
        auto editor = desktop.waitFor(editorTitle());
        if (!editor)
            return std::nullopt;
        for (int attempt = 0; attempt < 40; ++attempt)
        {
            const auto bounds = desktop.boundsOf(*editor);
            const auto patch = screen.grab(juce::Rectangle<int>(20, 20).withCentre(bounds.getCentre()));
            if (patch.isValid() && patch.getPixelAt(10, 10).getBrightness() > 0.6f)
                return editor;
            juce::Thread::sleep(100);
        }
        ADD_FAILURE() << "the editor's window shows no panel";
        return std::nullopt;
    }

    // The plug-in's own window inside the host's: the deepest of its descendants.
    juce::Rectangle<int> viewBounds(Window editor) const
    {
        Window deepest = editor;
        int deepestDepth = 0;
        for (const auto& [window, depth] : desktop.descendants(editor))
            if (depth > deepestDepth)
                std::tie(deepest, deepestDepth) = std::tie(window, depth);
        return desktop.boundsOf(deepest);
    }

    juce::String scaleFileText() const
    {
        return home.path().getChildFile(".config/Qo Audio/QoDelay/ui-scale.txt").loadFileAsString().trim();
    }

    // A point of the editor's layout (design units) on the screen, at the editor's scale.
    juce::Point<int> layoutPoint(Window editor, float x, float y) const
    {
        const auto view = viewBounds(editor);
        return view.getPosition() + juce::Point<int>(juce::roundToInt(x * (float)view.getWidth() / 801.0f),
                                                     juce::roundToInt(y * (float)view.getHeight() / 621.0f));
    }

    // Picks a window size in the editor's settings menu: rows are 22 high, separators 7,
    // section headers 33, inside a border of 2, all at the editor's scale.
    void chooseScale(Window editor, int percent)
    {
        const auto scale = (float)viewBounds(editor).getWidth() / 640.0f;
        click(layoutPoint(editor, 756, 31));
        std::optional<juce::Rectangle<int>> menu;
        for (int attempt = 0; attempt < 40 && !menu; ++attempt, juce::Thread::sleep(50))
            menu = desktop.popup();
        ASSERT_TRUE(menu) << "the settings menu did not open";
        int y = 2 + 33 + 7 + 33 + 22 * 3 + 7 + 33;
        for (const auto size : {100, 125, 150, 200})
        {
            if (size == percent)
                break;
            y += 22;
        }
        juce::Thread::sleep(200);
        click({menu->getCentreX(), menu->getY() + juce::roundToInt(((float)y + 11.0f) * scale)});
    }

    // The editor's size in the host, Ardour's window round it, and the scale the editor keeps
    // (what its settings menu ticks), once the window manager and both toolkits have settled.
    struct Sizes
    {
        juce::Rectangle<int> host, view;
        juce::String scale;
    };

    Sizes settledSizes(Window editor) const
    {
        Sizes sizes;
        for (int look = 0; look < 30; ++look)
        {
            juce::Thread::sleep(look == 0 ? 700 : 200);
            const Sizes now{desktop.boundsOf(editor), viewBounds(editor), scaleFileText()};
            if (look > 0 && now.host == sizes.host && now.view == sizes.view && now.scale == sizes.scale)
                break;
            sizes = now;
        }
        return sizes;
    }

    // Ardour's toolbar above the editor and nothing beside or below it: Ardour's window follows
    // the editor's size, at `scale` of the design's 640 x 496.
    void expectFits(Window editor, float scale, const char* road)
    {
        const auto sizes = settledSizes(editor);
        std::cout << "[ ardour   ] " << GetParam().name << ", " << road << ": Ardour's window "
                  << sizes.host.getWidth() << " x " << sizes.host.getHeight() << ", the editor "
                  << sizes.view.getWidth() << " x " << sizes.view.getHeight() << ", scale " << sizes.scale
                  << std::endl;
        EXPECT_NEAR(sizes.view.getWidth(), 640.0f * scale, 2.0f) << road;
        EXPECT_NEAR(sizes.view.getHeight(), 496.0f * scale, 2.0f) << road;
        EXPECT_NEAR(sizes.scale.getFloatValue(), scale, 0.005f) << road;
        EXPECT_EQ(sizes.host.getWidth(), sizes.view.getWidth()) << road;
        EXPECT_EQ(sizes.host.getBottom(), sizes.view.getBottom()) << road;
        EXPECT_LT(sizes.host.getHeight() - sizes.view.getHeight(), 60) << road << ": Ardour's toolbar";
    }

    // Drags the editor's resize corner by `by`.
    void dragCorner(Window editor, juce::Point<int> by)
    {
        const auto corner = viewBounds(editor).getBottomRight() - juce::Point<int>(10, 10);
        drag(corner, corner + by);
    }

    // What Ardour saved of the plug-in: its processor in the session file.
    std::unique_ptr<juce::XmlElement> savedSession() const
    {
        return juce::parseXML(sessionFolder().getChildFile(juce::String(sessionName) + ".ardour"));
    }

    static const juce::XmlElement* pluginProcessor(const juce::XmlElement& session)
    {
        const juce::XmlElement* found = nullptr;
        std::function<void(const juce::XmlElement&)> visit = [&](const juce::XmlElement& element)
        {
            if (element.hasTagName("Processor") && element.getStringAttribute("unique-id").isNotEmpty() &&
                element.getStringAttribute("type") != "meter")
                found = &element;
            for (const auto* child : element.getChildIterator())
                visit(*child);
        };
        visit(session);
        return found;
    }

    // The value of the plug-in's control labelled `name`, and the automation events Ardour
    // recorded for it.
    struct Saved
    {
        double value = -1.0;
        juce::StringArray events;
        juce::String mode;
    };

    Saved savedControl(const juce::String& name) const
    {
        Saved saved;
        const auto session = savedSession();
        const auto* savedProcessor = session == nullptr ? nullptr : pluginProcessor(*session);
        if (savedProcessor == nullptr)
            return saved;
        juce::String parameter;
        for (const auto* control : savedProcessor->getChildWithTagNameIterator("Controllable"))
            if (control->getStringAttribute("name") == name || control->getStringAttribute("symbol") == name)
            {
                saved.value = control->getDoubleAttribute("value");
                parameter = control->getStringAttribute("parameter");
            }
        if (const auto* automation = savedProcessor->getChildByName("Automation"))
            for (const auto* list : automation->getChildWithTagNameIterator("AutomationList"))
                if (list->getStringAttribute("automation-id") == "parameter-" + parameter)
                {
                    saved.mode = list->getStringAttribute("state");
                    if (const auto* events = list->getChildByName("events"))
                        saved.events.addTokens(events->getAllSubText(), "\n", {});
                    saved.events.removeEmptyStrings();
                }
        return saved;
    }

    void pressKeys(std::initializer_list<const char*> keys)
    {
        for (const auto* key : keys)
            screen.keyDown(key);
        juce::Thread::sleep(30);
        for (auto key = std::rbegin(keys); key != std::rend(keys); ++key)
            screen.keyUp(*key);
        juce::Thread::sleep(200);
    }

    // A click on the main window's title bar, where no other of Ardour's windows covers it
    // (the editor's grows over it).
    void clickMainWindow()
    {
        const auto main = desktop.boundsOf(mainWindow);
        const auto y = main.getY() - desktop.frameOf(mainWindow).getTop() / 2;
        juce::Point<int> where{main.getCentreX(), y};
        for (int x = main.getX() + 60; x < main.getRight() - 100; x += 20)
            if (!desktop.isCoveredByAnother(mainWindow, {x, y}))
            {
                where.x = x;
                break;
            }
        click(where);
    }

    // Ardour marks a modified session with "*" before its name in the main window's title.
    bool isMarkedModified() const { return desktop.titleOf(mainWindow).startsWith("*"); }

    // Saves the session with Ctrl+S in Ardour's main window; answers whether the mark went.
    bool saveWithCtrlS()
    {
        clickMainWindow();
        pressKeys({"Control_L", "s"});
        for (int look = 0; look < 50 && isMarkedModified(); ++look)
            juce::Thread::sleep(100);
        return !isMarkedModified();
    }

    void saveScreen(const juce::String& name) const
    {
        const auto file = work.getChildFile(name + ".png");
        file.deleteFile();
        if (auto stream = file.createOutputStream())
            juce::PNGImageFormat().writeImageToStream(screen.grab(screen.bounds()), *stream);
    }

    enum class Road
    {
        closeButton,
        altF4,
        doubleClick
    };

    // Opens and closes the editor `cyclesPerRoad` times by one road; every other cycle of the
    // window manager's roads clicks the panel's bare background first, as a musician does,
    // which moves the X focus. (After such a click Ardour's processor takes no double-click
    // for closing the window.)
    void openAndClose(Road road, const char* roadName)
    {
        for (int cycle = 1; cycle <= cyclesPerRoad; ++cycle)
        {
            const auto editor = openEditor();
            ASSERT_TRUE(editor) << roadName << ", cycle " << cycle << ": the editor did not open";
            auto bounds = desktop.boundsOf(*editor);
            if (cycle % 2 == 0 && road != Road::doubleClick)
                click(bounds.getTopLeft() + juce::Point<int>(60, 330));

            const auto frame = desktop.frameOf(*editor);
            const auto titleBar = juce::Point<int>(bounds.getCentreX(), bounds.getY() - frame.getTop() / 2);
            if (road == Road::closeButton)
                click({bounds.getRight() + frame.getRight() - 11, bounds.getY() - frame.getTop() / 2 - 2});
            else if (road == Road::altF4)
            {
                // Openbox does not always make the new window active (its focus-stealing
                // guard); Alt+F4 would then close Ardour's main window. A click on the title bar
                // makes it active, as a musician would.
                for (int attempt = 0; attempt < 60 && desktop.active() != *editor; ++attempt)
                {
                    if (attempt % 20 == 10)
                        click(titleBar);
                    juce::Thread::sleep(50);
                }
                ASSERT_EQ(desktop.active(), *editor)
                    << roadName << ", cycle " << cycle << ": the editor is not active";
                screen.keyDown("Alt_L");
                screen.keyDown("F4");
                screen.keyUp("F4");
                screen.keyUp("Alt_L");
            }
            else
            {
                // The window first opens where the pointer is, over the processor: moved aside by
                // its title bar (Ardour opens it there again afterwards).
                if (bounds.expanded(frame.getLeft(), frame.getTop()).contains(*processor))
                    drag(titleBar, {screen.bounds().getWidth() - bounds.getWidth() / 2 - 40, titleBar.y});
                for (int attempt = 0; attempt < 40 && desktop.boundsOf(*editor).contains(*processor);
                     ++attempt)
                    juce::Thread::sleep(50);
                juce::Thread::sleep(500);
                click(*processor, 2);
            }
            ASSERT_TRUE(desktop.waitUntilGone(editorTitle()))
                << roadName << ", cycle " << cycle << ": the editor's window stayed open";
            juce::Thread::sleep(200);
            ASSERT_TRUE(ardour.isRunning())
                << "Ardour ended after " << roadName << " closed the editor in cycle " << cycle << " of "
                << cyclesPerRoad;
        }
        std::cout << "[ ardour   ] " << GetParam().name << ": " << cyclesPerRoad << " closes by " << roadName
                  << ", Ardour still running" << std::endl;
    }

    // Whether Ardour's transport rolls: its clocks, in the main window's toolbar, change within
    // 600 ms. The editor's window and the DSP load figure at the right are left out.
    bool isRolling(Window editor) const
    {
        const auto main = desktop.boundsOf(mainWindow);
        const auto band = main.withHeight(90).withTrimmedRight(260);
        const auto cover = desktop.boundsOf(editor).expanded(4, 40);
        const auto grab = [&]
        {
            auto image = screen.grab(band);
            juce::Graphics g(image);
            g.setColour(juce::Colours::black);
            g.fillRect(cover - band.getPosition());
            return image;
        };
        const auto before = grab();
        juce::Thread::sleep(600);
        const auto after = grab();
        for (int y = 0; y < before.getHeight(); ++y)
            for (int x = 0; x < before.getWidth(); ++x)
                if (before.getPixelAt(x, y) != after.getPixelAt(x, y))
                    return true;
        return false;
    }

    void pressSpace()
    {
        screen.keyDown("space");
        juce::Thread::sleep(30);
        screen.keyUp("space");
        juce::Thread::sleep(300);
    }

    // Whether a Space typed after a click at `where` in the editor (client coordinates at
    // 100 %) starts Ardour's transport; the transport is stopped again afterwards.
    bool spaceRollsAfterClickAt(Window editor, std::optional<juce::Point<int>> where)
    {
        if (where)
            click(desktop.boundsOf(editor).getTopLeft() + *where);
        juce::Thread::sleep(300);
        pressSpace();
        const bool rolled = isRolling(editor);
        if (rolled)
        {
            pressSpace();
            if (isRolling(editor))
            {
                // Stopped from the main window, which takes Space whatever the editor does.
                clickMainWindow();
                pressSpace();
            }
        }
        return rolled;
    }

    // Ardour's window and the editor follow each other: the settings menu's sizes up and down,
    // the editor's corner smaller and larger. Ends at 100 %.
    void resizeRoads(Window editor)
    {
        expectFits(editor, 1.0f, "opened");
        chooseScale(editor, 150);
        expectFits(editor, 1.5f, "settings, 150 %");
        chooseScale(editor, 100);
        expectFits(editor, 1.0f, "settings, 150 % then 100 %");
        chooseScale(editor, 125);
        expectFits(editor, 1.25f, "settings, 125 %");
        // The corner keeps the design's aspect: a drag along it.
        dragCorner(editor, {-100, -78});
        expectFits(editor, 1.25f - 100.0f / 640.0f, "the corner, 100 pixels narrower");
        dragCorner(editor, {200, 155});
        expectFits(editor, 1.25f + 100.0f / 640.0f, "the corner, 200 pixels wider");
        chooseScale(editor, 100);
        expectFits(editor, 1.0f, "settings, 100 %");

        // Ardour's window resized by its frame's corner, larger and back: the editor follows.
        dragFrameCorner(editor, {160, 124});
        expectFits(editor, 1.25f, "Ardour's window, 160 pixels wider");
        dragFrameCorner(editor, {-160, -124});
        expectFits(editor, 1.0f, "Ardour's window, back");
    }

    // Drags the bottom-right corner of the frame the window manager draws round Ardour's window.
    void dragFrameCorner(Window editor, juce::Point<int> by)
    {
        const auto host = desktop.boundsOf(editor);
        const auto frame = desktop.frameOf(editor);
        const auto corner = host.getBottomRight() + juce::Point<int>(frame.getRight(), frame.getBottom()) -
                            juce::Point<int>(2, 2);
        drag(corner, corner + by);
    }

    // The editor's edits are Ardour's: a drag of the time knob while Ardour plays, with the time's
    // automation in Touch mode, moves Ardour's control, marks the session modified and is recorded
    // as automation; the power button is Ardour's bypass; both are in the session Ardour saves,
    // and in it once Ardour has quit. Ends with Ardour quit.
    void hostEditRoad(Window editor)
    {
        ASSERT_TRUE(saveWithCtrlS()) << "the session stayed marked modified after Ctrl+S";
        const auto before = savedControl("time");
        ASSERT_EQ(before.mode, "Touch");
        ASSERT_EQ(before.value, 350.0);

        clickMainWindow();
        pressSpace();
        ASSERT_TRUE(isRolling(editor)) << "Space in Ardour's main window did not roll its transport";
        const auto knob = layoutPoint(editor, 205.5f, 436.0f);
        drag(knob, knob - juce::Point<int>(0, 80));
        juce::Thread::sleep(500);
        clickMainWindow();
        pressSpace();
        EXPECT_FALSE(isRolling(editor));
        EXPECT_TRUE(isMarkedModified()) << "a recorded drag in the editor left Ardour's session unmodified";

        ASSERT_TRUE(saveWithCtrlS()) << "the session stayed marked modified after Ctrl+S";
        const auto dragged = savedControl("time");
        std::cout << "[ ardour   ] " << GetParam().name << ": the time knob dragged: Ardour's control "
                  << before.value << " -> " << dragged.value << " ms, automation " << dragged.mode << " with "
                  << dragged.events.size() << " events: " << dragged.events.joinIntoString(", ") << std::endl;
        EXPECT_GT(dragged.value, before.value + 10.0);
        int moved = 0;
        for (const auto& event : dragged.events)
            if (event.fromLastOccurrenceOf(" ", false, false).getDoubleValue() > before.value + 1.0)
                ++moved;
        EXPECT_GE(moved, 2) << "Touch recorded no automation of the drag";

        // The power button: Ardour's bypass is the plug-in's enabled port (the processor
        // itself stays active, as Ardour keeps it for a plug-in with such a port).
        EXPECT_EQ(savedControl("enabled").value, 1.0);
        click(layoutPoint(editor, 42.0f, 584.0f));
        juce::Thread::sleep(500);
        EXPECT_TRUE(isMarkedModified()) << "the power button left Ardour's session unmodified";
        ASSERT_TRUE(saveWithCtrlS());
        EXPECT_EQ(savedControl("enabled").value, 0.0) << "the power button did not bypass in Ardour";

        // A control without automation, with the transport stopped.
        const auto feedbackKnob = layoutPoint(editor, 335.5f, 436.0f);
        drag(feedbackKnob, feedbackKnob - juce::Point<int>(0, 40));
        juce::Thread::sleep(500);
        EXPECT_TRUE(isMarkedModified()) << "a drag in the editor left Ardour's session unmodified";
        ASSERT_TRUE(saveWithCtrlS());
        const auto feedback = savedControl("feedback").value;
        EXPECT_GT(feedback, 35.0 + 1.0) << "Ardour's feedback control did not follow the editor";

        // Quit (the session is saved, so Ardour asks nothing), open the session again without
        // the GUI: the values and the recorded automation are Ardour's still. The time there is
        // the automation's at the session's start, where the drag had not begun.
        clickMainWindow();
        pressKeys({"Control_L", "q"});
        for (int look = 0; look < 100 && ardour.isRunning(); ++look)
            juce::Thread::sleep(100);
        ASSERT_FALSE(ardour.isRunning()) << "Ardour did not quit with Ctrl+Q";
        const auto output = work.getChildFile("reopened.log");
        const auto script = juce::File(QO_ARDOUR_SESSION_SCRIPT).getSiblingFile("inspect-session.lua");
        ASSERT_EQ(run("timeout 120 ardour7-lua " + quoted(script) + " " + quoted(sessionFolder()) + " " +
                          sessionName,
                      output),
                  0)
            << output.loadFileAsString();
        auto shown = qo::test::printedParameters(output.loadFileAsString());
        EXPECT_NEAR(shown["Feedback"], feedback, 0.01);
        EXPECT_EQ(shown["Enabled"], 0.0);
        EXPECT_EQ(shown["Time"], before.value);
        const auto reopened = savedControl("time");
        EXPECT_EQ(reopened.mode, "Touch");
        EXPECT_EQ(reopened.events, dragged.events);
    }

    qo::test::TempHome home;
    juce::File work = juce::File::createTempFile("qo-ardour-gui");
    Desktop desktop;
    qo::test::X11Screen screen;
    juce::ChildProcess ardour;
    Window mainWindow = 0;
    std::optional<juce::Point<int>> processor;
};

TEST_P(ArdourEditorWindow, EveryRoadOfTheEditor)
{
    openAndClose(Road::doubleClick, "a double-click on the processor");
    openAndClose(Road::closeButton, "the close button");
    openAndClose(Road::altF4, "Alt+F4");
    juce::Thread::sleep(1000);
    ASSERT_TRUE(ardour.isRunning());

    // The host's Space (play) with the editor's window active: after a click on the panel's
    // bare background, and after a click on the time knob, which takes the keyboard.
    const auto editor = openEditor();
    ASSERT_TRUE(editor);
    EXPECT_FALSE(isRolling(*editor));
    // What the measure sees: Space in Ardour's main window rolls it.
    clickMainWindow();
    pressSpace();
    ASSERT_TRUE(isRolling(*editor)) << "Space in Ardour's main window did not roll its transport";
    pressSpace();
    ASSERT_FALSE(isRolling(*editor));
    const auto editorWindow = *desktop.waitFor(editorTitle());
    const auto titleBar = desktop.boundsOf(editorWindow).getPosition() -
                          juce::Point<int>(-100, desktop.frameOf(editorWindow).getTop() / 2);
    click(titleBar);
    const bool untouched = spaceRollsAfterClickAt(*editor, std::nullopt);
    const bool afterBackground = spaceRollsAfterClickAt(*editor, juce::Point<int>(60, 330));
    const bool afterKnob = spaceRollsAfterClickAt(*editor, juce::Point<int>(164, 379));
    std::cout << "[ ardour   ] " << GetParam().name
              << ": Space in the editor's window rolls Ardour's transport with no click in the editor: "
              << (untouched ? "yes" : "no")
              << ", after a click on the background: " << (afterBackground ? "yes" : "no")
              << ", after a click on a knob: " << (afterKnob ? "yes" : "no") << std::endl;
    EXPECT_TRUE(untouched);
    // The VST3's window in Ardour does not always give the focus back after the closes above
    // (README, Keyboard): measured and printed, not yet held to.
    if (juce::String(GetParam().name) == "lv2")
    {
        EXPECT_TRUE(afterBackground);
    }
    EXPECT_FALSE(log().loadFileAsString().contains("X Window System error")) << log().loadFileAsString();

    resizeRoads(editorWindow);
    if (juce::String(GetParam().name) == "lv2")
        hostEditRoad(editorWindow);
}

INSTANTIATE_TEST_SUITE_P(Formats, ArdourEditorWindow,
                         testing::Values(Format{"vst3", "QoDelay", "VST3"},
                                         Format{"lv2", "https://qosound.com/plugins/qodelay", "LV2"}),
                         [](const testing::TestParamInfo<Format>& format)
                         { return std::string(format.param.name); });

} // namespace
