/*
 * Keeps cooperative tasks in one singly linked list, g_tasks, ordered by ascending priority
 * number, with equal priorities in insertion order. VT_OS_TaskReschedule picks the first runnable
 * task, calls its function once and reinserts it behind its equals, so tasks of the same priority
 * take turns. g_current names the task being examined, so the ticker and VT_OS_MsgQueuePend can
 * find it. VT_OS_TaskTicker counts delays down and step times up. The message-queue functions wrap
 * the queue module with 4-byte elements.
 */
#include "vt_os.h"

#include "rtos_osal_win32.h"
#include "vt_win32_section.h"

namespace {

VtOsTask* g_tasks = nullptr;  // sorted by priority, equal priorities in insertion order
// Set by the reschedule loop to each task it examines. It is left on the task that ran, or reset
// to null when nothing ran.
VtOsTask* g_current = nullptr;

bool IsListed(const VtOsTask* task) {
    for (const VtOsTask* at = g_tasks; at != nullptr; at = at->next) {
        if (at == task) {
            return true;
        }
    }
    return false;
}

// Walks the link pointers, so removing the head needs no special case. A task that is not in the
// list is left unchanged.
void Unlink(VtOsTask* task) {
    for (VtOsTask** at = &g_tasks; *at != nullptr; at = &(*at)->next) {
        if (*at == task) {
            *at = task->next;
            task->next = nullptr;
            return;
        }
    }
}

// Inserts in front of the first task with a greater priority number.
void InsertBehindEquals(VtOsTask* task) {
    // Example: with priorities 1, 2, 2, 5 and a new 2, the walk passes 1 and both 2s and stops at
    // 5, so the new task lands fourth.
    VtOsTask** at = &g_tasks;
    while (*at != nullptr && (*at)->priority <= task->priority) {
        at = &(*at)->next;
    }
    task->next = *at;
    *at = task;
}

// A waiting task counts as runnable as soon as its awaited queue holds an element. Its state stays
// waiting until the step sets it running.
bool IsRunnable(const VtOsTask* task) {
    return task->state == VT_OS_STATE_READY || task->state == VT_OS_STATE_RUNNING ||
           (task->state == VT_OS_STATE_WAITING && task->awaited_queue != nullptr &&
            !VT_QUEUE_IsEmpty(task->awaited_queue));
}

// Sets a new state (and delay) unless the task is deleted.
std::uint8_t ChangeState(VtOsTask* task, std::int32_t state, std::uint32_t delay) {
    // The lock covers the delete check and both writes, so the tick never sees a new state with an
    // old delay.
    vantor::GlobalCriticalSection lock;
    if (task == nullptr || task->state == VT_OS_STATE_DELETED) {
        return VT_OS_ERR_TASK_DELETED;
    }
    task->delay = delay;
    task->state = state;
    return VT_OS_OK;
}

}  // namespace

std::uint8_t VT_OS_TaskCreate(VtOsTask* task, VtOsTaskFunction function, std::uint32_t argument,
                              std::uint8_t priority, const char* name) {
    // A task listed twice would create a cycle in the list, so an already listed task is refused
    // before any of its fields are overwritten.
    if (IsListed(task)) {
        return VT_OS_ERR_TASK_EXISTS;
    }
    task->function = function;
    task->argument = argument;
    task->awaited_queue = nullptr;
    task->delay = 0;
    task->priority = priority;
    task->step_time = 0;
    task->longest_step = 0;
    task->name = name;
    task->state = VT_OS_STATE_READY;
    InsertBehindEquals(task);
    return VT_OS_OK;
}

std::uint8_t VT_OS_TaskDelete(VtOsTask* task) {
    // The state is set even for an unlisted task, so later ChangeState calls on that task fail.
    task->state = VT_OS_STATE_DELETED;
    if (!IsListed(task)) {
        return VT_OS_ERR_TASK_DELETED;
    }
    Unlink(task);
    return VT_OS_OK;
}

std::uint8_t VT_OS_TaskDelay(VtOsTask* task, std::uint32_t ticks) {
    return ChangeState(task, VT_OS_STATE_DELAYED, ticks);
}

std::uint8_t VT_OS_TaskSuspend(VtOsTask* task) {
    return ChangeState(task, VT_OS_STATE_SUSPENDED, 0);
}

std::uint8_t VT_OS_TaskResume(VtOsTask* task) {
    return ChangeState(task, VT_OS_STATE_READY, 0);
}

std::uint8_t VT_OS_TaskSetPriority(VtOsTask* task, std::uint8_t priority) {
    if (task == nullptr || task->state == VT_OS_STATE_DELETED) {
        return VT_OS_ERR_TASK_DELETED;
    }
    task->priority = priority;
    // Relinking places the task behind its new equals. Unlink leaves an unlisted task as it is,
    // and InsertBehindEquals then lists it.
    Unlink(task);
    InsertBehindEquals(task);
    return VT_OS_OK;
}

std::uint8_t VT_OS_TaskGetPriority(const VtOsTask* task) {
    return task != nullptr ? task->priority : 0;
}

