// Layouts and helpers shared by the kernel's thread port (rtos_osal_win32.cpp) and its object
// operations (rtos_osal_win32_objects.cpp). Only those two files include it.
#pragma once

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "plat_sync.h"
#include "plat_thread.h"
#include "rtos_osal_win32.h"
#include "rtos_osal_win32_core.h"

namespace rtos::port {

struct TaskThread {
    plat::Thread thread;
    plat::Semaphore resume;  // the resume event: the thread parks here
    RtosTaskControlBlock* task = nullptr;
    std::string name;  // for the message when the thread does not end at the stop
    RtosTaskFunction entry = nullptr;
    void* argument = nullptr;
    // Guarded by the token mutex.
    bool in_blocking_call = false;
    bool terminate = false;  // end the thread at its next park point
};

enum class Holder { kNone, kTask, kInterrupt, kScheduler };

struct Token {
    std::mutex mutex;
    std::condition_variable interrupt_cv;  // an interrupt waits here for the token
    Holder holder = Holder::kScheduler;
    // kTask: the holder. kNone: the running task when it waits in a blocking call, else none.
    TaskThread* task = nullptr;
    std::atomic<bool> interrupt_waiting{false};
};

struct Kernel {
    core::KernelState k;
    std::atomic<std::int32_t> kernel_lock{-1};  // 0 free, -n held n times
    std::atomic<bool> running{false};
    // Set by the first VT_WIN32_Exit: token waiters give up (see the rule in the thread port).
    std::atomic<bool> exiting{false};
    // From StartKernel until the stop has ended every task thread.
    std::atomic<bool> tasks_alive{false};
    std::atomic<bool> idle_loop{false};
    std::atomic<bool> scheduler_loop{false};
    std::atomic<std::uint64_t> tick_mirror{0};  // the tick for readers without the token
    std::atomic<RtosHookFunction> tick_hook{nullptr};
    std::atomic<RtosHookFunction> idle_hook{nullptr};
    plat::CriticalSection interrupt_section;  // one interrupt at a time
    Token token;
    plat::Thread scheduler_thread;
    plat::Event stop_event{plat::Event::Mode::kManualReset};
    std::mutex threads_mutex;
    std::vector<std::unique_ptr<TaskThread>> threads;
    RtosTaskControlBlock idle_task{};
    RtosTaskControlBlock timer_task{};
    // The software-timer task sleeps on this event until the next timer is due (see
    // SoftwareTimerTask); the tick up to which the running timers have been counted down.
    RtosEvent timers_changed{};
    std::uint64_t timers_counted_to = 0;
    // Blocking sleeps of tasks wait here for the tick (see RTOS_OSAL_WIN32_BlockingSleep).
    std::mutex sleep_mutex;
    std::condition_variable sleep_cv;
    std::atomic<std::uint64_t> earliest_sleep_end{UINT64_MAX};  // written under sleep_mutex
};

// The kernel of this process, or none before the first initialisation. Any thread.
Kernel* KernelOrNull();
// The kernel, where the caller knows that it has been initialised.
Kernel& TheKernel();
bool KernelRunning();

// Ends the process with VT_WIN32_EXIT_ERROR_RUNTIME after a one-line reason on stderr.
[[noreturn]] void Fatal(const char* what);
// Calling rules for task operations (running task or scheduler, not interrupt context) and for
// the operations interrupt handlers may call; a terminated task block.
void CheckTaskOperation();
void CheckCaller();
void CheckTask(const RtosTaskControlBlock* task);

template <typename Object>
void CheckObject(const Object* object) {
    if (object == nullptr || object->deleted) {
        Fatal("use of a deleted kernel object");
    }
}

// The running task, or none for the start-up thread before the kernel runs.
RtosTaskControlBlock* Self();
// Ends a kernel operation that may change which task runs; the caller holds the kernel lock.
void Request();
void UnlockAndSwitchPoint();
// Lets a waiting interrupt in when the running task is at a switch point with the lock free.
void SwitchPoint();

// Body of the software-timer task.
void SoftwareTimerTask(void*);

}  // namespace rtos::port
