// The built LV2's editor in JUCE's LV2 hosting, in a real window, with noise playing: what the
// user does in the editor reaches the host as the host's own parameter changes and gestures,
// and the power button and the host's bypass are one switch, which the audio follows.

#include "tests/integration/EditorWindow.h"

#include <random>
#include <string>
#include <vector>

using namespace qo::test::window;
using qo::test::parameterNamed;
using qo::test::pumpMessages;
using qo::test::pumpUntil;

namespace
{
// What the host hears of its parameters: "begin Time", "value Time", "end Time".
class HostRecord : public juce::AudioProcessorListener
{
public:
    explicit HostRecord(juce::AudioProcessor& processor) : host(processor) {}

    std::vector<std::string> events;

private:
    std::string name(int index) const { return host.getParameters()[index]->getName(100).toStdString(); }

    void audioProcessorParameterChanged(juce::AudioProcessor*, int index, float) override
    {
        // Consecutive changes of one parameter are one entry, as a host's undo step is.
        if (const auto entry = "value " + name(index); events.empty() || events.back() != entry)
            events.push_back(entry);
    }
    void audioProcessorParameterChangeGestureBegin(juce::AudioProcessor*, int index) override
    {
        events.push_back("begin " + name(index));
    }
    void audioProcessorParameterChangeGestureEnd(juce::AudioProcessor*, int index) override
    {
        events.push_back("end " + name(index));
    }
    void audioProcessorChanged(juce::AudioProcessor*, const ChangeDetails&) override {}

    juce::AudioProcessor& host;
};

class EditorLv2Window : public EditorWindow
{
protected:
    void SetUp() override
    {
        EditorWindow::SetUp();
        juce::String error;
        instance =
            host.loadLv2(juce::File(QO_LV2_BUNDLE).getParentDirectory(), QO_LV2_URI, rate, block, error);
        ASSERT_NE(instance, nullptr) << error;
        instance->prepareToPlay(rate, block);
        record = std::make_unique<HostRecord>(*instance);
        instance->addListener(record.get());
        editor = open(*instance);
        ASSERT_NE(editor, nullptr);
        area = windowArea(*editor);
        ASSERT_FALSE(area.isEmpty());
        pumpMessages(300);
    }

    void TearDown() override
    {
        parkPointer();
        editor.reset();
        if (instance != nullptr)
        {
            instance->removeListener(record.get());
            instance->releaseResources();
        }
        instance.reset();
    }

    juce::Point<int> at(float x, float y) const { return area.getPosition() + toWindow(x, y, area); }

    // Plays blocks of stereo noise for about `ms` milliseconds, letting the messages of the
    // editor and the plug-in's UI run between them; answers the largest difference between the
    // output and the input in the last block.
    float play(int ms)
    {
        juce::AudioBuffer<float> buffer(2, block), input(2, block);
        juce::MidiBuffer midi;
        float difference = 0.0f;
        for (int done = 0; done * 1000 < ms * (int)rate; done += block)
        {
            for (int c = 0; c < 2; ++c)
                for (int i = 0; i < block; ++i)
                    input.setSample(c, i, noise(random));
            buffer.makeCopyOf(input);
            instance->processBlock(buffer, midi);
            difference = 0.0f;
            for (int c = 0; c < 2; ++c)
                for (int i = 0; i < block; ++i)
                    difference =
                        std::max(difference, std::abs(buffer.getSample(c, i) - input.getSample(c, i)));
            pumpMessages(5);
        }
        return difference;
    }

    // The audio plays on through the drag.
    void dragBy(juce::Point<int> from, juce::Point<int> by)
    {
        screen.drag(
            from, by, [this](int ms) { play(ms); }, 100);
    }

    // A parameter's value in its port's units: JUCE's LV2 hosting spreads the port's range
    // evenly over the normalised one.
    float plain(const char* name, float minimum, float maximum)
    {
        return minimum + parameterNamed(*instance, name)->getValue() * (maximum - minimum);
    }

    std::unique_ptr<juce::AudioPluginInstance> instance;
    std::unique_ptr<HostRecord> record;
    std::unique_ptr<juce::AudioProcessorEditor> editor;
    juce::Rectangle<int> area;
    std::mt19937 random{11};
    std::uniform_real_distribution<float> noise{-0.5f, 0.5f};
};
} // namespace

