// What a knob of the photographed panel costs to draw: one paint at 100 % and 200 % with its
// blurred masks cached (the value unchanged) and rebuilt (the value moved), the masks a full
// sweep renders, and the share of one core a continuous 5-second drag would take at 60 frames
// a second, painting the knob's area of the editor (plate and knob) each frame.

#include "bench/EventLoop.h"
#include "gui/EditorShell.h"
#include "gui/Knob.h"
#include "gui/porzellan/KnobPainter.h"
#include "gui/porzellan/LayoutAssets.h"
#include "plugins/qodelay/Processor.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <functional>
#include <vector>

namespace
{
using Clock = std::chrono::steady_clock;

// The median of many runs: the cold runs differ by value, so a minimum would pick the cheapest.
double medianMicroseconds(const std::function<void()>& run, int repeats = 201)
{
    std::vector<double> times;
    for (int i = 0; i < repeats; ++i)
    {
        const auto start = Clock::now();
        run();
        times.push_back(std::chrono::duration<double, std::micro>(Clock::now() - start).count());
    }
    std::nth_element(times.begin(), times.begin() + repeats / 2, times.end());
    return times[(size_t)repeats / 2];
}

juce::Image canvas(float scale, int size)
{
    return juce::Image(juce::Image::ARGB, (int)std::ceil((float)size * scale),
                       (int)std::ceil((float)size * scale), true, juce::SoftwareImageType());
}
} // namespace

int main()
{
    juce::ScopedJuceInitialiser_GUI juce;
    const auto assets = qo::gui::porzellan::loadLayoutAssets();
    const auto& data = assets.data;
    const qo::gui::porzellan::KnobSpec* time = nullptr;
    for (const auto& knob : data.knobs)
        if (knob.id == "time")
            time = &knob;
    if (time == nullptr)
    {
        std::printf("no time knob in the layout\n");
        return 1;
    }
    const auto e = data.uniformScale() * time->hit_r;
    const juce::Point<float> centre(e, e);
    const int size = (int)std::ceil(2.0f * e);

    std::printf("knob paint (time knob, %d x %d)        us\n", size, size);
    for (const float scale : {1.0f, 2.0f})
    {
        qo::gui::porzellan::KnobPainter painter(data, *time, centre);
        auto image = canvas(scale, size);
        const auto paintOnce = [&](float value)
        {
            juce::Graphics g(image);
            g.addTransform(juce::AffineTransform::scale(scale));
            painter.paint(g, value);
        };
        paintOnce(0.5f);
        const auto warm = medianMicroseconds([&] { paintOnce(0.5f); });
        float value = 0.0f;
        const auto cold = medianMicroseconds(
            [&]
            {
                value = value > 0.99f ? 0.0f : value + 0.01f;
                paintOnce(value);
            });
        std::printf("  at %3.0f %%, masks cached              %8.1f\n", scale * 100.0f, warm);
        std::printf("  at %3.0f %%, masks rebuilt             %8.1f\n", scale * 100.0f, cold);
    }

    // A 170-pixel drag across the whole range delivers at most one value per pixel.
    {
        qo::gui::porzellan::KnobPainter painter(data, *time, centre);
        auto image = canvas(1.0f, size);
        int rendered = 0;
        juce::Image lastHalo, lastShadow;
        for (int step = 0; step <= 170; ++step)
        {
            juce::Graphics g(image);
            painter.paint(g, (float)step / 170.0f);
            rendered +=
                painter.getHaloMask().image.isValid() && !(painter.getHaloMask().image == lastHalo) ? 1 : 0;
            rendered += !(painter.getShadowMask().image == lastShadow) ? 1 : 0;
            lastHalo = painter.getHaloMask().image;
            lastShadow = painter.getShadowMask().image;
        }
        std::printf("masks rendered by a 170-step sweep     %8d (2 held at any time)\n", rendered);
    }

    // A continuous drag: each frame moves the value and paints the knob's area of the editor.
    {
        qo::plugins::qodelay::Processor processor;
        std::unique_ptr<juce::AudioProcessorEditor> editor(processor.createEditor());
        auto& shell = dynamic_cast<qo::gui::EditorShell&>(*editor);
        qo::gui::Knob* knob = nullptr;
        for (auto* child : shell.getBody().getChildren())
            if (auto* k = dynamic_cast<qo::gui::Knob*>(child); k != nullptr && knob == nullptr)
                knob = k;
        if (knob == nullptr)
        {
            std::printf("no knob in the editor\n");
            return 1;
        }
        const auto dirty = shell.getLocalArea(knob, knob->getLocalBounds());
        auto* parameter = processor.getStateManager().getParameter("time");
        for (const float scale : {1.0f, 2.0f})
        {
            auto image = canvas(scale, std::max(shell.getWidth(), shell.getHeight()));
            {
                juce::Graphics g(image);
                g.addTransform(juce::AffineTransform::scale(scale));
                shell.paintEntireComponent(g, false);
            }
            qo::bench::turnEventLoop(600);
            constexpr int frames = 300; // 5 s at 60 frames a second
            const auto start = Clock::now();
            for (int frame = 0; frame < frames; ++frame)
            {
                parameter->setValueNotifyingHost((float)(frame % 170) / 170.0f);
                juce::Graphics g(image);
                g.addTransform(juce::AffineTransform::scale(scale));
                g.reduceClipRegion(dirty);
                shell.paintEntireComponent(g, false);
            }
            const auto seconds = std::chrono::duration<double>(Clock::now() - start).count();
            std::printf("5 s drag at %3.0f %%: CPU share of one core %6.1f %% (%.2f ms a frame)\n",
                        scale * 100.0f, 100.0 * seconds / 5.0, 1000.0 * seconds / frames);
        }
        processor.editorBeingDeleted(editor.get());
    }
    return 0;
}
