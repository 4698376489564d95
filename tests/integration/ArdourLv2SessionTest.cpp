// The built LV2 in a real DAW's session, without its GUI: Debian's Ardour 7 (ardour7-lua) shows
// the plug-in's parameters with the plug-in's own values from the start, saves what it shows
// both in its session and in the plug-in's state, keeps those values when the plug-in's state
// file comes back damaged, and its bypass switch (the plug-in's enabled port) is the plug-in's
// bypass.

#include "tests/integration/ArdourSession.h"

#include <juce_core/juce_core.h>
#include <juce_data_structures/juce_data_structures.h>

#include <gtest/gtest.h>

#include <functional>
#include <iostream>
#include <map>
#include <string>

namespace
{
const juce::String pluginUri = "https://qosound.com/plugins/qodelay";

using qo::test::quoted;

class ArdourLv2Session : public qo::test::ArdourHeadlessTest<>
{
protected:
    ArdourLv2Session() : ArdourHeadlessTest("/usr/bin/ardour7-lua", "qodelay-ardour-lv2", "the session is") {}

    // Runs one of the session scripts with this test's HOME and plug-in path; answers the
    // parameters it printed, by label, or fails the test.
    std::map<std::string, double> runScript(const char* script, const juce::String& arguments)
    {
        const auto log = work.getChildFile(juce::String(script) + ".log");
        const int status = qo::test::runInArdourEnvironment(
            home,
            "timeout 300 ardour7-lua " + quoted(juce::File(QO_ARDOUR_SCRIPTS).getChildFile(script)) + " " +
                quoted(session) + " s " + arguments,
            log, false, 330 * 1000);
        const auto output = log.loadFileAsString();
        EXPECT_EQ(status, 0) << output;
        EXPECT_TRUE(output.contains("\nsaved")) << output;
        return qo::test::printedParameters(output);
    }

    // The plug-in's state file that the session names now.
    juce::File stateFile() const
    {
        const auto xml = juce::parseXML(session.getChildFile("s.ardour"));
        if (xml == nullptr)
            return {};
        juce::File found;
        std::function<void(const juce::XmlElement&)> visit = [&](const juce::XmlElement& element)
        {
            if (element.hasTagName("Processor") && element.getStringAttribute("type") == "lv2")
                if (const auto* lv2 = element.getChildByName("lv2"))
                    found = session.getChildFile("plugins")
                                .getChildFile(element.getStringAttribute("id"))
                                .getChildFile(lv2->getStringAttribute("state-dir"))
                                .getChildFile("state.ttl");
            for (const auto* child : element.getChildIterator())
                visit(*child);
        };
        visit(*xml);
        return found;
    }

    // The parameter values of the plug-in's state that the session names now, by parameter ID.
    std::map<std::string, double> pluginState() const
    {
        const auto text = stateFile().loadFileAsString();
        const auto encoded = text.fromFirstOccurrenceOf(":StateString> \"", false, false)
                                 .upToFirstOccurrenceOf("\"", false, false);
        juce::MemoryBlock state;
        std::map<std::string, double> values;
        if (!state.fromBase64Encoding(encoded))
            return values;
        for (const auto& child : juce::ValueTree::readFromData(state.getData(), state.getSize()))
            if (child.hasProperty("id"))
                values[child["id"].toString().toStdString()] = (double)child["value"];
        return values;
    }

    juce::File session = work.getChildFile("session");
};
} // namespace

TEST_F(ArdourLv2Session, ShowsSavesAndKeepsThePlugInsOwnValues)
{
    // From the start, Ardour's controls hold the plug-in's values (not 0.0 or the minimum).
    auto shown = runScript("make-session.lua", "1 120 lv2 '" + pluginUri + "' -");
    const std::map<std::string, double> defaults{{"Time", 350.0},  {"Sync", 0.0},      {"Feedback", 35.0},
                                                 {"Tone", 8000.0}, {"Ping-Pong", 0.0}, {"Mix", 25.0},
                                                 {"Enabled", 1.0}};
    for (const auto& [label, value] : defaults)
        EXPECT_EQ(shown[label], value) << label;
    EXPECT_EQ(shown.count("Bypass"), 0u) << "a second bypass beside Ardour's own";

    // What Ardour's controls set is what the plug-in saves, and what Ardour shows next time.
    runScript("inspect-session.lua", "Time=1418 Feedback=70");
    auto state = pluginState();
    EXPECT_EQ(state["time"], 1418.0);
    EXPECT_EQ(state["feedback"], 70.0);
    EXPECT_EQ(state["bypass"], 0.0);
    shown = runScript("inspect-session.lua", "");
    EXPECT_EQ(shown["Time"], 1418.0);
    EXPECT_EQ(shown["Feedback"], 70.0);

    // The plug-in's state file cut short: the session's values stand, and the state saved next
    // holds them all, not half of the damaged one.
    const auto file = stateFile();
    const auto text = file.loadFileAsString();
    const auto encoded = text.fromFirstOccurrenceOf(":StateString> \"", false, false)
                             .upToFirstOccurrenceOf("\"", false, false);
    ASSERT_GT(encoded.length(), 100);
    ASSERT_TRUE(file.replaceWithText(text.replace(encoded, encoded.substring(0, encoded.length() / 2))));
    shown = runScript("inspect-session.lua", "Mix=40");
    EXPECT_EQ(shown["Time"], 1418.0);
    EXPECT_EQ(shown["Feedback"], 70.0);
    state = pluginState();
    EXPECT_EQ(state["time"], 1418.0);
    EXPECT_EQ(state["feedback"], 70.0);
    EXPECT_EQ(state["mix"], 40.0);
    EXPECT_EQ(state["tone"], 8000.0);
    EXPECT_EQ(state.size(), 7u);

    // Ardour's bypass switch is the plug-in's bypass, in its state too, both ways.
    runScript("inspect-session.lua", "Enabled=0");
    EXPECT_EQ(pluginState()["bypass"], 1.0);
    shown = runScript("inspect-session.lua", "");
    EXPECT_EQ(shown["Enabled"], 0.0);
    runScript("inspect-session.lua", "Enabled=1");
    EXPECT_EQ(pluginState()["bypass"], 0.0);
}
