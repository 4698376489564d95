/*
 * Drives a real header bar over a real processor and reads back what it shows and calls. Tests
 * change state through the preset and state managers or by clicking buttons. The header follows by
 * one of two roads: a preset change arrives when the manager's pending messages are dispatched, a
 * parameter change when refresh() is called. A click on a slot, undo or redo button must leave
 * those buttons current by itself. The settings menu is built and inspected as data, without being
 * opened, so its entries can be compared as text and its actions called directly.
 */
#include "gui/HeaderBar.h"
#include "plugins/qodelay/DelayTheme.h"
#include "plugins/qodelay/Processor.h"
#include "tests/gui/GuiTestSupport.h"
#include "tests/support/TempHome.h"

#include <gtest/gtest.h>

#include <vector>

using qo::gui::HeaderBar;
using qo::plugins::qodelay::Processor;
using qo::test::clickOn;

namespace
{
class HeaderBarTest : public testing::Test
{
protected:
    // A size is needed before clicks and painting: clickOn() aims at a button's centre, and one
    // test makes an image of a button's width and height.
    HeaderBarTest() { header.setBounds(0, 0, 640, 56); }

    // The result of the lookup is dereferenced unchecked, so id must name an existing parameter.
    juce::RangedAudioParameter& parameter(const char* id) { return *state().getParameter(id); }
    qo::core::StateManager& state() { return processor.getStateManager(); }
    qo::core::PresetManager& presets() { return processor.getPresetManager(); }

    void set(const char* id, float realValue)
    {
        // JUCE sets parameters from 0 to 1, so the real value goes through the parameter's range
        // first.
        parameter(id).setValueNotifyingHost(parameter(id).convertTo0to1(realValue));
    }
    float value(const char* id) { return parameter(id).convertFrom0to1(parameter(id).getValue()); }
    // What the tree's own timer does every few milliseconds: records changes for undo.
    void recordChanges() { state().getValueTree().copyState(); }

    juce::String shownName() { return header.getPresetBox().getButtonText(); }

    // The menu's entries as "text", with "[x]" for a tick and "(off)" for a disabled item,
    // "== text" for section headers and "--" for separators.
    std::vector<juce::String> menuLines()
    {
        // The iterator refers to the menu it walks, so the menu stays in a variable for the whole
        // loop.
        auto menu = header.buildSettingsMenu();
        std::vector<juce::String> lines;
        for (juce::PopupMenu::MenuItemIterator it(menu); it.next();)
        {
            const auto& item = it.getItem();
            if (item.isSeparator)
                lines.push_back("--");
            else if (item.isSectionHeader)
                lines.push_back("== " + item.text);
            else
            {
                // JUCE asserts against an item ID of 0 on every opening.
                EXPECT_NE(item.itemID, 0) << item.text;
                // The tick comes before the off mark, so a ticked, enabled item ends in " [x]";
                // the window size test searches for that ending.
                lines.push_back(item.text + (item.isTicked ? " [x]" : "") + (item.isEnabled ? "" : " (off)"));
            }
        }
        return lines;
    }

    // Runs the action of the menu item with this text.
    void choose(const juce::String& text)
    {
        // The menu is built anew for each call, so the item reflects the header's present state.
        // Items without an action are passed over, and a text that matches nothing fails the test
        // instead of calling an empty function.
        auto menu = header.buildSettingsMenu();
        for (juce::PopupMenu::MenuItemIterator it(menu); it.next();)
            if (it.getItem().text == text && it.getItem().action)
                return it.getItem().action();
        ADD_FAILURE() << "no item " << text;
    }

    // Members are built in this order and destroyed in reverse: the temporary home is there before
    // the processor starts, and the header goes before the processor it was given.
    qo::test::TempHome home;
    Processor processor;
    HeaderBar header{processor, qo::plugins::qodelay::makeDelayTheme()};
};
} // namespace

