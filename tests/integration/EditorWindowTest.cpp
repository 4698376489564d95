// The built VST3's editor in a real top-level window on an X display, loaded through JUCE's VST3
// hosting as a DAW loads it: what the screen shows is read back from the X server, and clicks
// and drags arrive through XTest, so they take the same road as a user's mouse. Runs on a
// display with a window manager (CTest starts Xvfb and openbox; see EditorWindowTests.cmake).

#include "tests/diag/LogLines.h"
#include "tests/support/HostedParameters.h"
#include "tests/support/TempHome.h"
#include "tests/support/X11Screen.h"
#include "tools/host/PluginHost.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <array>
#include <functional>
#include <map>
#include <set>
#include <vector>

namespace juce
{
// One turn of the host's Linux event loop (juce_linux_Messaging.cpp). JUCE's modal dispatch loop
// is compiled out here (JUCE_MODAL_LOOPS_PERMITTED=0), so the test turns the loop itself.
bool dispatchNextMessageOnSystemQueue(bool returnIfNoPendingMessages);
} // namespace juce

using qo::test::parameterNamed;
using qo::test::TempHome;
using qo::test::X11Screen;

namespace
{
constexpr double rate = 48000.0;
constexpr int block = 512;

// The editor's logical size at 100 %.
constexpr int designWidth = 640;
constexpr int designHeight = 496;

// The layout's units: the plate photographs' pixel grid at half resolution.
constexpr float layoutWidth = 801.0f;
constexpr float layoutHeight = 621.0f;

// A rectangle of the layout as [x1, y1, x2, y2].
struct LayoutBox
{
    float x1, y1, x2, y2;
};

// Where the editor draws live things over the photograph: taps and meter windows, the three
// knobs with their value texts below them, the sync and mix pills and the preset name.
constexpr std::array<LayoutBox, 9> liveAreas{{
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
constexpr StateBox powerBox{"power", {32, 572, 52, 596}};
constexpr StateBox pingpongBox{"pingpong", {348, 568, 452, 600}};
constexpr std::array<StateBox, 7> stateBoxes{{powerBox,
                                              pingpongBox,
                                              {"a", {536, 16, 564, 44}},
                                              {"b", {564, 16, 592, 44}},
                                              {"undo", {612, 20, 640, 44}},
                                              {"redo", {640, 20, 668, 44}},
                                              {"help", {708, 16, 736, 44}}}};

// The bypass veil: #3E6B5E at alpha 0.3 over the whole editor.
const juce::Colour scrimColour(0x4C3E6B5Eu);

juce::Rectangle<int> toWindow(const LayoutBox& box, juce::Rectangle<int> window)
{
    const auto sx = (float)window.getWidth() / layoutWidth;
    const auto sy = (float)window.getHeight() / layoutHeight;
    return juce::Rectangle<float>::leftTopRightBottom(box.x1 * sx, box.y1 * sy, box.x2 * sx, box.y2 * sy)
        .getSmallestIntegerContainer();
}

juce::Point<int> toWindow(float x, float y, juce::Rectangle<int> window)
{
    return {juce::roundToInt(x * (float)window.getWidth() / layoutWidth),
            juce::roundToInt(y * (float)window.getHeight() / layoutHeight)};
}

// Everything of a window that is not the bare photograph: live areas and state boxes, each grown
// by the few pixels over which resampling blends it into its surroundings, and the corner.
juce::RectangleList<int> notPhotograph(juce::Rectangle<int> window)
{
    juce::RectangleList<int> areas;
    for (const auto& area : liveAreas)
        areas.add(toWindow(area, window).expanded(3));
    for (const auto& box : stateBoxes)
        areas.add(toWindow(box.box, window).expanded(3));
    areas.add({window.getWidth() - 18, window.getHeight() - 18, 18, 18});
    return areas;
}

// Turns the host's event loop for a while. The plug-in's own JUCE copy hands its file
// descriptors (its message queue, which its timers post to, and its X connection) to the host
// through the IRunLoop of the editor's frame, so this drives the plug-in's timers and paints too.
void pump(int milliseconds)
{
    const auto end = juce::Time::getMillisecondCounter() + (juce::uint32)milliseconds;
    while (juce::Time::getMillisecondCounter() < end)
        if (!juce::dispatchNextMessageOnSystemQueue(true))
            juce::Thread::sleep(2);
}

// Pumps until `done` holds or the deadline passes; generous deadlines, so a slow machine only
// waits longer.
bool pumpUntil(const std::function<bool()>& done, int timeoutMs = 8000)
{
    const auto end = juce::Time::getMillisecondCounter() + (juce::uint32)timeoutMs;
    for (;;)
    {
        if (done())
            return true;
        if (juce::Time::getMillisecondCounter() > end)
            return false;
        pump(40);
    }
}

// A plate photograph scaled to a window by averaging the source area under each window pixel:
// a reference independent of the editor's own resampler, close enough for the tolerances below.
juce::Image areaAverage(const juce::Image& source, int width, int height)
{
    const int sw = source.getWidth(), sh = source.getHeight();
    const juce::Image::BitmapData in(source, juce::Image::BitmapData::readOnly);

    // Per output index, the source indices it covers and their weights.
    const auto footprint = [](int sourceLength, int outputLength)
    {
        std::vector<std::vector<std::pair<int, float>>> taps((size_t)outputLength);
        const auto ratio = (double)sourceLength / outputLength;
        for (int i = 0; i < outputLength; ++i)
        {
            const auto from = i * ratio, to = (i + 1) * ratio;
            for (int j = (int)from; j < std::min(sourceLength, (int)std::ceil(to)); ++j)
            {
                const auto weight = std::min(to, j + 1.0) - std::max(from, (double)j);
                if (weight > 0)
                    taps[(size_t)i].emplace_back(j, (float)(weight / ratio));
            }
        }
        return taps;
    };
    const auto columns = footprint(sw, width);
    const auto rows = footprint(sh, height);

    std::vector<float> horizontal((size_t)sh * (size_t)width * 3);
    for (int y = 0; y < sh; ++y)
        for (int x = 0; x < width; ++x)
        {
            float sum[3]{};
            for (const auto& [j, weight] : columns[(size_t)x])
            {
                const auto colour = in.getPixelColour(j, y);
                sum[0] += weight * colour.getRed();
                sum[1] += weight * colour.getGreen();
                sum[2] += weight * colour.getBlue();
            }
            std::copy(sum, sum + 3, horizontal.begin() + ((size_t)y * (size_t)width + (size_t)x) * 3);
        }

    juce::Image result(juce::Image::RGB, width, height, false);
    juce::Image::BitmapData out(result, juce::Image::BitmapData::writeOnly);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
        {
            float sum[3]{};
            for (const auto& [j, weight] : rows[(size_t)y])
                for (int c = 0; c < 3; ++c)
                    sum[c] += weight * horizontal[((size_t)j * (size_t)width + (size_t)x) * 3 + (size_t)c];
            const auto channel = [](float v)
            { return (juce::uint8)juce::jlimit(0, 255, juce::roundToInt(v)); };
            out.setPixelColour(x, y, juce::Colour(channel(sum[0]), channel(sum[1]), channel(sum[2])));
        }
    return result;
}

juce::Image veiled(const juce::Image& image)
{
    auto copy = image.createCopy();
    juce::Graphics g(copy);
    g.fillAll(scrimColour);
    return copy;
}

// How far a screen picture lies from a reference, per pixel the largest channel difference.
struct Difference
{
    double mean = 0;
    int p99 = 0;
    int pixels = 0;
};

std::ostream& operator<<(std::ostream& out, const Difference& d)
{
    return out << "mean " << d.mean << ", 99th percentile " << d.p99 << " over " << d.pixels << " pixels";
}

Difference difference(const juce::Image& screen, const juce::Image& reference, juce::Rectangle<int> area,
                      const juce::RectangleList<int>& excluded = {})
{
    Difference result;
    if (!screen.isValid() || screen.getBounds() != reference.getBounds())
    {
        result.mean = 255;
        result.p99 = 255;
        return result;
    }
    const juce::Image::BitmapData a(screen, juce::Image::BitmapData::readOnly);
    const juce::Image::BitmapData b(reference, juce::Image::BitmapData::readOnly);
    std::array<int, 256> histogram{};
    double sum = 0;
    area = area.getIntersection(screen.getBounds());
    for (int y = area.getY(); y < area.getBottom(); ++y)
        for (int x = area.getX(); x < area.getRight(); ++x)
        {
            if (excluded.containsPoint({x, y}))
                continue;
            const auto p = a.getPixelColour(x, y), q = b.getPixelColour(x, y);
            const auto d = std::max({std::abs(p.getRed() - q.getRed()), std::abs(p.getGreen() - q.getGreen()),
                                     std::abs(p.getBlue() - q.getBlue())});
            ++histogram[(size_t)d];
            sum += d;
            ++result.pixels;
        }
    if (result.pixels == 0)
        return result;
    result.mean = sum / result.pixels;
    for (int seen = 0; result.p99 < 255; ++result.p99)
        if ((seen += histogram[(size_t)result.p99]) >= result.pixels * 99 / 100)
            break;
    return result;
}

// The tolerance of a screen picture against the area-averaged photograph. The editor resamples
// with a sharper filter than the reference's box, so single pixels on fine print differ a lot;
// a soft (stretched) picture, another plate, a shift or a missing background do not pass.
bool matches(const Difference& d)
{
    return d.pixels > 0 && d.mean < 6.0 && d.p99 < 40;
}

juce::Image loadPlate(const char* name)
{
    return juce::ImageFileFormat::loadFrom(juce::File(QO_ASSETS_DIR).getChildFile(name));
}

// The editor's window as the screen shows it, saved for a reviewer as <name>.png.
void saveShot(const juce::Image& image, const juce::String& name)
{
    const auto folder = juce::File(QO_SHOT_DIR);
    folder.createDirectory();
    const auto file = folder.getChildFile(name + ".png");
    file.deleteFile();
    juce::FileOutputStream out(file);
    juce::PNGImageFormat().writeImageToStream(image, out);
}

class EditorWindow : public testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(screen.isUsable()) << "needs an X display with XTest (CTest runs this under xvfb-run)";
        // The pointer rests off every window, so no tooltip shows while nothing is clicked.
        parkPointer();
    }

    std::unique_ptr<juce::AudioPluginInstance> load()
    {
        juce::String error;
        auto instance = host.loadVst3(juce::File(QO_VST3_BUNDLE), rate, block, error);
        EXPECT_NE(instance, nullptr) << error;
        return instance;
    }

    // The instance's editor in a top-level window of its own, shown and mapped.
    std::unique_ptr<juce::AudioProcessorEditor> open(juce::AudioPluginInstance& instance,
                                                     juce::Point<int> at = {40, 40})
    {
        std::unique_ptr<juce::AudioProcessorEditor> editor(instance.createEditorIfNeeded());
        EXPECT_NE(editor, nullptr);
        if (editor == nullptr)
            return editor;
        editor->setTopLeftPosition(at);
        editor->addToDesktop(juce::ComponentPeer::windowAppearsOnTaskbar);
        editor->setVisible(true);
        pumpUntil([&] { return !windowArea(*editor).isEmpty(); });
        return editor;
    }

    // The editor's window on the screen, from the X server's own idea of where it lies.
    juce::Rectangle<int> windowArea(juce::Component& editor) const
    {
        auto* peer = editor.getPeer();
        if (peer == nullptr || !editor.isShowing())
            return {};
        return juce::Rectangle<int>(editor.getWidth(), editor.getHeight())
            .withPosition(screen.originOf(peer->getNativeHandle()));
    }

    juce::Image grabWindow(juce::Component& editor) const { return screen.grab(windowArea(editor)); }

    void parkPointer() const
    {
        const auto bounds = screen.bounds();
        screen.moveTo({bounds.getRight() - 2, bounds.getBottom() - 2});
    }

    // Presses at a window point, lets the plug-in see the press, and releases.
    void click(juce::Component& editor, juce::Point<int> windowPoint)
    {
        const auto at = windowArea(editor).getPosition() + windowPoint;
        screen.moveTo(at);
        pump(100);
        screen.press();
        pump(100);
        screen.release();
        pump(100);
    }

    juce::File uiScaleFile() const { return home.appData().getChildFile("Qo Audio/QoDelay/ui-scale.txt"); }

    juce::File logFile() const
    {
        return home.appData().getChildFile("Qo Audio/diag/QoDelay-" + juce::String((int)getpid()) + ".log");
    }

    // Declared first: the instances and editors, which write into it, go before it.
    TempHome home;
    X11Screen screen;
    qo::tools::host::PluginHost host;
};
} // namespace

