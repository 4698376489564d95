// Every text of the delay's editor reads whole at every window scale: the live texts drawn
// over the photograph, the lists and the settings menu, and the captions printed in the
// photograph itself.

#include "gui/EditorShell.h"
#include "gui/PopupSelector.h"
#include "gui/TypefaceCache.h"
#include "plugins/qodelay/Processor.h"
#include "tests/gui/GuiTestSupport.h"
#include "tests/support/Shots.h"
#include "tests/support/TempHome.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <vector>

namespace
{
constexpr float scales[] = {0.75f, 1.0f, 1.5f, 2.0f};
constexpr int designWidth = 640, designHeight = 496;
constexpr float layoutWidth = 801.0f, layoutHeight = 621.0f;

// How many opaque pixels a painting puts outside `box` (logical units) when nothing clips it
// there, at a display scale; a window cuts exactly these off. -1 when the painting fills the
// whole clip it is given (a text field's background), which tells nothing here.
int pixelsOutside(juce::Rectangle<int> box, float scale, const std::function<void(juce::Graphics&)>& paint)
{
    constexpr int margin = 24;
    juce::Image picture(juce::Image::ARGB, juce::roundToInt((float)(box.getWidth() + 2 * margin) * scale),
                        juce::roundToInt((float)(box.getHeight() + 2 * margin) * scale), true,
                        juce::SoftwareImageType());
    {
        juce::Graphics g(picture);
        g.addTransform(
            juce::AffineTransform::translation((float)(margin - box.getX()), (float)(margin - box.getY()))
                .scaled(scale));
        paint(g);
    }
    if (picture.getPixelAt(0, 0).getAlpha() != 0)
        return -1;
    const auto inside = (box.toFloat().withPosition((float)margin, (float)margin) * scale).expanded(1.0f);
    int outside = 0;
    const juce::Image::BitmapData data(picture, juce::Image::BitmapData::readOnly);
    for (int y = 0; y < picture.getHeight(); ++y)
        for (int x = 0; x < picture.getWidth(); ++x)
            if (data.getPixelColour(x, y).getAlpha() >= 160 &&
                !inside.contains((float)x + 0.5f, (float)y + 0.5f))
                ++outside;
    return outside;
}

// A component's own painting, without the clip to its bounds that JUCE gives it.
int pixelsPaintedOutside(juce::Component& component, float scale)
{
    return pixelsOutside(component.getLocalBounds(), scale,
                         [&](juce::Graphics& g)
                         {
                             component.paint(g);
                             component.paintOverChildren(g);
                         });
}

void forEachVisible(juce::Component& parent, const std::function<void(juce::Component&)>& visit)
{
    for (auto* child : parent.getChildren())
        if (child->isVisible())
        {
            visit(*child);
            forEachVisible(*child, visit);
        }
}

// A caption as the plate generator prints it (tools/plates): its text in the embedded display
// face, Hanken Grotesk, or the body face, Inter, at an em size in layout units, placed at a
// layout point by one of the generator's anchors.
struct Caption
{
    enum Anchor
    {
        inkCentre,      // the ink's bounds centred on the point
        inkRightCentre, // the ink's right edge on x, centred vertically on y
        centreBaseline, // the advance centred on x, the baseline on y
        leftBaseline    // the pen starts at x on the baseline y
    };
    const char* text;
    bool bodyFace;
    float em;
    Anchor anchor;
    float x, y;
};

const Caption captions[] = {
    {"time", false, 13.0f, Caption::inkCentre, 205.5f, 374.0f},
    {"feedback", false, 13.0f, Caption::inkCentre, 335.5f, 374.0f},
    {"tone", false, 13.0f, Caption::inkCentre, 465.5f, 374.0f},
    {"sync", false, 13.0f, Caption::inkCentre, 595.5f, 374.0f},
    {"mix", false, 13.0f, Caption::inkRightCentre, 690.0f, 584.0f},
    {"ping-pong", false, 12.0f, Caption::inkCentre, 400.5f, 584.0f},
    {"in", false, 11.0f, Caption::centreBaseline, 712.0f, 292.0f},
    {"out", false, 11.0f, Caption::centreBaseline, 756.0f, 292.0f},
    {"0", true, 10.5f, Caption::leftBaseline, 76.77f, 292.0f},
    {"1s", true, 10.5f, Caption::centreBaseline, 360.0f, 292.0f},
};

// Whole glyphs print within about a unit of where they belong, at every scale; the bowl of the
// "b" in "feedback" lost under a knob dish's rim moved its bands by 2.4 units and more.
constexpr float maxInkShift = 1.8f;

// The caption's glyphs as they should stand in a window of the given size.
juce::Path captionPath(const Caption& caption, int windowWidth, int windowHeight)
{
    const auto font = (caption.bodyFace ? qo::gui::bodyFont(10.0f) : qo::gui::displayFont(10.0f))
                          .withPointHeight(caption.em);
    juce::GlyphArrangement glyphs;
    glyphs.addLineOfText(font, caption.text, 0.0f, 0.0f);
    juce::Path path;
    glyphs.createPath(path);
    const auto ink = path.getBounds();
    juce::Point<float> shift;
    switch (caption.anchor)
    {
    case Caption::inkCentre:
        shift = {caption.x - ink.getCentreX(), caption.y - ink.getCentreY()};
        break;
    case Caption::inkRightCentre:
        shift = {caption.x - ink.getRight(), caption.y - ink.getCentreY()};
        break;
    case Caption::centreBaseline:
        shift = {caption.x - font.getStringWidthFloat(caption.text) / 2.0f, caption.y};
        break;
    case Caption::leftBaseline:
        shift = {caption.x, caption.y};
        break;
    }
    path.applyTransform(juce::AffineTransform::translation(shift).scaled((float)windowWidth / layoutWidth,
                                                                         (float)windowHeight / layoutHeight));
    return path;
}

float brightness(juce::Colour c)
{
    return ((float)c.getRed() + (float)c.getGreen() + (float)c.getBlue()) / 3.0f;
}

// How far, in layout units, the printed ink of a caption lies from where its glyphs put it,
// band of columns by band: the largest shift of a band's centre of ink. A glyph cut at its top
// or bottom (the bowl of a "b" lost under a moulding) moves the rest of its band's ink away.
float largestInkShift(const juce::Image& shot, const Caption& caption)
{
    const int w = shot.getWidth(), h = shot.getHeight();
    const auto path = captionPath(caption, w, h);
    const auto unitsPerPixel = layoutHeight / (float)h;
    const auto area = path.getBounds().expanded(1.0f / unitsPerPixel).getSmallestIntegerContainer();

    juce::Image reference(juce::Image::SingleChannel, w, h, true, juce::SoftwareImageType());
    {
        juce::Graphics g(reference);
        g.setColour(juce::Colours::white);
        g.fillPath(path);
    }
    // The panel's surface round the caption: the brightest tenth of the area.
    std::vector<float> levels;
    for (int y = area.getY(); y < area.getBottom(); ++y)
        for (int x = area.getX(); x < area.getRight(); ++x)
            levels.push_back(brightness(shot.getPixelAt(x, y)));
    std::sort(levels.begin(), levels.end());
    const auto surface = levels[levels.size() * 9 / 10];

    // Bands of columns about a unit and a half wide, so that a glyph's edge standing a fraction
    // of a pixel off does not count.
    const int band = std::max(1, juce::roundToInt(1.5f / unitsPerPixel));
    struct Band
    {
        double wanted = 0, wantedY = 0, printed = 0, printedY = 0;
    };
    std::vector<Band> bands;
    double allWanted = 0, allPrinted = 0;
    for (int left = area.getX(); left < area.getRight(); left += band)
    {
        auto& b = bands.emplace_back();
        for (int x = left; x < std::min(left + band, area.getRight()); ++x)
            for (int y = area.getY(); y < area.getBottom(); ++y)
            {
                const auto coverage = reference.getPixelAt(x, y).getAlpha() / 255.0;
                // Darker than the surface by more than its grain and the faint edges of the print.
                const auto ink = std::max(0.0, (double)(surface - brightness(shot.getPixelAt(x, y))) - 30.0);
                b.wanted += coverage;
                b.wantedY += coverage * y;
                b.printed += ink;
                b.printedY += ink * y;
            }
        allWanted += b.wanted;
        allPrinted += b.printed;
    }
    float largest = 0.0f;
    for (const auto& [wanted, wantedY, printed, printedY] : bands)
    {
        // Only bands the glyphs fill well and the print shows clearly: where they barely
        // touch, a fraction of a pixel of placement weighs more than the ink.
        if (wanted < 1.0 * band || printed < 0.4 * wanted * allPrinted / allWanted)
            continue;
        largest = std::max(largest, (float)std::abs(printedY / printed - wantedY / wanted) * unitsPerPixel);
    }
    return largest;
}

class EditorText : public testing::Test
{
protected:
    ~EditorText() override { processor.editorBeingDeleted(editor.get()); }

