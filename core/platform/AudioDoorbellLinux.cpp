#include "core/AudioDoorbell.h"

#include <juce_events/juce_events.h>

#include <sys/eventfd.h>
#include <unistd.h>

#include <cstdint>

namespace qo::core
{

AudioDoorbell::AudioDoorbell() : fd(eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC)) {}

AudioDoorbell::~AudioDoorbell()
{
    jassert(!listening);
    if (fd >= 0)
        close(fd);
}

void AudioDoorbell::ring() noexcept
{
    // Adds to the eventfd's counter; on the counter's overflow, which takes 2^64 rings, the
    // write fails at once instead of blocking, and the doorbell is ringing anyway.
    const std::uint64_t one = 1;
    [[maybe_unused]] const auto written = write(fd, &one, sizeof one);
}

void AudioDoorbell::listen(std::function<void()> onRing)
{
    if (fd < 0)
        return;
    if (listening)
        juce::LinuxEventLoop::unregisterFdCallback(fd);
    listening = static_cast<bool>(onRing);
    if (!listening)
        return;
    juce::LinuxEventLoop::registerFdCallback(fd,
                                             [callback = std::move(onRing)](int ready)
                                             {
                                                 // Reading resets the counter, so the loop sleeps
                                                 // again until the next ring.
                                                 std::uint64_t rings = 0;
                                                 if (read(ready, &rings, sizeof rings) > 0)
                                                     callback();
                                             });
}

} // namespace qo::core
