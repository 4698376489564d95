/*
 * Runs the message-loop timer on a juce::Timer: the owner's calls are forwarded to Native, and
 * each tick comes back through the owner's timerCallback().
 */
#include "gui/MessageLoopTimer.h"

#include <juce_events/juce_events.h>

namespace qo::gui
{

struct MessageLoopTimer::Native : juce::Timer
{
    explicit Native(MessageLoopTimer& timerOwner) : owner(timerOwner) {}
    // Stopped before the object goes, so no tick reaches an owner being destroyed.
    ~Native() override { stopTimer(); }
    void timerCallback() override { owner.timerCallback(); }

    MessageLoopTimer& owner;
};

MessageLoopTimer::MessageLoopTimer() : native(std::make_unique<Native>(*this)) {}

MessageLoopTimer::~MessageLoopTimer() = default;

void MessageLoopTimer::startTimer(int periodMs)
{
    native->startTimer(periodMs);
}

void MessageLoopTimer::stopTimer()
{
    native->stopTimer();
}

bool MessageLoopTimer::isTimerRunning() const
{
    return native->isTimerRunning();
}

int MessageLoopTimer::getTimerInterval() const
{
    return native->getTimerInterval();
}

} // namespace qo::gui
