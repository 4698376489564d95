/*
 * Plays pointer gestures and typed text into a value chip bound to a real delay processor, then
 * reads back the parameter, the chip's editor and the undo history. Gestures go through Pointer,
 * and anything the chip does later needs the message loop pumped before it can be checked. Most
 * cases set a known parameter value, act on a fresh chip and compare normalised values or the
 * parameter's own units. The undo checks also flush the parameters into the value tree, since undo
 * works on what has been written there.
 */
#include "gui/ValueChip.h"

#include "gui/TypefaceCache.h"
#include "plugins/qodelay/DelayTheme.h"
#include "plugins/qodelay/Processor.h"
#include "tests/gui/Pointer.h"

#include <gtest/gtest.h>

using qo::gui::ValueChip;
using qo::test::Pointer;
using qo::test::pumpMessages;
using qo::test::pumpUntil;

namespace
{
// GoogleTest builds a new fixture for each test, so values and undo history don't leak between
// tests; cases looped inside one test do share the processor.
class ValueChipTest : public testing::Test
{
protected:
    qo::core::StateManager& state() { return processor.getStateManager(); }
    // Dereferences the lookup unchecked, so the id must exist; the test for an unknown id
    // therefore builds its own chip.
    juce::RangedAudioParameter& parameter(const char* id) { return *state().getParameter(id); }

    std::unique_ptr<ValueChip> makeChip(const char* id, bool skinned = true)
    {
        auto chip = std::make_unique<ValueChip>(state(), id, qo::plugins::qodelay::makeDelayTheme(), "tip");
        chip->setBounds(0, 0, 80, 26);
        if (skinned)
        {
            ValueChip::TextSkin skin;
            skin.anchor = {40.0f, 18.0f};
            skin.font = qo::gui::fontForWeight(500, 10.0f);
            skin.colour = juce::Colours::black;
            chip->setTextSkin(skin);
        }
        return chip;
    }

    // A click opens the editor once the double-click time has passed without a second press.
    static juce::TextEditor* waitForEditor(ValueChip& chip)
    {
        // Waits 300 ms past the double-click time. Cases that expect no editor sit through the
        // whole wait and get nullptr.
        pumpUntil([&chip] { return chip.getEditor() != nullptr; },
                  juce::MouseEvent::getDoubleClickTimeout() + 300);
        return chip.getEditor();
    }

    // Outlives the chips, which are locals of the test bodies and refer to its state manager.
    qo::plugins::qodelay::Processor processor;
};
} // namespace

TEST_F(ValueChipTest, DragChangesTheValueAfterThreePixelsOfSlack)
{
    struct Case
    {
        float dy;
        bool shift;
        float expected; // normalised, from 0.5
        bool opensEditor;
    };
    // Upward is negative and raises the value; 220 pixels span the full range, so -55 gives 0.5 +
    // 55/220 = 0.75. The slack isn't subtracted once passed: -4 moves by 4/220, not 1/220. With
    // Shift, 225 pixels move it by only 0.25. At -3 the gesture still counts as a click and opens
    // the editor.
    for (const auto& c : {Case{-3.0f, false, 0.5f, true}, Case{-4.0f, false, 0.5f + 4.0f / 220.0f, false},
                          Case{-110.0f, false, 1.0f, false}, Case{110.0f, false, 0.0f, false},
                          Case{-55.0f, false, 0.75f, false}, Case{-225.0f, true, 0.75f, false}})
    {
        auto chip = makeChip("mix");
        parameter("mix").setValueNotifyingHost(0.5f);
        Pointer(*chip).dragBy({40.0f, 13.0f}, {0.0f, c.dy},
                              c.shift ? juce::ModifierKeys::shiftModifier : juce::ModifierKeys());
        EXPECT_NEAR(parameter("mix").getValue(), c.expected, 0.006f) << "dy " << c.dy << " shift " << c.shift;
        EXPECT_EQ(waitForEditor(*chip) != nullptr, c.opensEditor) << "dy " << c.dy;
    }
}

