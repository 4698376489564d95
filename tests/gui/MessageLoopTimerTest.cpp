#include "gui/MessageLoopTimer.h"
#include "tests/support/MessageLoop.h"

#include <gtest/gtest.h>

namespace
{
struct CountingTimer : qo::gui::MessageLoopTimer
{
    void timerCallback() override { ++calls; }
    int calls = 0;
};
} // namespace

TEST(MessageLoopTimer, CallsOnTheMessageLoopEveryPeriodUntilStopped)
{
    CountingTimer timer;
    EXPECT_FALSE(timer.isTimerRunning());
    timer.startTimer(20);
    EXPECT_TRUE(timer.isTimerRunning());
    qo::test::pumpMessages(10);
    EXPECT_EQ(timer.calls, 0) << "the first call comes a period after the start";
    qo::test::pumpMessages(300);
    // A slow machine loses calls, never gains them: expirations the loop missed make one call.
    EXPECT_GE(timer.calls, 3);
    EXPECT_LE(timer.calls, 16);

    timer.stopTimer();
    EXPECT_FALSE(timer.isTimerRunning());
    const auto stoppedAt = timer.calls;
    qo::test::pumpMessages(100);
    EXPECT_EQ(timer.calls, stoppedAt);

    // Restarting counts from the restart.
    timer.startTimer(50);
    qo::test::pumpMessages(30);
    EXPECT_EQ(timer.calls, stoppedAt);
    EXPECT_TRUE(qo::test::pumpUntil([&] { return timer.calls > stoppedAt; }, 2000, 1));
}
