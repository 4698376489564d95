#pragma once

#include <juce_events/juce_events.h>

namespace juce
{
// One turn of JUCE's Linux event loop (juce_linux_Messaging.cpp); the modal loops are compiled
// out of this build.
bool dispatchNextMessageOnSystemQueue(bool returnIfNoPendingMessages);
} // namespace juce

namespace qo::bench
{

// Turns the event loop for a while, blocking between messages, so the loop itself adds no
// wake-ups to what is measured; an open editor's own timers keep it turning.
inline void turnEventLoop(double milliseconds)
{
    const auto end = juce::Time::getMillisecondCounterHiRes() + milliseconds;
    while (juce::Time::getMillisecondCounterHiRes() < end)
        juce::dispatchNextMessageOnSystemQueue(false);
}

} // namespace qo::bench
