// Kernel objects on the thread port: events, recursive mutexes, semaphores, mailboxes and the
// software timers with their task.
#include <algorithm>
#include <cstring>

#include "rtos_osal_win32.h"
#include "rtos_osal_win32_private.h"

using namespace rtos::port;
namespace core = rtos::core;

namespace {

thread_local bool tls_timer_task = false;  // the kernel's software-timer task

void FireTimer(RtosTimer* timer) {
    if (timer->callback != nullptr) {
        timer->callback(timer->context);
    }
}

// Brings the countdown of the running timers up to the current tick. On the software-timer task
// every countdown is made and due timers fire; from another task only the countdowns that fire
// nothing are made (none is due then: the software-timer task, the most urgent, wakes at the tick
// a timer fires and runs before any other task). Caller holds the token.
void CatchUpTimers(bool may_fire) {
    Kernel& kernel = TheKernel();
    while (kernel.timers_counted_to < kernel.k.tick) {
        std::uint64_t behind = kernel.k.tick - kernel.timers_counted_to;
        std::uint32_t silent = core::SilentCountdowns(kernel.k);
        if (silent > 0) {
            auto step = static_cast<std::uint32_t>(std::min<std::uint64_t>(behind, silent));
            core::CountDownTimersSilently(kernel.k, step);
            kernel.timers_counted_to += step;
            continue;
        }
        if (!may_fire) {
            return;
        }
        ++kernel.timers_counted_to;
        core::CountDownTimers(kernel.k, FireTimer);
    }
}

// A task is about to change a timer: bring the countdown up to now first. Returns the countdowns
// still owed (only while a due timer waits for the software-timer task, which a task holding task
// switching can delay): a timer loaded now gets them added, as they will be taken off again.
std::uint32_t PrepareTimerChange() {
    Kernel* const kernel = KernelOrNull();
    if (!KernelRunning() || tls_timer_task) {
        return 0;
    }
    CatchUpTimers(false);
    return static_cast<std::uint32_t>(kernel->k.tick - kernel->timers_counted_to);
}

// A task changed a timer: the software-timer task recomputes its wake-up.
void NoteTimerChanged() {
    Kernel* const kernel = KernelOrNull();
    if (KernelRunning() && !tls_timer_task && kernel->timers_changed.waiters != nullptr) {
        RTOS_OSAL_WIN32_SignalEvent(&kernel->timers_changed, false);
    }
}

}  // namespace

// Counts the running timers down once a tick, as a task that wakes every tick would, but sleeps
// until the next timer is due: the countdowns in between are made at once when it wakes (or when
// a task changes a timer), so every timer still fires on its own tick, and a kernel with running
// timers does not wake this task a thousand times a second for nothing.
std::uint64_t RTOS_OSAL_WIN32_GetTimerCountdownTick_i() {
    Kernel* const kernel = KernelOrNull();
    return kernel != nullptr ? kernel->timers_counted_to : 0;
}

void rtos::port::SoftwareTimerTask(void*) {
    Kernel& kernel = TheKernel();
    tls_timer_task = true;
    kernel.timers_counted_to = kernel.k.tick;
    while (kernel.scheduler_loop.load()) {
        CatchUpTimers(true);
        RTOS_OSAL_WIN32_WaitEvent(&kernel.timers_changed, core::TimerTaskWait(kernel.k));
    }
}

// ---- Events
// ---------------------------------------------------------------------------------------------

void RTOS_OSAL_WIN32_CreateEvent(RtosEvent* event) {
    Kernel* const kernel = KernelOrNull();
    CheckTaskOperation();
    RTOS_OSAL_WIN32_LockKernel_i();
    if (event == nullptr || core::IsRegistered(kernel->k, event)) {
        Fatal("event created twice");
    }
    core::RegisterEvent(kernel->k, event);
    UnlockAndSwitchPoint();
}

void RTOS_OSAL_WIN32_DeleteEvent(RtosEvent* event) {
    CheckTaskOperation();
    CheckObject(event);
    RTOS_OSAL_WIN32_LockKernel_i();
    if (event->waiters != nullptr) {
        Fatal("event deleted while tasks wait on it");
    }
    core::UnregisterEvent(TheKernel().k, event);
    UnlockAndSwitchPoint();
}

void RTOS_OSAL_WIN32_SignalEvent(RtosEvent* event, bool broadcast) {
    CheckCaller();
    CheckObject(event);
    RTOS_OSAL_WIN32_LockKernel_i();
    core::SignalEvent(TheKernel().k, event, broadcast);
    if (RTOS_OSAL_WIN32_IsInInterruptContext_i()) {
        return;  // the pass after the interrupt reschedules
    }
    Request();
}

