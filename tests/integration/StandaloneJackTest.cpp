// The built Standalone where a Linux musician meets it: on a JACK server of the test's own (the
// dummy driver: no sound card, no realtime rights) and a virtual display. A first start must
// take JACK without anyone opening its settings, as client "QoDelay" with two inputs and two
// outputs wired to the server's own ports; a player and a recorder of the test's then send a
// signal through it, and what comes out must match qodelay-render on the same input. It must
// keep a device chosen in its settings across a restart, and start without a server too.
//
// The player, the Standalone and the recorder run in that order within each JACK cycle, so the
// recording lines up with the played signal frame for frame; both sides run the same processor
// code with constant parameters, so the bound only allows for float rounding, as in the Ardour
// comparison (ArdourRenderTest.cpp).

#include "tests/support/Shots.h"
#include "tests/support/TempHome.h"
#include "tests/support/TestSignal.h"
#include "tests/support/X11Screen.h"

#include <juce_audio_formats/juce_audio_formats.h>

#include <jack/jack.h>
#include <jack/midiport.h>

#include <gtest/gtest.h>

#include <atomic>
#include <csignal>
#include <cstdint>
#include <cstdio>
#include <fcntl.h>
#include <functional>
#include <iostream>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace
{

constexpr int rate = 48000;
constexpr int period = 256;
constexpr float bound = 1.0f / (1 << 20);
constexpr float signalPeak = 0.5f;
constexpr int signalLength = 2 * rate;
// The delay's defaults: echoes of 25 % wet.
constexpr float mix = 0.25f;

// A child process with its output in a log file; ended by a signal of the test's choice.
class Child
{
public:
    Child(const juce::StringArray& command, const juce::File& log) : logFile(log)
    {
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_addopen(&actions, 1, log.getFullPathName().toRawUTF8(),
                                         O_WRONLY | O_CREAT | O_APPEND, 0644);
        posix_spawn_file_actions_adddup2(&actions, 1, 2);
        std::vector<std::string> words;
        for (const auto& word : command)
            words.push_back(word.toStdString());
        std::vector<char*> argv;
        for (auto& word : words)
            argv.push_back(word.data());
        argv.push_back(nullptr);
        if (posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ) != 0)
            pid = -1;
        posix_spawn_file_actions_destroy(&actions);
    }

    ~Child()
    {
        if (running())
        {
            kill(pid, SIGKILL);
            waitpid(pid, nullptr, 0);
        }
    }

    bool started() const { return pid > 0; }

    bool running()
    {
        if (pid <= 0 || exited)
            return false;
        int status = 0;
        if (waitpid(pid, &status, WNOHANG) == pid)
        {
            exited = true;
            exitStatus = status;
        }
        return !exited;
    }

    // Sends the signal and waits for the end; the exit status, or -1 when it did not end in time
    // or ended by a signal.
    int stop(int signal, int timeoutMs = 10000)
    {
        if (running())
            kill(pid, signal);
        for (int waited = 0; running() && waited < timeoutMs; waited += 10)
            usleep(10000);
        if (running())
            return -1;
        return WIFEXITED(exitStatus) ? WEXITSTATUS(exitStatus) : -1;
    }

    juce::String log() const { return logFile.loadFileAsString(); }

private:
    juce::File logFile;
    pid_t pid = -1;
    bool exited = false;
    int exitStatus = 0;
};

void quiet(const char*) {}

// A JACK client of the test's: the player sends the signal to its two outputs, the recorder
// takes its two inputs, both from the same frame of the server's clock on. The player offers a
// MIDI output before its audio, as a synth or a sound card with a MIDI port does.
class TestClient
{
public:
    enum class Role
    {
        player,
        recorder
    };

    TestClient(const char* name, Role r, const juce::AudioBuffer<float>& audio)
        : role(r), signal(audio), recording(2, audio.getNumSamples())
    {
        recording.clear();
        client = jack_client_open(name, JackNoStartServer, nullptr);
        if (client == nullptr)
            return;
        if (role == Role::player)
            midi = jack_port_register(client, "midi_out", JACK_DEFAULT_MIDI_TYPE, JackPortIsOutput, 0);
        for (int c = 0; c < 2; ++c)
        {
            const auto portName = juce::String(role == Role::player ? "out_" : "in_") + juce::String(c + 1);
            ports[c] = jack_port_register(client, portName.toRawUTF8(), JACK_DEFAULT_AUDIO_TYPE,
                                          role == Role::player ? JackPortIsOutput : JackPortIsInput, 0);
        }
        jack_set_process_callback(client, process, this);
        jack_set_xrun_callback(client, xrun, this);
        jack_activate(client);
    }

