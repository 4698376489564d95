// The VST3 where a package put it, found the way a host finds plug-ins: by scanning the folders
// hosts search. tests/package/check-deb.sh names the unpacked Debian package's /usr/lib/vst3 in
// QO_VST3_FOLDER; after the Windows installer, the folders are JUCE's own defaults, which hold
// C:\Program Files\Common Files\VST3.

#include "tools/host/PluginHost.h"

#include <gtest/gtest.h>

TEST(InstalledVst3, HostScanFindsQoDelayAndLoadsIt)
{
    qo::tools::host::PluginHost host;
    auto* format = host.findFormat("VST3");
    ASSERT_NE(format, nullptr);
    const auto folder = juce::SystemStats::getEnvironmentVariable("QO_VST3_FOLDER", {});
    const auto searched =
        folder.isEmpty() ? format->getDefaultLocationsToSearch() : juce::FileSearchPath(folder);

    juce::StringArray bundles;
    for (const auto& path : format->searchPathsForPlugins(searched, true, false))
        if (juce::File(path).getFileName() == "QoDelay.vst3")
            bundles.add(path);
    ASSERT_EQ(bundles.size(), 1) << "searched " << searched.toString() << ", found "
                                 << bundles.joinIntoString(", ");

    juce::OwnedArray<juce::PluginDescription> types;
    format->findAllTypesForFile(types, bundles[0]);
    ASSERT_EQ(types.size(), 1);
    EXPECT_EQ(types[0]->name, "QoDelay");
    EXPECT_EQ(types[0]->version, QO_VERSION);

    juce::String error;
    auto instance = host.load(*types[0], 48000.0, 512, error);
    ASSERT_NE(instance, nullptr) << error;
    EXPECT_EQ(instance->getParameters().size(), 7);
}