bool RTOS_OSAL_WIN32_WaitEvent(RtosEvent* event, std::uint32_t timeout) {
    CheckTaskOperation();
    CheckObject(event);
    RTOS_OSAL_WIN32_LockKernel_i();
    RtosTaskControlBlock* self = Self();
    if (self == nullptr) {
        // The start-up thread cannot block: it only consumes a pending signal.
        bool signalled = event->signalled != 0;
        event->signalled = 0;
        return signalled;
    }
    core::WaitStart start = core::BeginWaitEvent(TheKernel().k, self, event, timeout);
    Request();
    switch (start) {
        case core::WaitStart::kSignalled:
            return true;
        case core::WaitStart::kNotSignalled:
            return false;
        case core::WaitStart::kBlocked:
            break;
    }
    return self->timed_out == 0;
}

// ---- Mutexes
// ---------------------------------------------------------------------------------------------

void RTOS_OSAL_WIN32_CreateMutex(RtosMutex* mutex) {
    Kernel* const kernel = KernelOrNull();
    CheckTaskOperation();
    RTOS_OSAL_WIN32_LockKernel_i();
    if (mutex == nullptr || core::IsRegistered(kernel->k, mutex)) {
        Fatal("mutex created twice");
    }
    core::RegisterMutex(kernel->k, mutex);
    UnlockAndSwitchPoint();
}

void RTOS_OSAL_WIN32_DeleteMutex(RtosMutex* mutex) {
    CheckTaskOperation();
    CheckObject(mutex);
    RTOS_OSAL_WIN32_LockKernel_i();
    if (mutex->waiters != nullptr) {
        Fatal("mutex deleted while tasks wait for it");
    }
    core::UnregisterMutex(TheKernel().k, mutex);
    UnlockAndSwitchPoint();
}

std::uint32_t RTOS_OSAL_WIN32_AcquireMutex(RtosMutex* mutex) {
    CheckTaskOperation();
    CheckObject(mutex);
    RTOS_OSAL_WIN32_LockKernel_i();
    RtosTaskControlBlock* self = Self();
    if (self == nullptr && mutex->count > 0 && mutex->owner != nullptr) {
        Fatal("start-up thread would wait for a mutex");
    }
    std::uint32_t count = core::BeginAcquireMutex(TheKernel().k, self, mutex);
    Request();
    return count != 0 ? count : mutex->count;
}

void RTOS_OSAL_WIN32_ReleaseMutex(RtosMutex* mutex) {
    CheckTaskOperation();
    CheckObject(mutex);
    RTOS_OSAL_WIN32_LockKernel_i();
    if (core::ReleaseMutex(TheKernel().k, Self(), mutex) == core::ReleaseResult::kUnlockOnly) {
        UnlockAndSwitchPoint();
    } else {
        Request();
    }
}

bool RTOS_OSAL_WIN32_RequestMutex(RtosMutex* mutex) {
    CheckTaskOperation();
    CheckObject(mutex);
    RTOS_OSAL_WIN32_LockKernel_i();
    RtosTaskControlBlock* self = Self();
    if (mutex->count > 0 && mutex->owner != self) {
        UnlockAndSwitchPoint();
        return false;
    }
    core::BeginAcquireMutex(TheKernel().k, self, mutex);
    Request();
    return true;
}

bool RTOS_OSAL_WIN32_GetMutexValue(RtosMutex* mutex) {
    CheckTaskOperation();
    CheckObject(mutex);
    bool free = mutex->count == 0;
    SwitchPoint();
    return free;
}

// ---- Semaphores
// ----------------------------------------------------------------------------------------

void RTOS_OSAL_WIN32_CreateSemaphore(RtosSemaphore* semaphore, std::uint32_t initial_count) {
    Kernel* const kernel = KernelOrNull();
    CheckTaskOperation();
    if (semaphore == nullptr || core::IsRegistered(kernel->k, semaphore)) {
        Fatal("semaphore created twice");
    }
    RTOS_OSAL_WIN32_CreateEvent(&semaphore->event);
    RTOS_OSAL_WIN32_CreateMutex(&semaphore->mutex);
    RTOS_OSAL_WIN32_LockKernel_i();
    semaphore->count = initial_count;
    core::RegisterSemaphore(kernel->k, semaphore);
    UnlockAndSwitchPoint();
}