    ~TestClient()
    {
        if (client != nullptr)
            jack_client_close(client);
    }

    bool ready() const
    {
        return client != nullptr && ports[0] != nullptr && ports[1] != nullptr &&
               (role == Role::recorder || midi != nullptr);
    }
    juce::String portName(int channel) const { return jack_port_name(ports[channel]); }

    // The frame of the server's clock where the signal starts: the start of a cycle some cycles
    // ahead, so that the Standalone's blocks begin where the renderer's do.
    jack_nframes_t startSoon() const { return jack_last_frame_time(client) + 8 * period; }
    // Arms the client for a take from `frame` on; a recorder forgets its last take.
    void startAt(jack_nframes_t frame)
    {
        armed = false;
        done = false;
        recording.clear();
        start = frame;
        armed = true;
    }
    bool finished() const { return done; }
    // Cycles that the server reported not finished in time (a busy machine's), which spoil a take.
    int xruns() const { return xrunCount; }
    const juce::AudioBuffer<float>& recorded() const { return recording; }

private:
    static int process(jack_nframes_t frames, void* argument)
    {
        static_cast<TestClient*>(argument)->process(frames);
        return 0;
    }

    static int xrun(void* argument)
    {
        ++static_cast<TestClient*>(argument)->xrunCount;
        return 0;
    }

    void process(jack_nframes_t frames)
    {
        const auto cycleStart = jack_last_frame_time(client);
        if (midi != nullptr)
            jack_midi_clear_buffer(jack_port_get_buffer(midi, frames));
        float* buffers[2] = {static_cast<float*>(jack_port_get_buffer(ports[0], frames)),
                             static_cast<float*>(jack_port_get_buffer(ports[1], frames))};
        // Armed first: a start seen armed is the start set before arming.
        const bool on = armed.load();
        // The clock's difference as a signed count, so a start ahead reads as negative.
        const auto first = static_cast<std::int64_t>(static_cast<std::int32_t>(cycleStart - start.load()));
        const int length = signal.getNumSamples();
        for (int c = 0; c < 2; ++c)
            for (jack_nframes_t i = 0; i < frames; ++i)
            {
                const auto index = first + i;
                const bool inside = on && index >= 0 && index < length;
                if (role == Role::player)
                    buffers[c][i] = inside ? signal.getSample(c, (int)index) : 0.0f;
                else if (inside)
                    recording.setSample(c, (int)index, buffers[c][i]);
            }
        if (on && first + frames >= (std::int64_t)length)
            done = true;
    }

    const Role role;
    const juce::AudioBuffer<float>& signal;
    juce::AudioBuffer<float> recording;
    jack_client_t* client = nullptr;
    jack_port_t* ports[2] = {nullptr, nullptr};
    jack_port_t* midi = nullptr;
    std::atomic<jack_nframes_t> start{0};
    std::atomic<bool> armed{false}, done{false};
    std::atomic<int> xrunCount{0};
};

class StandaloneOnJack : public testing::Test
{
protected:
    void SetUp() override
    {
        if (juce::SystemStats::getEnvironmentVariable("DISPLAY", {}).isEmpty())
            GTEST_SKIP() << "needs a display (CTest runs it under xvfb-run)";
        work.createDirectory();
        // The machine has a sound card as well, so that JUCE finds ALSA devices: ALSA's null
        // device, listed as a card is, stands in for one.
        ASSERT_TRUE(home.path().getChildFile(".asoundrc").replaceWithText(R"(pcm.qodelay_test_card {
    type null
    hint { show on description "QoDelay test card" }
}
)"));
        // A server name of this run's own: no other test's or user's server is reached.
        setenv("JACK_DEFAULT_SERVER", ("qodelay-standalone-" + juce::String(getpid())).toRawUTF8(), 1);
        setenv("JACK_NO_AUDIO_RESERVATION", "1", 1);
        setenv("JACK_NO_START_SERVER", "1", 1);
        jack_set_error_function(quiet);
        jack_set_info_function(quiet);
    }

    void TearDown() override
    {
        app.reset();
        // A server ended by its own shutdown removes its shared-memory files from /dev/shm.
        if (jackd != nullptr && jackd->running())
            stopServer();
        jackd.reset();
        if (!HasFailure())
            work.deleteRecursively();
        else
            std::cout << "[ jack     ] the logs and renders are kept in " << work.getFullPathName() << "\n";
    }

