// The built plug-ins in a real DAW: Debian's Ardour 7 builds a session without its GUI
// (ardour7-lua), QoDelay sits on a stereo track that plays a signal written here, Ardour's
// exporter renders the session, and the export must match qodelay-render on the same input
// with the same settings.
//
// Ardour's path around the plug-in is unity gain (fader, panner, master): a session without a
// plug-in exports its input bit for bit. Both sides then run the same processor code on the
// same machine with constant parameters, which the processor reads once per block, so the
// block sizes change at most the rounding (the loop steps four frames at a time and the frames
// left over one by one). The bound below therefore only allows for float rounding: 8 units in
// the last place at full scale (2^-20, about -120 dBFS), far below any
// echo at the wrong sample, a wrong parameter value or a stray click.

#include "plugins/qodelay/Processor.h"
#include "tests/integration/ArdourSession.h"
#include "tests/support/TestSignal.h"

#include <juce_audio_formats/juce_audio_formats.h>

#include <gtest/gtest.h>

#include <cmath>
#include <iostream>

namespace
{

constexpr double rate = 48000.0;
constexpr float bound = 1.0f / (1 << 20);
constexpr float signalPeak = 0.5f;
constexpr int exportSeconds = 60;
constexpr int exportRetries = 2;

struct Session
{
    const char* name;
    const char* format; // "vst3" or "lv2"
    const char* plugin; // what Ardour loads: the VST3's name or the LV2 URI
    const char* preset; // "-" for none
    double tempo;
    std::vector<std::pair<juce::String, float>>
        values;                   // parameter name, value in its unit (ms, %, Hz, index)
    juce::StringArray renderArgs; // the same settings as qodelay-render reads them
    float mix;                    // wet share, for the level bound
};

// Names the session in test names, where GoogleTest would print the structure's bytes.
void PrintTo(const Session& session, std::ostream* out)
{
    *out << session.name;
}

using qo::test::quoted;
using qo::test::readWav;

class ArdourRender : public qo::test::ArdourHeadlessTest<testing::TestWithParam<Session>>
{
protected:
    ArdourRender() : ArdourHeadlessTest("/usr/bin/ardour7-export", "qo-ardour", "the session and renders are")
    {
    }

    int run(const juce::String& command, const juce::File& log, bool ardour = true)
    {
        return qo::test::runInArdourEnvironment(home, command, log, ardour, (exportSeconds + 60) * 1000);
    }

    static juce::String lastLine(const juce::File& log)
    {
        juce::StringArray lines;
        lines.addTokens(log.loadFileAsString(), "\r\n", "");
        lines.removeEmptyStrings();
        return lines.isEmpty() ? juce::String("(no output)") : lines[lines.size() - 1].trim();
    }

    // glibc's message when it stops a process whose heap it found damaged, else the last line.
    static juce::String heapMessage(const juce::File& log)
    {
        for (const char* fragment : {"corrupt", "free(", "malloc"})
            if (const auto line = firstLineWith(log, fragment); line.isNotEmpty())
                return line;
        return lastLine(log);
    }

    static juce::String firstLineWith(const juce::File& log, const juce::String& text)
    {
        juce::StringArray lines;
        lines.addTokens(log.loadFileAsString(), "\r\n", "");
        for (const auto& line : lines)
            if (line.contains(text))
                return line.trim();
        return {};
    }

    void makeSession(const Session& session)
    {
        juce::String command =
            "timeout 300 ardour7-lua " + juce::String(QO_ARDOUR_SESSION_SCRIPT).quoted('\'') + " " +
            quoted(sessionFolder()) + " " + session.name + " 3 " + juce::String(session.tempo) + " " +
            session.format + " '" + session.plugin + "' '" + session.preset + "'";
        // Ardour sets a VST3's parameters by their normalised values: the plug-in's own ranges
        // give them. The values are on the parameters' steps, so the plug-in lands on the same
        // value as the renderer reading their text.
        qo::plugins::qodelay::Processor processor;
        for (const auto& [name, value] : session.values)
            for (auto* parameter : processor.getParameters())
                if (auto* ranged = dynamic_cast<juce::RangedAudioParameter*>(parameter);
                    ranged != nullptr && ranged->getName(64) == name)
                    command << " '" << name << "=" << juce::String(ranged->convertTo0to1(value), 9) << "'";
        const auto log = work.getChildFile("session.log");
        const int status = run(command, log);
        ASSERT_EQ(status, 0) << log.loadFileAsString();
        ASSERT_TRUE(log.loadFileAsString().contains("\nsaved")) << log.loadFileAsString();
    }

