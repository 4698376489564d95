// The built VST3's editor in a real top-level window on an X display, loaded
// through JUCE's VST3 hosting as a DAW loads it: what the screen shows is read
// back from the X server, and clicks and drags arrive through XTest, so they
// take the same road as a user's mouse. Runs on a display with a window manager
// (CTest starts Xvfb and openbox; see EditorWindowTests.cmake).

#include "tests/diag/LogLines.h"
#include "tests/support/HostedParameters.h"
#include "tests/support/MessageLoop.h"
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

using qo::test::parameterNamed;
using qo::test::pumpMessages;
using qo::test::pumpUntil;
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

// Where the editor draws live things over the photograph: taps and meter
// windows, the three knobs with their value texts below them, the sync and mix
// pills and the preset name.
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

// Everything of a window that is not the bare photograph: live areas and state
// boxes, each grown by the few pixels over which resampling blends it into its
// surroundings, and the corner.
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

// A plate photograph scaled to a window by averaging the source area under each
// window pixel: a reference independent of the editor's own resampler, close
// enough for the tolerances below.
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

// How far a screen picture lies from a reference, per pixel the largest channel
// difference.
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

// The tolerance of a screen picture against the area-averaged photograph. The
// editor resamples with a sharper filter than the reference's box: a sharp
// picture at the window's size lies within a mean of about 0.4 and a 99th
// percentile of about 6 of it. A picture stretched from another size, as the
// editor shows while it is being resized, reaches 15 and more at the 99th
// percentile, and another plate, a shift, a veil or a missing background much
// more.
bool matches(const Difference& d)
{
    return d.pixels > 0 && d.mean < 1.5 && d.p99 <= 10;
}

juce::Image loadPlate(const char* name)
{
    return juce::ImageFileFormat::loadFrom(juce::File(QO_ASSETS_DIR).getChildFile(name));
}

// The editor's window as the screen shows it, saved for a reviewer as
// <name>.png.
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
        // The pointer rests off every window, so no tooltip shows while nothing is
        // clicked.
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

    // The editor's window on the screen, from the X server's own idea of where it
    // lies.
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
        pumpMessages(100);
        screen.press();
        pumpMessages(100);
        screen.release();
        pumpMessages(100);
    }

    juce::File uiScaleFile() const { return home.appData().getChildFile("Qo Audio/QoDelay/ui-scale.txt"); }

    juce::File logFile() const
    {
        return home.appData().getChildFile("Qo Audio/diag/QoDelay-" + juce::String((int)getpid()) + ".log");
    }

    // Declared first: the instances and editors, which write into it, go before
    // it.
    TempHome home;
    X11Screen screen;
    qo::tools::host::PluginHost host;
};
// The plate photograph under a window of the given size, as the editor should
// show it.
struct Plates
{
    juce::Image unlit, lit; // plate0: bypassed, every button dark; plate1:
                            // running, every button lit

    static const Plates& resampledTo(int width, int height)
    {
        static std::map<std::pair<int, int>, Plates> cache;
        auto& plates = cache[{width, height}];
        if (!plates.unlit.isValid())
        {
            static const auto plate0 = loadPlate("plate0.jpg"), plate1 = loadPlate("plate1.jpg");
            plates.unlit = areaAverage(plate0, width, height);
            plates.lit = areaAverage(plate1, width, height);
        }
        return plates;
    }
};

// The inside of a state box, away from its edges, where resampling blends it
// with its surroundings.
juce::Rectangle<int> insideOf(const StateBox& box, juce::Rectangle<int> window)
{
    return toWindow(box.box, window).reduced(3);
}

// Whether the screen shows a state box lit (plate1) rather than unlit (plate0).
testing::AssertionResult showsBox(const juce::Image& shot, const StateBox& box, bool lit, bool veil = false)
{
    const auto window = shot.getBounds();
    const auto& plates = Plates::resampledTo(window.getWidth(), window.getHeight());
    const auto unlit = veil ? veiled(plates.unlit) : plates.unlit;
    const auto litPlate = veil ? veiled(plates.lit) : plates.lit;
    const auto inside = insideOf(box, window);
    const auto toUnlit = difference(shot, unlit, inside), toLit = difference(shot, litPlate, inside);
    const auto& wanted = lit ? toLit : toUnlit;
    const auto& other = lit ? toUnlit : toLit;
    // Inside a small box the reference's blur costs more (fine print: a mean up
    // to about 9), while the plates differ there by a mean of 20 and more.
    if (wanted.mean < 12 && wanted.mean * 2 < other.mean)
        return testing::AssertionSuccess();
    return testing::AssertionFailure()
           << box.id << " should show " << (lit ? "plate1 (lit)" : "plate0 (unlit)") << ": to plate0 "
           << toUnlit << "; to plate1 " << toLit;
}

