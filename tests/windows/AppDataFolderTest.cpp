// What the product keeps in the roaming application-data folder on Windows, in process.

#include "plugins/qodelay/Processor.h"

#include <gtest/gtest.h>

namespace
{
juce::File roamingAppData()
{
    return juce::File(juce::SystemStats::getEnvironmentVariable("APPDATA", {}));
}
} // namespace

TEST(AppDataFolder, IsTheFolderThatAppDataNames)
{
    // Presets follow the shell's folder, the diagnostic log the variable: they must agree.
    ASSERT_TRUE(roamingAppData().isDirectory());
    EXPECT_EQ(juce::File::getSpecialLocation(juce::File::userApplicationDataDirectory), roamingAppData());
}

TEST(AppDataFolder, PresetsAreWrittenUnderTheBrandAndProduct)
{
    qo::plugins::qodelay::Processor processor;
    auto& presets = processor.getPresetManager();
    processor.getStateManager().getParameter("time")->setValueNotifyingHost(0.2f);
    ASSERT_TRUE(presets.savePreset("Wine: Check"));

    const auto file = roamingAppData().getChildFile("Qo Audio\\QoDelay\\Presets\\Wine Check.qopreset");
    ASSERT_TRUE(file.existsAsFile());
    EXPECT_TRUE(file.loadFileAsString().contains("\r\n"));
    EXPECT_TRUE(presets.getUserNames().contains("Wine Check"));

    qo::plugins::qodelay::Processor other;
    ASSERT_TRUE(other.getPresetManager().loadPreset("Wine Check"));
    EXPECT_EQ(other.getStateManager().getParameter("time")->getValue(),
              processor.getStateManager().getParameter("time")->getValue());
    presets.deletePreset("Wine Check");
    EXPECT_FALSE(file.exists());
}

// One file on Windows for names that differ only in letter case: the later save replaces the
// earlier preset and renames its file to the spelling typed last.
TEST(AppDataFolder, NamesDifferingInLetterCaseAreOnePresetSpelledAsSavedLast)
{
    qo::plugins::qodelay::Processor processor;
    auto& presets = processor.getPresetManager();
    auto& mix = *processor.getStateManager().getParameter("mix");
    mix.setValueNotifyingHost(0.4f);
    ASSERT_TRUE(presets.savePreset("Wine Case"));
    mix.setValueNotifyingHost(0.6f);
    EXPECT_EQ(presets.findUserPreset("WINE CASE"), "Wine Case");
    ASSERT_TRUE(presets.savePreset("wine case"));

    EXPECT_TRUE(presets.getUserNames().contains("wine case", false));
    EXPECT_FALSE(presets.getUserNames().contains("Wine Case", false));
    EXPECT_EQ(presets.getCurrentName(), "wine case");
    mix.setValueNotifyingHost(0.0f);
    ASSERT_TRUE(presets.loadPreset("Wine Case"));
    EXPECT_NEAR(mix.getValue(), 0.6f, 1e-3f);
    presets.deletePreset("WINE CASE");
    EXPECT_TRUE(presets.findUserPreset("wine case").isEmpty());
}
