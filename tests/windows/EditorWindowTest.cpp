// The module's editor in a real window: it paints, what the host changes reaches the screen, and
// the mouse and keyboard, sent as system input, act on the panel and the windows it opens.
// Runs on a display (tests/windows/RunUnderWine.cmake starts one).

#include "tests/windows/Vst3Module.h"

#include <windows.h>

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <memory>
#include <set>
#include <string>
#include <thread>
#include <vector>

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

// Keeps what the screen showed as a PNG beside the test program, to look at when a test fails.
void saveShot(juce::Rectangle<int> area, const char* name)
{
    const auto pixels = screenPixels(area);
    juce::Image image(juce::Image::RGB, area.getWidth(), area.getHeight(), false);
    for (int y = 0; y < area.getHeight(); ++y)
        for (int x = 0; x < area.getWidth(); ++x)
            image.setPixelAt(x, y, juce::Colour(0xff000000u | pixels[(size_t)(y * area.getWidth() + x)]));
    const auto file = juce::File::getSpecialLocation(juce::File::currentExecutableFile)
                          .getSiblingFile("editor-shots")
                          .getChildFile(juce::String(name) + ".png");
    file.getParentDirectory().createDirectory();
    file.deleteFile();
    juce::FileOutputStream out(file);
    juce::PNGImageFormat().writeImageToStream(image, out);
}

size_t differingPixels(const std::vector<uint32_t>& a, const std::vector<uint32_t>& b)
{
    size_t count = 0;
    for (size_t i = 0; i < std::min(a.size(), b.size()); ++i)
        count += (a[i] & 0xffffff) != (b[i] & 0xffffff) ? 1 : 0;
    return count;
}

// Input as the system delivers a user's: through SendInput, to whichever window lies under the
// pointer or has the keyboard focus.
void send(INPUT input)
{
    SendInput(1, &input, sizeof(INPUT));
}

void moveTo(juce::Point<int> at)
{
    INPUT input{};
    input.type = INPUT_MOUSE;
    input.mi.dx = MulDiv(at.x, 65536, GetSystemMetrics(SM_CXSCREEN));
    input.mi.dy = MulDiv(at.y, 65536, GetSystemMetrics(SM_CYSCREEN));
    input.mi.dwFlags = MOUSEEVENTF_MOVE | MOUSEEVENTF_ABSOLUTE;
    send(input);
    pumpMessages(40);
}

void button(DWORD flag)
{
    INPUT input{};
    input.type = INPUT_MOUSE;
    input.mi.dwFlags = flag;
    send(input);
    pumpMessages(60);
}

void click(juce::Point<int> at)
{
    moveTo(at);
    button(MOUSEEVENTF_LEFTDOWN);
    button(MOUSEEVENTF_LEFTUP);
    pumpMessages(150);
}

void key(WORD virtualKey, bool down)
{
    INPUT input{};
    input.type = INPUT_KEYBOARD;
    input.ki.wVk = virtualKey;
    input.ki.dwFlags = down ? 0 : KEYEVENTF_KEYUP;
    send(input);
    pumpMessages(20);
}

// Types as a keyboard does: the key of each character, with Shift where it needs it.
void type(const wchar_t* text)
{
    for (auto* c = text; *c != 0; ++c)
    {
        const auto scan = VkKeyScanW(*c);
        const bool shifted = (HIBYTE(scan) & 1) != 0;
        if (shifted)
            key(VK_SHIFT, true);
        key(LOBYTE(scan), true);
        key(LOBYTE(scan), false);
        if (shifted)
            key(VK_SHIFT, false);
    }
    pumpMessages(200);
}

// The visible top-level windows of this process.
std::set<HWND> visibleWindows()
{
    std::set<HWND> windows;
    EnumWindows(
        [](HWND window, LPARAM found) -> BOOL
        {
            DWORD process = 0;
            GetWindowThreadProcessId(window, &process);
            if (process == GetCurrentProcessId() && IsWindowVisible(window))
                reinterpret_cast<std::set<HWND>*>(found)->insert(window);
            return TRUE;
        },
        reinterpret_cast<LPARAM>(&windows));
    return windows;
}

// The module's editor opened by the host in a window on the desktop, and points on it in the
// editor's design units (640 × 496 at 100 %).
class EditorWindow : public Vst3Module
{
protected:
    void SetUp() override
    {
        instance = load();
        ASSERT_NE(instance, nullptr);
        editor.reset(instance->createEditorIfNeeded());
        ASSERT_NE(editor, nullptr);
        editor->setTopLeftPosition(40, 40);
        editor->addToDesktop(juce::ComponentPeer::windowAppearsOnTaskbar);
        editor->setVisible(true);
        pumpMessages(2500);
        area = editor->getScreenBounds();
        ASSERT_FALSE(area.isEmpty());
    }

    void TearDown() override
    {
        moveTo({1, 1});
        editor.reset();
        instance.reset();
    }

