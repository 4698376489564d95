#pragma once

#include <juce_core/juce_core.h>

namespace qo::gui
{

// A tiny text file of the editor's settings ("ui-scale.txt", "language.txt"). The files are
// outside input: only their first bytes are read, and a write replaces the whole file or
// nothing. Failures are logged and otherwise ignored; the editor carries on with defaults.
class SettingsFile
{
public:
    explicit SettingsFile(juce::File file);

    // The file's first maxBytes bytes as text; empty when it is missing or unreadable.
    juce::String read() const;
    // Creates the folder if needed; false (and a log line) when the file could not be written.
    bool write(const juce::String& text) const;

    const juce::File& getFile() const { return file; }

    static constexpr int maxBytes = 64;

private:
    juce::File file;
};

} // namespace qo::gui