TEST_F(EditorWindow, OpensInARealWindowAndPaints)
{
    auto instance = load();
    ASSERT_NE(instance, nullptr);
    auto editor = open(*instance);
    ASSERT_NE(editor, nullptr);
    ASSERT_FALSE(windowArea(*editor).isEmpty());

    // Painted: many colours, not an empty or black window.
    juce::Image shot;
    const auto painted = pumpUntil(
        [&]
        {
            shot = grabWindow(*editor);
            std::set<juce::uint32> colours;
            for (int y = 0; y < shot.getHeight(); y += 3)
                for (int x = 0; x < shot.getWidth(); x += 3)
                    colours.insert(shot.getPixelAt(x, y).getARGB());
            return colours.size() > 50;
        });
    saveShot(shot, "opened");
    EXPECT_TRUE(painted);
}

namespace
{
// The knobs' centres and value texts, the sync pill and the mix pill in layout units.
constexpr float knobY = 436.0f;
constexpr float timeX = 205.5f, feedbackX = 335.5f, toneX = 465.5f;
constexpr float valueY = 506.0f;

class EditorControlsWindow : public EditorWindow
{
protected:
    void SetUp() override
    {
        EditorWindow::SetUp();
        instance = load();
        ASSERT_NE(instance, nullptr);
        editor = open(*instance);
        ASSERT_NE(editor, nullptr);
        area = windowArea(*editor);
        ASSERT_FALSE(area.isEmpty());
        pump(300);
    }

