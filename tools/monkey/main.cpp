// The monkey: the built VST3's editor in a real window on an X display, hosted as a DAW hosts
// it, under random input from a seed. The pointer and keyboard go through XTest (clicks,
// drags, double-clicks, the wheel, Shift/Alt/Ctrl, keys, typed text, corner resizes, the
// settings menu, the preset panel's save and delete), while a host thread plays audio and
// automates every parameter, and the host loads valid and damaged states, steps presets and
// closes and reopens the editor. It reports the events sent and stops at the first finding: a
// parameter that is not finite or out of range, a preset file that is not whole, a message
// loop that stalls, the plug-in's freeze watchdog speaking; crashes and sanitizer reports end
// the process themselves. A last phase checks that undoing every gesture returns the state
// it started from.
//
//   qodelay-monkey [--seed N] [--minutes M]
//
// Runs in a HOME of its own, on a display with a window manager (see MonkeyTest.cmake).

#include "tests/support/MessageLoop.h"
#include "tests/support/TempHome.h"
#include "tests/support/X11Screen.h"
#include "tools/host/PluginHost.h"

#include <atomic>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <random>
#include <thread>
#include <vector>

using qo::test::pumpMessages;

namespace
{
constexpr double rate = 48000.0;
constexpr int block = 256;
constexpr int designWidth = 640, designHeight = 496;

struct Options
{
    juce::uint32 seed = 1;
    double minutes = 2.0;
};

bool parse(int argc, char** argv, Options& options)
{
    for (int i = 1; i < argc; ++i)
    {
        const juce::String arg(argv[i]);
        if (i + 1 < argc && arg == "--seed")
            options.seed = (juce::uint32)juce::String(argv[++i]).getLargeIntValue();
        else if (i + 1 < argc && arg == "--minutes")
            options.minutes = juce::String(argv[++i]).getDoubleValue();
        else
            return false;
    }
    return options.minutes > 0.0;
}

[[noreturn]] void finding(const juce::String& what, juce::uint32 seed)
{
    std::fprintf(stderr, "monkey: FINDING with seed %u: %s\n", seed, what.toRawUTF8());
    std::fflush(stderr);
    std::_Exit(1);
}

// Plays audio and automates every parameter from a thread of its own, as a host's engine
// does, in real time.
class HostThread
{
public:
    HostThread(juce::AudioPluginInstance& plugin, juce::uint32 seed)
        : instance(plugin), random(seed ^ 0x5eedu)
    {
        thread = std::thread([this] { run(); });
    }

    ~HostThread()
    {
        stop = true;
        thread.join();
    }

    std::atomic<bool> automating{true};
    std::atomic<long> blocks{0}, automations{0};

private:
    void run()
    {
        juce::AudioBuffer<float> buffer(2, block);
        juce::MidiBuffer midi;
        auto& parameters = instance.getParameters();
        std::uniform_real_distribution<float> unit(0.0f, 1.0f);
        double phase = 0.0;
        auto due = juce::Time::getMillisecondCounterHiRes();
        while (!stop)
        {
            if (automating && !parameters.isEmpty() && unit(random) < 0.3f)
            {
                auto* parameter = parameters[(int)(unit(random) * 0.999f * (float)parameters.size())];
                parameter->beginChangeGesture();
                parameter->setValueNotifyingHost(unit(random));
                parameter->endChangeGesture();
                ++automations;
            }
            for (int i = 0; i < block; ++i, phase += 440.0 / rate)
            {
                const auto s = (float)(0.3 * std::sin(juce::MathConstants<double>::twoPi * phase)) *
                               (std::fmod(phase, 440.0) < 100.0 ? 1.0f : 0.0f);
                buffer.setSample(0, i, s);
                buffer.setSample(1, i, s);
            }
            instance.processBlock(buffer, midi);
            ++blocks;
            due += 1000.0 * block / rate;
            const auto wait = due - juce::Time::getMillisecondCounterHiRes();
            if (wait > 0)
                std::this_thread::sleep_for(std::chrono::microseconds((long)(wait * 1000.0)));
            else
                due = juce::Time::getMillisecondCounterHiRes();
        }
    }

