/*
 * Opens the plug-in's editor as a real window and measures what the screen shows against
 * photographs of the panel. Places given in layout units become window pixels, a plate is averaged
 * to the window's size, and the distance between the grabbed picture and that plate is judged by
 * fixed tolerances. The fixture loads an instance, opens its editor and waits until the window
 * rests and shows the photograph; grabs and clicks then ask for the window's current place on the
 * screen. Resampled plates are kept per size and shared by the comparisons.
 */
#include "tests/integration/EditorWindow.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <map>
#include <vector>

namespace qo::test::window
{

namespace
{
// The bypass veil: #3E6B5E at alpha 0.3 over the whole editor.
const juce::Colour scrimColour(0x4C3E6B5Eu);
} // namespace

// Rounds outwards, so a box never loses a pixel it partly covers. In a 640 x 496 window the name
// box {263, 16, 493, 46} scales to about 210.1, 12.8, 393.9, 36.7 and becomes x 210 to 394, y 12
// to 37.
juce::Rectangle<int> toWindow(const LayoutBox& box, juce::Rectangle<int> window)
{
    const auto sx = (float)window.getWidth() / layoutWidth;
    const auto sy = (float)window.getHeight() / layoutHeight;
    return juce::Rectangle<float>::leftTopRightBottom(box.x1 * sx, box.y1 * sy, box.x2 * sx, box.y2 * sy)
        .getSmallestIntegerContainer();
}

// Rounds to the nearest pixel: layout point (378, 31) lands on (302, 25) in a 640 x 496 window.
// The result is relative to the window, so screen coordinates still need the window's position
// added.
juce::Point<int> toWindow(float x, float y, juce::Rectangle<int> window)
{
    return {juce::roundToInt(x * (float)window.getWidth() / layoutWidth),
            juce::roundToInt(y * (float)window.getHeight() / layoutHeight)};
}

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

// Averages in two passes, first along each source row and then down the columns, which gives the
// same weights as averaging each rectangle at once but with far fewer reads.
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
            // Output pixel i covers the source span from i * ratio to (i + 1) * ratio, and each
            // source pixel counts by its overlap with it. From 5 pixels to 2 the ratio is 2.5:
            // output 0 takes pixels 0 and 1 at 0.4 each and pixel 2 at 0.2, output 1 takes the
            // other half of pixel 2. The weights of one output add up to 1, so brightness is kept.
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

    // Holds sh rows of width pixels with three floats each, at (y * width + x) * 3. Staying in
    // floats leaves the rounding to the very end, so it happens once per channel.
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
    // A juce::Image shares its pixels when copied, so drawing without createCopy would veil the
    // caller's image, which here is the cached plate.
    auto copy = image.createCopy();
    juce::Graphics g(copy);
    g.fillAll(scrimColour);
    return copy;
}

std::ostream& operator<<(std::ostream& out, const Difference& d)
{
    return out << "mean " << d.mean << ", 99th percentile " << d.p99 << " over " << d.pixels << " pixels";
}

Difference difference(const juce::Image& screen, const juce::Image& reference, juce::Rectangle<int> area,
                      const juce::RectangleList<int>& excluded)
{
    Difference result;
    // A missing picture or one of another size gets the largest distance and a pixel count of 0,
    // so matches() refuses it and a wait on it simply tries again.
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
            // d lies between 0 and 255, so one bin per value is enough to read the percentile
            // without sorting.
            ++histogram[(size_t)d];
            sum += d;
            ++result.pixels;
        }
    if (result.pixels == 0)
        return result;
    result.mean = sum / result.pixels;
    // Walks up the bins until at least 99 % of the pixels have been seen. Of 200 pixels 198 are
    // needed: with 198 at distance 0 the answer is 0, with 197 at 0 and three at 40 it is 40.
    for (int seen = 0; result.p99 < 255; ++result.p99)
        if ((seen += histogram[(size_t)result.p99]) >= result.pixels * 99 / 100)
            break;
    return result;
}

