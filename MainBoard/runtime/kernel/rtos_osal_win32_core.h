// The deterministic core of the kernel: task lists, priority inheritance, time slices, the
// scheduling pass and the state changes of the kernel objects. It knows nothing of threads,
// locks or time; the thread port (rtos_osal_win32.cpp) calls it while it holds the run token, and
// tests drive it directly with injected ticks.
//
// "self" is always the running task that makes the call (the head of the running list).
#pragma once

#include <atomic>
#include <cstdint>

#include "rtos_osal_win32.h"

namespace rtos::core {

struct KernelState {
    RtosTaskControlBlock* running = nullptr;  // at most one entry in practice
    RtosTaskControlBlock* ready = nullptr;    // sorted by effective priority, ties in arrival order
    RtosTaskControlBlock* delayed = nullptr;  // waiting or suspended tasks, sorted likewise
    std::uint64_t tick = 0;
    std::int32_t scheduler_lock = -1;  // 0 switching enabled, negative disabled (nested)
    RtosEvent* events = nullptr;       // registered objects, newest first
    RtosMutex* mutexes = nullptr;
    RtosSemaphore* semaphores = nullptr;
    RtosTimer* timers = nullptr;
    // The timer the countdown walk visits next while a callback runs: a timer unlinked by the
    // callback moves it on, so the walk never touches a timer deleted meanwhile.
    RtosTimer* timer_walk_next = nullptr;
    // Set by the rare changes that may alter effective priorities anywhere (a task is detached, a
    // base priority changes, a held mutex is unregistered): the next pass recomputes them all. A
    // task blocking on a mutex and a mutex released or handed over recompute at once only the
    // chain of owners they change (each task lists the mutexes it holds), and every other change
    // keeps the lists in order as it makes it, so a pass costs the same however many tasks and
    // objects exist.
    bool priorities_stale = false;
    // Tasks marked as ended (MarkThreadEnded) since the last pass took them out of the lists, so
    // a pass looks for them only when there are some.
    std::uint32_t ended_threads = 0;
    // The tick at which the pass last looked for due timed waits; a resumed task makes it look
    // again (a timed wait that fell due while the task was suspended).
    std::uint64_t delays_checked_tick = UINT64_MAX;
    // Times the running task changed to another task (a task switch). Atomic: the benchmarks and
    // tests read it from threads that do not hold the token.
    std::atomic<std::uint64_t> task_switches{0};
};

// ---- Lists ------------------------------------------------------------------------------------

// Inserts behind the last entry whose effective priority is not greater.
void InsertByPriority(RtosTaskControlBlock** list, RtosTaskControlBlock* task);
// The same on a waiter list (linked through next_waiter).
void InsertWaiterByPriority(RtosTaskControlBlock** waiters, RtosTaskControlBlock* task);
// Unlinks the task; false when it was not in the list.
bool Unlink(RtosTaskControlBlock** list, RtosTaskControlBlock* task);
bool UnlinkWaiter(RtosTaskControlBlock** waiters, RtosTaskControlBlock* task);
bool Contains(const RtosTaskControlBlock* list, const RtosTaskControlBlock* task);

// ---- Tasks and the scheduling pass ------------------------------------------------------------

// Fills a task block (priority, slice, cleared links and flags, slice end = tick + slice) and puts
// it into the ready list. The delay event is registered by the caller.
void InitTask(KernelState& k, RtosTaskControlBlock* task, const char* name, std::uint8_t priority,
              std::uint32_t time_slice);

// Sets a task's base priority; the next pass recomputes the effective priorities. (Mutex waits
// and hand-overs recompute only the chain they change: see the mutex functions.)
void SetBasePriority(KernelState& k, RtosTaskControlBlock* task, std::uint8_t priority);

// Resets effective priorities, re-sorts the lists and passes the priority of every task that
// waits for a mutex on to the mutex's owner, along chains of any length; re-sorts the waiter
// lists of all registered events and mutexes.
void UpdatePriorities(KernelState& k);

struct Decision {
    RtosTaskControlBlock* resumed = nullptr;    // task that became the running task
    RtosTaskControlBlock* preempted = nullptr;  // previous running task, now ready
};

// Marks a task whose function has returned: the next pass takes it out of the lists.
void MarkThreadEnded(KernelState& k, RtosTaskControlBlock* task);

// One scheduling pass: drops tasks whose thread has ended, wakes timed waits that are due,
// updates priorities (when a change made them stale) and decides which task runs.
Decision Schedule(KernelState& k);

// Ticks from k.tick until the first timed wait falls due: a wait that ends at k.tick + n is due in
// n ticks (0 when it is due at the pass of the current tick); UINT32_MAX when no timed wait runs.
std::uint32_t TicksUntilDue(const KernelState& k);

void SuspendTask(KernelState& k, RtosTaskControlBlock* task);
void ResumeTask(KernelState& k, RtosTaskControlBlock* task);
// Removes a task from every list and waiter list (a wait in progress ends as timed out), hands
// every mutex it owns to the mutex's first waiter (or frees it) and marks it terminated.
void DetachTask(KernelState& k, RtosTaskControlBlock* task);

// ---- Events -------------------------------------------------------------------------------------

bool IsRegistered(const KernelState& k, const RtosEvent* event);
void RegisterEvent(KernelState& k, RtosEvent* event);
void UnregisterEvent(KernelState& k, RtosEvent* event);
void SignalEvent(KernelState& k, RtosEvent* event, bool broadcast);

enum class WaitStart { kSignalled, kNotSignalled, kBlocked };
// Consumes a pending signal, or (time-out other than 0) moves self into the delayed list and the
// event's waiter list. After a blocked wait self->timed_out tells how it ended.
WaitStart BeginWaitEvent(KernelState& k, RtosTaskControlBlock* self, RtosEvent* event,
                         std::uint32_t timeout);

// ---- Mutexes ------------------------------------------------------------------------------------

bool IsRegistered(const KernelState& k, const RtosMutex* mutex);
void RegisterMutex(KernelState& k, RtosMutex* mutex);
void UnregisterMutex(KernelState& k, RtosMutex* mutex);
// Takes the mutex and returns the recursion count, or returns 0 after moving self into the
// delayed list and the waiter list; the owner inherits self's priority at once, and so on along
// the chain of owners that wait for a mutex themselves.
std::uint32_t BeginAcquireMutex(KernelState& k, RtosTaskControlBlock* self, RtosMutex* mutex);

enum class ReleaseResult {
    kRequest,     // changed nothing or freed / handed over: the caller makes a request
    kUnlockOnly,  // recursion count lowered, or handed over from a non-task owner
};
ReleaseResult ReleaseMutex(KernelState& k, RtosTaskControlBlock* self, RtosMutex* mutex);

// ---- Semaphores and timers ------------------------------------------------------------------

bool IsRegistered(const KernelState& k, const RtosSemaphore* semaphore);
void RegisterSemaphore(KernelState& k, RtosSemaphore* semaphore);
void UnregisterSemaphore(KernelState& k, RtosSemaphore* semaphore);

// Registers a timer at the head of the list (a timer registered already is moved there, never
// linked twice).
void RegisterTimer(KernelState& k, RtosTimer* timer);
// Unlinks a timer and stops it: a deleted timer neither counts down nor fires.
void UnregisterTimer(KernelState& k, RtosTimer* timer);
// Loads a timer with its period plus owed countdowns and starts it. The sum saturates at
// UINT32_MAX instead of wrapping to a short countdown.
void LoadTimer(RtosTimer* timer, std::uint32_t owed);
// One countdown of every running timer: a timer with ticks left loses one, a timer found at 0
// stops and fire(timer) is called. fire may restart, delete or create timers (also the next one
// in the list): a timer deleted by a callback is not visited again, every other timer that was
// running before the walk gets exactly one countdown, and a timer created by a callback waits
// for the next countdown.
void CountDownTimers(KernelState& k, void (*fire)(RtosTimer* timer));
// Countdowns that can be made before one fires: the least ticks left of the running timers
// (UINT32_MAX when none runs). Countdowns until a timer fires: that + 1.
std::uint32_t SilentCountdowns(const KernelState& k);
// The longest wait of the software-timer task in ticks: a timer of a period near 2^32 makes it
// wake after this and wait again, since RTOS_WAIT_FOREVER would never end.
inline constexpr std::uint32_t kLongestTimerWait = 0x7FFFFFFFu;
// The software-timer task's wait until the next timer fires: RTOS_WAIT_FOREVER when no timer
// runs, else the countdowns until one fires, at most kLongestTimerWait.
std::uint32_t TimerTaskWait(const KernelState& k);
// Makes count countdowns at once; count must not exceed SilentCountdowns(k), so none fires.
void CountDownTimersSilently(KernelState& k, std::uint32_t count);

}  // namespace rtos::core
