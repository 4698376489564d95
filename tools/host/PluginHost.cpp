/*
 * Loads plug-ins through JUCE's format manager, which the constructor fills with the formats this
 * build hosts. The VST3 and LV2 loaders each find their format by name, ask it what the bundle or
 * URI holds and hand the first description to the shared load step. A failure comes back as a null
 * instance with the reason in the caller's error string.
 */
#include "tools/host/PluginHost.h"

namespace qo::tools::host
{

PluginHost::PluginHost()
{
    // The manager takes ownership of each format added.
    formats.addFormat(new juce::VST3PluginFormat());
#if JUCE_PLUGINHOST_LV2
    formats.addFormat(new juce::LV2PluginFormat());
#endif
}

// The name must match exactly; null means that the format was not registered, as with "LV2" when
// JUCE_PLUGINHOST_LV2 is off.
juce::AudioPluginFormat* PluginHost::findFormat(const juce::String& name) const
{
    for (int i = 0; i < formats.getNumFormats(); ++i)
        if (formats.getFormat(i)->getName() == name)
            return formats.getFormat(i);
    return nullptr;
}

std::unique_ptr<juce::AudioPluginInstance> PluginHost::load(const juce::PluginDescription& description,
                                                            double sampleRate, int blockSize,
                                                            juce::String& error)
{
    return formats.createPluginInstance(description, sampleRate, blockSize, error);
}

std::unique_ptr<juce::AudioPluginInstance> PluginHost::loadVst3(const juce::File& bundle, double sampleRate,
                                                                int blockSize, juce::String& error)
{
    juce::OwnedArray<juce::PluginDescription> found;
    // No null check here, as the constructor registers VST3 in every build.
    findFormat("VST3")->findAllTypesForFile(found, bundle.getFullPathName());
    if (found.isEmpty())
    {
        error = "no VST3 plug-in in " + bundle.getFullPathName();
        return nullptr;
    }
    return load(*found[0], sampleRate, blockSize, error);
}

std::unique_ptr<juce::AudioPluginInstance> PluginHost::loadLv2(const juce::File& folder,
                                                               const juce::String& uri, double sampleRate,
                                                               int blockSize, juce::String& error)
{
    auto* format = findFormat("LV2");
    if (format == nullptr)
    {
        error = "this host is built without LV2";
        return nullptr;
    }
    // Run for its effect, not its result: LV2 plug-ins are looked up by URI, so the folder's
    // bundles must be known before the query below.
    format->searchPathsForPlugins(juce::FileSearchPath(folder.getFullPathName()), false, false);
    juce::OwnedArray<juce::PluginDescription> found;
    format->findAllTypesForFile(found, uri);
    if (found.isEmpty())
    {
        error = "no LV2 plug-in " + uri + " in " + folder.getFullPathName();
        return nullptr;
    }
    return load(*found[0], sampleRate, blockSize, error);
}

} // namespace qo::tools::host
