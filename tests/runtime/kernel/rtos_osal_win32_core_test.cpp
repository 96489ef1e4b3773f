// The kernel's deterministic core, driven with injected ticks and no threads.
#include "rtos_osal_win32_core.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace {

using rtos::core::KernelState;

// A kernel state with tasks that are created ready and can be made to run.
class RtosOsalWin32Core : public ::testing::Test {
  protected:
    // Creates a task that InitTask puts on the ready list. Each block sits in its own unique_ptr,
    // so its address stays fixed while tasks_ grows; the kernel lists link the blocks by pointer.
    RtosTaskControlBlock* AddTask(const char* name, std::uint8_t priority,
                                  std::uint32_t slice = 10) {
        tasks_.push_back(std::make_unique<RtosTaskControlBlock>());
        RtosTaskControlBlock* task = tasks_.back().get();
        *task = RtosTaskControlBlock{};
        rtos::core::InitTask(k_, task, name, priority, slice);
        // Registers the task's own delay event so that BeginWaitEvent can block the task on it, as
        // the pre-emption test does.
        rtos::core::RegisterEvent(k_, &task->delay_event);
        return task;
    }

    // One tick as the interrupt delivers it: raise the tick, then the tick pass.
    rtos::core::Decision Tick() {
        // The tick is raised before the pass, so the pass sees the new tick value.
        ++k_.tick;
        return rtos::core::Schedule(k_);
    }

    // Walks a task list through its next links, head first.
    static std::vector<std::string> Names(const RtosTaskControlBlock* list) {
        std::vector<std::string> names;
        for (; list != nullptr; list = list->next) {
            names.emplace_back(list->name);
        }
        return names;
    }

    // Each test starts with the scheduler lock at 0.
    void SetUp() override { k_.scheduler_lock = 0; }

    KernelState k_;
    std::vector<std::unique_ptr<RtosTaskControlBlock>> tasks_;
};

// Lower numbers are more urgent: 0 heads the list and 255 ends it. Tasks of equal priority keep
// the order in which they were added.
TEST_F(RtosOsalWin32Core, InsertionKeepsPriorityOrderAndArrivalOrderAmongEquals) {
    AddTask("c20", 20);
    AddTask("a5", 5);
    AddTask("d20", 20);
    AddTask("b5", 5);
    AddTask("e255", 255);
    AddTask("f0", 0);
    EXPECT_EQ(Names(k_.ready), (std::vector<std::string>{"f0", "a5", "b5", "c20", "d20", "e255"}));
}

// The first pass moves the head of the ready list into running and takes it off the list.
TEST_F(RtosOsalWin32Core, FirstPassRunsTheMostUrgentReadyTask) {
    AddTask("low", 20);
    RtosTaskControlBlock* high = AddTask("high", 4);
    rtos::core::Decision d = rtos::core::Schedule(k_);
    EXPECT_EQ(d.resumed, high);
    EXPECT_EQ(k_.running, high);
    EXPECT_EQ(Names(k_.ready), (std::vector<std::string>{"low"}));
}

TEST_F(RtosOsalWin32Core, EqualPrioritiesAlternateEveryElevenTicks) {
    RtosTaskControlBlock* a = AddTask("a", 20, 10);
    RtosTaskControlBlock* b = AddTask("b", 20, 10);
    rtos::core::Schedule(k_);
    ASSERT_EQ(k_.running, a);
    // The running task keeps the processor while its slice end is not earlier than the tick:
    // slice renewed at tick 0 ends at 10, so the switch comes at tick 11, then 22, 33.
    std::vector<std::uint64_t> switches;
    for (int i = 0; i < 40; ++i) {
        // A non-null resumed marks a switch, and the tick of each switch is recorded.
        if (Tick().resumed != nullptr) {
            switches.push_back(k_.tick);
        }
    }
    EXPECT_EQ(switches, (std::vector<std::uint64_t>{11, 22, 33}));
    // The three switches go from a to b, b to a and a to b again, so b runs at the end.
    EXPECT_EQ(k_.running, b);
}