    juce::File sessionFolder() const { return work.getChildFile("session"); }

    // Replaces the recorded take (two mono files) with the test signal, of the take's length.
    std::optional<juce::AudioBuffer<float>> placeSignal()
    {
        const auto takes = sessionFolder().getChildFile("interchange/session/audiofiles");
        const auto left = takes.getChildFile("Take1_Signal-1%L.wav");
        const auto right = takes.getChildFile("Take1_Signal-1%R.wav");
        const auto recorded = readWav(left);
        if (!recorded || !right.existsAsFile())
            return std::nullopt;
        auto signal = qo::test::testSignal(recorded->getNumSamples(), rate, signalPeak);
        if (!qo::test::writeFloatWav(left, signal, rate, 0, 1) ||
            !qo::test::writeFloatWav(right, signal, rate, 1, 1))
            return std::nullopt;
        return signal;
    }

    // Ardour 7.3's exporter itself sometimes aborts with a glibc heap message, hangs, or
    // reports a "bad transition" of its transport and starts the export some samples late;
    // it does all three here with no plug-in in the session at all. Such a run, known by its
    // exit status or that message alone, is tried again, at most twice, and said so. A render
    // that finishes without them is never retried, whatever samples it holds.
    std::optional<juce::AudioBuffer<float>> exportSession(const Session& session)
    {
        const auto output = work.getChildFile("ardour.wav");
        for (int attempt = 0; attempt <= exportRetries; ++attempt)
        {
            output.deleteFile();
            const auto log = work.getChildFile("export-" + juce::String(attempt + 1) + ".log");
            const int status =
                run("timeout -k 10 " + juce::String(exportSeconds) + " ardour7-export -b float -o " +
                        quoted(output) + " " + quoted(sessionFolder()) + " " + session.name,
                    log);
            const auto transportFault = firstLineWith(log, "bad transition");
            if (status == 0 && output.existsAsFile() && transportFault.isEmpty())
                return readWav(output);
            const auto what =
                transportFault.isNotEmpty()
                    ? "reported a fault of Ardour's transport (" + transportFault + ")"
                : status == 124 || status == -2
                    ? "hung and was stopped after " + juce::String(exportSeconds) + " s"
                    : "failed (exit status " + juce::String(status) + ": " + heapMessage(log) + ")";
            std::cout << "[ ardour   ] ardour7-export " << what
                      << (attempt < exportRetries
                              ? ", a fault of Ardour's exporter; trying again (" + juce::String(attempt + 1) +
                                    " of " + juce::String(exportRetries) + ")"
                              : ", and no retry is left")
                      << std::endl;
        }
        return std::nullopt;
    }

