/*
 * Triggers a relay from other threads and counts its callbacks while the test pumps the message
 * loop by hand. Callbacks left to the loop can run just during that pumping, which makes the
 * counts predictable.
 */
#include "core/ChangeRelay.h"
#include "tests/support/MessageLoop.h"

#include <gtest/gtest.h>

#include <thread>

using qo::core::ChangeRelay;
using qo::test::pumpMessages;
using qo::test::pumpUntil;

// A host's automation arrives on its audio thread: however many changes come before the call
// runs, it runs once, on the message thread, and a later change calls again.
TEST(ChangeRelay, ChangesFromAnotherThreadCallOnceOnTheMessageThread)
{
    int calls = 0;
    bool alwaysOnMessageThread = true;
    ChangeRelay relay(
        [&]
        {
            ++calls;
            alwaysOnMessageThread &= juce::MessageManager::getInstance()->isThisTheMessageThread();
        });

    // join() blocks the message thread until all 1000 triggers are in, so none of them can be
    // answered early and a single call must cover them.
    std::thread(
        [&]
        {
            for (int i = 0; i < 1000; ++i)
                relay.trigger();
        })
        .join();
    EXPECT_TRUE(pumpUntil([&] { return calls > 0; }));
    // The extra pumping gives a surplus second call time to show up before the count is checked.
    pumpMessages(50);
    EXPECT_EQ(calls, 1);

    std::thread([&] { relay.trigger(); }).join();
    EXPECT_TRUE(pumpUntil([&] { return calls == 2; }));
    EXPECT_TRUE(alwaysOnMessageThread);
}

TEST(ChangeRelay, FlushCallsNowCancelDropsAndADestroyedRelayCallsNothing)
{
    int calls = 0;
    {
        ChangeRelay relay([&] { ++calls; });
        relay.flush();
        EXPECT_EQ(calls, 0) << "nothing was pending";

        relay.trigger();
        relay.flush();
        EXPECT_EQ(calls, 1);
        pumpMessages(50);
        EXPECT_EQ(calls, 1) << "the flush took the pending call";

        relay.trigger();
        relay.cancel();
        pumpMessages(50);
        EXPECT_EQ(calls, 1);

        // Leaves a call pending when the relay goes out of scope. The counter is declared outside
        // the block, so it is still valid if a late call arrives.
        std::thread([&] { relay.trigger(); }).join();
    }
    pumpMessages(50);
    EXPECT_EQ(calls, 1);
}
