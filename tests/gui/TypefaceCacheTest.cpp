/*
 * Watches the typeface cache from outside, by counting the log lines it writes when it is built
 * and when it loads the medium face. Counts are compared with a value taken at the start of each
 * test, because the log belongs to the whole process and may hold earlier lines. Which face a font
 * uses is judged by its typeface name.
 */
#include "gui/TypefaceCache.h"
#include "gui/EditorShell.h"
#include "plugins/qodelay/Processor.h"
#include "tests/gui/GuiTestSupport.h"

#include <gtest/gtest.h>

#include <memory>

using namespace qo::gui;
using qo::plugins::qodelay::Processor;
using qo::test::countStartingWith;
using qo::test::processLogMessages;

namespace
{

// Both texts are matched against the start of a log line, so they must change along with the
// messages themselves.
const std::string buildLine = "typeface cache BUILD";
const std::string mediumLine = "typeface cache: CoFo Sans Medium loaded";

juce::String faceName(const juce::Font& font)
{
    return font.getTypefacePtr()->getName();
}

// The tests count log lines, so the log must be open: a live processor opens it.
class TypefaceCacheLog : public testing::Test
{
protected:
    static int count(const std::string& start) { return countStartingWith(processLogMessages(), start); }

    Processor processor;
};

TEST_F(TypefaceCacheLog, FontsAskedForWhileAHolderLivesBuildTheCacheOnce)
{
    const int builds = count(buildLine);
    {
        // The shared object is created with the first holder and deleted with the last. Leaving
        // this block therefore destroys the cache, and the next font call has to build it again.
        juce::SharedResourcePointer<TypefaceCache> holder;
        EXPECT_EQ(count(buildLine), builds + 1);
        for (int i = 0; i < 3; ++i)
        {
            displayFont(12.5f);
            bodyFont(13.0f);
            fontForWeight(500, 12.0f);
        }
        EXPECT_EQ(count(buildLine), builds + 1);
    }
    bodyFont(13.0f);
    EXPECT_EQ(count(buildLine), builds + 2) << "without a holder each font function builds anew";
}

TEST_F(TypefaceCacheLog, ClosingAndReopeningTheEditorDoesNotBuildTheCacheAgain)
{
    const int builds = count(buildLine);
    // Each round deletes its editor before the next is made. A single build over both rounds means
    // the cache outlives the first editor.
    for (int i = 0; i < 2; ++i)
        std::unique_ptr<juce::AudioProcessorEditor>(processor.createEditor()).reset();
    EXPECT_EQ(count(buildLine), builds + 1);
}

TEST_F(TypefaceCacheLog, WeightBelow500IsTheBodyFaceAndFrom500OnTheMediumOneLoadedOnce)
{
    juce::SharedResourcePointer<TypefaceCache> holder;
    const int mediums = count(mediumLine);

    // 499 and 500 are the two sides of the limit. The lower one is asked first, while the medium
    // face is still unloaded.
    EXPECT_EQ(faceName(fontForWeight(499, 12.0f)), faceName(bodyFont(12.0f)));
    EXPECT_EQ(count(mediumLine), mediums) << "a body font does not load the medium face";

    EXPECT_EQ(faceName(fontForWeight(500, 12.0f)), faceName(mediumFont(12.0f)));
    EXPECT_EQ(count(mediumLine), mediums + 1);
    if (TypefaceCache::find("CoFoSans-Medium.ttf") == nullptr)
    {
        EXPECT_EQ(faceName(mediumFont(12.0f)), faceName(bodyFont(12.0f))) << "no medium face: body glyphs";
    }
    // Another weight and size from 500 up must reuse the face already loaded.
    fontForWeight(700, 20.0f);
    EXPECT_EQ(count(mediumLine), mediums + 1);
    EXPECT_FLOAT_EQ(fontForWeight(500, 12.5f).getHeight(), 12.5f);
}

TEST(Typefaces, DisplayAndBodyFallBackToTheEmbeddedFamiliesWhenCoFoSansIsAbsent)
{
    // With this face embedded the fallback cannot be observed, so the test is skipped rather than
    // passed.
    if (TypefaceCache::find("CoFoSans.ttf") != nullptr)
        GTEST_SKIP() << "CoFo Sans is embedded";
    EXPECT_TRUE(faceName(displayFont(12.0f)).containsIgnoreCase("Hanken")) << faceName(displayFont(12.0f));
    EXPECT_TRUE(faceName(bodyFont(12.0f)).containsIgnoreCase("Inter")) << faceName(bodyFont(12.0f));
}

} // namespace
