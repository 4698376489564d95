/*
 * Turns the readings of two meters into falling bars, hold lines and clip boxes. A timer tick
 * takes the readings, lets the shown levels fall by the time elapsed and repaints the areas that
 * changed. Painting and repainting both get their geometry from barShape, so they agree on where
 * things lie. Once the shown levels reach the floor the view rests, and either the meters'
 * doorbells or a slower timer lead back into timerCallback, which resumes the steps.
 */
#include "gui/porzellan/LevelMetersView.h"

#include "gui/DescribedImage.h"

#include <cmath>

namespace qo::gui::porzellan
{

namespace
{
// Moves smaller than this are not worth a repaint.
constexpr float repaintStepDb = 0.05f;
constexpr float defaultBarRadius = 5.0f;
constexpr float defaultHoldWidth = 1.2f;
constexpr float defaultHoldAlpha = 0.6f;
constexpr float clipStripHeight = 4.0f;

// Element index of a JSON array as a number; fallback when either is missing.
float numberAt(const juce::var& array, int index, float fallback)
{
    const auto* items = array.getArray();
    return items != nullptr && index < items->size() ? numberOr((*items)[index], fallback) : fallback;
}
} // namespace

// lastTick calls the member clock, because the parameter has been moved from by then; this relies
// on clock being declared before lastTick. The view keeps pointers to both meters and still uses
// them in its destructor, so they must outlive it.
LevelMetersView::LevelMetersView(const Data& d, WindowSpec s, core::LevelMeter& inputMeter,
                                 core::LevelMeter& outputMeter, Clock c)
    : WindowView(d, std::move(s)), channels{{{&inputMeter, "in"}, {&outputMeter, "out"}}},
      clock(c ? std::move(c) : Clock([] { return juce::Time::getMillisecondCounterHiRes(); })),
      lastTick(clock()),
      wakesOnSignal(inputMeter.getDoorbell().isAvailable() && outputMeter.getDoorbell().isAvailable())
{
    // Takes both doorbells: a resting view with its timer stopped would miss a level on a meter
    // that cannot ring.
    if (wakesOnSignal)
        for (auto& channel : channels)
            channel.source->getDoorbell().listen(
                [this]
                {
                    // A ring handled after the view has resumed must not add a step between the
                    // timer's own.
                    if (resting)
                        timerCallback();
                });
    startTimer(periodMs);
}

LevelMetersView::~LevelMetersView()
{
    // The listeners capture this, so they are replaced before the view is gone.
    for (auto& channel : channels)
    {
        channel.source->stopRinging();
        channel.source->getDoorbell().listen({});
    }
}

float LevelMetersView::Scale::norm(float db) const
{
    // With a range of −60 … 0, −15 dB gives 45 / 60 = 0.75, and the floor of −61 dB is limited to
    // 0. A range of no length gives 0 instead of a division by zero.
    const auto range = high - low;
    return range == 0.0f ? 0.0f : juce::jlimit(0.0f, 1.0f, (db - low) / range);
}

LevelMetersView::Scale LevelMetersView::scale() const
{
    const auto range = setting("db_range");
    return {numberAt(range, 0, -60.0f), numberAt(range, 1, 0.0f)};
}

float LevelMetersView::readingDb(float linear, const Scale& s) const
{
    // Written as a negation so that NaN goes to the floor along with zero and negative values,
    // since every comparison with NaN is false. On the default range 0.5 reads as about −6 dB, and
    // 2.0, about +6 dB, is capped at 0.
    if (!(linear > 0.0f))
        return s.floorDb();
    // Capped at the top: an infinite sample would otherwise hold the bar full for good, since
    // nothing decays from infinity.
    return juce::jlimit(s.floorDb(), std::max(s.floorDb(), s.high), 20.0f * std::log10(linear));
}

void LevelMetersView::timerCallback()
{
    // Both the timer and the doorbells enter here. Waking falls through to a step in the same
    // call, so the new level shows without waiting for another tick.
    if (resting)
    {
        if (!signalArrived(scale()))
            return;
        resting = false;
        for (auto& channel : channels)
            channel.source->stopRinging();
        // Restores the short period, whether the timer was stopped or polling at the resting one.
        startTimer(periodMs);
    }
    step();
    restAtFloor();
}

void LevelMetersView::restAtFloor()
{
    const auto s = scale();
    if (!atFloor(s))
        return;
    // Set before the meters are told to ring, as the doorbell's listener ignores a ring while this
    // is false.
    resting = true;
    if (!wakesOnSignal)
    {
        startTimer(restingPeriodMs);
        return;
    }
    stopTimer();
    // Arming comes before the last look at the levels; the other way round, a level landing
    // between the two would go unnoticed. If that look finds one, resting stays true, so the next
    // tick takes the waking path and stops the ringing too.
    for (auto& channel : channels)
        channel.source->ringOnPeakAbove(s.floorLevel());
    // A level stored after the step took the meters' last values rang nothing.
    if (signalArrived(s))
        startTimer(periodMs);
}

bool LevelMetersView::atFloor(const Scale& s) const
{
    // The step ends each fall exactly at the floor, so no tolerance is needed, and the initial
    // −100 dB counts as silent on the default range. A lit clip box does not keep the view awake:
    // it stands still, and signalArrived notices when it changes.
    const auto floor = s.floorDb();
    for (const auto& channel : channels)
        if (channel.peakDb > floor || channel.rmsDb > floor || channel.holdDb > floor)
            return false;
    return true;
}

bool LevelMetersView::signalArrived(const Scale& s) const
{
    // A level the bar would show; quieter noise leaves the view resting.
    const auto level = s.floorLevel();
    // On the default range the threshold is 10^(−61 / 20), about 0.00089. The levels are only
    // peeked at, leaving them for the step to take.
    for (const auto& channel : channels)
    {
        // Compares for a difference in either direction, so a clip flag reset elsewhere also wakes
        // the view and its box goes out.
        if (channel.source->isClipped() != channel.clipShown)
            return true;
        for (int c = 0; c < channelCount; ++c)
            if (channel.source->peekPeak(c) > level || channel.source->peekRms(c) > level)
                return true;
    }
    return false;
}

void LevelMetersView::step()
{
    const auto now = clock();
    // The lower limit keeps the levels falling when the clock stands still or runs backwards; the
    // upper one keeps a late tick, or the first after a long rest, from dropping the bars in one
    // jump.
    const auto dt = juce::jlimit(1.0, 100.0, now - lastTick);
    lastTick = now;
    const auto s = scale();
    const auto floor = s.floorDb();
    // A tick of 33 ms lowers the peak by 30 · 0.033 = 0.99 dB and the RMS by 0.79 dB.
    const auto peakFall = peakFallDbPerSecond * (float)dt / 1000.0f;
    const auto rmsFall = rmsFallDbPerSecond * (float)dt / 1000.0f;

    for (auto& channel : channels)
    {
        float peak = 0.0f, rms = 0.0f;
        for (int c = 0; c < channelCount; ++c)
        {
            // The louder channel wins; a NaN reading loses to anything.
            peak = std::max(channel.source->takePeak(c), peak);
            rms = std::max(channel.source->takeRms(c), rms);
        }
        // A rise shows at once, a drop only at the fall rate: after −10 dB, a reading of −30 dB on
        // a 33 ms tick gives −10.99 dB.
        const auto peakDb = std::max({floor, readingDb(peak, s), channel.peakDb - peakFall});
        const auto rmsDb = std::max({floor, readingDb(rms, s), channel.rmsDb - rmsFall});
        auto holdDb = channel.holdDb;
        // Only a higher peak restarts the hold time, an equal one does not. After 1500 ms the line
        // sinks at the peak's rate until it meets the floor.
        if (peakDb > holdDb)
        {
            holdDb = peakDb;
            channel.holdTime = now;
        }
        else if (now - channel.holdTime > holdMs)
            holdDb = std::max(holdDb - peakFall, floor);
        const bool clip = channel.source->isClipped();

        // The bar shows the RMS and the hold line; the peak itself is drawn only through the hold.
        const bool moved = std::abs(rmsDb - channel.rmsDb) > repaintStepDb ||
                           std::abs(holdDb - channel.holdDb) > repaintStepDb || clip != channel.clipShown;
        // Copied because the repaint has to cover where the parts were as well as where they are
        // now.
        const auto before = channel;
        channel.peakDb = peakDb;
        channel.rmsDb = rmsDb;
        channel.holdDb = holdDb;
        channel.clipShown = clip;
        if (moved)
            for (const auto& area : changedArea(before, channel, s))
                repaint(area);
    }
}

LevelMetersView::BarShape LevelMetersView::barShape(const MeterChannel& channel, const Scale& s) const
{
    BarShape shape;
    shape.bar = barArea(channel);
    // A channel without a bar keeps the default shape, with an empty bar and a negative holdY,
    // which callers take as nothing to draw.
    if (shape.bar.getWidth() <= 0.0f || shape.bar.getHeight() <= 0.0f)
        return shape;
    const juce::String name(channel.name);
    const auto u = data.uniformScale();
    shape.corner = std::min(shape.bar.getWidth() / 2.0f, u * number(name + ".radius", defaultBarRadius));
    // View coordinates grow downwards, so a bar 200 high at 0.75 of its range has its top 150
    // above the bottom.
    shape.levelTop = shape.bar.getBottom() - s.norm(channel.rmsDb) * shape.bar.getHeight();
    shape.holdThickness = u * number("hold.w", defaultHoldWidth);
    // The line appears only more than 1 dB above the lower end, above −59 dB on the default range,
    // and only if the layout has a "hold" entry.
    if (channel.holdDb > std::min(s.low, s.high) + 1.0f && !setting("hold").isVoid())
        shape.holdY = shape.bar.getBottom() - s.norm(channel.holdDb) * shape.bar.getHeight();
    // Without a usable box in the layout, a strip across the top of the bar serves as the clip
    // box.
    const auto box = toView(readRect(setting(name + ".clip_box")));
    shape.clipArea = box.getWidth() > 0.0f && box.getHeight() > 0.0f
                         ? box
                         : shape.bar.withHeight(std::max(0.0f, clipStripHeight * u));
    return shape;
}

juce::RectangleList<int> LevelMetersView::changedArea(const MeterChannel& before, const MeterChannel& after,
                                                      const Scale& s) const
{
    const auto was = barShape(before, s), is = barShape(after, s);
    juce::RectangleList<int> areas;
    if (is.bar.isEmpty())
        return areas;
    const auto rows = [&is](float top, float bottom)
    {
        // Rounded outwards and widened by a pixel, so that partly covered edge pixels are
        // repainted too.
        return juce::Rectangle<float>::leftTopRightBottom(is.bar.getX(), top, is.bar.getRight(), bottom)
            .getSmallestIntegerContainer()
            .expanded(1);
    };

    // The level's top moved through these rows, and its rounded corners with it; a level lower than
    // its rounding changes its corners' radius, hence its whole shape.
    const auto top = std::min(was.levelTop, is.levelTop), lowerTop = std::max(was.levelTop, is.levelTop);
    // With a corner of 5 and the bar's bottom at 200, a top moving from 150 to 160 repaints rows
    // 150 to 165; one moving from 180 to 190 reaches 195, where the bottom rounding begins, and so
    // repaints down to 200.
    const auto bottom = is.bar.getBottom();
    if (top != lowerTop)
        areas.add(rows(top, lowerTop + is.corner >= bottom - is.corner ? bottom : lowerTop + is.corner));

    // A hidden line has a negative y and adds nothing, so appearing and vanishing each repaint one
    // place, moving two.
    if (was.holdY != is.holdY)
        for (const auto y : {was.holdY, is.holdY})
            if (y >= 0.0f)
                areas.add(rows(y - is.holdThickness / 2.0f, y + is.holdThickness / 2.0f));

    if (before.clipShown != after.clipShown)
        areas.add(is.clipArea.getSmallestIntegerContainer().expanded(1));
    return areas;
}

void LevelMetersView::mouseDown(const juce::MouseEvent&)
{
    const auto floor = scale().floorDb();
    for (auto& channel : channels)
    {
        // Meter and view are cleared together, as a difference between them would wake a resting
        // view. The hold line starts again from the current peak at the next step, if that is
        // above the floor.
        channel.source->resetClip();
        channel.clipShown = false;
        channel.holdDb = floor;
    }
    repaint();
}

juce::Rectangle<float> LevelMetersView::barArea(const MeterChannel& channel) const
{
    return toView(readRect(setting(juce::String(channel.name) + ".bar")));
}

void LevelMetersView::paint(juce::Graphics& g)
{
    const auto s = scale();
    for (const auto& channel : channels)
        paintChannel(g, channel, s);
}

void LevelMetersView::paintChannel(juce::Graphics& g, const MeterChannel& channel, const Scale& s) const
{
    const auto shape = barShape(channel, s);
    const auto bar = shape.bar;
    if (bar.getWidth() <= 0.0f || bar.getHeight() <= 0.0f)
        return;
    const auto corner = shape.corner;
    juce::Path barOutline;
    barOutline.addRoundedRectangle(bar, corner);
    const auto x = bar.getX(), w = bar.getWidth(), h = bar.getHeight(), bottom = bar.getBottom();

    const auto top = shape.levelTop;
    const auto height = bottom - top;
    if (height > 0.25f)
    {
        juce::Graphics::ScopedSaveState state(g);
        juce::Path level;
        // The radius is at most half the height, so a very low level still has a valid rounded
        // shape.
        level.addRoundedRectangle(x, top, w, height, std::min(height / 2.0f, corner));
        g.reduceClipRegion(barOutline);
        g.reduceClipRegion(level);
        const auto segments = setting("segments_db");
        // On the default range a bar 200 high has its zone borders 140 and 180 above the bottom. A
        // level of −3 dB, 190 high, is then filled from 0 to 140, 140 to 180 and 180 to 190. The
        // two clips above round these plain rectangles.
        const auto y0 = bottom - s.norm(numberAt(segments, 0, -18.0f)) * h;
        const auto y1 = bottom - s.norm(numberAt(segments, 1, -6.0f)) * h;
        g.setColour(data.color("meter"));
        g.fillRect(x, std::max(y0, top), w, bottom - std::max(y0, top));
        if (y0 > top)
        {
            g.setColour(data.color("meter_mid"));
            g.fillRect(x, std::max(y1, top), w, y0 - std::max(y1, top));
        }
        if (y1 > top)
        {
            g.setColour(data.color("meter_hot"));
            g.fillRect(x, top, w, y1 - top);
        }
    }

    if (shape.holdY >= 0.0f)
    {
        juce::Graphics::ScopedSaveState state(g);
        // Keeps a line near either end within the bar's rounded corners.
        g.reduceClipRegion(barOutline);
        g.setColour(
            withAlphaTimes(colourAt("hold.color", "ink_light"), number("hold.alpha", defaultHoldAlpha)));
        g.fillRect(x, shape.holdY - shape.holdThickness / 2.0f, w, shape.holdThickness);
    }

    if (channel.clipShown)
    {
        juce::Graphics::ScopedSaveState state(g);
        g.reduceClipRegion(barOutline);
        g.setColour(colourAt("clip_color", "clip"));
        g.fillRect(shape.clipArea);
    }
}

juce::String LevelMetersView::describe() const
{
    const auto s = scale();
    const auto level = [&s](const MeterChannel& channel)
    {
        if (channel.peakDb <= s.floorDb())
            return juce::String("silent");
        // The sign is chosen after rounding, so −0.4 dB reads "0 dB" and −12.4 dB reads "−12 dB"
        // with a true minus sign.
        const int db = juce::roundToInt(channel.peakDb);
        return (db < 0 ? juce::String::charToString((juce::juce_wchar)0x2212) : juce::String()) +
               juce::String(std::abs(db)) + " dB";
    };
    return "input " + level(channels[0]) + ", output " + level(channels[1]);
}

std::unique_ptr<juce::AccessibilityHandler> LevelMetersView::createAccessibilityHandler()
{
    return std::make_unique<DescribedImage>(*this, [this] { return describe(); });
}

} // namespace qo::gui::porzellan
