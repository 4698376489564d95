/*
 * Checks that the front shows live state by swapping between an unlit and a lit plate inside small
 * boxes, and that it repaints little else. DelayFront paints the complete editor and compares
 * areas of it with the shipped plates, resampled to the same size. A test sets a parameter, then
 * pumps messages until the front's polling has brought the picture into line. FrontOnShell instead
 * builds a front on a bare shell, so that layouts and plates can be empty or made up for edge
 * cases.
 */
#include "gui/porzellan/Front.h"
#include "gui/EditorShell.h"
#include "gui/porzellan/LanczosResampler.h"
#include "gui/porzellan/LayoutAssets.h"
#include "plugins/qodelay/DelayTheme.h"
#include "plugins/qodelay/Processor.h"
#include "plugins/qodelay/TapsView.h"
#include "tests/gui/GuiTestSupport.h"
#include "tests/gui/RepaintRecorder.h"
#include "tests/support/FindChild.h"
#include "tests/support/TempHome.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

using qo::gui::EditorShell;
using qo::gui::porzellan::Front;
using qo::gui::porzellan::LayoutAssets;
using qo::plugins::qodelay::Processor;
using qo::test::meanDistance;
using qo::test::paintedImage;

namespace
{

constexpr int editorWidth = 640;
constexpr int editorHeight = 496;

// A rectangle of the layout, [x1, y1, x2, y2] in design units, as the smallest window-pixel
// rectangle holding it in an editor of 640 × 496.
juce::Rectangle<int> toWindow(float x1, float y1, float x2, float y2)
{
    // The two axes scale separately, by about 0.7990 and 0.7987. The power box's 32 to 52 across
    // becomes 25.6 to 41.6, and 572 to 596 down becomes 456.9 to 476.03, which the integer
    // container widens to {25, 456, 17, 21}.
    const auto sx = (float)editorWidth / 801.0f, sy = (float)editorHeight / 621.0f;
    return juce::Rectangle<float>::leftTopRightBottom(x1 * sx, y1 * sy, x2 * sx, y2 * sy)
        .getSmallestIntegerContainer();
}

const auto powerBox = toWindow(32, 572, 52, 596);
const auto pingpongBox = toWindow(348, 568, 452, 600);
// Printed footer between the power and ping-pong buttons, where nothing live is drawn.
const juce::Rectangle<int> plainFooter{60, 450, 200, 30};

juce::Image resampledPlate(const juce::Image& plate)
{
    juce::Image rgb(juce::Image::RGB, plate.getWidth(), plate.getHeight(), false, juce::SoftwareImageType());
    // The temporary Graphics ends with this statement, so the drawing is finished before the
    // resampler reads the pixels.
    juce::Graphics(rgb).drawImageAt(plate, 0, 0);
    juce::Image scaled(juce::Image::RGB, editorWidth, editorHeight, false, juce::SoftwareImageType());
    qo::gui::porzellan::LanczosResampler::resample(rgb, scaled);
    return scaled;
}

juce::Image veiled(const juce::Image& image)
{
    // Copies of a juce::Image share their pixels, so filling without createCopy() would darken the
    // plate that the other tests compare with.
    auto copy = image.createCopy();
    juce::Graphics(copy).fillAll(juce::Colour(Front::scrimColour));
    return copy;
}

void save(const juce::Image& image, const juce::String& name)
{
    const auto folder = juce::File::getSpecialLocation(juce::File::currentExecutableFile)
                            .getParentDirectory()
                            .getChildFile("gui-snapshots");
    folder.createDirectory();
    const auto file = folder.getChildFile(name);
    // An existing file would be appended to, so the picture of an earlier run is removed first.
    file.deleteFile();
    juce::FileOutputStream out(file);
    juce::PNGImageFormat().writeImageToStream(image, out);
}

// The delay's own editor, painted in-process, against the shipped plates resampled to its size.
class DelayFront : public testing::Test
{
protected:
    static void SetUpTestSuite()
    {
        const auto assets = qo::gui::porzellan::loadLayoutAssets();
        // Both plates are made once and shared by the suite's tests, which must therefore leave
        // them unchanged.
        unlit = new juce::Image(resampledPlate(assets.plate0));
        lit = new juce::Image(resampledPlate(assets.plate1));
    }
    static void TearDownTestSuite()
    {
        delete unlit;
        delete lit;
    }

    void SetUp() override { editor.reset(processor.createEditor()); }

