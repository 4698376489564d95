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

// The live windows: the echo pattern and the in/out meters, driven by a host's parameter
// changes and audio as a DAW drives them.
namespace
{
constexpr LayoutBox tapsWindow{24, 66, 676, 306};
// The meter bars and the clip boxes at their tops.
constexpr LayoutBox inBar{707, 88, 717, 272};
constexpr LayoutBox outBar{751, 88, 761, 272};

// A tempo for the plug-in to read, as a host's transport gives it.
class TempoPlayHead : public juce::AudioPlayHead
{
public:
    juce::Optional<PositionInfo> getPosition() const override
    {
        PositionInfo info;
        info.setBpm(bpm);
        info.setIsPlaying(true);
        return info;
    }

    double bpm = 120.0;
};

// The screen point of a bar at dB level db (bars span -60 … 0 dB bottom to top).
juce::Point<int> barPoint(const LayoutBox& bar, float db, juce::Rectangle<int> window)
{
    const auto y = bar.y2 - (db + 60.0f) / 60.0f * (bar.y2 - bar.y1);
    return toWindow((bar.x1 + bar.x2) / 2.0f, y, window);
}

bool near(juce::Colour a, juce::Colour b, int tolerance = 6)
{
    return std::abs(a.getRed() - b.getRed()) <= tolerance &&
           std::abs(a.getGreen() - b.getGreen()) <= tolerance &&
           std::abs(a.getBlue() - b.getBlue()) <= tolerance;
}

const juce::Colour meterColour(0xFF7EC4AC), meterMid(0xFFD7B48C), meterHot(0xFFD08150),
    clipColour(0xFFD25C55);

// The level of a bar's top as the screen shows it, in dB: the highest pixel of the bar's centre
// column in one of the three zone colours; -100 when none is.
float shownLevelDb(const juce::Image& shot, const LayoutBox& bar, juce::Rectangle<int> window)
{
    const auto top = toWindow((bar.x1 + bar.x2) / 2.0f, bar.y1, window);
    const auto bottom = toWindow((bar.x1 + bar.x2) / 2.0f, bar.y2, window);
    for (int y = top.y + 4; y < bottom.y; ++y)
    {
        const auto colour = shot.getPixelAt(top.x, y);
        if (near(colour, meterColour) || near(colour, meterMid) || near(colour, meterHot))
            return -60.0f + 60.0f * (float)(bottom.y - y) / (float)(bottom.y - top.y);
    }
    return -100.0f;
}

class EditorLiveWindows : public EditorWindow
{
protected:
    void SetUp() override
    {
        EditorWindow::SetUp();
        instance = load();
        ASSERT_NE(instance, nullptr);
        instance->setPlayHead(&playHead);
        instance->prepareToPlay(rate, block);
        // Dry only: the output meter then reads what the input meter reads.
        qo::test::setText(*instance, "Mix", "0");
        editor = open(*instance);
        ASSERT_NE(editor, nullptr);
        window = juce::Rectangle<int>(designWidth, designHeight);
        // The first paints and the editor's timers under way.
        pump(500);
    }

    void TearDown() override
    {
        editor.reset();
        if (instance != nullptr)
            instance->releaseResources();
    }

    // Plays a signal in real time for a while, or until `done` holds (checked every block): blocks
    // as their time comes, the editor's loop turning in between. The host's transport runs, so
    // parameter changes reach the plug-in with the blocks, as in a playing DAW.
    bool play(int milliseconds, const std::function<float(int)>& signal,
              const std::function<bool()>& done = {})
    {
        juce::AudioBuffer<float> buffer(2, block);
        juce::MidiBuffer midi;
        const auto now = [] { return juce::Time::getMillisecondCounterHiRes(); };
        const auto end = now() + milliseconds;
        for (auto due = now(); now() < end;)
        {
            for (int i = 0; i < block; ++i)
                buffer.setSample(0, i, signal(sample++));
            buffer.copyFrom(1, 0, buffer, 0, 0, block);
            instance->processBlock(buffer, midi);
            // Everything pending is handled even when the blocks run late; a late block moves the
            // schedule on rather than starving the editor to catch up.
            due = std::max(due + 1000.0 * block / rate, now());
            for (bool pending = true; pending || now() < due;)
                if (!(pending = juce::dispatchNextMessageOnSystemQueue(true)) && now() < due)
                    juce::Thread::sleep(1);
            if (done && done())
                return true;
        }
        return false;
    }

    static std::function<float(int)> sine(float db)
    {
        const auto amplitude = std::pow(10.0f, db / 20.0f);
        return [amplitude](int n) {
            return amplitude * std::sin(juce::MathConstants<float>::twoPi * 1000.0f * (float)n / (float)rate);
        };
    }

    static std::function<float(int)> square(float amplitude)
    {
        return [amplitude](int n) { return (n / 24) % 2 == 0 ? amplitude : -amplitude; };
    }

    juce::Image shot() const { return grabWindow(*editor); }

    TempoPlayHead playHead;
    std::unique_ptr<juce::AudioPluginInstance> instance;
    std::unique_ptr<juce::AudioProcessorEditor> editor;
    juce::Rectangle<int> window;
    int sample = 0;
};
} // namespace