    juce::Point<int> at(float x, float y) const
    {
        const auto scale = (float)area.getWidth() / 640.0f;
        return area.getPosition() + juce::Point<float>(x * scale, y * scale).roundToInt();
    }

    float value(const char* name) { return parameterNamed(*instance, name)->getValue(); }

    std::unique_ptr<juce::AudioPluginInstance> instance;
    std::unique_ptr<juce::AudioProcessorEditor> editor;
    juce::Rectangle<int> area;
};
} // namespace

TEST_F(EditorWindow, PaintsAndShowsWhatTheHostChanges)
{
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
    EXPECT_GT(differingPixels(lit, screenPixels(area)),
              (size_t)area.getWidth() * (size_t)area.getHeight() / 2);
}

TEST_F(EditorWindow, AKnobDragChangesTheHostsParameterAndTheScreen)
{
    parameterNamed(*instance, "Time")->setValueNotifyingHost(0.0f);
    pumpMessages(500);
    // The "time" knob with its value below it.
    const auto knob = juce::Rectangle<int>(at(119.0f, 303.0f), at(209.0f, 410.0f));
    const auto before = screenPixels(knob);

    // 85 pixels up, in small steps as a hand moves: half of the range.
    const auto from = at(164.2f, 348.2f);
    moveTo(from);
    button(MOUSEEVENTF_LEFTDOWN);
    for (int dy = 5; dy <= 85; dy += 5)
        moveTo(from - juce::Point<int>(0, dy));
    button(MOUSEEVENTF_LEFTUP);
    pumpMessages(600);

    EXPECT_NEAR(value("Time"), 0.5f, 0.05f);
    EXPECT_GT(differingPixels(before, screenPixels(knob)), 200u);
}

TEST_F(EditorWindow, EachClickTakesTheKeysFromTheControlClickedBefore)
{
    const auto text = [&](const char* name)
    { return parameterNamed(*instance, name)->getCurrentValueAsText(); };
    const auto becomes = [&](const char* name, const juce::String& wanted)
    {
        for (int i = 0; i < 60 && text(name) != wanted; ++i)
            pumpMessages(50);
        return text(name) == wanted;
    };
    const auto press = [&](WORD virtualKey)
    {
        key(virtualKey, true);
        key(virtualKey, false);
        pumpMessages(150);
    };
    // The knobs' centres, a point of bare photograph beside them, the sync selector.
    const auto time = at(164.2f, 348.2f), feedback = at(268.1f, 348.2f);

    click(time);
    press(VK_UP);
    ASSERT_TRUE(becomes("Time", "351 ms"));
    click(feedback);
    press(VK_UP);
    EXPECT_TRUE(becomes("Feedback", "36 %"));
    EXPECT_EQ(text("Time"), "351 ms") << "the knob clicked first kept the keys";

    // A drag, then a press on the photograph: the keys are the host's, no knob moves.
    moveTo(time);
    button(MOUSEEVENTF_LEFTDOWN);
    for (int dy = 5; dy <= 40; dy += 5)
        moveTo(time - juce::Point<int>(0, dy));
    button(MOUSEEVENTF_LEFTUP);
    pumpMessages(300);
    const auto dragged = text("Time");
    click(at(63.9f, 351.4f));
    press(VK_END);
    pumpMessages(400);
    EXPECT_EQ(text("Time"), dragged);
    EXPECT_EQ(text("Feedback"), "36 %");

    // The sync list, opened by a click, takes its arrows and Return.
    ASSERT_EQ(text("Sync"), "off");
    click(at(475.4f, 348.2f));
    pumpMessages(300);
    press(VK_DOWN);
    press(VK_DOWN);
    press(VK_RETURN);
    EXPECT_TRUE(becomes("Sync", "1/2"));
    EXPECT_EQ(text("Time"), dragged);
    saveShot(area, "keys-follow-the-click");
}

TEST_F(EditorWindow, TheSettingsMenuOpensInItsOwnWindowAndRepaintsItsHover)
{
    const auto windowsBefore = visibleWindows();
    click(at(604.0f, 24.8f));
    HWND menu = nullptr;
    for (int i = 0; i < 40 && menu == nullptr; ++i)
    {
        pumpMessages(50);
        for (auto* window : visibleWindows())
            if (windowsBefore.count(window) == 0)
                menu = window;
    }
    ASSERT_NE(menu, nullptr) << "no window of its own";
    pumpMessages(500);
    RECT r{};
    GetWindowRect(menu, &r);
    const auto menuArea = juce::Rectangle<int>::leftTopRightBottom(r.left, r.top, r.right, r.bottom);
    ASSERT_GT(menuArea.getHeight(), 200);

    // Rows are 22 design units high below two section headers of 33 and a separator of 7.
    const auto scale = (float)area.getWidth() / 640.0f;
    const auto row = [&](int index)
    {
        return juce::Point<int>(menuArea.getCentreX(),
                                menuArea.getY() +
                                    juce::roundToInt((2.0f + 73.0f + 22.0f * (float)index + 11.0f) * scale));
    };
    moveTo(row(0));
    pumpMessages(400);
    const auto onFirst = screenPixels(menuArea);
    moveTo(row(1));
    pumpMessages(400);
    const auto onSecond = screenPixels(menuArea);
    saveShot(menuArea, "settings-menu-hover");
    // The highlight moved one row down: two rows' worth of pixels changed, on screen.
    EXPECT_GT(differingPixels(onFirst, onSecond), 200u);

    // A click on the photograph away from the menu closes it.
    click(at(96.0f, 463.0f));
    pumpMessages(500);
    EXPECT_FALSE(IsWindow(menu) && IsWindowVisible(menu));
}