    void startServer()
    {
        jackd =
            std::make_unique<Child>(juce::StringArray{"/usr/bin/jackd", "--no-realtime", "-d", "dummy", "-r",
                                                      juce::String(rate), "-p", juce::String(period)},
                                    work.getChildFile("jackd.log"));
        ASSERT_TRUE(jackd->started());
        for (int waited = 0; waited < 10000; waited += 50)
        {
            if (auto* probe = jack_client_open("qodelay-test-probe", JackNoStartServer, nullptr))
            {
                monitor = probe;
                jack_activate(monitor);
                return;
            }
            ASSERT_TRUE(jackd->running()) << jackd->log();
            usleep(50000);
        }
        FAIL() << "jackd did not start: " << jackd->log();
    }

    void stopServer()
    {
        if (monitor != nullptr)
            jack_client_close(monitor);
        monitor = nullptr;
        EXPECT_EQ(jackd->stop(SIGTERM), 0) << jackd->log();
    }

    void startApp()
    {
        ++starts;
        app = std::make_unique<Child>(juce::StringArray{QO_STANDALONE_PATH},
                                      work.getChildFile("standalone-" + juce::String(starts) + ".log"));
        ASSERT_TRUE(app->started());
    }

    // Asks the Standalone to quit as a desktop's session would (SIGINT: JUCE's quit), which
    // saves its settings.
    void quitApp()
    {
        ASSERT_EQ(app->stop(SIGINT), 0) << "the Standalone did not quit cleanly:\n" << app->log();
    }

    juce::StringArray portsOf(const char* client)
    {
        juce::StringArray names;
        const auto pattern = "^" + juce::String(client) + ":";
        if (const char** ports = jack_get_ports(monitor, pattern.toRawUTF8(), nullptr, 0))
        {
            for (int i = 0; ports[i] != nullptr; ++i)
                names.add(ports[i]);
            jack_free(ports);
        }
        return names;
    }

    bool connected(const juce::String& from, const juce::String& to)
    {
        auto* port = jack_port_by_name(monitor, from.toRawUTF8());
        return port != nullptr && jack_port_connected_to(port, to.toRawUTF8());
    }

    // Waits for the Standalone's four ports with the given connections: source of each input,
    // destination of each output.
    void expectAppWired(const juce::String& sourcePrefix, const juce::String& destinationPrefix)
    {
        const juce::StringArray ports{"QoDelay:in_1", "QoDelay:in_2", "QoDelay:out_1", "QoDelay:out_2"};
        const auto wired = [&]
        {
            return portsOf("QoDelay") == ports && connected("QoDelay:in_1", sourcePrefix + "1") &&
                   connected("QoDelay:in_2", sourcePrefix + "2") &&
                   connected("QoDelay:out_1", destinationPrefix + "1") &&
                   connected("QoDelay:out_2", destinationPrefix + "2");
        };
        for (int waited = 0; !wired() && waited < 15000; waited += 50)
        {
            ASSERT_TRUE(app->running()) << "the Standalone ended:\n" << app->log();
            usleep(50000);
        }
        if (!wired())
            FAIL() << "the Standalone's ports: " << portsOf("QoDelay").joinIntoString(", ") << "\nits log:\n"
                   << app->log();
    }

    // What the screen shows, for a reviewer to look at (the window's own test is elsewhere).
    static void saveScreenshot(const juce::String& name)
    {
        qo::test::X11Screen screen;
        if (!screen.isUsable())
            return;
        usleep(1000000);
        qo::test::saveShot(screen.grab(screen.bounds()), name);
    }

    juce::File settingsFile() const { return home.appData().getChildFile("QoDelay.settings"); }

    std::unique_ptr<juce::XmlElement> savedSetup() const
    {
        if (auto properties = juce::XmlDocument::parse(settingsFile()))
            for (auto* value : properties->getChildWithTagNameIterator("VALUE"))
                if (value->getStringAttribute("name") == "audioSetup")
                    if (auto* setup = value->getChildByName("DEVICESETUP"))
                        return std::make_unique<juce::XmlElement>(*setup);
        return nullptr;
    }