    juce::AudioPluginInstance& instance;
    std::mt19937 random;
    std::atomic<bool> stop{false};
    std::thread thread;
};

// Where the panel's controls sit, in the layout's units, read from the layout description the
// editor itself is built from, so that a control moved there is where the monkey aims.
class Layout
{
public:
    explicit Layout(const juce::File& file)
    {
        const auto json = juce::JSON::parse(file);
        const auto* size = json["design"].getArray();
        if (size == nullptr || size->size() != 2)
        {
            std::fprintf(stderr, "monkey: no design size in %s\n", file.getFullPathName().toRawUTF8());
            std::exit(2);
        }
        width = (float)(*size)[0];
        height = (float)(*size)[1];
        for (const auto& knob : *json["knobs"].getArray())
        {
            places[knob["id"].toString()] = point(knob["center"]);
            places[knob["id"].toString() + ".value"] = point(knob["value_center"]);
        }
        for (const auto& control : *json["switches"].getArray())
            places[control["id"].toString()] = centre(control["hit"]);
        for (const auto& item : *json["footer"]["items"].getArray())
            places[item["id"].toString()] = centre(item["hit"]);
        places["bypass"] = point(json["footer"]["power"]["center"]);
        for (const auto* button : {"prev", "next", "a", "b", "undo", "redo", "help", "settings"})
            places[button] = point(json["header"][button]["center"]);
        places["preset"] = centre(json["header"]["preset"]["hit"]);
        for (const auto& window : *json["windows"].getArray())
            places[window["id"].toString()] = centre(window["box"]);
    }

    // A named place; a name the layout lacks stops the run, since every later aim would miss.
    juce::Point<float> operator[](const juce::String& name) const
    {
        const auto found = places.find(name);
        if (found == places.end())
        {
            std::fprintf(stderr, "monkey: the layout has no place \"%s\"\n", name.toRawUTF8());
            std::exit(2);
        }
        return found->second;
    }

    float width = 0.0f, height = 0.0f;

private:
    static juce::Point<float> point(const juce::var& xy) { return {(float)xy[0], (float)xy[1]}; }
    static juce::Point<float> centre(const juce::var& box)
    {
        return {((float)box[0] + (float)box[2]) * 0.5f, ((float)box[1] + (float)box[3]) * 0.5f};
    }

    std::map<juce::String, juce::Point<float>> places;
};

class Monkey
{
public:
    Monkey(const Options& o, juce::AudioPluginInstance& plugin, qo::test::X11Screen& x,
           const juce::File& appData)
        : options(o), instance(plugin), screen(x), layout(juce::File(QO_LAYOUT_JSON)),
          presetFolder(appData.getChildFile("Qo Audio/QoDelay/Presets")),
          diagFolder(appData.getChildFile("Qo Audio/diag")), random(o.seed)
    {
    }

    void run()
    {
        openEditor();
        states.add(saveState());
        const auto end = juce::Time::getMillisecondCounterHiRes() + options.minutes * 60000.0 * 0.9;
        while (juce::Time::getMillisecondCounterHiRes() < end)
        {
            step();
            check();
        }
        undoPhase();
        closeEditor();
    }

    void report(double seconds, const HostThread& hostThread) const
    {
        long total = 0;
        for (const auto& [kind, count] : counts)
            total += count;
        std::printf(
            "monkey: seed %u, %.1f s, %ld events, %ld host automations, %ld audio blocks, no findings\n",
            options.seed, seconds, total, hostThread.automations.load(), hostThread.blocks.load());
        for (const auto& [kind, count] : counts)
            std::printf("  %-20s %ld\n", kind.toRawUTF8(), count);
        std::printf("  undoing every gesture of the last phase returned %d moved parameters to their start\n",
                    undoneParameters);
    }

    HostThread* host = nullptr;

private:
    int pick(int n) { return std::uniform_int_distribution<int>(0, n - 1)(random); }
    float unit() { return std::uniform_real_distribution<float>(0.0f, 1.0f)(random); }
    bool chance(float p) { return unit() < p; }

    juce::Rectangle<int> windowArea() const
    {
        auto* peer = editor != nullptr ? editor->getPeer() : nullptr;
        if (peer == nullptr || !editor->isShowing())
            return {};
        return juce::Rectangle<int>(editor->getWidth(), editor->getHeight())
            .withPosition(screen.originOf(peer->getNativeHandle()));
    }

    // A place of the layout on the screen.
    juce::Point<int> at(const juce::String& place) const
    {
        const auto area = windowArea();
        const auto p = layout[place];
        return area.getPosition() +
               juce::Point<int>(juce::roundToInt(p.x * (float)area.getWidth() / layout.width),
                                juce::roundToInt(p.y * (float)area.getHeight() / layout.height));
    }

