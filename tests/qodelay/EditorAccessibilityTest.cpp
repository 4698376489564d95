// The delay's editor as a screen reader meets it, through JUCE's accessibility interfaces:
// each control's role, title in the interface language, value text and actions, and the live
// pictures described in words.

#include "gui/EditorShell.h"
#include "gui/Knob.h"
#include "gui/PopupSelector.h"
#include "gui/RoundToggle.h"
#include "gui/Toggle.h"
#include "gui/ValueChip.h"
#include "gui/porzellan/LevelMetersView.h"
#include "plugins/qodelay/EchoDescription.h"
#include "plugins/qodelay/Processor.h"
#include "plugins/qodelay/TapsView.h"
#include "tests/support/FindChild.h"
#include "tests/support/TempHome.h"

#include <gtest/gtest.h>

using qo::plugins::qodelay::EchoDescription;
using Role = juce::AccessibilityRole;
using Action = juce::AccessibilityActionType;

namespace
{
// Opens an editor on a processor of its own for each test. The tests ask components directly for a
// new accessibility handler, so the editor never has to be put on screen.
class EditorAccessibilityTest : public testing::Test
{
protected:
    // The members are initialised in the order they are declared: the processor first, then its
    // editor, then the reference into that editor. The cast throws if the editor is of another
    // type, which fails the test at once.
    EditorAccessibilityTest()
        : editor(processor.createEditor()), shell(dynamic_cast<qo::gui::EditorShell&>(*editor))
    {
        // The knobs keep the order they have as children of the body. The tests rely on it: 0 is
        // Time, 1 is Feedback and 2 is Tone.
        for (auto* child : shell.getBody().getChildren())
            if (auto* knob = dynamic_cast<qo::gui::Knob*>(child))
                knobs.push_back(knob);
    }

    // The processor must hear of this while the editor still exists. The editor is destroyed after
    // this body, when the members go.
    ~EditorAccessibilityTest() override { processor.editorBeingDeleted(editor.get()); }

    qo::core::StateManager& state() { return processor.getStateManager(); }
    // The result is dereferenced unchecked, so the id must be one the processor has.
    juce::RangedAudioParameter& parameter(const char* id) { return *state().getParameter(id); }
    // Turns the stored 0 to 1 value back into the parameter's own unit, so a time of half a second
    // reads as 500.
    float plain(const char* id) { return parameter(id).convertFrom0to1(parameter(id).getValue()); }

    // The editor writes its language there.
    qo::test::TempHome home;
    // Members are destroyed in reverse order: the editor goes before the processor it refers to,
    // and both before the temporary home.
    qo::plugins::qodelay::Processor processor;
    std::unique_ptr<juce::AudioProcessorEditor> editor;
    qo::gui::EditorShell& shell;
    std::vector<qo::gui::Knob*> knobs;
};
} // namespace

TEST_F(EditorAccessibilityTest, KnobsAreSlidersThatSpeakAndTakeTheParametersOwnText)
{
    // The loop below indexes three knobs, so a wrong count has to stop the test here.
    ASSERT_EQ(knobs.size(), 3u);
    struct Case
    {
        const char* title;
        const char* value;
        double step;
    };
    // Default texts in the parameters' own format, and the step a screen reader moves by, in the
    // parameter's unit. The same text is expected from the slider and from the readout below it.
    const Case cases[] = {{"Time", "350 ms", 1.0}, {"Feedback", "35 %", 1.0}, {"Tone", "8.0 kHz", 195.0}};
    for (size_t i = 0; i < 3; ++i)
    {
        auto& slider = knobs[i]->getSlider();
        auto handler = slider.createAccessibilityHandler();
        EXPECT_EQ(handler->getRole(), Role::slider) << i;
        EXPECT_EQ(handler->getTitle(), cases[i].title);
        auto* value = handler->getValueInterface();
        ASSERT_NE(value, nullptr) << i;
        EXPECT_FALSE(value->isReadOnly());
        EXPECT_EQ(value->getCurrentValueAsString(), cases[i].value);
        EXPECT_NEAR(value->getRange().getInterval(), cases[i].step, 1e-6) << cases[i].title;

        // The knob's readout is static text under it.
        auto readout = knobs[i]->getValueChip()->createAccessibilityHandler();
        EXPECT_EQ(readout->getRole(), Role::staticText);
        EXPECT_EQ(readout->getValueInterface()->getCurrentValueAsString(), cases[i].value);
    }

    // Setting the value is one undo step, as a number or as typed text.
    auto handler = knobs[0]->getSlider().createAccessibilityHandler();
    handler->getValueInterface()->setValue(500.0);
    EXPECT_NEAR(plain("time"), 500.0f, 1e-3f);
    // Copying the state writes the pending 500 into the tree before 1200 replaces it. The undo
    // below can then land on 500; with both changes still pending, the tree would go from 350 to
    // 1200 in one step.
    state().getValueTree().copyState();
    handler->getValueInterface()->setValueAsString("1200 ms");
    EXPECT_NEAR(plain("time"), 1200.0f, 1e-2f);
    EXPECT_EQ(handler->getValueInterface()->getCurrentValueAsString(), "1200 ms");
    state().getValueTree().copyState();
    ASSERT_TRUE(state().undo());
    EXPECT_NEAR(plain("time"), 500.0f, 1e-2f);
}

