// The delay's editor in process: the controls the front places on the photograph, their
// positions, texts and help texts, driven with JUCE mouse events.

#include "gui/EditorShell.h"
#include "gui/Knob.h"
#include "gui/PopupSelector.h"
#include "gui/Toggle.h"
#include "gui/ValueChip.h"
#include "plugins/qodelay/Processor.h"
#include "plugins/qodelay/TapsView.h"
#include "tests/gui/Pointer.h"
#include "tests/gui/RepaintRecorder.h"
#include "tests/support/FindChild.h"

#include <gtest/gtest.h>

#include <algorithm>

using qo::test::Pointer;

namespace
{
// Collects direct children of one type in child order, without looking deeper. The tests index the
// result, so the order in which the editor adds its controls matters here.
template <typename Type>
std::vector<Type*> childrenOf(juce::Component& parent)
{
    std::vector<Type*> found;
    for (auto* child : parent.getChildren())
        if (auto* typed = dynamic_cast<Type*>(child))
            found.push_back(typed);
    return found;
}

// Opens the editor and sorts its controls by type, so that a test can reach them by position. The
// pointers belong to the editor and are valid as long as it lives.
class EditorControlsTest : public testing::Test
{
protected:
    EditorControlsTest()
        : editor(processor.createEditor()), shell(dynamic_cast<qo::gui::EditorShell&>(*editor))
    {
        // Knobs and selectors sit in the body, chips and toggles in the bottom bar. The value
        // chips under the knobs are therefore not among the chips, which leaves the mix alone
        // there.
        knobs = childrenOf<qo::gui::Knob>(shell.getBody());
        selectors = childrenOf<qo::gui::PopupSelector>(shell.getBody());
        chips = childrenOf<qo::gui::ValueChip>(shell.getBottomBar());
        toggles = childrenOf<qo::gui::Toggle>(shell.getBottomBar());
    }

    // The processor is told before the members are destroyed, while the pointer to the editor is
    // still good.
    ~EditorControlsTest() override { processor.editorBeingDeleted(editor.get()); }

    juce::Rectangle<int> inRoot(juce::Component& c)
    {
        // A component's bounds are relative to its parent, so the conversion starts from the
        // parent and not from the component itself.
        return shell.getRoot().getLocalArea(c.getParentComponent(), c.getBounds());
    }

    qo::plugins::qodelay::Processor processor;
    std::unique_ptr<juce::AudioProcessorEditor> editor;
    qo::gui::EditorShell& shell;
    std::vector<qo::gui::Knob*> knobs;
    std::vector<qo::gui::PopupSelector*> selectors;
    std::vector<qo::gui::ValueChip*> chips;
    std::vector<qo::gui::Toggle*> toggles;
};
} // namespace

TEST_F(EditorControlsTest, ControlsSitOnTheirPhotographedPlacesWithTheDefaultTexts)
{
    // The later checks index into these lists, so a missing or additional control stops the test
    // before that.
    ASSERT_EQ(knobs.size(), 3u);
    ASSERT_EQ(selectors.size(), 1u);
    ASSERT_EQ(chips.size(), 1u);
    ASSERT_EQ(toggles.size(), 1u);

    // Knob centres at 205.5, 335.5 and 465.5 design units across, 436 down (of 801 × 621).
    const float centres[] = {205.5f, 335.5f, 465.5f};
    const char* texts[] = {"350 ms", "35 %", "8.0 kHz"};
    for (size_t i = 0; i < 3; ++i)
    {
        auto& slider = knobs[i]->getSlider();
        const auto dial = inRoot(slider).toFloat().getCentre();
        // The design units are scaled to the 640 by 496 root: the centres come to about 164.2,
        // 268.1 and 371.9 across and 348.2 down. Component bounds are whole pixels, hence the
        // tolerance of one.
        EXPECT_NEAR(dial.x, centres[i] * 640.0f / 801.0f, 1.0f) << i;
        EXPECT_NEAR(dial.y, 436.0f * 496.0f / 621.0f, 1.0f) << i;
        EXPECT_EQ(knobs[i]->getValueChip()->getValueText(), texts[i]);
        EXPECT_TRUE(knobs[i]->getValueChip()->isVisible());
    }
    EXPECT_EQ(selectors[0]->getChoices()[selectors[0]->getSelectedIndex()], "off");
    EXPECT_EQ(chips[0]->getValueText(), "25 %");
}