// The bare photograph outside the live areas and state boxes.
Difference fromPhotograph(const juce::Image& shot, bool veil = false)
{
    const auto& plates = Plates::resampledTo(shot.getWidth(), shot.getHeight());
    return difference(shot, veil ? veiled(plates.unlit) : plates.unlit, shot.getBounds(),
                      notPhotograph(shot.getBounds()));
}

// ui-scale.txt before the editor opens (none: no file) and the window it must
// open.
struct OpeningScale
{
    const char* fileText;
    int width, height;
};

void PrintTo(const OpeningScale& scale, std::ostream* out)
{
    *out << "ui-scale.txt " << (scale.fileText == nullptr ? "absent" : scale.fileText) << " -> "
         << scale.width << "x" << scale.height;
}

class EditorWindowOpening : public EditorWindow, public testing::WithParamInterface<OpeningScale>
{
};
} // namespace

TEST_P(EditorWindowOpening, OpensAtTheRememberedScaleShowingThePhotograph)
{
    const auto scale = GetParam();
    if (scale.fileText != nullptr)
    {
        ASSERT_TRUE(uiScaleFile().getParentDirectory().createDirectory());
        ASSERT_TRUE(uiScaleFile().replaceWithText(scale.fileText));
    }
    auto instance = load();
    ASSERT_NE(instance, nullptr);
    auto editor = open(*instance);
    ASSERT_NE(editor, nullptr);

    juce::Image shot;
    Difference d;
    pumpUntil(
        [&]
        {
            shot = grabWindow(*editor);
            d = fromPhotograph(shot);
            return shot.getWidth() == scale.width && shot.getHeight() == scale.height && matches(d);
        });
    saveShot(shot, juce::String("open-") + (scale.fileText == nullptr ? "nofile" : scale.fileText) + "-" +
                       juce::String(scale.width) + "x" + juce::String(scale.height));
    EXPECT_EQ(editor->getWidth(), scale.width);
    EXPECT_EQ(editor->getHeight(), scale.height);
    EXPECT_TRUE(matches(d)) << d;
}

INSTANTIATE_TEST_SUITE_P(UiScaleFile, EditorWindowOpening,
                         testing::Values(OpeningScale{nullptr, 640, 496}, OpeningScale{"1.5", 960, 744},
                                         OpeningScale{"0.74", 480, 372}, OpeningScale{"3", 640, 496}));

TEST_F(EditorWindow, ButtonsLitAtOpenAreThePowerOfTheRunningEffectAndTheActiveSlotA)
{
    auto instance = load();
    ASSERT_NE(instance, nullptr);
    auto editor = open(*instance);
    ASSERT_NE(editor, nullptr);

    const auto litAtOpen = [](const StateBox& box)
    { return juce::String(box.id) == "power" || juce::String(box.id) == "a"; };
    juce::Image shot;
    pumpUntil(
        [&]
        {
            shot = grabWindow(*editor);
            return std::all_of(stateBoxes.begin(), stateBoxes.end(),
                               [&](const StateBox& box)
                               { return (bool)showsBox(shot, box, litAtOpen(box)); });
        });
    saveShot(shot, "state-at-open");
    for (const auto& box : stateBoxes)
        EXPECT_TRUE(showsBox(shot, box, litAtOpen(box)));
}

TEST_F(EditorWindow, HostSwitchesShowOnThePanelAndThePowerButtonClicksThroughTheBypassVeil)
{
    auto instance = load();
    ASSERT_NE(instance, nullptr);
    auto* bypass = parameterNamed(*instance, "Bypass");
    auto* pingpong = parameterNamed(*instance, "Ping-Pong");
    ASSERT_NE(bypass, nullptr);
    ASSERT_NE(pingpong, nullptr);
    auto editor = open(*instance);
    ASSERT_NE(editor, nullptr);

    // The effect runs: the power button is lit.
    juce::Image shot;
    pumpUntil(
        [&]
        {
            shot = grabWindow(*editor);
            return showsBox(shot, powerBox, true);
        });
    saveShot(shot, "state-running");
    EXPECT_TRUE(showsBox(shot, powerBox, true));

    // Ping-pong from the host lights its switch.
    pingpong->setValueNotifyingHost(1.0f);
    pumpUntil(
        [&]
        {
            shot = grabWindow(*editor);
            return showsBox(shot, pingpongBox, true);
        });
    saveShot(shot, "state-pingpong");
    EXPECT_TRUE(showsBox(shot, pingpongBox, true));

    // Bypass from the host: the whole panel is veiled and the power button goes
    // dark beneath.
    bypass->setValueNotifyingHost(1.0f);
    Difference veiledPanel;
    pumpUntil(
        [&]
        {
            shot = grabWindow(*editor);
            veiledPanel = fromPhotograph(shot, true);
            return matches(veiledPanel) && showsBox(shot, powerBox, false, true);
        });
    saveShot(shot, "state-bypassed");
    EXPECT_TRUE(matches(veiledPanel)) << veiledPanel;
    EXPECT_TRUE(showsBox(shot, powerBox, false, true));

    // A real click on the power button, through the veil, turns bypass off in the
    // host.
    const auto window = juce::Rectangle<int>(editor->getWidth(), editor->getHeight());
    click(*editor, toWindow(42, 584, window));
    parkPointer();
    EXPECT_TRUE(pumpUntil([&] { return bypass->getValue() < 0.5f; })) << "Bypass is still on in the host";
    pumpUntil(
        [&]
        {
            shot = grabWindow(*editor);
            return matches(fromPhotograph(shot)) && showsBox(shot, powerBox, true);
        });
    saveShot(shot, "state-power-clicked");
    EXPECT_TRUE(matches(fromPhotograph(shot))) << fromPhotograph(shot);
    EXPECT_TRUE(showsBox(shot, powerBox, true));
}

