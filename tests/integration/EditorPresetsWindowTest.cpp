// Presets in a real window, as a musician goes through them: values typed into the chips, a
// preset named and saved, the settings changed, saved again under a new name or over the old
// one. After each step: the host's parameters, the screen and the preset files.

#include "tests/integration/EditorWindow.h"

using namespace qo::test::window;
using qo::test::parameterNamed;
using qo::test::pumpMessages;
using qo::test::pumpUntil;

namespace
{
// The delay theme's text and field colours, and the panel's own.
const juce::Colour textColour(0xFF2F3542);
const juce::Colour fieldColour(0xFFF4FBF8);
const juce::Colour panelColour(0xFFC9EADE);

class PresetsWindow : public EditorWindow
{
protected:
    void SetUp() override
    {
        EditorWindow::SetUp();
        ASSERT_NO_FATAL_FAILURE(loadAndOpen(instance, editor));
        pumpMessages(600);
        ASSERT_EQ(editor->getWidth(), designWidth);
        closedPanel = grabArea(panelArea);
        defaultName = grabArea(nameArea());
    }

    void TearDown() override
    {
        parkPointer();
        editor.reset();
        instance.reset();
    }

    juce::Rectangle<int> window() const { return {editor->getWidth(), editor->getHeight()}; }
    juce::Rectangle<int> nameArea() const { return toWindow(LayoutBox{263, 16, 493, 46}, window()); }
    juce::Image grabArea(juce::Rectangle<int> windowRect) const
    {
        return screen.grab(windowRect + windowArea(*editor).getPosition());
    }
    juce::Point<int> inPanel(int x, int y) const { return panelArea.getPosition() + juce::Point<int>(x, y); }

    juce::String hostText(const char* name)
    {
        auto* parameter = parameterNamed(*instance, name);
        return parameter != nullptr ? parameter->getCurrentValueAsText() : juce::String();
    }

    bool panelShows()
    {
        return difference(grabArea(panelArea), closedPanel, closedPanel.getBounds()).mean > 10.0;
    }

    void togglePanel(bool open)
    {
        click(*editor, toWindow(378, 31, window()));
        ASSERT_TRUE(pumpUntil([&] { return panelShows() == open; })) << (open ? "opening" : "closing");
        pumpMessages(200);
    }

    void type(const char* text)
    {
        screen.type(text);
        pumpMessages(200);
    }

    void clickNameField() { click(*editor, inPanel(79, 235)); }
    void clickSave() { click(*editor, inPanel(184, 235)); }

    // Opens the panel, saves a preset under a name typed into its field and closes the panel
    // again; `saved` is the file as Save wrote it.
    void saveAndClosePanel(const char* name, juce::String& saved)
    {
        ASSERT_NO_FATAL_FAILURE(togglePanel(true));
        clickNameField();
        type(name);
        clickSave();
        ASSERT_TRUE(pumpUntil([&] { return presetFile(name).existsAsFile(); }));
        saved = presetFile(name).loadFileAsString();
        ASSERT_NO_FATAL_FAILURE(togglePanel(false));
    }

    // The area until it differs from `other` by more than `mean`; false when it never does.
    testing::AssertionResult changesFrom(juce::Rectangle<int> area, const juce::Image& other,
                                         double mean = 1.0)
    {
        juce::Image shot;
        const bool changed = pumpUntil(
            [&]
            {
                shot = grabArea(area);
                return difference(shot, other, other.getBounds()).mean > mean;
            });
        if (changed)
            return testing::AssertionSuccess();
        return testing::AssertionFailure() << "still " << difference(shot, other, other.getBounds());
    }

    juce::File presetFile(const juce::String& name) const
    {
        return home.appData().getChildFile("Qo Audio/QoDelay/Presets").getChildFile(name + ".qopreset");
    }

    juce::StringArray presetFiles() const
    {
        juce::StringArray names;
        for (const auto& file :
             presetFile("x").getParentDirectory().findChildFiles(juce::File::findFiles, false))
            names.add(file.getFileName());
        names.sort(false);
        return names;
    }