TEST_F(EditorAccessibilityTest, SyncIsAComboBoxTogglesAreToggleButtonsMixIsASlider)
{
    auto* sync = qo::test::findChild<qo::gui::PopupSelector>(shell.getBody());
    ASSERT_NE(sync, nullptr);
    auto combo = sync->createAccessibilityHandler();
    EXPECT_EQ(combo->getRole(), Role::comboBox);
    EXPECT_EQ(combo->getTitle(), "Sync");
    // The choice is made by its text, not by an index, and must show both in the selector and in
    // the value read back.
    combo->getValueInterface()->setValueAsString("1/8.");
    EXPECT_EQ(sync->getChoices()[sync->getSelectedIndex()], "1/8.");
    EXPECT_EQ(combo->getValueInterface()->getCurrentValueAsString(), "1/8.");
    EXPECT_TRUE(combo->getActions().contains(Action::showMenu));
    ASSERT_TRUE(combo->getActions().invoke(Action::press));
    EXPECT_NE(sync->getList(), nullptr) << "press opens the list";
    // The press left the list open, so it is closed before the test goes on to the bottom bar.
    sync->closeList();

    auto& bypass = shell.getBottomBar().getBypassToggle();
    // One handler is kept across the toggle: its checked state is read anew on each call, so it
    // reports off before the action and on after it.
    auto toggle = bypass.createAccessibilityHandler();
    EXPECT_EQ(toggle->getRole(), Role::toggleButton);
    EXPECT_EQ(toggle->getTitle(), "bypass");
    EXPECT_FALSE(toggle->getCurrentState().isChecked());
    ASSERT_TRUE(toggle->getActions().invoke(Action::toggle));
    EXPECT_TRUE(bypass.isOn());
    EXPECT_TRUE(toggle->getCurrentState().isChecked());
    // Comparing with the parameter's own text shows that what is spoken agrees with what the host
    // sees, without fixing the wording here.
    EXPECT_EQ(toggle->getValueInterface()->getCurrentValueAsString(),
              parameter("bypass").getCurrentValueAsText());

    auto* pingpong = qo::test::findChild<qo::gui::Toggle>(shell.getBottomBar());
    ASSERT_NE(pingpong, nullptr);
    EXPECT_EQ(pingpong->getTitle(), "Ping-Pong");

    auto* mix = qo::test::findChild<qo::gui::ValueChip>(shell.getBottomBar());
    ASSERT_NE(mix, nullptr);
    // This chip is a control in its own right and so a slider, unlike the chips under the knobs,
    // which are static text.
    auto slider = mix->createAccessibilityHandler();
    EXPECT_EQ(slider->getRole(), Role::slider);
    EXPECT_EQ(slider->getTitle(), "Mix");
    EXPECT_EQ(slider->getValueInterface()->getCurrentValueAsString(), "25 %");
    EXPECT_TRUE(slider->getActions().contains(Action::press)) << "press opens the text field";
}

