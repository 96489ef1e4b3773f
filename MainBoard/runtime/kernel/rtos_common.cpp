/*
 * Runs the firmware's fixed task set on the kernel from the single shared state g.
 * RTOS_COMMON_Initialize checks the table, lays the stacks out back to back in one pool and
 * creates a first supervisor task. That task runs the installed init function and creates the real
 * supervisor, which terminates it, creates the system tasks and sets system_started, the flag
 * every system task polls before running. A task asks for shut-down through the mailbox. The
 * supervisor then signals stop events in the order APPLICATION, HIGHPRIO, VANTOR, waits for each
 * end report, terminates the rest, runs the shut-down function and stops the kernel.
 */
#include "rtos_common.h"

#include <array>
#include <cstring>

#include "vt_application.h"
#include "vt_version.h"
#include "vt_win32_section.h"
#include "vt_win32_system.h"

namespace {

constexpr std::uint32_t kSupervisorThreadStack = 4096;
constexpr std::uint32_t kSupervisorStack = 1024;
constexpr std::uint8_t kSupervisorPriority = 1;
constexpr std::uint32_t kSupervisorSlice = 10;
constexpr std::uint16_t kMailboxDepth = 10;
constexpr std::uint32_t kFirstSupervisorPark = 1000;
constexpr std::uint32_t kStopReplyTimeout = 10000;
constexpr std::uint32_t kFinalDelay = 1000;
constexpr std::uint32_t kStartPollTicks = 100;
constexpr std::uint32_t kStackAlignment = 8;

// The stacks 1024 + 4096 + 512 + 1024 = 6656 bytes fill the pool exactly, giving offsets 0, 1024,
// 5120 and 5632. VANTOR's function stays empty here because its body comes from the installed run
// function.
constexpr RtosSystemTaskEntry kSystemTasks[RTOS_COMMON_SYSTEM_TASK_COUNT] = {
    {.name = "SUPERVISOR",
     .stack_bytes = 1024,
     .priority = 0,
     .time_slice = 10,
     .function = nullptr},
    {.name = "VANTOR", .stack_bytes = 4096, .priority = 5, .time_slice = 10, .function = nullptr},
    {.name = "HIGHPRIO",
     .stack_bytes = 512,
     .priority = 4,
     .time_slice = 10,
     .function = APP_RTOS_HighPrioTaskFunction},
    {.name = "APPLICATION",
     .stack_bytes = 1024,
     .priority = 20,
     .time_slice = 10,
     .function = APP_RTOS_MainTaskFunction},
};

enum class MessageKind : std::uint32_t { kShutdownRequest = 1, kTaskEnded = 2 };

// A message of the supervisor mailbox (12 bytes, kept in memory only).
struct SupervisorMessage {
    std::uint32_t index;
    std::uint32_t kind;
    std::int32_t reason;  // shut-down requests only
};
// The mailbox slots are created with this size, so the layout must stay 12 bytes.
static_assert(sizeof(SupervisorMessage) == 12);

struct Common {
    const RtosSystemTaskEntry* table = kSystemTasks;
    std::array<std::uint8_t, RTOS_COMMON_STACK_POOL_BYTES> stack_pool{};
    std::array<std::uint32_t, RTOS_COMMON_SYSTEM_TASK_COUNT> stack_offset{};
    std::array<RtosTaskControlBlock, RTOS_COMMON_SYSTEM_TASK_COUNT> tasks{};
    RtosTaskControlBlock supervisor{};
    std::array<RtosEvent, RTOS_COMMON_SYSTEM_TASK_COUNT> stop_events{};
    // Set only after both a task and its stop event were created, and cleared by ForgetTask, so
    // the shut-down loops touch only tasks that still exist.
    std::array<bool, RTOS_COMMON_SYSTEM_TASK_COUNT> created{};
    RtosMailbox mailbox{};
    std::array<SupervisorMessage, kMailboxDepth> mailbox_buffer{};
    std::array<RtosMutex, RTOS_COMMON_SYSTEM_MUTEXES> mutexes{};
    bool system_started = false;
    std::int32_t shutdown_reason = -1;
    RtosVantorInitFunction init = nullptr;
    RtosVantorRunFunction run = nullptr;
    RtosVantorShutdownFunction shutdown = nullptr;
};

Common g;

// Index of the calling system task, or RTOS_COMMON_SYSTEM_TASK_COUNT for any other caller.
std::size_t CallerIndex() {
    // The real supervisor runs on g.supervisor, not g.tasks[0], so it also gets
    // RTOS_COMMON_SYSTEM_TASK_COUNT.
    RtosTaskControlBlock* self = RTOS_OSAL_WIN32_GetCurrentTCB();
    for (std::size_t i = 0; i < RTOS_COMMON_SYSTEM_TASK_COUNT; ++i) {
        if (self == &g.tasks[i]) {
            return i;
        }
    }
    return RTOS_COMMON_SYSTEM_TASK_COUNT;
}

void Post(std::size_t index, MessageKind kind, std::int32_t reason) {
    SupervisorMessage message{static_cast<std::uint32_t>(index), static_cast<std::uint32_t>(kind),
                              reason};
    // Waits with no time limit for a free slot among the 10.
    RTOS_OSAL_WIN32_PutMailbox(&g.mailbox, &message, RTOS_WAIT_FOREVER);
}

void VantorTaskEntry() {
    if (g.run != nullptr) {
        g.run();
    }
}

RtosSystemTaskFunction TaskFunctionOf(std::size_t index) {
    // For VANTOR the table's function is ignored in favour of the installed run function, and
    // VantorTaskEntry counts as a task function even when no run function was installed.
    return index == RTOS_COMMON_VANTOR ? VantorTaskEntry : g.table[index].function;
}

// Wrapper of every system task: waits for the start, runs the task function, waits for its stop
// event (which the function leaves signalled), reports the end and terminates.
void SystemTaskEntry(void* argument) {
    // The task index travels as the task argument set by CreateSystemTasks.
    auto index = static_cast<std::size_t>(reinterpret_cast<std::uintptr_t>(argument));
    // No task function runs until every system task was created; when any creation failed, the
    // flag is never set and the tasks keep polling every 100 ticks.
    while (!g.system_started) {
        RTOS_OSAL_WIN32_Delay(kStartPollTicks);
    }
    TaskFunctionOf(index)();
    // Returns at once when the function left the event signalled, as RequestShutdown does; the end
    // report then lets StopTask stop waiting.
    RTOS_OSAL_WIN32_WaitEvent(&g.stop_events[index], RTOS_WAIT_FOREVER);
    Post(index, MessageKind::kTaskEnded, 0);
    RTOS_OSAL_WIN32_TerminateTask(nullptr);
}

std::size_t CreateSystemTasks() {
    std::size_t failures = 0;
    // Row 0, the supervisor, is skipped. A row without a task function, or one whose create fails,
    // counts as a failure, but the remaining rows are still created.
    for (std::size_t index = RTOS_COMMON_VANTOR; index < RTOS_COMMON_SYSTEM_TASK_COUNT; ++index) {
        const RtosSystemTaskEntry& row = g.table[index];
        if (TaskFunctionOf(index) == nullptr) {
            ++failures;
            continue;
        }
        // The kernel priority is the table's plus one, so HIGHPRIO's 4 runs at 5; each task gets
        // its own slice of the pool.
        if (RTOS_OSAL_WIN32_CreateTask(
                &g.tasks[index], row.name, static_cast<std::uint8_t>(row.priority + 1),
                SystemTaskEntry, &g.stack_pool[g.stack_offset[index]], row.stack_bytes,
                row.time_slice, reinterpret_cast<void*>(std::uintptr_t{index})) != 0) {
            ++failures;
            continue;
        }
        RTOS_OSAL_WIN32_CreateEvent(&g.stop_events[index]);
        g.created[index] = true;
    }
    return failures;
}

std::int32_t WaitForShutdownRequest() {
    for (;;) {
        SupervisorMessage message{};
        RTOS_OSAL_WIN32_GetMailbox(&g.mailbox, &message, RTOS_WAIT_FOREVER);
        // Other messages, such as end reports, are dropped while waiting.
        if (message.kind == static_cast<std::uint32_t>(MessageKind::kShutdownRequest)) {
            return message.reason;
        }
    }
}

void ForgetTask(std::size_t index) {
    g.created[index] = false;
    RTOS_OSAL_WIN32_DeleteEvent(&g.stop_events[index]);
}

// Signals the task's stop event and waits, message by message, for its end report.
void StopTask(std::size_t index) {
    RTOS_OSAL_WIN32_SignalEvent(&g.stop_events[index], true);
    SupervisorMessage message{};
    // Each wait allows 10000 ticks for the next message from any task, and messages about other
    // tasks are dropped. When nothing arrives in time, the task stays marked created and
    // SupervisorTask terminates it later.
    while (RTOS_OSAL_WIN32_GetMailbox(&g.mailbox, &message, kStopReplyTimeout)) {
        if (message.index == index &&
            message.kind == static_cast<std::uint32_t>(MessageKind::kTaskEnded)) {
            ForgetTask(index);
            return;
        }
    }
}

void SupervisorTask(void*) {
    // Ends the first supervisor task, which ran SupervisorInit; from here on the supervisor runs
    // on g.supervisor.
    RTOS_OSAL_WIN32_TerminateTask(&g.tasks[RTOS_COMMON_SUPERVISOR]);
    // system_started is set only when every system task exists, which releases all of them
    // together.
    if (CreateSystemTasks() == 0) {
        g.system_started = true;
    }
    g.shutdown_reason = WaitForShutdownRequest();
    // Tasks are stopped one at a time in this order, each waiting for its end report before the
    // next is signalled.
    for (std::size_t index : {RTOS_COMMON_APPLICATION, RTOS_COMMON_HIGHPRIO, RTOS_COMMON_VANTOR}) {
        if (g.created[index]) {
            StopTask(index);
        }
    }
    RTOS_OSAL_WIN32_Delay(kFinalDelay);
    // Tasks still marked created did not report their end in time and are terminated outright.
    for (std::size_t index = RTOS_COMMON_VANTOR; index < RTOS_COMMON_SYSTEM_TASK_COUNT; ++index) {
        if (g.created[index]) {
            RTOS_OSAL_WIN32_TerminateTask(&g.tasks[index]);
            ForgetTask(index);
        }
    }
    // Cleared before the shut-down function runs, so RTOS_COMMON_SystemStarted reads false from
    // there on.
    g.system_started = false;
    VT_WIN32_SYSTEM_DisableInterruptHandling();
    if (g.shutdown != nullptr) {
        g.shutdown();
    }
    RTOS_OSAL_WIN32_DeleteMailbox(&g.mailbox);
    for (RtosMutex& mutex : g.mutexes) {
        RTOS_OSAL_WIN32_DeleteMutex(&mutex);
    }
    // Stopping the kernel lets RTOS_COMMON_StartKernel return; the shut-down reason stays in g.
    RTOS_OSAL_WIN32_StopKernel();
}

// Body of the first supervisor task: the library's initialisation, then the supervisor proper,
// which terminates this task as its first act.
void SupervisorInit(void*) {
    if (g.init != nullptr) {
        // The init function runs inside the global critical section and before interrupt handling
        // is enabled.
        vantor::GlobalCriticalSection lock;
        g.init();
    }
    VT_WIN32_SYSTEM_EnableInterruptHandling();
    RTOS_OSAL_WIN32_CreateTask(&g.supervisor, g.table[RTOS_COMMON_SUPERVISOR].name,
                               kSupervisorPriority, SupervisorTask, nullptr, kSupervisorStack,
                               kSupervisorSlice, nullptr);
    // Parks this task so that the new supervisor, whose first act is to terminate it, ends it
    // here.
    RTOS_OSAL_WIN32_Delay(kFirstSupervisorPark);
}

}  // namespace