TEST_F(RtosOsalWin32Core, TaskWhoseDelayEndsPreemptsLessUrgentTaskAtTheNextTick) {
    RtosTaskControlBlock* urgent = AddTask("urgent", 4);
    RtosTaskControlBlock* worker = AddTask("worker", 20);
    AddTask("peer", 20);
    rtos::core::Schedule(k_);
    ASSERT_EQ(k_.running, urgent);
    // A delay is played here as a 3-tick wait on the task's own delay event.
    ASSERT_EQ(rtos::core::BeginWaitEvent(k_, urgent, &urgent->delay_event, 3),
              rtos::core::WaitStart::kBlocked);
    // The blocked task gives up the processor only at this pass. worker runs because it was added
    // first of the two tasks of priority 20.
    rtos::core::Schedule(k_);  // the request pass of the delay
    ASSERT_EQ(k_.running, worker);

    EXPECT_EQ(Tick().resumed, nullptr);
    EXPECT_EQ(Tick().resumed, nullptr);
    // The pass of tick 3 ends the 3-tick wait. The waiter of priority 4 is resumed at once, and
    // the running worker of priority 20 is pre-empted.
    rtos::core::Decision d = Tick();
    EXPECT_EQ(d.resumed, urgent);
    EXPECT_EQ(d.preempted, worker);
    // timed_out is 1 because the delay event was never signalled, so the wait ended by its
    // time-out.
    EXPECT_EQ(urgent->timed_out, 1);
    // The pre-empted task goes back behind its equals.
    EXPECT_EQ(Names(k_.ready), (std::vector<std::string>{"peer", "worker"}));
}

// Here a task is made running by hand: it is unlinked from the ready list and set as running,
// which stands for a pass choosing it. BeginAcquireMutex acts for the running task.
TEST_F(RtosOsalWin32Core, InheritanceChainResolvesInOnePass) {
    RtosTaskControlBlock* top = AddTask("top", 5);
    RtosTaskControlBlock* middle = AddTask("middle", 20);
    RtosTaskControlBlock* bottom = AddTask("bottom", 30);
    AddTask("other", 25);
    RtosMutex first{};
    RtosMutex second{};
    rtos::core::RegisterMutex(k_, &first);
    rtos::core::RegisterMutex(k_, &second);
    // bottom owns second, middle owns first and waits for second, top waits for first.
    ASSERT_EQ(rtos::core::BeginAcquireMutex(k_, bottom, &second), 1u);
    ASSERT_EQ(rtos::core::BeginAcquireMutex(k_, middle, &first), 1u);
    rtos::core::Unlink(&k_.ready, middle);
    k_.running = middle;
    ASSERT_EQ(rtos::core::BeginAcquireMutex(k_, middle, &second), 0u);
    rtos::core::Unlink(&k_.ready, top);
    k_.running = top;
    ASSERT_EQ(rtos::core::BeginAcquireMutex(k_, top, &first), 0u);

    // One pass raises middle to top's 5 and bottom to 5 through middle. bottom was ready at 30, so
    // it now outranks other at 25 and is resumed.
    rtos::core::Decision d = rtos::core::Schedule(k_);
    EXPECT_EQ(middle->effective_priority, 5u);
    EXPECT_EQ(bottom->effective_priority, 5u);
    EXPECT_EQ(d.resumed, bottom);
    EXPECT_EQ(Names(k_.ready), (std::vector<std::string>{"other"}));

    // Releasing hands the mutex on and drops the inherited priority at once.
    ASSERT_EQ(rtos::core::ReleaseMutex(k_, bottom, &second), rtos::core::ReleaseResult::kRequest);
    EXPECT_EQ(bottom->effective_priority, 30u);
    EXPECT_EQ(second.owner, middle);
    rtos::core::Schedule(k_);
    // middle, at 5 through first, takes the processor from bottom at 30.
    EXPECT_EQ(k_.running, middle);
    EXPECT_EQ(middle->effective_priority, 5u);  // top still waits for first
}