TEST_F(EditorAccessibilityTest, TitlesFollowTheInterfaceLanguage)
{
    // The references are taken once and kept through the language changes, so the titles have to
    // change on the existing components.
    auto& header = shell.getHeaderBar();
    auto& undo = header.getIconButton(qo::gui::HeaderBar::undoIcon);
    auto& prev = header.getPrevButton();
    struct Case
    {
        qo::gui::i18n::Lang language;
        const char* undo;
        const char* previous;
    };
    // English comes last because the help text checked after the loop is the English one.
    for (const auto& c : {Case{qo::gui::i18n::German, "rückgängig", "vorheriges preset"},
                          Case{qo::gui::i18n::Turkish, "geri al", "önceki preset"},
                          Case{qo::gui::i18n::English, "undo", "previous preset"}})
    {
        shell.setLanguage(c.language);
        // The expected titles hold letters outside ASCII, which a juce::String reads correctly
        // from a plain char pointer only through fromUTF8.
        EXPECT_EQ(undo.getTitle(), juce::String::fromUTF8(c.undo));
        EXPECT_EQ(prev.getTitle(), juce::String::fromUTF8(c.previous));
        // The knob's name is printed on the panel and stays the same in each language; its help
        // text is what gets translated.
        EXPECT_EQ(knobs[0]->getSlider().getTitle(), "Time");
    }
    EXPECT_EQ(knobs[0]->getSlider().getHelpText(), "Time: delay time 1-2000 ms (inactive with Sync)");
    const std::vector<juce::Button*> others{&header.getSlotButton(0),
                                            &header.getSlotButton(1),
                                            &header.getNextButton(),
                                            &header.getIconButton(qo::gui::HeaderBar::redoIcon),
                                            &header.getIconButton(qo::gui::HeaderBar::helpIcon),
                                            &header.getIconButton(qo::gui::HeaderBar::settingsIcon)};
    // For these buttons the test asks just that a title exists, since a button without one would
    // be announced with no name.
    for (auto* button : others)
        EXPECT_TRUE(button->getTitle().isNotEmpty()) << button->getName();
}

TEST_F(EditorAccessibilityTest, EchoPatternAndMetersAreImagesDescribedInWords)
{
    auto* taps = qo::test::findChild<qo::plugins::qodelay::TapsView>(shell.getBody());
    auto* meters = qo::test::findChild<qo::gui::porzellan::LevelMetersView>(shell.getBody());
    ASSERT_TRUE(taps != nullptr && meters != nullptr);

    auto image = taps->createAccessibilityHandler();
    EXPECT_EQ(image->getRole(), Role::image);
    EXPECT_EQ(image->getTitle(), "echo pattern");
    // At 35 % feedback an echo falls to a thousandth after about 6.6 repeats, and 6.6 times 350 ms
    // is about 2.3 s.
    EXPECT_EQ(image->getDescription(), "echoes every 350 ms, fading over 2.3 s");
    // With no feedback nothing repeats, so the wording changes from a series to a single echo. The
    // handler made before the change is asked again on purpose.
    parameter("feedback").setValueNotifyingHost(parameter("feedback").convertTo0to1(0.0f));
    EXPECT_EQ(image->getDescription(), "one echo after 350 ms") << "asked again, it tells the change";

    auto levels = meters->createAccessibilityHandler();
    EXPECT_EQ(levels->getRole(), Role::image);
    EXPECT_EQ(levels->getTitle(), "levels");
    // No block has been processed in this test, so both meters have nothing to show.
    EXPECT_EQ(levels->getDescription(), "input silent, output silent");
}

TEST(EchoDescription, SaysHowOftenAndHowLongTheEchoesLast)
{
    // sync is the index of the choice: 0 means off, and the time in milliseconds counts; with a
    // note value set, the time is left out of the text.
    struct Case
    {
        float timeMs;
        int sync;
        float feedback;
        bool pingpong;
        const char* text;
    };
    // The fading times fit a decay to a thousandth: 50 % needs about 10 repeats of 500 ms, so 5.0
    // s, and 95 % about 134.7 repeats of 2000 ms, so 269.3 s. With sync the length is told in
    // repeats, since seconds would depend on the tempo: 6.6 becomes 7.
    for (const auto& c : {
             Case{350.0f, 0, 35.0f, false, "echoes every 350 ms, fading over 2.3 s"},
             Case{500.0f, 0, 50.0f, true,
                  "echoes every 500 ms, fading over 5.0 s, alternating left and right"},
             Case{350.0f, 0, 0.0f, false, "one echo after 350 ms"},
             Case{350.0f, 8, 35.0f, false, "echoes every 1/8., fading over 7 repeats"},
             Case{2000.0f, 0, 95.0f, false, "echoes every 2000 ms, fading over 269.3 s"},
         })
        EXPECT_EQ(EchoDescription::describe(c.timeMs, c.sync, c.feedback, c.pingpong), c.text);
}
