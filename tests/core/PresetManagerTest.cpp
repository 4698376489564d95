/*
 * Runs the preset manager of a real qodelay processor against preset files in a temporary home
 * folder. The tests change parameters, save, load, step and delete by name, then compare the
 * parameter values, the name in use, the snapshot and the files on disk. The fixture also listens
 * for the manager's change messages, so a test can tell whether an operation announced itself.
 * Much of the suite concerns refusals: an operation that fails must leave values, name, snapshot
 * and existing files as they were, and send no message.
 */
#include "plugins/qodelay/Processor.h"
#include "tests/support/TempHome.h"

#include <gtest/gtest.h>

#include <map>
#include <utility>

#if JUCE_LINUX || JUCE_MAC
#include <csignal>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

#include <filesystem>

using qo::plugins::qodelay::Processor;

namespace
{
// Each test gets a fresh home and processor, so names, files and message counts do not carry over
// between tests.
class PresetManagerTest : public testing::Test, private juce::ChangeListener
{
protected:
    // The body runs after the members are built, and the destructor's body before they are
    // destroyed, so the manager exists both when the listener is added and when it is removed.
    PresetManagerTest() { presets().addChangeListener(this); }
    ~PresetManagerTest() override { presets().removeChangeListener(this); }

    qo::core::PresetManager& presets() { return processor.getPresetManager(); }
    juce::File folder() { return presets().getPresetFolder(); }
    // Not getChildFile, which would read a leading "~" as a home folder.
    juce::File fileOf(const juce::String& fileName)
    {
        return juce::File(folder().getFullPathName() + juce::File::getSeparatorString() + fileName +
                          ".qopreset");
    }

    juce::RangedAudioParameter& parameter(const char* id)
    {
        // The ID must be one the processor has, since the pointer is dereferenced at once.
        return *processor.getStateManager().getParameter(id);
    }

    float value(const char* id) { return parameter(id).convertFrom0to1(parameter(id).getValue()); }

    // Takes the value in the parameter's own unit, such as 60 for a mix of 60 %, and converts it
    // to the 0 to 1 range that setValueNotifyingHost expects.
    void set(const char* id, float realValue)
    {
        parameter(id).setValueNotifyingHost(parameter(id).convertTo0to1(realValue));
    }

    void writePresetFile(const juce::String& fileName, const juce::String& text)
    {
        // Tests that write files by hand may run before any save, which is what normally creates
        // the folder.
        folder().createDirectory();
        ASSERT_TRUE(fileOf(fileName).replaceWithText(text));
    }

    // Delivers the pending change message now; answers how many arrived since the last call.
    int takeBroadcasts()
    {
        // A ChangeBroadcaster merges messages that are pending together into one callback, so a
        // count of 1 means that at least one was sent since the last delivery.
        presets().dispatchPendingMessages();
        return std::exchange(broadcasts, 0);
    }

    // Has to stay above processor: members are built in this order and destroyed in reverse, so
    // the temporary home outlasts the processor that keeps its presets there.
    qo::test::TempHome home;
    Processor processor;

private:
    void changeListenerCallback(juce::ChangeBroadcaster*) override { ++broadcasts; }

    int broadcasts = 0;
};

#if JUCE_LINUX || JUCE_MAC
// Caps the size of every file this process writes, so writing past the cap fails the way it
// does on a full disk. Unlike a read-only folder this also holds when the tests run as root.
class FullDisk
{
public:
    // Writing past the limit raises SIGXFSZ, which ends the process by default. With the signal
    // ignored, the write call fails with an error instead, which the code under test can handle.
    explicit FullDisk(rlim_t bytes) : previousHandler(std::signal(SIGXFSZ, SIG_IGN))
    {
        getrlimit(RLIMIT_FSIZE, &previous);
        auto limited = previous;
        // Only the soft limit is lowered. The hard limit stays, so the destructor can raise the
        // soft one again without special rights.
        limited.rlim_cur = bytes;
        setrlimit(RLIMIT_FSIZE, &limited);
    }

