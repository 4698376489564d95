#include <juce_events/juce_events.h>

#include <gtest/gtest.h>

// Starts JUCE's message machinery once, so timers, Graphics and the parameter tree work.
int main(int argc, char** argv)
{
    testing::InitGoogleTest(&argc, argv);
    juce::ScopedJuceInitialiser_GUI juce;
    return RUN_ALL_TESTS();
}