    juce::Point<int> anywhere()
    {
        const auto area = windowArea().reduced(2);
        return {area.getX() + pick(std::max(1, area.getWidth())),
                area.getY() + pick(std::max(1, area.getHeight()))};
    }

    // A point on one of the controls, or anywhere; most input lands where it does something.
    juce::Point<int> target()
    {
        static const char* const places[]{
            "time",     "feedback", "tone", "time.value", "feedback.value", "tone.value", "sync",
            "pingpong", "bypass",   "mix",  "prev",       "next",           "preset",     "a",
            "b",        "undo",     "redo", "help",       "meters",         "taps"};
        if (chance(0.3f))
            return anywhere();
        return at(places[pick((int)std::size(places))]) + juce::Point<int>(pick(9) - 4, pick(9) - 4);
    }

    void count(const char* kind) { ++counts[kind]; }

    void pump(int ms)
    {
        const auto start = juce::Time::getMillisecondCounterHiRes();
        pumpMessages(ms);
        // One turn of the loop that takes many seconds (under the sanitizers, see main) is a stall
        // a user sees.
        if (juce::Time::getMillisecondCounterHiRes() - start > ms + 20000.0)
            finding("the message loop stalled for " +
                        juce::String(juce::Time::getMillisecondCounterHiRes() - start - ms, 0) + " ms",
                    options.seed);
    }

    void withModifiers(const std::function<void()>& action)
    {
        static const char* names[]{"Shift_L", "Alt_L", "Control_L"};
        std::vector<const char*> held;
        for (const auto* name : names)
            if (chance(0.12f))
                held.push_back(name);
        for (const auto* name : held)
            screen.keyDown(name);
        action();
        for (const auto* name : held)
            screen.keyUp(name);
    }

    void click(juce::Point<int> where, int clicks = 1)
    {
        screen.moveTo(where);
        pump(20 + pick(60));
        for (int i = 0; i < clicks; ++i)
        {
            screen.press();
            pump(10 + pick(40));
            screen.release();
            pump(10 + pick(60));
        }
    }

    void drag(juce::Point<int> from, juce::Point<int> by)
    {
        screen.moveTo(from);
        pump(30);
        screen.press();
        pump(30);
        const int steps = 2 + pick(12);
        for (int i = 1; i <= steps; ++i)
        {
            screen.moveTo(from + juce::Point<int>(by.x * i / steps, by.y * i / steps));
            pump(10 + pick(20));
        }
        screen.release();
        pump(60);
    }

    void step()
    {
        if (editor == nullptr)
            openEditor();
        switch (pick(20))
        {
        case 0:
        case 1:
        case 2:
            withModifiers([&] { click(target()); });
            count("click");
            break;
        case 3:
        case 4:
        case 5:
            withModifiers([&] { drag(target(), {pick(121) - 60, pick(241) - 120}); });
            count("drag");
            break;
        case 6:
            withModifiers([&] { click(target(), 2); });
            count("double-click");
            break;
        case 7:
        {
            screen.moveTo(target());
            pump(20);
            const int button = chance(0.5f) ? 4 : 5;
            for (int i = pick(6); i >= 0; --i)
            {
                screen.press(button);
                screen.release(button);
                pump(15);
            }
            count("wheel");
            break;
        }
        case 8:
        {
            static const char* keys[]{"Tab",   "Return", "Escape", "Up",  "Down",   "Left",      "Right",
                                      "Prior", "Next",   "Home",   "End", "Delete", "BackSpace", "space"};
            withModifiers(
                [&]
                {
                    const auto* key = keys[pick((int)std::size(keys))];
                    screen.keyDown(key);
                    screen.keyUp(key);
                });
            pump(60);
            count("key");
            break;
        }
        case 9:
        {
            static const juce::String alphabet("0123456789abcxyzKMS ,.-");
            juce::String text;
            for (int i = 1 + pick(8); i > 0; --i)
                text += alphabet[pick(alphabet.length())];
            screen.type(text);
            pump(60);
            count("typed text");
            break;
        }
        case 10:
            resize();
            break;
        case 11:
            settingsMenu();
            break;
        case 12:
        case 13:
            presetPanel();
            break;
        case 14:
            loadState();
            break;
        case 15:
            click(at(chance(0.5f) ? "prev" : "next"));
            count("preset step");
            break;
        case 16:
            if (chance(0.3f))
            {
                closeEditor();
                pump(50 + pick(300));
                openEditor();
                count("editor reopened");
            }
            break;
        case 17:
            keyAfterClick();
            break;
        default:
            if (chance(0.2f) && states.size() < 20)
                states.add(saveState());
            pump(20 + pick(200));
            break;
        }
    }