    void set(const char* id, float value)
    {
        // The value is normalised, from 0 to 1, and the id must exist because the result is
        // dereferenced unchecked.
        processor.getStateManager().getParameter(id)->setValueNotifyingHost(value);
    }

    // Pumps until the editor shows expected in area (the front polls every 33 ms).
    bool shows(const juce::Image& expected, juce::Rectangle<int> area)
    {
        // The editor is painted afresh on each try; the result is false if the picture has not
        // come within the limit when the pumping gives up.
        return qo::test::pumpUntil([&] { return meanDistance(paintedImage(*editor), expected, area) < 2.0; });
    }

    static inline juce::Image* unlit = nullptr;
    static inline juce::Image* lit = nullptr;
    qo::test::TempHome home;
    Processor processor;
    std::unique_ptr<juce::AudioProcessorEditor> editor;
};

TEST_F(DelayFront, ThePowerButtonShowsTheRunningPlateAndBypassVeilsThePanel)
{
    const auto inside = powerBox.reduced(4);
    // The plates must differ clearly here, or the limit of 2 used below could not tell the lit
    // state from the unlit one.
    ASSERT_GT(meanDistance(*unlit, *lit, inside), 10.0) << "the plates differ at the power button";
    // The fixture sets no size, so this checks the one the editor opens with; the pixel
    // comparisons depend on it.
    ASSERT_EQ(editor->getBounds(), juce::Rectangle<int>(editorWidth, editorHeight));

    const auto running = paintedImage(*editor);
    save(running, "editor-running.png");
    EXPECT_LT(meanDistance(running, *lit, inside), 2.0);
    // The footer beside the button stays unlit, which shows that the lit plate is confined to the
    // box.
    EXPECT_LT(meanDistance(running, *unlit, plainFooter), 2.0);

    set("bypass", 1.0f);
    // Bypass changes two things at once: the button goes back to the unlit plate and the scrim
    // lies over it.
    EXPECT_TRUE(shows(veiled(*unlit), inside));
    const auto bypassed = paintedImage(*editor);
    save(bypassed, "editor-bypassed.png");
    EXPECT_LT(meanDistance(bypassed, veiled(*unlit), inside), 2.0);
    EXPECT_LT(meanDistance(bypassed, veiled(*unlit), plainFooter), 2.0);

    set("bypass", 0.0f);
    EXPECT_TRUE(shows(*lit, inside));
}

TEST_F(DelayFront, ThePingPongButtonFollowsItsParameter)
{
    const auto inside = pingpongBox.reduced(4);
    ASSERT_GT(meanDistance(*unlit, *lit, inside), 10.0) << "the plates differ at the ping-pong button";
    // The parameter starts switched off, so the unlit plate is expected before anything is set.
    EXPECT_LT(meanDistance(paintedImage(*editor), *unlit, inside), 2.0);
    set("pingpong", 1.0f);
    EXPECT_TRUE(shows(*lit, inside));
    save(paintedImage(*editor), "editor-pingpong.png");
    set("pingpong", 0.0f);
    EXPECT_TRUE(shows(*unlit, inside));
}

TEST_F(DelayFront, ASwitchedStateRepaintsOnlyItsBoxGrownByTwoPixels)
{
    paintedImage(*editor);
    editor->setVisible(true); // repaints of an invisible component go nowhere
    // The live windows draw their first state on their first ticks; what follows is the switch.
    qo::test::pumpMessages(300);
    auto* record = &qo::test::RepaintRecorder::installOn(*editor);

    set("pingpong", 1.0f);
    // The box {278, 453, 84, 27} grows to {276, 451, 88, 31}, and the search below wants exactly
    // that rectangle, not merely one that covers it.
    const auto grown = pingpongBox.expanded(2);
    ASSERT_TRUE(qo::test::pumpUntil(
        [&] { return std::find(record->areas.begin(), record->areas.end(), grown) != record->areas.end(); }));
    // About three more polls give late or repeated repaints the chance to be recorded before the
    // areas are judged.
    qo::test::pumpMessages(100);
    // A repaint of the whole component is kept as a flag, so the loop over the areas below would
    // not notice it.
    EXPECT_FALSE(record->wholeComponent);
    // The echo pattern draws ping-pong too, and the header shows the change as an undo step and
    // a modified preset: those are the only other places that change.
    auto* taps = qo::test::findChild<qo::plugins::qodelay::TapsView>(*editor);
    ASSERT_NE(taps, nullptr);
    const auto tapsArea = editor->getLocalArea(taps, taps->getLocalBounds()).expanded(1);
    auto& header = dynamic_cast<EditorShell&>(*editor).getHeaderBar();
    const auto headerArea = editor->getLocalArea(&header, header.getLocalBounds()).expanded(2);
    for (const auto& area : record->areas)
        EXPECT_TRUE(grown.contains(area) || tapsArea.contains(area) || headerArea.contains(area))
            << area.toString() << " lies outside " << grown.toString() << ", the echo pattern and the header";
    // This takes the recorder off the editor, so record must not be used afterwards.
    editor->setCachedComponentImage(nullptr);
}

// A front on a bare shell, with layouts and plates made for the case.
class FrontOnShell : public testing::Test
{
protected:
    Front& build(LayoutAssets assets)
    {
        front = std::make_unique<Front>(shell, processor, std::move(assets));
        return *front;
    }