std::int32_t RTOS_COMMON_CheckSystemTaskTable_i(const RtosSystemTaskEntry* table,
                                                std::size_t rows) {
    std::uint32_t sum = 0;
    for (std::size_t index = 0; index < rows; ++index) {
        // Each stack must be a multiple of 8 bytes and the running sum must stay within the pool;
        // for example, rows of 1024 and 6000 fail at the second row because 7024 > 6656.
        if (table[index].stack_bytes % kStackAlignment != 0) {
            return 1;
        }
        sum += table[index].stack_bytes;
        if (sum > RTOS_COMMON_STACK_POOL_BYTES) {
            return 1;
        }
        // Only row 0 may have priority 0.
        if (index > 0 && table[index].priority == 0) {
            return 2;
        }
    }
    return 0;
}

std::int32_t RTOS_COMMON_Initialize() {
    vantor::RegisterKernelPackageInfo();
    return RTOS_COMMON_InitializeWithTable_i(kSystemTasks);
}

std::int32_t RTOS_COMMON_InitializeWithTable_i(const RtosSystemTaskEntry* table) {
    std::int32_t check = RTOS_COMMON_CheckSystemTaskTable_i(table, RTOS_COMMON_SYSTEM_TASK_COUNT);
    if (check != 0) {
        return check;
    }
    g.table = table;
    // Resets the run state so that initialisation can run again with another table.
    g.system_started = false;
    g.shutdown_reason = -1;
    g.created = {};
    std::uint32_t offset = 0;
    for (std::size_t index = 0; index < RTOS_COMMON_SYSTEM_TASK_COUNT; ++index) {
        g.stack_offset[index] = offset;
        offset += table[index].stack_bytes;
    }
    // The first supervisor gets a 4096-byte stack that is not taken from the pool.
    if (RTOS_OSAL_WIN32_CreateTask(&g.tasks[RTOS_COMMON_SUPERVISOR],
                                   table[RTOS_COMMON_SUPERVISOR].name, kSupervisorPriority,
                                   SupervisorInit, nullptr, kSupervisorThreadStack,
                                   kSupervisorSlice, nullptr) != 0) {
        // Returns before the mailbox and mutexes are created.
        return 1;
    }
    // The mailbox keeps up to 10 messages of 12 bytes in mailbox_buffer.
    RTOS_OSAL_WIN32_CreateMailbox(&g.mailbox, sizeof(SupervisorMessage), kMailboxDepth,
                                  g.mailbox_buffer.data());
    for (RtosMutex& mutex : g.mutexes) {
        RTOS_OSAL_WIN32_CreateMutex(&mutex);
    }
    RTOS_OSAL_WIN32_SetIdleHook(APP_RTOS_IdleHookFunction);
    return 0;
}

