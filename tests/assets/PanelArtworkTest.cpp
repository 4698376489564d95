/*
 * Decodes the two embedded plates and the layout, then compares them. The plain tests look at the
 * raw files: JPEG type, size, layout header and fonts. The fixture tests start from SetUp(), which
 * decodes both plates and converts the layout's state boxes to pixels. One half of those tests
 * demands a clear difference inside each box, the other demands none outside, so both depend on
 * stateBoxes() rounding the edges correctly.
 */
#include <QoAssets.h>

#include <juce_graphics/juce_graphics.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <vector>

// Checks the shipped panel artwork as the editor consumes it: the embedded plates and layout.
// The editor paints plate0 and patches rectangles of plate1 over it, so the pair must agree
// pixel for pixel everywhere except inside the layout's state boxes.

namespace
{
struct Plate
{
    const char* name;
    const char* data;
    int size;
};

const Plate plates[] = {{"plate0", QoAssets::plate0_jpg, QoAssets::plate0_jpgSize},
                        {"plate1", QoAssets::plate1_jpg, QoAssets::plate1_jpgSize}};

juce::var parseLayout()
{
    return juce::JSON::parse(juce::String::fromUTF8(QoAssets::layout_json, QoAssets::layout_jsonSize));
}

// Anything but a two-element array gives (0, 0), which fails the comparisons with the expected
// sizes.
juce::Point<double> point(const juce::var& v)
{
    const auto* a = v.getArray();
    if (a == nullptr || a->size() != 2)
        return {};
    return {(double)(*a)[0], (double)(*a)[1]};
}

juce::Image decode(const Plate& plate)
{
    // The stream reads the embedded bytes in place; false means that it makes no copy.
    juce::MemoryInputStream in(plate.data, (size_t)plate.size, false);
    return juce::JPEGImageFormat().decodeImage(in);
}

// The start-of-frame marker of a JPEG stream (0xC0 baseline, 0xC2 progressive, ...), or -1.
int frameMarker(const Plate& plate)
{
    const auto* p = reinterpret_cast<const juce::uint8*>(plate.data);
    const int n = plate.size;
    if (n < 4 || p[0] != 0xFF || p[1] != 0xD8)
        return -1;

    // Walks the segments from just after the two-byte start marker. The condition guarantees that
    // marker and length, four bytes in all, can be read.
    for (int i = 2; i + 4 <= n;)
    {
        if (p[i] != 0xFF)
            return -1;
        const int marker = p[i + 1];
        // C4, C8 and CC lie in the same range but do not start a frame: they are Huffman tables, a
        // reserved code and arithmetic coding conditioning.
        if (marker >= 0xC0 && marker <= 0xCF && marker != 0xC4 && marker != 0xC8 && marker != 0xCC)
            return marker;
        if (marker == 0xDA) // scan data without a frame header
            return -1;
        // The big-endian length counts its own two bytes but not the marker. A segment at 2 with
        // length bytes 00 10 is 16 long, so the next marker is at 2 + 2 + 16 = 20. Each pass
        // advances by at least 2, so the loop ends.
        i += 2 + ((p[i + 2] << 8) | p[i + 3]);
    }
    return -1;
}

struct StateBox
{
    juce::String id;
    juce::Rectangle<int> pixels;
};

// State boxes in plate pixels, rounded per edge as the plate does when it places them.
std::vector<StateBox> stateBoxes(const juce::var& layout, int imageW, int imageH)
{
    const auto* design = layout["design"].getArray();
    // Without a usable design size there is no scale, and the empty result makes the test of the
    // button names fail.
    if (design == nullptr || design->size() != 2)
        return {};
    const double dw = (double)(*design)[0], dh = (double)(*design)[1];

    std::vector<StateBox> out;
    auto add = [&](const juce::String& id, const juce::var& item)
    {
        const auto* r = item["state_box"].getArray();
        // Items without a four-number box are skipped, so footer items that do not light up need
        // no special case.
        if (r == nullptr || r->size() != 4)
            return;
        // The four numbers are edges, not a position and a size. With a design width of 801 and
        // plates 1602 wide, a left edge of 12 becomes pixel 24.
        const int l = juce::roundToInt((double)(*r)[0] * imageW / dw);
        const int t = juce::roundToInt((double)(*r)[1] * imageH / dh);
        const int rr = juce::roundToInt((double)(*r)[2] * imageW / dw);
        const int b = juce::roundToInt((double)(*r)[3] * imageH / dh);
        out.push_back({id, juce::Rectangle<int>::leftTopRightBottom(l, t, rr, b)});
    };

    for (auto* key : {"a", "b", "undo", "redo", "help"})
        add(key, layout["header"][key]);
    add("power", layout["footer"]["power"]);
    if (auto* items = layout["footer"]["items"].getArray())
        for (auto& item : *items)
            add(item["id"].toString(), item);
    return out;
}

int channelDifference(juce::Colour a, juce::Colour b)
{
    // The largest change in one channel counts, so a pure shift of hue is noticed too: (200, 100,
    // 50) against (140, 100, 60) gives 60.
    return std::max({std::abs(a.getRed() - b.getRed()), std::abs(a.getGreen() - b.getGreen()),
                     std::abs(a.getBlue() - b.getBlue())});
}

class PanelArtwork : public testing::Test
{
protected:
    void SetUp() override
    {
        layout = parseLayout();
        plate0 = decode(plates[0]);
        plate1 = decode(plates[1]);
        // A fatal failure here keeps the test body from running, so the pixel loops can rely on
        // two valid images of equal size.
        ASSERT_TRUE(plate0.isValid() && plate1.isValid());
        ASSERT_EQ(plate0.getBounds(), plate1.getBounds());
        boxes = stateBoxes(layout, plate0.getWidth(), plate0.getHeight());
    }