    std::optional<juce::AudioBuffer<float>> renderReference(const Session& session,
                                                            const juce::AudioBuffer<float>& signal)
    {
        const auto input = work.getChildFile("input.wav");
        const auto output = work.getChildFile("render.wav");
        if (!qo::test::writeFloatWav(input, signal, rate, 0, 2))
            return std::nullopt;
        juce::String command = juce::String(QO_RENDER_PATH).quoted('\'') + " --float --block 1024 --tempo " +
                               juce::String(session.tempo);
        for (const auto& arg : session.renderArgs)
            command << " '" << arg << "'";
        command << " " << quoted(input) << " " << quoted(output);
        const auto log = work.getChildFile("render.log");
        if (run(command, log, false) != 0)
        {
            ADD_FAILURE() << log.loadFileAsString();
            return std::nullopt;
        }
        return readWav(output);
    }
};

TEST_P(ArdourRender, ExportMatchesTheRenderer)
{
    const auto& session = GetParam();
    if (juce::String(session.format) == "vst3")
    {
        ASSERT_NO_FATAL_FAILURE(qo::test::scanVst3(home, work));
    }
    ASSERT_NO_FATAL_FAILURE(makeSession(session));
    const auto signal = placeSignal();
    ASSERT_TRUE(signal) << "no recorded take to replace in " << sessionFolder().getFullPathName();

    const auto exported = exportSession(session);
    ASSERT_TRUE(exported) << "Ardour exported nothing";
    const auto rendered = renderReference(session, *signal);
    ASSERT_TRUE(rendered);
    ASSERT_EQ(exported->getNumChannels(), 2);
    ASSERT_EQ(rendered->getNumChannels(), 2);
    ASSERT_EQ(exported->getNumSamples(), signal->getNumSamples());
    ASSERT_EQ(rendered->getNumSamples(), signal->getNumSamples());

    // The delay's output is (1 - mix) x the input plus mix x a tanh-saturated echo, so no
    // sample of either render can go beyond this.
    const float ceiling = (1.0f - session.mix) * signalPeak + session.mix;
    for (int c = 0; c < 2; ++c)
    {
        int differing = 0, firstDiffering = -1, loudest = 0;
        float largestDifference = 0.0f;
        for (int i = 0; i < signal->getNumSamples(); ++i)
        {
            const float a = exported->getSample(c, i), b = rendered->getSample(c, i);
            const float difference = std::abs(a - b);
            if (!(difference <= bound))
            {
                if (differing++ == 0)
                    firstDiffering = i;
            }
            largestDifference = std::max(largestDifference, difference);
            if (std::abs(a) > std::abs(exported->getSample(c, loudest)))
                loudest = i;
            ASSERT_LE(std::abs(b), ceiling) << "renderer, channel " << c << ", frame " << i;
        }
        EXPECT_EQ(differing, 0) << "channel " << c << ": " << differing << " frames differ by more than "
                                << bound << ", the first at frame " << firstDiffering << " (Ardour "
                                << exported->getSample(c, juce::jmax(0, firstDiffering)) << ", renderer "
                                << rendered->getSample(c, juce::jmax(0, firstDiffering))
                                << "); largest difference " << largestDifference;
        EXPECT_LE(std::abs(exported->getSample(c, loudest)), ceiling)
            << "Ardour's export, channel " << c << ", frame " << loudest;
        std::cout << "[ ardour   ] " << session.name << " channel " << c << ": largest difference "
                  << largestDifference << ", peak " << std::abs(exported->getSample(c, loudest)) << std::endl;
    }

    // The plug-in did process: the export holds echoes, not just the dry signal.
    float wet = 0.0f;
    for (int i = 0; i < signal->getNumSamples(); ++i)
        wet = std::max(wet,
                       std::abs(exported->getSample(0, i) - (1.0f - session.mix) * signal->getSample(0, i)));
    EXPECT_GT(wet, 0.01f);
}

INSTANTIATE_TEST_SUITE_P(
    Sessions, ArdourRender,
    testing::Values(
        // Time in milliseconds, with feedback, tone and mix.
        Session{"vst3_time",
                "vst3",
                "QoDelay",
                "-",
                120.0,
                {{"Time", 123.0f}, {"Feedback", 60.0f}, {"Tone", 3000.0f}, {"Mix", 40.0f}},
                {"--set", "time=123", "--set", "feedback=60", "--set", "tone=3k", "--set", "mix=40"},
                0.4f},
        // A dotted eighth at the session's tempo (468.75 ms), ping-pong; the rest at defaults.
        Session{"vst3_sync",
                "vst3",
                "QoDelay",
                "-",
                96.0,
                {{"Sync", 8.0f}, {"Ping-Pong", 1.0f}},
                {"--set", "sync=1/8.", "--set", "pingpong=on"},
                0.25f},
        // A factory preset, synced and ping-pong, applied through the LV2 state interface.
        Session{"lv2_preset",
                "lv2",
                "https://qosound.com/plugins/qodelay",
                "Guitar - Dotted 1/8 Pingpong",
                96.0,
                {},
                {"--preset", "Guitar - Dotted 1/8 Pingpong"},
                0.28f}),
    [](const testing::TestParamInfo<Session>& session) { return std::string(session.param.name); });

} // namespace