// An owner of two mutexes with waiters inherits the more urgent waiter's priority as the waiter
// blocks, and on handing one mutex over keeps what the other passes on: exact at once, before any
// pass, with no pass over every task and object.
TEST_F(RtosOsalWin32Core, AnOwnerOfTwoContendedMutexesKeepsTheOtherOnesInheritance) {
    RtosTaskControlBlock* owner = AddTask("owner", 30);
    RtosTaskControlBlock* urgent = AddTask("urgent", 10);
    RtosTaskControlBlock* middle = AddTask("middle", 20);
    RtosMutex first{};
    RtosMutex second{};
    rtos::core::RegisterMutex(k_, &first);
    rtos::core::RegisterMutex(k_, &second);
    ASSERT_EQ(rtos::core::BeginAcquireMutex(k_, owner, &first), 1u);
    ASSERT_EQ(rtos::core::BeginAcquireMutex(k_, owner, &second), 1u);
    rtos::core::Unlink(&k_.ready, middle);
    k_.running = middle;
    ASSERT_EQ(rtos::core::BeginAcquireMutex(k_, middle, &second), 0u);
    // middle's block raises owner from 30 to 20 at once, with no pass.
    EXPECT_EQ(owner->effective_priority, 20u);
    rtos::core::Unlink(&k_.ready, urgent);
    k_.running = urgent;
    ASSERT_EQ(rtos::core::BeginAcquireMutex(k_, urgent, &first), 0u);
    // urgent, waiting on the other mutex, raises owner further to 10. priorities_stale stays
    // false, so no recompute pass is pending.
    EXPECT_EQ(owner->effective_priority, 10u);
    EXPECT_FALSE(k_.priorities_stale);
    EXPECT_EQ(rtos::core::Schedule(k_).resumed, owner);

    // Handing first to urgent drops only urgent's 10; the 20 from middle's wait on second stays.
    ASSERT_EQ(rtos::core::ReleaseMutex(k_, owner, &first), rtos::core::ReleaseResult::kRequest);
    EXPECT_EQ(first.owner, urgent);
    EXPECT_EQ(owner->effective_priority, 20u);  // middle still waits for second
    EXPECT_EQ(rtos::core::Schedule(k_).resumed, urgent);
    // urgent's pass put owner back on the ready list. Clearing running, unlinking owner and
    // setting it running again stands for a pass that gives owner the processor, so it can release
    // second.
    k_.running = nullptr;
    rtos::core::Unlink(&k_.ready, owner);
    k_.running = owner;
    ASSERT_EQ(rtos::core::ReleaseMutex(k_, owner, &second), rtos::core::ReleaseResult::kRequest);
    EXPECT_EQ(second.owner, middle);
    // No waiter is left on any mutex it owns, so owner returns to its base 30.
    EXPECT_EQ(owner->effective_priority, 30u);
    EXPECT_FALSE(k_.priorities_stale);
}

// The pass recomputes priorities only after a change that can alter them; each such change must
// still take effect at the next pass.
TEST_F(RtosOsalWin32Core, PriorityChangesTakeEffectAtTheNextPass) {
    RtosTaskControlBlock* a = AddTask("a", 10);
    RtosTaskControlBlock* b = AddTask("b", 20);
    RtosTaskControlBlock* c = AddTask("c", 30);
    RtosMutex mutex{};
    rtos::core::RegisterMutex(k_, &mutex);
    rtos::core::Schedule(k_);
    ASSERT_EQ(k_.running, a);

    // A raised base priority reorders the ready list and pre-empts.
    rtos::core::SetBasePriority(k_, c, 5);
    // The raise of c from 30 to 5 takes effect at this pass: the ready list is reordered and c
    // pre-empts a at 10.
    rtos::core::Decision d = rtos::core::Schedule(k_);
    EXPECT_EQ(d.resumed, c);
    // The pre-empted a at 10 goes back ahead of b at 20.
    EXPECT_EQ(Names(k_.ready), (std::vector<std::string>{"a", "b"}));

    // c owns the mutex and drops back below b; a blocks on the mutex and c inherits a's 10.
    ASSERT_EQ(rtos::core::BeginAcquireMutex(k_, c, &mutex), 1u);
    rtos::core::SetBasePriority(k_, c, 30);
    // Back at base 30, c is pre-empted by a at 10.
    rtos::core::Schedule(k_);
    ASSERT_EQ(k_.running, a);
    ASSERT_EQ(rtos::core::BeginAcquireMutex(k_, a, &mutex), 0u);
    // a blocks and c inherits its 10, which outranks b at 20, so c runs.
    rtos::core::Schedule(k_);
    EXPECT_EQ(c->effective_priority, 10u);
    EXPECT_EQ(k_.running, c);

    // The waiter is detached: the inherited priority goes at the next pass, b runs.
    rtos::core::DetachTask(k_, a);
    // Detaching the waiter takes it off the mutex's waiters, and only this pass drops c's
    // inherited 10.
    rtos::core::Schedule(k_);
    EXPECT_EQ(c->effective_priority, 30u);
    EXPECT_EQ(k_.running, b);
    // c was pre-empted by b and is now alone on the ready list.
    EXPECT_EQ(Names(k_.ready), (std::vector<std::string>{"c"}));
}

