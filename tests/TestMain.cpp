#include <juce_events/juce_events.h>

#include <gtest/gtest.h>

#include <cstdlib>

// Starts JUCE's message machinery once, so timers, Graphics and the parameter tree work, and
// points HOME at a folder of this run's own, so no test can reach the real user folders even
// when the suite runs outside CTest. The Windows tests run in a Wine prefix of their own
// instead (tests/windows/RunUnderWine.cmake): %APPDATA% lies inside it.
int main(int argc, char** argv)
{
    testing::InitGoogleTest(&argc, argv);
#if !JUCE_WINDOWS
    const auto home = juce::File::createTempFile("qo-test-home");
    home.createDirectory();
    setenv("HOME", home.getFullPathName().toRawUTF8(), 1);
#endif

    int result = 0;
    {
        juce::ScopedJuceInitialiser_GUI juce;
        result = RUN_ALL_TESTS();
    }
#if !JUCE_WINDOWS
    home.deleteRecursively();
#endif
    return result;
}
