// The header on the photograph in a real window, used as a user uses it: clicks on the
// printed buttons, the settings menu in a window of its own, the preset panel.

#include "tests/integration/EditorWindow.h"

#include <iostream>
#include <vector>

using namespace qo::test::window;
using qo::test::parameterNamed;
using qo::test::pumpMessages;
using qo::test::pumpUntil;

namespace
{
class HeaderWindow : public EditorWindow
{
protected:
    void SetUp() override
    {
        EditorWindow::SetUp();
        ASSERT_NO_FATAL_FAILURE(loadAndOpen(instance, editor));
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

    // "Guitar - Dub Tape" is the tenth preset.
    stepPresetsUntil(
        *editor, [&] { return hostText("Time") + hostText("Feedback"); },
        [&] { return hostText("Feedback").startsWith("68"); });
    ASSERT_TRUE(pumpUntil([&] { return hostText("Feedback").startsWith("68"); })) << hostText("Feedback");
    EXPECT_TRUE(hostText("Time").startsWith("460")) << hostText("Time");
    // The name area, grabbed until it lies further than `mean` from a reference.
    const auto grabNameUnlike = [&](const juce::Image& reference, double mean)
    {
        const auto unlike = [&](const juce::Image& s)
        { return difference(s, reference, s.getBounds()).mean > mean; };
        const auto shot = grabUntil([&] { return grabArea(nameArea); }, unlike);
        return unlike(shot) ? shot : juce::Image();
    };
    ASSERT_TRUE(grabNameUnlike(fresh, 1.0).isValid());
    pumpMessages(200);
    const auto loaded = grabArea(nameArea);
    saveShot(loaded, "header-guitar-dub-tape");

    // Moved from the host: the mark appears within a refresh.
    auto* feedback = parameterNamed(*instance, "Feedback");
    ASSERT_NE(feedback, nullptr);
    const auto stored = feedback->getValue();
    feedback->setValueNotifyingHost(stored + 0.1f);
    const auto movedAt = juce::Time::getMillisecondCounter();
    const auto marked = grabNameUnlike(loaded, 0.2);
    ASSERT_TRUE(marked.isValid());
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