TEST_F(RtosOsalWin32Core, MutexTakenThreeTimesAndReleasedTwiceIsStillOwned) {
    RtosTaskControlBlock* owner = AddTask("owner", 10);
    RtosTaskControlBlock* waiter = AddTask("waiter", 5);
    rtos::core::Unlink(&k_.ready, owner);
    k_.running = owner;
    RtosMutex mutex{};
    rtos::core::RegisterMutex(k_, &mutex);
    // A recursive acquire by the owner only raises the count, to 1, 2 and then 3.
    EXPECT_EQ(rtos::core::BeginAcquireMutex(k_, owner, &mutex), 1u);
    EXPECT_EQ(rtos::core::BeginAcquireMutex(k_, owner, &mutex), 2u);
    EXPECT_EQ(rtos::core::BeginAcquireMutex(k_, owner, &mutex), 3u);
    // The waiter would run first but must wait for the owner.
    rtos::core::Unlink(&k_.ready, waiter);
    // waiter, at 5, gets 0 and must wait even though it is more urgent than the owner.
    EXPECT_EQ(rtos::core::BeginAcquireMutex(k_, waiter, &mutex), 0u);
    // Each release but the last only lowers the count. It returns kUnlockOnly, so no pass is
    // requested.
    EXPECT_EQ(rtos::core::ReleaseMutex(k_, owner, &mutex), rtos::core::ReleaseResult::kUnlockOnly);
    EXPECT_EQ(rtos::core::ReleaseMutex(k_, owner, &mutex), rtos::core::ReleaseResult::kUnlockOnly);
    EXPECT_EQ(mutex.owner, owner);
    EXPECT_EQ(mutex.count, 1u);
    // The last release hands the mutex to the waiter and readies it.
    EXPECT_EQ(rtos::core::ReleaseMutex(k_, owner, &mutex), rtos::core::ReleaseResult::kRequest);
    EXPECT_EQ(mutex.owner, waiter);
    EXPECT_TRUE(rtos::core::Contains(k_.ready, waiter));
    // A release by a task that does not own it changes nothing.
    EXPECT_EQ(rtos::core::ReleaseMutex(k_, owner, &mutex), rtos::core::ReleaseResult::kRequest);
    EXPECT_EQ(mutex.owner, waiter);
}

TEST_F(RtosOsalWin32Core, SignalWithoutWaiterIsKeptForTheNextWaitOnly) {
    RtosTaskControlBlock* task = AddTask("task", 10);
    rtos::core::Schedule(k_);
    RtosEvent event{};
    rtos::core::RegisterEvent(k_, &event);
    // With no waiter, the signal is kept in the event.
    rtos::core::SignalEvent(k_, &event, false);
    // The first wait uses up the kept signal without blocking. The second, with a time-out of 0,
    // finds no signal and returns at once. The third blocks, and the task goes to the delayed
    // list.
    EXPECT_EQ(rtos::core::BeginWaitEvent(k_, task, &event, RTOS_WAIT_FOREVER),
              rtos::core::WaitStart::kSignalled);
    EXPECT_EQ(rtos::core::BeginWaitEvent(k_, task, &event, 0),
              rtos::core::WaitStart::kNotSignalled);
    EXPECT_EQ(rtos::core::BeginWaitEvent(k_, task, &event, RTOS_WAIT_FOREVER),
              rtos::core::WaitStart::kBlocked);
    EXPECT_TRUE(rtos::core::Contains(k_.delayed, task));
}

TEST_F(RtosOsalWin32Core, BroadcastReadiesAllWaitersMostUrgentFirst) {
    RtosEvent event{};
    rtos::core::RegisterEvent(k_, &event);
    std::vector<RtosTaskControlBlock*> waiters = {AddTask("w21a", 21), AddTask("w5", 5),
                                                  AddTask("w21b", 21)};
    // Each waiter in turn is made running by hand and blocks forever on the event.
    for (RtosTaskControlBlock* waiter : waiters) {
        rtos::core::Unlink(&k_.ready, waiter);
        k_.running = waiter;
        ASSERT_EQ(rtos::core::BeginWaitEvent(k_, waiter, &event, RTOS_WAIT_FOREVER),
                  rtos::core::WaitStart::kBlocked);
    }
    // true broadcasts: every waiter leaves the event, which is not left signalled, and joins the
    // ready list in priority order. Equals keep the order in which they began to wait.
    rtos::core::SignalEvent(k_, &event, true);
    EXPECT_EQ(event.waiters, nullptr);
    EXPECT_EQ(event.signalled, 0);
    EXPECT_EQ(Names(k_.ready), (std::vector<std::string>{"w5", "w21a", "w21b"}));
    // waiters[1] is w5, the most urgent task.
    EXPECT_EQ(rtos::core::Schedule(k_).resumed, waiters[1]);
}