    static juce::Image solid(juce::Colour colour)
    {
        juce::Image image(juce::Image::RGB, 200, 150, false, juce::SoftwareImageType());
        image.clear(image.getBounds(), colour);
        return image;
    }

    qo::test::TempHome home;
    Processor processor;
    EditorShell shell{processor, qo::plugins::qodelay::makeDelayTheme(), editorWidth, editorHeight};
    // Declared last so that the front is destroyed before the shell and the processor it was built
    // on.
    std::unique_ptr<Front> front;
};

TEST_F(FrontOnShell, AMissingLayoutEntryGivesAnEmptyControlAndMissingPlatesAPlainPanel)
{
    auto& f = build(LayoutAssets{});
    auto& known = f.addFooterToggle("pingpong", "Ping-Pong: Echos wechseln zwischen links und rechts");
    auto& unknown = f.addFooterToggle("nope", {});
    EXPECT_TRUE(known.getBounds().isEmpty());
    EXPECT_TRUE(unknown.getBounds().isEmpty());
    // Without a layout entry or a text of its own, the button falls back to its id.
    EXPECT_EQ(unknown.getButtonText(), "nope");
    EXPECT_EQ(known.getParentComponent(), &shell.getBottomBar());

    qo::test::pumpMessages(80);
    const auto image = paintedImage(shell);
    EXPECT_EQ(image.getPixelAt(10, 10), juce::Colour(0xFFB9E3D4));
    EXPECT_EQ(image.getPixelAt(600, 480), juce::Colour(0xFFB9E3D4));
}

TEST_F(FrontOnShell, AStateBoxWithoutPixelsFollowsItsParameterButNeverChangesThePicture)
{
    LayoutAssets assets;
    // Design units scale by 640 / 100 = 6.4 across and 496 / 75 = 6.613 down. The hit area thus
    // spans 256 to 384 and 396.8 to 462.9, rounded outwards to {256, 396, 128, 67}. The state box
    // starts and ends at x 50, so it has height but no width.
    assets.data = qo::gui::porzellan::Data::parse(R"({"design": [100, 75], "base": [640, 496],
        "footer": {"items": [{"id": "pingpong", "text": "ping-pong", "hit": [40, 60, 60, 70],
                              "state_box": [50, 60, 50, 70]}]}})");
    assets.plate0 = solid(juce::Colour(0xFF204060));
    assets.plate1 = solid(juce::Colour(0xFFE0C080));
    auto& f = build(std::move(assets));
    auto& toggle = f.addFooterToggle("pingpong", {});
    // The toggle sits inside the bottom bar, so its area is converted to shell coordinates before
    // it is compared.
    EXPECT_EQ(shell.getLocalArea(&toggle, toggle.getLocalBounds()), juce::Rectangle<int>(256, 396, 128, 67));

    processor.getStateManager().getParameter("pingpong")->setValueNotifyingHost(1.0f);
    // Waiting for the box's own flag proves that the parameter has arrived; otherwise an unchanged
    // picture could just mean that no poll had happened yet.
    ASSERT_TRUE(qo::test::pumpUntil([&] { return f.getPlate().findStateBox("pingpong")->on; }));
    const auto image = paintedImage(shell);
    // Every fifth pixel each way is sampled. The two plate colours lie far more than 1 apart, so a
    // sampled pixel of the lit plate would fail, while a rounding difference passes.
    for (int y = 0; y < image.getHeight(); y += 5)
        for (int x = 0; x < image.getWidth(); x += 5)
            ASSERT_LE(qo::test::colourDistance(image.getPixelAt(x, y), juce::Colour(0xFF204060)), 1)
                << x << ", " << y;
}

} // namespace
