// The editor as JUCE's Standalone and many hosts show it: the content of a DocumentWindow that
// takes the editor's size and hands the window's size back to it. Sizes the window manager
// passes through the window while it opens are nobody's choice; the host's resizes after that
// and the user's corner drag are.

#include "tests/integration/EditorWindow.h"

using namespace qo::test::window;
using qo::test::pumpMessages;
using qo::test::pumpUntil;

namespace
{
// Longer than the editor waits for its window to settle and then to save its scale.
constexpr int settleAndSaveMs = 2500;

class HostWindow : public juce::DocumentWindow
{
public:
    explicit HostWindow(juce::AudioProcessorEditor& editor)
        : juce::DocumentWindow("QoDelay", juce::Colours::black, juce::DocumentWindow::closeButton)
    {
        setUsingNativeTitleBar(true);
        setContentNonOwned(&editor, true);
        setResizable(editor.isResizable(), false);
        setTopLeftPosition(60, 60);
        setVisible(true);
    }
    ~HostWindow() override { clearContentComponent(); }
    void closeButtonPressed() override {}

    void* handle() { return getPeer() != nullptr ? getPeer()->getNativeHandle() : nullptr; }
};

class EditorDocumentWindow : public EditorWindow
{
protected:
    // Opens the editor in a host window and waits until the window manager shows it.
    void openInWindow()
    {
        instance = load();
        ASSERT_NE(instance, nullptr);
        editor.reset(instance->createEditorIfNeeded());
        ASSERT_NE(editor, nullptr);
        window = std::make_unique<HostWindow>(*editor);
        ASSERT_TRUE(
            pumpUntil([&] { return window->handle() != nullptr && screen.isViewable(window->handle()); }));
    }

    void close()
    {
        window.reset();
        editor.reset();
        instance.reset();
    }

    void TearDown() override { close(); }

    juce::String savedScale() const { return uiScaleFile().loadFileAsString(); }

    std::unique_ptr<juce::AudioPluginInstance> instance;
    std::unique_ptr<juce::AudioProcessorEditor> editor;
    std::unique_ptr<HostWindow> window;
};
} // namespace

TEST_F(EditorDocumentWindow, ASizeTheWindowManagerPassesThroughWhileOpeningIsNotTheUsersScale)
{
    ASSERT_TRUE(uiScaleFile().getParentDirectory().createDirectory());
    ASSERT_TRUE(uiScaleFile().replaceWithText("1.25"));
    for (int opening = 1; opening <= 2; ++opening)
    {
        SCOPED_TRACE("opening " + std::to_string(opening));
        openInWindow();
        ASSERT_NE(window, nullptr);
        // As openbox does on a loaded machine, some of the time: a configure of a size nobody
        // asked for while the window maps. The plug-in's limits turn it into 480 x 372. JUCE may
        // still be placing its window and undo the first requests before it reads them.
        bool reached = false;
        for (int attempt = 0; attempt < 6 && !reached; ++attempt)
        {
            screen.resize(window->handle(), 300, 200);
            reached = pumpUntil([&] { return editor->getWidth() < 800; }, 150);
        }
        ASSERT_TRUE(reached) << "the window manager's size reaches the editor";

        EXPECT_TRUE(pumpUntil([&] { return editor->getWidth() == 800 && editor->getHeight() == 620; }, 5000))
            << "the editor asks for its remembered size again; it is " << editor->getWidth() << " x "
            << editor->getHeight();
        pumpMessages(settleAndSaveMs);
        EXPECT_EQ(editor->getWidth(), 800);
        EXPECT_EQ(savedScale().toStdString(), "1.2500");

        const auto shot = grabWindowUntil(*editor, [](const juce::Image& s)
                                          { return s.getWidth() == 800 && matches(fromPhotograph(s)); });
        saveShot(shot, "document-window-opening-" + juce::String(opening));
        EXPECT_EQ(shot.getWidth(), 800);
        EXPECT_TRUE(matches(fromPhotograph(shot))) << fromPhotograph(shot);
        close();
        EXPECT_EQ(savedScale().toStdString(), "1.2500") << "closing keeps the user's scale";
    }
}

TEST_F(EditorDocumentWindow, TheHostsResizeAfterOpeningAndTheCornerDragAreTheUsersScale)
{
    openInWindow();
    ASSERT_NE(window, nullptr);
    pumpMessages(settleAndSaveMs);
    ASSERT_EQ(editor->getWidth(), designWidth);
    ASSERT_EQ(savedScale().toStdString(), "1.0000");

    // The user drags the host window's frame: the window manager resizes the window.
    screen.resize(window->handle(), 960, 744);
    EXPECT_TRUE(pumpUntil([&] { return editor->getWidth() == 960; }, 3000));
    EXPECT_EQ(editor->getHeight(), 744);
    EXPECT_TRUE(pumpUntil([&] { return savedScale() == "1.5000"; }, 3000)) << savedScale();

    // Then drags the editor's own corner back by a sixth.
    const auto origin = windowArea(*editor).getPosition();
    const auto start = origin + juce::Point<int>(960 - 10, 744 - 10);
    screen.moveTo(start);
    pumpMessages(100);
    screen.press();
    pumpMessages(100);
    for (int i = 1; i <= 8; ++i)
    {
        screen.moveTo(start - juce::Point<int>(160, 124) * i / 8);
        pumpMessages(60);
    }
    screen.release();
    parkPointer();
    EXPECT_TRUE(pumpUntil([&] { return std::abs(editor->getWidth() - 800) <= 8; }, 3000))
        << editor->getWidth();
    const auto expected = juce::String(editor->getWidth() / (double)designWidth, 4);
    EXPECT_TRUE(pumpUntil([&] { return savedScale() == expected; }, 3000))
        << "ui-scale.txt holds \"" << savedScale() << "\", not \"" << expected << "\"";
    EXPECT_EQ(window->getContentComponent()->getWidth(), editor->getWidth()) << "the host window follows";
}