    // After a plain click on a knob the next key press reaches that knob, whatever was clicked,
    // dragged or typed into before: End or Home takes it to an end of its range and moves no
    // other knob. The automation rests meanwhile.
    void keyAfterClick()
    {
        // The knobs' places and their parameters' names.
        static const std::vector<std::pair<const char*, const char*>> knobs{
            {"time", "Time"}, {"feedback", "Feedback"}, {"tone", "Tone"}};
        host->automating = false;
        // A menu still open closes, and a value's field that a click before still opens (after
        // the double-click time) opens first.
        screen.keyDown("Escape");
        screen.keyUp("Escape");
        pump(600);
        const auto& [place, name] = knobs[(size_t)pick((int)knobs.size())];
        click(at(place));
        pump(300);
        auto* clicked = parameterNamed(name);
        const bool toEnd = clicked->getValue() < 0.5f;
        const auto wanted = clicked->getText(toEnd ? 1.0f : 0.0f, 64);
        std::vector<juce::String> before;
        for (const auto& knob : knobs)
            before.push_back(parameterNamed(knob.second)->getCurrentValueAsText());
        const auto* key = toEnd ? "End" : "Home";
        screen.keyDown(key);
        screen.keyUp(key);
        for (int waited = 0; waited < 3000 && clicked->getCurrentValueAsText() != wanted; waited += 50)
            pump(50);
        if (clicked->getCurrentValueAsText() != wanted)
            finding(juce::String("after a click on the ") + name + " knob, " + key + " left it at " +
                        clicked->getCurrentValueAsText() + ", not " + wanted,
                    options.seed);
        for (size_t i = 0; i < knobs.size(); ++i)
            if (knobs[i].second != name &&
                parameterNamed(knobs[i].second)->getCurrentValueAsText() != before[i])
                finding(juce::String("after a click on the ") + name + " knob, " + key + " moved " +
                            knobs[i].second,
                        options.seed);
        host->automating = true;
        count("key after a click");
    }

    juce::AudioProcessorParameter* parameterNamed(const char* name) const
    {
        for (auto* parameter : instance.getParameters())
            if (parameter->getName(64) == name)
                return parameter;
        finding(juce::String("no parameter ") + name, options.seed);
    }

    void resize()
    {
        const auto area = windowArea();
        const auto scale = 0.75f + unit() * 1.25f;
        const auto from = area.getBottomRight() - juce::Point<int>(6, 6);
        const juce::Point<int> to(area.getX() + juce::roundToInt((float)designWidth * scale) - 6,
                                  area.getY() + juce::roundToInt((float)designHeight * scale) - 6);
        drag(from, to - from);
        pump(200);
        count("corner resize");
    }

    void settingsMenu()
    {
        click(at("settings"));
        pump(300);
        if (chance(0.6f))
        {
            // Somewhere over the menu, which opens beside the settings button.
            const auto button = at("settings");
            click(button + juce::Point<int>(pick(241) - 200, 10 + pick(400)));
        }
        else
        {
            screen.keyDown("Escape");
            screen.keyUp("Escape");
        }
        pump(200);
        count("settings menu");
    }

    void presetPanel()
    {
        click(at("preset"));
        pump(300);
        // The panel at (175, 62, 290, 260) of the editor's 640 × 496.
        const auto area = windowArea();
        const auto scale = (float)area.getWidth() / (float)designWidth;
        const auto inPanel = [&](int x, int y)
        {
            return area.getPosition() + juce::Point<int>(juce::roundToInt((175.0f + (float)x) * scale),
                                                         juce::roundToInt((62.0f + (float)y) * scale));
        };
        switch (pick(3))
        {
        case 0:
        {
            click(inPanel(79, 235));
            screen.keyDown("Control_L");
            screen.type("a");
            screen.keyUp("Control_L");
            static const char* names[]{"Mine", "Take 2", "x", "Default", "Zz", " Dub "};
            screen.type(names[pick((int)std::size(names))]);
            click(inPanel(184, 235));
            count("preset save");
            break;
        }
        case 1:
            click(inPanel(20 + pick(250), 12 + pick(190)));
            click(inPanel(250, 235));
            count("preset delete");
            break;
        default:
            click(inPanel(20 + pick(250), 12 + pick(190)));
            count("preset chosen");
            break;
        }
        pump(200);
    }

