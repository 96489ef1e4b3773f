// Cooperative tasks: step order, delays, queue waits and list consistency.
#include "vt_os.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Task functions receive only their numeric argument, so they report what ran by appending to this
// shared log.
std::vector<std::string> g_steps;

class VtOs : public ::testing::Test {
  protected:
    void SetUp() override {
        VT_OS_ResetForTest_i();
        g_steps.clear();
    }
    void TearDown() override { VT_OS_ResetForTest_i(); }

    static void Record(std::uint32_t argument) { g_steps.push_back(std::to_string(argument)); }

    // Run clears the log, reschedules the given number of times, and returns what ran in that
    // order. A step with no ready task adds nothing, as the suspend test shows.
    static std::vector<std::string> Run(int steps) {
        g_steps.clear();
        for (int i = 0; i < steps; ++i) {
            VT_OS_TaskReschedule();
        }
        return g_steps;
    }
};

TEST_F(VtOs, EqualPrioritiesAlternateAndAMoreUrgentTaskRunsEveryTime) {
    VtOsTask first{};
    VtOsTask second{};
    // Both tasks have priority 100 and take turns. The task created later with priority 50 then
    // wins every step, so a lower number is more urgent. Creating a task object that already
    // exists returns TASK_EXISTS.
    VT_OS_TaskCreate(&first, Record, 1, 100, "first");
    VT_OS_TaskCreate(&second, Record, 2, 100, "second");
    EXPECT_EQ(Run(4), (std::vector<std::string>{"1", "2", "1", "2"}));
    VtOsTask urgent{};
    VT_OS_TaskCreate(&urgent, Record, 5, 50, "urgent");
    EXPECT_EQ(Run(3), (std::vector<std::string>{"5", "5", "5"}));
    EXPECT_EQ(VT_OS_TaskCreate(&urgent, Record, 5, 50, "urgent"), VT_OS_ERR_TASK_EXISTS);
}

TEST_F(VtOs, TaskDelayedByNTicksIsReadyAfterNPlusOneTicks) {
    VtOsTask task{};
    VT_OS_TaskCreate(&task, Record, 7, 100, "task");
    // A delay of 10 leaves the task delayed through ten ticks. It becomes ready only on the
    // eleventh.
    ASSERT_EQ(VT_OS_TaskDelay(&task, 10), VT_OS_OK);
    for (int tick = 1; tick <= 10; ++tick) {
        VT_OS_TaskTicker();
        EXPECT_EQ(VT_OS_GetTaskState(&task), VT_OS_STATE_DELAYED) << tick;
    }
    VT_OS_TaskTicker();
    EXPECT_EQ(VT_OS_GetTaskState(&task), VT_OS_STATE_READY);
    EXPECT_EQ(Run(1), (std::vector<std::string>{"7"}));
}

// The running task looks itself up and deletes itself from inside its own body.
void SelfDeleting(std::uint32_t argument) {
    g_steps.push_back("deleting " + std::to_string(argument));
    VT_OS_TaskDelete(VT_OS_GetTask());
}

TEST_F(VtOs, TaskThatDeletesItselfIsNotRunAgain) {
    VtOsTask doomed{};
    VtOsTask other{};
    VT_OS_TaskCreate(&doomed, SelfDeleting, 1, 10, "doomed");
    VT_OS_TaskCreate(&other, Record, 2, 20, "other");
    // The task with priority 10 runs first and deletes itself, and only the other task runs after
    // that. The deleted task is gone from the task queue, and a later delay or delete on it
    // returns TASK_DELETED.
    EXPECT_EQ(Run(3), (std::vector<std::string>{"deleting 1", "2", "2"}));
    EXPECT_EQ(VT_OS_GetTaskQueue(), &other);
    EXPECT_EQ(VT_OS_TaskDelay(&doomed, 1), VT_OS_ERR_TASK_DELETED);
    EXPECT_EQ(VT_OS_TaskDelete(&doomed), VT_OS_ERR_TASK_DELETED);
}

// The queue is global because Consumer, as a task function, has no other way to reach it.
VtQueue g_queue;

void Consumer(std::uint32_t) {
    // The all-ones start value is overwritten: the expected "empty 0" shows that a failed pend
    // stores 0 in message.
    std::uint32_t message = 0xFFFFFFFF;
    if (VT_OS_MsgQueuePend(&g_queue, &message) == VT_OS_OK) {
        g_steps.push_back("got " + std::to_string(message));
    } else {
        g_steps.push_back("empty " + std::to_string(message));
    }
}