void RTOS_OSAL_WIN32_DeleteSemaphore(RtosSemaphore* semaphore) {
    CheckTaskOperation();
    CheckObject(semaphore);
    RTOS_OSAL_WIN32_LockKernel_i();
    core::UnregisterSemaphore(TheKernel().k, semaphore);
    RTOS_OSAL_WIN32_UnlockKernel_i();
    RTOS_OSAL_WIN32_DeleteMutex(&semaphore->mutex);
    RTOS_OSAL_WIN32_DeleteEvent(&semaphore->event);
}

void RTOS_OSAL_WIN32_SignalSemaphore(RtosSemaphore* semaphore) {
    CheckCaller();
    CheckObject(semaphore);
    if (RTOS_OSAL_WIN32_IsInInterruptContext_i()) {
        ++semaphore->count;
        RTOS_OSAL_WIN32_SignalEvent(&semaphore->event, false);
        return;
    }
    RTOS_OSAL_WIN32_AcquireMutex(&semaphore->mutex);
    // The count, the wake and the release of the semaphore's mutex take effect in one pass: a
    // more urgent waiter woken by the signal runs once, with the mutex free, instead of running
    // into the mutex the giver still holds and bouncing back and forth (two task switches per
    // hand-off instead of four).
    Kernel& kernel = TheKernel();
    RTOS_OSAL_WIN32_LockKernel_i();
    ++semaphore->count;
    core::SignalEvent(kernel.k, &semaphore->event, false);
    core::ReleaseMutex(kernel.k, Self(), &semaphore->mutex);
    Request();
}

bool RTOS_OSAL_WIN32_WaitSemaphore(RtosSemaphore* semaphore, std::uint32_t timeout) {
    CheckTaskOperation();
    CheckObject(semaphore);
    for (;;) {
        RTOS_OSAL_WIN32_AcquireMutex(&semaphore->mutex);
        if (semaphore->count > 0) {
            break;
        }
        RTOS_OSAL_WIN32_ReleaseMutex(&semaphore->mutex);
        if (!RTOS_OSAL_WIN32_WaitEvent(&semaphore->event, timeout)) {
            return false;
        }
    }
    RTOS_OSAL_WIN32_LockKernel_i();
    --semaphore->count;
    RTOS_OSAL_WIN32_UnlockKernel_i();
    RTOS_OSAL_WIN32_ReleaseMutex(&semaphore->mutex);
    return true;
}

std::uint32_t RTOS_OSAL_WIN32_GetValueSemaphore(RtosSemaphore* semaphore) {
    CheckCaller();
    CheckObject(semaphore);
    return semaphore->count;
}

// ---- Mailboxes
// -------------------------------------------------------------------------------------------

void RTOS_OSAL_WIN32_CreateMailbox(RtosMailbox* mailbox, std::uint8_t message_size,
                                   std::uint16_t depth, void* buffer) {
    CheckTaskOperation();
    mailbox->message_size = message_size;
    mailbox->depth = depth;
    mailbox->buffer = static_cast<std::uint8_t*>(buffer);
    mailbox->read_index = 0;
    mailbox->count = 0;
    mailbox->deleted = 0;
    RTOS_OSAL_WIN32_CreateMutex(&mailbox->mutex);
    RTOS_OSAL_WIN32_CreateSemaphore(&mailbox->free_slots, depth);
    RTOS_OSAL_WIN32_CreateSemaphore(&mailbox->messages, 0);
}

void RTOS_OSAL_WIN32_DeleteMailbox(RtosMailbox* mailbox) {
    CheckTaskOperation();
    CheckObject(mailbox);
    RTOS_OSAL_WIN32_DeleteSemaphore(&mailbox->messages);
    RTOS_OSAL_WIN32_DeleteSemaphore(&mailbox->free_slots);
    RTOS_OSAL_WIN32_DeleteMutex(&mailbox->mutex);
    mailbox->deleted = 1;
}

bool RTOS_OSAL_WIN32_PutMailbox(RtosMailbox* mailbox, const void* message, std::uint32_t timeout) {
    CheckTaskOperation();
    CheckObject(mailbox);
    if (!RTOS_OSAL_WIN32_WaitSemaphore(&mailbox->free_slots, timeout)) {
        return false;
    }
    RTOS_OSAL_WIN32_AcquireMutex(&mailbox->mutex);
    std::size_t slot = (mailbox->read_index + mailbox->count) % mailbox->depth;
    std::memcpy(mailbox->buffer + slot * mailbox->message_size, message, mailbox->message_size);
    ++mailbox->count;
    RTOS_OSAL_WIN32_ReleaseMutex(&mailbox->mutex);
    RTOS_OSAL_WIN32_SignalSemaphore(&mailbox->messages);
    return true;
}