    void TearDown() override
    {
        screen.keyUp("Shift_L");
        parkPointer();
        editor.reset();
        instance.reset();
    }

    juce::Point<int> at(float x, float y) const { return area.getPosition() + toWindow(x, y, area); }

    // Presses, moves in small steps as a hand does, releases.
    void dragBy(juce::Point<int> from, juce::Point<int> by)
    {
        screen.moveTo(from);
        pump(60);
        screen.press();
        pump(60);
        const int steps = std::max(1, std::max(std::abs(by.x), std::abs(by.y)) / 5);
        for (int i = 1; i <= steps; ++i)
        {
            screen.moveTo(from + juce::Point<int>(by.x * i / steps, by.y * i / steps));
            pump(15);
        }
        screen.release();
        pump(100);
    }

    void clickAt(juce::Point<int> where)
    {
        screen.moveTo(where);
        pump(60);
        screen.press();
        pump(40);
        screen.release();
        pump(60);
    }

    float value(const char* name) { return parameterNamed(*instance, name)->getValue(); }
    void setValue(const char* name, float normalised)
    {
        parameterNamed(*instance, name)->setValueNotifyingHost(normalised);
        pump(100);
    }

    std::unique_ptr<juce::AudioPluginInstance> instance;
    std::unique_ptr<juce::AudioProcessorEditor> editor;
    juce::Rectangle<int> area;
};
} // namespace