TEST_F(EditorWindow, CornerDragResizesAtFixedAspectSharpensAndRemembersTheScale)
{
    auto instance = load();
    ASSERT_NE(instance, nullptr);
    auto editor = open(*instance);
    ASSERT_NE(editor, nullptr);
    ASSERT_TRUE(pumpUntil([&] { return matches(fromPhotograph(grabWindow(*editor))); }));
    ASSERT_EQ(editor->getWidth(), designWidth);

    // Press inside the corner's 16 × 16 area and drag by a quarter of the size,
    // in steps, as a hand does.
    const auto origin = windowArea(*editor).getPosition();
    const auto start = origin + juce::Point<int>(designWidth - 10, designHeight - 10);
    const juce::Point<int> by(160, 124);
    screen.moveTo(start);
    pumpMessages(100);
    screen.press();
    pumpMessages(100);
    constexpr int steps = 8;
    for (int i = 1; i <= steps; ++i)
    {
        screen.moveTo(start + by * i / steps);
        pumpMessages(60);
    }
    saveShot(grabWindow(*editor), "resize-dragging");
    screen.release();
    pumpMessages(50);
    saveShot(grabWindow(*editor), "resize-released");
    parkPointer();

    // The host's window follows the plug-in's resize request as its messages arrive.
    pumpUntil([&] { return std::abs(editor->getWidth() - (designWidth + by.x)) <= 8; }, 3000);
    const auto width = editor->getWidth(), height = editor->getHeight();
    EXPECT_NEAR(width, designWidth + by.x, 8);
    // The aspect stays 640:496, up to the rounding of one side.
    EXPECT_NEAR(height, width * designHeight / (double)designWidth, 1.0);

    // The picture is rebuilt sharp at the new size soon after the drag stops.
    juce::Image shot;
    Difference d;
    pumpUntil(
        [&]
        {
            shot = grabWindow(*editor);
            d = fromPhotograph(shot);
            return matches(d);
        },
        3000);
    saveShot(shot, "resize-settled");
    EXPECT_EQ(shot.getWidth(), width);
    EXPECT_TRUE(matches(d)) << d;

    // And the new scale is remembered for the next editor.
    const auto expected = juce::String(width / (double)designWidth, 4);
    EXPECT_TRUE(pumpUntil([&] { return uiScaleFile().loadFileAsString() == expected; }, 3000))
        << "ui-scale.txt holds \"" << uiScaleFile().loadFileAsString() << "\", not \"" << expected << "\"";
}

namespace
{
// The diagnostic log is the plug-in's, per process: it opens in the HOME of the
// test that first loaded the plug-in, which may be gone by now. The process
// still holds it open, so it is read through that descriptor.
juce::StringArray pluginLogLines()
{
    const auto name = "QoDelay-" + juce::String((int)getpid()) + ".log";
    for (const auto& entry : juce::File("/proc/self/fd").findChildFiles(juce::File::findFiles, false))
    {
        char target[4096]{};
        const auto length = readlink(entry.getFullPathName().toRawUTF8(), target, sizeof(target) - 1);
        if (length > 0 &&
            juce::String(target).upToFirstOccurrenceOf(" (deleted)", false, false).endsWith(name))
        {
            juce::StringArray lines;
            lines.addLines(entry.loadFileAsString());
            return lines;
        }
    }
    return {};
}

juce::StringArray editorLines(const juce::StringArray& lines, int from)
{
    juce::StringArray result;
    for (int i = from; i < lines.size(); ++i)
    {
        const auto message = lines[i].fromFirstOccurrenceOf("] ", false, false);
        if (message.startsWith("editor "))
            result.add(message);
    }
    return result;
}
} // namespace