    ~FullDisk()
    {
        // The limit goes back first, so the signal cannot strike between the two steps with its
        // old handler in place.
        setrlimit(RLIMIT_FSIZE, &previous);
        std::signal(SIGXFSZ, previousHandler);
    }

private:
    rlimit previous{};
    void (*previousHandler)(int);
};
#endif
} // namespace

TEST_F(PresetManagerTest, FolderIsCreatedByTheFirstSaveOnly)
{
    EXPECT_EQ(folder(),
              home.appData().getChildFile("Qo Audio").getChildFile("QoDelay").getChildFile("Presets"));

    // Loading a factory preset needs no file, and neither a failed load, a listing nor a refused
    // save may create the folder as a side effect.
    EXPECT_TRUE(presets().loadPreset("Vocals - Slap 80ms"));
    EXPECT_FALSE(presets().loadPreset("Mine"));
    EXPECT_TRUE(presets().getUserNames().isEmpty());
    EXPECT_FALSE(presets().savePreset("???"));
    EXPECT_FALSE(folder().exists());

    EXPECT_TRUE(presets().savePreset("Mine"));
    EXPECT_TRUE(fileOf("Mine").existsAsFile());
}

TEST_F(PresetManagerTest, SavedFileIsTheParameterTreeWithoutBypass)
{
    set("mix", 60.0f);
    set("bypass", 1.0f);
    // Drops whatever the set-up left pending, so that the next count belongs to the save alone.
    takeBroadcasts();
    ASSERT_TRUE(presets().savePreset("Mine"));
    EXPECT_EQ(takeBroadcasts(), 1);
    EXPECT_EQ(presets().getCurrentName(), "Mine");

    const auto text = fileOf("Mine").loadFileAsString();
    EXPECT_TRUE(text.startsWith("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n"));
    const auto xml = juce::parseXML(text);
    ASSERT_NE(xml, nullptr);
    EXPECT_EQ(xml->getTagName(), "PARAMS");
    std::map<juce::String, double> values;
    for (auto* child : xml->getChildIterator())
        values[child->getStringAttribute("id")] = child->getDoubleAttribute("value");
    // The seven parameters without bypass; the map would also hide a repeated ID, as the later
    // entry replaces the earlier one.
    EXPECT_EQ(values.size(), 6u);
    EXPECT_EQ(values.count("bypass"), 0u);
    EXPECT_NEAR(values["mix"], 60.0, 1e-4);

    // The temporary file the preset was written through is gone.
    EXPECT_EQ(folder().findChildFiles(juce::File::findFilesAndDirectories, false).size(), 1);
}

TEST_F(PresetManagerTest, EveryFactoryPresetSurvivesASaveAndLoad)
{
    for (const auto& name : presets().getFactoryNames())
    {
        ASSERT_TRUE(presets().loadPreset(name));
        const auto loaded = presets().getSnapshot();
        ASSERT_TRUE(presets().savePreset("Copy"));
        // Moves the parameters away from the preset first, so the values compared below must come
        // from the file. Default needs another preset for this, since loading itself would move
        // nothing.
        ASSERT_TRUE(presets().loadPreset(name == "Default" ? "Synth - Wide 1/4" : "Default"));

        ASSERT_TRUE(presets().loadPreset("Copy"));
        // The comparison is exact: writing a value as text and reading it back must give the same
        // normalised float.
        EXPECT_EQ(presets().getSnapshot(), loaded) << name;
    }
}