TEST_F(HeaderBarTest, ShowsThePresetNameInLowerCaseWithItsModifiedMark)
{
    EXPECT_EQ(shownName(), "default");

    ASSERT_TRUE(presets().loadPreset("Guitar - Dub Tape"));
    // The preset manager's change message alone brings the header up to date.
    presets().dispatchPendingMessages();
    EXPECT_EQ(shownName(), "guitar - dub tape");

    // The preset holds feedback 68 % and tone 2500 Hz.
    struct Case
    {
        const char* id;
        float value;
        const char* shown;
    };
    // The cases build on each other. Feedback has to return to 68 and lose its mark before tone is
    // changed, or the tone cases could not tell whose difference is shown.
    for (const auto& c :
         {Case{"feedback", 69.0f, "guitar - dub tape *"}, Case{"feedback", 68.0f, "guitar - dub tape"},
          Case{"tone", 2600.0f, "guitar - dub tape *"}, Case{"tone", 2500.0f, "guitar - dub tape"}})
    {
        set(c.id, c.value);
        header.refresh();
        EXPECT_EQ(shownName(), c.shown) << c.id << " " << c.value;
    }
}

TEST_F(HeaderBarTest, ModifiedMarkIgnoresDifferencesUpTo0001)
{
    ASSERT_TRUE(presets().loadPreset("Default"));
    // The snapshot holds normalised values, so the offsets below are fractions of the 0 to 1
    // range, not milliseconds.
    const auto stored = presets().getSnapshot().at("time");
    struct Case
    {
        float offset;
        bool marked;
    };
    // The limit is bracketed from both sides: 0.00009 off is still unmodified, 0.00012 is not.
    // Exactly 0.0001 is left out, as float rounding could put it on either side.
    for (const auto& c :
         {Case{0.00009f, false}, Case{-0.00009f, false}, Case{0.00012f, true}, Case{-0.0002f, true}})
    {
        // Each offset is added to the stored value, so differences do not pile up from case to
        // case.
        parameter("time").setValueNotifyingHost(stored + c.offset);
        header.refresh();
        EXPECT_EQ(shownName().endsWith(" *"), c.marked) << c.offset;
    }
}

TEST_F(HeaderBarTest, BypassNeverMarksThePresetModified)
{
    ASSERT_TRUE(presets().loadPreset("Guitar - Dub Tape"));
    // Bypass is set while all other parameters still match the preset, so a mark could come from
    // bypass alone.
    processor.getBypassParameter()->setValueNotifyingHost(1.0f);
    header.refresh();
    EXPECT_EQ(shownName(), "guitar - dub tape");
}

TEST_F(HeaderBarTest, DeletingThePresetInUseShowsTheDefaultLabel)
{
    // Saving also makes the new preset the one in use; no load is needed before its name shows.
    ASSERT_TRUE(presets().savePreset("Mine"));
    presets().dispatchPendingMessages();
    EXPECT_EQ(shownName(), "mine");
    presets().deletePreset("Mine");
    // The label follows the deletion through the manager's message, as it does after a load or
    // save.
    presets().dispatchPendingMessages();
    EXPECT_EQ(shownName(), "default");
}

TEST_F(HeaderBarTest, ArrowsStepThroughThePresetsAndWrap)
{
    const auto names = presets().getAllNames();
    clickOn(header.getNextButton()); // nothing in use: the first preset
    EXPECT_EQ(presets().getCurrentName(), names[0]);
    clickOn(header.getNextButton());
    EXPECT_EQ(presets().getCurrentName(), names[1]);
    // From names[1] the first click goes back to names[0] and the second wraps round to the last
    // name.
    clickOn(header.getPrevButton());
    clickOn(header.getPrevButton());
    EXPECT_EQ(presets().getCurrentName(), names[names.size() - 1]);
    // The manager has its new name as soon as the click returns, but the label is checked after
    // the change message has been delivered.
    presets().dispatchPendingMessages();
    EXPECT_EQ(shownName(), names[names.size() - 1].toLowerCase());
}

