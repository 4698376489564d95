#pragma once

#include "core/AudioDoorbell.h"

#include <juce_events/juce_events.h>

#include <atomic>
#include <functional>

namespace qo::core
{

// Runs a function on the message thread after a trigger from any thread, once for all the
// triggers that came before it ran. A host's automation sets parameters on its audio thread,
// whose listeners trigger this: where the audio thread has a doorbell, a trigger only marks the
// call and rings it (no lock, no allocation, no message posted). Without one (Windows) it posts
// through an AsyncUpdater.
class ChangeRelay : private juce::AsyncUpdater
{
public:
    explicit ChangeRelay(std::function<void()> onChange);
    ~ChangeRelay() override;

    ChangeRelay(const ChangeRelay&) = delete;
    ChangeRelay& operator=(const ChangeRelay&) = delete;

    // Any thread, the audio thread included.
    void trigger() noexcept;

    // Message thread: runs a pending call now, or drops it.
    void flush();
    void cancel();

private:
    void handleAsyncUpdate() override { deliver(); }
    void deliver();

    std::function<void()> onChange;
    std::atomic<bool> pending{false};
    AudioDoorbell doorbell;
};

} // namespace qo::core
