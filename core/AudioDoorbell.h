#pragma once

#include <functional>

namespace qo::core
{

// Lets the audio thread wake the message thread without a lock, an allocation or a wait, so
// that a view can sleep until the audio has something to show instead of polling for it. On
// Linux it is an eventfd that the message loop watches (JUCE hands it to the host's run loop, or
// to the host's idle calls); ringing writes to it. JUCE's Windows message loop waits for window
// messages only, and posting one is no call for the audio thread: there the doorbell is absent
// and its owner keeps looking on a timer.
class AudioDoorbell
{
public:
    AudioDoorbell();
    ~AudioDoorbell();

    AudioDoorbell(const AudioDoorbell&) = delete;
    AudioDoorbell& operator=(const AudioDoorbell&) = delete;

    bool isAvailable() const noexcept { return fd >= 0; }

    // Any thread, the audio thread included.
    void ring() noexcept;

    // Message thread: `onRing` runs there after the doorbell rang, once for any number of rings
    // since the last call. An empty function stops listening. Must stop before the message
    // loop ends.
    void listen(std::function<void()> onRing);

private:
    int fd = -1;
    bool listening = false;
};

} // namespace qo::core