    // A parameter's value in a preset file; -1 when the file or the entry is missing.
    float valueIn(const juce::String& preset, const char* id) const
    {
        if (const auto xml = juce::parseXML(presetFile(preset)))
            for (const auto* child : xml->getChildIterator())
                if (child->getStringAttribute("id") == id)
                    return (float)child->getDoubleAttribute("value");
        return -1.0f;
    }

    // Pixels of the theme's text colour in the name field: the name in it is there to read.
    int inkInNameField()
    {
        const auto shot = grabArea(juce::Rectangle<int>(12, 222, 134, 26) + panelArea.getPosition());
        int ink = 0;
        for (int y = 0; y < shot.getHeight(); ++y)
            for (int x = 0; x < shot.getWidth(); ++x)
                ink += colourDistance(shot.getPixelAt(x, y), textColour) < 60;
        return ink;
    }

    // Where the list is drawn highlighted, as list rows' y from and to: the rows' left margin,
    // where no text reaches, is not the panel's colour there. Empty when no row is.
    juce::Range<int> highlighted()
    {
        const auto column = grabArea(juce::Rectangle<int>(14, 10, 1, 204) + panelArea.getPosition());
        juce::Range<int> span;
        for (int y = 0; y < column.getHeight(); ++y)
            if (colourDistance(column.getPixelAt(0, y), panelColour) > 12)
                span = span.isEmpty() ? juce::Range<int>(y, y + 1)
                                      : span.getUnionWith(juce::Range<int>(y, y + 1));
        return span;
    }

    // The list's foot, where the row of a preset scrolled into view from below lies.
    static bool atTheFoot(juce::Range<int> span)
    {
        return std::abs(span.getStart() - 181) <= 2 && std::abs(span.getEnd() - 203) <= 2;
    }

    static int colourDistance(juce::Colour a, juce::Colour b)
    {
        return std::max({std::abs(a.getRed() - b.getRed()), std::abs(a.getGreen() - b.getGreen()),
                         std::abs(a.getBlue() - b.getBlue())});
    }

    const juce::Rectangle<int> panelArea{175, 62, 290, 260};

    std::unique_ptr<juce::AudioPluginInstance> instance;
    std::unique_ptr<juce::AudioProcessorEditor> editor;
    juce::Image closedPanel, defaultName;
};
} // namespace

TEST_F(PresetsWindow, SaveChangeAndSaveUnderANewName)
{
    qo::test::setText(*instance, "Mix", "60");
    ASSERT_TRUE(pumpUntil([&] { return hostText("Mix") == "60 %"; })) << hostText("Mix");

    // Open, name, save: the file holds the settings, the header names it, its row is lit.
    ASSERT_NO_FATAL_FAILURE(togglePanel(true));
    clickNameField();
    type("Lead");
    EXPECT_GT(inkInNameField(), 20);
    clickSave();
    ASSERT_TRUE(pumpUntil([&] { return presetFile("Lead").existsAsFile(); }));
    EXPECT_FLOAT_EQ(valueIn("Lead", "mix"), 60.0f);
    EXPECT_FLOAT_EQ(valueIn("Lead", "feedback"), 35.0f);
    EXPECT_TRUE(changesFrom(nameArea(), defaultName));
    EXPECT_PRED1(atTheFoot, highlighted());
    saveShot(grabArea(panelArea), "presets-saved-lead");
    pumpMessages(200);
    const auto leadName = grabArea(nameArea());
    saveShot(leadName, "presets-header-lead");
    ASSERT_NO_FATAL_FAILURE(togglePanel(false));

    // Change: the header marks the settings as modified.
    qo::test::setText(*instance, "Feedback", "70");
    ASSERT_TRUE(pumpUntil([&] { return hostText("Feedback") == "70 %"; })) << hostText("Feedback");
    EXPECT_TRUE(changesFrom(nameArea(), leadName, 0.2));
    const auto modifiedName = grabArea(nameArea());

    // Opened again: "Lead" is the lit row and its name stands readable in the field. A click
    // selects it, so the new name replaces it.
    ASSERT_NO_FATAL_FAILURE(togglePanel(true));
    EXPECT_PRED1(atTheFoot, highlighted());
    EXPECT_GT(inkInNameField(), 20);
    saveShot(grabArea(panelArea), "presets-reopened-after-change");
    clickNameField();
    type("Lead 2");
    saveShot(grabArea(panelArea), "presets-typed-lead-2");
    clickSave();
    ASSERT_TRUE(pumpUntil([&] { return presetFile("Lead 2").existsAsFile(); }))
        << presetFiles().joinIntoString(", ");
    EXPECT_FLOAT_EQ(valueIn("Lead 2", "feedback"), 70.0f);
    EXPECT_FLOAT_EQ(valueIn("Lead 2", "mix"), 60.0f);
    EXPECT_FLOAT_EQ(valueIn("Lead", "feedback"), 35.0f);
    EXPECT_EQ(presetFiles(), juce::StringArray({"Lead 2.qopreset", "Lead.qopreset"}));
    EXPECT_PRED1(atTheFoot, highlighted());
    EXPECT_TRUE(changesFrom(nameArea(), modifiedName, 0.2));
    EXPECT_TRUE(hostText("Feedback") == "70 %" && hostText("Mix") == "60 %");
}

