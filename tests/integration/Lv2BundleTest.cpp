// The built LV2 bundle as LV2 hosts read it, through lilv (the library they read it with),
// held against the product in-process: the parameters' control ports with their ranges and
// scale points, the maker, the factory presets with the values they leave behind, the host's
// enable switch as the one bypass, and states that come back damaged.

#include "plugins/qodelay/FactoryPresets.h"
#include "plugins/qodelay/Processor.h"
#include "tools/host/BareLv2Host.h"

#include <lilv/lilv.h>
// The LV2 SDK that JUCE bundles comes first on the include path and is not a system header; its
// sequence loop macro declares its variable in parentheses wherever this file uses it, and its
// inline helpers cast byte pointers to atoms and use 0 for null, which clang reports.
#pragma GCC diagnostic ignored "-Wparentheses"
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wcast-align"
#pragma GCC diagnostic ignored "-Wzero-as-null-pointer-constant"
#include <lv2/atom/util.h>
#pragma GCC diagnostic pop
#include <lv2/patch/patch.h>
#include <lv2/presets/presets.h>
#include <lv2/state/state.h>
#include <lv2/units/units.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstring>
#include <map>
#include <random>
#include <string>
#include <utility>
#include <vector>

namespace
{
const std::string pluginUri = JucePlugin_LV2URI;

std::string text(const LilvNode* node)
{
    return node != nullptr ? lilv_node_as_string(node) : "";
}

// Every parameter's value in a state saved by the processor, by parameter ID.
std::map<std::string, std::string> parameterValues(const juce::MemoryBlock& state)
{
    std::map<std::string, std::string> values;
    const auto tree = juce::ValueTree::readFromData(state.getData(), state.getSize());
    for (const auto& child : tree)
        if (child.hasProperty("id"))
            values[child["id"].toString().toStdString()] = child["value"].toString().toStdString();
    return values;
}

// Every parameter's value in the state the plug-in saves for its host (its processor state, in
// base 64), by parameter ID.
std::map<std::string, std::string> savedParameterValues(LilvInstance* instance,
                                                        qo::tools::host::Lv2HostFeatures& features)
{
    const auto* stateInterface = static_cast<const LV2_State_Interface*>(
        lilv_instance_get_extension_data(instance, LV2_STATE__interface));
    struct Saved
    {
        LV2_URID key;
        juce::MemoryBlock state;
    } saved{features.uridMap().map((pluginUri + ":StateString").c_str()), {}};
    stateInterface->save(
        lilv_instance_get_handle(instance),
        [](LV2_State_Handle handle, uint32_t key, const void* value, size_t size, uint32_t, uint32_t)
        {
            auto* into = static_cast<Saved*>(handle);
            if (key == into->key)
                into->state.fromBase64Encoding(
                    juce::String::fromUTF8(static_cast<const char*>(value), (int)size - 1));
            return LV2_STATE_SUCCESS;
        },
        &saved, LV2_STATE_IS_POD | LV2_STATE_IS_PORTABLE, features.get());
    return parameterValues(saved.state);
}

class Lv2Bundle : public testing::Test
{
protected:
    void SetUp() override
    {
        LilvNode* bundle = lilv_new_file_uri(world, nullptr, (std::string(QO_LV2_BUNDLE) + "/").c_str());
        lilv_world_load_bundle(world, bundle);
        lilv_node_free(bundle);
        LilvNode* uri = lilv_new_uri(world, pluginUri.c_str());
        plugin = lilv_plugins_get_by_uri(lilv_world_get_all_plugins(world), uri);
        lilv_node_free(uri);
        ASSERT_NE(plugin, nullptr) << pluginUri << " in " << QO_LV2_BUNDLE;
    }

    void TearDown() override
    {
        for (auto* node : nodes)
            lilv_node_free(node);
        lilv_world_free(world);
    }

    const LilvNode* uri(const char* text)
    {
        nodes.push_back(lilv_new_uri(world, text));
        return nodes.back();
    }

    // The one object of a statement, or an empty text.
    std::string objectOf(const LilvNode* subject, const char* predicate)
    {
        LilvNode* object = lilv_world_get(world, subject, uri(predicate), nullptr);
        const auto result = text(object);
        lilv_node_free(object);
        return result;
    }

