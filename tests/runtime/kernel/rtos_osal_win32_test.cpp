// The kernel on task threads, with a manual tick from the test thread.
#include "rtos_osal_win32.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

#include "kernel_harness.h"
#include "vt_win32_system.h"
#include "vt_win32_system_private.h"

namespace {

using kernel_test::KernelHarness;
using kernel_test::Log;
using Entries = std::vector<std::string>;

// Shared log that task bodies append to and the test thread reads. By the expected entries, each
// text is stored with "@" and the tick it was added at, so "one@1" means it was logged at tick 1.
Log g_log;

// Task control blocks are globals so that the captureless task lambdas can name them, as in
// g_a.effective_priority or IsRunning(&g_b). Every test reuses the same three, each time with a
// fresh KernelHarness.
RtosTaskControlBlock g_a;
RtosTaskControlBlock g_b;
RtosTaskControlBlock g_c;

class RtosOsalWin32 : public ::testing::Test {
  protected:
    // g_log outlives each test, so it is emptied here. A test that runs several kernels in one
    // body clears it again itself.
    void SetUp() override { g_log = {}; }
};

// Delay(0) returns false without blocking. Delay(n) called at tick t wakes at tick t + n: Delay(1)
// at 0 wakes at 1, then Delay(3) at 1 wakes at 4. The final Delay(RTOS_WAIT_FOREVER) keeps the
// body from returning.
TEST_F(RtosOsalWin32, DelayZeroReturnsAtOnceAndDelayOneWakesAtTheNextTick) {
    KernelHarness kernel;
    RTOS_OSAL_WIN32_CreateTask(
        &g_a, "A", 10,
        [](void*) {
            g_log.Add(RTOS_OSAL_WIN32_Delay(0) ? "zero:true" : "zero:false");
            RTOS_OSAL_WIN32_Delay(1);
            g_log.Add("one");
            RTOS_OSAL_WIN32_Delay(3);
            g_log.Add("three");
            RTOS_OSAL_WIN32_Delay(RTOS_WAIT_FOREVER);
        },
        nullptr, 0, 10, nullptr);
    // By the first expectation, Start returns only after the task has logged at tick 0 and blocked
    // in Delay(1).
    kernel.Start();
    EXPECT_EQ(g_log.Entries(), (Entries{"zero:false@0"}));
    // Four ticks cover both wake-ups. No entry appears at ticks 2 and 3 while the task sleeps.
    kernel.Tick(4);
    EXPECT_EQ(g_log.Entries(), (Entries{"zero:false@0", "one@1", "three@4"}));
}

// A smaller number is more urgent here. The Creator at 20 makes a task at 5, which runs and logs
// before CreateTask returns to its creator. CreateTask returns 0 when it succeeds.
TEST_F(RtosOsalWin32, MoreUrgentTaskCreatedByATaskRunsBeforeCreateReturns) {
    KernelHarness kernel;
    RTOS_OSAL_WIN32_CreateTask(
        &g_a, "Creator", 20,
        [](void*) {
            g_log.Add("creating");
            std::uint32_t result = RTOS_OSAL_WIN32_CreateTask(
                &g_b, "Urgent", 5, [](void*) { g_log.Add("urgent"); }, nullptr, 0, 10, nullptr);
            g_log.Add("created " + std::to_string(result));
            // Priority 0 is refused: by the expected "priority 0 1", this call returns 1 instead
            // of 0.
            std::uint32_t zero = RTOS_OSAL_WIN32_CreateTask(
                &g_c, "Zero", 0, [](void*) {}, nullptr, 0, 10, nullptr);
            g_log.Add("priority 0 " + std::to_string(zero));
            RTOS_OSAL_WIN32_Delay(RTOS_WAIT_FOREVER);
        },
        nullptr, 0, 10, nullptr);
    kernel.Start();
    EXPECT_EQ(g_log.Entries(),
              (Entries{"creating@0", "urgent@0", "created 0@0", "priority 0 1@0"}));
}

// Timeouts count ticks from the call. A zero timeout fails at once (f@0), and the second wait
// fails at tick 10. The third wait, started at tick 10 with its limit at 20, is ended by the
// signal at 13.
TEST_F(RtosOsalWin32, EventWaitWithTimeOutEndsAfterTenTicks) {
    static RtosEvent event;
    KernelHarness kernel;
    RTOS_OSAL_WIN32_CreateEvent(&event);
    RTOS_OSAL_WIN32_CreateTask(
        &g_a, "Waiter", 10,
        [](void*) {
            g_log.Add(RTOS_OSAL_WIN32_WaitEvent(&event, 0) ? "t" : "f");
            g_log.Add(RTOS_OSAL_WIN32_WaitEvent(&event, 10) ? "t" : "f");
            g_log.Add(RTOS_OSAL_WIN32_WaitEvent(&event, 10) ? "t" : "f");
            RTOS_OSAL_WIN32_Delay(RTOS_WAIT_FOREVER);
        },
        nullptr, 0, 10, nullptr);
    kernel.Start();
    kernel.Tick(10);
    EXPECT_EQ(g_log.Entries(), (Entries{"f@0", "f@10"}));
    kernel.Tick(3);
    // InInterrupt runs the lambda as an interrupt. The waiter wakes and logs before it returns, so
    // the log is checked at once.
    kernel.InInterrupt([] { RTOS_OSAL_WIN32_SignalEvent(&event, false); });
    EXPECT_EQ(g_log.Entries(), (Entries{"f@0", "f@10", "t@13"}));
}

// Signalling with true releases every waiter. They run by priority, 5 before 21, and the two tasks
// at 21 log in the order they were created.
TEST_F(RtosOsalWin32, BroadcastWakesEveryWaiterMostUrgentFirst) {
    static RtosEvent event;
    KernelHarness kernel;
    RTOS_OSAL_WIN32_CreateEvent(&event);
    auto waiter = [](void* name) {
        RTOS_OSAL_WIN32_WaitEvent(&event, RTOS_WAIT_FOREVER);
        g_log.Add(static_cast<const char*>(name));
        RTOS_OSAL_WIN32_Delay(RTOS_WAIT_FOREVER);
    };
    RTOS_OSAL_WIN32_CreateTask(&g_a, "W21a", 21, waiter, nullptr, 0, 10, (void*)"w21a");
    RTOS_OSAL_WIN32_CreateTask(&g_b, "W5", 5, waiter, nullptr, 0, 10, (void*)"w5");
    RTOS_OSAL_WIN32_CreateTask(&g_c, "W21b", 21, waiter, nullptr, 0, 10, (void*)"w21b");
    kernel.Start();
    kernel.InInterrupt([] { RTOS_OSAL_WIN32_SignalEvent(&event, true); });
    EXPECT_EQ(g_log.Entries(), (Entries{"w5@0", "w21a@0", "w21b@0"}));
}

// The owner (21) takes the mutex three times and must release it as often before the waiter gets
// it. The waiter (5) wakes at tick 1, asks and blocks. From then on the owner runs at priority 5,
// though it was created at 21.
TEST_F(RtosOsalWin32, MutexOwnerRunsAtTheWaitersPriorityUntilItReleases) {
    static RtosMutex mutex;
    static RtosEvent go;
    KernelHarness kernel;
    RTOS_OSAL_WIN32_CreateMutex(&mutex);
    RTOS_OSAL_WIN32_CreateEvent(&go);
    RTOS_OSAL_WIN32_CreateTask(
        &g_a, "Owner", 21,
        [](void*) {
            RTOS_OSAL_WIN32_AcquireMutex(&mutex);
            RTOS_OSAL_WIN32_AcquireMutex(&mutex);
            RTOS_OSAL_WIN32_AcquireMutex(&mutex);
            RTOS_OSAL_WIN32_WaitEvent(&go, RTOS_WAIT_FOREVER);
            g_log.Add("owner at " + std::to_string(g_a.effective_priority));
            RTOS_OSAL_WIN32_ReleaseMutex(&mutex);
            RTOS_OSAL_WIN32_ReleaseMutex(&mutex);
            // GetMutexValue returns 0 while the mutex is held, so after two of the three releases
            // the logged value is 1.
            g_log.Add("owner still owns " + std::to_string(!RTOS_OSAL_WIN32_GetMutexValue(&mutex)));
            // The last release hands the mutex to the waiter, which at 5 runs before the owner
            // logs again. That is why "waiter got 1" comes before "owner back at 21". AcquireMutex
            // returns 1 when it obtains the mutex.
            RTOS_OSAL_WIN32_ReleaseMutex(&mutex);
            g_log.Add("owner back at " + std::to_string(g_a.effective_priority));
            RTOS_OSAL_WIN32_Delay(RTOS_WAIT_FOREVER);
        },
        nullptr, 0, 10, nullptr);
    RTOS_OSAL_WIN32_CreateTask(
        &g_b, "Waiter", 5,
        [](void*) {
            RTOS_OSAL_WIN32_Delay(1);
            g_log.Add("waiter asks");
            g_log.Add("waiter got " + std::to_string(RTOS_OSAL_WIN32_AcquireMutex(&mutex)));
            RTOS_OSAL_WIN32_Delay(RTOS_WAIT_FOREVER);
        },
        nullptr, 0, 10, nullptr);
    kernel.Start();
    kernel.Tick();
    kernel.InInterrupt([] { RTOS_OSAL_WIN32_SignalEvent(&go, false); });
    EXPECT_EQ(g_log.Entries(), (Entries{"waiter asks@1", "owner at 5@1", "owner still owns 1@1",
                                        "waiter got 1@1", "owner back at 21@1"}));
}

// Puts with timeout 0 fail instead of waiting when the mailbox is full: ten succeed and the
// eleventh gives "0". Gets with timeout 0 drain the messages in put order and return false once
// the mailbox is empty.
TEST_F(RtosOsalWin32, MailboxOfDepthTenRefusesTheEleventhPutAndKeepsOrder) {
    static RtosMailbox mailbox;
    static std::uint32_t buffer[10];
    KernelHarness kernel;
    RTOS_OSAL_WIN32_CreateMailbox(&mailbox, sizeof(std::uint32_t), 10, buffer);
    RTOS_OSAL_WIN32_CreateTask(
        &g_a, "Mail", 10,
        [](void*) {
            std::string puts;
            for (std::uint32_t i = 1; i <= 11; ++i) {
                puts += RTOS_OSAL_WIN32_PutMailbox(&mailbox, &i, 0) ? "1" : "0";
            }
            g_log.Add(puts);
            std::string gets;
            std::uint32_t message = 0;
            while (RTOS_OSAL_WIN32_GetMailbox(&mailbox, &message, 0)) {
                gets += std::to_string(message) + " ";
            }
            g_log.Add(gets);
            // Wrap-around: the slots are reused in order.
            for (std::uint32_t i = 20; i < 25; ++i) {
                RTOS_OSAL_WIN32_PutMailbox(&mailbox, &i, 0);
            }
            // GetMailbox with a null destination removes the oldest message without copying it. So
            // 20 is dropped, and the next get yields 21.
            RTOS_OSAL_WIN32_GetMailbox(&mailbox, nullptr, 0);
            RTOS_OSAL_WIN32_GetMailbox(&mailbox, &message, 0);
            g_log.Add("after wrap " + std::to_string(message));
            // After the clear, a get with timeout 0 fails and logs "empty", though three messages
            // were still queued.
            RTOS_OSAL_WIN32_ClearMailbox(&mailbox);
            g_log.Add(RTOS_OSAL_WIN32_GetMailbox(&mailbox, &message, 0) ? "not empty" : "empty");
            RTOS_OSAL_WIN32_Delay(RTOS_WAIT_FOREVER);
        },
        nullptr, 0, 10, nullptr);
    kernel.Start();
    EXPECT_EQ(g_log.Entries(),
              (Entries{"11111111110@0", "1 2 3 4 5 6 7 8 9 10 @0", "after wrap 21@0", "empty@0"}));
}

// The Reader (10) times out after five ticks, then waits without limit. The Writer (20) puts 77 at
// tick 8. The more urgent Reader takes it and logs before the Writer logs "put", as the order "got
// 77@8", "put@8" shows.
TEST_F(RtosOsalWin32, BlockedMailboxGetReturnsWhenAMessageArrives) {
    static RtosMailbox mailbox;
    static std::uint32_t buffer[2];
    KernelHarness kernel;
    RTOS_OSAL_WIN32_CreateMailbox(&mailbox, sizeof(std::uint32_t), 2, buffer);
    RTOS_OSAL_WIN32_CreateTask(
        &g_a, "Reader", 10,
        [](void*) {
            std::uint32_t message = 0;
            g_log.Add(RTOS_OSAL_WIN32_GetMailbox(&mailbox, &message, 5) ? "got" : "time-out");
            RTOS_OSAL_WIN32_GetMailbox(&mailbox, &message, RTOS_WAIT_FOREVER);
            g_log.Add("got " + std::to_string(message));
            RTOS_OSAL_WIN32_Delay(RTOS_WAIT_FOREVER);
        },
        nullptr, 0, 10, nullptr);
    RTOS_OSAL_WIN32_CreateTask(
        &g_b, "Writer", 20,
        [](void*) {
            RTOS_OSAL_WIN32_Delay(8);
            std::uint32_t message = 77;
            RTOS_OSAL_WIN32_PutMailbox(&mailbox, &message, 0);
            g_log.Add("put");
            RTOS_OSAL_WIN32_Delay(RTOS_WAIT_FOREVER);
        },
        nullptr, 0, 10, nullptr);
    kernel.Start();
    kernel.Tick(8);
    EXPECT_EQ(g_log.Entries(), (Entries{"time-out@5", "got 77@8", "put@8"}));
}

// The semaphore starts with two units. The first two waits pass at tick 0, and the third blocks
// until the interrupt signals at tick 2.
TEST_F(RtosOsalWin32, SemaphoreOfTwoLetsTwoWaitsThroughAndHoldsTheThird) {
    static RtosSemaphore semaphore;
    KernelHarness kernel;
    RTOS_OSAL_WIN32_CreateSemaphore(&semaphore, 2);
    RTOS_OSAL_WIN32_CreateTask(
        &g_a, "Taker", 10,
        [](void*) {
            for (int i = 1; i <= 3; ++i) {
                RTOS_OSAL_WIN32_WaitSemaphore(&semaphore, RTOS_WAIT_FOREVER);
                g_log.Add("unit " + std::to_string(i));
            }
            RTOS_OSAL_WIN32_Delay(RTOS_WAIT_FOREVER);
        },
        nullptr, 0, 10, nullptr);
    kernel.Start();
    EXPECT_EQ(g_log.Entries(), (Entries{"unit 1@0", "unit 2@0"}));
    kernel.Tick(2);
    kernel.InInterrupt([] { RTOS_OSAL_WIN32_SignalSemaphore(&semaphore); });
    EXPECT_EQ(g_log.Entries(), (Entries{"unit 1@0", "unit 2@0", "unit 3@2"}));
}

// A give or put that readies a more urgent waiter switches to it once and back once: the waiter
// runs with the object's mutex already free instead of blocking on it.
TEST_F(RtosOsalWin32, GiveThatReadiesAMoreUrgentWaiterCostsTwoTaskSwitches) {
    // These objects are static so that the captureless task lambdas can reach them. use_mailbox
    // picks the path both tasks take, and switches carries the count from the Giver to the test
    // thread.
    static RtosEvent go;
    static RtosSemaphore semaphore;
    static RtosMailbox mailbox;
    static std::uint32_t slots[4];
    static std::atomic<bool> use_mailbox{false};
    static std::atomic<std::uint64_t> switches{0};
    // Each pass builds a fresh kernel and recreates the objects on the same storage. g_log is
    // cleared again because SetUp ran only once for both passes.
    for (bool through_mailbox : {false, true}) {
        SCOPED_TRACE(through_mailbox ? "mailbox put" : "semaphore give");
        use_mailbox = through_mailbox;
        g_log = {};
        KernelHarness kernel;
        RTOS_OSAL_WIN32_CreateEvent(&go);
        RTOS_OSAL_WIN32_CreateSemaphore(&semaphore, 0);
        RTOS_OSAL_WIN32_CreateMailbox(&mailbox, sizeof slots[0], 4, slots);
        RTOS_OSAL_WIN32_CreateTask(
            &g_a, "Waiter", 5,
            [](void*) {
                for (;;) {
                    std::uint32_t message = 0;
                    if (use_mailbox) {
                        RTOS_OSAL_WIN32_GetMailbox(&mailbox, &message, RTOS_WAIT_FOREVER);
                    } else {
                        RTOS_OSAL_WIN32_WaitSemaphore(&semaphore, RTOS_WAIT_FOREVER);
                    }
                    g_log.Add("took " + std::to_string(message));
                }
            },
            nullptr, 0, 10, nullptr);
        RTOS_OSAL_WIN32_CreateTask(
            &g_b, "Giver", 20,
            [](void*) {
                for (std::uint32_t i = 1;; ++i) {
                    RTOS_OSAL_WIN32_WaitEvent(&go, RTOS_WAIT_FOREVER);
                    // The Waiter (5) is more urgent than the Giver (20). The give readies it and
                    // switches to it, which is one switch. When the Waiter blocks again, the Giver
                    // resumes, which is the second.
                    std::uint64_t before = RTOS_OSAL_WIN32_GetTaskSwitchCount_i();
                    if (use_mailbox) {
                        RTOS_OSAL_WIN32_PutMailbox(&mailbox, &i, RTOS_WAIT_FOREVER);
                    } else {
                        RTOS_OSAL_WIN32_SignalSemaphore(&semaphore);
                    }
                    switches = RTOS_OSAL_WIN32_GetTaskSwitchCount_i() - before;
                }
            },
            nullptr, 0, 10, nullptr);
        kernel.Start();
        for (int round = 1; round <= 3; ++round) {
            switches = 0;
            kernel.InInterrupt([] { RTOS_OSAL_WIN32_SignalEvent(&go, false); });
            EXPECT_EQ(switches.load(), 2u) << "round " << round;
        }
        // Only the mailbox path writes message, with the Giver's counter 1, 2, 3. The semaphore
        // path leaves it at 0.
        EXPECT_EQ(g_log.Entries(), through_mailbox ? (Entries{"took 1@0", "took 2@0", "took 3@0"})
                                                   : (Entries{"took 0@0", "took 0@0", "took 0@0"}));
    }
}

// Two tasks of equal priority that hand a semaphore back and forth: one switch per hand-off.
TEST_F(RtosOsalWin32, EqualPriorityHandOffCostsOneTaskSwitch) {
    // One round traced: Ping signals to_pong, which readies Pong at the same priority without a
    // switch. Ping then blocks on to_ping (switch one). Pong logs, signals to_ping, loops and
    // blocks on to_pong, which hands back to Ping (switch two).
    static RtosEvent go;
    static RtosSemaphore to_ping;
    static RtosSemaphore to_pong;
    static std::atomic<std::uint64_t> switches{0};
    KernelHarness kernel;
    RTOS_OSAL_WIN32_CreateEvent(&go);
    RTOS_OSAL_WIN32_CreateSemaphore(&to_ping, 0);
    RTOS_OSAL_WIN32_CreateSemaphore(&to_pong, 0);
    RTOS_OSAL_WIN32_CreateTask(
        &g_a, "Ping", 20,
        [](void*) {
            for (;;) {
                RTOS_OSAL_WIN32_WaitEvent(&go, RTOS_WAIT_FOREVER);
                std::uint64_t before = RTOS_OSAL_WIN32_GetTaskSwitchCount_i();
                RTOS_OSAL_WIN32_SignalSemaphore(&to_pong);
                RTOS_OSAL_WIN32_WaitSemaphore(&to_ping, RTOS_WAIT_FOREVER);
                switches = RTOS_OSAL_WIN32_GetTaskSwitchCount_i() - before;
            }
        },
        nullptr, 0, 10, nullptr);
    RTOS_OSAL_WIN32_CreateTask(
        &g_b, "Pong", 20,
        [](void*) {
            for (;;) {
                RTOS_OSAL_WIN32_WaitSemaphore(&to_pong, RTOS_WAIT_FOREVER);
                g_log.Add("pong");
                RTOS_OSAL_WIN32_SignalSemaphore(&to_ping);
            }
        },
        nullptr, 0, 10, nullptr);
    kernel.Start();
    for (int round = 1; round <= 3; ++round) {
        switches = 0;
        kernel.InInterrupt([] { RTOS_OSAL_WIN32_SignalEvent(&go, false); });
        EXPECT_EQ(switches.load(), 2u) << "round " << round << ": two hand-offs, one switch each";
    }
    EXPECT_EQ(g_log.Entries(), (Entries{"pong@0", "pong@0", "pong@0"}));
}

TEST_F(RtosOsalWin32, KernelTimerFiresOnTheCountdownAfterItsPeriod) {
    static RtosTimer timer;
    static RtosTimer restarted;
    KernelHarness kernel;
    RTOS_OSAL_WIN32_CreateTask(
        &g_a, "Starter", 10,
        [](void*) {
            RTOS_OSAL_WIN32_CreateTimer(
                &timer, [](void*) { g_log.Add("fired"); }, 3, nullptr);
            RTOS_OSAL_WIN32_StartTimer(&timer);
            RTOS_OSAL_WIN32_Delay(2);
            // Start on a running timer does not reload it.
            RTOS_OSAL_WIN32_StartTimer(&timer);
            // Two ticks after a start with period 3, the countdown reads 1. The second StartTimer
            // left it there.
            g_log.Add("left " + std::to_string(RTOS_OSAL_WIN32_GetTimerValue(&timer)));
            RTOS_OSAL_WIN32_CreateTimer(
                &restarted,
                [](void*) {
                    g_log.Add("periodic");
                    // Restarting inside its own callback is what makes this timer fire again, one
                    // period after each firing.
                    RTOS_OSAL_WIN32_RestartTimer(&restarted);
                },
                1, nullptr);
            // Delay(10) from tick 2 ends at tick 12, where this timer is started. Its firing at 14
            // follows the same countdown rule as the first timer.
            RTOS_OSAL_WIN32_Delay(10);
            RTOS_OSAL_WIN32_StartTimer(&restarted);
            RTOS_OSAL_WIN32_Delay(RTOS_WAIT_FOREVER);
        },
        nullptr, 0, 10, nullptr);
    kernel.Start();
    kernel.Tick(16);
    // Started at tick 0 with period 3: countdowns at ticks 1, 2, 3 reach 0, the 4th fires.
    // The periodic timer restarted in its callback fires every second tick from its start at 12.
    EXPECT_EQ(g_log.Entries(), (Entries{"left 1@2", "fired@4", "periodic@14", "periodic@16"}));
}

// SuspendTask(nullptr) suspends the caller. The Resumer (20) wakes at tick 3 and finds the
// suspended task still listed. On ResumeTask the Sleeper, more urgent at 10, runs and logs at
// once.
TEST_F(RtosOsalWin32, SuspendedTaskRunsAgainOnlyAfterResume) {
    KernelHarness kernel;
    RTOS_OSAL_WIN32_CreateTask(
        &g_a, "Sleeper", 10,
        [](void*) {
            g_log.Add("suspending");
            RTOS_OSAL_WIN32_SuspendTask(nullptr);
            g_log.Add("resumed");
            RTOS_OSAL_WIN32_Delay(RTOS_WAIT_FOREVER);
        },
        nullptr, 0, 10, nullptr);
    RTOS_OSAL_WIN32_CreateTask(
        &g_b, "Resumer", 20,
        [](void*) {
            RTOS_OSAL_WIN32_Delay(3);
            g_log.Add(RTOS_OSAL_WIN32_IsRunning(&g_a) ? "listed" : "gone");
            RTOS_OSAL_WIN32_ResumeTask(&g_a);
            RTOS_OSAL_WIN32_Delay(RTOS_WAIT_FOREVER);
        },
        nullptr, 0, 10, nullptr);
    kernel.Start();
    kernel.Tick(3);
    EXPECT_EQ(g_log.Entries(), (Entries{"suspending@0", "listed@3", "resumed@3"}));
}

// Priorities 10, 11 and 12 fix the order in which the tasks run. TerminateTask(nullptr) ends the
// calling task, so "still running" is never logged. The Returner's body simply returns, and the
// Checker then finds it no longer running.
TEST_F(RtosOsalWin32, TaskThatEndsItselfOrReturnsLeavesTheLists) {
    KernelHarness kernel;
    RTOS_OSAL_WIN32_CreateTask(
        &g_a, "Ender", 10,
        [](void*) {
            g_log.Add("ending");
            RTOS_OSAL_WIN32_TerminateTask(nullptr);
            g_log.Add("still running");
        },
        nullptr, 0, 10, nullptr);
    RTOS_OSAL_WIN32_CreateTask(
        &g_b, "Returner", 11, [](void*) { g_log.Add("returning"); }, nullptr, 0, 10, nullptr);
    RTOS_OSAL_WIN32_CreateTask(
        &g_c, "Checker", 12,
        [](void*) {
            g_log.Add(RTOS_OSAL_WIN32_IsRunning(&g_b) ? "listed" : "gone");
            RTOS_OSAL_WIN32_Delay(RTOS_WAIT_FOREVER);
        },
        nullptr, 0, 10, nullptr);
    kernel.Start();
    EXPECT_EQ(g_log.Entries(), (Entries{"ending@0", "returning@0", "gone@0"}));
}

// This test runs without a harness. Only the first SetTickHook succeeds with 0; a second call
// returns -1, even with a different hook.
TEST_F(RtosOsalWin32, TickHookIsInstalledOnce) {
    RTOS_OSAL_WIN32_InitializeKernel();
    EXPECT_EQ(RTOS_OSAL_WIN32_SetTickHook([] {}), 0);
    EXPECT_EQ(RTOS_OSAL_WIN32_SetTickHook([] {}), -1);
}

TEST_F(RtosOsalWin32, CallsFromAForeignThreadAreIgnoredOrFatal) {
    // The threadsafe death-test style re-runs the test binary in the child, as gtest advises when
    // threads exist, and the kernel's tasks run on their own threads. The child must exit with 252
    // and print "not the running task" when the test thread calls GetCurrentTCB.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            KernelHarness kernel;
            kernel.Start();
            RTOS_OSAL_WIN32_DisableIRQ();  // not a task: no effect, so interrupts still enter
            kernel.Tick();
            RTOS_OSAL_WIN32_GetCurrentTCB();
        },
        ::testing::ExitedWithCode(252), "not the running task");
}

