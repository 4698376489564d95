#pragma once

#include <memory>

namespace qo::gui
{

// A periodic timer that wakes nothing but the message thread. A JUCE timer is counted down by a
// thread of JUCE's own, which hands each call over to the message thread and waits for it: both
// threads switch several times a call. On Linux this one is a timerfd that the message loop
// watches (JUCE hands it to the host's run loop, or to the host's idle calls), so a call is one
// wake-up of the message thread; elsewhere it is a JUCE timer. Message thread only.
class MessageLoopTimer
{
public:
    MessageLoopTimer();
    virtual ~MessageLoopTimer();

    MessageLoopTimer(const MessageLoopTimer&) = delete;
    MessageLoopTimer& operator=(const MessageLoopTimer&) = delete;

    // Starts or restarts the count; the first call comes one period from now.
    void startTimer(int periodMs);
    void stopTimer();
    bool isTimerRunning() const;
    // The period of a running timer, 0 for a stopped one.
    int getTimerInterval() const;

    virtual void timerCallback() = 0;

private:
    struct Native;
    std::unique_ptr<Native> native;
};

} // namespace qo::gui
