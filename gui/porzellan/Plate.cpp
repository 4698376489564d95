/*
 * Keeps a composite of the two photographs, unlit except in the boxes that are switched on, and
 * caches copies of it scaled to physical pixels. Painting first brings the composite and the
 * cached copies up to date, then draws the copy of the right size. While the area is changing
 * size, the most recently used copy is stretched instead, and the timer builds the sharp one once
 * the size has settled.
 */
#include "gui/porzellan/Plate.h"

#include "gui/porzellan/LanczosResampler.h"

#include <cmath>

namespace qo::gui::porzellan
{

namespace
{
constexpr int rebuildDelayMs = 260;
constexpr int recheckDelayMs = 120;
constexpr juce::uint32 stillResizingMs = 240;

juce::Image softwareRgb(int width, int height)
{
    return juce::Image(juce::Image::RGB, width, height, false, juce::SoftwareImageType());
}

juce::Image toSoftwareRgb(const juce::Image& image)
{
    if (!image.isValid())
        return {};
    auto copy = softwareRgb(image.getWidth(), image.getHeight());
    juce::Graphics g(copy);
    g.drawImageAt(image, 0, 0);
    return copy;
}

// A design-unit edge in plate pixels.
int toPixels(float design, int imageLength, float designLength)
{
    // An edge at 100 of 800 design units falls on pixel 300 of a 2400 pixel picture. Rounding
    // edges, not widths, lets adjoining boxes meet without a gap.
    return (int)std::lround((double)design * imageLength / designLength);
}
} // namespace

Plate::Plate(const juce::Image& unlit, const juce::Image& lit, juce::Point<float> size)
    : designSize(size), plate0(toSoftwareRgb(unlit)), plate1(toSoftwareRgb(lit))
{
    // Boxes are copied between the plates at the same pixel coordinates, so the lit plate has to
    // take the unlit one's size.
    if (plate0.isValid() && plate1.isValid() && plate1.getBounds() != plate0.getBounds())
    {
        auto matched = softwareRgb(plate0.getWidth(), plate0.getHeight());
        LanczosResampler::resample(plate1, matched);
        plate1 = matched;
    }
    if (plate0.isValid())
        composite = plate0.createCopy();
}

Plate::~Plate()
{
    stopTimer();
}

void Plate::setStateBox(const juce::String& id, juce::Rectangle<float> designRect)
{
    juce::Rectangle<int> pixels;
    if (plate0.isValid() && designSize.x > 0 && designSize.y > 0)
    {
        const int w = plate0.getWidth(), h = plate0.getHeight();
        const int left = std::max(0, toPixels(designRect.getX(), w, designSize.x));
        const int right = std::min(w, toPixels(designRect.getRight(), w, designSize.x));
        const int top = std::max(0, toPixels(designRect.getY(), h, designSize.y));
        const int bottom = std::min(h, toPixels(designRect.getBottom(), h, designSize.y));
        // A box wholly outside the picture ends up with its edges crossed and keeps the empty
        // rectangle.
        if (right >= left && bottom >= top)
            pixels = {left, top, right - left, bottom - top};
    }

    if (auto* box = findStateBox(id))
    {
        box->designRect = designRect;
        box->pixelRect = pixels;
        // Marks the box as out of date, so that the next applyStateBoxes copies its new area even
        // if its state is unchanged.
        box->drawnOn = !box->on;
        return;
    }
    // Starts as off and drawn off, which matches the unlit composite, so nothing needs copying
    // yet.
    stateBoxes.push_back({id, designRect, pixels, false, false});
}

Plate::StateBox* Plate::findStateBox(const juce::String& id)
{
    for (auto& box : stateBoxes)
        if (box.id == id)
            return &box;
    return nullptr;
}

void Plate::applyStateBoxes()
{
    if (!plate0.isValid() || !plate1.isValid())
        return;
    for (auto& box : stateBoxes)
    {
        if (box.on == box.drawnOn || box.pixelRect.getWidth() < 1 || box.pixelRect.getHeight() < 1)
        {
            box.drawnOn = box.on;
            continue;
        }
        copyPixels(box.on ? plate1 : plate0, composite, box.pixelRect);
        box.drawnOn = box.on;
        // Follows the copy into the composite, because the slots are refreshed from there.
        patchSlots(box.pixelRect);
    }
    // patchSlots empties the native image of each slot it touches. Converting after the loop means
    // one conversion per slot, however many boxes changed.
    for (auto& slot : cache)
        if (slot.image.isValid() && !slot.native.isValid())
            slot.native = juce::NativeImageType().convert(slot.image);
}

void Plate::patchSlots(juce::Rectangle<int> pixelRect)
{
    for (auto& slot : cache)
    {
        if (!slot.image.isValid())
            continue;
        if (slot.image.getBounds() == composite.getBounds())
        {
            copyPixels(composite, slot.image, pixelRect);
        }
        else
        {
            // The filter reaches three source samples (scaled by the spread) beyond the box.
            const auto range = [](int left, int right, int compositeLength, int slotLength)
            {
                // For a 2400 pixel composite and an 800 pixel slot, r is 3 and the reach m is 9. A
                // box from 300 to 600 then refreshes slot pixels 95 up to, but not including, 205.
                // When enlarging, the reach stays at 3 samples.
                const double r = (double)compositeLength / slotLength;
                const double m = 3.0 * std::max(r, 1.0);
                const int from = std::max(0, (int)std::floor((left - m) / r - 0.5) - 1);
                const int to = std::min(slotLength, (int)std::ceil((right + m) / r - 0.5) + 2);
                return juce::Range<int>(from, std::max(from, to));
            };
            const auto xs = range(pixelRect.getX(), pixelRect.getRight(), composite.getWidth(), slot.width);
            const auto ys =
                range(pixelRect.getY(), pixelRect.getBottom(), composite.getHeight(), slot.height);
            LanczosResampler::resample(composite, slot.image,
                                       {xs.getStart(), ys.getStart(), xs.getLength(), ys.getLength()});
        }
        slot.native = {};
    }
}

Plate::Slot* Plate::findSlot(int width, int height)
{
    for (auto& slot : cache)
        if (slot.image.isValid() && slot.width == width && slot.height == height)
            return &slot;
    return nullptr;
}

void Plate::buildSlot(int width, int height)
{
    if (findSlot(width, height) != nullptr)
        return;

    // Prefers an empty slot; otherwise the one used longer ago gives way.
    Slot* chosen = nullptr;
    for (auto& slot : cache)
        if (!slot.image.isValid())
            chosen = &slot;
    if (chosen == nullptr)
        chosen = cache[1].lastUse < cache[0].lastUse ? &cache[1] : &cache[0];

    if (composite.isValid() && composite.getWidth() == width && composite.getHeight() == height)
    {
        // Must be a copy, as the composite and the slot are patched separately later on.
        chosen->image = composite.createCopy();
    }
    else if (composite.isValid())
    {
        chosen->image = softwareRgb(width, height);
        LanczosResampler::resample(composite, chosen->image);
    }
    else
    {
        // Without photographs a plain colour fills the slot, so painting still has something to
        // draw.
        chosen->image = softwareRgb(width, height);
        chosen->image.clear(chosen->image.getBounds(), juce::Colour(missingPlateColour));
    }
    chosen->width = width;
    chosen->height = height;
    chosen->native = juce::NativeImageType().convert(chosen->image);
    chosen->lastUse = ++useCounter;
}

void Plate::drawSlot(juce::Graphics& g, Slot& slot, float scale, juce::Rectangle<int> area)
{
    slot.lastUse = ++useCounter;
    // Undoes the display's scaling so that slot pixels meet screen pixels: at a scale of 1.5 an
    // area 400 wide has a slot of 600, drawn at 600 / 1.5 = 400.
    g.drawImageTransformed(
        slot.native,
        juce::AffineTransform::scale(1.0f / scale).translated((float)area.getX(), (float)area.getY()));
}

void Plate::paintFace(juce::Graphics& g, juce::Rectangle<int> area)
{
    const auto scale = juce::jlimit(0.25f, 8.0f, g.getInternalContext().getPhysicalPixelScaleFactor());
    const int width = std::max(1, (int)std::lround((float)area.getWidth() * scale));
    const int height = std::max(1, (int)std::lround((float)area.getHeight() * scale));

    // Comes before the slot is looked up, since a switched box must be in the slot when it is
    // drawn.
    applyStateBoxes();
    g.setOpacity(1.0f);

    if (auto* slot = findSlot(width, height))
    {
        drawSlot(g, *slot, scale, area);
        return;
    }

    const auto now = juce::Time::getMillisecondCounter();
    // Compares sizes without the origin, so moving the area does not count as resizing.
    if (area.withZeroOrigin() != lastAreaSize)
    {
        lastAreaSize = area.withZeroOrigin();
        lastAreaChange = now;
    }

    Slot* recent = nullptr;
    for (auto& slot : cache)
        if (slot.image.isValid() && (recent == nullptr || slot.lastUse > recent->lastUse))
            recent = &slot;
    // With nothing cached, as at the first paint, the slot is built right away even if the size
    // has just changed.
    if (now - lastAreaChange < settleMs && recent != nullptr)
    {
        g.setImageResamplingQuality(juce::Graphics::mediumResamplingQuality);
        g.drawImage(recent->native, area.toFloat(), juce::RectanglePlacement::stretchToFit);
        pendingWidth = width;
        pendingHeight = height;
        startTimer(rebuildDelayMs);
        return;
    }

    buildSlot(width, height);
    // buildSlot leaves a slot of exactly this size behind, so the lookup cannot return null.
    drawSlot(g, *findSlot(width, height), scale, area);
}

void Plate::timerCallback()
{
    stopTimer();
    // The size changed less than 240 ms ago, so the costly build is put off for another look.
    if (juce::Time::getMillisecondCounter() - lastAreaChange < stillResizingMs)
    {
        startTimer(recheckDelayMs);
        return;
    }
    if (pendingWidth >= 1 && pendingHeight >= 1)
    {
        buildSlot(pendingWidth, pendingHeight);
        // Cleared before the callback, so a size that a paint sets from there is not lost.
        pendingWidth = pendingHeight = 0;
        if (onRebuilt)
            onRebuilt();
    }
}

std::vector<juce::Rectangle<int>> Plate::cachedSizes() const
{
    std::vector<juce::Rectangle<int>> sizes;
    for (const auto& slot : cache)
        if (slot.image.isValid())
            sizes.push_back({slot.width, slot.height});
    return sizes;
}

} // namespace qo::gui::porzellan