    // The bundle's presets as (URI, label), ordered by URI, as hosts that sort them list them.
    std::vector<std::pair<std::string, std::string>> presets()
    {
        std::vector<std::pair<std::string, std::string>> result;
        LilvNodes* related = lilv_plugin_get_related(plugin, uri(LV2_PRESETS__Preset));
        LILV_FOREACH(nodes, i, related)
        {
            const LilvNode* preset = lilv_nodes_get(related, i);
            lilv_world_load_resource(world, preset);
            result.emplace_back(text(preset), objectOf(preset, LILV_NS_RDFS "label"));
        }
        lilv_nodes_free(related);
        std::sort(result.begin(), result.end());
        return result;
    }

    LilvWorld* world = lilv_world_new();
    const LilvPlugin* plugin = nullptr;
    std::vector<LilvNode*> nodes;
};
// One instance of the bundle's plug-in as an LV2 host runs it: every port connected, blocks of
// stereo noise in, the control ports' values the host's own, states saved and restored through
// lilv with the host's URID map.
class HostedLv2
{
public:
    static constexpr uint32_t frames = 480; // 10 ms at 48 kHz

    HostedLv2(LilvWorld* lilvWorld, const LilvPlugin* lilvPlugin) : world(lilvWorld), plugin(lilvPlugin)
    {
        const auto numPorts = lilv_plugin_get_num_ports(plugin);
        controls.resize(numPorts);
        lilv_plugin_get_port_ranges_float(plugin, nullptr, nullptr, controls.data());
        instance = lilv_plugin_instantiate(plugin, 48000.0, features.get());
        if (instance == nullptr)
            return;
        LilvNode* audioClass = lilv_new_uri(world, LV2_CORE__AudioPort);
        LilvNode* atomClass = lilv_new_uri(world, LV2_ATOM__AtomPort);
        LilvNode* inputClass = lilv_new_uri(world, LV2_CORE__InputPort);
        for (uint32_t i = 0; i < numPorts; ++i)
        {
            const LilvPort* port = lilv_plugin_get_port_by_index(plugin, i);
            const bool input = lilv_port_is_a(plugin, port, inputClass);
            if (lilv_port_is_a(plugin, port, audioClass))
                lilv_instance_connect_port(instance, i,
                                           (input ? inputs : outputs)[(size_t)audioPorts[input]++].data());
            else if (lilv_port_is_a(plugin, port, atomClass))
                lilv_instance_connect_port(instance, i,
                                           input ? (void*)&inputEvents : (void*)outputEvents.data());
            else
                lilv_instance_connect_port(instance, i, &controls[i]);
        }
        lilv_node_free(audioClass);
        lilv_node_free(atomClass);
        lilv_node_free(inputClass);
        lilv_instance_activate(instance);
    }

    ~HostedLv2()
    {
        if (instance == nullptr)
            return;
        lilv_instance_deactivate(instance);
        lilv_instance_free(instance);
    }

    HostedLv2(const HostedLv2&) = delete;
    HostedLv2& operator=(const HostedLv2&) = delete;

    bool isLoaded() const { return instance != nullptr; }

    // Sets a control port, as the host's own control or its automation does.
    void set(const char* symbol, float value)
    {
        LilvNode* node = lilv_new_string(world, symbol);
        const LilvPort* port = lilv_plugin_get_port_by_symbol(plugin, node);
        lilv_node_free(node);
        ASSERT_NE(port, nullptr) << symbol;
        controls[lilv_port_get_index(plugin, port)] = value;
    }

    // Runs blocks for about `ms` milliseconds; answers the largest difference between the
    // output and the input in the last block.
    float runFor(int ms)
    {
        float difference = 0.0f;
        for (int done = 0; done < ms; done += 10)
        {
            for (auto& channel : inputs)
                for (auto& sample : channel)
                    sample = noise(random);
            inputEvents.atom = {sizeof(LV2_Atom_Sequence_Body), map().map(LV2_ATOM__Sequence)};
            auto* out = reinterpret_cast<LV2_Atom_Sequence*>(outputEvents.data());
            out->atom = {(uint32_t)outputEvents.size() - (uint32_t)sizeof(LV2_Atom),
                         map().map(LV2_ATOM__Chunk)};
            lilv_instance_run(instance, frames);
            difference = 0.0f;
            for (size_t c = 0; c < inputs.size(); ++c)
                for (uint32_t i = 0; i < frames; ++i)
                    difference = std::max(difference, std::abs(outputs[c][i] - inputs[c][i]));
        }
        return difference;
    }

