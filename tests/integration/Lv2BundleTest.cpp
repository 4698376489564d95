// The built LV2 bundle as LV2 hosts read it, through lilv (the library they read it with),
// held against the product in-process: the enumerations' scale points, the maker, and the
// factory presets with the values they leave behind.

#include "plugins/qodelay/FactoryPresets.h"
#include "plugins/qodelay/Processor.h"
#include "tools/host/BareLv2Host.h"

#include <lilv/lilv.h>
// The LV2 SDK that JUCE bundles comes first on the include path and is not a system header; its
// sequence loop macro declares its variable in parentheses wherever this file uses it.
#pragma GCC diagnostic ignored "-Wparentheses"
#include <lv2/atom/util.h>
#include <lv2/patch/patch.h>
#include <lv2/presets/presets.h>
#include <lv2/state/state.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstring>
#include <map>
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

juce::AudioProcessorParameter* parameterWithId(juce::AudioProcessor& processor, const juce::String& id)
{
    for (auto* parameter : processor.getParameters())
        if (auto* withId = dynamic_cast<juce::AudioProcessorParameterWithID*>(parameter);
            withId && withId->paramID == id)
            return parameter;
    return nullptr;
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
} // namespace

TEST_F(Lv2Bundle, ScalePointsLieInTheRangeAtTheValuesWhoseTextsTheyName)
{
    qo::plugins::qodelay::Processor processor;
    LilvNode* name = lilv_plugin_get_name(plugin); // reads the plug-in's dsp.ttl
    ASSERT_NE(name, nullptr);
    lilv_node_free(name);

    std::map<std::string, int> pointsPerParameter;
    LilvNodes* parameters =
        lilv_world_find_nodes(world, nullptr, uri(LILV_NS_RDF "type"), uri(LV2_CORE_PREFIX "Parameter"));
    LILV_FOREACH(nodes, i, parameters)
    {
        const LilvNode* parameter = lilv_nodes_get(parameters, i);
        const auto parameterUri = text(parameter);
        if (parameterUri.rfind(pluginUri + ":", 0) != 0)
            continue;
        const auto id = parameterUri.substr(pluginUri.size() + 1);
        const float minimum = std::stof(objectOf(parameter, LV2_CORE__minimum));
        const float maximum = std::stof(objectOf(parameter, LV2_CORE__maximum));
        auto* inProcess = parameterWithId(processor, id);
        ASSERT_NE(inProcess, nullptr) << parameterUri;

        LilvNodes* points = lilv_world_find_nodes(world, parameter, uri(LV2_CORE__scalePoint), nullptr);
        LILV_FOREACH(nodes, j, points)
        {
            const LilvNode* point = lilv_nodes_get(points, j);
            const auto label = objectOf(point, LILV_NS_RDFS "label");
            const float value = std::stof(objectOf(point, LILV_NS_RDF "value"));
            EXPECT_GE(value, minimum) << id << " " << label;
            EXPECT_LE(value, maximum) << id << " " << label;
            const auto* ranged = dynamic_cast<juce::RangedAudioParameter*>(inProcess);
            ASSERT_NE(ranged, nullptr) << id;
            EXPECT_EQ(inProcess->getText(ranged->convertTo0to1(value), 100).toStdString(), label)
                << id << " at " << value;
            ++pointsPerParameter[id];
        }
        lilv_nodes_free(points);
    }
    lilv_nodes_free(parameters);

    // The note values: "off", then 1/1 to 1/16T.
    EXPECT_EQ(pointsPerParameter["sync"], 13);
    EXPECT_EQ(pointsPerParameter["pingpong"], 2);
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

    // The plug-in's state as it saves it for a host: its processor state, in base 64.
    struct Saved
    {
        LV2_URID key;
        juce::MemoryBlock state;
    } saved{map.map((pluginUri + ":StateString").c_str()), {}};
    const auto saveState = [&]
    {
        saved.state.reset();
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
            &saved, LV2_STATE_IS_POD | LV2_STATE_IS_PORTABLE, features);
        return parameterValues(saved.state);
    };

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
        lilv_state_free(state);

        ASSERT_TRUE(processor.getPresetManager().loadPreset(label)) << label;
        juce::MemoryBlock inProcess;
        processor.getStateInformation(inProcess);
        const auto expected = parameterValues(inProcess);
        ASSERT_EQ(expected.size(), 7u);
        EXPECT_EQ(saveState(), expected) << label;
    }
    lilv_instance_free(instance);
}

// A preset restored through the state interface changes six parameters at once, and the next
// run reports each change to the host as a patch:Set on the output atom port. A host gives
// that port the space it chooses (atom.size, here past the port's 8-byte header); whatever it
// is, the plug-in must write a whole sequence inside it and not one byte beyond.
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
        // With the room the port declares, all six changes reach the host (and bypass, which
        // the wrapper sets from the enabled port every block).
        if (capacity == 8696u)
        {
            EXPECT_GE(changes, 6);
        }
        lilv_instance_deactivate(instance);
        lilv_instance_free(instance);
    }
    lilv_state_free(preset);
}
