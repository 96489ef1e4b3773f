// Cooperative tasks of the library task "VANTOR": plain functions with a state and a priority
// byte, run one step per main-loop pass (VT_OS_TaskReschedule), and their 4-byte message queues.
// All cooperative tasks run on "VANTOR", so they need no locks among themselves; the fields that
// the tick and other kernel tasks change (delays, states) are changed under the global critical
// section.
#pragma once

#include <cstdint>

#include "vt_queue.h"

using VtOsTaskFunction = void (*)(std::uint32_t argument);

enum VtOsTaskState : std::int32_t {
    VT_OS_STATE_DELETED = 0,
    VT_OS_STATE_READY = 1,
    VT_OS_STATE_RUNNING = 2,
    VT_OS_STATE_DELAYED = 3,
    VT_OS_STATE_SUSPENDED = 4,
    VT_OS_STATE_WAITING = 5,  // for its awaited queue
};

struct VtOsTask {
    VtOsTask* next;
    VtOsTaskFunction function;
    std::uint32_t argument;
    VtQueue* awaited_queue;
    std::uint32_t delay;         // ticks left while delayed
    std::int32_t state;          // VtOsTaskState
    std::uint8_t priority;       // lower runs first
    std::uint16_t step_time;     // ticks counted during the current step
    std::uint16_t longest_step;  // longest step seen, in ticks
    const char* name;
};

// Result codes of the task and queue operations.
inline constexpr std::uint8_t VT_OS_OK = 0;
inline constexpr std::uint8_t VT_OS_ERR_TASK_DELETED = 1;
inline constexpr std::uint8_t VT_OS_ERR_TASK_EXISTS = 2;
inline constexpr std::uint8_t VT_OS_ERR_QUEUE_EMPTY = 3;
inline constexpr std::uint8_t VT_OS_ERR_QUEUE_FULL = 4;

// Puts a ready task into the list behind its equals; VT_OS_ERR_TASK_EXISTS when it is listed.
std::uint8_t VT_OS_TaskCreate(VtOsTask* task, VtOsTaskFunction function, std::uint32_t argument,
                              std::uint8_t priority, const char* name);
// Marks the task deleted and unlinks it; VT_OS_ERR_TASK_DELETED when it was not listed.
std::uint8_t VT_OS_TaskDelete(VtOsTask* task);
// A task delayed by n ticks becomes ready after n + 1 ticks. VT_OS_ERR_TASK_DELETED for a
// deleted task; the same for suspend, resume (which also readies a delayed task) and priority.
std::uint8_t VT_OS_TaskDelay(VtOsTask* task, std::uint32_t ticks);
std::uint8_t VT_OS_TaskSuspend(VtOsTask* task);
std::uint8_t VT_OS_TaskResume(VtOsTask* task);
std::uint8_t VT_OS_TaskSetPriority(VtOsTask* task, std::uint8_t priority);
// Priority / state of a task (0 for none).
std::uint8_t VT_OS_TaskGetPriority(const VtOsTask* task);
std::int32_t VT_OS_GetTaskState(const VtOsTask* task);
// Ticks until a delayed task becomes ready: a delay of n left is over at the (n + 1)-th tick from
// now; UINT32_MAX when no task is delayed. Tick (interrupt context).
std::uint32_t VT_OS_TicksUntilDue();
// The task being run or examined by the current step (none between steps that ran nothing).
VtOsTask* VT_OS_GetTask();
// Head of the task list.
VtOsTask* VT_OS_GetTaskQueue();
// Runs at most one step: the first task in list order that is ready, or waiting for a queue that
// holds an element; afterwards it moves behind its equals. Library task only.
void VT_OS_TaskReschedule();
// 1 ms bookkeeping: step time of the current task, delays. Tick (interrupt context).
void VT_OS_TaskTicker();

// A message queue of 4-byte elements over buffer (capacity x 4 bytes). Always VT_OS_OK.
std::uint8_t VT_OS_MsgQueueCreate(VtQueue* queue, void* buffer, std::uint16_t capacity,
                                  const char* name);
// Empties the queue. Always VT_OS_OK.
std::uint8_t VT_OS_MsgQueueDelete(VtQueue* queue);
// Takes a message: VT_OS_OK, or VT_OS_ERR_QUEUE_EMPTY.
std::uint8_t VT_OS_MsgQueueAccept(VtQueue* queue, std::uint32_t* destination);
// Takes a message, or (empty) makes the current task wait for the queue, sets destination to 0
// and returns VT_OS_ERR_QUEUE_EMPTY; the task is run again once the queue holds a message.
std::uint8_t VT_OS_MsgQueuePend(VtQueue* queue, std::uint32_t* destination);
// VT_OS_OK, or VT_OS_ERR_QUEUE_FULL (nothing stored). Never blocks.
std::uint8_t VT_OS_MsgQueuePost(VtQueue* queue, std::uint32_t message);
// Posts event_id in the low half and value in the high half of the message.
std::uint8_t VT_OS_MsgQueuePostEvent(VtQueue* queue, std::uint16_t event_id, std::uint16_t value);

// Test back door: forgets every task (the list belongs to one library instance per process).
void VT_OS_ResetForTest_i();