TEST_F(EditorWindow, APresetSavedInThePanelLandsInTheRoamingPresetFolder)
{
    const auto file = juce::File(juce::SystemStats::getEnvironmentVariable("APPDATA", {}))
                          .getChildFile("Qo Audio\\QoDelay\\Presets\\Wine Panel.qopreset");
    file.deleteFile();
    parameterNamed(*instance, "Mix")->setValueNotifyingHost(0.4f);
    pumpMessages(200);

    click(at(302.0f, 24.8f)); // the preset box opens the panel at (175, 62)
    pumpMessages(500);
    click(at(175.0f + 79.0f, 62.0f + 235.0f)); // its name field
    key(VK_CONTROL, true);
    key('A', true);
    key('A', false);
    key(VK_CONTROL, false);
    type(L"Wine Panel");
    saveShot(area, "preset-panel-typed");
    click(at(175.0f + 184.0f, 62.0f + 235.0f)); // Save
    for (int i = 0; i < 40 && !file.existsAsFile(); ++i)
        pumpMessages(50);
    ASSERT_TRUE(file.existsAsFile());
    EXPECT_TRUE(file.loadFileAsString().contains("mix"));
    file.deleteFile();
}

namespace
{
// Wine's UI Automation client, which Debian's mingw-w64 does not declare: the calls a screen
// reader makes to find an element and read it.
using UiaNode = void*;
using NodeFromHandle = HRESULT(WINAPI*)(HWND, UiaNode*);
using GetPropertyValue = HRESULT(WINAPI*)(UiaNode, int, VARIANT*);
using NodeRelease = BOOL(WINAPI*)(UiaNode);
constexpr int namePropertyId = 30005;

// The UI Automation names of a window and its child windows, read from a thread of its own as a
// screen reader reads them, while this thread answers the window's messages.
std::vector<std::wstring> automationNames(HWND window)
{
    std::vector<HWND> windows{window};
    EnumChildWindows(
        window,
        [](HWND child, LPARAM found) -> BOOL
        {
            reinterpret_cast<std::vector<HWND>*>(found)->push_back(child);
            return TRUE;
        },
        reinterpret_cast<LPARAM>(&windows));

    const auto library = LoadLibraryW(L"uiautomationcore.dll");
    if (library == nullptr)
        return {};
    const auto nodeFromHandle = (NodeFromHandle)(void*)GetProcAddress(library, "UiaNodeFromHandle");
    const auto getPropertyValue = (GetPropertyValue)(void*)GetProcAddress(library, "UiaGetPropertyValue");
    const auto nodeRelease = (NodeRelease)(void*)GetProcAddress(library, "UiaNodeRelease");
    if (nodeFromHandle == nullptr || getPropertyValue == nullptr || nodeRelease == nullptr)
        return {};

    // Shared with the reader, which a deadlocked Wine may keep past the wait.
    auto found = std::make_shared<std::vector<std::wstring>>();
    auto done = std::make_shared<std::atomic<bool>>(false);
    std::thread reader(
        [=]
        {
            CoInitializeEx(nullptr, COINIT_MULTITHREADED);
            for (const auto w : windows)
            {
                UiaNode node = nullptr;
                if (nodeFromHandle(w, &node) != S_OK || node == nullptr)
                    continue;
                VARIANT name;
                VariantInit(&name);
                if (getPropertyValue(node, namePropertyId, &name) == S_OK && name.vt == VT_BSTR &&
                    name.bstrVal != nullptr)
                    found->emplace_back(name.bstrVal);
                VariantClear(&name);
                nodeRelease(node);
            }
            CoUninitialize();
            *done = true;
        });
    for (int i = 0; i < 400 && !*done; ++i)
        pumpMessages(25);
    if (!*done)
    {
        reader.detach();
        return {};
    }
    reader.join();
    return *found;
}
} // namespace

// As far as Wine's UI Automation goes: it finds the plug-in's window as the panel's element,
// named after the product. (Its first step to a child element deadlocks in Wine 8: its provider
// thread asks the panel for the child's runtime id while the window's thread waits for it.)
TEST_F(EditorWindow, AScreenReaderFindsThePanelThroughUIAutomation)
{
    const auto names = automationNames((HWND)editor->getPeer()->getNativeHandle());
    EXPECT_NE(std::find(names.begin(), names.end(), L"QoDelay"), names.end());
}