TEST_F(ValueChipTest, OneDragIsOneUndoStep)
{
    auto chip = makeChip("mix");
    parameter("mix").setValueNotifyingHost(0.25f);
    // copyState() flushes pending parameter values into the tree, making 0.25 the state that undo
    // has to return to.
    state().getValueTree().copyState();
    Pointer pointer(*chip);
    pointer.press({40.0f, 13.0f});
    for (int dy = 5; dy <= 40; dy += 5)
    {
        pointer.drag({40.0f, 13.0f - (float)dy});
        // Flushing at every step writes several values during one drag; they must still merge into
        // a single undo step.
        state().getValueTree().copyState();
    }
    // Same point as the last drag step (13 - 40 = -27), so the release adds no movement.
    pointer.release({40.0f, -27.0f});
    ASSERT_TRUE(state().undo());
    state().getValueTree().copyState();
    EXPECT_NEAR(parameter("mix").getValue(), 0.25f, 1e-3f);
}

TEST_F(ValueChipTest, TypedTextsSetTheValue)
{
    struct Case
    {
        const char* id;
        juce::String typed;
        float expected; // in the parameter's units
    };
    // The Unicode minus sign, which differs from the ASCII hyphen that number parsing expects.
    const auto minus = juce::String::charToString((juce::juce_wchar)0x2212);
    // A comma counts as the decimal point and k multiplies by 1000. Minus 3 is below the time's
    // range and ends at its lowest value, 1.
    for (const auto& c :
         {Case{"tone", "2,5k", 2500.0f}, Case{"tone", " 1.2 kHz ", 1200.0f}, Case{"tone", "800", 800.0f},
          Case{"mix", "40,5", 40.5f}, Case{"time", "120 ms", 120.0f}, Case{"time", minus + "3", 1.0f}})
    {
        auto chip = makeChip(c.id);
        Pointer(*chip).click({40.0f, 13.0f});
        auto* editor = waitForEditor(*chip);
        ASSERT_NE(editor, nullptr);
        EXPECT_EQ(editor->getText(), chip->getValueText());
        editor->setText(c.typed);
        editor->keyPressed(juce::KeyPress(juce::KeyPress::returnKey));
        // The editor may be gone from here on, so its pointer isn't used again.
        ASSERT_TRUE(pumpUntil([&chip] { return chip->getEditor() == nullptr; }));
        auto& p = parameter(c.id);
        EXPECT_NEAR(p.convertFrom0to1(p.getValue()), c.expected, c.expected * 0.002f) << c.typed;
    }
    // Normalising alone keeps the negative sign; limiting to the range happens afterwards.
    EXPECT_EQ(ValueChip::normaliseTypedText(minus + "3", parameter("mix")), "-3");
    EXPECT_EQ(ValueChip::normaliseTypedText("2,5 k", parameter("tone")), "2500.000");
}

// The editor opens with the value's text selected, so typing replaces it ("350 ms1500" would
// read 350); a text with no number in it leaves the value as it was.
TEST_F(ValueChipTest, TypingReplacesTheValueShownAndTextWithoutANumberChangesNothing)
{
    struct Case
    {
        const char* id;
        const char* typed;
        float expected; // from the parameter's default
    };
    for (const auto& c :
         {Case{"time", "1500", 1500.0f}, Case{"time", "1,5 s", 1500.0f}, Case{"time", "abc", 350.0f},
          Case{"feedback", "xyz", 35.0f}, Case{"tone", "hello", 8000.0f}, Case{"mix", "abc", 25.0f}})
    {
        auto& p = parameter(c.id);
        // "time" appears three times: without this reset, "abc" would find the 1500 left by the
        // case before instead of 350.
        p.setValueNotifyingHost(p.getDefaultValue());
        auto chip = makeChip(c.id);
        Pointer(*chip).click({40.0f, 13.0f});
        auto* editor = waitForEditor(*chip);
        ASSERT_NE(editor, nullptr) << c.id;
        EXPECT_EQ(editor->getHighlightedRegion(), juce::Range<int>(0, chip->getValueText().length())) << c.id;
        // Inserts over the selection as typing does, whereas setText() would replace everything
        // even with nothing selected.
        editor->insertTextAtCaret(c.typed);
        EXPECT_EQ(editor->getText(), c.typed);
        editor->keyPressed(juce::KeyPress(juce::KeyPress::returnKey));
        ASSERT_TRUE(pumpUntil([&chip] { return chip->getEditor() == nullptr; }));
        EXPECT_NEAR(p.convertFrom0to1(p.getValue()), c.expected, c.expected * 0.002f)
            << c.id << " " << c.typed;
    }
}

