// The module's editor in a real window: it paints, and what the host changes reaches the screen.
// Runs on a display (tests/windows/RunUnderWine.cmake starts one).

#include "tests/windows/Vst3Module.h"

#include <windows.h>

#include <cstdint>
#include <set>

using qo::test::parameterNamed;
using qo::test::setText;
using qo::test::Vst3Module;

namespace
{
// The thread's Windows message loop: JUCE's timers, its asynchronous calls and the paints of
// the host's and the module's windows all arrive through it.
void pumpMessages(int milliseconds)
{
    const auto end = GetTickCount64() + (ULONGLONG)milliseconds;
    while (GetTickCount64() < end)
    {
        MSG message;
        while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE))
        {
            TranslateMessage(&message);
            DispatchMessageW(&message);
        }
        Sleep(5);
    }
}

// What the display shows in a screen area, read back from the screen itself rather than from
// either JUCE's image of it.
std::vector<uint32_t> screenPixels(juce::Rectangle<int> area)
{
    const auto screen = GetDC(nullptr);
    const auto memory = CreateCompatibleDC(screen);
    BITMAPINFO info{};
    info.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
    info.bmiHeader.biWidth = area.getWidth();
    info.bmiHeader.biHeight = -area.getHeight();
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 32;
    info.bmiHeader.biCompression = BI_RGB;
    void* bits = nullptr;
    const auto bitmap = CreateDIBSection(screen, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
    std::vector<uint32_t> pixels;
    if (bitmap != nullptr)
    {
        const auto previous = SelectObject(memory, bitmap);
        BitBlt(memory, 0, 0, area.getWidth(), area.getHeight(), screen, area.getX(), area.getY(), SRCCOPY);
        GdiFlush();
        const auto* first = static_cast<const uint32_t*>(bits);
        pixels.assign(first, first + area.getWidth() * area.getHeight());
        SelectObject(memory, previous);
        DeleteObject(bitmap);
    }
    DeleteDC(memory);
    ReleaseDC(nullptr, screen);
    return pixels;
}

size_t differingPixels(const std::vector<uint32_t>& a, const std::vector<uint32_t>& b)
{
    size_t count = 0;
    for (size_t i = 0; i < std::min(a.size(), b.size()); ++i)
        count += (a[i] & 0xffffff) != (b[i] & 0xffffff) ? 1 : 0;
    return count;
}
} // namespace

TEST_F(Vst3Module, EditorPaintsAndShowsWhatTheHostChanges)
{
    auto instance = load();
    ASSERT_NE(instance, nullptr);
    std::unique_ptr<juce::AudioProcessorEditor> editor(instance->createEditorIfNeeded());
    ASSERT_NE(editor, nullptr);
    editor->setTopLeftPosition(40, 40);
    editor->addToDesktop(juce::ComponentPeer::windowAppearsOnTaskbar);
    editor->setVisible(true);
    pumpMessages(2500);

    const auto area = editor->getScreenBounds();
    ASSERT_FALSE(area.isEmpty());
    const auto before = screenPixels(area);
    ASSERT_EQ(before.size(), (size_t)area.getWidth() * (size_t)area.getHeight());
    // Painted: the panel photograph, not an empty window.
    const std::set<uint32_t> colours(before.begin(), before.end());
    EXPECT_GT(colours.size(), 8u);

    // Unchanged while nothing changes: what follows is the parameter, not noise.
    pumpMessages(500);
    EXPECT_EQ(differingPixels(before, screenPixels(area)), 0u);

    // The photographed ping-pong button lights, and the bypass scrim veils the panel.
    setText(*instance, "Ping-Pong", "on");
    pumpMessages(1000);
    const auto lit = screenPixels(area);
    EXPECT_GT(differingPixels(before, lit), 50u);
    setText(*instance, "Bypass", "on");
    pumpMessages(1000);
    EXPECT_GT(differingPixels(lit, screenPixels(area)), (size_t)area.getWidth() * (size_t)area.getHeight() / 2);
}
