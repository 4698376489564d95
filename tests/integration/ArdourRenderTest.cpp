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
#include "tests/support/TempHome.h"

#include <juce_audio_formats/juce_audio_formats.h>

#include <gtest/gtest.h>

#include <cmath>
#include <iostream>
#include <random>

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

juce::String quoted(const juce::File& file)
{
    return "'" + file.getFullPathName() + "'";
}

// Impulses on each side and together, then a short burst of noise; silence around them, so
// Ardour's region fades (a few samples at each end) meet no signal.
juce::AudioBuffer<float> testSignal(int length)
{
    juce::AudioBuffer<float> signal(2, length);
    signal.clear();
    signal.setSample(0, (int)(0.20 * rate), signalPeak);
    signal.setSample(1, (int)(0.45 * rate), -signalPeak);
    signal.setSample(0, (int)(0.70 * rate), signalPeak);
    signal.setSample(1, (int)(0.70 * rate), signalPeak);
    std::mt19937 random(25);
    std::uniform_real_distribution<float> noise(-signalPeak, signalPeak);
    for (int i = (int)(1.0 * rate); i < (int)(1.03 * rate); ++i)
        for (int c = 0; c < 2; ++c)
            signal.setSample(c, i, noise(random));
    return signal;
}

bool writeFloatWav(const juce::File& file, const juce::AudioBuffer<float>& audio, int firstChannel,
                   int channels)
{
    file.deleteFile();
    juce::WavAudioFormat wav;
    std::unique_ptr<juce::AudioFormatWriter> writer(
        wav.createWriterFor(file.createOutputStream().release(), rate, (unsigned)channels, 32, {}, 0));
    return writer != nullptr && writer->writeFromFloatArrays(audio.getArrayOfReadPointers() + firstChannel,
                                                             channels, audio.getNumSamples());
}

std::optional<juce::AudioBuffer<float>> readWav(const juce::File& file)
{
    juce::WavAudioFormat wav;
    std::unique_ptr<juce::AudioFormatReader> reader(
        wav.createReaderFor(file.createInputStream().release(), true));
    if (reader == nullptr)
        return std::nullopt;
    juce::AudioBuffer<float> audio((int)reader->numChannels, (int)reader->lengthInSamples);
    reader->read(&audio, 0, audio.getNumSamples(), 0, true, true);
    return audio;
}

class ArdourRender : public testing::TestWithParam<Session>
{
protected:
    void SetUp() override
    {
        if (!juce::File("/usr/bin/ardour7-export").existsAsFile())
            GTEST_SKIP() << "Ardour 7 is not installed (scripts/common.sh installs it)";
        work.createDirectory();
    }

    void TearDown() override
    {
        if (!HasFailure())
            work.deleteRecursively();
        else
            std::cout << "[ ardour   ] the session and renders are kept in " << work.getFullPathName()
                      << "\n";
    }

    // Runs a shell command with this test's HOME and plug-in paths, its output into a log
    // file; the exit status is the shell's (128 + the signal for a crash, 124 for a timeout).
    int run(const juce::String& command, const juce::File& log, bool ardour = true)
    {
        juce::String environment = "HOME=" + quoted(home.path()) + " LV2_PATH=" + quoted(lv2Folder()) + " ";
        if (const auto preload = juce::SystemStats::getEnvironmentVariable("QO_ARDOUR_PRELOAD", {});
            ardour && preload.isNotEmpty())
            environment << "LD_PRELOAD='" << preload << "' ";
        juce::ChildProcess process;
        if (!process.start(
                juce::StringArray{"/bin/sh", "-c", environment + command + " > " + quoted(log) + " 2>&1"}, 0))
            return -1;
        if (!process.waitForProcessToFinish((exportSeconds + 60) * 1000))
        {
            process.kill();
            return -2;
        }
        return (int)process.getExitCode();
    }

    static juce::File lv2Folder() { return juce::File(QO_LV2_BUNDLE).getParentDirectory(); }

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

    // Ardour finds VST3 modules only once its scanner has put them into its cache in HOME.
    // scripts/ardour-sanitized.sh renders the sanitizer build's module instead
    // (QO_ARDOUR_VST3_BUNDLE), which the scanner cannot take: it loads the module, and with the
    // sanitizer's run-time preloaded it deadlocks in glibc as it exits. That module goes where
    // the scanned one was, its cache entry made newer so that Ardour keeps it.
    void scanVst3()
    {
        const auto bundles = home.path().getChildFile(".vst3");
        bundles.createDirectory();
        const auto bundle = bundles.getChildFile("QoDelay.vst3");
        ASSERT_TRUE(juce::File(QO_VST3_BUNDLE).createSymbolicLink(bundle, true));
        const auto log = work.getChildFile("vst3-scan.log");
        ASSERT_EQ(
            run("LD_LIBRARY_PATH=/usr/lib/ardour7 timeout 120 /usr/lib/ardour7/ardour-vst3-scanner -q -f " +
                    quoted(bundle),
                log, false),
            0)
            << log.loadFileAsString();

        const auto sanitized = juce::SystemStats::getEnvironmentVariable("QO_ARDOUR_VST3_BUNDLE", {});
        if (sanitized.isNotEmpty())
        {
            ASSERT_TRUE(juce::File(sanitized).createSymbolicLink(bundle, true));
            const auto cache = home.path().getChildFile(".cache/ardour7/vst");
            for (const auto& entry : cache.findChildFiles(juce::File::findFiles, false, "*.v3i"))
                entry.setLastModificationTime(juce::Time::getCurrentTime() + juce::RelativeTime::minutes(1));
        }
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
        auto signal = testSignal(recorded->getNumSamples());
        if (!writeFloatWav(left, signal, 0, 1) || !writeFloatWav(right, signal, 1, 1))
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
        if (!writeFloatWav(input, signal, 0, 2))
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

    qo::test::TempHome home;
    juce::File work = juce::File::createTempFile("qo-ardour");
};

TEST_P(ArdourRender, ExportMatchesTheRenderer)
{
    const auto& session = GetParam();
    if (juce::String(session.format) == "vst3")
    {
        ASSERT_NO_FATAL_FAILURE(scanVst3());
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