TEST_F(EditorWindow, TwoEditorsOpenAndOneClosedLogTheirCounts)
{
    auto first = load(), second = load();
    ASSERT_NE(first, nullptr);
    ASSERT_NE(second, nullptr);
    const auto before = pluginLogLines().size();

    auto firstEditor = open(*first, {40, 40});
    auto secondEditor = open(*second, {720, 40});
    ASSERT_NE(firstEditor, nullptr);
    ASSERT_NE(secondEditor, nullptr);
    pumpUntil([&] { return matches(fromPhotograph(grabWindow(*secondEditor))); });
    saveShot(screen.grab(windowArea(*firstEditor).getUnion(windowArea(*secondEditor))), "two-editors");
    secondEditor.reset();

    const juce::StringArray expected{"editor OPEN  (now 1)", "editor OPEN  (now 2)", "editor CLOSE (now 1)"};
    juce::StringArray lines, logged;
    pumpUntil(
        [&]
        {
            lines = pluginLogLines();
            logged = editorLines(lines, before);
            return logged.size() >= expected.size();
        },
        3000);
    EXPECT_EQ(logged.joinIntoString(" | ").toStdString(), expected.joinIntoString(" | ").toStdString())
        << "in " << lines.size() << " log lines";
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
        pumpMessages(300);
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
        pumpMessages(60);
        screen.press();
        pumpMessages(60);
        const int steps = std::max(1, std::max(std::abs(by.x), std::abs(by.y)) / 5);
        for (int i = 1; i <= steps; ++i)
        {
            screen.moveTo(from + juce::Point<int>(by.x * i / steps, by.y * i / steps));
            pumpMessages(15);
        }
        screen.release();
        pumpMessages(100);
    }

    void clickAt(juce::Point<int> where)
    {
        screen.moveTo(where);
        pumpMessages(60);
        screen.press();
        pumpMessages(40);
        screen.release();
        pumpMessages(60);
    }

    float value(const char* name) { return parameterNamed(*instance, name)->getValue(); }
    void setValue(const char* name, float normalised)
    {
        parameterNamed(*instance, name)->setValueNotifyingHost(normalised);
        pumpMessages(100);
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

    // Each pointer, a light stroke on the cap from 5.8 to 23.8 layout units out, lies at the
    // angle of the host's value: brighter along that ray than along the rays beside and
    // opposite it. Each step takes the brightest of three pixels across the ray.
    const auto scale = (float)area.getWidth() / layoutWidth;
    const auto rayBrightness = [&](juce::Point<int> centre, double angle)
    {
        const juce::Point<float> along((float)std::sin(angle), (float)-std::cos(angle));
        const juce::Point<float> across(-along.y, along.x);
        float sum = 0.0f;
        int count = 0;
        for (float r = 8.0f; r <= 21.0f; r += 1.0f, ++count)
        {
            float brightest = 0.0f;
            for (const auto side : {-1.0f, 0.0f, 1.0f})
            {
                const auto at = centre.toFloat() + along * r * scale + across * side;
                brightest =
                    std::max(brightest,
                             shot.getPixelAt(juce::roundToInt(at.x), juce::roundToInt(at.y)).getBrightness());
            }
            sum += brightest;
        }
        return sum / (float)count;
    };
    for (const auto& [name, x] : std::vector<std::pair<const char*, float>>{
             {"Time", timeX}, {"Feedback", feedbackX}, {"Tone", toneX}})
    {
        const auto centre = toWindow(x, knobY, area.withZeroOrigin());
        const auto angle =
            1.25 * juce::MathConstants<double>::pi + 1.5 * juce::MathConstants<double>::pi * value(name);
        const auto along = rayBrightness(centre, angle);
        for (const auto off : {-0.25, 0.25, 1.0})
            EXPECT_GT(along, rayBrightness(centre, angle + off * juce::MathConstants<double>::pi) + 0.05f)
                << name << "'s pointer, against the ray " << off << " pi away";
    }
}

TEST_F(EditorControlsWindow, KnobDragsMoveTheHostsParameter)
{
    setValue("Time", 0.0f);
    dragBy(at(timeX, knobY), {0, -85});
    EXPECT_NEAR(value("Time"), 0.5f, 0.03f);

    setValue("Time", 0.0f);
    screen.keyDown("Shift_L");
    pumpMessages(50);
    dragBy(at(timeX, knobY), {0, -85});
    screen.keyUp("Shift_L");
    pumpMessages(50);
    EXPECT_LT(value("Time"), 0.1f);

    const auto defaultTime = parameterNamed(*instance, "Time")->getDefaultValue();
    setValue("Time", 0.9f);
    clickAt(at(timeX, knobY));
    clickAt(at(timeX, knobY));
    pumpMessages(200);
    EXPECT_NEAR(value("Time"), defaultTime, 0.001f);
    saveShot(grabWindow(*editor), "controls-time-default");

    setValue("Time", 0.9f);
    screen.keyDown("Alt_L");
    pumpMessages(50);
    clickAt(at(timeX, knobY));
    screen.keyUp("Alt_L");
    pumpMessages(100);
    EXPECT_NEAR(value("Time"), defaultTime, 0.001f) << "Alt-click";
}