TEST_F(RtosOsalWin32Core, TimedWaitEndsAfterItsTimeOut) {
    RtosTaskControlBlock* task = AddTask("task", 10);
    // This priority-255 task keeps the processor while the task waits.
    AddTask("idle", 255);
    rtos::core::Schedule(k_);
    RtosEvent event{};
    rtos::core::RegisterEvent(k_, &event);
    // The wait starts at tick 0 with a 10-tick limit, so the pass of tick 10 ends it.
    ASSERT_EQ(rtos::core::BeginWaitEvent(k_, task, &event, 10), rtos::core::WaitStart::kBlocked);
    rtos::core::Schedule(k_);
    for (int i = 0; i < 9; ++i) {
        Tick();
    }
    // After ticks 1 to 9 the task still waits.
    EXPECT_TRUE(rtos::core::Contains(k_.delayed, task));
    Tick();
    EXPECT_EQ(k_.running, task);
    // The pass resumes the task with timed_out set and takes it off the event's waiters.
    EXPECT_EQ(task->timed_out, 1);
    EXPECT_EQ(event.waiters, nullptr);
}

TEST_F(RtosOsalWin32Core, SuspendedWaiterTimesOutOnlyAfterItsResume) {
    RtosTaskControlBlock* task = AddTask("task", 10);
    AddTask("idle", 255);
    rtos::core::Schedule(k_);
    RtosEvent event{};
    rtos::core::RegisterEvent(k_, &event);
    ASSERT_EQ(rtos::core::BeginWaitEvent(k_, task, &event, 2), rtos::core::WaitStart::kBlocked);
    // Suspending a waiting task holds back its time-out: five ticks pass its 2-tick limit without
    // ending the wait.
    rtos::core::SuspendTask(k_, task);
    rtos::core::Schedule(k_);
    for (int i = 0; i < 5; ++i) {
        Tick();
    }
    EXPECT_TRUE(rtos::core::Contains(k_.delayed, task));
    EXPECT_EQ(task->timed_out, 0);
    // Resume alone does not ready the task. The next pass finds the limit passed, times the wait
    // out and runs the task at once.
    rtos::core::ResumeTask(k_, task);
    EXPECT_TRUE(rtos::core::Contains(k_.delayed, task));  // still waits until the next pass
    rtos::core::Schedule(k_);
    EXPECT_EQ(k_.running, task);
    EXPECT_EQ(task->timed_out, 1);
}

TEST_F(RtosOsalWin32Core, ResumeReadiesOnlyPurelySuspendedTasks) {
    RtosTaskControlBlock* task = AddTask("task", 10);
    // Suspensions nest: after two of them, the first resume leaves the task on the delayed list
    // and only the second readies it.
    rtos::core::SuspendTask(k_, task);
    rtos::core::SuspendTask(k_, task);
    rtos::core::ResumeTask(k_, task);
    EXPECT_TRUE(rtos::core::Contains(k_.delayed, task));
    rtos::core::ResumeTask(k_, task);
    EXPECT_TRUE(rtos::core::Contains(k_.ready, task));
}

TEST_F(RtosOsalWin32Core, DetachedTaskLeavesListsAndWaiterLists) {
    RtosTaskControlBlock* task = AddTask("task", 10);
    rtos::core::Schedule(k_);
    RtosEvent event{};
    rtos::core::RegisterEvent(k_, &event);
    rtos::core::BeginWaitEvent(k_, task, &event, RTOS_WAIT_FOREVER);
    // Detaching a waiting task takes it off the delayed list and the event's waiters, and marks it
    // both terminated and timed out.
    rtos::core::DetachTask(k_, task);
    EXPECT_FALSE(rtos::core::Contains(k_.delayed, task));
    EXPECT_EQ(event.waiters, nullptr);
    EXPECT_EQ(task->terminated, 1);
    EXPECT_EQ(task->timed_out, 1);
}