TEST_F(PresetManagerTest, FactoryPresetSetsItsValuesAndLeavesBypass)
{
    set("bypass", 1.0f);
    ASSERT_TRUE(presets().loadPreset("Drums - Perc Pingpong 1/8"));

    // The cast to a reference throws if sync is not a choice parameter. Comparing the name rather
    // than the index ties the test to what the user sees.
    EXPECT_EQ(dynamic_cast<juce::AudioParameterChoice&>(parameter("sync")).getCurrentChoiceName(), "1/8");
    EXPECT_EQ(value("pingpong"), 1.0f);
    EXPECT_EQ(value("bypass"), 1.0f);
    EXPECT_EQ(presets().getCurrentName(), "Drums - Perc Pingpong 1/8");
    EXPECT_EQ(takeBroadcasts(), 1);
}

TEST_F(PresetManagerTest, DefaultRestoresEveryDefaultAfterAnotherPreset)
{
    ASSERT_TRUE(presets().loadPreset("Creative - Halftime Smear"));
    ASSERT_TRUE(presets().loadPreset("Default"));

    // Bypass is in the list although presets leave it alone; it is at its default because nothing
    // here has changed it.
    for (const char* id : {"time", "sync", "feedback", "tone", "pingpong", "mix", "bypass"})
        EXPECT_FLOAT_EQ(parameter(id).getValue(), parameter(id).getDefaultValue()) << id;
}

TEST_F(PresetManagerTest, FactoryNamesMatchOnlyExactly)
{
    set("mix", 60.0f);
    // Missing spaces, another letter case and a trailing space: each is close enough to mislead a
    // lenient comparison.
    for (const char* near : {"Drums-Perc Pingpong 1/8", "default", "Default "})
    {
        EXPECT_FALSE(presets().isFactoryPreset(near)) << near;
        EXPECT_FALSE(presets().loadPreset(near)) << near;
    }
    EXPECT_FLOAT_EQ(value("mix"), 60.0f);
    EXPECT_EQ(presets().getCurrentName(), "");
    // The set() above was never drained, so this also requires that a parameter change alone sends
    // no message.
    EXPECT_EQ(takeBroadcasts(), 0);
}

TEST_F(PresetManagerTest, UserNamesAreThePresetFilesInNaturalOrder)
{
    for (const char* name : {"Echo 10", "Echo 2", "alpha"})
        ASSERT_TRUE(presets().savePreset(name));
    writePresetFile("notes", "<PARAMS/>");
    ASSERT_TRUE(folder().getChildFile("readme.txt").replaceWithText("not a preset"));
    // A hand-made file whose name no preset name leads back to could not be loaded.
    writePresetFile("a#b", "<PARAMS><PARAM id=\"mix\" value=\"40\"/></PARAMS>");

    // Natural order compares digits as numbers, which puts 2 before 10, and ignores letter case,
    // which puts "alpha" before "Echo". The file without any entries is listed too.
    EXPECT_EQ(presets().getUserNames(), juce::StringArray({"alpha", "Echo 2", "Echo 10", "notes"}));
    const auto all = presets().getAllNames();
    EXPECT_EQ(all.size(), presets().getFactoryNames().size() + 4);
    EXPECT_EQ(all[0], "Default");
    EXPECT_EQ(all[all.size() - 1], "notes");
}

TEST_F(PresetManagerTest, StepFromAFreshInstanceLoadsDefault)
{
    set("mix", 60.0f);
    // With no name in use there is no position to step from, so the first step goes to the first
    // preset instead of past it. The mix falling from 60 to 25 shows that it was really loaded.
    ASSERT_TRUE(presets().step(+1));
    EXPECT_EQ(presets().getCurrentName(), "Default");
    EXPECT_FLOAT_EQ(value("mix"), 25.0f);

    ASSERT_TRUE(presets().step(+1));
    EXPECT_EQ(presets().getCurrentName(), "Vocals - Slap 80ms");
}

