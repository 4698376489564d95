#include "gui/PresetPanel.h"
#include "plugins/qodelay/DelayTheme.h"
#include "plugins/qodelay/Processor.h"
#include "tests/gui/GuiTestSupport.h"
#include "tests/support/TempHome.h"

#include <gtest/gtest.h>

using qo::gui::PresetPanel;
using qo::plugins::qodelay::Processor;
using qo::test::clickOn;

namespace
{
class PresetPanelTest : public testing::Test
{
protected:
    PresetPanelTest()
    {
        panel.setBounds(175, 62, 290, 260);
        panel.onClose = [this] { ++closes; };
    }

    qo::core::PresetManager& presets() { return processor.getPresetManager(); }
    juce::File presetFile(const juce::String& name)
    {
        return presets().getPresetFolder().getChildFile(name + ".qopreset");
    }

    void open()
    {
        panel.setVisible(false);
        panel.setVisible(true);
    }

    void typeAndSave(const juce::String& text)
    {
        ASSERT_NE(panel.getNameEditor(), nullptr);
        panel.getNameEditor()->setText(text, true);
        clickOn(panel.getSaveButton());
    }

    // Clicks row r of the list where a user would: in its middle.
    void clickRow(int row)
    {
        auto& list = panel.getList();
        list.scrollToEnsureRowIsOnscreen(row);
        auto* rowComponent = list.getComponentAt(list.getRowPosition(row, true).getCentre());
        ASSERT_NE(rowComponent, nullptr) << row;
        ASSERT_NE(rowComponent, &list) << row;
        clickOn(*rowComponent);
    }

    qo::test::TempHome home;
    Processor processor;
    PresetPanel panel{presets(), qo::plugins::qodelay::makeDelayTheme()};
    int closes = 0;
};
} // namespace

TEST_F(PresetPanelTest, LaysOutItsFourParts)
{
    open();
    ASSERT_NE(panel.getNameEditor(), nullptr);
    EXPECT_EQ(panel.getList().getBounds(), juce::Rectangle<int>(10, 10, 270, 204));
    EXPECT_EQ(panel.getNameEditor()->getBounds(), juce::Rectangle<int>(10, 220, 138, 30));
    EXPECT_EQ(panel.getSaveButton().getBounds(), juce::Rectangle<int>(154, 220, 60, 30));
    EXPECT_EQ(panel.getDeleteButton().getBounds(), juce::Rectangle<int>(220, 220, 60, 30));
    EXPECT_EQ(panel.getList().getRowHeight(), 24);

    // Too small for its margins: every part shrinks to nothing rather than turning inside out.
    panel.setSize(12, 12);
    for (juce::Component* part :
         {(juce::Component*)&panel.getList(), (juce::Component*)panel.getNameEditor(),
          (juce::Component*)&panel.getSaveButton(), (juce::Component*)&panel.getDeleteButton()})
        EXPECT_TRUE(part->getWidth() >= 0 && part->getHeight() >= 0 &&
                    part->getWidth() * part->getHeight() == 0);
}

TEST_F(PresetPanelTest, ListsTheFactoryPresetsThenTheUserOnesOnEachOpening)
{
    open();
    EXPECT_EQ(panel.getNames(), presets().getFactoryNames());
    EXPECT_EQ(panel.getNames().size(), 19);

    // Saved elsewhere (another instance) while the panel is closed: there at the next opening.
    ASSERT_TRUE(presets().savePreset("Zed"));
    ASSERT_TRUE(presets().savePreset("alpha"));
    open();
    auto expected = presets().getFactoryNames();
    expected.addArray({"alpha", "Zed"});
    EXPECT_EQ(panel.getNames(), expected);
}

TEST_F(PresetPanelTest, ClickingARowLoadsItAndCloses)
{
    open();
    const int row = panel.getNames().indexOf("Guitar - Dub Tape");
    ASSERT_GE(row, 0);
    clickRow(row);
    EXPECT_EQ(presets().getCurrentName(), "Guitar - Dub Tape");
    EXPECT_EQ(closes, 1);
}

TEST_F(PresetPanelTest, SavesTheTrimmedNameAndIgnoresBlankOnes)
{
    open();
    struct Case
    {
        const char* typed;
        const char* file; // empty: nothing saved
    };
    for (const auto& c :
         {Case{"  Mine  ", "Mine"}, Case{"   ", ""}, Case{"", ""}, Case{"\tTabbed \t", "Tabbed"}})
    {
        const auto before = presets().getUserNames();
        typeAndSave(c.typed);
        if (juce::String(c.file).isEmpty())
            EXPECT_EQ(presets().getUserNames(), before) << c.typed;
        else
            EXPECT_TRUE(presetFile(c.file).existsAsFile()) << c.typed;
    }
    EXPECT_TRUE(panel.getNames().contains("Mine"));
    // The editor keeps what was typed (a single-line field: no line breaks).
    EXPECT_EQ(panel.getNameEditor()->getText(), "\tTabbed \t");
}

