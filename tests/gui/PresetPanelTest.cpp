#include "gui/PresetPanel.h"
#include "gui/LookAndFeel.h"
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

// A field filled before it has a parent took JUCE's default white for its text, invisible on
// the theme's light field: a name left from an earlier opening could not be seen.
TEST_F(PresetPanelTest, NameFieldIsReadableAndSelectsItsTextOnFocus)
{
    // In the shell's look, as in the editor.
    const auto theme = qo::plugins::qodelay::makeDelayTheme();
    qo::gui::LookAndFeel lookAndFeel(theme);
    juce::Component root;
    root.setLookAndFeel(&lookAndFeel);
    root.addChildComponent(panel);
    open();
    panel.getNameEditor()->setText("Lead", true);
    open();
    auto& field = *panel.getNameEditor();
    ASSERT_EQ(field.getText(), "Lead");

    const auto image = field.createComponentSnapshot(field.getLocalBounds());
    int ink = 0;
    for (int y = 0; y < image.getHeight(); ++y)
        for (int x = 0; x < image.getWidth(); ++x)
            ink += qo::test::colourDistance(image.getPixelAt(x, y), theme.textPrimary) < 60;
    EXPECT_GT(ink, 20) << "no text in the theme's text colour";
    EXPECT_LT(qo::test::colourDistance(image.getPixelAt(image.getWidth() - 6, image.getHeight() / 2),
                                       theme.control),
              8);

    static_cast<juce::Component&>(field).focusGained(juce::Component::focusChangedByTabKey);
    EXPECT_EQ(field.getHighlightedRegion(), juce::Range<int>(0, 4));
    field.insertTextAtCaret("Lead 2");
    EXPECT_EQ(field.getText(), "Lead 2");
    root.removeChildComponent(&panel);
    root.setLookAndFeel(nullptr);
}

// What a file name cannot hold never reaches the field, so the name on the screen is the one
// saved, listed and in use.
TEST_F(PresetPanelTest, NameFieldTakesOnlyWhatAFileNameHolds)
{
    open();
    auto& field = *panel.getNameEditor();
    field.insertTextAtCaret("Echo/Left: #2?");
    EXPECT_EQ(field.getText(), "EchoLeft 2");
    field.insertTextAtCaret(juce::String::repeatedString("x", 200));
    EXPECT_EQ(field.getTotalNumChars(), PresetPanel::maxNameLength);

    field.setText("Echo/Left", true);
    field.selectAll();
    field.insertTextAtCaret("Echo/Left");
    clickOn(panel.getSaveButton());
    EXPECT_TRUE(presetFile("EchoLeft").existsAsFile());
    EXPECT_EQ(presets().getCurrentName(), "EchoLeft");
    EXPECT_EQ(panel.getNames()[panel.getList().getSelectedRow()], "EchoLeft");
}

// Saving over a user preset, in any letter case, asks first in the panel: Save turns into
// Replace, and only that writes. Changing the name or closing the panel takes the question back.
TEST_F(PresetPanelTest, SavingOverAUserPresetAsksFirst)
{
    auto& mix = *processor.getStateManager().getParameter("mix");
    const auto mixInFile = [this](const char* name)
    {
        const auto xml = juce::parseXML(presetFile(name));
        if (xml != nullptr)
            for (auto* child : xml->getChildIterator())
                if (child->getStringAttribute("id") == "mix")
                    return (float)child->getDoubleAttribute("value");
        return -1.0f;
    };
    open();
    mix.setValueNotifyingHost(mix.convertTo0to1(40.0f));
    typeAndSave("Lead");
    ASSERT_FLOAT_EQ(mixInFile("Lead"), 40.0f);
    EXPECT_FALSE(panel.getNotice().isVisible());
    EXPECT_EQ(panel.getSaveButton().getButtonText(), "Save");

    mix.setValueNotifyingHost(mix.convertTo0to1(70.0f));
    for (const char* again : {"Lead", " lead "})
    {
        typeAndSave(again);
        EXPECT_FLOAT_EQ(mixInFile("Lead"), 40.0f) << again;
        EXPECT_TRUE(panel.getNotice().isVisible()) << again;
        EXPECT_TRUE(panel.getNotice().getText().contains("\"Lead\"")) << again;
        EXPECT_EQ(panel.getSaveButton().getButtonText(), "Replace") << again;
    }
    // Typing takes the question back, and so does closing the panel.
    // (The field takes in what was set before the key, as the message loop turns.)
    qo::test::pumpMessages(20);
    panel.getNameEditor()->insertTextAtCaret("x");
    qo::test::pumpMessages(20);
    EXPECT_FALSE(panel.getNotice().isVisible());
    EXPECT_EQ(panel.getSaveButton().getButtonText(), "Save");
    typeAndSave("Lead");
    open();
    EXPECT_EQ(panel.getSaveButton().getButtonText(), "Save");
    clickOn(panel.getSaveButton());
    EXPECT_FLOAT_EQ(mixInFile("Lead"), 40.0f);

    // Replace writes under the name in the field, in its letter case: one preset, "lead".
    panel.getNameEditor()->setText("lead", true);
    clickOn(panel.getSaveButton());
    EXPECT_FLOAT_EQ(mixInFile("Lead"), 40.0f);
    clickOn(panel.getSaveButton());
    EXPECT_FALSE(panel.getNotice().isVisible());
    EXPECT_EQ(presets().getUserNames(), juce::StringArray("lead"));
    EXPECT_FLOAT_EQ(mixInFile("lead"), 70.0f);
    EXPECT_EQ(presets().getCurrentName(), "lead");
    EXPECT_EQ(panel.getNames()[panel.getList().getSelectedRow()], "lead");
}

TEST_F(PresetPanelTest, OpensWithThePresetInUseSelected)
{
    ASSERT_TRUE(presets().savePreset("Mine"));
    ASSERT_TRUE(presets().savePreset("Other"));
    open();
    clickRow(panel.getNames().indexOf("Mine"));

    // Stepped from the header meanwhile: the row of the preset now in use is the one selected,
    // scrolled into view, not the row clicked last.
    ASSERT_TRUE(presets().step(+1));
    ASSERT_EQ(presets().getCurrentName(), "Other");
    open();
    const int row = panel.getList().getSelectedRow();
    EXPECT_EQ(panel.getNames()[row], "Other");
    EXPECT_TRUE(
        panel.getList().getViewport()->getViewArea().contains(panel.getList().getRowPosition(row, false)));

    ASSERT_TRUE(presets().loadPreset("Guitar - Dub Tape"));
    open();
    EXPECT_EQ(panel.getNames()[panel.getList().getSelectedRow()], "Guitar - Dub Tape");

    ASSERT_TRUE(presets().loadPreset("Mine"));
    presets().deletePreset("Mine");
    open();
    EXPECT_LT(panel.getList().getSelectedRow(), 0);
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
    ASSERT_TRUE(presetFile("Mine").copyFileTo(presetFile("Aardvark")));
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