TEST_F(PresetManagerTest, StepWrapsAroundFactoryAndUserNames)
{
    ASSERT_TRUE(presets().loadPreset("Default"));
    ASSERT_TRUE(presets().step(-1));
    EXPECT_EQ(presets().getCurrentName(), "Creative - Halftime Smear");
    ASSERT_TRUE(presets().step(+1));
    EXPECT_EQ(presets().getCurrentName(), "Default");

    for (const char* name : {"Echo 10", "Echo 2"})
        ASSERT_TRUE(presets().savePreset(name));
    ASSERT_TRUE(presets().loadPreset("Default"));
    // The user names follow the factory names, so the list now ends in Halftime Smear, Echo 2,
    // Echo 10, and stepping back from the first entry reaches Echo 10.
    ASSERT_TRUE(presets().step(-1));
    EXPECT_EQ(presets().getCurrentName(), "Echo 10");
    ASSERT_TRUE(presets().step(-1));
    EXPECT_EQ(presets().getCurrentName(), "Echo 2");
    ASSERT_TRUE(presets().step(-1));
    EXPECT_EQ(presets().getCurrentName(), "Creative - Halftime Smear");
}

TEST_F(PresetManagerTest, SavingUnderAFactoryNameIsRefused)
{
    // Such a file would load the factory preset and could never be deleted.
    set("mix", 60.0f);
    // The third name is not a factory name as typed but becomes one once the question mark is
    // dropped, so the check has to use the name that would be stored.
    for (const char* name : {"Default", "Guitar - Dub Tape", "Guitar - Dub Tape?"})
    {
        EXPECT_FALSE(presets().savePreset(name)) << name;
        EXPECT_FALSE(fileOf(juce::File::createLegalFileName(name)).exists()) << name;
    }
    EXPECT_TRUE(presets().getUserNames().isEmpty());
    EXPECT_EQ(takeBroadcasts(), 0);
}

TEST_F(PresetManagerTest, UserFileNamedLikeAFactoryPresetIsListedButNeverLoaded)
{
    writePresetFile("Default", "<PARAMS><PARAM id=\"mix\" value=\"60\"/></PARAMS>");

    const auto all = presets().getAllNames();
    // The name appears twice, first as the factory preset and last as the user's file.
    EXPECT_EQ(all[0], "Default");
    EXPECT_EQ(all[all.size() - 1], "Default");

    ASSERT_TRUE(presets().loadPreset("Default"));
    // The factory preset's mix; the file holds 60.
    EXPECT_FLOAT_EQ(value("mix"), 25.0f);
}

TEST_F(PresetManagerTest, NameInUseIsTheNameStored)
{
    // What a file name cannot hold is dropped, from the name in use as well: the header shows
    // what the list shows.
    ASSERT_TRUE(presets().savePreset("A/B: test?"));
    EXPECT_TRUE(fileOf("AB test").existsAsFile());
    EXPECT_EQ(presets().getUserNames(), juce::StringArray("AB test"));
    EXPECT_EQ(presets().getCurrentName(), "AB test");

    // Loading cleans the name the same way as saving, so the name as typed still finds its file.
    ASSERT_TRUE(presets().loadPreset("A/B: test?"));
    EXPECT_EQ(presets().getCurrentName(), "AB test");
}

// Windows keeps one file for names that differ only in letter case; here they are one preset
// on every system, which the latest save spells.
TEST_F(PresetManagerTest, NamesDifferingOnlyInLetterCaseAreOnePreset)
{
    set("mix", 40.0f);
    ASSERT_TRUE(presets().savePreset("My Delay"));
    set("mix", 60.0f);
    // The lookup answers with the spelling on disk, or with an empty string when no file matches.
    EXPECT_EQ(presets().findUserPreset("MY DELAY"), "My Delay");
    EXPECT_EQ(presets().findUserPreset("Your Delay"), "");
    ASSERT_TRUE(presets().savePreset("my delay"));

    EXPECT_EQ(presets().getUserNames(), juce::StringArray("my delay"));
    // On a system that tells letter case apart, the save must also remove the file with the old
    // spelling, or two would remain.
    EXPECT_EQ(folder().findChildFiles(juce::File::findFilesAndDirectories, false).size(), 1);
    EXPECT_EQ(presets().getCurrentName(), "my delay");

    set("mix", 10.0f);
    // The mix was moved to 10 just before, so the 60 below can only come from the second save.
    ASSERT_TRUE(presets().loadPreset("My Delay"));
    EXPECT_FLOAT_EQ(value("mix"), 60.0f);
    EXPECT_EQ(presets().getCurrentName(), "my delay");

    presets().deletePreset("MY DELAY");
    EXPECT_TRUE(presets().getUserNames().isEmpty());
    EXPECT_EQ(presets().getCurrentName(), "");

    // Factory names likewise: "default" would be the header's "default" of the factory preset.
    for (const char* name : {"default", "DEFAULT", "guitar - dub tape", "Guitar - DUB Tape?"})
    {
        EXPECT_TRUE(presets().takesFactoryName(name)) << name;
        EXPECT_FALSE(presets().savePreset(name)) << name;
    }
    EXPECT_FALSE(folder().findChildFiles(juce::File::findFiles, false).size() > 0);
}