TEST_F(HeaderBarTest, SlotButtonsCompareTwoSettings)
{
    auto& a = header.getSlotButton(0);
    auto& b = header.getSlotButton(1);
    EXPECT_TRUE(a.getToggleState());
    EXPECT_FALSE(b.getToggleState());

    // A while A is active: no switch, the history stays.
    set("mix", 40.0f);
    // Puts the change to 40 into the history; without a recorded change the undo button would have
    // nothing to show.
    recordChanges();
    clickOn(a);
    EXPECT_EQ(state().getActiveSlot(), 0);
    EXPECT_TRUE(a.getToggleState());
    EXPECT_TRUE(header.getIconButton(HeaderBar::undoIcon).isEnabled());

    // The first switch, to the empty B, keeps the settings and the history.
    clickOn(b);
    EXPECT_EQ(state().getActiveSlot(), 1);
    EXPECT_FALSE(a.getToggleState());
    EXPECT_TRUE(b.getToggleState());
    EXPECT_TRUE(header.getIconButton(HeaderBar::undoIcon).isEnabled());

    // Back to A restores A's settings and clears the history.
    set("mix", 60.0f);
    // B now holds 60 with an undoable change of its own, so the return to A has both a value to
    // replace and a history to clear.
    recordChanges();
    clickOn(a);
    EXPECT_NEAR(value("mix"), 40.0f, 1e-3f);
    EXPECT_TRUE(a.getToggleState());
    EXPECT_FALSE(header.getIconButton(HeaderBar::undoIcon).isEnabled());
    EXPECT_FALSE(header.getIconButton(HeaderBar::redoIcon).isEnabled());
    // B must have kept its 60 while A was active, which shows that a switch stores the slot being
    // left.
    clickOn(b);
    EXPECT_NEAR(value("mix"), 60.0f, 1e-3f);
}

TEST_F(HeaderBarTest, UndoAndRedoButtonsFollowTheHistory)
{
    auto& undo = header.getIconButton(HeaderBar::undoIcon);
    auto& redo = header.getIconButton(HeaderBar::redoIcon);
    EXPECT_FALSE(undo.isEnabled());
    EXPECT_FALSE(redo.isEnabled());

    // Opens a step of its own for the change, so that one undo takes back 70 and nothing else.
    state().beginUndoStep();
    set("mix", 70.0f);
    recordChanges();
    // Parameter changes reach the undo and redo buttons through refresh(); the clicks further down
    // are checked without one.
    header.refresh();
    EXPECT_TRUE(undo.isEnabled());
    EXPECT_FALSE(redo.isEnabled());

    clickOn(undo);
    // 25 is the value mix starts with, so the single step leads back to the beginning and leaves
    // nothing more to undo.
    EXPECT_NEAR(value("mix"), 25.0f, 1e-3f);
    EXPECT_FALSE(undo.isEnabled());
    EXPECT_TRUE(redo.isEnabled());

    clickOn(redo);
    EXPECT_NEAR(value("mix"), 70.0f, 1e-3f);
    EXPECT_TRUE(undo.isEnabled());
    EXPECT_FALSE(redo.isEnabled());

    // A disabled button does nothing.
    clickOn(redo);
    EXPECT_NEAR(value("mix"), 70.0f, 1e-3f);
}

TEST_F(HeaderBarTest, PresetBoxAndHelpCallTheShell)
{
    int presetClicks = 0, helpClicks = 0;
    header.onPresetClicked = [&] { ++presetClicks; };
    header.onHelpClicked = [&] { ++helpClicks; };
    clickOn(header.getPresetBox());
    clickOn(header.getIconButton(HeaderBar::helpIcon));
    EXPECT_EQ(presetClicks, 1);
    EXPECT_EQ(helpClicks, 1);

    // Without callbacks the buttons do nothing.
    header.onPresetClicked = nullptr;
    header.onHelpClicked = nullptr;
    // Calling an empty std::function throws, so these two clicks pass only if the header checks
    // its callbacks before use.
    clickOn(header.getPresetBox());
    clickOn(header.getIconButton(HeaderBar::helpIcon));
}

