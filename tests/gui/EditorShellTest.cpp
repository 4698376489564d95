/*
 * Opens the real editor of a real processor under a temporary home and checks how its size,
 * language and bypass veil follow the settings files, the saved state and the user's choices.
 * Where settings are tested, a file or state value is put in place before the editor opens,
 * because the size and language are expected right after it is created. The suite names are
 * aliases of one fixture, so the cases share its helpers while each test gets fresh objects. A
 * chosen size reaches its file late, so that test pumps messages or closes the editor before it
 * reads the file.
 */
#include "gui/EditorShell.h"
#include "gui/SettingsFile.h"
#include "plugins/qodelay/Processor.h"
#include "tests/gui/GuiTestSupport.h"
#include "tests/support/TempHome.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cmath>
#include <limits>
#include <memory>
#include <string>

using qo::gui::EditorShell;
using qo::gui::i18n::Lang;
using qo::plugins::qodelay::Processor;

namespace
{

// Every case with a HOME of its own, a processor and, when opened, its real editor.
class EditorShellTest : public testing::Test
{
protected:
    // The new editor is created before reset() destroys an old one, so cases that reopen call
    // editor.reset() first. The returned reference is valid only until then.
    EditorShell& open()
    {
        editor.reset(processor.createEditor());
        auto* shell = dynamic_cast<EditorShell*>(editor.get());
        EXPECT_NE(shell, nullptr);
        return *shell;
    }

    juce::File scaleFile() const { return EditorShell::scaleFile(processor.getConfig()); }
    juce::File languageFile() const { return EditorShell::languageFile(processor.getConfig()); }

    // Returns void because ASSERT_TRUE needs that. A failure here ends only this helper; the
    // calling test is marked failed but runs on.
    static void write(const juce::File& file, const std::string& text)
    {
        file.getParentDirectory().createDirectory();
        ASSERT_TRUE(file.replaceWithData(text.data(), text.size()));
    }