// The name left in the field from a save stays there; pressed again after a change, Save asks
// before it writes over that preset, in the panel, and only Replace does.
TEST_F(PresetsWindow, SavingAgainUnderTheNameLeftInTheFieldAsksFirst)
{
    juce::String saved;
    ASSERT_NO_FATAL_FAILURE(saveAndClosePanel("Lead", saved));

    qo::test::setText(*instance, "Feedback", "70");
    ASSERT_TRUE(pumpUntil([&] { return hostText("Feedback") == "70 %"; }));
    ASSERT_NO_FATAL_FAILURE(togglePanel(true));
    const auto noticeArea = juce::Rectangle<int>(10, 190, 270, 24) + panelArea.getPosition();
    const auto beforeNotice = grabArea(noticeArea);
    const auto saveButton = juce::Rectangle<int>(154, 220, 60, 30) + panelArea.getPosition();
    const auto saveLabel = grabArea(saveButton);

    clickSave();
    EXPECT_TRUE(changesFrom(noticeArea, beforeNotice, 3.0));
    EXPECT_TRUE(changesFrom(saveButton, saveLabel, 1.0)); // "Replace"
    saveShot(grabArea(panelArea), "presets-asks-before-replacing");
    pumpMessages(300);
    EXPECT_EQ(presetFile("Lead").loadFileAsString(), saved);
    EXPECT_EQ(presetFiles(), juce::StringArray("Lead.qopreset"));

    clickSave();
    ASSERT_TRUE(pumpUntil([&] { return valueIn("Lead", "feedback") == 70.0f; }))
        << valueIn("Lead", "feedback");
    EXPECT_EQ(presetFiles(), juce::StringArray("Lead.qopreset"));
    parkPointer(); // off the button, which would show hovered
    EXPECT_TRUE(pumpUntil(
        [&] { return difference(grabArea(saveButton), saveLabel, saveLabel.getBounds()).mean < 1.0; }));
    EXPECT_TRUE(hostText("Feedback") == "70 %");
}

