#include "core/SafeFileWriter.h"

namespace qo::core
{

namespace
{
juce::File temporarySiblingOf(const juce::File& target)
{
    const auto suffix = juce::String::toHexString(juce::Random::getSystemRandom().nextInt64());
    return target.getSiblingFile("." + target.getFileName() + "." + suffix +
                                 SafeFileWriter::temporaryExtension);
}

bool writeCompletely(const juce::File& file, const juce::MemoryBlock& data)
{
    juce::FileOutputStream out(file);
    if (!out.openedOk() || !out.setPosition(0) || out.truncate().failed())
        return false;

    const bool accepted = out.write(data.getData(), data.getSize());
    // flush also syncs to disk, so the rename below never exposes data still in the cache.
    out.flush();
    return accepted && out.getStatus().wasOk();
}
} // namespace

bool SafeFileWriter::replace(const juce::File& target, const juce::MemoryBlock& data)
{
    // Deletes the temporary file on every path that does not move it into place.
    juce::TemporaryFile temporary(target, temporarySiblingOf(target));

    // The stream reports a short write (a full disk) only when the buffer is flushed and
    // does not keep the failure, so the size on disk is the one reliable check.
    if (!writeCompletely(temporary.getFile(), data) ||
        temporary.getFile().getSize() != (juce::int64)data.getSize())
        return false;

    return temporary.overwriteTargetFileWithTemporary();
}

} // namespace qo::core
