#pragma once

#include <juce_core/juce_core.h>

#include <cstdlib>

namespace qo::test
{

// Points HOME (and so JUCE's application-data folder, $HOME/.config on Linux) at a fresh
// temporary folder for as long as it lives, and removes the folder afterwards.
class TempHome
{
public:
    TempHome()
        : previous(juce::SystemStats::getEnvironmentVariable("HOME", {})),
          folder(juce::File::createTempFile("qo-home"))
    {
        folder.createDirectory();
        setenv("HOME", folder.getFullPathName().toRawUTF8(), 1);
    }

    ~TempHome()
    {
        setenv("HOME", previous.toRawUTF8(), 1);
        folder.deleteRecursively();
    }

    const juce::File& path() const { return folder; }
    juce::File appData() const { return folder.getChildFile(".config"); }

private:
    juce::String previous;
    juce::File folder;
};

} // namespace qo::test
