#pragma once

// Turning JUCE's message loop from a test: its modal dispatch loop is compiled out of this
// build, so timers, posted messages, paints and (in a host) the plug-in's own events only run
// while a test turns the loop itself.

#include <juce_events/juce_events.h>

#include <functional>

namespace juce
{
// One turn of JUCE's Linux event loop (juce_linux_Messaging.cpp).
bool dispatchNextMessageOnSystemQueue(bool returnIfNoPendingMessages);
} // namespace juce

namespace qo::test
{

// Runs timers and posted messages for a while.
inline void pumpMessages(int milliseconds)
{
    const auto end = juce::Time::getMillisecondCounter() + (juce::uint32)milliseconds;
    while (juce::Time::getMillisecondCounter() < end)
        if (!juce::dispatchNextMessageOnSystemQueue(true))
            juce::Thread::sleep(2);
}

// Pumps until done holds or a generous deadline passes, so a slow machine only waits longer.
inline bool pumpUntil(const std::function<bool()>& done, int timeoutMs = 8000, int stepMs = 10)
{
    const auto end = juce::Time::getMillisecondCounter() + (juce::uint32)timeoutMs;
    for (;;)
    {
        if (done())
            return true;
        if (juce::Time::getMillisecondCounter() > end)
            return false;
        pumpMessages(stepMs);
    }
}

} // namespace qo::test