// Written where letter case told files apart, by an earlier version: each keeps loading under
// its own spelling, and a file named like a factory preset in another case loads as itself.
TEST_F(PresetManagerTest, EarlierFilesDifferingOnlyInLetterCaseKeepLoading)
{
    // Without case-sensitive file names, "echo" would overwrite "Echo" and there would be nothing
    // to tell apart.
    if (!juce::File::areFileNamesCaseSensitive())
        GTEST_SKIP() << "one file on this system";
    for (const auto& [name, mix] : {std::pair<const char*, int>{"Echo", 40}, {"echo", 50}, {"default", 60}})
        writePresetFile(name, "<PARAMS><PARAM id=\"mix\" value=\"" + juce::String(mix) + "\"/></PARAMS>");

    EXPECT_EQ(presets().getUserNames(), juce::StringArray({"default", "Echo", "echo"}));
    for (const auto& [name, mix] :
         {std::pair<const char*, float>{"Echo", 40.0f}, {"echo", 50.0f}, {"default", 60.0f}})
    {
        ASSERT_TRUE(presets().loadPreset(name)) << name;
        EXPECT_FLOAT_EQ(value("mix"), mix) << name;
        EXPECT_EQ(presets().getCurrentName(), name);
    }
    // An exact spelling takes precedence over a match in another letter case, so "Echo" survives.
    presets().deletePreset("echo");
    EXPECT_EQ(presets().getUserNames(), juce::StringArray({"default", "Echo"}));
}

TEST_F(PresetManagerTest, NamesThatPointElsewhereStayInTheFolder)
{
    // Separators are dropped and dots and tildes kept, so "../escape" becomes the plain file name
    // "..escape" and can no longer lead out of the folder.
    const std::pair<const char*, const char*> cases[] = {
        {"../escape", "..escape"},
        {"..\\..\\escape", "....escape"},
        {"/tmp/escape", "tmpescape"},
        {"~/escape", "~escape"},
        {"~", "~"},
    };
    for (const auto& [name, fileName] : cases)
    {
        ASSERT_TRUE(presets().savePreset(name)) << name;
        EXPECT_TRUE(fileOf(fileName).existsAsFile()) << name;
        EXPECT_TRUE(presets().loadPreset(name)) << name;
    }

    // Searches the whole temporary home, so a preset file written beside or above the preset
    // folder would show up.
    for (const auto& file : home.path().findChildFiles(juce::File::findFiles, true, "*.qopreset"))
        EXPECT_EQ(file.getParentDirectory(), folder()) << file.getFullPathName();
}

TEST_F(PresetManagerTest, NamesWithNothingLeftForAFileAreRefused)
{
    // Some of these consist only of characters a file name cannot hold. The dots are legal
    // characters, but "." and ".." name folders, and blanks alone leave no name either.
    for (const char* name : {"", "???", "/", "\\:*<>", ".", "..", ". .", "   "})
    {
        EXPECT_FALSE(presets().savePreset(name)) << '"' << name << '"';
        EXPECT_FALSE(presets().loadPreset(name)) << '"' << name << '"';
    }
    EXPECT_FALSE(folder().exists());
    EXPECT_EQ(presets().getCurrentName(), "");
    EXPECT_EQ(takeBroadcasts(), 0);
}