TEST_F(HeaderBarTest, SettingsMenuInEachLanguage)
{
    const auto middleDot = juce::String::charToString(0x00B7);
    const auto title = "== qodelay  " + middleDot + "  v1.1.2  " + middleDot + "  undefined";
    // The literal is split because a hex escape takes in all hex digits that follow: with the e
    // directly behind it, \xa7 would be read as \xa7e.
    const auto turkish = juce::String::fromUTF8("t\xc3\xbcrk\xc3\xa7"
                                                "e");
    // With a sample rate set, the latency line can also give milliseconds: 0 samples at 48000 Hz
    // are 0.00 ms.
    processor.setRateAndBufferSizeDetails(48000.0, 512);
    // The callback does nothing, but its presence is what brings the language section into the
    // menu.
    header.onLanguageChosen = [](qo::gui::i18n::Lang) {};

    struct Case
    {
        qo::gui::i18n::Lang language;
        std::vector<juce::String> lines;
    };
    // Texts with non-ASCII letters need an explicit UTF-8 conversion, as juce::String takes a
    // plain char pointer for ASCII.
    const auto utf8 = [](const char* text) { return juce::String::fromUTF8(text); };
    for (const auto& c : {
             Case{qo::gui::i18n::English,
                  {title, "--", "== language", "english [x]", "deutsch", turkish, "--", "== window size",
                   "100 % [x]", "125 %", "150 %", "200 %", "--", "== info",
                   "latency: 0 samples  (0.00 ms) (off)", "qosound.com", "support: support@qosound.com"}},
             Case{qo::gui::i18n::German,
                  {title, "--", "== sprache", "english", "deutsch [x]", turkish, "--",
                   utf8("== fenstergröße"), "100 % [x]", "125 %", "150 %", "200 %", "--", "== info",
                   "latenz: 0 samples  (0.00 ms) (off)", "qosound.com", "support: support@qosound.com"}},
             Case{qo::gui::i18n::Turkish,
                  {title, "--", "== dil", "english", "deutsch", turkish + " [x]", "--", "== pencere boyutu",
                   "100 % [x]", "125 %", "150 %", "200 %", "--", "== bilgi",
                   utf8("gecikme: 0 örnek  (0.00 ms) (off)"), "qosound.com", "destek: support@qosound.com"}},
         })
    {
        // Language names stay the same in all three menus; the headings, the latency and support
        // labels and the place of the tick change.
        header.setLanguage(c.language);
        EXPECT_EQ(menuLines(), c.lines) << (int)c.language;
    }
}

TEST_F(HeaderBarTest, SettingsMenuLeavesOutWhatHasNoTarget)
{
    // No language callback: no language section. No sample rate: no milliseconds. No e-mail
    // address (a build may set none): no support item, which would open an empty message.
    header.setContact("https://qosound.com", "");
    // The title line is taken from the menu itself, so this comparison covers just the lines after
    // it.
    EXPECT_EQ(menuLines(), (std::vector<juce::String>{menuLines()[0], "--", "== window size", "100 % [x]",
                                                      "125 %", "150 %", "200 %", "--", "== info",
                                                      "latency: 0 samples (off)", "qosound.com"}));
}

TEST_F(HeaderBarTest, WindowSizeTickFollowsTheEditorScale)
{
    struct Case
    {
        float scale;
        const char* ticked; // empty: none
    };
    // A scale near a menu size ticks it and one further off ticks none: 1.46 is 0.04 from 150 %
    // and counts, 1.30 is 0.05 from 125 % and does not.
    for (const auto& c : {Case{1.0f, "100 %"}, Case{1.27f, "125 %"}, Case{1.30f, ""}, Case{1.46f, "150 %"},
                          Case{0.75f, ""}, Case{1.9601f, "200 %"}})
    {
        state().setEditorScale(c.scale);
        juce::String ticked;
        // The fixture sets no language callback, so the menu has no language tick that could be
        // mistaken for the window size.
        for (const auto& line : menuLines())
            if (line.endsWith(" [x]"))
                ticked = line.dropLastCharacters(4);
        EXPECT_EQ(ticked, c.ticked) << c.scale;
    }
}

