// Runtime timer elements at interrupt and task level, driven by calling the 1 ms service and the
// task-level service directly.
#include "vt_timer.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

std::vector<std::string> g_calls;
std::uint32_t g_now = 0;  // ticks since the test began

class VtTimer : public ::testing::Test {
  protected:
    void SetUp() override {
        VT_TIMER_ResetForTest_i();
        g_calls.clear();
        g_now = 0;
    }
    void TearDown() override { VT_TIMER_ResetForTest_i(); }

    static void Tick(int count = 1) {
        for (int i = 0; i < count; ++i) {
            ++g_now;
            VT_TIMER_Ticker();
        }
    }
};

VtTimerElement g_a;
VtTimerElement g_b;

void A() {
    g_calls.push_back("a@" + std::to_string(g_now));
}
void B() {
    g_calls.push_back("b@" + std::to_string(g_now));
}

TEST_F(VtTimer, PeriodicInterruptElementRunsEveryPeriodFromArming) {
    Tick(3);
    ASSERT_TRUE(VT_TIMER_SetTimeout(&g_a, A, 10, true, true));
    Tick(30);
    EXPECT_EQ(g_calls, (std::vector<std::string>{"a@13", "a@23", "a@33"}));
}

TEST_F(VtTimer, ZeroTicksCountAsOne) {
    ASSERT_TRUE(VT_TIMER_SetTimeout(&g_a, A, 0, false, true));
    Tick(3);
    EXPECT_EQ(g_calls, (std::vector<std::string>{"a@1"}));
    EXPECT_FALSE(VT_TIMER_SetTimeout(&g_a, nullptr, 5, false, true));
    EXPECT_FALSE(VT_TIMER_SetTimeout(nullptr, A, 5, false, true));
}

TEST_F(VtTimer, TaskElementExpiresItsTicksAfterArmingDespiteALateService) {
    VT_TIMER_ExecuteCallbackOnTimeout();
    Tick(3);  // the library task has not serviced these three ticks
    ASSERT_TRUE(VT_TIMER_SetTimeout(&g_a, A, 5, false, false));
    EXPECT_EQ(g_a.ticks_left, 8u);
    for (int i = 0; i < 8; ++i) {
        Tick();
        VT_TIMER_ExecuteCallbackOnTimeout();
    }
    EXPECT_EQ(g_calls, (std::vector<std::string>{"a@8"}));  // 5 ticks after arming at 3
}

TEST_F(VtTimer, ElementsExpiringOnTheSameTickRunInArmingOrder) {
    ASSERT_TRUE(VT_TIMER_SetTimeout(&g_a, A, 4, false, true));
    ASSERT_TRUE(VT_TIMER_SetTimeout(&g_b, B, 4, false, true));
    Tick(4);
    EXPECT_EQ(g_calls, (std::vector<std::string>{"a@4", "b@4"}));
}

void CancelOwn() {
    g_calls.push_back("cancel@" + std::to_string(g_now));
    VT_TIMER_CancelTimeout(VT_TIMER_GetTimerElement());
}

void RearmOwn() {
    g_calls.push_back("rearm@" + std::to_string(g_now));
    VT_TIMER_SetTimeout(VT_TIMER_GetTimerElement(), B, 7, false,
                        VT_TIMER_GetTimerElement()->kind == VT_TIMER_KIND_INTERRUPT);
}

struct OwnCallbackCase {
    const char* name;
    bool interrupt_level;
    VtTimerCallback callback;
    std::vector<std::string> expected;
};

TEST_F(VtTimer, CallbackMayCancelOrReArmItsOwnElement) {
    const OwnCallbackCase cases[] = {
        {"cancel, interrupt level", true, CancelOwn, {"cancel@3"}},
        {"cancel, task level", false, CancelOwn, {"cancel@3"}},
        {"re-arm, interrupt level", true, RearmOwn, {"rearm@3", "b@10"}},
        {"re-arm, task level", false, RearmOwn, {"rearm@3", "b@10"}},
    };
    for (const OwnCallbackCase& c : cases) {
        SCOPED_TRACE(c.name);
        SetUp();
        ASSERT_TRUE(VT_TIMER_SetTimeout(&g_a, c.callback, 3, true, c.interrupt_level));
        for (int i = 0; i < 20; ++i) {
            Tick();
            VT_TIMER_ExecuteCallbackOnTimeout();
        }
        EXPECT_EQ(g_calls, c.expected);
        EXPECT_EQ(VT_TIMER_GetTimerElement(), nullptr);
    }
}

