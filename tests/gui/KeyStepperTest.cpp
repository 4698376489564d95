/*
 * Checks stepping a parameter by keys on two levels. The static target() works out the new value
 * in real units from key, parameter, step and start value, or returns nothing for a key it does
 * not use. A KeyStepper object changes the parameter itself, and keyReleased() tells it that a
 * held key has gone up. That call separates one gesture and undo step from the next, while flush()
 * records the changes that undo takes back.
 */
#include "gui/KeyStepper.h"

#include "plugins/qodelay/Processor.h"

#include <gtest/gtest.h>

using qo::gui::KeyStepper;

namespace
{
class KeyStepperTest : public testing::Test
{
protected:
    qo::core::StateManager& state() { return processor.getStateManager(); }
    juce::RangedAudioParameter& parameter(const char* id) { return *state().getParameter(id); }
    float plain(const char* id) { return parameter(id).convertFrom0to1(parameter(id).getValue()); }
    void set(const char* id, float value)
    {
        parameter(id).setValueNotifyingHost(parameter(id).convertTo0to1(value));
    }
    // What the parameter tree's timer does between user actions: record changes for undo.
    void flush() { state().getValueTree().copyState(); }

    qo::plugins::qodelay::Processor processor;
};

const juce::KeyPress up{juce::KeyPress::upKey};

// Counts begins and ends separately, so a gesture left open shows as unequal numbers.
struct GestureCounter : juce::AudioProcessorParameter::Listener
{
    void parameterValueChanged(int, float) override {}
    void parameterGestureChanged(int, bool starting) override { (starting ? begun : ended)++; }
    int begun = 0, ended = 0;
};
} // namespace

TEST_F(KeyStepperTest, KeysLeadToTheirValues)
{
    using K = juce::KeyPress;
    const auto shift = juce::ModifierKeys::shiftModifier;
    struct Case
    {
        const char* id;
        float start;
        K key;
        float expected;
    };
    const auto semitone = std::pow(2.0f, 1.0f / 12.0f);
    // With the default step a key moves by 1, page keys by 10 and shift by 0.1. A start between
    // whole values goes to the neighbouring whole one, so 350.4 up gives 351, not 351.4.
    for (const auto& c : {
             Case{"time", 350.0f, K(K::upKey), 351.0f},
             Case{"time", 350.0f, K(K::rightKey), 351.0f},
             Case{"time", 350.4f, K(K::upKey), 351.0f},   // onto the next whole millisecond
             Case{"time", 350.4f, K(K::downKey), 350.0f}, // and the one below
             Case{"time", 350.0f, K(K::leftKey), 349.0f},
             Case{"time", 350.0f, K(K::upKey, shift, 0), 350.1f},
             Case{"time", 350.0f, K(K::pageUpKey), 360.0f},
             Case{"time", 350.0f, K(K::pageDownKey), 340.0f},
             Case{"time", 350.0f, K(K::homeKey), 1.0f},
             Case{"time", 350.0f, K(K::endKey), 2000.0f},
             Case{"time", 1995.0f, K(K::pageUpKey), 2000.0f}, // held at the range's end
             Case{"time", 1.0f, K(K::downKey), 1.0f},
             Case{"time", 900.0f, K(K::deleteKey), 350.0f},
             Case{"time", 900.0f, K(K::backspaceKey), 350.0f},
             Case{"feedback", 35.0f, K(K::upKey), 36.0f},
             Case{"feedback", 95.0f, K(K::upKey), 95.0f},
             Case{"mix", 25.0f, K(K::pageDownKey), 15.0f},
         })
    {
        // The start value is passed in and the parameter is not set; it supplies the range and the
        // default, such as 350 for the delete key.
        const auto value = KeyStepper::target(c.key, parameter(c.id), {}, c.start);
        ASSERT_TRUE(value.has_value()) << c.id << " " << c.key.getTextDescription();
        EXPECT_NEAR(*value, c.expected, 1e-3)
            << c.id << " from " << c.start << " " << c.key.getTextDescription();
    }

    // The cutoff steps by semitones: 8 kHz up one is 8.48 kHz, ten are 14.25 kHz.
    const auto tone = KeyStepper::Step::semitone();
    EXPECT_NEAR(*KeyStepper::target(up, parameter("tone"), tone, 8000.0), 8000.0 * semitone, 0.06);
    EXPECT_NEAR(*KeyStepper::target(K(K::pageUpKey), parameter("tone"), tone, 8000.0),
                8000.0 * std::pow(2.0, 10.0 / 12.0), 0.06);
    // Shift makes it a tenth of a semitone, a division by 2^(0.1/12): 8000 Hz down to about 7954
    // Hz.
    EXPECT_NEAR(*KeyStepper::target(K(K::downKey, shift, 0), parameter("tone"), tone, 8000.0),
                8000.0 / std::pow(2.0, 0.1 / 12.0), 0.06);
}

TEST_F(KeyStepperTest, KeysItDoesNotUseGoToTheHost)
{
    using K = juce::KeyPress;
    // The up key is in the list with ctrl and alt: of the modifiers tried here, shift alone is
    // used for stepping.
    for (const auto& key :
         {K(K::spaceKey), K(K::escapeKey), K(K::returnKey), K(K::tabKey), K('a'),
          K(K::upKey, juce::ModifierKeys::ctrlModifier, 0), K(K::upKey, juce::ModifierKeys::altModifier, 0),
          K('z', juce::ModifierKeys::commandModifier, 0)})
        EXPECT_FALSE(KeyStepper::target(key, parameter("time"), {}, 350.0).has_value())
            << key.getTextDescription();

    KeyStepper keys(state(), parameter("time"));
    EXPECT_FALSE(keys.keyPressed(K(K::spaceKey)));
    EXPECT_NEAR(plain("time"), 350.0f, 1e-3f);
}

TEST_F(KeyStepperTest, EachPressIsOneUndoStepAndOneGestureAndAHeldKeyStaysOne)
{
    GestureCounter gestures;
    parameter("time").addListener(&gestures);
    {
        KeyStepper keys(state(), parameter("time"));
        // A held key repeats: five presses with no key going up in between.
        for (int i = 0; i < 5; ++i)
        {
            ASSERT_TRUE(keys.keyPressed(up));
            // Recording after each repeat imitates the timer running while the key is held; the
            // five changes must still end up in one step.
            flush();
        }
        keys.keyReleased();
        EXPECT_NEAR(plain("time"), 355.0f, 1e-3f);
        // Two single presses.
        for (int i = 0; i < 2; ++i)
        {
            ASSERT_TRUE(keys.keyPressed(up));
            flush();
            keys.keyReleased();
        }
        EXPECT_NEAR(plain("time"), 357.0f, 1e-3f);
    }
    // The listener is a local object and the parameter outlives it, so it has to be removed before
    // the test ends.
    parameter("time").removeListener(&gestures);
    EXPECT_EQ(gestures.begun, 3);
    EXPECT_EQ(gestures.ended, 3);

    // Undo runs backwards through 357, 356, 355 and then straight to 350: two single presses, then
    // the held key as a whole.
    for (const float expected : {356.0f, 355.0f, 350.0f})
    {
        ASSERT_TRUE(state().undo());
        EXPECT_NEAR(plain("time"), expected, 1e-2f);
    }
}