TEST_F(EditorControlsWindow, OneUndoTakesBackOneDrag)
{
    dragBy(at(feedbackX, knobY), {0, -30});
    const auto afterFirst = value("Feedback");
    dragBy(at(feedbackX, knobY), {0, -40});
    const auto afterSecond = value("Feedback");
    ASSERT_GT(afterSecond, afterFirst + 0.1f);

    clickAt(at(626.0f, 32.0f)); // the photographed undo button
    EXPECT_TRUE(pumpUntil([&] { return std::abs(value("Feedback") - afterFirst) < 0.001f; }))
        << value("Feedback") << " after undo, " << afterFirst << " before the second drag";
    clickAt(at(654.0f, 32.0f)); // redo
    EXPECT_TRUE(pumpUntil([&] { return std::abs(value("Feedback") - afterSecond) < 0.001f; }));
}

TEST_F(EditorControlsWindow, TypedToneValueReachesTheHost)
{
    // The chip opens its text editor once no second click can follow: type when it shows. On a
    // loaded machine a click has once gone unanswered; another, well after it, opens the editor.
    const auto strip =
        toWindow(LayoutBox{toneX - 40, valueY - 14, toneX + 40, valueY + 6}, area.withZeroOrigin());
    const auto closed = grabWindow(*editor);
    bool opened = false;
    for (int attempt = 0; attempt < 3 && !opened; ++attempt)
    {
        clickAt(at(toneX, valueY - 4.0f));
        opened = pumpUntil([&] { return difference(grabWindow(*editor), closed, strip).mean > 1.0; }, 2500);
    }
    ASSERT_TRUE(opened);
    saveShot(grabWindow(*editor), "controls-tone-editing");
    pumpMessages(100);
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
    pumpMessages(200);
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
    pumpMessages(150);
    saveShot(grabWindow(*editor), "controls-sync-hover");
    screen.press();
    pumpMessages(150);
    saveShot(grabWindow(*editor), "controls-sync-pressed");
    screen.release();
    pumpMessages(200);
    EXPECT_EQ(parameterNamed(*instance, "Sync")->getCurrentValueAsText(), "1/8.");

    // Open again, then press on the photograph away from the list: it closes, nothing changes.
    const auto reference = grabWindow(*editor);
    clickAt(at(595.0f, knobY));
    pumpMessages(200);
    clickAt(at(120.0f, 590.0f));
    pumpMessages(200);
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
    pumpMessages(200);
    const auto lit = grabWindow(*editor);
    saveShot(lit, "controls-pingpong-on");
    EXPECT_GT(difference(lit, before, boxArea).mean, 3.0);

    // Rest on the feedback knob: the tip appears below it after the show delay.
    screen.moveTo(at(feedbackX, knobY));
    pumpMessages(600);
    const auto tipped = grabWindow(*editor);
    saveShot(tipped, "controls-tooltip");
    const auto below = toWindow(LayoutBox{feedbackX - 60, 500, feedbackX + 60, 560}, area.withZeroOrigin());
    EXPECT_GT(difference(tipped, lit, below).mean, 3.0);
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
        pumpMessages(500);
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
    pumpMessages(300);
    const auto first = shownLevelDb(shot(), inBar, window);
    const auto firstAt = juce::Time::getMillisecondCounterHiRes();
    pumpMessages(700);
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
    pumpMessages(1000);
    const auto held = shot();
    pumpMessages(1600);
    const auto fallen = shot();
    pumpMessages(2500);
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
    pumpMessages(2000);
    auto picture = shot();
    saveShot(picture, "meters-clip");
    EXPECT_TRUE(near(picture.getPixelAt(clipPoint.x, clipPoint.y), clipColour));
    click(*editor, toWindow(733.0f, 200.0f, window));
    pumpMessages(200);
    picture = shot();
    saveShot(picture, "meters-clip-cleared");
    EXPECT_FALSE(near(picture.getPixelAt(clipPoint.x, clipPoint.y), clipColour));
}

namespace
{
// The header on the photograph, used as a user uses it: clicks on the printed buttons, the
// settings menu in a window of its own, the preset panel.
class HeaderWindow : public EditorWindow
{
protected:
    void SetUp() override
    {
        EditorWindow::SetUp();
        instance = load();
        ASSERT_NE(instance, nullptr);
        editor = open(*instance);
        ASSERT_NE(editor, nullptr);
        // The editor paints its first frame, and the state boxes settle.
        pumpMessages(600);
    }

    void TearDown() override
    {
        parkPointer();
        editor.reset();
        instance.reset();
    }

    juce::Rectangle<int> window() const
    {
        return juce::Rectangle<int>(editor->getWidth(), editor->getHeight());
    }
    juce::Rectangle<int> layoutArea(const LayoutBox& box) const { return toWindow(box, window()); }
    juce::Image grabArea(juce::Rectangle<int> windowRect) const
    {
        return screen.grab(windowRect.translated(windowArea(*editor).getX(), windowArea(*editor).getY()));
    }
    void clickLayout(float x, float y) { click(*editor, toWindow(x, y, window())); }

