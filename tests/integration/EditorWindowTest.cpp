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
        pump(600);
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
        pump(200);
        return changedArea(before, screen.grab(around));
    }

    void clickScreen(juce::Point<int> at)
    {
        screen.moveTo(at);
        pump(150);
        screen.press();
        pump(100);
        screen.release();
        pump(200);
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
    pump(200);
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
    pump(200);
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

TEST_F(HeaderWindow, PresetPanelOpensAtItsPlaceAndDeletesOnlyTheChosenPreset)
{
    // User presets saved earlier (the panel's saving takes typing: see PresetPanelTest).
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
    pump(200);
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
        pump(30);
    }
    pump(200);
    saveShot(grabArea(panelArea), "preset-panel-scrolled");
    click(*editor, inPanel(140, 10 + 204 - 24 - 12));
    ASSERT_TRUE(pumpUntil([&] { return hostText("Mix").startsWith("40"); })) << hostText("Mix");
    ASSERT_TRUE(
        pumpUntil([&] { return difference(grabArea(panelArea), closed, closed.getBounds()).mean < 2.0; }));

    // Another instance saves a preset that lists before "Mine"; reopened, Delete removes "Mine" only.
    ASSERT_TRUE(presetFile("Mine").copyFileTo(presetFile("Aardvark")));
    clickLayout(378, 31);
    pump(400);
    saveShot(grabArea(panelArea), "preset-panel-reopened");
    click(*editor, inPanel(250, 235));
    EXPECT_TRUE(pumpUntil([&] { return !presetFile("Mine").exists(); }));
    EXPECT_TRUE(presetFile("Aardvark").existsAsFile());
    EXPECT_TRUE(presetFile("Other").existsAsFile());

    // The preset box closes the panel again, and so does a press anywhere outside it.
    const auto isClosed = [&] { return difference(grabArea(panelArea), closed, closed.getBounds()).mean < 2.0; };
    clickLayout(378, 31);
    EXPECT_TRUE(pumpUntil(isClosed));
    clickLayout(378, 31);
    ASSERT_TRUE(pumpUntil([&] { return !isClosed(); }));
    clickLayout(120, 580);
    EXPECT_TRUE(pumpUntil(isClosed));
}