bool RTOS_OSAL_WIN32_GetMailbox(RtosMailbox* mailbox, void* destination, std::uint32_t timeout) {
    CheckTaskOperation();
    CheckObject(mailbox);
    if (!RTOS_OSAL_WIN32_WaitSemaphore(&mailbox->messages, timeout)) {
        return false;
    }
    RTOS_OSAL_WIN32_AcquireMutex(&mailbox->mutex);
    if (destination != nullptr) {
        std::memcpy(destination, mailbox->buffer + mailbox->read_index * mailbox->message_size,
                    mailbox->message_size);
    }
    if (++mailbox->read_index >= mailbox->depth) {
        mailbox->read_index = 0;
    }
    --mailbox->count;
    RTOS_OSAL_WIN32_ReleaseMutex(&mailbox->mutex);
    RTOS_OSAL_WIN32_SignalSemaphore(&mailbox->free_slots);
    return true;
}

void RTOS_OSAL_WIN32_ClearMailbox(RtosMailbox* mailbox) {
    CheckTaskOperation();
    CheckObject(mailbox);
    // Message by message without the kernel lock: each take may ready a more urgent task that
    // waits for a free slot, and a task switch under the kernel lock is a fatal error.
    while (RTOS_OSAL_WIN32_GetMailbox(mailbox, nullptr, 0)) {
    }
}

void RTOS_OSAL_WIN32_WaitMailbox(RtosMailbox* mailbox) {
    CheckTaskOperation();
    CheckObject(mailbox);
    RTOS_OSAL_WIN32_WaitSemaphore(&mailbox->messages, RTOS_WAIT_FOREVER);
    RTOS_OSAL_WIN32_SignalSemaphore(&mailbox->messages);
}

// ---- Timers
// -----------------------------------------------------------------------------------------------

void RTOS_OSAL_WIN32_CreateTimer(RtosTimer* timer, RtosTimerCallback callback, std::uint32_t period,
                                 void* context) {
    CheckTaskOperation();
    RTOS_OSAL_WIN32_LockKernel_i();
    timer->callback = callback;
    timer->context = context;
    timer->period = period;
    timer->ticks_left = period;
    timer->running = 0;
    timer->deleted = 0;
    core::RegisterTimer(TheKernel().k, timer);
    UnlockAndSwitchPoint();
}

void RTOS_OSAL_WIN32_StartTimer(RtosTimer* timer) {
    CheckTaskOperation();
    CheckObject(timer);
    RTOS_OSAL_WIN32_LockKernel_i();
    std::uint32_t owed = PrepareTimerChange();
    if (!timer->running) {
        core::LoadTimer(timer, owed);
    }
    RTOS_OSAL_WIN32_UnlockKernel_i();
    NoteTimerChanged();
    SwitchPoint();
}

void RTOS_OSAL_WIN32_RestartTimer(RtosTimer* timer) {
    CheckTaskOperation();
    CheckObject(timer);
    RTOS_OSAL_WIN32_LockKernel_i();
    std::uint32_t owed = PrepareTimerChange();
    core::LoadTimer(timer, owed);
    RTOS_OSAL_WIN32_UnlockKernel_i();
    NoteTimerChanged();
    SwitchPoint();
}

void RTOS_OSAL_WIN32_SetTimerPeriod(RtosTimer* timer, std::uint32_t period) {
    CheckTaskOperation();
    CheckObject(timer);
    RTOS_OSAL_WIN32_LockKernel_i();
    timer->period = period;
    UnlockAndSwitchPoint();
}

std::uint32_t RTOS_OSAL_WIN32_GetTimerValue(RtosTimer* timer) {
    CheckTaskOperation();
    CheckObject(timer);
    RTOS_OSAL_WIN32_LockKernel_i();
    std::uint32_t owed = PrepareTimerChange();
    std::uint32_t left = timer->ticks_left;
    if (timer->running) {
        left = left > owed ? left - owed : 0;
    }
    UnlockAndSwitchPoint();
    return left;
}

void RTOS_OSAL_WIN32_DeleteTimer(RtosTimer* timer) {
    CheckTaskOperation();
    CheckObject(timer);
    RTOS_OSAL_WIN32_LockKernel_i();
    core::UnregisterTimer(TheKernel().k, timer);
    UnlockAndSwitchPoint();
}
