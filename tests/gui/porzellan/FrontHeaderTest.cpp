/*
 * Checks the header of the delay's editor: where its controls lie over the photographed front,
 * that a preset's name is painted there, and that a reopened editor has a preset skin again. A
 * test calls openEditor() first, because header() and paintEditor() dereference the editor it
 * stores. Pictures are painted straight into an image and compared area by area with
 * changedPixels().
 */
#include "gui/EditorShell.h"
#include "gui/porzellan/PresetTextSkin.h"
#include "plugins/qodelay/Processor.h"
#include "tests/support/TempHome.h"

#include <gtest/gtest.h>

#include <memory>

using qo::gui::HeaderBar;

namespace
{
class FrontHeaderTest : public testing::Test
{
protected:
    void openEditor()
    {
        editor.reset(dynamic_cast<qo::gui::EditorShell*>(processor.createEditor()));
        ASSERT_NE(editor, nullptr);
        editor->setSize(640, 496);
    }

    HeaderBar& header() { return editor->getHeaderBar(); }

    juce::Image paintEditor()
    {
        juce::Image image(juce::Image::RGB, editor->getWidth(), editor->getHeight(), true);
        juce::Graphics g(image);
        editor->paintEntireComponent(g, true);
        return image;
    }

    // Members are destroyed in reverse order, so the editor goes before its processor, and the
    // processor before the temporary home.
    qo::test::TempHome home;
    qo::plugins::qodelay::Processor processor;
    std::unique_ptr<qo::gui::EditorShell> editor;
};

// How many pixels of an area differ between two pictures.
int changedPixels(const juce::Image& a, const juce::Image& b, juce::Rectangle<int> area)
{
    int changed = 0;
    for (int y = area.getY(); y < area.getBottom(); ++y)
        for (int x = area.getX(); x < area.getRight(); ++x)
            changed += a.getPixelAt(x, y) != b.getPixelAt(x, y);
    return changed;
}
} // namespace

TEST_F(FrontHeaderTest, HeaderButtonsLieOnThePhotographedOnes)
{
    openEditor();
    // The layout's hit rectangles in base units, each the smallest integer rectangle around it;
    // the name spans from the previous button's right edge to the next button's left one.
    struct Case
    {
        juce::Component* button;
        juce::Rectangle<int> bounds;
    };
    // The name box follows from its neighbours: the previous button ends at 190 + 23 = 213, the
    // next starts at 391, and the difference is the width of 178.
    for (const auto& c : {Case{&header().getPrevButton(), {190, 13, 23, 23}},
                          Case{&header().getNextButton(), {391, 13, 23, 23}},
                          Case{&header().getPresetBox(), {213, 12, 178, 25}},
                          Case{&header().getSlotButton(0), {430, 15, 20, 20}},
                          Case{&header().getIconButton(HeaderBar::helpIcon), {566, 14, 22, 22}},
                          Case{&header().getIconButton(HeaderBar::settingsIcon), {593, 14, 22, 22}}})
        EXPECT_EQ(c.button->getBounds(), c.bounds) << c.button->getName();

    for (auto kind : {HeaderBar::undoIcon, HeaderBar::redoIcon, HeaderBar::helpIcon, HeaderBar::settingsIcon})
        EXPECT_TRUE(header().getIconButton(kind).isInvisible());
    EXPECT_TRUE(header().hasSlotLookAndFeel());
    EXPECT_NE(dynamic_cast<qo::gui::porzellan::PresetTextSkin*>(header().getPresetSkin()), nullptr);
}

TEST_F(FrontHeaderTest, PresetNameIsDrawnOntoThePhotograph)
{
    openEditor();
    const auto nameArea = header().getPresetBox().getBounds();
    const auto withDefault = paintEditor();

    ASSERT_TRUE(processor.getPresetManager().loadPreset("Guitar - Dub Tape"));
    header().refresh();
    const auto withPreset = paintEditor();
    EXPECT_GT(changedPixels(withDefault, withPreset, nameArea), 100);
    // Nothing of the header's own shows beside the name: the buttons are the photograph's.
    EXPECT_EQ(changedPixels(withDefault, withPreset, {0, 0, 640, nameArea.getY()}), 0);
    // The name ends at 391, so this strip covers x 393 to 592, leaving out the two columns next to
    // the name.
    EXPECT_EQ(changedPixels(withDefault, withPreset, {nameArea.getRight() + 2, 0, 200, 56}), 0);

    const auto shots =
        juce::File::getSpecialLocation(juce::File::tempDirectory).getChildFile("qo-header-shots");
    shots.createDirectory();
    juce::FileOutputStream out(shots.getChildFile("header-dub-tape.png"));
    if (out.openedOk())
    {
        // A FileOutputStream opens an existing file at its end; without the rewind and truncation
        // a second run would append to the old picture.
        out.setPosition(0);
        out.truncate();
        juce::PNGImageFormat().writeImageToStream(withPreset.getClippedImage({0, 0, 640, 60}), out);
    }
}

TEST_F(FrontHeaderTest, ClosingTheEditorTakesThePresetSkinBack)
{
    openEditor();
    ASSERT_NE(header().getPresetSkin(), nullptr);
    // openEditor() creates its new editor before reset() deletes the old one, so the first is
    // destroyed here to keep the two from overlapping.
    editor.reset();
    // A second editor of the same processor builds its own.
    openEditor();
    EXPECT_NE(header().getPresetSkin(), nullptr);
}