void RTOS_COMMON_InstallVantorInitFunction(RtosVantorInitFunction function) {
    g.init = function;
}

void RTOS_COMMON_InstallVantorRunFunction(RtosVantorRunFunction function) {
    g.run = function;
}

void RTOS_COMMON_InstallVantorShutdownFunction(RtosVantorShutdownFunction function) {
    g.shutdown = function;
}

void RTOS_COMMON_InstallSystemShutdownFunction(RtosVantorShutdownFunction) {}

bool RTOS_COMMON_InitializeKernel() {
    return RTOS_OSAL_WIN32_InitializeKernel();
}

bool RTOS_COMMON_StartKernel() {
    return RTOS_OSAL_WIN32_StartKernel();
}

bool RTOS_COMMON_SystemStarted() {
    return g.system_started;
}

std::int32_t RTOS_COMMON_GetShutdownReason() {
    return g.shutdown_reason;
}

RtosEvent* RTOS_COMMON_GetSystemTaskEvent(std::size_t index) {
    if (index == RTOS_COMMON_SUPERVISOR || index >= RTOS_COMMON_SYSTEM_TASK_COUNT) {
        return nullptr;
    }
    return &g.stop_events[index];
}

RtosTaskControlBlock* RTOS_COMMON_GetSystemTaskTCB(std::size_t index) {
    if (index == RTOS_COMMON_SUPERVISOR || index >= RTOS_COMMON_SYSTEM_TASK_COUNT) {
        return nullptr;
    }
    return &g.tasks[index];
}