    void setScale(float scale)
    {
        shell.setSize(juce::roundToInt((float)designWidth * scale),
                      juce::roundToInt((float)designHeight * scale));
    }

    qo::test::TempHome home;
    qo::plugins::qodelay::Processor processor;
    std::unique_ptr<juce::AudioProcessorEditor> editor{processor.createEditor()};
    qo::gui::EditorShell& shell = dynamic_cast<qo::gui::EditorShell&>(*editor);
};
} // namespace

TEST(TextInItsBox, ACaptionTallerThanItsBoxIsCaught)
{
    const auto font = qo::gui::displayFont(13.0f);
    const auto caption = [&](int boxHeight)
    {
        return pixelsOutside({0, 0, 80, boxHeight}, 1.0f,
                             [&](juce::Graphics& g)
                             {
                                 g.setColour(juce::Colours::black);
                                 g.setFont(font);
                                 g.drawText("feedback", 0, 0, 80, boxHeight, juce::Justification::centred);
                             });
    };
    EXPECT_EQ(caption(20), 0);
    EXPECT_GT(caption(4), 0) << "the ascenders stand out of a 4-unit box";
}

TEST_F(EditorText, LiveTextsStayInsideTheirBoxesAtEveryScale)
{
    struct State
    {
        const char* what;
        float time, feedback, tone, mix, sync;
    };
    // The narrowest and the widest value texts, the note values, and the lists open.
    const State states[] = {{"least", 0.0f, 0.0f, 0.0f, 0.0f, 0.0f},
                            {"most", 1.0f, 1.0f, 1.0f, 1.0f, 0.0f},
                            {"note value", 0.5f, 0.5f, 0.5f, 0.5f, 0.55f}};
    auto* selector = [&]() -> qo::gui::PopupSelector*
    {
        for (auto* child : shell.getBody().getChildren())
            if (auto* found = dynamic_cast<qo::gui::PopupSelector*>(child))
                return found;
        return nullptr;
    }();
    ASSERT_NE(selector, nullptr);
    ASSERT_TRUE(processor.getPresetManager().savePreset(
        "a user preset whose name runs far wider than the preset box in the header"));

    for (const auto& state : states)
        for (const auto scale : scales)
        {
            SCOPED_TRACE(std::string(state.what) + " at " + std::to_string(scale));
            for (const auto& [id, value] : {std::pair{"time", state.time},
                                            {"feedback", state.feedback},
                                            {"tone", state.tone},
                                            {"mix", state.mix},
                                            {"sync", state.sync}})
                processor.getStateManager().getParameter(id)->setValueNotifyingHost(value);
            setScale(scale);
            shell.getPresetPanel().setVisible(true);
            selector->openList();
            qo::test::pumpMessages(120);

            int checked = 0;
            forEachVisible(*editor,
                           [&](juce::Component& c)
                           {
                               const auto outside = pixelsPaintedOutside(c, scale);
                               if (outside >= 0)
                                   ++checked;
                               EXPECT_LE(outside, 0)
                                   << typeid(c).name() << " at " << c.getBounds().toString();
                           });
            EXPECT_GT(checked, 20);
            if (state.sync > 0.0f)
                qo::test::saveShot(qo::test::paintedImage(*editor), "text-" + juce::String(scale));
        }
}