TEST_F(RtosOsalWin32Core, EndedThreadsLeaveTheListsAtTheNextPass) {
    RtosTaskControlBlock* first = AddTask("first", 10);
    RtosTaskControlBlock* second = AddTask("second", 20);
    rtos::core::Schedule(k_);
    ASSERT_EQ(k_.running, first);
    // Once the running task is marked ended, the next pass resumes the next ready task and does
    // not put the ended one back on any list.
    rtos::core::MarkThreadEnded(k_, first);
    EXPECT_EQ(rtos::core::Schedule(k_).resumed, second);
    EXPECT_EQ(k_.ready, nullptr);
    // A ready task marked as ended leaves as well.
    RtosTaskControlBlock* third = AddTask("third", 30);
    rtos::core::MarkThreadEnded(k_, third);
    // The pass drops third and resumes nothing, because second keeps running.
    EXPECT_EQ(rtos::core::Schedule(k_).resumed, nullptr);
    EXPECT_FALSE(rtos::core::Contains(k_.ready, third));
    EXPECT_EQ(k_.running, second);
}

struct TimerCase {
    const char* name;
    std::uint32_t period;
    int fires_on_countdown;  // 1-based countdown after the start on which the callback runs
};

// A timer with n ticks left fires on countdown n + 1, so period 0 fires on the first countdown and
// period 5 on the sixth.
constexpr TimerCase kTimerCases[] = {
    {"period 0", 0, 1},
    {"period 1", 1, 2},
    {"period 5", 5, 6},
};

// Counts the fires across the CountDownTimers calls of one case and is reset at the start of each
// case.
int g_fired = 0;
void CountFire(RtosTimer*) {
    ++g_fired;
}

TEST_F(RtosOsalWin32Core, TimerFiresOnCountdownAfterItsPeriod) {
    for (const TimerCase& c : kTimerCases) {
        SCOPED_TRACE(c.name);
        // Each case uses a fresh kernel state of its own, not the fixture's k_.
        KernelState k;
        RtosTimer timer{};
        timer.period = c.period;
        rtos::core::RegisterTimer(k, &timer);
        // The timer is started directly by setting ticks_left to the period and running to 1.
        timer.ticks_left = timer.period;
        timer.running = 1;
        g_fired = 0;
        int fired_on = 0;
        // The loop stops at the first countdown that fires, or after 10 countdowns.
        for (int countdown = 1; countdown <= 10 && fired_on == 0; ++countdown) {
            rtos::core::CountDownTimers(k, CountFire);
            if (g_fired > 0) {
                fired_on = countdown;
            }
        }
        EXPECT_EQ(fired_on, c.fires_on_countdown);
        // Firing clears running, and a further countdown fires nothing more.
        EXPECT_EQ(timer.running, 0);
        rtos::core::CountDownTimers(k, CountFire);
        EXPECT_EQ(g_fired, 1);  // one-shot
    }
}

// Timers A, B and C (walked in that order) with periods 0, 1 and 2 fire on countdowns 1, 2 and
// 3; when the trigger timer fires, its callback changes the list under the walk.
struct TimerWalk;
// RecordFire is a plain callback with no context argument, so it reaches the walk through this
// pointer.
TimerWalk* g_walk = nullptr;

struct TimerChangeCase {
    const char* name;
    char trigger;  // 'A', 'B', or 0 for none
    void (*change)(TimerWalk& walk);
    std::vector<std::string> fired;  // "name@countdown" over four countdowns
};

// Holds the kernel state, its three timers and the fires recorded; RecordFire writes to it during
// CountDownTimers.
struct TimerWalk {
    KernelState k;
    RtosTimer a{};
    RtosTimer b{};
    RtosTimer c{};
    const TimerChangeCase* test_case = nullptr;
    std::vector<std::string> fired;
    int countdown = 0;
};

void RecordFire(RtosTimer* timer) {
    TimerWalk& walk = *g_walk;
    // The timer is named by its address.
    const char name = timer == &walk.a ? 'A' : timer == &walk.b ? 'B' : 'C';
    walk.fired.push_back(std::string(1, name) + "@" + std::to_string(walk.countdown));
    // Only the trigger timer's fire changes the list, on the countdown on which it fires.
    if (name == walk.test_case->trigger) {
        walk.test_case->change(walk);
    }
}

