#include "gui/MessageLoopTimer.h"

#include <juce_events/juce_events.h>

#include <sys/timerfd.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>

namespace qo::gui
{

struct MessageLoopTimer::Native
{
    explicit Native(MessageLoopTimer& owner) : fd(timerfd_create(CLOCK_MONOTONIC, TFD_NONBLOCK | TFD_CLOEXEC))
    {
        if (fd < 0)
            return;
        juce::LinuxEventLoop::registerFdCallback(fd,
                                                 [&owner](int ready)
                                                 {
                                                     // Reading takes the expirations, however many
                                                     // passed while the thread was busy: one call.
                                                     std::uint64_t expirations = 0;
                                                     if (read(ready, &expirations, sizeof expirations) > 0)
                                                         owner.timerCallback();
                                                 });
    }

    ~Native()
    {
        if (fd < 0)
            return;
        juce::LinuxEventLoop::unregisterFdCallback(fd);
        close(fd);
    }

    void set(int periodMs)
    {
        itimerspec spec{};
        spec.it_interval.tv_sec = periodMs / 1000;
        spec.it_interval.tv_nsec = (long)(periodMs % 1000) * 1000000L;
        spec.it_value = spec.it_interval;
        timerfd_settime(fd, 0, &spec, nullptr);
        // A stop or restart also drops an expiration not yet handed over.
        std::uint64_t expirations = 0;
        [[maybe_unused]] const auto dropped = read(fd, &expirations, sizeof expirations);
        intervalMs = periodMs;
    }

    const int fd;
    int intervalMs = 0;
};

MessageLoopTimer::MessageLoopTimer() : native(std::make_unique<Native>(*this))
{
    // Without a timerfd the timer would never call; that needs a system older than any JUCE runs on.
    jassert(native->fd >= 0);
}

MessageLoopTimer::~MessageLoopTimer() = default;

void MessageLoopTimer::startTimer(int periodMs)
{
    native->set(std::max(1, periodMs));
}

void MessageLoopTimer::stopTimer()
{
    native->set(0);
}

bool MessageLoopTimer::isTimerRunning() const
{
    return native->intervalMs > 0;
}

int MessageLoopTimer::getTimerInterval() const
{
    return native->intervalMs;
}

} // namespace qo::gui