// The Waiter (10) blocks on the event first, and the Deleter (20) then deletes it, which must end
// the child with 252. The five-second sleep keeps the child from leaving the block before that
// happens.
TEST_F(RtosOsalWin32, DeletingAnEventWithAWaiterIsFatal) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    static RtosEvent event;
    EXPECT_EXIT(
        {
            KernelHarness kernel;
            RTOS_OSAL_WIN32_CreateEvent(&event);
            RTOS_OSAL_WIN32_CreateTask(
                &g_a, "Waiter", 10,
                [](void*) { RTOS_OSAL_WIN32_WaitEvent(&event, RTOS_WAIT_FOREVER); }, nullptr, 0, 10,
                nullptr);
            RTOS_OSAL_WIN32_CreateTask(
                &g_b, "Deleter", 20, [](void*) { RTOS_OSAL_WIN32_DeleteEvent(&event); }, nullptr, 0,
                10, nullptr);
            kernel.Start();
            std::this_thread::sleep_for(std::chrono::seconds(5));
        },
        ::testing::ExitedWithCode(252), "deleted while tasks wait");
}

// Ticks are entered directly from the test thread. One tick wakes the task from Delay(1), and five
// more arrive while it spins inside BlockingCall. The tick value 6 shows that none of them waited
// for the task to come back.
TEST_F(RtosOsalWin32, BlockingCallLetsInterruptsInWhileTheTaskWaits) {
    static std::atomic<bool> release{false};
    KernelHarness kernel;
    RTOS_OSAL_WIN32_CreateTask(
        &g_a, "Blocker", 10,
        [](void*) {
            RTOS_OSAL_WIN32_Delay(1);
            g_log.Add("blocking");
            RTOS_OSAL_WIN32_BlockingCall([] {
                while (!release.load()) {
                    std::this_thread::yield();
                }
            });
            g_log.Add("back");
            RTOS_OSAL_WIN32_Delay(RTOS_WAIT_FOREVER);
        },
        nullptr, 0, 10, nullptr);
    kernel.Start();
    RTOS_OSAL_WIN32_EnterIRQ();
    RTOS_OSAL_WIN32_OSTickHandler();
    RTOS_OSAL_WIN32_ExitIRQ();
    // The task runs on its own thread after the first tick, so the test spins until "blocking" is
    // logged.
    while (g_log.Entries().empty()) {
        std::this_thread::yield();
    }
    // The task is inside its blocking call now (or about to be); ticks still get in.
    for (int i = 0; i < 5; ++i) {
        RTOS_OSAL_WIN32_EnterIRQ();
        RTOS_OSAL_WIN32_OSTickHandler();
        RTOS_OSAL_WIN32_ExitIRQ();
    }
    EXPECT_EQ(RTOS_OSAL_WIN32_OSGetTickValue(), 6u);
    release = true;
    kernel.WaitUntilQuiescent();
    Entries entries = g_log.Entries();
    // Only the prefix of the second entry is checked. It is logged after release is set, at a tick
    // the test does not fix.
    ASSERT_EQ(entries.size(), 2u);
    EXPECT_EQ(entries[0], "blocking@1");
    EXPECT_EQ(entries[1].substr(0, 5), "back@");
}