    // A state as a host reads one from a state.ttl or a preset: `properties` are the
    // statements inside its state:state [ ].
    LilvState* parse(const std::string& properties)
    {
        const auto turtle = "@prefix lv2: <http://lv2plug.in/ns/lv2core#> .\n"
                            "@prefix pset: <http://lv2plug.in/ns/ext/presets#> .\n"
                            "@prefix state: <http://lv2plug.in/ns/ext/state#> .\n"
                            "@prefix xsd: <http://www.w3.org/2001/XMLSchema#> .\n"
                            "@prefix plug: <" +
                            pluginUri + ":> .\n<urn:qodelay:test-state> a pset:Preset ;\n\tlv2:appliesTo <" +
                            pluginUri + "> ;\n\tstate:state [\n\t\t" + properties + "\n\t] .\n";
        return lilv_state_new_from_string(world, &map().feature, turtle.c_str());
    }

    void restore(const LilvState* state)
    {
        lilv_state_restore(state, instance, nullptr, nullptr, 0, features.get());
    }

    // Every parameter value of the state the plug-in saves for its host, by parameter ID.
    std::map<std::string, std::string> save() { return savedParameterValues(instance, features); }

private:
    qo::tools::host::UridMap& map() { return features.uridMap(); }

    LilvWorld* world;
    const LilvPlugin* plugin;
    qo::tools::host::Lv2HostFeatures features{512};
    LilvInstance* instance = nullptr;
    std::vector<float> controls;
    std::array<std::array<float, frames>, 2> inputs{}, outputs{};
    std::array<int, 2> audioPorts{};
    LV2_Atom_Sequence inputEvents{};
    alignas(LV2_Atom) std::array<uint8_t, 16384> outputEvents{};
    std::mt19937 random{7};
    std::uniform_real_distribution<float> noise{-0.5f, 0.5f};
};

// The state string the plug-in stores for a processor's state: its base 64 text.
std::string stateString(qo::plugins::qodelay::Processor& processor)
{
    juce::MemoryBlock state;
    processor.getStateInformation(state);
    return state.toBase64Encoding().toStdString();
}

double number(const std::string& text)
{
    return text.empty() ? std::nan("") : std::stod(text);
}

} // namespace