    // Changes one value of the settings JUCE's standalone keeps; the file is made if missing.
    void editSetting(const juce::String& name, const std::function<void(juce::XmlElement&)>& edit)
    {
        auto properties = juce::XmlDocument::parse(settingsFile());
        if (properties == nullptr)
            properties = std::make_unique<juce::XmlElement>("PROPERTIES");
        auto* entry = properties->getChildByAttribute("name", name);
        if (entry == nullptr)
        {
            entry = properties->createNewChildElement("VALUE");
            entry->setAttribute("name", name);
        }
        edit(*entry);
        settingsFile().getParentDirectory().createDirectory();
        ASSERT_TRUE(properties->writeTo(settingsFile()));
    }

    std::optional<juce::AudioBuffer<float>> render(const juce::AudioBuffer<float>& signal)
    {
        const auto input = work.getChildFile("input.wav");
        const auto output = work.getChildFile("render.wav");
        if (!qo::test::writeFloatWav(input, signal, rate, 0, 2))
            return std::nullopt;
        Child renderer({QO_RENDER_PATH, "--float", "--block", juce::String(period), input.getFullPathName(),
                        output.getFullPathName()},
                       work.getChildFile("render.log"));
        while (renderer.running())
            usleep(10000);
        return qo::test::readWav(output);
    }

    // Plays the signal from the player through what it is wired to and waits for the recording.
    // A take with an xrun lost audio to a busy machine, not to the plug-in: it is taken again,
    // at most three times, once its echoes have died away far below the bound (at the default
    // settings, 8 s is over twenty echoes, each about a third of the one before).
    void play(TestClient& player, TestClient& recorder)
    {
        for (int take = 1;; ++take)
        {
            const auto xruns = recorder.xruns();
            const auto start = player.startSoon();
            recorder.startAt(start);
            player.startAt(start);
            for (int waited = 0; !recorder.finished() && waited < 15000; waited += 10)
                usleep(10000);
            ASSERT_TRUE(recorder.finished()) << "the recorder got no whole recording";
            if (recorder.xruns() == xruns || take == 3)
                return;
            std::printf("[ jack     ] take %d had an xrun: taken again\n", take);
            sleep(8);
        }
    }

    qo::test::TempHome home;
    juce::File work = juce::File::createTempFile("qo-standalone-jack");
    std::unique_ptr<Child> jackd, app;
    jack_client_t* monitor = nullptr;
    int starts = 0;
};