TEST_F(EditorLiveWindows, AHostFeedbackChangeRedrawsTheEchoesAndATempoChangeDoesNot)
{
    const auto area = toWindow(tapsWindow, window);
    const auto tapsNow = [&] { return screen.grab(area + windowArea(*editor).getPosition()); };
    const auto silence = sine(-200.0f);

    // The view draws note values at its own display tempo: a host tempo change leaves it alone,
    // while the delay itself follows the tempo.
    qo::test::setText(*instance, "Sync", "1/4");
    play(400, silence);
    const auto synced = tapsNow();
    playHead.bpm = 90.0;
    play(400, silence);
    EXPECT_EQ(difference(tapsNow(), synced, synced.getBounds()).p99, 0) << "the tempo moved the echoes";

    qo::test::setText(*instance, "Sync", "off");
    play(400, silence);
    saveShot(tapsNow(), "taps-feedback-35");
    // Each change of "feedback" from the host shows on the screen; how soon is printed.
    for (const auto* value : {"80", "20", "60"})
    {
        const auto before = tapsNow();
        const auto start = juce::Time::getMillisecondCounterHiRes();
        qo::test::setText(*instance, "Feedback", value);
        juce::Image after;
        const auto redrawn = play(8000, silence,
                                  [&]
                                  {
                                      after = tapsNow();
                                      return difference(after, before, before.getBounds()).mean > 0.5;
                                  });
        const auto latency = juce::Time::getMillisecondCounterHiRes() - start;
        saveShot(after, juce::String("taps-feedback-") + value);
        std::printf("feedback %s %% on the screen after %.0f ms\n", value, latency);
        EXPECT_TRUE(redrawn) << value;
    }
}

TEST_F(EditorLiveWindows, MetersShowTheLevelInTheColourOfItsZone)
{
    // A sine at -12 dBFS has an RMS of -15 dB: the bars reach -15 dB in the middle zone.
    play(1500, sine(-12.0f));
    auto picture = shot();
    saveShot(picture, "meters-sine-12");
    for (const auto* bar : {&inBar, &outBar})
    {
        EXPECT_NEAR(shownLevelDb(picture, *bar, window), -15.0f, 1.5f);
        EXPECT_TRUE(
            near(picture.getPixelAt(barPoint(*bar, -16.5f, window).x, barPoint(*bar, -16.5f, window).y),
                 meterMid));
        EXPECT_TRUE(
            near(picture.getPixelAt(barPoint(*bar, -30.0f, window).x, barPoint(*bar, -30.0f, window).y),
                 meterColour));
    }

    // A -3 dBFS square (RMS -3 dB) reaches the hot zone above -6 dB.
    play(1500, square(std::pow(10.0f, -3.0f / 20.0f)));
    picture = shot();
    saveShot(picture, "meters-square-3");
    for (const auto* bar : {&inBar, &outBar})
    {
        EXPECT_NEAR(shownLevelDb(picture, *bar, window), -3.0f, 1.5f);
        const auto hot = barPoint(*bar, -4.5f, window);
        EXPECT_TRUE(near(picture.getPixelAt(hot.x, hot.y), meterHot));
    }

    // Silence: the bars fall at 24 dB/s.
    const auto stopped = juce::Time::getMillisecondCounterHiRes();
    pump(300);
    const auto first = shownLevelDb(shot(), inBar, window);
    const auto firstAt = juce::Time::getMillisecondCounterHiRes();
    pump(700);
    const auto second = shownLevelDb(shot(), inBar, window);
    const auto fall =
        (first - second) / (float)((juce::Time::getMillisecondCounterHiRes() - firstAt) / 1000.0);
    std::printf("RMS bar fell at %.1f dB/s (%.0f ms after the audio stopped)\n", fall, firstAt - stopped);
    EXPECT_NEAR(fall, 24.0f, 6.0f);
}

TEST_F(EditorLiveWindows, TheHoldLineStaysOneAndAHalfSecondsAndAClipLightsUntilClicked)
{
    // How far the screen at a bar point lies from the bare glass, in the pixel row that differs
    // most within one pixel of it (the line is about one pixel thick).
    const auto offGlass = [&](const juce::Image& picture, const juce::Image& bare, juce::Point<int> at)
    {
        int most = 0;
        for (int dy = -1; dy <= 1; ++dy)
        {
            const auto p = picture.getPixelAt(at.x, at.y + dy), q = bare.getPixelAt(at.x, at.y + dy);
            most = std::max({most, std::abs(p.getRed() - q.getRed()), std::abs(p.getGreen() - q.getGreen()),
                             std::abs(p.getBlue() - q.getBlue())});
        }
        return most;
    };

    // A -12 dB square: the hold line sits at -12 dB. About a second after the audio stops it is
    // still there, above the falling bar; by 2.6 s it has fallen by 30 dB and more.
    play(400, square(std::pow(10.0f, -12.0f / 20.0f)));
    const auto holdPoint = barPoint(inBar, -12.0f, window);
    pump(1000);
    const auto held = shot();
    pump(1600);
    const auto fallen = shot();
    pump(2500);
    const auto bare = shot();
    saveShot(held, "meters-hold-held");
    saveShot(fallen, "meters-hold-fallen");
    EXPECT_GT(offGlass(held, bare, holdPoint), 30);
    EXPECT_LT(offGlass(fallen, bare, holdPoint), 4);

    // Over full scale (a burst peaking at 1.2): the clip box lights and stays until a click on
    // the meters.
    const auto clipPoint = toWindow(712.0f, 90.0f, window);
    play(300, square(1.2f));
    EXPECT_TRUE(
        pumpUntil([&] { return near(shot().getPixelAt(clipPoint.x, clipPoint.y), clipColour); }, 3000));
    pump(2000);
    auto picture = shot();
    saveShot(picture, "meters-clip");
    EXPECT_TRUE(near(picture.getPixelAt(clipPoint.x, clipPoint.y), clipColour));
    click(*editor, toWindow(733.0f, 200.0f, window));
    pump(200);
    picture = shot();
    saveShot(picture, "meters-clip-cleared");
    EXPECT_FALSE(near(picture.getPixelAt(clipPoint.x, clipPoint.y), clipColour));
}