TEST_F(PresetManagerTest, FileReadingIsTolerantOfWhatItDoesNotUse)
{
    set("feedback", 80.0f);
    set("tone", 2000.0f);
    // Any element names; an unknown ID, an entry without a value and one out of range.
    writePresetFile("Loose", "<Settings>\r\n"
                             "  <P id=\"time\" value=\"5000\"/>\r\n"
                             "  <P id=\"mix\"/>\r\n"
                             "  <P id=\"mix\" value=\"40\"/>\r\n"
                             "  <Other id=\"unknown\" value=\"3\"/>\r\n"
                             "  <P value=\"9\"/>\r\n"
                             "</Settings>\r\n");

    // The time of 5000 is clamped to the maximum of 2000, and the mix entry without a value does
    // not stand in the way of the one after it. Feedback and tone are absent from the file, so
    // they return to their defaults instead of keeping the 80 and 2000 set above.
    ASSERT_TRUE(presets().loadPreset("Loose"));
    EXPECT_FLOAT_EQ(value("time"), 2000.0f);
    EXPECT_FLOAT_EQ(value("mix"), 40.0f);
    EXPECT_FLOAT_EQ(value("feedback"), 35.0f);
    EXPECT_FLOAT_EQ(value("tone"), 8000.0f);
}

TEST_F(PresetManagerTest, BypassInAFileIsIgnored)
{
    // The file always holds the opposite of the current state, so taking it over would show in
    // both rounds.
    for (const float bypass : {0.0f, 1.0f})
    {
        set("bypass", bypass);
        writePresetFile("With Bypass", "<PARAMS><PARAM id=\"bypass\" value=\"" + juce::String(1.0f - bypass) +
                                           "\"/><PARAM id=\"mix\" value=\"40\"/></PARAMS>");
        ASSERT_TRUE(presets().loadPreset("With Bypass"));
        EXPECT_EQ(value("bypass"), bypass);
        EXPECT_FLOAT_EQ(value("mix"), 40.0f);
    }
}

TEST_F(PresetManagerTest, UnusableFilesChangeNothing)
{
    // Saving first and then moving the mix gives the name, the snapshot and the live values each a
    // state of its own that a failed load could disturb.
    ASSERT_TRUE(presets().savePreset("Mine"));
    set("mix", 60.0f);
    const auto snapshot = presets().getSnapshot();
    // Valid on its own, so the cases built from it can only be refused for their size.
    const juce::String preset = "<PARAMS><PARAM id=\"mix\" value=\"40\"/></PARAMS>";
    const std::pair<const char*, juce::String> cases[] = {
        {"Empty", ""},
        {"Garbage", "\x01\x02\x03 no markup at all"},
        {"Cut Short",
         "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n<PARAMS>\r\n  <PARAM id=\"mix\" value=\"40\"/>"},
        {"Other Document", "<html><body><p>hello</p></body></html>"},
        // Names no XML writer makes, which JUCE's reader would keep.
        {"Digit Tag", "<PARAMS><0PARAM id=\"mix\" value=\"40\"/></PARAMS>"},
        {"Dash Attribute", "<PARAMS><PARAM id=\"mix\" -value=\"40\" value=\"40\"/></PARAMS>"},
        {"Too Large", preset + juce::String::repeatedString(" ", (int)qo::core::PresetManager::maxFileBytes)},
        // Small enough to read, but deep enough to exhaust the stack of a recursive parser.
        {"Too Deep",
         juce::String::repeatedString("<a>", 100000) + juce::String::repeatedString("</a>", 100000)},
    };
    for (const auto& [name, text] : cases)
        writePresetFile(name, text);
    writePresetFile("Huge", preset);
    // Extends the file with zero bytes to 100 MiB, without having to build that much text in
    // memory.
    std::filesystem::resize_file(fileOf("Huge").getFullPathName().toStdString(), 100 << 20);
    // A folder that carries the preset extension, so it matches by name but cannot be read as a
    // file.
    ASSERT_TRUE(fileOf("A Folder").createDirectory());
    takeBroadcasts();

    for (const char* name : {"Empty", "Garbage", "Cut Short", "Other Document", "Digit Tag", "Dash Attribute",
                             "Too Large", "Huge", "Too Deep", "A Folder", "Nowhere"})
        EXPECT_FALSE(presets().loadPreset(name)) << name;

    EXPECT_FLOAT_EQ(value("mix"), 60.0f);
    EXPECT_EQ(presets().getCurrentName(), "Mine");
    EXPECT_EQ(presets().getSnapshot(), snapshot);
    EXPECT_EQ(takeBroadcasts(), 0);
}