// Every parameter but the bypass is a control input port named by its ID, in the parameter's
// own units: the host owns its value, shows it from the start (the default) and automates it.
// The bypass is the host's enable switch and nothing else: a second one would disagree with it.
TEST_F(Lv2Bundle, ParametersAreControlPortsInTheirUnitsAndTheEnableSwitchIsTheOnlyBypass)
{
    qo::plugins::qodelay::Processor processor;
    const std::map<std::string, std::string> units{{"time", LV2_UNITS__ms},
                                                   {"feedback", LV2_UNITS__pc},
                                                   {"tone", LV2_UNITS__hz},
                                                   {"mix", LV2_UNITS__pc}};
    std::map<std::string, int> pointsPerParameter;
    int ports = 0;
    for (auto* inProcess : processor.getParameters())
    {
        const auto* ranged = dynamic_cast<juce::RangedAudioParameter*>(inProcess);
        ASSERT_NE(ranged, nullptr);
        const auto id = ranged->paramID.toStdString();
        LilvNode* symbol = lilv_new_string(world, id.c_str());
        const LilvPort* port = lilv_plugin_get_port_by_symbol(plugin, symbol);
        lilv_node_free(symbol);
        if (id == "bypass")
        {
            EXPECT_EQ(port, nullptr);
            continue;
        }
        ASSERT_NE(port, nullptr) << id;
        ++ports;
        EXPECT_TRUE(lilv_port_is_a(plugin, port, uri(LV2_CORE__InputPort)) &&
                    lilv_port_is_a(plugin, port, uri(LV2_CORE__ControlPort)))
            << id;

        LilvNode *defaultValue = nullptr, *minimum = nullptr, *maximum = nullptr;
        lilv_port_get_range(plugin, port, &defaultValue, &minimum, &maximum);
        EXPECT_FLOAT_EQ(lilv_node_as_float(defaultValue), ranged->convertFrom0to1(ranged->getDefaultValue()))
            << id;
        EXPECT_FLOAT_EQ(lilv_node_as_float(minimum), ranged->getNormalisableRange().start) << id;
        EXPECT_FLOAT_EQ(lilv_node_as_float(maximum), ranged->getNormalisableRange().end) << id;
        lilv_node_free(defaultValue);
        lilv_node_free(minimum);
        lilv_node_free(maximum);

        LilvNodes* unit = lilv_port_get_value(plugin, port, uri(LV2_UNITS__unit));
        EXPECT_EQ(unit != nullptr ? text(lilv_nodes_get_first(unit)) : "",
                  units.count(id) ? units.at(id) : "")
            << id;
        lilv_nodes_free(unit);

        LilvScalePoints* points = lilv_port_get_scale_points(plugin, port);
        LILV_FOREACH(scale_points, j, points)
        {
            const LilvScalePoint* point = lilv_scale_points_get(points, j);
            const auto label = text(lilv_scale_point_get_label(point));
            const float value = lilv_node_as_float(lilv_scale_point_get_value(point));
            EXPECT_GE(value, ranged->getNormalisableRange().start) << id << " " << label;
            EXPECT_LE(value, ranged->getNormalisableRange().end) << id << " " << label;
            EXPECT_EQ(inProcess->getText(ranged->convertTo0to1(value), 100).toStdString(), label)
                << id << " at " << value;
            ++pointsPerParameter[id];
        }
        lilv_scale_points_free(points);
    }
    EXPECT_EQ(ports, 6);
    // The note values: "off", then 1/1 to 1/16T.
    EXPECT_EQ(pointsPerParameter["sync"], 13);
    EXPECT_EQ(pointsPerParameter["pingpong"], 2);

    LilvNode* enabled = lilv_new_uri(world, LV2_CORE_PREFIX "enabled");
    const LilvPort* enabledPort =
        lilv_plugin_get_port_by_designation(plugin, uri(LV2_CORE__InputPort), enabled);
    lilv_node_free(enabled);
    EXPECT_NE(enabledPort, nullptr);
    // No parameter is a patch property as well, which hosts would show as a second control.
    LilvNode* writable =
        lilv_world_get(world, lilv_plugin_get_uri(plugin), uri(LV2_PATCH__writable), nullptr);
    EXPECT_EQ(writable, nullptr) << text(writable);
    lilv_node_free(writable);
}

TEST_F(Lv2Bundle, MakerHasNameAndHomepageButNoEmail)
{
    LilvNode* name = lilv_plugin_get_author_name(plugin);
    LilvNode* email = lilv_plugin_get_author_email(plugin);
    LilvNode* homepage = lilv_plugin_get_author_homepage(plugin);
    EXPECT_EQ(text(name), "qosound");
    EXPECT_EQ(text(homepage), "https://qosound.com");
    // No address is set: an empty one would resolve to the dsp.ttl file itself.
    EXPECT_EQ(email, nullptr) << text(email);
    lilv_node_free(name);
    lilv_node_free(email);
    lilv_node_free(homepage);
}

TEST_F(Lv2Bundle, PresetsAreTheFactoryPresetsInTableOrder)
{
    std::vector<std::string> expected;
    for (const auto& preset : qo::plugins::qodelay::createFactoryPresets())
        expected.push_back(preset.name.toStdString());
    std::vector<std::string> listed;
    for (const auto& [presetUri, label] : presets())
        listed.push_back(label);
    ASSERT_EQ(expected.size(), 19u);
    EXPECT_EQ(listed, expected);
}