TEST_F(EditorControlsTest, SyncListOpensUpwardsOverThePanel)
{
    auto& selector = *selectors[0];
    Pointer(selector).click(selector.getLocalBounds().getCentre().toFloat());
    auto* list = selector.getList();
    ASSERT_NE(list, nullptr);
    // The list belongs to the root and not to the selector, so it can cover the panel beyond the
    // selector's own bounds.
    EXPECT_EQ(list->getParentComponent(), &shell.getRoot());
    EXPECT_EQ(list->getBounds(), juce::Rectangle<int>(429, 5, 120, 328));

    // Picking "1/8." reaches the host's parameter.
    const int row = selector.getChoices().indexOf("1/8.");
    // indexOf gives -1 for a text that is not there, which would put the click above the first
    // row.
    ASSERT_GE(row, 0);
    // Rows are 24 pixels high and start 8 pixels down; the last 12 aim at the middle of the row.
    // For row 8 that is 8 + 192 + 12 = 212.
    Pointer(*list).click({60.0f, 8.0f + 24.0f * (float)row + 12.0f});
    auto* sync = processor.getStateManager().getParameter("sync");
    // The parameter's real value is the index of the choice; rounding takes away what the trip
    // through 0 to 1 may have added.
    EXPECT_EQ(juce::roundToInt(sync->convertFrom0to1(sync->getValue())), row);
    EXPECT_EQ(selector.getList(), nullptr);
}

TEST_F(EditorControlsTest, HelpTextsShowInTheInterfaceLanguage)
{
    struct Case
    {
        qo::gui::i18n::Lang language;
        const char* time;
        const char* sync;
        const char* pingpong;
    };
    // The letters outside ASCII are written as UTF-8 bytes. A hex escape takes in all hex digits
    // that follow, so a literal has to be split where the next letter is one, as before "eri".
    const Case cases[] = {
        {qo::gui::i18n::English, "Time: delay time 1-2000 ms (inactive with Sync)",
         "Sync: note value at host tempo (Off = Time knob)",
         "Ping-Pong: echoes alternate between left and right"},
        {qo::gui::i18n::German, "Time: Verz\xc3\xb6gerungszeit 1-2000 ms (inaktiv bei Sync)",
         "Sync: Notenwert zum Host-Tempo (Off = Time-Regler)",
         "Ping-Pong: Echos wechseln zwischen links und rechts"},
        {qo::gui::i18n::Turkish,
         "Time: gecikme s\xc3\xbcresi 1-2000 ms (Sync a\xc3\xa7\xc4\xb1k"
         "ken devre d\xc4\xb1\xc5\x9f\xc4\xb1)",
         "Sync: host temposuna g\xc3\xb6re nota de\xc4\x9f"
         "eri (Off = Time d\xc3\xbc\xc4\x9fmesi)",
         "Ping-Pong: yank\xc4\xb1lar sol ve sa\xc4\x9f aras\xc4\xb1nda gidip gelir"},
    };
    auto& layer = shell.getTooltipLayer();
    // In help mode the text is there right after the pointer enters, so this test needs no
    // waiting.
    layer.setHelpMode(true);
    // The event is made for the control but handed to the shell, whose handler picks the text to
    // show.
    const auto hover = [this](juce::Component& c)
    { shell.mouseEnter(Pointer(c).event(c.getLocalBounds().getCentre().toFloat(), 1, false, false)); };
    for (const auto& c : cases)
    {
        // The language is set before the pointer enters again, and each text is read after a new
        // hover.
        shell.setLanguage(c.language);
        hover(knobs[0]->getSlider());
        EXPECT_EQ(layer.getShownText(), juce::String::fromUTF8(c.time));
        EXPECT_TRUE(layer.isVisible());
        hover(*selectors[0]);
        EXPECT_EQ(layer.getShownText(), juce::String::fromUTF8(c.sync));
        hover(*toggles[0]);
        EXPECT_EQ(layer.getShownText(), juce::String::fromUTF8(c.pingpong));
        hover(*chips[0]);
        EXPECT_EQ(layer.getShownText(), "Mix: Dry/Wet 0-100 %");
    }
}