TEST_F(PresetManagerTest, PresetFolderThatIsAFileFailsWithoutTouchingIt)
{
    ASSERT_TRUE(folder().getParentDirectory().createDirectory());
    // A plain file now occupies the place of the preset folder, so nothing can be created or
    // listed there.
    ASSERT_TRUE(folder().replaceWithText("not a folder"));
    takeBroadcasts();

    EXPECT_FALSE(presets().savePreset("Mine"));
    EXPECT_FALSE(presets().loadPreset("Mine"));
    EXPECT_TRUE(presets().getUserNames().isEmpty());
    presets().deletePreset("Mine");
    EXPECT_EQ(folder().loadFileAsString(), "not a folder");
    EXPECT_TRUE(presets().getCurrentName().isEmpty());
    EXPECT_EQ(takeBroadcasts(), 1); // the delete, of a file that was never there
}

TEST_F(PresetManagerTest, DeletingThePresetInUseClearsTheName)
{
    ASSERT_TRUE(presets().savePreset("Other"));
    ASSERT_TRUE(presets().savePreset("Mine"));
    takeBroadcasts();

    // Deleting another preset changes the list, which is announced, but the name in use stays.
    presets().deletePreset("Other");
    EXPECT_FALSE(fileOf("Other").exists());
    EXPECT_EQ(presets().getCurrentName(), "Mine");
    EXPECT_EQ(takeBroadcasts(), 1);

    presets().deletePreset("Mine");
    EXPECT_TRUE(presets().getUserNames().isEmpty());
    EXPECT_EQ(presets().getCurrentName(), "");
    EXPECT_EQ(takeBroadcasts(), 1);
}

TEST_F(PresetManagerTest, DeletingAFactoryPresetDoesNothing)
{
    ASSERT_TRUE(presets().loadPreset("Guitar - Dub Tape"));
    takeBroadcasts();

    presets().deletePreset("Guitar - Dub Tape");
    EXPECT_TRUE(presets().getFactoryNames().contains("Guitar - Dub Tape"));
    EXPECT_EQ(presets().getCurrentName(), "Guitar - Dub Tape");
    // Refused silently: nothing changed, so listeners have nothing to update.
    EXPECT_EQ(takeBroadcasts(), 0);
}

TEST_F(PresetManagerTest, SnapshotHoldsEveryParameterButBypassAsLastLoadedOrSaved)
{
    const auto normalised = [this](const char* id, float realValue)
    { return parameter(id).convertTo0to1(realValue); };
    // A new instance already has a snapshot, holding the defaults, before anything is loaded or
    // saved. Its values are normalised, hence the conversion in the expectations.
    EXPECT_EQ(presets().getSnapshot().size(), 6u);
    EXPECT_FLOAT_EQ(presets().getSnapshot().at("mix"), normalised("mix", 25.0f));

    ASSERT_TRUE(presets().loadPreset("Synth - Wide 1/4"));
    set("mix", 80.0f);
    // Still the preset's own 30: moving a parameter afterwards does not touch the snapshot, while
    // the save below takes over the 80.
    EXPECT_FLOAT_EQ(presets().getSnapshot().at("mix"), normalised("mix", 30.0f));
    EXPECT_EQ(presets().getSnapshot().count("bypass"), 0u);

    ASSERT_TRUE(presets().savePreset("Loud"));
    EXPECT_FLOAT_EQ(presets().getSnapshot().at("mix"), normalised("mix", 80.0f));
}