TEST_F(EditorControlsWindow, ShowsTheDefaultValuesOnThePhotograph)
{
    const auto shot = grabWindow(*editor);
    saveShot(shot, "controls-defaults");
    // Each value text is dark print in its strip under the knob (and in the pills).
    for (const auto& [x, y] : std::vector<std::pair<float, float>>{
             {timeX, valueY}, {feedbackX, valueY}, {toneX, valueY}, {588.0f, 440.5f}, {737.0f, 588.5f}})
    {
        const auto strip = toWindow(LayoutBox{x - 30, y - 12, x + 30, y + 4}, area.withZeroOrigin());
        int dark = 0;
        for (int py = strip.getY(); py < strip.getBottom(); ++py)
            for (int px = strip.getX(); px < strip.getRight(); ++px)
                dark += shot.getPixelAt(px, py).getBrightness() < 0.55f ? 1 : 0;
        EXPECT_GT(dark, 10) << "no text at " << x << ", " << y;
    }
}

TEST_F(EditorControlsWindow, KnobDragsMoveTheHostsParameter)
{
    setValue("Time", 0.0f);
    dragBy(at(timeX, knobY), {0, -85});
    EXPECT_NEAR(value("Time"), 0.5f, 0.03f);

    setValue("Time", 0.0f);
    screen.keyDown("Shift_L");
    pump(50);
    dragBy(at(timeX, knobY), {0, -85});
    screen.keyUp("Shift_L");
    pump(50);
    EXPECT_LT(value("Time"), 0.1f);

    setValue("Time", 0.9f);
    clickAt(at(timeX, knobY));
    clickAt(at(timeX, knobY));
    pump(200);
    EXPECT_NEAR(value("Time"), parameterNamed(*instance, "Time")->getDefaultValue(), 0.001f);
    saveShot(grabWindow(*editor), "controls-time-default");
}