TEST_F(Lv2Bundle, EachPresetLeavesTheValuesTheFactoryPresetLeavesInProcess)
{
    qo::tools::host::Lv2HostFeatures host(512);
    auto& map = host.uridMap();
    const auto* const* features = host.get();
    LilvInstance* instance = lilv_plugin_instantiate(plugin, 48000.0, features);
    ASSERT_NE(instance, nullptr);
    const auto* stateInterface = static_cast<const LV2_State_Interface*>(
        lilv_instance_get_extension_data(instance, LV2_STATE__interface));
    ASSERT_NE(stateInterface, nullptr);

    // One preset after another on the same instance, as a user steps through a host's menu, so
    // that each must set everything its predecessor left.
    qo::plugins::qodelay::Processor processor;
    for (const auto& [presetUri, label] : presets())
    {
        LilvNode* presetNode = lilv_new_uri(world, presetUri.c_str());
        LilvState* state = lilv_state_new_from_world(world, &map.feature, presetNode);
        lilv_node_free(presetNode);
        ASSERT_NE(state, nullptr) << label;
        lilv_state_restore(state, instance, nullptr, nullptr, 0, features);
        // The values a host sets its own controls to, by port symbol.
        std::map<std::string, float> portValues;
        lilv_state_emit_port_values(
            state,
            [](const char* symbol, void* into, const void* value, uint32_t size, uint32_t)
            {
                if (size == sizeof(float))
                    (*static_cast<std::map<std::string, float>*>(into))[symbol] =
                        *static_cast<const float*>(value);
            },
            &portValues);
        lilv_state_free(state);

        ASSERT_TRUE(processor.getPresetManager().loadPreset(label)) << label;
        juce::MemoryBlock inProcess;
        processor.getStateInformation(inProcess);
        const auto expected = parameterValues(inProcess);
        ASSERT_EQ(expected.size(), 7u);
        EXPECT_EQ(savedParameterValues(instance, host), expected) << label;
        EXPECT_EQ(portValues.size(), 6u) << label;
        for (const auto& [symbol, value] : portValues)
        {
            ASSERT_TRUE(expected.count(symbol) == 1 && symbol != "bypass") << label << ": " << symbol;
            EXPECT_FLOAT_EQ(value, (float)std::stod(expected.at(symbol))) << label << ": " << symbol;
        }
    }
    lilv_instance_free(instance);
}

// A host gives the output atom port the space it chooses (atom.size, here past the port's
// 8-byte header); whatever it is, the plug-in must write a whole sequence inside it and not one
// byte beyond, also in the run after a preset changed six parameters at once. Those changes
// are no events: the parameters are ports, which the host owns.
TEST_F(Lv2Bundle, ParameterChangesAfterAStateRestoreStayInsideTheOutputPort)
{
    qo::tools::host::Lv2HostFeatures host(512);
    auto& map = host.uridMap();
    const auto* const* features = host.get();
    const auto patchSet = map.map(LV2_PATCH__Set);

    LilvNode* presetNode = lilv_new_uri(world, (pluginUri + ":preset19").c_str());
    lilv_world_load_resource(world, presetNode);
    LilvState* preset = lilv_state_new_from_world(world, &map.feature, presetNode);
    lilv_node_free(presetNode);
    ASSERT_NE(preset, nullptr);
    ASSERT_STREQ(lilv_state_get_label(preset), "Creative - Halftime Smear");

    constexpr uint8_t guard = 0xa5;
    // From no room for a sequence at all, through part of one event, to the declared minimum.
    for (const uint32_t capacity : {4u, 8u, 16u, 40u, 100u, 300u, 8696u})
    {
        LilvInstance* instance = lilv_plugin_instantiate(plugin, 48000.0, features);
        ASSERT_NE(instance, nullptr);
        std::array<std::array<float, 64>, 4> audio{};
        LV2_Atom_Sequence input{{sizeof(LV2_Atom_Sequence_Body), map.map(LV2_ATOM__Sequence)}, {0, 0}};
        alignas(LV2_Atom) std::array<uint8_t, 8696 + 64> output;
        float enabled = 1.0f, freeWheeling = 0.0f, latency = 0.0f;
        for (uint32_t c = 0; c < 4; ++c)
            lilv_instance_connect_port(instance, c, audio[c].data());
        lilv_instance_connect_port(instance, 4, &input);
        lilv_instance_connect_port(instance, 5, output.data());
        lilv_instance_connect_port(instance, 6, &latency);
        lilv_instance_connect_port(instance, 7, &freeWheeling);
        lilv_instance_connect_port(instance, 8, &enabled);
        lilv_instance_activate(instance);
        lilv_instance_run(instance, 64); // the first run reports every parameter once

        lilv_state_restore(preset, instance, nullptr, nullptr, 0, features);
        output.fill(guard);
        auto* sequence = reinterpret_cast<LV2_Atom_Sequence*>(output.data());
        sequence->atom = {capacity, map.map(LV2_ATOM__Chunk)};
        lilv_instance_run(instance, 64);

        const auto end = sizeof(LV2_Atom) + capacity;
        EXPECT_TRUE(std::all_of(output.begin() + (std::ptrdiff_t)end, output.end(),
                                [](uint8_t byte) { return byte == guard; }))
            << "written beyond " << capacity << " bytes";
        int changes = 0;
        if (sequence->atom.type == map.map(LV2_ATOM__Sequence))
        {
            ASSERT_LE(sizeof(LV2_Atom) + sequence->atom.size, end) << capacity;
            LV2_ATOM_SEQUENCE_FOREACH(sequence, event)
            {
                const auto eventEnd =
                    (size_t)(reinterpret_cast<const uint8_t*>(event + 1) - output.data()) + event->body.size;
                ASSERT_LE(eventEnd, end) << capacity;
                if (event->body.type == map.map(LV2_ATOM__Object) &&
                    reinterpret_cast<const LV2_Atom_Object*>(&event->body)->body.otype == patchSet)
                    ++changes;
            }
        }
        EXPECT_EQ(changes, 0) << capacity;
        lilv_instance_deactivate(instance);
        lilv_instance_free(instance);
    }
    lilv_state_free(preset);
}