    juce::MemoryBlock saveState()
    {
        juce::MemoryBlock state;
        instance.getStateInformation(state);
        return state;
    }

    void loadState()
    {
        auto state = states[pick(states.size())];
        if (chance(0.4f) && state.getSize() > 0)
        {
            state = damaged(state);
            count("damaged state");
        }
        else
        {
            count("valid state");
        }
        instance.setStateInformation(state.getData(), (int)state.getSize());
        pump(50);
    }

    // The state with what the plug-in is handed damaged: JUCE's VST3 hosting wraps the plug-in's
    // state as base64 in a document of its own, and damage to that wrapping would only reach
    // JUCE's host, whose reader asserts on it.
    juce::MemoryBlock damaged(const juce::MemoryBlock& state)
    {
        auto wrapping = juce::AudioProcessor::getXmlFromBinary(state.getData(), (int)state.getSize());
        auto* component = wrapping != nullptr ? wrapping->getChildByName("IComponent") : nullptr;
        juce::MemoryBlock plugInState;
        if (component == nullptr || !plugInState.fromBase64Encoding(component->getAllSubText()) ||
            plugInState.getSize() == 0)
            return state;

        auto* bytes = static_cast<juce::uint8*>(plugInState.getData());
        switch (pick(3))
        {
        case 0:
            plugInState.setSize((size_t)pick((int)plugInState.getSize()));
            break;
        case 1:
            for (int i = 1 + pick(8); i > 0; --i)
                bytes[pick((int)plugInState.getSize())] = (juce::uint8)pick(256);
            break;
        default:
            for (size_t i = 0; i < plugInState.getSize(); ++i)
                bytes[i] = (juce::uint8)pick(256);
            break;
        }
        component->deleteAllTextElements();
        component->addTextElement(plugInState.toBase64Encoding());
        juce::MemoryBlock result;
        juce::AudioProcessor::copyXmlToBinary(*wrapping, result);
        return result;
    }

    void openEditor()
    {
        editor.reset(instance.createEditorIfNeeded());
        if (editor == nullptr)
            finding("no editor", options.seed);
        editor->setTopLeftPosition(40, 40);
        editor->addToDesktop(juce::ComponentPeer::windowAppearsOnTaskbar);
        editor->setVisible(true);
        if (!qo::test::pumpUntil([&] { return !windowArea().isEmpty(); }))
            finding("the editor's window never showed", options.seed);
        pump(300);
    }

    void closeEditor() { editor.reset(); }

    void check()
    {
        for (auto* parameter : instance.getParameters())
        {
            const auto value = parameter->getValue();
            if (!std::isfinite(value) || value < 0.0f || value > 1.0f)
                finding("parameter " + parameter->getName(50) + " holds " + juce::String(value),
                        options.seed);
        }
        for (const auto& file : presetFolder.findChildFiles(juce::File::findFiles, false, "*.qopreset"))
        {
            // The plug-in's own message thread saves and deletes: a file gone meanwhile is absent,
            // which is allowed, so only one that stays unreadable is a finding.
            if (juce::parseXML(file.loadFileAsString()) != nullptr || !file.existsAsFile())
                continue;
            juce::Thread::sleep(200);
            const auto text = file.loadFileAsString();
            if (juce::parseXML(text) != nullptr || !file.existsAsFile())
                continue;
            finding("preset file " + file.getFullPathName() + " is not whole (" +
                        juce::String(file.getSize()) + " bytes: \"" + text.substring(0, 120) + "\")",
                    options.seed);
        }
        for (const auto& log : diagFolder.findChildFiles(juce::File::findFiles, false, "*"))
            if (log.loadFileAsString().contains("FREEZE"))
                finding("the freeze watchdog spoke: " + log.getFullPathName(), options.seed);
    }