// The Holder keeps the run token with no switch point while an interrupt thread calls
// EnterInterrupt. The Holder then stops the kernel, and EnterInterrupt must return false, leaving
// entered at 0.
TEST_F(RtosOsalWin32, InterruptWaitingForTheTokenWhenTheKernelStopsDoesNotRunItsHandler) {
    static std::atomic<bool> spinning{false};
    static std::atomic<bool> waiting{false};
    static std::atomic<int> entered{-1};
    KernelHarness kernel;
    // The module list is set empty before the kernel starts, then to a one-entry list before
    // InitializeEnvironment. Teardown runs in reverse order and restores the empty list.
    VT_WIN32_SYSTEM_SetEnvironmentModules_i(nullptr, 0);
    RTOS_OSAL_WIN32_CreateTask(
        &g_a, "Holder", 10,
        [](void*) {
            RTOS_OSAL_WIN32_Delay(1);  // its switch point on the way out lets waiters in
            // Keeps the token without a switch point while the
            // interrupt waits for it, then stops the kernel.
            spinning = true;
            while (!waiting.load()) {
                std::this_thread::yield();
            }
            // The interrupt thread sets waiting just before EnterInterrupt. The 100 ms sleep gives
            // it time to get inside that call before the stop.
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
            RTOS_OSAL_WIN32_StopKernel();
        },
        nullptr, 0, 10, nullptr);
    kernel.Start();
    static const vantor::EnvironmentModule kNone[] = {{"none", nullptr, nullptr, false}};
    VT_WIN32_SYSTEM_SetEnvironmentModules_i(kNone, 1);
    VT_WIN32_SYSTEM_InitializeEnvironment();
    VT_WIN32_SYSTEM_EnableInterruptHandling();
    RTOS_OSAL_WIN32_EnterIRQ();  // a tick without waiting: the holder runs now and spins
    RTOS_OSAL_WIN32_OSTickHandler();
    RTOS_OSAL_WIN32_ExitIRQ();
    std::thread interrupt([] {
        while (!spinning.load()) {
            std::this_thread::yield();
        }
        waiting = true;
        // LeaveInterrupt is given the same flag that EnterInterrupt returned, whether or not the
        // entry succeeded.
        const bool in = VT_WIN32_SYSTEM_EnterInterrupt();
        entered = in ? 1 : 0;
        VT_WIN32_SYSTEM_LeaveInterrupt(in);
    });
    interrupt.join();
    VT_WIN32_SYSTEM_DisableInterruptHandling();
    VT_WIN32_SYSTEM_FinalizeEnvironment();
    VT_WIN32_SYSTEM_SetEnvironmentModules_i(nullptr, 0);
    EXPECT_EQ(entered.load(), 0);
    kernel.Stop();
}

