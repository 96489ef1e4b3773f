/*
 * Keeps the scheduler's bookkeeping as plain list operations on a KernelState: the running, ready
 * and delayed task lists linked through next, the waiter lists of events and mutexes linked
 * through next_waiter, mutex ownership with priority inheritance, and the countdown of software
 * timers. Schedule is the central pass: it drops tasks whose threads ended, moves due timed waits
 * to the ready list, and returns in a Decision which task to resume and which it pre-empted. A
 * priority change is handled in one of two ways: UpdateChain repositions the tasks it affects at
 * once, or priorities_stale is set and the next Schedule recomputes every priority through
 * UpdatePriorities. While that flag is set, UpdateChain does nothing.
 */
#include "rtos_osal_win32_core.h"

#include <cstring>
#include <initializer_list>

namespace rtos::core {

namespace {

// Generic insertion by effective priority through the given link member.
template <RtosTaskControlBlock* RtosTaskControlBlock::*Link>
void InsertSorted(RtosTaskControlBlock** list, RtosTaskControlBlock* task) {
    // The link is cleared first, so a task inserted at the tail ends the list even if it still
    // holds a stale link.
    task->*Link = nullptr;
    if (*list == nullptr) {
        *list = task;
        return;
    }
    // Strict comparison: a new task replaces the head only when it is more urgent, and otherwise
    // goes behind equals.
    if ((*list)->effective_priority > task->effective_priority) {
        task->*Link = *list;
        *list = task;
        return;
    }
    RtosTaskControlBlock* at = *list;
    // Because of the <=, inserting priority 5 into 3,5,5,7 lands between the second 5 and the 7,
    // so tasks of equal priority keep their arrival order.
    while (at->*Link != nullptr && (at->*Link)->effective_priority <= task->effective_priority) {
        at = at->*Link;
    }
    task->*Link = at->*Link;
    at->*Link = task;
}

template <RtosTaskControlBlock* RtosTaskControlBlock::*Link>
bool UnlinkFrom(RtosTaskControlBlock** list, RtosTaskControlBlock* task) {
    // Walking a pointer to the link removes the head without a special case; false tells callers
    // that the task was not on this list.
    for (RtosTaskControlBlock** at = list; *at != nullptr; at = &((*at)->*Link)) {
        if (*at == task) {
            *at = task->*Link;
            task->*Link = nullptr;
            return true;
        }
    }
    return false;
}

// Empties a list and inserts its tasks again by effective priority (stable for equals).
template <RtosTaskControlBlock* RtosTaskControlBlock::*Link>
void Resort(RtosTaskControlBlock** list) {
    // The old order is replayed from the front, and InsertSorted places each task behind its
    // equals, so equals keep their relative order.
    RtosTaskControlBlock* old = *list;
    *list = nullptr;
    while (old != nullptr) {
        RtosTaskControlBlock* following = old->*Link;
        InsertSorted<Link>(list, old);
        old = following;
    }
}

// Drops all inheritance; UpdatePriorities then applies it again from the waiters.
void ResetPriorities(RtosTaskControlBlock* list) {
    for (; list != nullptr; list = list->next) {
        list->effective_priority = list->base_priority;
    }
}

// Moves a task that a signal or a hand-over released from the delayed list to the ready list,
// unless it is also suspended (then it stays, as a purely suspended task).
void ReleaseWaiter(KernelState& k, RtosTaskControlBlock* task) {
    // The caller clears awaited_event or awaited_mutex afterwards, so a suspended waiter left in
    // the delayed list passes ResumeTask's checks later and becomes ready then.
    if (task->suspend_count == 0 && Unlink(&k.delayed, task)) {
        InsertByPriority(&k.ready, task);
    }
}

// This leaves k.running empty, so the next Schedule takes the head of the ready list.
void BlockSelf(KernelState& k, RtosTaskControlBlock* self) {
    Unlink(&k.running, self);
    InsertByPriority(&k.delayed, self);
}

template <typename Object>
bool ObjectInList(const Object* list, const Object* object) {
    // A linear walk of a kernel registration list, used to tell whether an object is currently
    // registered.
    for (; list != nullptr; list = list->next) {
        if (list == object) {
            return true;
        }
    }
    return false;
}

template <typename Object>
void UnlinkObject(Object** list, Object* object) {
    for (Object** at = list; *at != nullptr; at = &(*at)->next) {
        if (*at == object) {
            *at = object->next;
            object->next = nullptr;
            return;
        }
    }
}

// Moves a task whose priority changed to its place in whichever list holds it.
void Reinsert(KernelState& k, RtosTaskControlBlock** working, RtosTaskControlBlock* task) {
    // The working list is searched first, so UpdatePriorities can move an owner that is still
    // waiting to be processed; the search stops at the first list that held the task.
    for (RtosTaskControlBlock** list : {working, &k.ready, &k.running, &k.delayed}) {
        if (Unlink(list, task)) {
            InsertByPriority(list, task);
            return;
        }
    }
}

// Makes owner (none: nobody) the holder of mutex in the owners' lists of held mutexes.
void SetOwner(RtosMutex* mutex, RtosTaskControlBlock* owner) {
    // The mutex is removed from the previous owner's held list before it is pushed onto the new
    // owner's, so it sits on at most one such list.
    if (mutex->owner != nullptr) {
        for (RtosMutex** at = &mutex->owner->owned; *at != nullptr; at = &(*at)->next_owned) {
            if (*at == mutex) {
                *at = mutex->next_owned;
                break;
            }
        }
    }
    mutex->next_owned = nullptr;
    mutex->owner = owner;
    if (owner != nullptr) {
        mutex->next_owned = owner->owned;
        owner->owned = mutex;
    }
}

// A task's priority with inheritance: its base, or the most urgent first waiter of a mutex it
// holds when that is more urgent.
std::uint32_t InheritedPriority(const RtosTaskControlBlock* task) {
    // Only the head of each waiter list is read, because waiter lists are sorted by effective
    // priority. Example: base 10, holding mutex A whose first waiter is at 4 and mutex B whose
    // first waiter is at 7, gives 4.
    std::uint32_t priority = task->base_priority;
    for (const RtosMutex* mutex = task->owned; mutex != nullptr; mutex = mutex->next_owned) {
        if (mutex->waiters != nullptr && mutex->waiters->effective_priority < priority) {
            priority = mutex->waiters->effective_priority;
        }
    }
    return priority;
}

// Gives a task whose effective priority changed its place in its task list and in the waiter list
// of what it awaits.
void Reposition(KernelState& k, RtosTaskControlBlock* task) {
    // An empty working list makes Reinsert search only the kernel's own task lists.
    RtosTaskControlBlock* no_working_list = nullptr;
    Reinsert(k, &no_working_list, task);
    // The awaited mutex is checked before the awaited event.
    RtosTaskControlBlock** waiters = task->awaited_mutex != nullptr ? &task->awaited_mutex->waiters
                                     : task->awaited_event != nullptr
                                         ? &task->awaited_event->waiters
                                         : nullptr;
    if (waiters != nullptr && UnlinkWaiter(waiters, task)) {
        InsertWaiterByPriority(waiters, task);
    }
}

// Recomputes the inherited priority of task and, while it changes, of the owner of the mutex each
// task in the chain waits for. A full pass that is due anyway does it all.
void UpdateChain(KernelState& k, RtosTaskControlBlock* task) {
    // When priorities are stale, the full pass in the next Schedule recomputes this chain, so
    // there is nothing to do here.
    while (task != nullptr && !k.priorities_stale) {
        const std::uint32_t priority = InheritedPriority(task);
        // An unchanged priority ends the walk, because owners further along would see no
        // difference.
        if (priority == task->effective_priority) {
            return;
        }
        task->effective_priority = priority;
        Reposition(k, task);
        // Inheritance is passed along transitively. Example: A at 2 waits on M1, held by B at 8; B
        // waits on M2, held by C at 9. B becomes 2, then C becomes 2.
        task = task->awaited_mutex != nullptr ? task->awaited_mutex->owner : nullptr;
    }
}

}  // namespace

void InsertByPriority(RtosTaskControlBlock** list, RtosTaskControlBlock* task) {
    InsertSorted<&RtosTaskControlBlock::next>(list, task);
}

void InsertWaiterByPriority(RtosTaskControlBlock** waiters, RtosTaskControlBlock* task) {
    InsertSorted<&RtosTaskControlBlock::next_waiter>(waiters, task);
}

bool Unlink(RtosTaskControlBlock** list, RtosTaskControlBlock* task) {
    return UnlinkFrom<&RtosTaskControlBlock::next>(list, task);
}

bool UnlinkWaiter(RtosTaskControlBlock** waiters, RtosTaskControlBlock* task) {
    return UnlinkFrom<&RtosTaskControlBlock::next_waiter>(waiters, task);
}

bool Contains(const RtosTaskControlBlock* list, const RtosTaskControlBlock* task) {
    for (; list != nullptr; list = list->next) {
        if (list == task) {
            return true;
        }
    }
    return false;
}

void InitTask(KernelState& k, RtosTaskControlBlock* task, const char* name, std::uint8_t priority,
              std::uint32_t time_slice) {
    task->next = nullptr;
    task->next_waiter = nullptr;
    task->base_priority = priority;
    task->effective_priority = priority;
    task->awaited_mutex = nullptr;
    task->owned = nullptr;
    task->awaited_event = nullptr;
    // The buffer is zero-filled and at most 127 bytes are copied, so the name is always
    // terminated; a null name stays empty.
    std::memset(task->name, 0, sizeof task->name);
    if (name != nullptr) {
        std::strncpy(task->name, name, sizeof task->name - 1);
    }
    task->time_slice = time_slice;
    // The first time slice is counted from the tick at creation.
    task->slice_end = k.tick + time_slice;
    task->timed_wait = 0;
    task->wake_tick = 0;
    task->timed_out = 0;
    task->suspend_count = 0;
    task->terminated = 0;
    task->thread_ended = 0;
    InsertByPriority(&k.ready, task);
}

void SetBasePriority(KernelState& k, RtosTaskControlBlock* task, std::uint8_t priority) {
    // Only the flag is set here; the effective priority and list positions change at the next
    // Schedule's UpdatePriorities.
    task->base_priority = priority;
    k.priorities_stale = true;
}

void UpdatePriorities(KernelState& k) {
    k.priorities_stale = false;
    ResetPriorities(k.delayed);
    ResetPriorities(k.ready);
    ResetPriorities(k.running);
    // Delayed tasks are moved to a working list and reinserted into k.delayed one at a time, most
    // urgent first, so each waiter is handled after every more urgent one.
    RtosTaskControlBlock* working = k.delayed;
    k.delayed = nullptr;
    Resort<&RtosTaskControlBlock::next>(&working);
    Resort<&RtosTaskControlBlock::next>(&k.ready);
    Resort<&RtosTaskControlBlock::next>(&k.running);

    // Most urgent waiter first: an owner raised here is re-inserted behind the waiter in the
    // working list, so it hands the raised priority on later in the same pass.
    while (working != nullptr) {
        RtosTaskControlBlock* waiter = working;
        working = waiter->next;
        waiter->next = nullptr;
        RtosMutex* mutex = waiter->awaited_mutex;
        // This only raises the owner's priority (a lower number). Example: a waiter at 3 on a
        // mutex whose owner is at 9 makes the owner 3.
        if (mutex != nullptr && mutex->owner != nullptr &&
            mutex->owner->effective_priority > waiter->effective_priority) {
            mutex->owner->effective_priority = waiter->effective_priority;
            // If the raised owner is itself waiting and not yet processed, Reinsert puts it in the
            // working list behind the waiter, and it then passes 3 on to its own mutex's owner.
            Reinsert(k, &working, mutex->owner);
        }
        InsertByPriority(&k.delayed, waiter);
    }

    // Waiter lists are re-sorted only after every effective priority is final.
    for (RtosEvent* event = k.events; event != nullptr; event = event->next) {
        Resort<&RtosTaskControlBlock::next_waiter>(&event->waiters);
    }
    for (RtosMutex* mutex = k.mutexes; mutex != nullptr; mutex = mutex->next) {
        Resort<&RtosTaskControlBlock::next_waiter>(&mutex->waiters);
    }
}

void MarkThreadEnded(KernelState& k, RtosTaskControlBlock* task) {
    task->thread_ended = 1;
    // The count makes the next Schedule walk the running and ready lists and remove ended tasks.
    ++k.ended_threads;
}

Decision Schedule(KernelState& k) {
    // Ended tasks are removed only from the running and ready lists; the delayed list is not
    // searched for them.
    if (k.ended_threads != 0) {
        k.ended_threads = 0;
        if (k.running != nullptr && k.running->thread_ended) {
            Unlink(&k.running, k.running);
        }
        for (RtosTaskControlBlock** at = &k.ready; *at != nullptr;) {
            if ((*at)->thread_ended) {
                RtosTaskControlBlock* ended = *at;
                *at = ended->next;
                ended->next = nullptr;
            } else {
                at = &(*at)->next;
            }
        }
    }

    // A timed wait falls due only when the tick moves on (its end lies in the future when it
    // begins) or when its task is resumed; otherwise the delayed list is not walked.
    for (RtosTaskControlBlock** at = &k.delayed;
         k.delays_checked_tick != k.tick && *at != nullptr;) {
        RtosTaskControlBlock* task = *at;
        // A suspended task stays delayed even when its wake tick has passed; ResumeTask forces
        // this walk again. Only event waits are marked as timed out.
        if (task->timed_wait && task->wake_tick <= k.tick && task->suspend_count == 0) {
            *at = task->next;
            task->timed_wait = 0;
            if (task->awaited_event != nullptr) {
                task->timed_out = 1;
                UnlinkWaiter(&task->awaited_event->waiters, task);
                task->awaited_event = nullptr;
            }
            InsertByPriority(&k.ready, task);
        } else {
            at = &task->next;
        }
    }

    k.delays_checked_tick = k.tick;

    // Stale priorities are fixed before the head of the ready list is read, so the choice sees the
    // final priorities.
    if (k.priorities_stale) {
        UpdatePriorities(k);
    }

    Decision decision;
    RtosTaskControlBlock* head = k.ready;
    RtosTaskControlBlock* running = k.running;
    // No running task means the previous one blocked, was suspended or ended. The head of the
    // ready list takes over with a fresh slice; if the ready list is empty, the Decision stays
    // empty.
    if (running == nullptr) {
        if (head != nullptr) {
            Unlink(&k.ready, head);
            k.running = head;
            head->slice_end = k.tick + head->time_slice;
            decision.resumed = head;
            k.task_switches.fetch_add(1, std::memory_order_relaxed);
        }
        return decision;
    }
    bool more_urgent = head != nullptr && head->effective_priority < running->effective_priority;
    // The test is strict: a slice of 10 started at tick 100 has slice_end 110, so an equal task
    // takes over at the first pass whose tick is 111 or later. The pre-empted task goes behind its
    // equals, which gives round robin.
    bool slice_over = head != nullptr && head->effective_priority == running->effective_priority &&
                      running->slice_end < k.tick;
    if (more_urgent || slice_over) {
        Unlink(&k.ready, head);
        Unlink(&k.running, running);
        k.running = head;
        InsertByPriority(&k.ready, running);
        head->slice_end = k.tick + head->time_slice;
        decision.resumed = head;
        decision.preempted = running;
        k.task_switches.fetch_add(1, std::memory_order_relaxed);
    } else if (head == nullptr || head->effective_priority > running->effective_priority) {
        running->slice_end = k.tick + running->time_slice;
    }
    return decision;
}

void SuspendTask(KernelState& k, RtosTaskControlBlock* task) {
    // Suspensions nest. A task that is already delayed (waiting) stays where it is; a running or
    // ready task moves to the delayed list.
    ++task->suspend_count;
    if (!Contains(k.delayed, task)) {
        if (!Unlink(&k.running, task)) {
            Unlink(&k.ready, task);
        }
        InsertByPriority(&k.delayed, task);
    }
}

void ResumeTask(KernelState& k, RtosTaskControlBlock* task) {
    // The count never goes below zero, so an extra resume does nothing.
    if (task->suspend_count > 0) {
        --task->suspend_count;
    }
    // Forces the next Schedule to walk the delayed list, so a timed wait that fell due while the
    // task was suspended is now handled.
    k.delays_checked_tick = UINT64_MAX;
    if (task->suspend_count == 0 && task->timed_wait == 0 && task->awaited_event == nullptr &&
        task->awaited_mutex == nullptr && Unlink(&k.delayed, task)) {
        InsertByPriority(&k.ready, task);
    }
}

void DetachTask(KernelState& k, RtosTaskControlBlock* task) {
    // Taking the task out of waiter lists and ownership can change what others inherit, so a full
    // recomputation is requested.
    k.priorities_stale = true;
    Unlink(&k.running, task);
    Unlink(&k.delayed, task);
    Unlink(&k.ready, task);
    if (task->awaited_event != nullptr) {
        task->timed_out = 1;
        UnlinkWaiter(&task->awaited_event->waiters, task);
        task->awaited_event = nullptr;
    }
    if (task->awaited_mutex != nullptr) {
        task->timed_out = 1;
        UnlinkWaiter(&task->awaited_mutex->waiters, task);
        task->awaited_mutex = nullptr;
    }
    // Mutexes the task owns pass to their first waiter or become free: an ended task keeps none.
    for (RtosMutex* mutex = k.mutexes; mutex != nullptr; mutex = mutex->next) {
        // Each held mutex passes to its first waiter with a count of 1; the ended task's recursion
        // depth is discarded.
        if (mutex->owner != task || mutex->count == 0) {
            continue;
        }
        RtosTaskControlBlock* waiter = mutex->waiters;
        if (waiter == nullptr) {
            SetOwner(mutex, nullptr);
            mutex->count = 0;
            continue;
        }
        mutex->waiters = waiter->next_waiter;
        waiter->next_waiter = nullptr;
        ReleaseWaiter(k, waiter);
        waiter->awaited_mutex = nullptr;
        SetOwner(mutex, waiter);
        mutex->count = 1;
    }
    task->terminated = 1;
}

bool IsRegistered(const KernelState& k, const RtosEvent* event) {
    return ObjectInList(k.events, event);
}

void RegisterEvent(KernelState& k, RtosEvent* event) {
    // Registration resets the event's state and pushes it onto the head of the kernel's list.
    event->waiters = nullptr;
    event->signalled = 0;
    event->deleted = 0;
    event->next = k.events;
    k.events = event;
}

void UnregisterEvent(KernelState& k, RtosEvent* event) {
    event->deleted = 1;
    UnlinkObject(&k.events, event);
}

void SignalEvent(KernelState& k, RtosEvent* event, bool broadcast) {
    // The signal is kept as a flag, not a count: two signals with no waiter leave a single pending
    // signal.
    if (event->waiters == nullptr) {
        event->signalled = 1;
        return;
    }
    event->signalled = 0;
    do {
        RtosTaskControlBlock* waiter = event->waiters;
        event->waiters = waiter->next_waiter;
        waiter->next_waiter = nullptr;
        ReleaseWaiter(k, waiter);
        waiter->awaited_event = nullptr;
        // Clearing timed_wait keeps Schedule from later marking this released waiter as timed out.
        waiter->timed_wait = 0;
        waiter->timed_out = 0;
    } while (broadcast && event->waiters != nullptr);
}

WaitStart BeginWaitEvent(KernelState& k, RtosTaskControlBlock* self, RtosEvent* event,
                         std::uint32_t timeout) {
    // A pending signal is consumed without blocking, even when timeout is 0.
    if (event->signalled) {
        event->signalled = 0;
        return WaitStart::kSignalled;
    }
    if (timeout == 0) {
        return WaitStart::kNotSignalled;
    }
    if (timeout == RTOS_WAIT_FOREVER) {
        self->timed_wait = 0;
    } else {
        self->timed_wait = 1;
        // Example: at tick 1000 with a timeout of 5, wake_tick is 1005, and the wait times out at
        // the first pass whose tick is 1005 or later.
        self->wake_tick = k.tick + timeout;
    }
    InsertWaiterByPriority(&event->waiters, self);
    BlockSelf(k, self);
    self->awaited_event = event;
    self->timed_out = 0;
    return WaitStart::kBlocked;
}

bool IsRegistered(const KernelState& k, const RtosMutex* mutex) {
    return ObjectInList(k.mutexes, mutex);
}

void RegisterMutex(KernelState& k, RtosMutex* mutex) {
    mutex->waiters = nullptr;
    mutex->owner = nullptr;
    mutex->next_owned = nullptr;
    mutex->count = 0;
    mutex->deleted = 0;
    mutex->next = k.mutexes;
    k.mutexes = mutex;
}

void UnregisterMutex(KernelState& k, RtosMutex* mutex) {
    mutex->deleted = 1;
    // Detaching the owner leaves it without inheritance through this mutex; the stale flag has the
    // next Schedule recompute priorities.
    if (mutex->owner != nullptr) {
        SetOwner(mutex, nullptr);  // forgotten by its holder, who no longer inherits through it
        k.priorities_stale = true;
    }
    UnlinkObject(&k.mutexes, mutex);
}

std::uint32_t BeginAcquireMutex(KernelState& k, RtosTaskControlBlock* self, RtosMutex* mutex) {
    // Returns the new recursion count, or 0 when the caller blocked. A mutex taken before the
    // kernel ran has a count but no owner, so the caller blocks and UpdateChain receives none and
    // does nothing.
    if (mutex->count == 0) {
        mutex->count = 1;
        SetOwner(mutex, self);
        return 1;
    }
    if (mutex->owner == self) {
        return ++mutex->count;
    }
    InsertWaiterByPriority(&mutex->waiters, self);
    BlockSelf(k, self);
    self->awaited_mutex = mutex;
    UpdateChain(k, mutex->owner);  // the owner inherits
    return 0;
}

ReleaseResult ReleaseMutex(KernelState& k, RtosTaskControlBlock* self, RtosMutex* mutex) {
    // This also covers a caller that is not the owner; nothing changes.
    if (mutex->count == 0 || mutex->owner != self) {
        return ReleaseResult::kRequest;
    }
    if (mutex->count > 1) {
        --mutex->count;
        return ReleaseResult::kUnlockOnly;
    }
    RtosTaskControlBlock* waiter = mutex->waiters;
    if (waiter == nullptr) {
        // Without waiters the mutex passed nothing on; the owner keeps what it inherits through
        // the other mutexes it holds.
        mutex->count = 0;
        SetOwner(mutex, nullptr);
        UpdateChain(k, self);
        return ReleaseResult::kRequest;
    }
    // Ownership passes directly to the first waiter. The count stays 1, so the waiter holds the
    // mutex when it resumes without trying again.
    mutex->waiters = waiter->next_waiter;
    waiter->next_waiter = nullptr;
    ReleaseWaiter(k, waiter);
    RtosTaskControlBlock* previous_owner = mutex->owner;
    waiter->awaited_mutex = nullptr;
    SetOwner(mutex, waiter);
    // The previous owner drops what it inherited through this mutex at once, so that the waiter
    // can take over in this request; the new owner inherits from the waiters behind it.
    UpdateChain(k, previous_owner);
    UpdateChain(k, waiter);
    // kUnlockOnly is returned here only when the mutex had no owner on record.
    return previous_owner != nullptr ? ReleaseResult::kRequest : ReleaseResult::kUnlockOnly;
}

bool IsRegistered(const KernelState& k, const RtosSemaphore* semaphore) {
    return ObjectInList(k.semaphores, semaphore);
}

void RegisterSemaphore(KernelState& k, RtosSemaphore* semaphore) {
    // Only the registration is set here; the count, event and mutex of the semaphore are not
    // touched.
    semaphore->deleted = 0;
    semaphore->next = k.semaphores;
    k.semaphores = semaphore;
}

void UnregisterSemaphore(KernelState& k, RtosSemaphore* semaphore) {
    semaphore->deleted = 1;
    UnlinkObject(&k.semaphores, semaphore);
}

namespace {

// Unlinks a timer; a countdown walk under way goes on behind it.
void UnlinkTimer(KernelState& k, RtosTimer* timer) {
    // The countdown walk has already read its next step, so that step is advanced past a timer
    // being removed during a callback.
    if (k.timer_walk_next == timer) {
        k.timer_walk_next = timer->next;
    }
    UnlinkObject(&k.timers, timer);
}

}  // namespace

void RegisterTimer(KernelState& k, RtosTimer* timer) {
    // Unlinking first keeps a second registration from adding a duplicate entry or a cycle.
    UnlinkTimer(k, timer);
    timer->next = k.timers;
    k.timers = timer;
}

void UnregisterTimer(KernelState& k, RtosTimer* timer) {
    timer->deleted = 1;
    timer->running = 0;
    UnlinkTimer(k, timer);
}

void LoadTimer(RtosTimer* timer, std::uint32_t owed) {
    // Owed ticks are added with saturation. Example: period 10 plus 3 owed gives 13; any sum above
    // UINT32_MAX becomes UINT32_MAX.
    const std::uint64_t sum = std::uint64_t{timer->period} + owed;
    timer->ticks_left = sum > UINT32_MAX ? UINT32_MAX : static_cast<std::uint32_t>(sum);
    timer->running = 1;
}

void CountDownTimers(KernelState& k, void (*fire)(RtosTimer* timer)) {
    // Timers created by a callback go to the head of the list, so every timer the walk reaches
    // was registered before it began.
    for (RtosTimer* timer = k.timers; timer != nullptr; timer = k.timer_walk_next) {
        // The next timer is read before the callback runs, and UnlinkTimer advances it if the
        // callback deletes that timer.
        k.timer_walk_next = timer->next;
        if (timer->running) {
            if (timer->ticks_left > 0) {
                --timer->ticks_left;
            } else {
                // running is cleared before the callback, so the callback can restart its own
                // timer. A timer loaded with n counts down to 0 over n countdowns and fires on
                // countdown n + 1.
                timer->running = 0;
                fire(timer);
            }
        }
    }
    k.timer_walk_next = nullptr;
}

std::uint32_t TicksUntilDue(const KernelState& k) {
    std::uint64_t least = UINT32_MAX;
    // Suspended tasks are left out. An overdue wake gives 0, and the result is UINT32_MAX when no
    // timed wait exists, because least starts there and only gets smaller.
    for (const RtosTaskControlBlock* task = k.delayed; task != nullptr; task = task->next) {
        if (task->timed_wait && task->suspend_count == 0) {
            const std::uint64_t left = task->wake_tick > k.tick ? task->wake_tick - k.tick : 0;
            least = left < least ? left : least;
        }
    }
    return static_cast<std::uint32_t>(least);
}

std::uint32_t SilentCountdowns(const KernelState& k) {
    // The number of countdowns that can pass before some running timer fires; UINT32_MAX when none
    // is running.
    std::uint32_t least = UINT32_MAX;
    for (const RtosTimer* timer = k.timers; timer != nullptr; timer = timer->next) {
        if (timer->running && timer->ticks_left < least) {
            least = timer->ticks_left;
        }
    }
    return least;
}

std::uint32_t TimerTaskWait(const KernelState& k) {
    bool any = false;
    std::uint32_t least = UINT32_MAX;
    for (const RtosTimer* timer = k.timers; timer != nullptr; timer = timer->next) {
        if (timer->running) {
            any = true;
            least = timer->ticks_left < least ? timer->ticks_left : least;
        }
    }
    if (!any) {
        return RTOS_WAIT_FOREVER;
    }
    // The +1 matches firing on the countdown after ticks_left reaches 0. Example: ticks_left 4
    // gives a wait of 5. The wait is capped at kLongestTimerWait, and with no running timer the
    // task waits forever.
    return least >= kLongestTimerWait ? kLongestTimerWait : least + 1;
}

void CountDownTimersSilently(KernelState& k, std::uint32_t count) {
    for (RtosTimer* timer = k.timers; timer != nullptr; timer = timer->next) {
        if (timer->running) {
            // Runs no callbacks. count is expected to be no more than SilentCountdowns, so that no
            // running timer's ticks_left wraps below zero.
            timer->ticks_left -= count;
        }
    }
}

}  // namespace rtos::core