// Deleting B during A's fire at countdown 1 stops B from firing at 2. Deleting A itself, or
// deleting A after it has fired, leaves B and C untouched. When A reloads itself with no extra
// ticks, it fires again on every later countdown, ahead of B and C because it heads the list.
const TimerChangeCase kTimerChangeCases[] = {
    {"nothing changed", 0, nullptr, {"A@1", "B@2", "C@3"}},
    {"A deletes the next timer",
     'A',
     [](TimerWalk& walk) { rtos::core::UnregisterTimer(walk.k, &walk.b); },
     {"A@1", "C@3"}},
    {"A deletes itself",
     'A',
     [](TimerWalk& walk) { rtos::core::UnregisterTimer(walk.k, &walk.a); },
     {"A@1", "B@2", "C@3"}},
    {"B deletes the previous timer",
     'B',
     [](TimerWalk& walk) { rtos::core::UnregisterTimer(walk.k, &walk.a); },
     {"A@1", "B@2", "C@3"}},
    {"A deletes and re-creates the next timer",
     'A',
     [](TimerWalk& walk) {
         rtos::core::UnregisterTimer(walk.k, &walk.b);
         walk.b.deleted = 0;
         walk.b.period = 0;
         // Registered anew, B goes to the head of the list, before A. The walk in progress does
         // not reach it, so B fires at countdown 2, not 1.
         rtos::core::RegisterTimer(walk.k, &walk.b);
         rtos::core::LoadTimer(&walk.b, 0);
     },
     {"A@1", "B@2", "C@3"}},
    {"A restarts itself",
     'A',
     [](TimerWalk& walk) { rtos::core::LoadTimer(&walk.a, 0); },
     {"A@1", "A@2", "B@2", "A@3", "C@3", "A@4"}},
};

TEST_F(RtosOsalWin32Core, TimerCallbackMayDeleteOrCreateAnyTimerOfTheList) {
    for (const TimerChangeCase& c : kTimerChangeCases) {
        SCOPED_TRACE(c.name);
        auto walk = std::make_unique<TimerWalk>();
        walk->test_case = &c;
        g_walk = walk.get();
        walk->a.period = 0;
        walk->b.period = 1;
        walk->c.period = 2;
        // Each registration puts the timer at the head, so registering C, B and then A leaves the
        // list in the order A, B, C.
        for (RtosTimer* timer : {&walk->c, &walk->b, &walk->a}) {  // newest first: A, B, C
            rtos::core::RegisterTimer(walk->k, timer);
            rtos::core::LoadTimer(timer, 0);
        }
        ASSERT_EQ(walk->k.timers, &walk->a);
        // Four countdowns are enough for C, which is due at countdown 3, and one more.
        for (walk->countdown = 1; walk->countdown <= 4; ++walk->countdown) {
            rtos::core::CountDownTimers(walk->k, RecordFire);
        }
        EXPECT_EQ(walk->fired, c.fired);
        // g_walk is cleared before walk is freed at the end of the iteration.
        g_walk = nullptr;
    }
}

TEST_F(RtosOsalWin32Core, TimersNearTwoToThe32SaturateAndTheTimerTaskStillWakes) {
    RtosTimer timer{};
    timer.period = UINT32_MAX - 1;
    // LoadTimer adds the extra ticks to the period and saturates: UINT32_MAX - 1 + 5 stops at
    // UINT32_MAX.
    rtos::core::LoadTimer(&timer, 5);
    EXPECT_EQ(timer.ticks_left, UINT32_MAX);  // not wrapped to 3

    struct WaitCase {
        const char* name;
        bool running;
        std::uint32_t ticks_left;
        std::uint32_t wait;
    };
    // The timer task waits one tick more than the ticks left, and forever when no timer runs, but
    // never longer than kLongestTimerWait. For example, 5 ticks left gives a wait of 6, and both
    // cases near 2^32 are capped.
    const WaitCase cases[] = {
        {"no timer runs", false, 0, RTOS_WAIT_FOREVER},
        {"due at the next countdown", true, 0, 1},
        {"five silent countdowns", true, 5, 6},
        {"longest wait exactly", true, rtos::core::kLongestTimerWait - 1,
         rtos::core::kLongestTimerWait},
        {"period near 2^32", true, UINT32_MAX - 1, rtos::core::kLongestTimerWait},
        {"period 2^32 - 1", true, UINT32_MAX, rtos::core::kLongestTimerWait},
    };
    for (const WaitCase& c : cases) {
        SCOPED_TRACE(c.name);
        KernelState k;
        RtosTimer t{};
        rtos::core::RegisterTimer(k, &t);
        t.ticks_left = c.ticks_left;
        t.running = c.running ? 1 : 0;
        EXPECT_EQ(rtos::core::TimerTaskWait(k), c.wait);
    }
}