    // Undoing every gesture returns the state the gestures started from. A state load starts
    // the phase with an empty history; the host's automation rests meanwhile.
    void undoPhase()
    {
        // The automation rests; what it queued last reaches the plug-in with the next blocks.
        host->automating = false;
        pump(500);
        closeEditor();
        instance.setStateInformation(states[0].getData(), (int)states[0].getSize());
        openEditor();
        pump(300);
        // Compared as the parameters show themselves: a host keeps the raw value it last sent
        // (0.9 for a switch), where the plug-in answers with the value it snapped it to.
        std::vector<juce::String> start;
        for (auto* parameter : instance.getParameters())
            start.push_back(parameter->getCurrentValueAsText());

        static const char* const knobs[]{"time", "feedback", "tone"};
        int gestures = 0;
        for (int i = 0; i < 12; ++i, ++gestures)
        {
            if (chance(0.25f))
                click(at("pingpong"));
            else
            {
                drag(at(knobs[pick((int)std::size(knobs))]), {0, pick(121) - 60});
            }
            count("undo-phase gesture");
        }
        std::vector<juce::String> moved;
        for (auto* parameter : instance.getParameters())
            moved.push_back(parameter->getCurrentValueAsText());
        for (int i = 0; i < gestures + 4; ++i)
        {
            click(at("undo"));
            pump(100);
            count("undo click");
        }
        pump(300);
        for (int i = 0; i < instance.getParameters().size(); ++i)
            if (moved[(size_t)i] != start[(size_t)i])
                ++undoneParameters;
        for (int i = 0; i < instance.getParameters().size(); ++i)
        {
            auto* parameter = instance.getParameters()[i];
            if (parameter->getCurrentValueAsText() != start[(size_t)i])
                finding("after undoing every gesture " + parameter->getName(50) + " is " +
                            parameter->getCurrentValueAsText() + ", not " + start[(size_t)i] +
                            " as it started",
                        options.seed);
        }
    }

    const Options options;
    juce::AudioPluginInstance& instance;
    qo::test::X11Screen& screen;
    const Layout layout;
    const juce::File presetFolder, diagFolder;
    std::mt19937 random;
    std::unique_ptr<juce::AudioProcessorEditor> editor;
    juce::Array<juce::MemoryBlock> states;
    std::map<juce::String, long> counts;
    int undoneParameters = 0;
};
} // namespace

int main(int argc, char** argv)
{
    Options options;
    if (!parse(argc, argv, options))
    {
        std::fprintf(stderr, "usage: qodelay-monkey [--seed N] [--minutes M]\n");
        return 2;
    }
    juce::ScopedJuceInitialiser_GUI juce;
    qo::test::TempHome home;
    qo::test::X11Screen screen;
    if (!screen.isUsable())
    {
        std::fprintf(stderr, "monkey: needs an X display with XTest\n");
        return 2;
    }
    // The pointer starts off every window.
    screen.moveTo(screen.bounds().getBottomRight() - juce::Point<int>(2, 2));

    // A watchdog of the test's own: the message loop must keep turning. Under the sanitizers
    // (where CTest runs the monkey) painting is many times slower, and on a busy 2-core machine
    // the posted messages, the timers' among them, can fall tens of seconds behind while the loop
    // keeps turning and catches up; a deadlock never does, so only a minute and a half counts.
    std::atomic<juce::uint32> beat{juce::Time::getMillisecondCounter()};
    std::atomic<bool> done{false};
    std::thread watchdog(
        [&]
        {
            while (!done)
            {
                std::this_thread::sleep_for(std::chrono::milliseconds(500));
                if (juce::Time::getMillisecondCounter() - beat.load() > 90000)
                    finding("the message thread hangs", options.seed);
            }
        });
    struct Beat : juce::Timer
    {
        explicit Beat(std::atomic<juce::uint32>& b) : value(b) { startTimer(250); }
        void timerCallback() override { value = juce::Time::getMillisecondCounter(); }
        std::atomic<juce::uint32>& value;
    } beatTimer(beat);

    const auto started = juce::Time::getMillisecondCounterHiRes();
    {
        qo::tools::host::PluginHost pluginHost;
        juce::String error;
        auto instance = pluginHost.loadVst3(juce::File(QO_VST3_BUNDLE), rate, block, error);
        if (instance == nullptr)
        {
            std::fprintf(stderr, "monkey: %s\n", error.toRawUTF8());
            return 2;
        }
        instance->prepareToPlay(rate, block);
        Monkey monkey(options, *instance, screen, home.appData());
        {
            HostThread hostThread(*instance, options.seed);
            monkey.host = &hostThread;
            monkey.run();
            monkey.report((juce::Time::getMillisecondCounterHiRes() - started) / 1000.0, hostThread);
        }
        instance->releaseResources();
    }
    done = true;
    watchdog.join();
    return 0;
}