TEST_F(EditorText, SettingsMenuItemsFitTheirRowsInEveryLanguage)
{
    auto& look = editor->getLookAndFeel();
    for (const auto language : {qo::gui::i18n::English, qo::gui::i18n::German, qo::gui::i18n::Turkish})
    {
        shell.setLanguage(language);
        int items = 0;
        const auto menu = shell.getHeaderBar().buildSettingsMenu();
        for (juce::PopupMenu::MenuItemIterator it(menu, true); it.next();)
        {
            const auto& item = it.getItem();
            if (item.isSeparator)
                continue;
            int width = 0, height = 0;
            look.getIdealPopupMenuItemSize(item.text, false, -1, width, height);
            const juce::Rectangle<int> row(width, height);
            for (const auto scale : scales)
                EXPECT_EQ(pixelsOutside(row, scale,
                                        [&](juce::Graphics& g)
                                        {
                                            if (item.isSectionHeader)
                                                look.drawPopupMenuSectionHeader(g, row, item.text);
                                            else
                                                look.drawPopupMenuItem(g, row, false, true, true,
                                                                       item.isTicked, item.subMenu != nullptr,
                                                                       item.text, item.shortcutKeyDescription,
                                                                       nullptr, nullptr);
                                        }),
                          0)
                    << "\"" << item.text << "\" at " << scale;
            ++items;
        }
        EXPECT_GT(items, 8);
    }
}

TEST_F(EditorText, PrintedCaptionsShowWholeGlyphsAtEveryScale)
{
    for (const auto scale : scales)
    {
        setScale(scale);
        const auto shot = qo::test::paintedImage(*editor);
        qo::test::saveShot(shot, "captions-" + juce::String(scale));
        for (const auto& caption : captions)
            EXPECT_LT(largestInkShift(shot, caption), maxInkShift) << caption.text << " at " << scale;
    }
}