TEST_F(EditorControlsTest, HoveringShowsTheTipAfterTheShowDelay)
{
    auto& layer = shell.getTooltipLayer();
    auto& slider = knobs[1]->getSlider();
    shell.setLanguage(qo::gui::i18n::English);
    shell.mouseEnter(Pointer(slider).event({10.0f, 10.0f}, 1, false, false));
    // The timer fires from the message loop, which has not run since the pointer entered, so the
    // tip can't be showing yet.
    EXPECT_FALSE(layer.isVisible());
    EXPECT_TRUE(layer.isTimerRunning());
    // Runs the message loop until the timer has fired and the tip appears.
    ASSERT_TRUE(qo::test::pumpUntil([&layer] { return layer.isVisible(); }));
    EXPECT_EQ(layer.getShownText(), "Feedback: 0-95 %");
    // Below the knob's hit area, centred on it.
    EXPECT_EQ(layer.getBounds().getCentreX(), inRoot(slider).getCentreX());
}

TEST_F(EditorControlsTest, DraggingAKnobRepaintsTheKnobAndWhatShowsItsValueNeverThePanel)
{
    editor->setVisible(true);    // repaints of an invisible component go nowhere
    qo::test::pumpMessages(300); // the live windows draw their first state
    // Installed after the first drawing has settled, so that what is recorded comes from the drag.
    auto& record = qo::test::RepaintRecorder::installOn(*editor);

    auto& knob = *knobs[0];
    Pointer pointer(knob.getSlider());
    const auto centre = knob.getSlider().getLocalBounds().getCentre().toFloat();
    pointer.press(centre);
    // Twelve steps of 5 pixels upwards, with the message loop run after each so that repaints
    // happen during the drag and not just at its end.
    for (int dy = 5; dy <= 60; dy += 5)
    {
        pointer.drag(centre - juce::Point<float>(0.0f, (float)dy));
        qo::test::pumpMessages(20);
    }
    pointer.release(centre - juce::Point<float>(0.0f, 60.0f));
    qo::test::pumpMessages(700); // the header's modified mark refreshes every 600 ms
    // With no recorded area the loop below would pass without checking anything.
    ASSERT_FALSE(record.areas.empty());
    EXPECT_FALSE(record.wholeComponent);

    // The knob with its value below it, the echo pattern drawn from the time, and the header's
    // undo button and modified mark: nothing else changes.
    const auto inEditor = [this](juce::Component& c)
    { return editor->getLocalArea(&c, c.getLocalBounds()).expanded(2); };
    auto* taps = qo::test::findChild<qo::plugins::qodelay::TapsView>(*editor);
    ASSERT_NE(taps, nullptr);
    const juce::Rectangle<int> allowed[] = {inEditor(knob), inEditor(*taps), inEditor(shell.getHeaderBar())};
    for (const auto& area : record.areas)
        EXPECT_TRUE(std::any_of(std::begin(allowed), std::end(allowed),
                                [&area](const auto& a) { return a.contains(area); }))
            << area.toString() << " lies outside the knob, the echo pattern and the header";
    // Takes the recorder off the editor. The reference to it must not be used after this.
    editor->setCachedComponentImage(nullptr);
}