TEST_F(RtosOsalWin32, StopEndsTheProcessWhenATaskThreadStaysInABlockingCall) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    static RtosEvent go;
    EXPECT_EXIT(
        {
            KernelHarness kernel;
            RTOS_OSAL_WIN32_CreateEvent(&go);
            RTOS_OSAL_WIN32_CreateTask(
                &g_a, "Stuck", 10,
                [](void*) {
                    // The event is signalled from an interrupt after Start, so the task sits in
                    // its 20 s BlockingCall when Stop runs 50 ms later. Stop must end the child
                    // with 252 and name the task. std::exit(0) is reached only if Stop returns,
                    // and that would fail the exit-code check.
                    RTOS_OSAL_WIN32_WaitEvent(&go, RTOS_WAIT_FOREVER);
                    RTOS_OSAL_WIN32_BlockingCall(
                        [] { std::this_thread::sleep_for(std::chrono::seconds(20)); });
                },
                nullptr, 0, 10, nullptr);
            kernel.Start();
            RTOS_OSAL_WIN32_EnterIRQ();
            RTOS_OSAL_WIN32_SignalEvent(&go, false);
            RTOS_OSAL_WIN32_ExitIRQ();
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
            kernel.Stop();  // the environment would be stopped after this returns
            std::exit(0);
        },
        ::testing::ExitedWithCode(252), "task thread \"Stuck\" has not ended within 2000 ms");
}

}  // namespace