TEST_F(EditorControlsWindow, TypedToneValueReachesTheHost)
{
    clickAt(at(toneX, valueY - 4.0f));
    pump(700);
    screen.keyDown("Control_L");
    screen.type("a");
    screen.keyUp("Control_L");
    screen.type("2,5k");
    screen.keyDown("Return");
    screen.keyUp("Return");
    pumpUntil([&] { return parameterNamed(*instance, "Tone")->getCurrentValueAsText().contains("2.5"); },
              3000);
    EXPECT_EQ(parameterNamed(*instance, "Tone")->getCurrentValueAsText(), "2.5 kHz");
}

TEST_F(EditorControlsWindow, SyncListPicksANoteValueAndAClickElsewhereCloses)
{
    const auto before = grabWindow(*editor);
    clickAt(at(595.0f, knobY));
    pump(200);
    const auto opened = grabWindow(*editor);
    saveShot(opened, "controls-sync-list");
    // The list covers the taps window above the pill: (429, 5, 120, 328) of the 640 × 496 root.
    const auto scale = (float)area.getWidth() / 640.0f;
    const auto list = juce::Rectangle<float>(429.0f, 5.0f, 120.0f, 328.0f) * scale;
    const auto listInside = list.reduced(12.0f * scale).getSmallestIntegerContainer();
    EXPECT_GT(difference(opened, before, listInside).mean, 10.0);

    // Row of "1/8." (index 8 of the note values).
    const int row = 8;
    const auto rowPoint = juce::Point<float>(470.0f, 5.0f + 8.0f + 24.0f * row + 12.0f) * scale;
    screen.moveTo(area.getPosition() + rowPoint.roundToInt());
    pump(150);
    saveShot(grabWindow(*editor), "controls-sync-hover");
    screen.press();
    pump(150);
    saveShot(grabWindow(*editor), "controls-sync-pressed");
    screen.release();
    pump(200);
    EXPECT_EQ(parameterNamed(*instance, "Sync")->getCurrentValueAsText(), "1/8.");

    // Open again, then press on the photograph away from the list: it closes, nothing changes.
    const auto reference = grabWindow(*editor);
    clickAt(at(595.0f, knobY));
    pump(200);
    clickAt(at(120.0f, 590.0f));
    pump(200);
    const auto closed = grabWindow(*editor);
    saveShot(closed, "controls-sync-closed");
    EXPECT_LT(difference(closed, reference, listInside).mean, 3.0);
    EXPECT_EQ(parameterNamed(*instance, "Sync")->getCurrentValueAsText(), "1/8.");
}

TEST_F(EditorControlsWindow, PingPongClickLightsItsBoxAndHoverShowsATip)
{
    const auto boxArea = toWindow(pingpongBox.box, area.withZeroOrigin()).reduced(4);
    const auto before = grabWindow(*editor);
    clickAt(at(400.0f, 584.0f));
    EXPECT_TRUE(pumpUntil([&] { return value("Ping-Pong") > 0.5f; }));
    pump(200);
    const auto lit = grabWindow(*editor);
    saveShot(lit, "controls-pingpong-on");
    EXPECT_GT(difference(lit, before, boxArea).mean, 3.0);

    // Rest on the feedback knob: the tip appears below it after the show delay.
    screen.moveTo(at(feedbackX, knobY));
    pump(600);
    const auto tipped = grabWindow(*editor);
    saveShot(tipped, "controls-tooltip");
    const auto below = toWindow(LayoutBox{feedbackX - 60, 500, feedbackX + 60, 560}, area.withZeroOrigin());
    EXPECT_GT(difference(tipped, lit, below).mean, 3.0);
}
