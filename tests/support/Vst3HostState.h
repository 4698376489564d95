#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

namespace qo::test
{

// A plug-in's state as JUCE's VST3 host stores it wraps the component's own bytes (what the
// plug-in's setState receives) in XML. These reach in to damage or replace those bytes.
class Vst3HostState
{
public:
    static juce::MemoryBlock componentBytes(const juce::MemoryBlock& hostState)
    {
        auto xml = juce::AudioProcessor::getXmlFromBinary(hostState.getData(), (int)hostState.getSize());
        juce::MemoryBlock bytes;
        bytes.fromBase64Encoding(xml->getChildByName("IComponent")->getAllSubText());
        return bytes;
    }

    static juce::MemoryBlock withComponentBytes(const juce::MemoryBlock& hostState, const void* bytes,
                                                size_t size)
    {
        auto xml = juce::AudioProcessor::getXmlFromBinary(hostState.getData(), (int)hostState.getSize());
        auto* component = xml->getChildByName("IComponent");
        component->deleteAllTextElements();
        component->addTextElement(juce::MemoryBlock(bytes, size).toBase64Encoding());
        juce::MemoryBlock result;
        juce::AudioProcessor::copyXmlToBinary(*xml, result);
        return result;
    }

    static juce::MemoryBlock withComponentBytes(const juce::MemoryBlock& hostState,
                                                const juce::MemoryBlock& bytes)
    {
        return withComponentBytes(hostState, bytes.getData(), bytes.getSize());
    }
};

} // namespace qo::test