// What the host sets in a control port reaches the processor and its saved state; what the
// plug-in changes itself (here a restored state) is not undone by the port's old value, which
// the host has not changed since; the host's next change counts again.
TEST_F(Lv2Bundle, HostPortChangesReachTheProcessorAndThePortsOldValueUndoesNothing)
{
    HostedLv2 host(world, plugin);
    ASSERT_TRUE(host.isLoaded());
    EXPECT_EQ(number(host.save()["time"]), 350.0); // the port's default
    host.set("time", 1418.0f);
    host.set("feedback", 70.0f);
    host.runFor(10);
    auto saved = host.save();
    EXPECT_EQ(number(saved["time"]), 1418.0);
    EXPECT_EQ(number(saved["feedback"]), 70.0);

    qo::plugins::qodelay::Processor processor;
    processor.getStateManager().getParameter("time")->setValueNotifyingHost(
        processor.getStateManager().getParameter("time")->convertTo0to1(176.0f));
    LilvState* state = host.parse("plug:StateString \"" + stateString(processor) + "\" ;");
    ASSERT_NE(state, nullptr);
    host.restore(state);
    lilv_state_free(state);
    host.runFor(20);
    EXPECT_EQ(number(host.save()["time"]), 176.0);

    host.set("time", 500.0f);
    host.runFor(10);
    EXPECT_EQ(number(host.save()["time"]), 500.0);
}

// The host's enable switch bypasses with the processor's own 30 ms fade, both ways, and is
// what the saved state says; a restored state's bypass does not overrule the switch.
TEST_F(Lv2Bundle, TheEnableSwitchIsTheBypassBothWaysAndAStateDoesNotOverruleIt)
{
    HostedLv2 host(world, plugin);
    ASSERT_TRUE(host.isLoaded());
    EXPECT_GT(host.runFor(50), 0.05f); // processed: the dry signal at 75 %
    EXPECT_EQ(number(host.save()["bypass"]), 0.0);

    host.set("enabled", 0.0f);
    EXPECT_GT(host.runFor(10), 0.0f); // fading
    EXPECT_EQ(host.runFor(30), 0.0f); // the input as it came
    EXPECT_EQ(number(host.save()["bypass"]), 1.0);

    host.set("enabled", 1.0f);
    EXPECT_GT(host.runFor(40), 0.05f);
    EXPECT_EQ(number(host.save()["bypass"]), 0.0);

    qo::plugins::qodelay::Processor processor;
    processor.getBypassParameter()->setValueNotifyingHost(1.0f);
    processor.getStateManager().getParameter("mix")->setValueNotifyingHost(0.6f);
    LilvState* state = host.parse("plug:StateString \"" + stateString(processor) + "\" ;");
    ASSERT_NE(state, nullptr);
    host.restore(state);
    lilv_state_free(state);
    EXPECT_GT(host.runFor(40), 0.05f);
    const auto saved = host.save();
    EXPECT_EQ(number(saved.at("bypass")), 0.0);
    EXPECT_EQ(number(saved.at("mix")), 60.0); // the rest of the state is applied
}