TEST_F(VtOs, PendOnAnEmptyQueueWaitsUntilSomethingIsPosted) {
    std::uint32_t buffer[2];
    VT_OS_MsgQueueCreate(&g_queue, buffer, 2, "queue");
    VtOsTask consumer{};
    VtOsTask idle{};
    VT_OS_TaskCreate(&consumer, Consumer, 0, 10, "consumer");
    VT_OS_TaskCreate(&idle, Record, 9, 200, "idle");
    // The consumer has priority 10 and runs first. It finds the queue empty and goes WAITING, so
    // the idle task runs the other two steps.
    EXPECT_EQ(Run(3), (std::vector<std::string>{"empty 0", "9", "9"}));
    EXPECT_EQ(VT_OS_GetTaskState(&consumer), VT_OS_STATE_WAITING);
    EXPECT_EQ(VT_OS_MsgQueuePost(&g_queue, 42), VT_OS_OK);
    EXPECT_EQ(VT_OS_MsgQueuePost(&g_queue, 43), VT_OS_OK);
    // The queue holds two messages, so a third post is refused while both are still there.
    EXPECT_EQ(VT_OS_MsgQueuePost(&g_queue, 44), VT_OS_ERR_QUEUE_FULL);
    // Once posting has made it ready, the consumer takes one message per step and finds the queue
    // empty again on the third step.
    EXPECT_EQ(Run(3), (std::vector<std::string>{"got 42", "got 43", "empty 0"}));
}

TEST_F(VtOs, PostEventPutsTheIdInTheLowHalf) {
    std::uint8_t buffer[4];
    VtQueue queue;
    VT_OS_MsgQueueCreate(&queue, buffer, 1, "events");
    // The four bytes come out as 02 01 04 03. The id fills the first two bytes and the second
    // value the next two, each with its low byte first.
    ASSERT_EQ(VT_OS_MsgQueuePostEvent(&queue, 0x0102, 0x0304), VT_OS_OK);
    EXPECT_EQ(buffer[0], 0x02);
    EXPECT_EQ(buffer[1], 0x01);
    EXPECT_EQ(buffer[2], 0x04);
    EXPECT_EQ(buffer[3], 0x03);
}

TEST_F(VtOs, SuspendedTaskRunsAgainAfterResume) {
    VtOsTask task{};
    VT_OS_TaskCreate(&task, Record, 3, 100, "task");
    VT_OS_TaskSuspend(&task);
    // A suspended task never runs, and between steps no task is current.
    EXPECT_EQ(Run(2), (std::vector<std::string>{}));
    EXPECT_EQ(VT_OS_GetTask(), nullptr);
    VT_OS_TaskResume(&task);
    EXPECT_EQ(Run(1), (std::vector<std::string>{"3"}));
    // Setting the priority and reading it back gives the same value.
    EXPECT_EQ(VT_OS_TaskSetPriority(&task, 7), VT_OS_OK);
    EXPECT_EQ(VT_OS_TaskGetPriority(&task), 7);
}

// The ticks until a delayed task becomes ready count down to the tick that readies it.
TEST_F(VtOs, TicksUntilDueNameTheTickThatReadiesTheNearestDelayedTask) {
    VtOsTask far{};
    VtOsTask near{};
    VT_OS_TaskCreate(&far, Record, 1, 100, "far");
    VT_OS_TaskCreate(&near, Record, 2, 100, "near");
    EXPECT_EQ(VT_OS_TicksUntilDue(), UINT32_MAX);  // ready tasks are the library task's business
    VT_OS_TaskDelay(&far, 10);
    VT_OS_TaskDelay(&near, 3);
    // Near was delayed by 3, so it is due in 3 + 1 = 4 ticks, and the count runs 4, 3, 2, 1. After
    // those 4 ticks, far (due in 11) has 7 left. Suspending far leaves no delayed task and the
    // answer goes back to UINT32_MAX.
    for (std::uint32_t due = 4; due > 0; --due) {
        EXPECT_EQ(VT_OS_TicksUntilDue(), due);
        EXPECT_EQ(VT_OS_GetTaskState(&near), VT_OS_STATE_DELAYED);
        VT_OS_TaskTicker();
    }
    EXPECT_EQ(VT_OS_GetTaskState(&near), VT_OS_STATE_READY);
    EXPECT_EQ(VT_OS_TicksUntilDue(), 7u);
    VT_OS_TaskSuspend(&far);
    EXPECT_EQ(VT_OS_TicksUntilDue(), UINT32_MAX);
}

}  // namespace
