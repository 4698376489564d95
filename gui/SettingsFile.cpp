/*
 * Loads and stores one short settings text as UTF-8, giving back empty text or false instead of
 * throwing an error at the caller.
 */
#include "gui/SettingsFile.h"

#include "core/SafeFileWriter.h"
#include "core/Utf8.h"
#include "diag/DiagLog.h"

namespace qo::gui
{

SettingsFile::SettingsFile(juce::File f) : file(std::move(f)) {}

juce::String SettingsFile::read() const
{
    if (!file.existsAsFile())
        return {};
    juce::FileInputStream in(file);
    if (!in.openedOk())
    {
        diag::DiagLog::instance().write("settings: cannot read %s", file.getFullPathName().toRawUTF8());
        return {};
    }
    char bytes[maxBytes];
    // The clamp keeps a negative count from turning into a huge std::size_t.
    const auto count = (std::size_t)std::max(0, in.read(bytes, maxBytes));
    // The cut may split a character; the settings' texts are ASCII, so that text reads as none.
    if (!core::Utf8::isValid(bytes, count))
        return {};
    return juce::String::fromUTF8(bytes, (int)count);
}

bool SettingsFile::write(const juce::String& text) const
{
    const auto folder = file.getParentDirectory();
    const auto utf8 = text.toUTF8();
    // The folder must exist before the file is replaced. JUCE's sizeInBytes() includes the
    // terminating null, which stays out of the file: "1.5" counts as 4 and is stored as 3 bytes.
    if ((folder.isDirectory() || folder.createDirectory().wasOk()) &&
        core::SafeFileWriter::replace(file, juce::MemoryBlock(utf8.getAddress(), utf8.sizeInBytes() - 1)))
        return true;
    diag::DiagLog::instance().write("settings: cannot write %s", file.getFullPathName().toRawUTF8());
    return false;
}

} // namespace qo::gui