#if JUCE_LINUX || JUCE_MAC
// Permissions do not bind root: when the suite runs as root, CTest runs this once more as an
// ordinary user ("presets-as-user").
TEST_F(PresetManagerTest, UnreadableFilesAndReadOnlyFoldersFailWithoutLoss)
{
    if (geteuid() == 0)
        GTEST_SKIP() << "file permissions do not apply to root";

    set("mix", 40.0f);
    ASSERT_TRUE(presets().savePreset("Keep"));
    const auto kept = fileOf("Keep").loadFileAsString();
    writePresetFile("Locked", "<PARAMS><PARAM id=\"mix\" value=\"90\"/></PARAMS>");
    const auto mode = [](const juce::File& file, mode_t m)
    { ASSERT_EQ(chmod(file.getFullPathName().toRawUTF8(), m), 0); };
    mode(fileOf("Locked"), 0);
    // Mode 0555 still allows listing and opening but no creating, renaming or deleting. Saving
    // over "Keep" fails as well, although that file itself is writable, because a preset is first
    // written to a temporary file in this folder.
    mode(folder(), 0555);
    set("mix", 70.0f);
    takeBroadcasts();

    EXPECT_FALSE(presets().loadPreset("Locked"));
    EXPECT_FALSE(presets().savePreset("Keep"));
    EXPECT_FALSE(presets().savePreset("New"));
    // The file cannot be removed, so its name stays in use and no message is sent, unlike the
    // deletion of a file that does not exist.
    presets().deletePreset("Keep");
    EXPECT_EQ(fileOf("Keep").loadFileAsString(), kept);
    EXPECT_FALSE(fileOf("New").exists());
    EXPECT_FLOAT_EQ(value("mix"), 70.0f);
    EXPECT_EQ(presets().getCurrentName(), "Keep");
    EXPECT_EQ(takeBroadcasts(), 0);

    // With the folder gone and its parent read-only, the first save cannot create it.
    mode(folder(), 0755);
    ASSERT_TRUE(folder().deleteRecursively());
    mode(folder().getParentDirectory(), 0555);
    EXPECT_FALSE(presets().savePreset("New"));
    EXPECT_FALSE(folder().exists());
    // Restores write access so that the temporary home can be cleaned up.
    mode(folder().getParentDirectory(), 0755);
}

TEST_F(PresetManagerTest, SaveThatRunsOutOfSpaceKeepsTheOldPreset)
{
    set("mix", 40.0f);
    ASSERT_TRUE(presets().savePreset("Keep"));
    const auto before = fileOf("Keep").loadFileAsString();
    const auto snapshot = presets().getSnapshot();
    takeBroadcasts();

    set("mix", 70.0f);
    bool saved = true;
    {
        // The XML declaration alone takes 40 bytes with its line end, so six parameters cannot fit
        // into 64. The cap applies to the whole process, so the block ends before the result is
        // checked and reported.
        FullDisk disk(64);
        saved = presets().savePreset("Keep");
    }

    EXPECT_FALSE(saved);
    EXPECT_EQ(fileOf("Keep").loadFileAsString(), before);
    // The partly written temporary file must be gone as well, leaving just the old preset.
    EXPECT_EQ(folder().findChildFiles(juce::File::findFilesAndDirectories, false).size(), 1);
    EXPECT_EQ(presets().getSnapshot(), snapshot);
    EXPECT_EQ(takeBroadcasts(), 0);
}
#endif