// Values typed into the chips as a musician types them, then named and saved in a panel opened
// afterwards: the file holds what was typed.
TEST_F(PresetsWindow, TypedValuesThenANamedPreset)
{
    const auto timeStrip = toWindow(LayoutBox{timeX - 40, valueY - 14, timeX + 40, valueY + 6}, window());
    const auto typeIntoTime = [&](const char* text)
    {
        // The chip opens its field once no second click can follow; it opens with its text
        // selected, so what is typed replaces it.
        const auto shown = grabArea(timeStrip);
        bool opened = false;
        for (int attempt = 0; attempt < 3 && !opened; ++attempt)
        {
            click(*editor, toWindow(timeX, valueY - 4.0f, window()));
            opened = changesFrom(timeStrip, shown, 1.0);
        }
        ASSERT_TRUE(opened);
        pumpMessages(100);
        type(text);
        screen.keyDown("Return");
        screen.keyUp("Return");
        pumpMessages(300);
    };

    ASSERT_NO_FATAL_FAILURE(typeIntoTime("1,5 s"));
    ASSERT_TRUE(pumpUntil([&] { return hostText("Time") == "1500 ms"; })) << hostText("Time");
    const auto typed = grabArea(timeStrip);
    saveShot(grabWindow(*editor), "presets-time-typed-in-seconds");

    // A slip of the keyboard leaves the value, and the screen, as they were.
    ASSERT_NO_FATAL_FAILURE(typeIntoTime("abc"));
    pumpMessages(300);
    EXPECT_EQ(hostText("Time"), "1500 ms");
    EXPECT_LT(difference(grabArea(timeStrip), typed, typed.getBounds()).mean, 0.5);

    ASSERT_NO_FATAL_FAILURE(togglePanel(true));
    EXPECT_TRUE(highlighted().isEmpty());
    clickNameField();
    type("Slow");
    clickSave();
    ASSERT_TRUE(pumpUntil([&] { return presetFile("Slow").existsAsFile(); }));
    EXPECT_FLOAT_EQ(valueIn("Slow", "time"), 1500.0f);
    EXPECT_TRUE(changesFrom(nameArea(), defaultName));
    saveShot(grabArea(panelArea), "presets-saved-slow");
}

// The road on which a preset was once lost: saved, the panel closed, a knob dragged and a value
// typed, the panel opened again and a new name typed over the old one. Whatever reaches the
// field, Save never writes over "Lead" unasked.
TEST_F(PresetsWindow, DragTypeAndSaveUnderANewNameKeepsTheOldPreset)
{
    juce::String saved;
    ASSERT_NO_FATAL_FAILURE(saveAndClosePanel("Lead", saved));

    const auto time = hostText("Time");
    const auto knob = windowArea(*editor).getPosition() + toWindow(timeX, knobY, window());
    screen.moveTo(knob);
    pumpMessages(60);
    screen.press();
    for (int dy = 5; dy <= 40; dy += 5)
    {
        pumpMessages(15);
        screen.moveTo(knob - juce::Point<int>(0, dy));
    }
    screen.release();
    ASSERT_TRUE(pumpUntil([&] { return hostText("Time") != time; }));

    const auto feedbackStrip =
        toWindow(LayoutBox{feedbackX - 40, valueY - 14, feedbackX + 40, valueY + 6}, window());
    const auto shown = grabArea(feedbackStrip);
    click(*editor, toWindow(feedbackX, valueY - 4.0f, window()));
    ASSERT_TRUE(changesFrom(feedbackStrip, shown, 1.0));
    pumpMessages(100);
    type("70");
    screen.keyDown("Return");
    screen.keyUp("Return");
    ASSERT_TRUE(pumpUntil([&] { return hostText("Feedback") == "70 %"; })) << hostText("Feedback");

    ASSERT_NO_FATAL_FAILURE(togglePanel(true));
    EXPECT_GT(inkInNameField(), 20);
    clickNameField();
    type("Lead 2");
    saveShot(grabArea(panelArea), "presets-after-drag-typed-lead-2");
    clickSave();
    pumpMessages(500);
    saveShot(grabArea(panelArea), "presets-after-drag-saved");
    EXPECT_EQ(presetFile("Lead").loadFileAsString(), saved);
    EXPECT_TRUE(presetFile("Lead 2").existsAsFile()) << "the name typed did not reach the field";
    EXPECT_FLOAT_EQ(valueIn("Lead 2", "feedback"), 70.0f);
}