// A damaged state, as a host reads it from a state.ttl or a preset, changes nothing: an
// instance keeps its last good state, a fresh one its defaults. Only whole states apply.
TEST_F(Lv2Bundle, ADamagedStateChangesNothing)
{
    qo::plugins::qodelay::Processor processor;
    auto& states = processor.getStateManager();
    for (const auto& [id, value] : std::vector<std::pair<const char*, float>>{
             {"time", 1418.0f}, {"feedback", 70.0f}, {"mix", 40.0f}, {"pingpong", 1.0f}})
        states.getParameter(id)->setValueNotifyingHost(states.getParameter(id)->convertTo0to1(value));
    const auto good = stateString(processor);
    const auto dot = good.find('.');
    ASSERT_NE(dot, std::string::npos);
    const auto digits = good.substr(dot + 1);
    const auto quoted = [](const std::string& text) { return "plug:StateString \"" + text + "\" ;"; };

    const std::vector<std::pair<const char*, std::string>> damaged{
        {"cut in half", quoted(good.substr(0, good.size() / 2))},
        {"cut by one digit", quoted(good.substr(0, good.size() - 1))},
        {"one digit more", quoted(good + "A")},
        {"a character that is no digit", quoted(good.substr(0, dot + 20) + "!" + good.substr(dot + 21))},
        {"digits scrambled", quoted(good.substr(0, dot + 1) + std::string(digits.rbegin(), digits.rend()))},
        {"a byte count that is not the digits'", quoted(std::to_string(std::stoi(good) + 3) + "." + digits)},
        {"no byte count", quoted(digits)},
        {"empty", quoted("")},
        {"a number for the text", "plug:StateString 5 ;"},
        {"bytes for the text", "plug:StateString \"" + digits.substr(0, 8) + "\"^^xsd:base64Binary ;"},
        {"a parameter value as text", "plug:time \"800\" ;"},
        {"a parameter value as an integer", "plug:time \"800\"^^xsd:int ;"},
        {"one good and one bad parameter value", "plug:time \"800\"^^xsd:float ; plug:mix \"50\" ;"},
        {"a program number as text", "plug:Program \"0\" ;"},
    };

    HostedLv2 fresh(world, plugin);
    ASSERT_TRUE(fresh.isLoaded());
    const auto defaults = fresh.save();
    for (const auto& [what, properties] : damaged)
    {
        HostedLv2 host(world, plugin);
        LilvState* goodState = host.parse(quoted(good));
        ASSERT_NE(goodState, nullptr);
        host.restore(goodState);
        lilv_state_free(goodState);
        const auto last = host.save();
        ASSERT_EQ(number(last.at("time")), 1418.0);

        LilvState* state = host.parse(properties);
        ASSERT_NE(state, nullptr) << what;
        host.restore(state);
        host.runFor(10);
        EXPECT_EQ(host.save(), last) << what;

        HostedLv2 another(world, plugin);
        another.restore(state);
        EXPECT_EQ(another.save(), defaults) << what;
        lilv_state_free(state);
    }

    // The same forms, whole, do apply.
    HostedLv2 host(world, plugin);
    LilvState* values = host.parse("plug:time \"800\"^^xsd:float ; plug:mix \"50\"^^xsd:float ;");
    host.restore(values);
    lilv_state_free(values);
    const auto saved = host.save();
    EXPECT_EQ(number(saved.at("time")), 800.0);
    EXPECT_EQ(number(saved.at("mix")), 50.0);
}