TEST_F(RtosOsalWin32Core, TerminatedOwnerHandsItsMutexesToTheFirstWaiter) {
    RtosTaskControlBlock* owner = AddTask("owner", 10);
    RtosTaskControlBlock* waiter = AddTask("waiter", 5);
    rtos::core::Unlink(&k_.ready, owner);
    k_.running = owner;
    RtosMutex awaited{};
    RtosMutex free_after{};
    rtos::core::RegisterMutex(k_, &awaited);
    rtos::core::RegisterMutex(k_, &free_after);
    rtos::core::BeginAcquireMutex(k_, owner, &awaited);
    rtos::core::BeginAcquireMutex(k_, owner, &awaited);
    // owner holds awaited with count 2 and free_after with count 1; the waiter at 5 then blocks on
    // awaited.
    rtos::core::BeginAcquireMutex(k_, owner, &free_after);
    rtos::core::Unlink(&k_.ready, waiter);
    ASSERT_EQ(rtos::core::BeginAcquireMutex(k_, waiter, &awaited), 0u);
    // Detaching the owner hands awaited to its first waiter with a new count of 1 rather than the
    // owner's 2, readies that waiter and clears the mutex it awaits. free_after has no waiter and
    // is freed.
    rtos::core::DetachTask(k_, owner);
    EXPECT_EQ(awaited.owner, waiter);
    EXPECT_EQ(awaited.count, 1u);
    EXPECT_EQ(waiter->awaited_mutex, nullptr);
    EXPECT_TRUE(rtos::core::Contains(k_.ready, waiter));
    EXPECT_EQ(free_after.owner, nullptr);
    EXPECT_EQ(free_after.count, 0u);
}

// The ticks until the first timed wait falls due name the tick whose pass wakes it; a suspended
// wait and a wait without limit are never due.
TEST_F(RtosOsalWin32Core, TicksUntilDueNameTheTickWhosePassWakesTheFirstTimedWait) {
    RtosTaskControlBlock* forever = AddTask("forever", 4);
    RtosTaskControlBlock* suspended = AddTask("suspended", 5);
    RtosTaskControlBlock* seven = AddTask("seven", 6);
    RtosTaskControlBlock* eleven = AddTask("eleven", 7);
    AddTask("worker", 20);
    RtosEvent event{};
    rtos::core::RegisterEvent(k_, &event);
    // With no timed wait at all, the result is UINT32_MAX.
    EXPECT_EQ(rtos::core::TicksUntilDue(k_), UINT32_MAX);
    struct Wait {
        RtosTaskControlBlock* task;
        std::uint32_t timeout;
    };
    for (const Wait& wait :
         {Wait{forever, RTOS_WAIT_FOREVER}, Wait{suspended, 2}, Wait{seven, 7}, Wait{eleven, 11}}) {
        // Each pass runs the next task in priority order, 4 to 7 in turn, and that task then
        // blocks on the event at tick 0 with its own limit.
        rtos::core::Schedule(k_);
        ASSERT_EQ(k_.running, wait.task);
        ASSERT_EQ(rtos::core::BeginWaitEvent(k_, wait.task, &event, wait.timeout),
                  rtos::core::WaitStart::kBlocked);
    }
    // The suspended 2-tick wait no longer counts, and the pass then runs worker.
    rtos::core::SuspendTask(k_, suspended);
    rtos::core::Schedule(k_);
    // seven is due in 7 ticks, and the count drops by one per tick. The tick taken when
    // TicksUntilDue is 1 resumes it.
    for (std::uint32_t due = 7; due > 0; --due) {
        EXPECT_EQ(rtos::core::TicksUntilDue(k_), due);
        EXPECT_EQ(Tick().resumed, due == 1 ? seven : nullptr);
    }
    // eleven also started at tick 0, so it has 4 of its 11 ticks left.
    EXPECT_EQ(rtos::core::TicksUntilDue(k_), 4u);
    k_.tick += 4;  // ticks whose pass has not run yet: the wait is due at this one
    EXPECT_EQ(rtos::core::TicksUntilDue(k_), 0u);
}

}  // namespace