bool matches(const Difference& d)
{
    // With no pixels compared the mean and percentile stay 0, which would pass as a perfect match
    // but for the count.
    return d.pixels > 0 && d.mean < 1.5 && d.p99 <= 10;
}

juce::Image loadPlate(const char* name)
{
    return juce::ImageFileFormat::loadFrom(juce::File(QO_ASSETS_DIR).getChildFile(name));
}

// The reference stays valid while other sizes are added, because a std::map does not move its
// entries. The plates are decoded once and averaged once per size, which keeps repeated polling of
// the screen affordable.
const Plates& Plates::resampledTo(int width, int height)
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

namespace
{
// The inside of a state box, away from its edges, where resampling blends it
// with its surroundings.
juce::Rectangle<int> insideOf(const StateBox& box, juce::Rectangle<int> window)
{
    // Shrinks by the same 3 pixels that notPhotograph grows by, so the blended rim is used by
    // neither comparison. At 640 x 496 the power box is 17 x 21 pixels and leaves 11 x 15 to
    // compare.
    return toWindow(box.box, window).reduced(3);
}
} // namespace

// Measures the box against both plates, since closeness to one alone says little where the two
// look alike. The wanted plate must be near and also less than half as far as the other: 9 against
// 20 passes, 11 against 20 does not. With a veil both plates are veiled first.
testing::AssertionResult showsBox(const juce::Image& shot, const StateBox& box, bool lit, bool veil)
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

// Uses plate0 whether the buttons are lit or not, because the state boxes are left out of the
// comparison.
Difference fromPhotograph(const juce::Image& shot, bool veil)
{
    const auto& plates = Plates::resampledTo(shot.getWidth(), shot.getHeight());
    return difference(shot, veil ? veiled(plates.unlit) : plates.unlit, shot.getBounds(),
                      notPhotograph(shot.getBounds()));
}

juce::Image grabUntil(const std::function<juce::Image()>& grab,
                      const std::function<bool(const juce::Image&)>& shows, int timeoutMs)
{
    // Kept outside the lambda so that the last picture survives a timeout; the result of pumpUntil
    // is dropped, and the caller has to judge the picture itself.
    juce::Image picture;
    pumpUntil(
        [&]
        {
            picture = grab();
            return shows(picture);
        },
        timeoutMs);
    return picture;
}

void EditorWindow::SetUp()
{
    ASSERT_TRUE(screen.isUsable()) << "needs an X display with XTest (CTest runs this under xvfb-run)";
    // The pointer rests off every window, so no tooltip shows while nothing is
    // clicked.
    parkPointer();
}

std::unique_ptr<juce::AudioPluginInstance> EditorWindow::load()
{
    juce::String error;
    auto instance = host.loadVst3(juce::File(QO_VST3_BUNDLE), rate, block, error);
    // A fatal assertion cannot be used in a function that returns a value, so the failure is
    // recorded and null goes back for the caller to check.
    EXPECT_NE(instance, nullptr) << error;
    return instance;
}

std::unique_ptr<juce::AudioPluginInstance> EditorWindow::loadLv2()
{
    juce::String error;
    auto instance =
        host.loadLv2(juce::File(QO_LV2_BUNDLE).getParentDirectory(), QO_LV2_URI, rate, block, error);
    EXPECT_NE(instance, nullptr) << error;
    return instance;
}

// The assertions leave only this function, so callers wrap it in ASSERT_NO_FATAL_FAILURE. A former
// editor must be gone before the call, as assigning the new instance destroys the old one, and an
// editor may not outlive its processor.
void EditorWindow::loadAndOpen(std::unique_ptr<juce::AudioPluginInstance>& instance,
                               std::unique_ptr<juce::AudioProcessorEditor>& editor, bool lv2)
{
    instance = lv2 ? loadLv2() : load();
    ASSERT_NE(instance, nullptr);
    editor = open(*instance);
    ASSERT_NE(editor, nullptr);
    ASSERT_FALSE(windowArea(*editor).isEmpty());
}