    // Whether a photographed button shows lit: its box lies closer to the lit photograph than to
    // the unlit one.
    bool isLit(const char* id)
    {
        for (const auto& box : stateBoxes)
            if (juce::String(box.id) == id)
            {
                const auto area = layoutArea(box.box);
                const auto shot = grabWindow(*editor);
                const auto lit = difference(shot, reference(plate1, unlit1), area);
                const auto dark = difference(shot, reference(plate0, unlit0), area);
                return lit.mean < dark.mean;
            }
        ADD_FAILURE() << "no state box " << id;
        return false;
    }

    // The plate scaled to the window, made once per window size.
    const juce::Image& reference(const char* name, juce::Image& cache)
    {
        if (cache.getWidth() != editor->getWidth())
            cache = areaAverage(loadPlate(name), editor->getWidth(), editor->getHeight());
        return cache;
    }

    juce::String hostText(const char* name)
    {
        auto* parameter = parameterNamed(*instance, name);
        return parameter != nullptr ? parameter->getCurrentValueAsText() : juce::String();
    }

    // The bounds (screen) of what changed between two grabs of the same area.
    static juce::Rectangle<int> changedArea(const juce::Image& before, const juce::Image& after)
    {
        juce::Rectangle<int> changed;
        for (int y = 0; y < before.getHeight(); ++y)
            for (int x = 0; x < before.getWidth(); ++x)
                if (before.getPixelAt(x, y) != after.getPixelAt(x, y))
                    changed =
                        changed.isEmpty() ? juce::Rectangle<int>(x, y, 1, 1) : changed.getUnion({x, y, 1, 1});
        return changed;
    }

    // Opens the settings menu and answers its window's bounds on the screen.
    juce::Rectangle<int> openSettingsMenu()
    {
        const auto around = screen.bounds();
        const auto before = screen.grab(around);
        clickLayout(756, 31);
        parkPointer();
        juce::Rectangle<int> menu;
        pumpUntil(
            [&]
            {
                menu = changedArea(before, screen.grab(around));
                return menu.getWidth() >= 200 && menu.getHeight() > 300;
            });
        pumpMessages(200);
        return changedArea(before, screen.grab(around));
    }

    void clickScreen(juce::Point<int> at)
    {
        screen.moveTo(at);
        pumpMessages(150);
        screen.press();
        pumpMessages(100);
        screen.release();
        pumpMessages(200);
    }

    // A menu row's centre: rows are 22 high, separators 7, section headers 33, inside a border
    // of 2, all scaled with the editor.
    static juce::Point<int> menuRow(juce::Rectangle<int> menu, const std::vector<int>& heightsAbove,
                                    float scale)
    {
        int y = 2;
        for (const auto h : heightsAbove)
            y += h;
        return {menu.getX() + menu.getWidth() / 2,
                menu.getY() + juce::roundToInt(((float)y + 11.0f) * scale)};
    }

    juce::File brandFile(const char* name) const
    {
        return home.appData().getChildFile("Qo Audio").getChildFile(name);
    }
    juce::File presetFile(const char* name) const
    {
        return home.appData()
            .getChildFile("Qo Audio/QoDelay/Presets")
            .getChildFile(juce::String(name) + ".qopreset");
    }

    std::unique_ptr<juce::AudioPluginInstance> instance;
    std::unique_ptr<juce::AudioProcessorEditor> editor;
    juce::Image unlit0, unlit1;
    static constexpr const char* plate0 = "plate0.jpg";
    static constexpr const char* plate1 = "plate1.jpg";
};

// Rows of the settings menu above an item, with a language callback installed.
const std::vector<int> aboveGerman{33, 7, 33, 22};
const std::vector<int> above125{33, 7, 33, 22, 22, 22, 7, 33, 22};
} // namespace

