/*
 * Feeds small JSON layouts to the parser and checks how it treats missing, malformed and default
 * values, then checks the layout that ships with the plugin. Most documents start from the same
 * valid sizes and add one section, so only that section is under test. A faulty entry falls back
 * to a default without an error, whereas missing sizes or an unreadable document set the error
 * text. Even then the returned data can be used, with an identity mapping from design to base.
 */
#include "gui/porzellan/Data.h"
#include "gui/porzellan/LayoutAssets.h"

#include <gtest/gtest.h>

using qo::gui::porzellan::Data;

namespace
{

Data parseOk(const juce::String& json)
{
    // A marker text rather than an empty one, which shows that a successful parse does not write
    // to the error at all, not even to clear it.
    juce::String error = "untouched";
    auto data = Data::parse(json, &error);
    EXPECT_EQ(error, "untouched") << json;
    return data;
}

// A fragment without braces; callers add the opening brace, their own section and the closing one.
const juce::String sizes = R"("design": [801, 621], "base": [640, 496])";

TEST(LayoutData, AStateBoxNeedsExactlyFourNumbers)
{
    struct Case
    {
        const char* stateBox;
        bool has;
        juce::Rectangle<float> read;
    };
    // The four numbers are left, top, right and bottom: 10, 20, 30, 50.5 becomes a width of 20 and
    // a height of 30.5. Four zeros still count as a box, which is why there is a separate flag.
    // Strings and booleans do not pass as numbers.
    for (const auto& c :
         {Case{"[0, 0, 0, 0]", true, {}}, Case{"[10, 20, 30, 50.5]", true, {10, 20, 20, 30.5f}},
          Case{"[1, 2, 3]", false, {}}, Case{"[1, 2, 3, 4, 5]", false, {}},
          Case{R"([1, "2", 3, 4])", false, {}}, Case{"[1, true, 3, 4]", false, {}},
          Case{R"("1 2 3 4")", false, {}}, Case{"null", false, {}}})
    {
        // The same text goes in as state_box and box, so both fields are held to the same rules.
        const auto data = parseOk("{" + sizes + R"(, "footer": {"items": [{"state_box": )" + c.stateBox +
                                  R"(, "box": )" + c.stateBox + "}]}}");
        ASSERT_EQ(data.footerItems.size(), 1u) << c.stateBox;
        const auto& item = data.footerItems[0];
        EXPECT_EQ(item.hasStateBox, c.has) << c.stateBox;
        EXPECT_EQ(item.stateBox, c.read) << c.stateBox;
        EXPECT_EQ(item.box, c.read) << c.stateBox;
        EXPECT_EQ(item.id, "") << "footer items have no default id";
    }
}

TEST(LayoutData, ColourTextsNeedSixOrEightHexDigitsAfterAnyHashes)
{
    struct Case
    {
        const char* json;
        bool stored;
        juce::uint32 argb;
    };
    // Six digits get full alpha, eight are read as AARRGGBB. Spaces around the text are trimmed,
    // but one after the hash spoils it. A bare JSON number is read by its digits, so 123456
    // becomes 0xFF123456.
    for (const auto& c :
         {Case{R"("#123")", false, 0}, Case{R"("#80FF0000")", true, 0x80FF0000},
          Case{R"("  ##3A4650 ")", true, 0xFF3A4650}, Case{R"("3a4650")", true, 0xFF3A4650},
          Case{R"("#3A465G")", false, 0}, Case{R"("#1234567")", false, 0}, Case{R"("# 3A4650")", false, 0},
          Case{"123456", true, 0xFF123456}, Case{R"("")", false, 0}})
    {
        const auto data = parseOk("{" + sizes + R"(, "colors": {"c": )" + c.json + "}}");
        EXPECT_EQ(data.colors.count("c") == 1, c.stored) << c.json;
        // A colour that was not stored reads as opaque magenta, so the zero in those rows is never
        // compared.
        EXPECT_EQ(data.color("c").getARGB(), c.stored ? c.argb : 0xFFFF00FF) << c.json;
    }
}

TEST(LayoutData, KnobLengthsDefaultFromCapAndDishAsRead)
{
    const auto data = parseOk("{" + sizes + R"(, "knobs": [
        {"id": "time", "cap_d": 74, "dish_d": 114},
        {"id": "bare"},
        {"id": "given", "cap_d": 74, "arc_r": 5, "hit_r": 6, "pointer": {"r0": 1, "r1": 2}, "angles": [-90, "90"]}]})");
    ASSERT_EQ(data.knobs.size(), 3u);
    struct Expected
    {
        float arc_r, hit_r, r0, r1;
    };
    // From cap_d 74 and dish_d 114 come arc_r = 37 + 11 = 48, hit_r = 57, r0 = 0.1 × 74 = 7.4 and
    // r1 = 0.41 × 74 = 30.34. Without either diameter only the 11 remains. Lengths given in the
    // JSON win over derived ones.
    const Expected expected[] = {
        {48.0f, 57.0f, 7.4f, 30.34f}, {11.0f, 0.0f, 0.0f, 0.0f}, {5.0f, 6.0f, 1.0f, 2.0f}};
    for (size_t i = 0; i < 3; ++i)
    {
        const auto& k = data.knobs[i];
        SCOPED_TRACE(k.id);
        EXPECT_FLOAT_EQ(k.arc_r, expected[i].arc_r);
        EXPECT_FLOAT_EQ(k.hit_r, expected[i].hit_r);
        EXPECT_FLOAT_EQ(k.r0, expected[i].r0);
        EXPECT_FLOAT_EQ(k.r1, expected[i].r1);
        // The third knob gives -90 and the text "90". One bad entry voids the pair, so the valid
        // -90 is dropped too.
        EXPECT_FLOAT_EQ(k.angleStart, -135.0f) << "angles with a non-number stay at their defaults";
        EXPECT_FLOAT_EQ(k.arc_w, 2.8f);
    }
}

TEST(LayoutData, ItemIdsAndFontsFallBackToTheirDefaults)
{
    const auto data = parseOk("{" + sizes + R"(,
        "header": {"a": {"id": "slot-a"}, "b": {}},
        "footer": {"power": {"id": "bypass", "hit": [27, 569, 57, 599]}},
        "fonts": {"_note": "px is the em size", "value": {"weight": 500.7, "px": 12.5}, "bare": {}}})");
    // The id of the power item is fixed, whatever the JSON says, while header slots take a given
    // id and otherwise their own key.
    EXPECT_EQ(data.power.id, "power");
    // With no box given, the area comes from hit, again read as corners: 57 - 27 = 30.
    EXPECT_EQ(data.power.area(), juce::Rectangle<float>(27, 569, 30, 30));
    EXPECT_EQ(data.header.a.id, "slot-a");
    EXPECT_EQ(data.header.b.id, "b");
    EXPECT_EQ(data.header.settings.id, "settings");

    EXPECT_EQ(data.fonts.count("_note"), 0u);
    for (const auto* name : {"_note", "missing", "bare"})
    {
        // A missing font and one without any fields look the same to the caller.
        EXPECT_EQ(data.font(name).weight, 400) << name;
        EXPECT_FLOAT_EQ(data.font(name).px, 12.0f) << name;
    }
    // The fraction is cut off, not rounded: 500.7 gives 500.
    EXPECT_EQ(data.font("value").weight, 500);
    EXPECT_FLOAT_EQ(data.font("value").px, 12.5f);
}

TEST(LayoutData, WithoutSizesTheMappingIsTheIdentityAndTheParseStillFills)
{
    juce::String error;
    // A design size of zero counts as missing, since no scale can be derived from it. The other
    // fields are still read.
    const auto data =
        Data::parse(R"({"plugin": "QoDelay", "design": [0, 0], "base": [640, 496], "seam_y": 548})", &error);
    EXPECT_EQ(error, "design or base size missing");
    EXPECT_EQ(data.plugin, "QoDelay");
    EXPECT_FLOAT_EQ(data.seamY, 548.0f);
    EXPECT_FLOAT_EQ(data.uniformScale(), 1.0f);
    EXPECT_EQ(data.toBase({123.5f, 45.25f}), juce::Point<float>(123.5f, 45.25f));
    EXPECT_EQ(data.toBaseRect({1, 2, 3, 4}), juce::Rectangle<float>(1, 2, 3, 4));
}

TEST(LayoutData, BrokenDocumentsGiveAnEmptyLayoutAndTheReason)
{
    struct Case
    {
        const char* text;
        const char* error; // null: the JSON reader's own message
    };
    // An array is valid JSON but has the wrong shape, so it gets the parser's own message. A bare
    // 42 already fails in the JSON reader, which accepts only an object or array at the top level.
    for (const auto& c : {Case{R"({"plugin": "QoDelay", )", nullptr}, Case{"", nullptr},
                          Case{R"([{"plugin": "QoDelay"}])", "not a JSON object"}, Case{"42", nullptr}})
    {
        juce::String error;
        const auto data = Data::parse(c.text, &error);
        if (c.error != nullptr)
            EXPECT_EQ(error, c.error) << c.text;
        else
            EXPECT_TRUE(error.isNotEmpty()) << c.text;
        EXPECT_TRUE(data.plugin.isEmpty()) << c.text;
        EXPECT_TRUE(data.knobs.empty()) << c.text;
        EXPECT_FALSE(data.root.isObject()) << c.text;
        EXPECT_EQ(data.toBase({3, 4}), juce::Point<float>(3, 4)) << c.text;
    }
}

TEST(LayoutData, DottedPathsReadInsideObjectsOnly)
{
    const auto data =
        parseOk("{" + sizes +
                R"(, "windows": [{"id": "taps", "taps": {"connector": {"alpha": 0.35}, "r_min": [1]}}]})");
    const auto* taps = data.findWindow("taps");
    ASSERT_NE(taps, nullptr);
    // The path starts inside the window's own object, so its first part is the key taps there and
    // not the window's id.
    EXPECT_DOUBLE_EQ((double)qo::gui::porzellan::lookupPath(taps->json, "taps.connector.alpha"), 0.35);
    // A path gives void when a key is absent, when it tries to index an array, and when it goes on
    // past a number.
    for (const auto* path : {"taps.connector.beta", "taps.r_min.0", "taps.connector.alpha.x", "nope"})
        EXPECT_TRUE(qo::gui::porzellan::lookupPath(taps->json, path).isVoid()) << path;
    // Window ids are matched with case.
    EXPECT_EQ(data.findWindow("Taps"), nullptr);
}

TEST(ShippedLayout, ParsesWithoutErrorAndMapsItsDesignOntoTheEditor)
{
    const auto assets = qo::gui::porzellan::loadLayoutAssets();
    EXPECT_EQ(assets.error, "");
    const auto& data = assets.data;
    EXPECT_EQ(data.plugin, "QoDelay");
    EXPECT_EQ(data.design, juce::Point<float>(801, 621));
    EXPECT_EQ(data.base, juce::Point<float>(640, 496));
    // The design's far corner must land exactly on the editor's far corner, on both axes.
    EXPECT_EQ(data.toBase({801, 621}), juce::Point<float>(640, 496));
    // The plates hold two pixels per design unit: 2 × 801 = 1602 and 2 × 621 = 1242.
    EXPECT_EQ(assets.plate0.getBounds(), juce::Rectangle<int>(0, 0, 1602, 1242));
    EXPECT_EQ(assets.plate1.getBounds(), assets.plate0.getBounds());

    EXPECT_EQ(data.power.id, "power");
    EXPECT_EQ(data.power.stateBox, juce::Rectangle<float>(32, 572, 20, 24));
    const auto* pingpong = data.findFooterItem("pingpong");
    ASSERT_NE(pingpong, nullptr);
    EXPECT_TRUE(pingpong->hasStateBox);
    EXPECT_EQ(pingpong->stateBox, juce::Rectangle<float>(348, 568, 104, 32));
    ASSERT_EQ(data.knobs.size(), 3u);
    // Both lengths agree with the derived defaults for a cap of 58: 29 + 11 = 40 and 0.41 × 58 =
    // 23.78.
    EXPECT_FLOAT_EQ(data.knobs[2].arc_r, 40.0f);
    EXPECT_FLOAT_EQ(data.knobs[2].r1, 23.78f);
    EXPECT_EQ(data.color("ink").getARGB(), 0xFF3A4650u);
    EXPECT_EQ(data.font("value").weight, 500);
    EXPECT_NE(data.findWindow("meters"), nullptr);
}

} // namespace