std::int32_t VT_OS_GetTaskState(const VtOsTask* task) {
    return task != nullptr ? task->state : VT_OS_STATE_DELETED;
}

VtOsTask* VT_OS_GetTask() {
    return g_current;
}

VtOsTask* VT_OS_GetTaskQueue() {
    return g_tasks;
}

void VT_OS_TaskReschedule() {
    for (VtOsTask* task = g_tasks; task != nullptr; task = task->next) {
        // Set before the runnable check, so VT_OS_MsgQueuePend and the ticker see the running task
        // during its step.
        g_current = task;
        if (!IsRunnable(task)) {
            continue;
        }
        {
            vantor::GlobalCriticalSection lock;
            task->state = VT_OS_STATE_RUNNING;
            // step_time restarts here and is counted up by VT_OS_TaskTicker while the function
            // runs.
            task->step_time = 0;
        }
        task->function(task->argument);
        {
            vantor::GlobalCriticalSection lock;
            if (task->step_time > task->longest_step) {
                task->longest_step = task->step_time;
            }
            // A task that delayed, suspended, waited on or deleted itself during its step keeps
            // that state. Only a task still running goes back to ready.
            if (task->state == VT_OS_STATE_RUNNING) {
                task->state = VT_OS_STATE_READY;
            }
        }
        if (task->state != VT_OS_STATE_DELETED) {
            // Moving the task behind its equals lets the next pass pick another task of the same
            // priority. A deleted task was already unlinked by VT_OS_TaskDelete.
            Unlink(task);
            InsertBehindEquals(task);
        }
        RTOS_OSAL_WIN32_PreemptionPoint();
        // At most one step runs per call; the preemption point follows it before the return.
        return;
    }
    g_current = nullptr;
    RTOS_OSAL_WIN32_PreemptionPoint();
}

void VT_OS_TaskTicker() {
    if (g_current != nullptr) {
        ++g_current->step_time;
    }
    for (VtOsTask* task = g_tasks; task != nullptr; task = task->next) {
        if (task->state == VT_OS_STATE_DELAYED) {
            // A delay of 0 readies the task at the next tick, so a delay of n takes n + 1 ticks,
            // which is the count VT_OS_TicksUntilDue reports.
            if (task->delay == 0) {
                task->state = VT_OS_STATE_READY;
            } else {
                --task->delay;
            }
        }
    }
}

std::uint32_t VT_OS_TicksUntilDue() {
    std::uint64_t least = UINT32_MAX;
    for (const VtOsTask* task = g_tasks; task != nullptr; task = task->next) {
        if (task->state == VT_OS_STATE_DELAYED) {
            // Computed in 64 bits so delay + 1 cannot wrap before the comparison. least starts at
            // UINT32_MAX, which is the result when no task is delayed.
            const std::uint64_t due = std::uint64_t{task->delay} + 1;
            least = due < least ? due : least;
        }
    }
    return static_cast<std::uint32_t>(least);
}

std::uint8_t VT_OS_MsgQueueCreate(VtQueue* queue, void* buffer, std::uint16_t capacity,
                                  const char* name) {
    VT_QUEUE_Initialize(queue, buffer, capacity, sizeof(std::uint32_t), 0, capacity);
    VT_QUEUE_SetName(queue, name);
    return VT_OS_OK;
}

std::uint8_t VT_OS_MsgQueueDelete(VtQueue* queue) {
    VT_QUEUE_Clear(queue);
    return VT_OS_OK;
}

std::uint8_t VT_OS_MsgQueueAccept(VtQueue* queue, std::uint32_t* destination) {
    return VT_QUEUE_Get(queue, destination) ? VT_OS_OK : VT_OS_ERR_QUEUE_EMPTY;
}

std::uint8_t VT_OS_MsgQueuePend(VtQueue* queue, std::uint32_t* destination) {
    if (VT_QUEUE_Get(queue, destination)) {
        return VT_OS_OK;
    }
    // Outside a step there is no current task to mark, so the call only reports empty.
    if (g_current != nullptr) {
        vantor::GlobalCriticalSection lock;
        g_current->awaited_queue = queue;
        // The next reschedule skips this task until the queue holds an element (IsRunnable). It
        // then runs the whole function again, which must pend again to take the message.
        g_current->state = VT_OS_STATE_WAITING;
    }
    *destination = 0;
    return VT_OS_ERR_QUEUE_EMPTY;
}

std::uint8_t VT_OS_MsgQueuePost(VtQueue* queue, std::uint32_t message) {
    return VT_QUEUE_Put(queue, &message) ? VT_OS_OK : VT_OS_ERR_QUEUE_FULL;
}

std::uint8_t VT_OS_MsgQueuePostEvent(VtQueue* queue, std::uint16_t event_id, std::uint16_t value) {
    // Example: event 0x0012 with value 0x0003 posts 0x00030012.
    return VT_OS_MsgQueuePost(
        queue, static_cast<std::uint32_t>(event_id) | static_cast<std::uint32_t>(value) << 16);
}

void VT_OS_ResetForTest_i() {
    // Only the list head and the current pointer are cleared. The task structures keep their own
    // next links.
    g_tasks = nullptr;
    g_current = nullptr;
}
