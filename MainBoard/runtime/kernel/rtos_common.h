// The firmware's fixed task structure on the kernel: a supervisor that runs the library's
// initialisation, starts the system tasks "VANTOR", "HIGHPRIO" and "APPLICATION", and stops them
// in the order APPLICATION, HIGHPRIO, VANTOR when one of them asks for a shut-down; the library
// API lock; the shut-down reason for the process entry.
#pragma once

#include <cstddef>
#include <cstdint>

#include "rtos_osal_win32.h"

using RtosSystemTaskFunction = void (*)();
using RtosVantorInitFunction = void (*)();
using RtosVantorRunFunction = std::int32_t (*)();
using RtosVantorShutdownFunction = void (*)();

// One row of the system task table. System tasks are created with priority + 1.
struct RtosSystemTaskEntry {
    const char* name;
    std::uint32_t stack_bytes;  // the firmware's stack, a slice of the stack pool
    std::uint8_t priority;
    std::uint8_t time_slice;
    RtosSystemTaskFunction function;  // none for the supervisor and "VANTOR"
};

inline constexpr std::size_t RTOS_COMMON_SYSTEM_TASK_COUNT = 4;
inline constexpr std::uint32_t RTOS_COMMON_STACK_POOL_BYTES = 6656;
inline constexpr std::size_t RTOS_COMMON_SUPERVISOR = 0;
inline constexpr std::size_t RTOS_COMMON_VANTOR = 1;
inline constexpr std::size_t RTOS_COMMON_HIGHPRIO = 2;
inline constexpr std::size_t RTOS_COMMON_APPLICATION = 3;
inline constexpr std::uint32_t RTOS_COMMON_SYSTEM_MUTEXES = 4;
inline constexpr std::uint32_t RTOS_COMMON_VANTOR_API_MUTEX = 1;

// Checks the system task table and creates the first supervisor task, the supervisor mailbox and
// the system mutexes, and installs the application's idle hook. Start-up thread, after
// RTOS_OSAL_WIN32_InitializeKernel. Returns 0; 1 when a stack size is not a multiple of 8, the
// stacks exceed the pool or the supervisor cannot be created; 2 when a task of rows 1..3 has
// priority 0.
std::int32_t RTOS_COMMON_Initialize();
// The same with another table of RTOS_COMMON_SYSTEM_TASK_COUNT rows (tests).
std::int32_t RTOS_COMMON_InitializeWithTable_i(const RtosSystemTaskEntry* table);
// Only the table check of RTOS_COMMON_Initialize: 0, 1 or 2 as there.
std::int32_t RTOS_COMMON_CheckSystemTaskTable_i(const RtosSystemTaskEntry* table, std::size_t rows);

// The library's initialisation (run by the first supervisor task), the body of "VANTOR" and the
// function run after the system tasks have stopped.
void RTOS_COMMON_InstallVantorInitFunction(RtosVantorInitFunction function);
void RTOS_COMMON_InstallVantorRunFunction(RtosVantorRunFunction function);
void RTOS_COMMON_InstallVantorShutdownFunction(RtosVantorShutdownFunction function);
// No effect.
void RTOS_COMMON_InstallSystemShutdownFunction(RtosVantorShutdownFunction function);

bool RTOS_COMMON_InitializeKernel();
// Blocks until the supervisor has stopped the kernel.
bool RTOS_COMMON_StartKernel();

// True while all system tasks were created and none has been stopped.
bool RTOS_COMMON_SystemStarted();
// The reason of the shut-down request, -1 while there was none. Stays readable after the stop.
std::int32_t RTOS_COMMON_GetShutdownReason();
// Stop event / task block of system task 1..3; none for 0 and out of range.
RtosEvent* RTOS_COMMON_GetSystemTaskEvent(std::size_t index);
RtosTaskControlBlock* RTOS_COMMON_GetSystemTaskTCB(std::size_t index);
RtosMailbox* RTOS_COMMON_GetSupervisorTaskMailbox();

// Asks the supervisor to shut the system down with reason: returns 1 at once for a caller that is
// no system task; otherwise blocks until the caller's stop event is signalled and returns 0 (the
// caller then returns from its task function).
std::uint32_t RTOS_COMMON_RequestShutdown(std::int32_t reason);
// True when the calling system task's stop event is signalled. timeout 0 looks without consuming;
// a positive time-out waits (and leaves the event signalled); negative waits 2147483647 ticks.
// False for a caller that is no system task.
bool RTOS_COMMON_ShutdownSignaled(std::int32_t timeout);

// The library API lock (system mutex 1), held by "VANTOR" while it runs the library main loop.
void RTOS_COMMON_LockVantorAPI_Function();
void RTOS_COMMON_UnlockVantorAPI_Function();
// System mutex index 0..3 for task-context locks.
void RTOS_COMMON_LockGlobalTaskContext(std::uint32_t index);
void RTOS_COMMON_UnlockGlobalTaskContext(std::uint32_t index);
bool RTOS_COMMON_IsCurrentTaskVantorTask();