// The host shows the plug-in's values from the start; a knob drag is a gesture of the host's
// parameter that ends at the value the plug-in took, and undo in the editor is one more change
// the host hears of.
TEST_F(EditorLv2Window, EditorEditsAreTheHostsParameterChangesAndGestures)
{
    EXPECT_NEAR(plain("Time", 1, 2000), 350.0f, 0.01f);
    EXPECT_NEAR(plain("Feedback", 0, 95), 35.0f, 0.01f);
    play(100);
    record->events.clear();

    dragBy(at(timeX, knobY), {0, -85});
    const auto dragged = plain("Time", 1, 2000);
    EXPECT_GT(dragged, 500.0f);
    const std::vector<std::string> gesture{"begin Time", "value Time", "end Time"};
    EXPECT_EQ(record->events, gesture);

    record->events.clear();
    click(*editor, toWindow(626, 32, area)); // undo
    parkPointer();
    EXPECT_TRUE(pumpUntil([&] { return play(10), std::abs(plain("Time", 1, 2000) - 350.0f) < 0.01f; }))
        << plain("Time", 1, 2000);
    EXPECT_EQ(record->events, std::vector<std::string>{"value Time"});
}

// The power button bypasses in the host (its Bypass goes on and the audio comes through as it
// went in, after the 30 ms fade), and the host's Bypass shows in the editor and turns the
// effect back on.
TEST_F(EditorLv2Window, PowerButtonAndHostBypassAreOneSwitch)
{
    auto* bypass = instance->getBypassParameter();
    ASSERT_NE(bypass, nullptr);
    EXPECT_GT(play(100), 0.05f);
    ASSERT_LT(bypass->getValue(), 0.5f);

    click(*editor, toWindow(42, 584, area));
    parkPointer();
    EXPECT_TRUE(pumpUntil([&] { return play(10), bypass->getValue() > 0.5f; }))
        << "the host's Bypass stays off";
    play(40);
    EXPECT_EQ(play(10), 0.0f) << "bypassed, yet the audio is processed";
    auto shot = grabWindowUntil(*editor, [](const juce::Image& s)
                                { return (bool)showsBox(s, powerBox, false, true); });
    saveShot(shot, "lv2-power-clicked");
    EXPECT_TRUE(showsBox(shot, powerBox, false, true));

    bypass->setValueNotifyingHost(0.0f);
    EXPECT_GT(play(60), 0.05f);
    shot = grabWindowUntil(*editor,
                           [&](const juce::Image& s) { return play(10), (bool)showsBox(s, powerBox, true); });
    saveShot(shot, "lv2-host-bypass-off");
    EXPECT_TRUE(showsBox(shot, powerBox, true));

    click(*editor, toWindow(42, 584, area));
    parkPointer();
    EXPECT_TRUE(pumpUntil([&] { return play(10), bypass->getValue() > 0.5f; }));
    click(*editor, toWindow(42, 584, area));
    parkPointer();
    EXPECT_TRUE(pumpUntil([&] { return play(10), bypass->getValue() < 0.5f; }));
    EXPECT_GT(play(60), 0.05f);
}

// A preset loaded in the editor and an A/B switch reach the host's parameters too.
TEST_F(EditorLv2Window, EditorPresetsAndABSwitchesAreTheHostsChanges)
{
    play(100);
    const auto hostShows = [&](float timeMs, float feedbackPercent)
    {
        return std::abs(plain("Time", 1, 2000) - timeMs) < 0.01f &&
               std::abs(plain("Feedback", 0, 95) - feedbackPercent) < 0.01f;
    };
    const auto hostState = [&]
    {
        return std::to_string(plain("Time", 1, 2000)) + " ms, " + std::to_string(plain("Feedback", 0, 95)) +
               " %";
    };

    // "Guitar - Dub Tape" is the tenth preset.
    stepPresetsUntil(
        *editor, hostState, [&] { return hostShows(460.0f, 68.0f); },
        [&](const std::function<bool()>& done, int timeoutMs)
        { return pumpUntil([&] { return play(10), done(); }, timeoutMs); });
    parkPointer();
    EXPECT_TRUE(pumpUntil([&] { return play(10), hostShows(460.0f, 68.0f); })) << hostState();
    EXPECT_NEAR(plain("Tone", 500, 20000), 2500.0f, 0.01f);
    EXPECT_NEAR(plain("Mix", 0, 100), 35.0f, 0.01f);

    // B keeps the settings at first; the host moves mix there; A takes the host back to 35 %,
    // and B to the host's 60 % again.
    click(*editor, toWindow(579, 31, area));
    parkPointer();
    const auto& slotB = stateBoxes[3];
    EXPECT_TRUE(showsBox(
        grabWindowUntil(*editor, [&](const juce::Image& s) { return (bool)showsBox(s, slotB, true); }), slotB,
        true))
        << "B is not the slot in use";
    parameterNamed(*instance, "Mix")->setValueNotifyingHost(0.6f);
    play(50);
    click(*editor, toWindow(551, 31, area));
    EXPECT_TRUE(pumpUntil([&] { return play(10), std::abs(plain("Mix", 0, 100) - 35.0f) < 0.01f; }))
        << plain("Mix", 0, 100);
    click(*editor, toWindow(579, 31, area));
    parkPointer();
    EXPECT_TRUE(pumpUntil([&] { return play(10), std::abs(plain("Mix", 0, 100) - 60.0f) < 0.01f; }))
        << plain("Mix", 0, 100);
}
