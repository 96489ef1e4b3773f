// Soft timers on a virtual tick: the test calls APP_TIMER_Tick itself, one call per 10 ms.
#include "app_timer.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "vt_timer.h"

namespace {

// Log of callback runs. Each entry is the callback's letter and the value of g_now when it ran, so
// the tests check both the order and the timing against expected lists.
std::vector<std::string> g_calls;
std::uint32_t g_now = 0;  // calls of APP_TIMER_Tick since the test began

// A and B stamp the entry when they are called. A callback run by the main loop right after tick N
// therefore logs N, the same as one run inside the tick.
void A() {
    g_calls.push_back("a@" + std::to_string(g_now));
}
void B() {
    g_calls.push_back("b@" + std::to_string(g_now));
}

class AppTimer : public ::testing::Test {
  protected:
    // The table tests call SetUp again at the start of each case. Every case then begins with a
    // reset runtime timer, a freshly initialized soft-timer table, an empty log and g_now back at
    // 0.
    void SetUp() override {
        VT_TIMER_ResetForTest_i();
        APP_TIMER_Initialize();
        g_calls.clear();
        g_now = 0;
    }
    void TearDown() override { VT_TIMER_ResetForTest_i(); }

    // Ticks count times; after each tick the main loop runs the expired callbacks of all ids.
    static void Run(std::uint32_t count, bool main_loop = true) {
        for (std::uint32_t i = 0; i < count; ++i) {
            // g_now is raised before the tick, so anything that fires during the first tick logs
            // 1.
            ++g_now;
            APP_TIMER_Tick();
            // With main_loop false, expiries pile up unhandled, apart from run-in-tick callbacks,
            // which the tick calls itself.
            if (main_loop) {
                APP_TIMER_RunExpired(0, APP_TIMER_ID_COUNT - 1);
            }
        }
    }
};

// Slots 0 to 12 count 10 ms ticks. Slots 48, 49 and 58 count divider steps, one per 100 ticks, so
// period 2 on slot 49 fires at tick 200. A one-shot goes inactive after it fires but stays used; a
// periodic slot stays active.
TEST_F(AppTimer, SlotsExpireAfterTheirPeriodInTheirClass) {
    struct Case {
        const char* name;
        std::uint8_t slot;
        std::uint32_t period;
        std::uint8_t periodic;
        std::uint32_t ticks;
        std::vector<std::string> calls;
        std::uint8_t active_after;
    };
    const Case cases[] = {
        {"10 ms one-shot", 6, 3, 0, 10, {"a@3"}, 0},
        {"10 ms periodic", 1, 2, 1, 7, {"a@2", "a@4", "a@6"}, 1},
        {"last 10 ms slot", 12, 1, 1, 2, {"a@1", "a@2"}, 1},
        {"one-second one-shot", 49, 2, 0, 500, {"a@200"}, 0},
        {"one-second periodic", 48, 1, 1, 300, {"a@100", "a@200", "a@300"}, 1},
        {"last slot", 58, 1, 1, 100, {"a@100"}, 1},
        {"period 0 expires at the next step", 5, 0, 0, 3, {"a@1"}, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SetUp();
        // The last argument 0 leaves the callback to the main loop that Run drives.
        ASSERT_EQ(APP_TIMER_Start(c.slot, c.period, c.periodic, A, 0), 1);
        Run(c.ticks);
        EXPECT_EQ(g_calls, c.calls);
        EXPECT_EQ(APP_TIMER_IsActive(c.slot), c.active_after);
        EXPECT_EQ(APP_TIMER_IsUsed(c.slot), 1);
    }
}

TEST_F(AppTimer, OneShotArmedJustBeforeTheSecondWrapExpiresWithinASecond) {
    // After 99 ticks the divider is one tick from its next step. A one-shot with period 1 armed
    // now expires at tick 100, only one tick after it was armed.
    Run(99);
    ASSERT_EQ(APP_TIMER_Start(APP_TIMER_SLOT_BOARD_IDENT, 1, 0, nullptr, 0), 1);
    Run(1);
    EXPECT_EQ(APP_TIMER_IsExpired(APP_TIMER_SLOT_BOARD_IDENT), 1);
    EXPECT_EQ(APP_TIMER_IsActive(APP_TIMER_SLOT_BOARD_IDENT), 0);
    // ConsumeExpired reports the flag once and clears it, so the second call returns 0.
    EXPECT_EQ(APP_TIMER_ConsumeExpired(APP_TIMER_SLOT_BOARD_IDENT), 1);
    EXPECT_EQ(APP_TIMER_ConsumeExpired(APP_TIMER_SLOT_BOARD_IDENT), 0);
}

TEST_F(AppTimer, RunInTickCallbacksRunInsideTheTick) {
    ASSERT_EQ(APP_TIMER_Start(APP_TIMER_SLOT_LINK_TIMERS, 2, 1, A, 1), 1);
    ASSERT_EQ(APP_TIMER_Start(APP_TIMER_SLOT_MODE_CHANGED, 1, 0, B, 1), 1);
    Run(100, false);  // no main loop: the tick alone calls them
    // A fires at ticks 2, 4, ..., 100, which is 50 calls, and B fires once at tick 100, when the
    // divider steps. B comes after A within that tick, so it is the last entry.
    ASSERT_EQ(g_calls.size(), 51u);
    EXPECT_EQ(g_calls.front(), "a@2");
    EXPECT_EQ(g_calls.back(), "b@100");
    EXPECT_EQ(APP_TIMER_IsExpired(APP_TIMER_SLOT_LINK_TIMERS), 0);  // consumed by the call
    EXPECT_EQ(APP_TIMER_IsExpired(APP_TIMER_SLOT_MODE_CHANGED), 0);
    EXPECT_EQ(APP_TIMER_IsActive(APP_TIMER_SLOT_MODE_CHANGED), 0);
}

TEST_F(AppTimer, RunInTickSlotWithoutCallbackKeepsItsFlagForPolling) {
    ASSERT_EQ(APP_TIMER_Start(APP_TIMER_SLOT_CLEAN_TIME, 1, 0, nullptr, 1), 1);
    Run(100);
    EXPECT_EQ(APP_TIMER_IsExpired(APP_TIMER_SLOT_CLEAN_TIME), 1);
}

TEST_F(AppTimer, MainLoopRunsOneCallbackForExpiriesNotYetConsumed) {
    ASSERT_EQ(APP_TIMER_Start(APP_TIMER_SLOT_KEY_SCAN, 1, 1, A, 0), 1);
    Run(3, false);  // three expiries while the main loop is busy
    EXPECT_TRUE(g_calls.empty());
    // The three expiries leave a single pending flag. The first call runs A once, stamped with
    // tick 3, and the second finds nothing left to run.
    APP_TIMER_RunExpired(1, 1);
    APP_TIMER_RunExpired(1, 1);
    EXPECT_EQ(g_calls, (std::vector<std::string>{"a@3"}));
}

// Ids up to 12 equal their slots. From id 13 on, an id names the slot one higher, which skips slot
// 13, the divider. A last id of 200 is cut back to the table's end. A range whose first id is past
// its last runs nothing.
TEST_F(AppTimer, RunExpiredMapsIdsPastTheDivider) {
    struct Case {
        std::uint8_t first_id;
        std::uint8_t last_id;
        std::uint8_t slot;
        bool runs;
    };
    constexpr Case kCases[] = {
        {12, 12, 12, true},  {13, 13, 14, true},  {13, 13, 13, false},
        {12, 12, 14, false}, {48, 48, 49, true},  {47, 47, 48, true},
        {57, 57, 58, true},  {57, 200, 58, true}, {14, 13, 14, false},  // an empty range
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(testing::Message()
                     << "ids " << +c.first_id << "-" << +c.last_id << " slot " << +c.slot);
        SetUp();
        // The result is not checked because the divider case is refused; a refused start leaves
        // nothing to run.
        APP_TIMER_Start(c.slot, 1, 0, A, 0);
        Run(100, false);
        APP_TIMER_RunExpired(c.first_id, c.last_id);
        EXPECT_EQ(g_calls.size(), c.runs ? 1u : 0u);
    }
    // Id 58 would name slot 59, one past the last slot 58, so the lookup returns
    // APP_TIMER_SLOT_COUNT.
    EXPECT_EQ(APP_TIMER_SlotOfId(13), 14);
    EXPECT_EQ(APP_TIMER_SlotOfId(58), APP_TIMER_SLOT_COUNT);
}

TEST_F(AppTimer, MainLoopLeavesPolledAndRunInTickSlotsAlone) {
    ASSERT_EQ(APP_TIMER_Start(7, 1, 0, nullptr, 0), 1);  // polled
    // With no callback, slot 7 keeps its flag for polling. Slot 8's A runs in the tick, and the
    // main loop does not run it a second time, so the log holds a single entry.
    ASSERT_EQ(APP_TIMER_Start(8, 1, 0, A, 1), 1);        // in the tick
    Run(1);
    EXPECT_EQ(APP_TIMER_IsExpired(7), 1);
    EXPECT_EQ(g_calls, (std::vector<std::string>{"a@1"}));
}

TEST_F(AppTimer, DividerAndSlotsOutsideTheTableAreRefused) {
    for (std::uint8_t slot : {APP_TIMER_DIVIDER_SLOT, APP_TIMER_SLOT_COUNT, std::uint8_t{255}}) {
        SCOPED_TRACE(+slot);
        EXPECT_EQ(APP_TIMER_Start(slot, 1, 1, A, 1), 0);
        EXPECT_EQ(APP_TIMER_Restart(slot, 1), 0);
        APP_TIMER_Stop(slot);
        EXPECT_EQ(APP_TIMER_IsActive(slot), 0);
        EXPECT_EQ(APP_TIMER_ConsumeExpired(slot), 0);
    }
    // The refused calls leave the divider untouched. Slot 14, armed at tick 250 with period 1,
    // fires at the next divider step, tick 300.
    Run(250);  // the divider still counts seconds
    ASSERT_EQ(APP_TIMER_Start(14, 1, 0, A, 0), 1);
    Run(50);
    EXPECT_EQ(g_calls, (std::vector<std::string>{"a@300"}));
    // The call only has to return; the range 0 to 255 runs past the last slot.
    APP_TIMER_TickRange(0, 255);  // a range past the table stops at its end
}

TEST_F(AppTimer, RestartKeepsModeAndCallbackStopForgetsTheSlot) {
    ASSERT_EQ(APP_TIMER_Start(3, 5, 1, A, 0), 1);
    Run(4);
    // The restart at tick 4 drops the old count toward 5. Counting from 0 with period 2 gives
    // expiries at ticks 6 and 8.
    ASSERT_EQ(APP_TIMER_Restart(3, 2), 1);  // count starts again from 0
    Run(4);
    EXPECT_EQ(g_calls, (std::vector<std::string>{"a@6", "a@8"}));
    APP_TIMER_Stop(3);
    Run(10);
    EXPECT_EQ(g_calls.size(), 2u);
    // Stop frees the slot and clears any pending expiry, so no further call comes.
    EXPECT_EQ(APP_TIMER_IsUsed(3), 0);
    EXPECT_EQ(APP_TIMER_IsExpired(3), 0);
}

TEST_F(AppTimer, TheRuntimeTickerDrivesTheSoftTimersEveryTenMilliseconds) {
    ASSERT_EQ(APP_TIMER_Start(4, 2, 1, A, 1), 1);
    // Here g_now counts 1 ms runtime ticks. Ten of them make one soft-timer tick, so period 2
    // fires every 20 ms.
    for (g_now = 1; g_now <= 60; ++g_now) {
        VT_TIMER_Ticker();  // one runtime tick of 1 ms
    }
    EXPECT_EQ(g_calls, (std::vector<std::string>{"a@20", "a@40", "a@60"}));
    APP_TIMER_Initialize();  // links the element again without a second copy
    g_calls.clear();
    ASSERT_EQ(APP_TIMER_Start(4, 1, 0, A, 1), 1);
    for (g_now = 1; g_now <= 10; ++g_now) {
        VT_TIMER_Ticker();
    }
    // A single entry at 10 ms shows the soft timers still step once per ten runtime ticks after
    // Initialize ran a second time.
    EXPECT_EQ(g_calls, (std::vector<std::string>{"a@10"}));
}

}  // namespace