TEST_F(ValueChipTest, EscapeDiscardsFocusLossAppliesEmptyTextIsIgnored)
{
    struct Case
    {
        const char* name;
        juce::String typed;
        std::function<void(juce::TextEditor&)> close;
        bool changes;
    };
    // "60" is 0.6 normalised. Focus loss is delivered by a direct call, so the test needs no real
    // keyboard focus. The empty text is confirmed with Return, which shows that the text, not the
    // key, is what gets ignored.
    const Case cases[] = {
        {"escape", "60", [](juce::TextEditor& e) { e.keyPressed(juce::KeyPress(juce::KeyPress::escapeKey)); },
         false},
        {"focus loss", "60",
         [](juce::TextEditor& e)
         { static_cast<juce::Component&>(e).focusLost(juce::Component::focusChangedByMouseClick); },
         true},
        {"empty", "", [](juce::TextEditor& e) { e.keyPressed(juce::KeyPress(juce::KeyPress::returnKey)); },
         false},
    };
    for (const auto& c : cases)
    {
        // Restores the start value, or the 0.6 applied by the focus loss case would carry over
        // into the empty one.
        parameter("mix").setValueNotifyingHost(0.25f);
        auto chip = makeChip("mix");
        Pointer(*chip).click({40.0f, 13.0f});
        auto* editor = waitForEditor(*chip);
        ASSERT_NE(editor, nullptr) << c.name;
        editor->setText(c.typed);
        c.close(*editor);
        ASSERT_TRUE(pumpUntil([&chip] { return chip->getEditor() == nullptr; })) << c.name;
        EXPECT_NEAR(parameter("mix").getValue(), c.changes ? 0.6f : 0.25f, 1e-4f) << c.name;
    }
}

TEST_F(ValueChipTest, DoubleClickResetsAndOpensNoEditor)
{
    auto chip = makeChip("mix");
    parameter("mix").setValueNotifyingHost(0.8f);
    // Records 0.8 in the tree before the reset, so that the undo below has it to go back to.
    state().getValueTree().copyState();
    Pointer(*chip).doubleClick({40.0f, 13.0f});
    EXPECT_NEAR(parameter("mix").getValue(), parameter("mix").getDefaultValue(), 1e-4f);
    // Outlasts the double-click time, so an editor opened late by the first click would be caught.
    pumpMessages(juce::MouseEvent::getDoubleClickTimeout() + 150);
    EXPECT_EQ(chip->getEditor(), nullptr);
    state().getValueTree().copyState();
    ASSERT_TRUE(state().undo());
    EXPECT_NEAR(parameter("mix").getValue(), 0.8f, 1e-4f);
}

TEST_F(ValueChipTest, DeletingTheChipWithAnOpenEditorIsSafe)
{
    auto chip = makeChip("mix");
    Pointer(*chip).click({40.0f, 13.0f});
    ASSERT_NE(waitForEditor(*chip), nullptr);
    chip.reset();
    // Gives callbacks still queued when the chip was deleted a chance to run.
    pumpMessages(50);
}

TEST_F(ValueChipTest, WideTextIsSqueezedToTheMaximumWidth)
{
    auto chip = makeChip("time");
    ValueChip::TextSkin skin;
    skin.anchor = {40.0f, 18.0f};
    skin.font = qo::gui::fontForWeight(500, 14.0f);
    skin.colour = juce::Colours::black;
    skin.maxWidth = 24.0f;
    chip->setTextSkin(skin);
    juce::Image image(juce::Image::ARGB, 80, 26, true);
    {
        juce::Graphics g(image);
        chip->paintEntireComponent(g, false);
    }
    // Starts inverted, so an image with no text fails the ASSERT_GE below instead of passing as a
    // width.
    int left = 80, right = -1;
    for (int y = 0; y < 26; ++y)
        for (int x = 0; x < 80; ++x)
            if (image.getPixelAt(x, y).getAlpha() > 60)
            {
                left = std::min(left, x);
                right = std::max(right, x);
            }
    ASSERT_GE(right, left);
    // Both edge columns count, hence the + 1: left 28 and right 51 give a width of 24 and a centre
    // of 40, the anchor's x.
    EXPECT_NEAR(right - left + 1, 24, 2);
    EXPECT_NEAR((left + right + 1) / 2.0, 40.0, 1.5);
}

TEST(ValueChipWithoutParameter, IsDisabledAndShowsNoText)
{
    qo::plugins::qodelay::Processor processor;
    ValueChip chip(processor.getStateManager(), "nope", qo::plugins::qodelay::makeDelayTheme(), "tip");
    EXPECT_FALSE(chip.isEnabled());
    EXPECT_TRUE(chip.getValueText().isEmpty());
}
