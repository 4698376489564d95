/*
 * Reads a JSON layout description into plain structs and answers lookups and scaling on them.
 * Data::parse() walks the document once through the small readers, which treat a missing or
 * misshapen value as absent and put a default in its place, so one bad entry does not stop the
 * rest. Only text that is not JSON, or whose root is not an object, yields empty data. Most
 * structs also keep their source JSON. Positions stay in design units until toBase() or
 * toBaseRect() converts them.
 */
#include "gui/porzellan/Data.h"

namespace qo::gui::porzellan
{

namespace
{
// Checks length and element types together, so callers may index without further tests. One wrong
// element rejects the whole array: [1, "2"] is no point.
bool isNumberArray(const juce::var& value, int size)
{
    const auto* array = value.getArray();
    if (array == nullptr || array->size() != size)
        return false;
    for (const auto& element : *array)
        if (!isNumber(element))
            return false;
    return true;
}

// Gives an empty value for anything but an object, so lookups can be chained through a parent that
// is absent.
juce::var property(const juce::var& object, const char* key)
{
    return object.isObject() ? object.getProperty(key, {}) : juce::var();
}

// A missing id and an empty one both take the default.
LayoutItem readItem(const juce::var& json, const juce::String& defaultId)
{
    LayoutItem item;
    item.id = stringOr(property(json, "id"));
    if (item.id.isEmpty())
        item.id = defaultId;
    item.kind = stringOr(property(json, "kind"));
    item.text = stringOr(property(json, "text"));
    item.word = stringOr(property(json, "word"));
    item.font = stringOr(property(json, "font"));
    item.color = stringOr(property(json, "color"));
    item.box = readRect(property(json, "box"));
    item.hit = readRect(property(json, "hit"));
    // Tells an absent state box from one of zero size, since readRect() returns an empty rectangle
    // for both.
    item.hasStateBox = isRect(property(json, "state_box"));
    item.stateBox = readRect(property(json, "state_box"));
    item.center = readPoint(property(json, "center"));
    item.textCenter = readPoint(property(json, "text_center"));
    item.r = numberOr(property(json, "r"), 0.0f);
    item.radius = numberOr(property(json, "radius"), 0.0f);
    item.maxTextW = numberOr(property(json, "max_text_w"), 0.0f);
    // Keeps the keys not read here within reach. A juce::var shares its object, so this copies no
    // tree.
    item.json = json;
    return item;
}

KnobSpec readKnob(const juce::var& json)
{
    KnobSpec k;
    k.id = stringOr(property(json, "id"));
    k.center = readPoint(property(json, "center"));
    k.labelCenter = readPoint(property(json, "label_center"));
    k.valueCenter = readPoint(property(json, "value_center"));
    // The two diameters are read first because later defaults derive from them: a cap_d of 60
    // gives arc_r 41, r0 6 and r1 24.6, and a dish_d of 80 gives hit_r 40.
    k.cap_d = numberOr(property(json, "cap_d"), 0.0f);
    k.dish_d = numberOr(property(json, "dish_d"), 0.0f);
    k.arc_r = numberOr(property(json, "arc_r"), k.cap_d * 0.5f + 11.0f);
    k.arc_w = numberOr(property(json, "arc_w"), 2.8f);
    k.track_w = numberOr(property(json, "track_w"), 3.2f);
    k.hit_r = numberOr(property(json, "hit_r"), k.dish_d * 0.5f);
    // Both angles or neither: anything but two numbers leaves the struct's own defaults.
    if (const auto angles = property(json, "angles"); isNumberArray(angles, 2))
    {
        k.angleStart = (float)angles[0];
        k.angleEnd = (float)angles[1];
    }
    k.bipolar = (bool)property(json, "bipolar");

    // Without this object each lookup in it comes back empty and the defaults apply; the same goes
    // for the pointer below.
    const auto halo = property(json, "arc_halo");
    k.haloBlur = numberOr(property(halo, "blur"), 1.1f);
    k.haloAlpha = numberOr(property(halo, "alpha"), 0.22f);

    const auto pointer = property(json, "pointer");
    k.r0 = numberOr(property(pointer, "r0"), k.cap_d * 0.1f);
    k.r1 = numberOr(property(pointer, "r1"), k.cap_d * 0.41f);
    k.pointerW = numberOr(property(pointer, "w"), 2.4f);
    k.outlineW = numberOr(property(pointer, "outline_w"), 3.6f);
    k.outlineAlpha = numberOr(property(pointer, "outline_alpha"), 0.22f);
    // Tested first, because readPoint() would replace the struct's default with (0, 0) if the
    // offset were missing.
    if (const auto offset = property(pointer, "shadow_offset"); isNumberArray(offset, 2))
        k.shadowOffset = readPoint(offset);
    k.shadowBlur = numberOr(property(pointer, "shadow_blur"), 0.6f);
    k.shadowAlpha = numberOr(property(pointer, "shadow_alpha"), 0.3f);
    k.json = json;
    return k;
}

WindowSpec readWindow(const juce::var& json)
{
    WindowSpec w;
    w.id = stringOr(property(json, "id"));
    w.box = readRect(property(json, "box"));
    w.plot = readRect(property(json, "plot"));
    w.radius = numberOr(property(json, "radius"), 0.0f);
    w.json = json;
    return w;
}

// A value that is no array is read as an empty one, so a missing list leaves its vector empty.
template <typename Read>
void readArray(const juce::var& value, Read read)
{
    if (const auto* array = value.getArray())
        for (const auto& element : *array)
            read(element);
}
} // namespace

// Booleans and numbers written as strings do not count: true and "12" both lead to the fallback in
// numberOr().
bool isNumber(const juce::var& value)
{
    return value.isInt() || value.isInt64() || value.isDouble();
}

float numberOr(const juce::var& value, float fallback)
{
    return isNumber(value) ? (float)(double)value : fallback;
}

juce::String stringOr(const juce::var& value, const juce::String& fallback)
{
    return value.isString() ? value.toString() : fallback;
}

juce::Point<float> readPoint(const juce::var& value)
{
    // A wrong shape gives (0, 0), which looks the same as a real point there.
    if (!isNumberArray(value, 2))
        return {};
    return {(float)(double)value[0], (float)(double)value[1]};
}

bool isRect(const juce::var& value)
{
    return isNumberArray(value, 4);
}

// The array holds two corners, not a size: [10, 20, 110, 50] becomes a rectangle at (10, 20), 100
// wide and 30 high.
juce::Rectangle<float> readRect(const juce::var& value)
{
    if (!isRect(value))
        return {};
    const auto x1 = (float)(double)value[0];
    const auto y1 = (float)(double)value[1];
    return {x1, y1, (float)(double)value[2] - x1, (float)(double)value[3] - y1};
}

// On failure the colour passed in stays untouched. Leading "#" signs are optional.
bool parseColour(const juce::String& text, juce::Colour& colour)
{
    auto digits = text.trim();
    while (digits.startsWithChar('#'))
        digits = digits.substring(1);
    if ((digits.length() != 6 && digits.length() != 8) || !digits.containsOnly("0123456789abcdefABCDEF"))
        return false;
    // Six digits are made opaque, so "#336699" becomes 0xFF336699. Eight carry their alpha in
    // front: "80336699" has alpha 0x80.
    const auto value = (juce::uint32)digits.getHexValue64();
    colour = juce::Colour(digits.length() == 6 ? 0xFF000000u | value : value);
    return true;
}

// Follows keys separated by dots, so "pointer.w" reads w inside pointer. The first key that is
// missing, or sought in something other than an object, ends the walk with an empty value.
juce::var lookupPath(const juce::var& json, const juce::String& path)
{
    auto current = json;
    // An empty path names no key, so it finds nothing rather than the whole object.
    if (path.isEmpty())
        return {};
    for (const auto& part : juce::StringArray::fromTokens(path, ".", {}))
    {
        if (!current.isObject() || !current.hasProperty(part))
            return {};
        current = current.getProperty(part, {});
    }
    return current;
}

// The error pointer may be null, and it is written only when there is something to report.
Data Data::parse(const juce::String& text, juce::String* error)
{
    Data data;
    juce::var root;
    if (const auto result = juce::JSON::parse(text, root); result.failed())
    {
        if (error != nullptr)
            *error = result.getErrorMessage();
        return {};
    }
    // JUCE 7 counts an array as an object too.
    if (root.getDynamicObject() == nullptr)
    {
        if (error != nullptr)
            *error = "not a JSON object";
        return {};
    }

    data.root = root;
    data.plugin = stringOr(property(root, "plugin"));
    data.design = readPoint(property(root, "design"));
    data.base = readPoint(property(root, "base"));
    data.seamY = numberOr(property(root, "seam_y"), 0.0f);

    const auto header = property(root, "header");
    auto& h = data.header;
    // The key also serves as the default id, so a header without "prev" still gets an item with
    // that id and empty boxes.
    for (auto [item, key] : {std::pair{&h.preset, "preset"},
                             {&h.prev, "prev"},
                             {&h.next, "next"},
                             {&h.a, "a"},
                             {&h.b, "b"},
                             {&h.undo, "undo"},
                             {&h.redo, "redo"},
                             {&h.help, "help"},
                             {&h.settings, "settings"}})
        *item = readItem(property(header, key), key);

    const auto footer = property(root, "footer");
    data.power = readItem(property(footer, "power"), "power");
    // Whatever the document names it, the front finds the power box by this id.
    data.power.id = "power";
    readArray(property(footer, "items"),
              [&](const juce::var& v) { data.footerItems.push_back(readItem(v, {})); });
    readArray(property(root, "windows"), [&](const juce::var& v) { data.windows.push_back(readWindow(v)); });
    readArray(property(root, "knobs"), [&](const juce::var& v) { data.knobs.push_back(readKnob(v)); });
    readArray(property(root, "switches"),
              [&](const juce::var& v) { data.switches.push_back(readItem(v, {})); });

    // Arrays are ruled out separately, since they may pass as objects. Entries of any other type
    // are skipped.
    if (auto* fonts = property(root, "fonts").getDynamicObject())
        for (const auto& member : fonts->getProperties())
            if (member.value.isObject() && !member.value.isArray())
                data.fonts[member.name.toString()] = {stringOr(property(member.value, "file")),
                                                      stringOr(property(member.value, "family")),
                                                      (int)numberOr(property(member.value, "weight"), 400.0f),
                                                      numberOr(property(member.value, "px"), 12.0f)};

    // A colour that does not parse is left out, so color() later answers with its substitute for
    // that name.
    if (auto* colors = property(root, "colors").getDynamicObject())
        for (const auto& member : colors->getProperties())
            if (juce::Colour colour; parseColour(member.value.toString(), colour))
                data.colors[member.name.toString()] = colour;

    // Unlike the two failures above, this one still returns everything read. The caller can ask
    // hasSizes(), and the ratios stay at 1 until then.
    if (!data.hasSizes() && error != nullptr)
        *error = "design or base size missing";
    return data;
}

// The first match wins. The pointer leads into the vector, so it holds only while this object
// lives and its windows are not changed.
const WindowSpec* Data::findWindow(const juce::String& id) const
{
    for (const auto& window : windows)
        if (window.id == id)
            return &window;
    return nullptr;
}

const LayoutItem* Data::findFooterItem(const juce::String& id) const
{
    for (const auto& item : footerItems)
        if (item.id == id)
            return &item;
    return nullptr;
}

juce::Colour Data::color(const juce::String& name) const
{
    const auto found = colors.find(name);
    // An unknown name gives opaque magenta instead of failing.
    return found != colors.end() ? found->second : juce::Colour(0xFFFF00FF);
}

FontSpec Data::font(const juce::String& name) const
{
    const auto found = fonts.find(name);
    return found != fonts.end() ? found->second : FontSpec{};
}

// All four must be positive, which also keeps the divisions below from dividing by zero.
bool Data::hasSizes() const
{
    return design.x > 0 && design.y > 0 && base.x > 0 && base.y > 0;
}

float Data::ratioX() const
{
    return hasSizes() ? base.x / design.x : 1.0f;
}

float Data::ratioY() const
{
    return hasSizes() ? base.y / design.y : 1.0f;
}

// One factor for lengths that belong to neither axis: ratios of 0.5 and 0.6 give 0.55.
float Data::uniformScale() const
{
    return (ratioX() + ratioY()) / 2.0f;
}

juce::Point<float> Data::toBase(juce::Point<float> p) const
{
    return {p.x * ratioX(), p.y * ratioY()};
}

// The edges are scaled and the size taken from them, so corners land where toBase() puts them: x
// from 10 to 110 at ratio 0.5 gives left 5 and width 50.
juce::Rectangle<float> Data::toBaseRect(juce::Rectangle<float> r) const
{
    const auto left = r.getX() * ratioX();
    const auto top = r.getY() * ratioY();
    return {left, top, r.getRight() * ratioX() - left, r.getBottom() * ratioY() - top};
}

} // namespace qo::gui::porzellan
