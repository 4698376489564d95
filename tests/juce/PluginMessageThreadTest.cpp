// JUCE's plug-in message thread on Linux as our VST3 and LV2 wrappers compile it (patched, see
// cmake/JuceClientPatches.cmake): asleep while there is nothing to do, yet a posted message, a
// timer and an X event each still get it going at once, and it stops promptly whenever asked.

// Before the X headers, whose macros (None, Bool) clash with GoogleTest's names.
#include <gtest/gtest.h>

#define JUCE_GUI_BASICS_INCLUDE_XHEADERS 1
#include <juce_gui_basics/juce_gui_basics.h>

#include QO_PLUGIN_MESSAGE_THREAD

#include "tests/support/ThreadWakeups.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <thread>
#include <vector>

using Clock = std::chrono::steady_clock;

namespace
{
double msSince(Clock::time_point start)
{
    return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

// Runs fn on the message thread and waits for it.
template <typename Fn>
bool runOnMessageThread(Fn&& fn)
{
    juce::WaitableEvent done;
    juce::MessageManager::callAsync(
        [&]
        {
            fn();
            done.signal();
        });
    return done.wait(5000);
}

pid_t messageThreadId()
{
    pid_t id = 0;
    runOnMessageThread([&] { id = qo::test::currentThreadId(); });
    return id;
}

// The delay from posting a message on this thread to its running on the message thread, for
// a few messages posted at quiet moments.
std::vector<double> postingDelaysMs(int count)
{
    std::vector<double> delays;
    for (int i = 0; i < count; ++i)
    {
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        juce::WaitableEvent handled;
        double delay = -1.0;
        const auto posted = Clock::now();
        juce::MessageManager::callAsync(
            [&]
            {
                delay = msSince(posted);
                handled.signal();
            });
        if (!handled.wait(5000))
            break;
        delays.push_back(delay);
    }
    std::sort(delays.begin(), delays.end());
    return delays;
}

// What a plug-in instance holds, in the order JUCE's wrappers hold it: JUCE itself, then the
// message thread, which takes the message loop over from whichever thread started JUCE. The last
// one to go posts JUCE's quit message, after which nothing more can be posted, so JUCE is
// started and shut down with it, as in a plug-in.
struct PluginThreads
{
    juce::ScopedJuceInitialiser_GUI juce;
    juce::SharedResourcePointer<juce::MessageThread> thread;
};

struct CountingTimer : juce::Timer
{
    void timerCallback() override { ++calls; }
    std::atomic<int> calls{0};
};
} // namespace

TEST(PluginMessageThread, SleepsWhileIdleYetHandlesAPostedMessageAtOnce)
{
    PluginThreads plugin;
    const auto id = messageThreadId();
    ASSERT_NE(id, 0);
    std::this_thread::sleep_for(std::chrono::milliseconds(100));

    const auto before = qo::test::contextSwitches(id);
    std::this_thread::sleep_for(std::chrono::seconds(1));
    const auto idle = qo::test::contextSwitches(id) - before;

    const auto delays = postingDelaysMs(25);
    ASSERT_EQ(delays.size(), 25u);
    std::printf("[ figures  ] idle: %lld wake-ups in 1 s; posted message handled after %.3f ms (median), "
                "%.3f ms (worst)\n",
                idle, delays[delays.size() / 2], delays.back());
    EXPECT_LT(idle, 5);
    // A thread that looked for work on a clock of its own would answer only on its next tick.
    EXPECT_LT(delays[delays.size() / 2], 5.0);
}

TEST(PluginMessageThread, ThirtyThreeMillisecondTimerFiresAboutThirtyTimesASecond)
{
    PluginThreads plugin;
    CountingTimer timer;
    ASSERT_TRUE(runOnMessageThread([&] { timer.startTimer(33); }));
    std::this_thread::sleep_for(std::chrono::seconds(1));
    ASSERT_TRUE(runOnMessageThread([&] { timer.stopTimer(); }));
    std::printf("[ figures  ] 33 ms timer: %d calls in 1 s\n", timer.calls.load());
    EXPECT_GE(timer.calls.load(), 20);
    EXPECT_LE(timer.calls.load(), 32);
}

// The timer thread waits for its call to the message thread to be answered; a busy message
// thread may answer a call the timer thread has stopped waiting for (it calls again after
// 300 ms), which callPendingTimersSynchronously() does too. A timer falling due with such a
// spare answer in hand must still fire: the thread wakes a millisecond late at times, and must
// not then sleep for good. Each attempt is a chance of that.
TEST(PluginMessageThread, ATimerDueWithASpareAnswerInHandStillFires)
{
    PluginThreads plugin;
    CountingTimer timer;
    ASSERT_TRUE(runOnMessageThread([&] { timer.startTimer(1000); }));
    ASSERT_TRUE(runOnMessageThread([&] { timer.stopTimer(); }));
    for (int attempt = 1; attempt <= 20; ++attempt)
    {
        timer.calls = 0;
        ASSERT_TRUE(runOnMessageThread(
            [&]
            {
                juce::Timer::callPendingTimersSynchronously();
                timer.startTimer(1);
            }));
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        ASSERT_TRUE(runOnMessageThread([&] { timer.stopTimer(); }));
        ASSERT_GT(timer.calls.load(), 5) << "the 1 ms timer stopped, attempt " << attempt;
    }
}

TEST(PluginMessageThread, HostTakingOverTheLoopStopsItPromptlyAndHandingBackRestartsIt)
{
    // What an LV2 UI or a VST3 editor in a host with its own run loop does: the thread stops
    // without any message to wake it, the host's thread runs the loop, then the thread resumes.
    PluginThreads plugin;
    ASSERT_NE(messageThreadId(), 0);
    {
        const auto start = Clock::now();
        juce::SharedResourcePointer<juce::HostDrivenEventLoop> hostLoop;
        EXPECT_LT(msSince(start), 500.0);
        EXPECT_FALSE(plugin.thread->isRunning());

        bool handledHere = false;
        juce::MessageManager::callAsync([&] { handledHere = true; });
        hostLoop->processPendingEvents();
        EXPECT_TRUE(handledHere);
    }
    EXPECT_TRUE(plugin.thread->isRunning());
    const auto delays = postingDelaysMs(5);
    ASSERT_EQ(delays.size(), 5u);
    EXPECT_LT(delays[delays.size() / 2], 5.0);
}

TEST(PluginMessageThread, TwoHundredStartsAndStopsEachEndPromptly)
{
    // As a host loading and unloading the plug-in again and again does: the last instance to go
    // stops the thread, which must end at once although nothing is posted any more.
    juce::ScopedJuceInitialiser_GUI juce;
    const auto start = Clock::now();
    double slowest = 0.0;
    for (int cycle = 0; cycle < 200; ++cycle)
    {
        const auto cycleStart = Clock::now();
        {
            juce::SharedResourcePointer<juce::MessageThread> thread;
            ASSERT_TRUE(thread->isRunning()) << "cycle " << cycle;
        }
        slowest = std::max(slowest, msSince(cycleStart));
    }
    std::printf("[ figures  ] 200 starts and stops in %.0f ms, the slowest %.1f ms\n", msSince(start),
                slowest);
    EXPECT_LT(slowest, 1000.0);
}

TEST(PluginMessageThread, AnXEventWakesIt)
{
    PluginThreads plugin;
    ASSERT_NE(messageThreadId(), 0);
    auto* const windowSystem = juce::XWindowSystem::getInstanceWithoutCreating();
    if (windowSystem == nullptr || windowSystem->getDisplay() == nullptr)
        GTEST_SKIP() << "no X display";

    // Moved and resized by another X client: only the ConfigureNotify event tells the plug-in.
    struct MovableWindow : juce::Component
    {
        void moved() override { changed(); }
        void resized() override { changed(); }
        void changed()
        {
            if (watching)
                arrived.signal();
        }
        std::atomic<bool> watching{false};
        juce::WaitableEvent arrived;
    };
    std::unique_ptr<MovableWindow> window;
    ::Window handle = 0;
    ASSERT_TRUE(runOnMessageThread(
        [&]
        {
            window = std::make_unique<MovableWindow>();
            window->setBounds(40, 40, 120, 80);
            window->addToDesktop(0);
            window->setVisible(true);
            handle = (::Window)window->getWindowHandle();
        }));
    ASSERT_NE(handle, 0u);
    std::this_thread::sleep_for(std::chrono::milliseconds(500));

    auto* const x = juce::X11Symbols::getInstance();
    ::Display* const other = x->xOpenDisplay(nullptr);
    ASSERT_NE(other, nullptr);
    window->watching = true;
    const auto sent = Clock::now();
    x->xMoveResizeWindow(other, handle, 321, 123, 150, 90);
    x->xFlush(other);
    const bool arrived = window->arrived.wait(5000);
    const double delay = msSince(sent);
    x->xCloseDisplay(other);
    runOnMessageThread([&] { window.reset(); });

    ASSERT_TRUE(arrived);
    std::printf("[ figures  ] X event handled after %.3f ms\n", delay);
    EXPECT_LT(delay, 50.0);
}