std::unique_ptr<juce::AudioProcessorEditor> EditorWindow::open(juce::AudioPluginInstance& instance,
                                                               juce::Point<int> at)
{
    // JUCE hands back the editor already open if there is one, and the unique_ptr would then own
    // it a second time: open an instance again only after its earlier editor is destroyed.
    std::unique_ptr<juce::AudioProcessorEditor> editor(instance.createEditorIfNeeded());
    EXPECT_NE(editor, nullptr);
    if (editor == nullptr)
        return editor;
    editor->setTopLeftPosition(at);
    editor->addToDesktop(juce::ComponentPeer::windowAppearsOnTaskbar);
    editor->setVisible(true);
    pumpUntil([&] { return !windowArea(*editor).isEmpty(); });
    // The window manager may still frame or move the window after it first shows: the tests
    // aim their clicks at where it has come to rest.
    auto last = windowArea(*editor);
    int steady = 0;
    pumpUntil(
        [&]
        {
            pumpMessages(50);
            const auto now = windowArea(*editor);
            // Any move starts the count again; four unchanged polls of 50 ms mean about 200 ms at
            // rest. After 3 seconds the wait ends either way.
            steady = now == last ? steady + 1 : 0;
            last = now;
            return steady >= 4;
        },
        3000);
    // The host's window maps before the plug-in's window inside it has drawn, the more so in a
    // slow build: clicks wait for the panel, so that none lands on a window not yet there.
    grabWindowUntil(*editor, [](const juce::Image& s)
                    { return matches(fromPhotograph(s)) || matches(fromPhotograph(s, true)); });
    // The wait above accepts the plain or the veiled photograph, as the plug-in may open running
    // or bypassed. Its outcome is not checked, so the editor is returned even if neither ever
    // appeared.
    return editor;
}

juce::Rectangle<int> EditorWindow::windowArea(juce::Component& editor) const
{
    auto* peer = editor.getPeer();
    if (peer == nullptr || !editor.isShowing())
        return {};
    // The size comes from the component and the position from the X server. An empty rectangle
    // means there is no window yet or it is not showing, which open() polls for.
    return juce::Rectangle<int>(editor.getWidth(), editor.getHeight())
        .withPosition(screen.originOf(peer->getNativeHandle()));
}

void EditorWindow::parkPointer() const
{
    const auto bounds = screen.bounds();
    screen.moveTo({bounds.getRight() - 2, bounds.getBottom() - 2});
}

void EditorWindow::click(juce::Component& editor, juce::Point<int> windowPoint)
{
    // Looked up at every click, so a window that has moved since the last one is still hit.
    const auto at = windowArea(editor).getPosition() + windowPoint;
    screen.moveTo(at);
    pumpMessages(100);
    screen.press();
    pumpMessages(100);
    screen.release();
    pumpMessages(100);
}

int EditorWindow::stepPresetsUntil(juce::Component& editor, const std::function<juce::String()>& hostState,
                                   const std::function<bool()>& reached, const WaitUntil& waitUntil)
{
    int presses = 0;
    for (; presses < 40 && !reached(); ++presses)
    {
        // Taken before the click, which itself pumps messages for some 300 ms: a change arriving
        // in that time would otherwise be missed and the wait run to its timeout.
        const auto before = hostState();
        click(editor, toWindow(504, 31, windowArea(editor)));
        // The first press may leave the state as it was, so it waits only 500 ms. A timeout is not
        // an error here; the loop just goes on to the next press.
        waitUntil([&] { return hostState() != before; }, presses == 0 ? 500 : 3000);
    }
    std::printf("%d presses of the next-preset arrow\n", presses);
    // 0 means the state was already reached. 40 does not tell success from giving up, so the
    // caller checks for itself.
    return presses;
}

} // namespace qo::test::window