TEST_F(HeaderWindow, PresetNameWithItsModifiedMark)
{
    const auto nameArea = layoutArea({263, 16, 493, 46});
    const auto fresh = grabArea(nameArea);
    saveShot(fresh, "header-default");

    // "Guitar - Dub Tape" is the tenth preset; the first press loads the first.
    for (int i = 0; i < 10; ++i)
        clickLayout(504, 31);
    ASSERT_TRUE(pumpUntil([&] { return hostText("Feedback").startsWith("68"); })) << hostText("Feedback");
    EXPECT_TRUE(hostText("Time").startsWith("460")) << hostText("Time");
    juce::Image loaded;
    ASSERT_TRUE(pumpUntil(
        [&]
        {
            loaded = grabArea(nameArea);
            return difference(loaded, fresh, loaded.getBounds()).mean > 1.0;
        }));
    pumpMessages(200);
    loaded = grabArea(nameArea);
    saveShot(loaded, "header-guitar-dub-tape");

    // Moved from the host: the mark appears within a refresh.
    auto* feedback = parameterNamed(*instance, "Feedback");
    ASSERT_NE(feedback, nullptr);
    const auto stored = feedback->getValue();
    feedback->setValueNotifyingHost(stored + 0.1f);
    const auto movedAt = juce::Time::getMillisecondCounter();
    juce::Image marked;
    ASSERT_TRUE(pumpUntil(
        [&]
        {
            marked = grabArea(nameArea);
            return difference(marked, loaded, marked.getBounds()).mean > 0.2;
        }));
    std::cout << "modified mark shown " << juce::Time::getMillisecondCounter() - movedAt
              << " ms after the host moved the parameter\n";
    saveShot(marked, "header-guitar-dub-tape-modified");

    // Moved back: the mark goes, and the name looks as it did.
    feedback->setValueNotifyingHost(stored);
    EXPECT_TRUE(
        pumpUntil([&] { return difference(grabArea(nameArea), loaded, loaded.getBounds()).mean < 0.2; }));
}

TEST_F(HeaderWindow, SlotsUndoAndHelpLightOnThePhotographAndAct)
{
    EXPECT_TRUE(isLit("a"));
    EXPECT_FALSE(isLit("b"));
    EXPECT_FALSE(isLit("undo"));
    EXPECT_FALSE(isLit("redo"));
    saveShot(grabArea(layoutArea({520, 10, 750, 50})), "header-states-fresh");

    qo::test::setText(*instance, "Mix", "60");
    ASSERT_TRUE(pumpUntil([&] { return isLit("undo"); }));

    // The first switch, to the empty B, keeps the settings and the history.
    clickLayout(579, 31);
    ASSERT_TRUE(pumpUntil([&] { return isLit("b") && !isLit("a"); }));
    EXPECT_TRUE(isLit("undo"));
    saveShot(grabArea(layoutArea({520, 10, 750, 50})), "header-states-b");

    // Back to A restores its settings and clears the history.
    qo::test::setText(*instance, "Mix", "70");
    pumpMessages(200);
    clickLayout(551, 31);
    ASSERT_TRUE(pumpUntil([&] { return isLit("a") && !isLit("b"); }));
    EXPECT_TRUE(hostText("Mix").startsWith("60")) << hostText("Mix");
    EXPECT_TRUE(pumpUntil([&] { return !isLit("undo"); }));
    clickLayout(579, 31);
    EXPECT_TRUE(pumpUntil([&] { return hostText("Mix").startsWith("70"); })) << hostText("Mix");

    // Undo and redo, from their buttons.
    qo::test::setText(*instance, "Mix", "40");
    ASSERT_TRUE(pumpUntil([&] { return isLit("undo"); }));
    clickLayout(626, 31.5f);
    EXPECT_TRUE(pumpUntil([&] { return hostText("Mix").startsWith("70"); })) << hostText("Mix");
    EXPECT_TRUE(pumpUntil([&] { return isLit("redo"); }));
    saveShot(grabArea(layoutArea({520, 10, 750, 50})), "header-states-undone");
    clickLayout(654, 31.5f);
    EXPECT_TRUE(pumpUntil([&] { return hostText("Mix").startsWith("40"); })) << hostText("Mix");
    EXPECT_TRUE(pumpUntil([&] { return !isLit("redo"); }));

    // Help mode, on and off.
    EXPECT_FALSE(isLit("help"));
    clickLayout(722, 31);
    EXPECT_TRUE(pumpUntil([&] { return isLit("help"); }));
    clickLayout(722, 31);
    EXPECT_TRUE(pumpUntil([&] { return !isLit("help"); }));
}

TEST_F(HeaderWindow, SettingsMenuChoosesLanguageAndWindowSize)
{
    auto menu = openSettingsMenu();
    ASSERT_GE(menu.getWidth(), 200);
    const auto english = screen.grab(menu);
    saveShot(english, "settings-menu");

    clickScreen(menuRow(menu, aboveGerman, 1.0f));
    EXPECT_TRUE(pumpUntil([&] { return brandFile("language.txt").loadFileAsString().trim() == "de"; }));

    menu = openSettingsMenu();
    const auto german = screen.grab(menu);
    saveShot(german, "settings-menu-german");
    EXPECT_GT(difference(german, english, english.getBounds()).mean, 0.5);

    clickScreen(menuRow(menu, above125, 1.0f));
    EXPECT_TRUE(pumpUntil([&] { return editor->getWidth() == 800 && editor->getHeight() == 620; }))
        << editor->getWidth() << " x " << editor->getHeight();
    EXPECT_TRUE(pumpUntil([&] { return uiScaleFile().loadFileAsString().trim() == "1.2500"; }))
        << uiScaleFile().loadFileAsString();
}

