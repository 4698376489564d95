// Writes the factory presets into a built LV2 bundle as LV2 presets, so that LV2 hosts list
// them in their own preset menus: presets.ttl holds each preset's parameter values, in the
// parameters' own units, as the values of their control ports and as the state the LV2 wrapper
// applies (see cmake/patches/lv2-ttl-as-hosts-read-it.patch and lv2-parameters-as-ports.patch),
// and manifest.ttl gets an entry for each. The
// build runs it right after JUCE has written the bundle's manifest, so the presets come from the
// one factory preset table and nowhere else.
//
//   qodelay-lv2-presets <bundle folder>

#include "plugins/qodelay/FactoryPresets.h"

#include <juce_core/juce_core.h>

#include <cstdio>

namespace
{
const juce::String pluginUri = JucePlugin_LV2URI;

// Zero-padded, so that hosts listing presets by URI list them in the table's order.
juce::String presetUri(size_t index)
{
    return pluginUri + ":preset" + juce::String(index + 1).paddedLeft('0', 2);
}

juce::String quoted(const juce::String& text)
{
    return "\"" + text.replace("\\", "\\\\").replace("\"", "\\\"") + "\"";
}

// Enough digits to read back the very same float.
juce::String floatLiteral(float value)
{
    char digits[32];
    std::snprintf(digits, sizeof(digits), "%.9g", (double)value);
    return "\"" + juce::String(digits) + "\"^^<http://www.w3.org/2001/XMLSchema#float>";
}
} // namespace

int main(int argc, char** argv)
{
    if (argc != 2)
    {
        std::fprintf(stderr, "usage: qodelay-lv2-presets <bundle folder>\n");
        return 2;
    }
    const juce::File bundle(juce::File::getCurrentWorkingDirectory().getChildFile(argv[1]));
    const auto manifestFile = bundle.getChildFile("manifest.ttl");
    const auto manifest = manifestFile.loadFileAsString();
    if (manifest.isEmpty())
    {
        std::fprintf(stderr, "qodelay-lv2-presets: no manifest.ttl in %s\n",
                     bundle.getFullPathName().toRawUTF8());
        return 1;
    }

    const auto presets = qo::plugins::qodelay::createFactoryPresets();
    juce::String descriptions = "@prefix lv2:   <http://lv2plug.in/ns/lv2core#> .\n"
                                "@prefix pset:  <http://lv2plug.in/ns/ext/presets#> .\n"
                                "@prefix rdfs:  <http://www.w3.org/2000/01/rdf-schema#> .\n"
                                "@prefix state: <http://lv2plug.in/ns/ext/state#> .\n"
                                "@prefix plug:  <" +
                                pluginUri + ":> .\n";
    juce::String entries;
    for (size_t i = 0; i < presets.size(); ++i)
    {
        const auto& preset = presets[i];
        descriptions << "\n<" << presetUri(i) << ">\n"
                     << "\ta pset:Preset ;\n"
                     << "\tlv2:appliesTo <" << pluginUri << "> ;\n"
                     << "\trdfs:label " << quoted(preset.name) << " ;\n"
                     << "\tlv2:port ";
        // The port values are what a host sets its own controls to; the state holds the same
        // values for hosts that restore only the plug-in's state.
        bool first = true;
        for (const auto& [id, value] : preset.values)
        {
            descriptions << (first ? "" : " , ") << "[\n"
                         << "\t\tlv2:symbol " << quoted(id) << " ;\n"
                         << "\t\tpset:value " << floatLiteral(value) << " ;\n"
                         << "\t]";
            first = false;
        }
        descriptions << " ;\n"
                     << "\tstate:state [\n";
        for (const auto& [id, value] : preset.values)
            descriptions << "\t\tplug:" << id << " " << floatLiteral(value) << " ;\n";
        descriptions << "\t] .\n";

        entries << "\n<" << presetUri(i) << ">\n"
                << "\ta <http://lv2plug.in/ns/ext/presets#Preset> ;\n"
                << "\t<http://lv2plug.in/ns/lv2core#appliesTo> <" << pluginUri << "> ;\n"
                << "\t<http://www.w3.org/2000/01/rdf-schema#label> " << quoted(preset.name) << " ;\n"
                << "\t<http://www.w3.org/2000/01/rdf-schema#seeAlso> <presets.ttl> .\n";
    }

    const bool written =
        bundle.getChildFile("presets.ttl").replaceWithText(descriptions, false, false, "\n")
        // JUCE writes the manifest afresh on every link; a second run adds nothing.
        && (manifest.contains("<presets.ttl>") || manifestFile.appendText(entries, false, false, "\n"));
    if (!written)
    {
        std::fprintf(stderr, "qodelay-lv2-presets: cannot write into %s\n",
                     bundle.getFullPathName().toRawUTF8());
        return 1;
    }
    return 0;
}