TEST_F(HeaderBarTest, MenuItemsCallTheShellAndOutliveNothing)
{
    std::vector<float> sizes;
    std::vector<int> languages;
    header.onWindowSizeChosen = [&](float factor) { sizes.push_back(factor); };
    // Lang converts to int by itself, which lets the choices be collected as plain numbers.
    header.onLanguageChosen = [&](qo::gui::i18n::Lang language) { languages.push_back(language); };
    choose("125 %");
    choose("200 %");
    choose("deutsch");
    // Exact comparison works here because 1.25 and 2.0 have exact float representations.
    EXPECT_EQ(sizes, (std::vector<float>{1.25f, 2.0f}));
    EXPECT_EQ(languages, std::vector<int>{qo::gui::i18n::German});

    // A menu still open when its header goes does nothing when chosen.
    auto menu = std::make_unique<juce::PopupMenu>(header.buildSettingsMenu());
    {
        // This header is destroyed at the closing brace, while the menu built from it lives on in
        // the outer variable.
        HeaderBar doomed(processor, qo::plugins::qodelay::makeDelayTheme());
        doomed.onWindowSizeChosen = [&](float factor) { sizes.push_back(factor); };
        menu = std::make_unique<juce::PopupMenu>(doomed.buildSettingsMenu());
    }
    // choose() cannot be used here, since it would build a new menu from the living header.
    for (juce::PopupMenu::MenuItemIterator it(*menu); it.next();)
        if (it.getItem().text == "150 %")
            it.getItem().action();
    // Still the two sizes from before; an action that reached the old callback would have added
    // 1.5 as a third.
    EXPECT_EQ(sizes.size(), 2u);
}

TEST_F(HeaderBarTest, FixedGeometryPlacesEveryButton)
{
    HeaderBar::Geometry geometry;
    // Each index gets its own x, y and width, from (10, 5, 20, 24) to (250, 13, 28, 24), so two
    // swapped buttons would be noticed.
    for (int i = 0; i < (int)geometry.size(); ++i)
        geometry[(size_t)i] = {10 + 30 * i, 5 + i, 20 + i, 24};
    header.setFixedGeometry(geometry);
    // The order of this list is the index order of Geometry and has to match it entry by entry.
    juce::Component* buttons[] = {&header.getPrevButton(),
                                  &header.getNextButton(),
                                  &header.getPresetBox(),
                                  &header.getSlotButton(0),
                                  &header.getSlotButton(1),
                                  &header.getIconButton(HeaderBar::undoIcon),
                                  &header.getIconButton(HeaderBar::redoIcon),
                                  &header.getIconButton(HeaderBar::helpIcon),
                                  &header.getIconButton(HeaderBar::settingsIcon)};
    for (size_t i = 0; i < geometry.size(); ++i)
    {
        EXPECT_EQ(buttons[i]->getBounds(), geometry[i]) << i;
        EXPECT_TRUE(buttons[i]->isVisible()) << i;
    }
    EXPECT_EQ(header.getIconButton(HeaderBar::settingsIcon).getName(), "settings");
}

TEST_F(HeaderBarTest, InvisibleIconButtonsPaintNothingAndStillTakeClicks)
{
    header.setIconButtonsInvisible(true);
    auto& help = header.getIconButton(HeaderBar::helpIcon);
    // The image starts fully transparent, so an alpha above 0 can only come from the button's
    // painting.
    juce::Image image(juce::Image::ARGB, help.getWidth(), help.getHeight(), true);
    {
        juce::Graphics g(image);
        // With false the component's own alpha stays in force, so a button hidden by its alpha
        // would count as painting nothing too.
        help.paintEntireComponent(g, false);
    }
    for (int y = 0; y < image.getHeight(); ++y)
        for (int x = 0; x < image.getWidth(); ++x)
            ASSERT_EQ(image.getPixelAt(x, y).getAlpha(), 0);

    // Not painting must not turn the button off: the same component still has to report its click.
    int clicks = 0;
    header.onHelpClicked = [&] { ++clicks; };
    clickOn(help);
    EXPECT_EQ(clicks, 1);
}