    // The order of these three members matters: home is in place before the processor is built and
    // outlives it, and the editor, declared last, is destroyed before the processor it belongs to.
    qo::test::TempHome home;
    Processor processor;
    std::unique_ptr<juce::AudioProcessorEditor> editor;
};

using EditorShellScale = EditorShellTest;

TEST_F(EditorShellScale, FileWinsOverStateWithinItsRangeAndOnlyItsFirst64BytesCount)
{
    struct Case
    {
        const char* file; // none: no file
        float state;
        int width, height;
    };
    const auto nan = std::numeric_limits<float>::quiet_NaN();
    // 63 blanks leave room for just one more byte within the 64 that count.
    const std::string blanks63(63, ' ');
    const auto cut = blanks63 + "1.5";   // reads "…1"
    const auto past = blanks63 + " 1.5"; // reads only blanks
    // Sizes are 640 x 496 times the scale, rounded: 1.3 gives 832 x 644.8, so 645. A file value
    // just outside 0.75 to 2 is pulled to the limit (0.74 opens at 480, 2.01 at 1280), while "3"
    // and "0.5" are ignored in favour of the state. A state out of range is limited instead, and
    // NaN gives full size.
    const Case cases[] = {
        {"1.5", 1.0f, 960, 744},    {"1.5", 0.8f, 960, 744},       {"3", 1.3f, 832, 645},
        {"0.5", 1.0f, 640, 496},    {"abc", 1.3f, 832, 645},       {"0.74", 1.0f, 480, 372},
        {"2.01", 1.0f, 1280, 992},  {" 1.25\n", 1.0f, 800, 620},   {"", 1.3f, 832, 645},
        {nullptr, 1.3f, 832, 645},  {nullptr, nan, 640, 496},      {nullptr, 0.1f, 480, 372},
        {nullptr, 5.0f, 1280, 992}, {cut.c_str(), 1.3f, 640, 496}, {past.c_str(), 1.3f, 832, 645},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(std::string("file \"") + (c.file != nullptr ? c.file : "(none)") + "\", state " +
                     std::to_string(c.state));
        // Removes what the previous case left behind, since a case without a file must really find
        // none.
        scaleFile().deleteFile();
        if (c.file != nullptr)
            write(scaleFile(), c.file);
        processor.getStateManager().setEditorScale(c.state);

        const auto text = qo::gui::SettingsFile(scaleFile()).read();
        // Checks the calculation apart from the window: a width of 832 stands for 832 / 640 = 1.3.
        EXPECT_NEAR(EditorShell::initialScale(c.state, text), (float)c.width / 640.0f, 1.0e-6);
        const auto& shell = open();
        EXPECT_EQ(shell.getWidth(), c.width);
        EXPECT_EQ(shell.getHeight(), c.height);
        editor.reset();
    }
}

TEST_F(EditorShellScale, ANaNScaleInASavedStateOpensAtFullSize)
{
    juce::MemoryBlock blob;
    processor.getStateInformation(blob);
    auto tree = juce::ValueTree::readFromData(blob.getData(), blob.getSize());
    // Without this check a renamed property would only be added beside the real one, and the test
    // would pass without putting NaN where it is read.
    ASSERT_TRUE(tree.hasProperty("editorScale"));
    tree.setProperty("editorScale", std::numeric_limits<double>::quiet_NaN(), nullptr);
    juce::MemoryOutputStream damaged;
    tree.writeToStream(damaged);

    // A scale other than 1 beforehand shows that the damaged state was taken in: had it been
    // refused, the editor would open 960 wide.
    processor.getStateManager().setEditorScale(1.5f);
    processor.setStateInformation(damaged.getData(), (int)damaged.getDataSize());
    const auto& shell = open();
    EXPECT_EQ(shell.getWidth(), 640);
    EXPECT_EQ(shell.getHeight(), 496);
}

TEST_F(EditorShellScale, ResizingSavesTheScale600msLaterAndClosingSavesItAtOnce)
{
    auto& shell = open();
    shell.getHeaderBar().onWindowSizeChosen(1.25f);
    EXPECT_EQ(shell.getWidth(), 800);
    EXPECT_EQ(shell.getHeight(), 620);
    EXPECT_FLOAT_EQ(processor.getStateManager().getEditorScale(), 1.25f);
    EXPECT_FALSE(scaleFile().exists()) << "saved only once the resizing has settled";

    // The save needs a running message loop, so the wait pumps messages instead of sleeping.
    ASSERT_TRUE(qo::test::pumpUntil([&] { return scaleFile().existsAsFile(); }));
    EXPECT_EQ(scaleFile().loadFileAsString(), "1.2500");

    // A size from outside before the editor is on screen is followed, but nobody chose it.
    shell.setSize(960, 744);
    EXPECT_EQ(shell.getWidth(), 960);
    EXPECT_FLOAT_EQ(processor.getStateManager().getEditorScale(), 1.25f);
    // Choosing the size it already has is a choice all the same.
    shell.getHeaderBar().onWindowSizeChosen(1.5f);
    EXPECT_FLOAT_EQ(processor.getStateManager().getEditorScale(), 1.5f);
    // No messages were pumped since the choice, so the 1.5000 read next can only come from
    // closing.
    editor.reset();
    EXPECT_EQ(scaleFile().loadFileAsString(), "1.5000");
}

using EditorShellLanguage = EditorShellTest;

TEST_F(EditorShellLanguage, TheFileSelectsTheLanguageByItsFirstLetters)
{
    struct Case
    {
        const char* file;
        Lang language;
    };
    // 62 blanks and "de" just fill the 64 bytes that are read. One blank more leaves only the "d",
    // which names no language, so English is used.
    const std::string blanks62(62, ' ');
    const auto fits = blanks62 + "de";
    const auto cut = blanks62 + " de";
    // The first two letters decide after blanks are skipped, in either case. "türkçe" does not
    // start with "tr" and so falls back to English, as "fr" does.
    for (const auto& c :
         {Case{"  Deutsch\n", Lang::German}, Case{"TR", Lang::Turkish}, Case{"fr", Lang::English},
          Case{"", Lang::English}, Case{nullptr, Lang::English}, Case{"deutsch", Lang::German},
          Case{"\ttürkçe ", Lang::English}, Case{" tr\n", Lang::Turkish}, Case{"en", Lang::English},
          Case{fits.c_str(), Lang::German}, Case{cut.c_str(), Lang::English}})
    {
        SCOPED_TRACE(c.file != nullptr ? c.file : "(no file)");
        languageFile().deleteFile();
        if (c.file != nullptr)
            write(languageFile(), c.file);
        EXPECT_EQ(EditorShell::parseLanguage(qo::gui::SettingsFile(languageFile()).read()), c.language);
        EXPECT_EQ(open().getLanguage(), c.language);
        editor.reset();
    }
}

TEST_F(EditorShellLanguage, ChoosingALanguageWritesItsCodeForAllProductsOfTheBrand)
{
    auto& shell = open();
    EXPECT_EQ(languageFile().getParentDirectory().getFileName(), "Qo Audio");
    for (const auto& [language, code] :
         {std::pair{Lang::German, "de"}, {Lang::Turkish, "tr"}, {Lang::English, "en"}, {(Lang)7, "en"}})
    {
        // The file is read back without pumping messages, so the language has to be written at
        // once, unlike the scale.
        shell.setLanguage(language);
        EXPECT_EQ(languageFile().loadFileAsString(), code);
    }
    // The loop ended with "en", so German in the new editor proves that it was read from the file.
    shell.setLanguage(Lang::German);
    editor.reset();
    EXPECT_EQ(open().getLanguage(), Lang::German);
}

// Permissions bind only a user other than root; the suite runs these again as "nobody" when
// it runs as root (gui-settings-as-user in cmake/Tests.cmake).
using EditorShellSettings = EditorShellTest;

TEST_F(EditorShellSettings, UnreadableFilesAreIgnored)
{
    if (qo::test::runningAsRoot())
        GTEST_SKIP() << "root reads every file; the run as another user covers this";
    write(scaleFile(), "1.5");
    write(languageFile(), "de");
    ASSERT_EQ(chmod(scaleFile().getFullPathName().toRawUTF8(), 0), 0);
    ASSERT_EQ(chmod(languageFile().getFullPathName().toRawUTF8(), 0), 0);
    // Differs from the 1.5 in the locked file, so a width of 832 (640 x 1.3) shows that the state
    // was used.
    processor.getStateManager().setEditorScale(1.3f);

    const auto& shell = open();
    EXPECT_EQ(shell.getWidth(), 832);
    EXPECT_EQ(shell.getLanguage(), Lang::English);
}

TEST_F(EditorShellSettings, AReadOnlyFolderLeavesTheEditorWorkingWithoutItsFiles)
{
    if (qo::test::runningAsRoot())
        GTEST_SKIP() << "root writes into every folder; the run as another user covers this";
    const auto brand = languageFile().getParentDirectory();
    ASSERT_TRUE(brand.createDirectory());
    // 0555 still allows the folder to be listed and entered, but nothing can be created in it.
    ASSERT_EQ(chmod(brand.getFullPathName().toRawUTF8(), 0555), 0);

    auto& shell = open();
    shell.setLanguage(Lang::Turkish);
    shell.setSize(800, 620);
    // Longer than the 600 ms after which a chosen size is saved, so a delayed write would have had
    // its turn before the checks.
    qo::test::pumpMessages(800);
    EXPECT_EQ(shell.getLanguage(), Lang::Turkish);
    EXPECT_EQ(shell.getWidth(), 800);
    editor.reset();
    EXPECT_FALSE(languageFile().exists());
    EXPECT_FALSE(scaleFile().exists());
    // Gives back write permission so that the folder's contents can be deleted again. The checks
    // since the chmod are EXPECTs, which do not leave the test early, so this line is reached.
    chmod(brand.getFullPathName().toRawUTF8(), 0755);
}

using EditorShellBypass = EditorShellTest;

TEST_F(EditorShellBypass, BypassVeilsTheWholeEditorAndClicksPassThroughToTheBypassButton)
{
    auto& bypass = *processor.getStateManager().getParameter("bypass");
    auto& shell = open();
    shell.setVisible(true); // a window shows it; hit tests find only visible components
    auto& scrim = shell.getScrim();
    auto& button = shell.getBottomBar().getBypassToggle();
    EXPECT_FALSE(scrim.isVisible());

    // The veil is checked without pumping messages, so it must follow the parameter within this
    // call.
    bypass.setValueNotifyingHost(1.0f);
    EXPECT_TRUE(scrim.isVisible());
    EXPECT_EQ(scrim.getBounds(), shell.getRoot().getLocalBounds());
    // Both start as true, so the call has to set them to false for the checks to pass.
    bool interceptsSelf = true, interceptsChildren = true;
    scrim.getInterceptsMouseClicks(interceptsSelf, interceptsChildren);
    EXPECT_FALSE(interceptsSelf);
    EXPECT_FALSE(interceptsChildren);

    // The click goes in at the shell, in its coordinates, so it has to find its way through the
    // veil to the button.
    const auto centre = shell.getLocalArea(&button, button.getLocalBounds()).getCentre();
    EXPECT_EQ(qo::test::clickAt(shell, centre), &button);
    EXPECT_EQ(bypass.getValue(), 0.0f);
    EXPECT_FALSE(scrim.isVisible());
}

TEST_F(EditorShellTest, OpenAndCloseLinesCountTheOpenEditorsOfAllInstances)
{
    // The log is shared by the whole process, so counts and lines are taken relative to what was
    // there before this test.
    const int before = qo::diag::DiagLog::instance().openEditorCount();
    const auto logged = qo::test::processLogMessages().size();
    Processor second;
    open();
    std::unique_ptr<juce::AudioProcessorEditor> other(second.createEditor());
    // Closes the first editor while the second stays open. Starting from 0, the lines read 1, 2
    // and then 1 again.
    editor.reset();

    const auto messages = qo::test::processLogMessages();
    std::vector<std::string> lines;
    for (auto i = logged; i < messages.size(); ++i)
        if (messages[i].rfind("editor ", 0) == 0)
            lines.push_back(messages[i]);
    const auto n = [&](int k) { return std::to_string(before + k); };
    EXPECT_EQ(lines,
              (std::vector<std::string>{"editor OPEN  (now " + n(1) + ")", "editor OPEN  (now " + n(2) + ")",
                                        "editor CLOSE (now " + n(1) + ")"}));
    EXPECT_EQ(qo::diag::DiagLog::instance().openEditorCount(), before + 1);
    other.reset();
}

} // namespace