RtosMailbox* RTOS_COMMON_GetSupervisorTaskMailbox() {
    return &g.mailbox;
}

std::uint32_t RTOS_COMMON_RequestShutdown(std::int32_t reason) {
    std::size_t index = CallerIndex();
    // Only system tasks 1..3 may ask; any other caller, the supervisors included, gets 1.
    if (index == RTOS_COMMON_SUPERVISOR || index >= RTOS_COMMON_SYSTEM_TASK_COUNT) {
        return 1;
    }
    Post(index, MessageKind::kShutdownRequest, reason);
    // Blocks until StopTask signals this task's event, then signals it again so the later wait in
    // SystemTaskEntry returns once the task function ends.
    RTOS_OSAL_WIN32_WaitEvent(&g.stop_events[index], RTOS_WAIT_FOREVER);
    RTOS_OSAL_WIN32_SignalEvent(&g.stop_events[index], true);
    return 0;
}

bool RTOS_COMMON_ShutdownSignaled(std::int32_t timeout) {
    std::size_t index = CallerIndex();
    if (index == RTOS_COMMON_SUPERVISOR || index >= RTOS_COMMON_SYSTEM_TASK_COUNT) {
        return false;
    }
    RtosEvent* event = &g.stop_events[index];
    // Timeout 0 reads the flag under the kernel lock without waiting or changing it.
    if (timeout == 0) {
        RTOS_OSAL_WIN32_LockKernel_i();
        bool signalled = event->signalled != 0;
        RTOS_OSAL_WIN32_UnlockKernel_i();
        return signalled;
    }
    std::uint32_t ticks = timeout < 0 ? 2147483647u : static_cast<std::uint32_t>(timeout);
    if (!RTOS_OSAL_WIN32_WaitEvent(event, ticks)) {
        return false;
    }
    // Re-signals after the wait so the event stays set for later checks and for SystemTaskEntry.
    RTOS_OSAL_WIN32_SignalEvent(event, true);
    return true;
}

void RTOS_COMMON_LockVantorAPI_Function() {
    RTOS_OSAL_WIN32_AcquireMutex(&g.mutexes[RTOS_COMMON_VANTOR_API_MUTEX]);
}

void RTOS_COMMON_UnlockVantorAPI_Function() {
    RTOS_OSAL_WIN32_ReleaseMutex(&g.mutexes[RTOS_COMMON_VANTOR_API_MUTEX]);
}

void RTOS_COMMON_LockGlobalTaskContext(std::uint32_t index) {
    // An index of 4 or more is ignored, and no lock is taken.
    if (index < RTOS_COMMON_SYSTEM_MUTEXES) {
        RTOS_OSAL_WIN32_AcquireMutex(&g.mutexes[index]);
    }
}

void RTOS_COMMON_UnlockGlobalTaskContext(std::uint32_t index) {
    if (index < RTOS_COMMON_SYSTEM_MUTEXES) {
        RTOS_OSAL_WIN32_ReleaseMutex(&g.mutexes[index]);
    }
}

bool RTOS_COMMON_IsCurrentTaskVantorTask() {
    return RTOS_OSAL_WIN32_GetCurrentTCB() == &g.tasks[RTOS_COMMON_VANTOR];
}