TEST_F(HeaderWindow, PresetPanelSavesATypedNameAndRefusesAFactoryName)
{
    const auto panelArea = juce::Rectangle<int>(175, 62, 290, 260);
    const auto inPanel = [&](int x, int y) { return panelArea.getPosition() + juce::Point<int>(x, y); };
    const auto openAndType = [&](const char* name)
    {
        clickLayout(378, 31);
        pumpMessages(400);
        click(*editor, inPanel(79, 235)); // the name field
        pumpMessages(200);
        screen.keyDown("Control_L");
        screen.type("a");
        screen.keyUp("Control_L");
        screen.type(name);
        pumpMessages(200);
    };
    const auto save = [&] { click(*editor, inPanel(184, 235)); };

    parameterNamed(*instance, "Mix")->setValueNotifyingHost(0.4f);
    openAndType("  Mine  ");
    save();
    ASSERT_TRUE(pumpUntil([&] { return presetFile("Mine").existsAsFile(); }));
    EXPECT_TRUE(presetFile("Mine").loadFileAsString().contains("mix"));

    clickLayout(378, 31); // closes the panel
    pumpMessages(400);

    // A factory name is refused with a notice over the foot of the list, and writes nothing.
    openAndType("Default");
    const auto noticeArea = juce::Rectangle<int>(10, 190, 270, 24) + panelArea.getPosition();
    const auto before = grabArea(noticeArea);
    save();
    EXPECT_TRUE(
        pumpUntil([&] { return difference(grabArea(noticeArea), before, before.getBounds()).mean > 3.0; }));
    saveShot(grabArea(panelArea), "preset-panel-refuses-factory-name");
    EXPECT_FALSE(presetFile("Default").exists());
}

TEST_F(HeaderWindow, PresetPanelOpensAtItsPlaceAndDeletesOnlyTheChosenPreset)
{
    // User presets saved earlier.
    const auto saved = R"(<PARAMS><PARAM id="mix" value="40"/></PARAMS>)";
    for (const char* name : {"Mine", "Other"})
    {
        presetFile(name).getParentDirectory().createDirectory();
        ASSERT_TRUE(presetFile(name).replaceWithText(saved));
    }

    const auto panelArea = juce::Rectangle<int>(175, 62, 290, 260);
    const auto besides = juce::Rectangle<int>(175, panelArea.getBottom() + 4, 290, 20);
    const auto closed = grabArea(panelArea);
    const auto closedBesides = grabArea(besides);
    clickLayout(378, 31);
    ASSERT_TRUE(
        pumpUntil([&] { return difference(grabArea(panelArea), closed, closed.getBounds()).mean > 10.0; }));
    pumpMessages(200);
    saveShot(grabArea(panelArea.expanded(8)), "preset-panel");
    // The panel lies where it should: just below it the photograph shows on.
    EXPECT_LT(difference(grabArea(besides), closedBesides, closedBesides.getBounds()).mean, 0.5);

    // Choose "Mine" (the second row from the end, once scrolled down): it loads, the panel closes.
    const auto inPanel = [&](int x, int y) { return panelArea.getPosition() + juce::Point<int>(x, y); };
    screen.moveTo(windowArea(*editor).getPosition() + inPanel(140, 100));
    for (int i = 0; i < 10; ++i)
    {
        screen.press(5);
        screen.release(5);
        pumpMessages(30);
    }
    pumpMessages(200);
    saveShot(grabArea(panelArea), "preset-panel-scrolled");
    click(*editor, inPanel(140, 10 + 204 - 24 - 12));
    ASSERT_TRUE(pumpUntil([&] { return hostText("Mix").startsWith("40"); })) << hostText("Mix");
    ASSERT_TRUE(
        pumpUntil([&] { return difference(grabArea(panelArea), closed, closed.getBounds()).mean < 2.0; }));

    // Another instance saves a preset that lists before "Mine"; reopened, Delete removes "Mine" only.
    ASSERT_TRUE(presetFile("Mine").copyFileTo(presetFile("Aardvark")));
    clickLayout(378, 31);
    pumpMessages(400);
    saveShot(grabArea(panelArea), "preset-panel-reopened");
    click(*editor, inPanel(250, 235));
    EXPECT_TRUE(pumpUntil([&] { return !presetFile("Mine").exists(); }));
    EXPECT_TRUE(presetFile("Aardvark").existsAsFile());
    EXPECT_TRUE(presetFile("Other").existsAsFile());

    // The preset box closes the panel again, and so does a press anywhere outside it.
    const auto isClosed = [&]
    { return difference(grabArea(panelArea), closed, closed.getBounds()).mean < 2.0; };
    clickLayout(378, 31);
    EXPECT_TRUE(pumpUntil(isClosed));
    clickLayout(378, 31);
    ASSERT_TRUE(pumpUntil([&] { return !isClosed(); }));
    clickLayout(120, 580);
    EXPECT_TRUE(pumpUntil(isClosed));
}