TEST_F(StandaloneOnJack, FirstStartPlaysThroughJackAsTheRendererRenders)
{
    ASSERT_NO_FATAL_FAILURE(startServer());
    // The Standalone starts with its input muted against feedback (JUCE's guard); this user
    // unmuted it before and never chose a device.
    ASSERT_NO_FATAL_FAILURE(
        editSetting("shouldMuteInput", [](juce::XmlElement& value) { value.setAttribute("val", "0"); }));
    ASSERT_NO_FATAL_FAILURE(startApp());
    ASSERT_NO_FATAL_FAILURE(expectAppWired("system:capture_", "system:playback_"));
    saveScreenshot("first-start");

    const auto signal = qo::test::testSignal(signalLength, rate, signalPeak);
    TestClient player("qodelay-test-player", TestClient::Role::player, signal);
    TestClient recorder("qodelay-test-recorder", TestClient::Role::recorder, signal);
    ASSERT_TRUE(player.ready() && recorder.ready());
    for (int c = 0; c < 2; ++c)
    {
        const auto channel = juce::String(c + 1);
        ASSERT_EQ(
            jack_connect(monitor, player.portName(c).toRawUTF8(), ("QoDelay:in_" + channel).toRawUTF8()), 0);
        ASSERT_EQ(
            jack_connect(monitor, ("QoDelay:out_" + channel).toRawUTF8(), recorder.portName(c).toRawUTF8()),
            0);
    }
    ASSERT_NO_FATAL_FAILURE(play(player, recorder));
    const auto rendered = render(signal);
    ASSERT_TRUE(rendered) << work.getChildFile("render.log").loadFileAsString();
    ASSERT_EQ(rendered->getNumChannels(), 2);
    ASSERT_EQ(rendered->getNumSamples(), signalLength);

    const auto& recorded = recorder.recorded();
    for (int c = 0; c < 2; ++c)
    {
        int differing = 0, firstDiffering = -1;
        float largestDifference = 0.0f;
        for (int i = 0; i < signalLength; ++i)
        {
            const float difference = std::abs(recorded.getSample(c, i) - rendered->getSample(c, i));
            if (!(difference <= bound) && differing++ == 0)
                firstDiffering = i;
            largestDifference = std::max(largestDifference, difference);
        }
        EXPECT_EQ(differing, 0) << "channel " << c << ": " << differing << " frames differ by more than "
                                << bound << ", the first at frame " << firstDiffering << " (Standalone "
                                << recorded.getSample(c, juce::jmax(0, firstDiffering)) << ", renderer "
                                << rendered->getSample(c, juce::jmax(0, firstDiffering))
                                << "); largest difference " << largestDifference;
        std::cout << "[ jack     ] channel " << c << ": largest difference from qodelay-render "
                  << largestDifference << std::endl;
    }
    // It did process: the recording holds echoes, not just the dry signal.
    float wet = 0.0f;
    for (int i = 0; i < signalLength; ++i)
        wet = std::max(wet, std::abs(recorded.getSample(0, i) - (1.0f - mix) * signal.getSample(0, i)));
    EXPECT_GT(wet, 0.01f);

    ASSERT_NO_FATAL_FAILURE(quitApp());
    const auto setup = savedSetup();
    ASSERT_NE(setup, nullptr) << settingsFile().loadFileAsString();
    EXPECT_EQ(setup->getStringAttribute("deviceType"), "JACK");
    EXPECT_EQ(setup->getStringAttribute("audioInputDeviceName"), "system");
    EXPECT_EQ(setup->getStringAttribute("audioOutputDeviceName"), "system");

    // A device chosen in the settings, as their dialog saves it (the test's clients, which the
    // first start did not take), is opened again at the next start, with the player's audio
    // outputs alone as its inputs.
    setup->setAttribute("audioInputDeviceName", "qodelay-test-player");
    setup->setAttribute("audioOutputDeviceName", "qodelay-test-recorder");
    ASSERT_NO_FATAL_FAILURE(editSetting("audioSetup",
                                        [&](juce::XmlElement& value)
                                        {
                                            value.deleteAllChildElements();
                                            value.addChildElement(new juce::XmlElement(*setup));
                                        }));
    ASSERT_NO_FATAL_FAILURE(startApp());
    ASSERT_NO_FATAL_FAILURE(expectAppWired("qodelay-test-player:out_", "qodelay-test-recorder:in_"));
    EXPECT_FALSE(connected("QoDelay:out_1", "system:playback_1"));
    ASSERT_NO_FATAL_FAILURE(quitApp());
    ASSERT_NE(savedSetup(), nullptr);
    EXPECT_EQ(savedSetup()->getStringAttribute("audioOutputDeviceName"), "qodelay-test-recorder");
}

TEST_F(StandaloneOnJack, WithoutAServerItStartsAndTakesJackOnceOneRuns)
{
    // No server: JUCE's default device (ALSA's), and no JACK choice saved in the user's stead.
    ASSERT_NO_FATAL_FAILURE(startApp());
    usleep(2000000);
    ASSERT_TRUE(app->running()) << app->log();
    ASSERT_NO_FATAL_FAILURE(quitApp());
    ASSERT_TRUE(settingsFile().existsAsFile());
    EXPECT_EQ(savedSetup(), nullptr) << settingsFile().loadFileAsString();

    ASSERT_NO_FATAL_FAILURE(startServer());
    ASSERT_NO_FATAL_FAILURE(startApp());
    ASSERT_NO_FATAL_FAILURE(expectAppWired("system:capture_", "system:playback_"));
    ASSERT_NO_FATAL_FAILURE(quitApp());
    ASSERT_NE(savedSetup(), nullptr);
    EXPECT_EQ(savedSetup()->getStringAttribute("deviceType"), "JACK");

    // A start while the server is down falls back to the default device and keeps JACK for the
    // next.
    ASSERT_NO_FATAL_FAILURE(stopServer());
    ASSERT_NO_FATAL_FAILURE(startApp());
    usleep(2000000);
    ASSERT_TRUE(app->running()) << app->log();
    ASSERT_NO_FATAL_FAILURE(quitApp());
    ASSERT_NE(savedSetup(), nullptr);
    EXPECT_EQ(savedSetup()->getStringAttribute("deviceType"), "JACK");
    ASSERT_NO_FATAL_FAILURE(startServer());
    ASSERT_NO_FATAL_FAILURE(startApp());
    ASSERT_NO_FATAL_FAILURE(expectAppWired("system:capture_", "system:playback_"));
    ASSERT_NO_FATAL_FAILURE(quitApp());
}

} // namespace