TEST_F(VtTimer, MessageElementPostsItsTwoWords) {
    std::uint32_t buffer[2];
    VtQueue queue;
    VT_QUEUE_Initialize(&queue, buffer, 2, sizeof(std::uint32_t), 0, 2);
    ASSERT_TRUE(VT_TIMER_SetTimeoutMessage(&g_a, &queue, 0x1111, 0x2222, 2, true));
    Tick(6);  // three expiries into a queue of two: the third is lost
    std::uint32_t message = 0;
    ASSERT_TRUE(VT_QUEUE_Get(&queue, &message));
    EXPECT_EQ(message, 0x22221111u);
    EXPECT_EQ(VT_QUEUE_Level(&queue), 1u);
    EXPECT_TRUE(VT_TIMER_CancelTimeout(&g_a));
    EXPECT_FALSE(VT_TIMER_CancelTimeout(&g_a));
}

TEST_F(VtTimer, ThousandTicksMakeASecond) {
    Tick(999);
    EXPECT_EQ(VT_TIMER_GetSystemTimeInSeconds(), 0u);
    Tick();
    EXPECT_EQ(VT_TIMER_GetSystemTimeInSeconds(), 1u);
    EXPECT_EQ(VT_TIMER_GetSystemTime(), 1000u);
}

// The ticks until the 1 ms service has work count interrupt-level elements and messages, each to
// the tick it expires at; task-level elements and elements marked for the library task are the
// library task's business.
TEST_F(VtTimer, TicksUntilDueNameTheTickOfTheNextInterruptLevelExpiry) {
    std::uint32_t buffer[2];
    VtQueue queue;
    VT_QUEUE_Initialize(&queue, buffer, 2, sizeof(std::uint32_t), 0, 2);
    VtTimerElement task_level{};
    EXPECT_EQ(VT_TIMER_TicksUntilDue(), UINT32_MAX);
    ASSERT_TRUE(VT_TIMER_SetTimeout(&task_level, B, 3, false, false));
    EXPECT_EQ(VT_TIMER_TicksUntilDue(), UINT32_MAX);
    ASSERT_TRUE(VT_TIMER_SetTimeout(&g_a, A, 25, false, true));
    ASSERT_TRUE(VT_TIMER_SetTimeoutMessage(&g_b, &queue, 1, 2, 9, true));
    for (std::uint32_t due = 9; due > 0; --due) {
        EXPECT_EQ(VT_TIMER_TicksUntilDue(), due);
        EXPECT_EQ(VT_QUEUE_Level(&queue), 0u);
        Tick();
    }
    EXPECT_EQ(VT_QUEUE_Level(&queue), 1u);
    EXPECT_EQ(VT_TIMER_TicksUntilDue(), 9u);  // the message again, before the element's 16
    VT_TIMER_CancelTimeout(&g_b);
    EXPECT_EQ(VT_TIMER_TicksUntilDue(), 16u);
    // An element marked for the library task is not counted, armed before or after the mark, but
    // runs on its own tick all the same.
    VtTimerElement for_library_task{};
    VT_TIMER_SetForLibraryTask(&for_library_task, true);
    ASSERT_TRUE(VT_TIMER_SetTimeout(&for_library_task, B, 4, false, true));
    EXPECT_EQ(VT_TIMER_TicksUntilDue(), 16u);
    Tick(16);
    EXPECT_EQ(g_calls, (std::vector<std::string>{"b@13", "a@25"}));
    EXPECT_EQ(VT_TIMER_TicksUntilDue(), UINT32_MAX);
    VT_TIMER_SetForLibraryTask(&for_library_task, false);
    ASSERT_TRUE(VT_TIMER_SetTimeout(&for_library_task, B, 4, false, true));
    EXPECT_EQ(VT_TIMER_TicksUntilDue(), 4u);
    VT_TIMER_CancelTimeout(&for_library_task);
    VT_TIMER_CancelTimeout(&task_level);
}

}  // namespace