    juce::var layout;
    juce::Image plate0, plate1;
    std::vector<StateBox> boxes;
};
} // namespace

TEST(PanelArtworkFiles, PlatesAreBaselineJpegsAtTwoPixelsPerDesignUnit)
{
    for (const auto& plate : plates)
    {
        SCOPED_TRACE(plate.name);
        EXPECT_EQ(frameMarker(plate), 0xC0);
        const auto image = decode(plate);
        EXPECT_EQ(image.getWidth(), 1602);
        EXPECT_EQ(image.getHeight(), 1242);
    }
}

TEST(PanelArtworkFiles, LayoutParsesWithDesignAndBaseSizes)
{
    const auto layout = parseLayout();
    ASSERT_TRUE(layout.isObject());
    EXPECT_EQ(layout["plugin"].toString(), "QoDelay");
    EXPECT_EQ(point(layout["design"]), juce::Point<double>(801, 621));
    EXPECT_EQ(point(layout["base"]), juce::Point<double>(640, 496));
}

TEST(PanelArtworkFiles, FallbackTypefacesAreTheFacesTheirNamesPromise)
{
    const struct
    {
        const char* data;
        int size;
        const char* family;
    } faces[] = {{QoAssets::HankenGrotesk_ttf, QoAssets::HankenGrotesk_ttfSize, "Hanken Grotesk"},
                 {QoAssets::Inter_ttf, QoAssets::Inter_ttfSize, "Inter"}};

    for (const auto& face : faces)
    {
        SCOPED_TRACE(face.family);
        const auto typeface = juce::Typeface::createSystemTypefaceFor(face.data, (size_t)face.size);
        ASSERT_TRUE(typeface != nullptr);
        // Compares the family name stored in the font data, which catches two files swapped under
        // each other's names.
        EXPECT_EQ(typeface->getName(), face.family);
    }
}

TEST_F(PanelArtwork, LayoutNamesEveryLitButton)
{
    juce::StringArray ids;
    for (const auto& box : boxes)
    {
        ids.add(box.id);
        // A box reaching past the plate would weaken the pixel tests, because getPixelAt() returns
        // the same transparent colour for both plates there.
        EXPECT_TRUE(plate0.getBounds().contains(box.pixels)) << box.id;
    }
    // The comparison includes the order in which stateBoxes() adds them: header, power, then
    // footer items. Giving another footer item a state box means extending this list.
    EXPECT_EQ(ids, juce::StringArray({"a", "b", "undo", "redo", "help", "power", "pingpong"}));
}

TEST_F(PanelArtwork, EveryStateBoxVisiblyLightsUp)
{
    for (const auto& box : boxes)
    {
        SCOPED_TRACE((box.id + " at " + box.pixels.toString()).toStdString());
        long total = 0;
        int peak = 0;
        for (int y = box.pixels.getY(); y < box.pixels.getBottom(); ++y)
            for (int x = box.pixels.getX(); x < box.pixels.getRight(); ++x)
            {
                const int d = channelDifference(plate0.getPixelAt(x, y), plate1.getPixelAt(x, y));
                total += d;
                peak = std::max(peak, d);
            }
        const double mean = (double)total / (double)(box.pixels.getWidth() * box.pixels.getHeight());
        // The peak asks for one clearly changed pixel, the mean for enough of them: in a box of
        // 400 pixels, 40 that change by 60 just reach a mean of 6.
        EXPECT_GE(peak, 60);
        EXPECT_GE(mean, 6.0);
    }
}

// State boxes sit on a 4-unit grid, which is the JPEG's 8-pixel block grid in the plates (coded
// without chroma subsampling), so no block straddles a box edge and everything outside the
// boxes must decode to the very same pixels.
TEST_F(PanelArtwork, PlatesAreOnePhotographOutsideTheStateBoxes)
{
    long different = 0;
    for (int y = 0; y < plate0.getHeight(); ++y)
        for (int x = 0; x < plate0.getWidth(); ++x)
        {
            const bool inBox = std::any_of(boxes.begin(), boxes.end(),
                                           [x, y](const StateBox& b) { return b.pixels.contains(x, y); });
            // Compared exactly, with no tolerance. contains() excludes the right and bottom edges,
            // matching the loops of the test above, so each pixel falls under one of the two
            // rules.
            if (!inBox && plate0.getPixelAt(x, y) != plate1.getPixelAt(x, y))
                ++different;
        }
    EXPECT_EQ(different, 0);
}