// A text field keeps JUCE's mouse-position timer and its caret's blink running while it lives,
// so the closed panel holds none; what was typed is there again at the next opening.
TEST_F(PresetPanelTest, HoldsANameFieldOnlyWhileOpenAndKeepsWhatWasTyped)
{
    EXPECT_EQ(panel.getNameEditor(), nullptr);
    open();
    ASSERT_NE(panel.getNameEditor(), nullptr);
    panel.getNameEditor()->setText("Half typed", true);
    panel.setVisible(false);
    EXPECT_EQ(panel.getNameEditor(), nullptr);
    panel.setVisible(true);
    ASSERT_NE(panel.getNameEditor(), nullptr);
    EXPECT_EQ(panel.getNameEditor()->getText(), "Half typed");
    EXPECT_EQ(panel.getNameEditor()->getBounds(), juce::Rectangle<int>(10, 220, 138, 30));
    EXPECT_EQ(panel.getNameEditor()->getTextToShowWhenEmpty(), "Preset-Name...");
}

TEST_F(PresetPanelTest, RefusesFactoryNamesWithAVisibleMessage)
{
    open();
    for (const char* name : {"Default", " Guitar - Dub Tape ", "Guitar - Dub Tape?"})
    {
        typeAndSave(name);
        EXPECT_TRUE(panel.getNotice().isVisible()) << name;
        EXPECT_TRUE(panel.getNotice().getText().contains("factory preset")) << name;
        EXPECT_TRUE(presets().getUserNames().isEmpty()) << name;
    }
    // The next save takes the message away; a good name saves.
    typeAndSave("Guitar - Dub Tape 2");
    EXPECT_FALSE(panel.getNotice().isVisible());
    EXPECT_TRUE(presetFile("Guitar - Dub Tape 2").existsAsFile());

    typeAndSave("Default");
    ASSERT_TRUE(panel.getNotice().isVisible());
    panel.setVisible(false);
    EXPECT_FALSE(panel.getNotice().isVisible());
}

TEST_F(PresetPanelTest, DeleteRemovesOnlyTheChosenPreset)
{
    ASSERT_TRUE(presets().savePreset("Mine"));
    ASSERT_TRUE(presets().savePreset("Other"));
    open();
    clickRow(panel.getNames().indexOf("Mine"));
    EXPECT_EQ(closes, 1);

    // Meanwhile another instance saves a preset that sorts before it, so "Mine" moves down a row.
    ASSERT_TRUE(presets().savePreset("Aardvark"));
    open();
    EXPECT_EQ(panel.getNames()[panel.getList().getSelectedRow()], "Mine");
    clickOn(panel.getDeleteButton());
    EXPECT_FALSE(presetFile("Mine").exists());
    EXPECT_TRUE(presetFile("Aardvark").existsAsFile());
    EXPECT_TRUE(presetFile("Other").existsAsFile());

    // The chosen preset is gone: nothing is selected, and Delete does nothing.
    EXPECT_LT(panel.getList().getSelectedRow(), 0);
    clickOn(panel.getDeleteButton());
    EXPECT_EQ(presets().getUserNames(), juce::StringArray({"Aardvark", "Other"}));
}

TEST_F(PresetPanelTest, SelectionFollowsItsPresetWhenAnEarlierOneIsDeletedElsewhere)
{
    // The chosen preset is the last row, so the shorter list no longer reaches its old row.
    ASSERT_TRUE(presets().savePreset("Aardvark"));
    ASSERT_TRUE(presets().savePreset("Mine"));
    open();
    clickRow(panel.getNames().indexOf("Mine"));
    presets().deletePreset("Aardvark");

    open();
    EXPECT_EQ(panel.getNames()[panel.getList().getSelectedRow()], "Mine");
    clickOn(panel.getDeleteButton());
    EXPECT_FALSE(presetFile("Mine").exists());
}

TEST_F(PresetPanelTest, SelectionOfAPresetDeletedElsewhereIsForgotten)
{
    ASSERT_TRUE(presets().savePreset("Mine"));
    ASSERT_TRUE(presets().savePreset("Other"));
    open();
    clickRow(panel.getNames().indexOf("Mine"));
    presets().deletePreset("Mine");

    open();
    EXPECT_LT(panel.getList().getSelectedRow(), 0);
    clickOn(panel.getDeleteButton());
    EXPECT_TRUE(presetFile("Other").existsAsFile());
}

TEST_F(PresetPanelTest, DeleteLeavesFactoryPresets)
{
    open();
    clickRow(0);
    clickOn(panel.getDeleteButton());
    EXPECT_EQ(panel.getNames(), presets().getFactoryNames());
}

TEST_F(PresetPanelTest, FactoryRowsCarryTheirTag)
{
    ASSERT_TRUE(presets().savePreset("Mine"));
    open();
    const auto theme = qo::plugins::qodelay::makeDelayTheme();
    const auto paintRow = [this](int row)
    {
        juce::Image image(juce::Image::ARGB, 270, 24, true);
        juce::Graphics g(image);
        panel.getList().getModel()->paintListBoxItem(row, g, 270, 24, false);
        return image;
    };
    // The tag sits at the right end of the row; a user row leaves that end empty.
    const auto inkAtRight = [](const juce::Image& image)
    {
        int ink = 0;
        for (int y = 0; y < image.getHeight(); ++y)
            for (int x = 200; x < image.getWidth(); ++x)
                ink += image.getPixelAt(x, y).getAlpha() > 64;
        return ink;
    };
    EXPECT_GT(inkAtRight(paintRow(0)), 10);
    EXPECT_EQ(inkAtRight(paintRow(panel.getNames().indexOf("Mine"))), 0);
    EXPECT_EQ(inkAtRight(paintRow(panel.getNames().size())), 0);
}
