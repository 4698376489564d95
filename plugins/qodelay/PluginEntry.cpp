#include "plugins/qodelay/Processor.h"

// The JUCE client layer's factory: one processor per plug-in instance.
juce::AudioProcessor* JUCE_CALLTYPE createPluginFilter()
{
    return new qo::plugins::qodelay::Processor();
}
