#pragma once

#include <juce_graphics/juce_graphics.h>

#include <map>
#include <vector>

namespace qo::gui::porzellan
{

// One placed element of the layout: a header button, the power button, a footer item or a
// switch. Rectangles are in design units, read from [x1, y1, x2, y2].
struct LayoutItem
{
    juce::String id, kind, text, word, font, color;
    juce::Rectangle<float> box, hit;
    bool hasStateBox = false;
    juce::Rectangle<float> stateBox;
    juce::Point<float> center, textCenter;
    float r = 0.0f, radius = 0.0f, maxTextW = 0.0f;
    juce::var json;

    // Where the element takes clicks: its hit rectangle, or its box when that is empty.
    juce::Rectangle<float> area() const { return hit.getWidth() > 0 && hit.getHeight() > 0 ? hit : box; }
};

struct KnobSpec
{
    juce::String id;
    juce::Point<float> center, labelCenter, valueCenter;
    float cap_d = 0.0f, dish_d = 0.0f, arc_r = 0.0f;
    float arc_w = 2.8f, track_w = 3.2f;
    float hit_r = 0.0f;
    float angleStart = -135.0f, angleEnd = 135.0f;
    bool bipolar = false;
    float haloBlur = 1.1f, haloAlpha = 0.22f;
    float r0 = 0.0f, r1 = 0.0f;
    float pointerW = 2.4f, outlineW = 3.6f, outlineAlpha = 0.22f;
    juce::Point<float> shadowOffset{0.6f, 0.8f};
    float shadowBlur = 0.6f, shadowAlpha = 0.3f;
    juce::var json;
};

// A glass window of the panel; its view reads further keys from json.
struct WindowSpec
{
    juce::String id;
    juce::Rectangle<float> box, plot;
    float radius = 0.0f;
    juce::var json;
};

// Only weight and px choose the face drawn; file and family describe it.
struct FontSpec
{
    juce::String file, family;
    int weight = 400;
    float px = 12.0f;
};

// The panel's layout description (layout.json) in parsed form, with the mapping from the
// photographs' grid (design units) to the editor's root (base units). A malformed value takes
// its default and never fails the parse.
class Data
{
public:
    struct Header
    {
        LayoutItem preset, prev, next, a, b, undo, redo, help, settings;
    };

    // Always a Data, possibly empty; error receives what went wrong, and is left alone otherwise.
    static Data parse(const juce::String& text, juce::String* error = nullptr);

    const WindowSpec* findWindow(const juce::String& id) const;
    const LayoutItem* findFooterItem(const juce::String& id) const;
    // Opaque magenta for a name without a colour, so a missing entry shows.
    juce::Colour color(const juce::String& name) const;
    FontSpec font(const juce::String& name) const;

    float uniformScale() const;
    juce::Point<float> toBase(juce::Point<float> designPoint) const;
    juce::Rectangle<float> toBaseRect(juce::Rectangle<float> designRect) const;
    // Positive design and base sizes: without them nothing can be placed.
    bool hasSizes() const;

    juce::String plugin;
    juce::Point<float> design, base;
    float seamY = 0.0f;
    Header header;
    LayoutItem power;
    std::vector<LayoutItem> footerItems;
    std::vector<WindowSpec> windows;
    std::vector<KnobSpec> knobs;
    std::vector<LayoutItem> switches;
    std::map<juce::String, FontSpec> fonts;
    std::map<juce::String, juce::Colour> colors;
    juce::var root;

private:
    float ratioX() const;
    float ratioY() const;
};

// The value at a dotted path ("taps.connector.alpha") inside a JSON object; void when a step
// is missing or not an object.
juce::var lookupPath(const juce::var& json, const juce::String& path);

// Typed reads of a JSON value with the caller's default where the value is not of the kind.
bool isNumber(const juce::var& value);
float numberOr(const juce::var& value, float fallback);
juce::String stringOr(const juce::var& value, const juce::String& fallback = {});
// [x, y]; (0, 0) otherwise.
juce::Point<float> readPoint(const juce::var& value);
// [x1, y1, x2, y2]; the empty rectangle otherwise.
juce::Rectangle<float> readRect(const juce::var& value);
bool isRect(const juce::var& value);
// "#RRGGBB" or "#AARRGGBB"; false when the text is neither.
bool parseColour(const juce::String& text, juce::Colour& colour);

} // namespace qo::gui::porzellan
