// Thread port of the kernel.
//
// Every task runs on a thread of its own, but task threads never run at the same time. Linux
// cannot freeze a thread at an arbitrary instruction safely (a thread frozen inside the allocator,
// stdio or the time-zone code would deadlock every other thread), so instead of suspending threads
// from outside, one run token passes between the parties that may touch kernel data:
//
//  - the running task (the head of the running list),
//  - the scheduler thread while it makes the first scheduling pass,
//  - an interrupt handler between EnterIRQ and ExitIRQ.
//
// A thread that does not hold the token parks on its resume semaphore. Scheduling passes run on
// the thread that holds the token: a kernel operation that may change the running task runs the
// pass itself and, when another task is to run, hands the token over and parks. An interrupt
// waits until the token is free and the kernel lock count is 0; the running task frees it at its
// next switch point (every kernel call, EnableIRQ reaching 0, EnableScheduler, the idle loop and
// RTOS_OSAL_WIN32_PreemptionPoint) or while it waits in a blocking platform call. The pass that
// follows every interrupt then hands the token to whichever task runs. The result allows a subset
// of the interleavings of a freely pre-empting kernel, so code that is correct there stays correct.
//
// Terminating a task never kills its thread: the thread is told to end and unwinds (TaskExit)
// from its park point or when its blocking call returns.
//
// The one rule for locks: the kernel lock (its levels, counted per thread) and the run token have
// an owner, and only the token's owner takes kernel-lock levels or hands the token on. A thread
// that gives up the token for good (a task that ends itself or returns, a thread that ends the
// process, a terminated task's thread when it ends) first releases every kernel-lock and
// scheduler-lock level it holds, so interrupts and other tasks can go on. A task never parks
// while it holds kernel-lock levels: a request that would switch tasks then is a fatal error,
// since no interrupt could enter until the task ran again. StopKernel and VT_WIN32_Exit (through
// RTOS_OSAL_WIN32_GiveUpTokenForExit_i) wake every interrupt that waits for the token: it gives
// up without running its handler. The stop also ends every blocking sleep; after an exit they end
// on the wall clock, as no tick comes any more.
#include "rtos_osal_win32.h"

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstring>
#include <memory>
#include <mutex>
#include <vector>

#include "plat_clock.h"
#include "plat_sync.h"
#include "plat_thread.h"
#include "rtos_osal_win32_core.h"
#include "rtos_osal_win32_private.h"
#include "vt_win32_exit.h"

namespace rtos::port {

namespace {

constexpr std::uint8_t kIdlePriority = 255;
constexpr std::uint8_t kTimerPriority = 0;
constexpr std::uint32_t kKernelTaskSlice = 10;
constexpr std::int64_t kThreadEndWaitMs = 2000;
constexpr std::uint32_t kIdleSleepLimitMs = 1000;

// Thrown at a park point to end the thread of a terminated task; caught in TaskMain only.
struct TaskExit {};

// Written once per kernel start-up; read by any thread (the front end reads the tick).
std::atomic<Kernel*> g_kernel_instance{nullptr};
// The tick source's hooks of tickless idle (see RTOS_OSAL_WIN32_SetInterruptEntryHook).
std::atomic<RtosHookFunction> g_interrupt_entry_hook{nullptr};
std::atomic<RtosTickReader> g_tick_reader{nullptr};
std::atomic<RtosHookFunction> g_kernel_idle_hook{nullptr};

thread_local TaskThread* tls_task = nullptr;  // set on task threads
thread_local bool tls_holds_token = false;    // a task thread that holds the token
thread_local bool tls_in_interrupt = false;   // between EnterIRQ and ExitIRQ
thread_local bool tls_interrupt_has_token = false;
thread_local bool tls_scheduler = false;  // the scheduler thread
thread_local int tls_blocking_depth = 0;
thread_local bool tls_idle_task = false;            // the kernel's idle task
thread_local bool tls_in_kernel_idle_hook = false;  // a task that runs the kernel-idle hook
// Kernel-lock and scheduler-lock levels the calling thread holds (see the rule above).
thread_local std::int32_t tls_lock_levels = 0;
thread_local std::int32_t tls_scheduler_levels = 0;

bool CallerIsRunningTask() {
    return tls_task != nullptr && tls_holds_token;
}

RtosTaskControlBlock* SelfOrCaller(RtosTaskControlBlock* task) {
    return task != nullptr ? task : Self();
}

TaskThread* RunningThread() {
    RtosTaskControlBlock* running = TheKernel().k.running;
    return running != nullptr ? running->thread : nullptr;
}

// ---- Run token ----------------------------------------------------------------------------------

// Gives the token to next, or leaves it free when next waits in a blocking call or there is no
// running task. Caller holds the token mutex.
void GiveTokenLocked(TaskThread* next) {
    Token& token = TheKernel().token;
    if (next == nullptr || next->in_blocking_call) {
        token.holder = Holder::kNone;
        token.task = next;
        token.interrupt_cv.notify_one();
    } else {
        token.holder = Holder::kTask;
        token.task = next;
        next->resume.Post();
    }
}

// Waits until this thread holds the token: true; false (without the token) when the task was
// terminated meanwhile.
bool WaitForToken(TaskThread* self) {
    Token& token = TheKernel().token;
    std::unique_lock<std::mutex> lock(token.mutex);
    for (;;) {
        if (self->terminate) {
            return false;
        }
        if (token.holder == Holder::kTask && token.task == self) {
            break;
        }
        lock.unlock();
        self->resume.Wait();
        lock.lock();
    }
    tls_holds_token = true;
    return true;
}

// Waits until this thread holds the token; unwinds when the task was terminated meanwhile.
void Park(TaskThread* self) {
    if (!WaitForToken(self)) {
        throw TaskExit{};
    }
}

// The caller holds the token and gives it up for good: releases the scheduler-lock and
// kernel-lock levels it holds.
void ReleaseHeldLevels(Kernel& kernel) {
    kernel.k.scheduler_lock += tls_scheduler_levels;
    tls_scheduler_levels = 0;
    kernel.kernel_lock.fetch_add(tls_lock_levels);
    tls_lock_levels = 0;
}

// After a pass: hands the token to the running task when that is not the caller and parks the
// caller until it runs again.
void ContinueAfterPass(TaskThread* self) {
    TaskThread* next = RunningThread();
    if (next == self) {
        return;
    }
    {
        std::lock_guard<std::mutex> lock(TheKernel().token.mutex);
        GiveTokenLocked(next);
        tls_holds_token = false;
    }
    Park(self);
}

}  // namespace

Kernel* KernelOrNull() {
    return g_kernel_instance.load(std::memory_order_acquire);
}

// The kernel, where the caller knows that it has been initialised.
Kernel& TheKernel() {
    return *KernelOrNull();
}

[[noreturn]] void Fatal(const char* what) {
    std::fprintf(stderr, "\r\nRTOS: %s\r\n", what);
    VT_WIN32_Exit(VT_WIN32_EXIT_ERROR_RUNTIME);
}

bool KernelRunning() {
    Kernel* kernel = KernelOrNull();
    return kernel != nullptr && kernel->running.load();
}

// Calling rules 1 and 2 for task operations.
void CheckTaskOperation() {
    if (!KernelRunning()) {
        return;
    }
    if (tls_in_interrupt) {
        Fatal("task operation in interrupt context");
    }
    if (!tls_scheduler && !CallerIsRunningTask()) {
        Fatal("kernel call from a thread that is not the running task");
    }
}

// Calling rule 1 for the operations that interrupt handlers may call.
void CheckCaller() {
    if (KernelRunning() && !tls_in_interrupt && !tls_scheduler && !CallerIsRunningTask()) {
        Fatal("kernel call from a thread that is not the running task");
    }
}

void CheckTask(const RtosTaskControlBlock* task) {
    if (task != nullptr && task->terminated) {
        Fatal("use of a terminated task");
    }
}

RtosTaskControlBlock* Self() {
    return TheKernel().k.running;
}

void SwitchPoint() {
    Kernel* const kernel = KernelOrNull();
    if (kernel == nullptr || !CallerIsRunningTask() || tls_in_interrupt ||
        !kernel->token.interrupt_waiting.load() || kernel->kernel_lock.load() != 0) {
        return;
    }
    TaskThread* self = tls_task;
    {
        std::lock_guard<std::mutex> lock(kernel->token.mutex);
        if (!kernel->token.interrupt_waiting.load()) {
            return;
        }
        kernel->token.holder = Holder::kNone;
        kernel->token.task = self;
        kernel->token.interrupt_cv.notify_one();
        tls_holds_token = false;
    }
    Park(self);
}

// True when the interrupt took the token; false when the kernel does not run (no token to take).
namespace {

bool AcquireTokenForInterrupt() {
    Kernel* const kernel = KernelOrNull();
    Token& token = kernel->token;
    std::unique_lock<std::mutex> lock(token.mutex);
    auto gone = [kernel] { return !kernel->running.load() || kernel->exiting.load(); };
    token.interrupt_waiting.store(true);
    token.interrupt_cv.wait(lock, [&] {
        return gone() || (token.holder == Holder::kNone && kernel->kernel_lock.load() == 0);
    });
    token.interrupt_waiting.store(false);
    if (gone()) {
        return false;
    }
    token.holder = Holder::kInterrupt;
    return true;
}

}  // namespace

// ---- Requests -----------------------------------------------------------------------------------

namespace {

// Calls the kernel-idle hook, if any. A task thread with the token and the kernel lock, or an
// interrupt with the token.
void CallKernelIdleHook() {
    RtosHookFunction hook = g_kernel_idle_hook.load();
    if (hook == nullptr) {
        return;
    }
    tls_in_kernel_idle_hook = true;
    hook();
    tls_in_kernel_idle_hook = false;
}

}  // namespace

void Request() {
    Kernel* const kernel = KernelOrNull();
    if (!KernelRunning()) {
        return;  // before the start the first pass does the work
    }
    if (kernel->kernel_lock.load() >= 0) {
        Fatal("request made without the kernel lock");
    }
    if (kernel->k.scheduler_lock == 0) {
        core::Schedule(kernel->k);
        if (tls_task != nullptr && tls_task != kernel->idle_task.thread &&
            RunningThread() == kernel->idle_task.thread) {
            // The caller made the kernel idle: still with the token and the kernel lock.
            CallKernelIdleHook();
        }
    }
    RTOS_OSAL_WIN32_UnlockKernel_i();
    if (tls_task != nullptr) {
        if (tls_lock_levels > 0 && RunningThread() != tls_task) {
            Fatal(
                "task switch while the calling task holds the kernel lock (DisableIRQ, the "
                "global critical section or the console lock); no interrupt could enter");
        }
        ContinueAfterPass(tls_task);
        SwitchPoint();
    }
}

void UnlockAndSwitchPoint() {
    RTOS_OSAL_WIN32_UnlockKernel_i();
    SwitchPoint();
}

namespace {

// ---- Task threads -------------------------------------------------------------------------------

// The task's function has returned: leave the lists at once and pass the token on.
void EndReturnedTask(TaskThread* self) {
    Kernel* const kernel = KernelOrNull();
    if (!tls_holds_token) {
        return;
    }
    if (KernelRunning()) {
        RTOS_OSAL_WIN32_LockKernel_i();
        core::MarkThreadEnded(kernel->k, self->task);
        ReleaseHeldLevels(*kernel);  // and this call's own level
        if (kernel->k.scheduler_lock == 0) {
            core::Schedule(kernel->k);
        }
    }
    std::lock_guard<std::mutex> lock(kernel->token.mutex);
    TaskThread* next = KernelRunning() ? RunningThread() : nullptr;
    GiveTokenLocked(next == self ? nullptr : next);
    tls_holds_token = false;
}

void TaskMain(void* raw) {
    auto* self = static_cast<TaskThread*>(raw);
    tls_task = self;
    try {
        Park(self);
        self->entry(self->argument);
        EndReturnedTask(self);
    } catch (const TaskExit&) {
        // Guards that unwound on this thread without the token could not give back the
        // kernel-lock levels they took (only at the stop can a task still hold some here).
        if (tls_lock_levels > 0) {
            Kernel* const kernel = KernelOrNull();
            kernel->kernel_lock.fetch_add(tls_lock_levels);
            tls_lock_levels = 0;
            std::lock_guard<std::mutex> lock(kernel->token.mutex);
            kernel->token.interrupt_cv.notify_all();
        }
    }
}

// Tells every task thread to end, and waits up to kThreadEndWaitMs for each. A thread that has
// not ended then is still inside a blocking call: the environment must not be stopped under it,
// so the process ends at once. (Task threads are detached when they start: a task that ends
// itself leaves nobody to join it.)
void EndAllTaskThreads() {
    Kernel* const kernel = KernelOrNull();
    std::vector<TaskThread*> threads;
    {
        std::lock_guard<std::mutex> lock(kernel->threads_mutex);
        for (auto& thread : kernel->threads) {
            threads.push_back(thread.get());
        }
    }
    {
        std::lock_guard<std::mutex> lock(kernel->token.mutex);
        for (TaskThread* thread : threads) {
            thread->terminate = true;
        }
    }
    for (TaskThread* thread : threads) {
        thread->resume.Post();
    }
    for (TaskThread* thread : threads) {
        const std::uint64_t limit = plat::MonotonicMs() + kThreadEndWaitMs;
        while (!thread->thread.HasEnded() && plat::MonotonicMs() < limit) {
            plat::SleepMs(1);
        }
        if (!thread->thread.HasEnded()) {
            std::fprintf(stderr,
                         "\r\nRTOS: task thread \"%s\" has not ended within %lld ms of the "
                         "kernel stop\r\n",
                         thread->name.c_str(), static_cast<long long>(kThreadEndWaitMs));
            VT_WIN32_ExitWithoutStop_i(VT_WIN32_EXIT_ERROR_RUNTIME);
        }
    }
    kernel->tasks_alive.store(false);
}

void SchedulerMain(void*) {
    tls_scheduler = true;
    Kernel& kernel = TheKernel();
    // The first request pass: takes the lock and releases it twice (-1 -> 0).
    kernel.kernel_lock.fetch_sub(1);
    if (kernel.k.scheduler_lock == 0) {
        core::Schedule(kernel.k);
    }
    kernel.kernel_lock.fetch_add(2);
    {
        std::lock_guard<std::mutex> lock(kernel.token.mutex);
        GiveTokenLocked(RunningThread());
    }
    kernel.stop_event.Wait(plat::kWaitForever);
    EndAllTaskThreads();
}

void IdleTask(void*) {
    Kernel* const kernel = KernelOrNull();
    tls_idle_task = true;
    while (kernel->idle_loop.load()) {
        RtosHookFunction hook = kernel->idle_hook.load();
        if (hook != nullptr) {
            hook();
        }
        SwitchPoint();
    }
}

void CreateKernelTask(RtosTaskControlBlock* task, const char* name, std::uint8_t priority,
                      RtosTaskFunction body) {
    if (RTOS_OSAL_WIN32_CreateTask(task, name, priority, body, nullptr, 0, kKernelTaskSlice,
                                   nullptr) != 0) {
        Fatal("kernel task could not be created");
    }
}

bool AllThreadsEnded(Kernel& kernel) {
    std::lock_guard<std::mutex> lock(kernel.threads_mutex);
    for (auto& thread : kernel.threads) {
        if (!thread->thread.HasEnded()) {
            return false;
        }
    }
    return !kernel.scheduler_thread.IsStarted() || kernel.scheduler_thread.HasEnded();
}

}  // namespace

}  // namespace rtos::port

using namespace rtos::port;
namespace core = rtos::core;

// ---- Kernel life cycle
// ----------------------------------------------------------------------------

bool RTOS_OSAL_WIN32_InitializeKernel() {
    if (Kernel* old = KernelOrNull(); old != nullptr) {
        // A kernel of an earlier start in this process: free it only when nothing uses it.
        if (AllThreadsEnded(*old)) {
            delete old;
        }
    }
    g_kernel_instance.store(new Kernel(), std::memory_order_release);
    return false;
}

bool RTOS_OSAL_WIN32_StartKernel() {
    Kernel& kernel = TheKernel();
    RTOS_OSAL_WIN32_CreateEvent(&kernel.timers_changed);
    CreateKernelTask(&kernel.idle_task, "RTOS_OSAL_Win32::Idle", kIdlePriority, IdleTask);
    CreateKernelTask(&kernel.timer_task, "RTOS_OSAL_Win32::SWTimer", kTimerPriority,
                     SoftwareTimerTask);
    kernel.idle_loop.store(true);
    kernel.scheduler_loop.store(true);
    RTOS_OSAL_WIN32_EnableScheduler_i();
    RTOS_OSAL_WIN32_UnlockKernel_i();
    kernel.tasks_alive.store(true);
    kernel.running.store(true);
    if (!kernel.scheduler_thread.Start("RTOS_OSAL_Win32::OSLoop", 0, SchedulerMain, nullptr)) {
        Fatal("scheduler thread could not be created");
    }
    kernel.scheduler_thread.Join();
    return false;
}

void RTOS_OSAL_WIN32_StopKernel() {
    Kernel* const kernel = KernelOrNull();
    if (kernel == nullptr || !kernel->running.load()) {
        return;
    }
    if (tls_in_interrupt) {
        Fatal("kernel stopped in interrupt context");
    }
    kernel->running.store(false);
    --kernel->k.scheduler_lock;
    kernel->idle_loop.store(false);
    kernel->scheduler_loop.store(false);
    kernel->stop_event.Set();
    {
        std::lock_guard<std::mutex> lock(kernel->token.mutex);
        kernel->token.interrupt_cv.notify_all();
    }
    { std::lock_guard<std::mutex> lock(kernel->sleep_mutex); }
    kernel->sleep_cv.notify_all();
}

// ---- Tasks
// ------------------------------------------------------------------------------------------

std::uint32_t RTOS_OSAL_WIN32_CreateTask(RtosTaskControlBlock* task, const char* name,
                                         std::uint8_t priority, RtosTaskFunction entry, void*,
                                         std::uint32_t stack_size, std::uint32_t time_slice,
                                         void* argument) {
    CheckTaskOperation();
    if (task == nullptr || entry == nullptr) {
        return 1;
    }
    RTOS_OSAL_WIN32_LockKernel_i();
    if (KernelRunning() && priority == 0) {
        RTOS_OSAL_WIN32_UnlockKernel_i();
        return 1;
    }
    auto thread = std::make_unique<TaskThread>();
    thread->name = name != nullptr ? name : "";
    thread->task = task;
    thread->entry = entry;
    thread->argument = argument;
    if (!thread->thread.Start(name != nullptr ? name : "", stack_size, TaskMain, thread.get())) {
        RTOS_OSAL_WIN32_UnlockKernel_i();
        return 1;
    }
    thread->thread.Detach();
    task->thread = thread.get();
    {
        std::lock_guard<std::mutex> lock(TheKernel().threads_mutex);
        TheKernel().threads.push_back(std::move(thread));
    }
    core::InitTask(TheKernel().k, task, name, priority, time_slice);
    if (core::IsRegistered(TheKernel().k, &task->delay_event)) {
        Fatal("task block is already in use");
    }
    core::RegisterEvent(TheKernel().k, &task->delay_event);
    if (CallerIsRunningTask()) {
        Request();
    } else {
        RTOS_OSAL_WIN32_UnlockKernel_i();
    }
    return 0;
}

RtosTaskControlBlock* RTOS_OSAL_WIN32_GetCurrentTCB() {
    CheckTaskOperation();
    return KernelOrNull() != nullptr ? Self() : nullptr;
}

void RTOS_OSAL_WIN32_SetTaskPriority(RtosTaskControlBlock* task, std::uint8_t priority) {
    CheckTaskOperation();
    CheckTask(task);
    RTOS_OSAL_WIN32_LockKernel_i();
    RtosTaskControlBlock* target = SelfOrCaller(task);
    if (target != nullptr) {
        core::SetBasePriority(TheKernel().k, target, priority);
    }
    Request();
}

std::uint8_t RTOS_OSAL_WIN32_GetTaskPriority(RtosTaskControlBlock* task) {
    CheckTaskOperation();
    CheckTask(task);
    RtosTaskControlBlock* target = SelfOrCaller(task);
    std::uint8_t priority =
        target != nullptr ? static_cast<std::uint8_t>(target->base_priority) : 0;
    SwitchPoint();
    return priority;
}

void RTOS_OSAL_WIN32_SuspendTask(RtosTaskControlBlock* task) {
    CheckTaskOperation();
    CheckTask(task);
    RTOS_OSAL_WIN32_LockKernel_i();
    RtosTaskControlBlock* target = SelfOrCaller(task);
    if (target != nullptr) {
        core::SuspendTask(TheKernel().k, target);
    }
    Request();
}

void RTOS_OSAL_WIN32_ResumeTask(RtosTaskControlBlock* task) {
    CheckTaskOperation();
    CheckTask(task);
    RTOS_OSAL_WIN32_LockKernel_i();
    RtosTaskControlBlock* target = SelfOrCaller(task);
    if (target != nullptr) {
        core::ResumeTask(TheKernel().k, target);
    }
    Request();
}

void RTOS_OSAL_WIN32_Yield() {
    CheckTaskOperation();
    RTOS_OSAL_WIN32_LockKernel_i();
    if (Self() != nullptr) {
        Self()->slice_end = 0;
    }
    Request();
}

bool RTOS_OSAL_WIN32_Delay(std::uint32_t ticks) {
    CheckTaskOperation();
    RtosTaskControlBlock* self = Self();
    if (self == nullptr) {
        Fatal("delay outside a task");
    }
    return RTOS_OSAL_WIN32_WaitEvent(&self->delay_event, ticks);
}

void RTOS_OSAL_WIN32_TerminateTask(RtosTaskControlBlock* task) {
    CheckTaskOperation();
    CheckTask(task);
    Kernel& kernel = TheKernel();
    RTOS_OSAL_WIN32_LockKernel_i();
    RtosTaskControlBlock* self = Self();
    RtosTaskControlBlock* target = SelfOrCaller(task);
    if (target == nullptr) {
        RTOS_OSAL_WIN32_UnlockKernel_i();
        return;
    }
    core::DetachTask(kernel.k, target);
    core::UnregisterEvent(kernel.k, &target->delay_event);
    TaskThread* thread = target->thread;
    if (target != self || !KernelRunning()) {
        target->thread = nullptr;
        if (thread != nullptr) {
            {
                std::lock_guard<std::mutex> lock(kernel.token.mutex);
                thread->terminate = true;
            }
            thread->resume.Post();
        }
        UnlockAndSwitchPoint();
        return;
    }
    // The caller ends itself: it gives up the token for good, so it releases every lock level it
    // holds (guards that unwind below run without the token and can release nothing), passes the
    // token on and unwinds its thread.
    ReleaseHeldLevels(kernel);
    if (kernel.k.scheduler_lock == 0) {
        core::Schedule(kernel.k);
    }
    {
        std::lock_guard<std::mutex> lock(kernel.token.mutex);
        thread->terminate = true;
        GiveTokenLocked(RunningThread());
        tls_holds_token = false;
    }
    throw TaskExit{};
}

bool RTOS_OSAL_WIN32_IsRunning(RtosTaskControlBlock* task) {
    CheckTaskOperation();
    CheckTask(task);
    if (task == nullptr) {
        return true;
    }
    RTOS_OSAL_WIN32_LockKernel_i();
    const core::KernelState& k = TheKernel().k;
    bool in_list = core::Contains(k.running, task) || core::Contains(k.ready, task) ||
                   core::Contains(k.delayed, task);
    UnlockAndSwitchPoint();
    return in_list;
}

// ---- Locks and interrupts
// ----------------------------------------------------------------------------

void RTOS_OSAL_WIN32_LockKernel_i() {
    if (KernelRunning() && !tls_in_interrupt) {
        TheKernel().kernel_lock.fetch_sub(1);
        ++tls_lock_levels;
    }
}

void RTOS_OSAL_WIN32_UnlockKernel_i() {
    if (KernelRunning() && !tls_in_interrupt) {
        if (tls_lock_levels > 0) {
            --tls_lock_levels;
        }
        if (TheKernel().kernel_lock.fetch_add(1) + 1 > 0) {
            Fatal("kernel lock released more often than taken");
        }
    }
}

void RTOS_OSAL_WIN32_DisableScheduler_i() {
    RTOS_OSAL_WIN32_LockKernel_i();
    --TheKernel().k.scheduler_lock;
    if (KernelRunning()) {
        ++tls_scheduler_levels;
    }
    RTOS_OSAL_WIN32_UnlockKernel_i();
}

void RTOS_OSAL_WIN32_EnableScheduler_i() {
    RTOS_OSAL_WIN32_LockKernel_i();
    if (tls_scheduler_levels > 0) {
        --tls_scheduler_levels;
    }
    if (TheKernel().k.scheduler_lock++ != -1) {
        RTOS_OSAL_WIN32_UnlockKernel_i();
    } else {
        Request();  // switching is enabled again
    }
}

namespace {

bool MayTakeLocks() {
    return KernelRunning() && !tls_in_interrupt && (tls_scheduler || CallerIsRunningTask());
}

}  // namespace

void RTOS_OSAL_WIN32_DisableScheduler() {
    if (MayTakeLocks()) {
        RTOS_OSAL_WIN32_DisableScheduler_i();
    }
}

void RTOS_OSAL_WIN32_EnableScheduler() {
    if (MayTakeLocks()) {
        RTOS_OSAL_WIN32_EnableScheduler_i();
        SwitchPoint();
    }
}

void RTOS_OSAL_WIN32_DisableIRQ() {
    if (MayTakeLocks()) {
        RTOS_OSAL_WIN32_LockKernel_i();
    }
}

void RTOS_OSAL_WIN32_EnableIRQ() {
    if (MayTakeLocks()) {
        UnlockAndSwitchPoint();
    }
}

void RTOS_OSAL_WIN32_EnterIRQ() {
    RTOS_OSAL_WIN32_EnterIRQ_i();
}

bool RTOS_OSAL_WIN32_EnterIRQ_i() {
    Kernel* const kernel = KernelOrNull();
    if (kernel == nullptr) {
        return true;
    }
    kernel->interrupt_section.Enter();
    // While task threads live, a handler runs only with the token. Before the start and after
    // every task thread has ended, the start-up thread is the only other one.
    if (kernel->tasks_alive.load() || KernelRunning()) {
        if (!AcquireTokenForInterrupt()) {
            kernel->interrupt_section.Leave();
            return false;
        }
        tls_interrupt_has_token = true;
    }
    tls_in_interrupt = true;
    if (tls_interrupt_has_token) {
        if (RtosHookFunction hook = g_interrupt_entry_hook.load(); hook != nullptr) {
            hook();
        }
    }
    return true;
}

void RTOS_OSAL_WIN32_ExitIRQ() {
    if (KernelOrNull() == nullptr || !tls_in_interrupt) {
        return;
    }
    tls_in_interrupt = false;
    Kernel& kernel = TheKernel();
    if (tls_interrupt_has_token) {
        // The tick pass that follows every interrupt.
        if (kernel.running.load() && kernel.k.scheduler_lock == 0) {
            core::Schedule(kernel.k);
            if (RunningThread() == kernel.idle_task.thread && kernel.k.ready == nullptr) {
                // The interrupt left the kernel idle. The hook runs as a part of the interrupt,
                // taking no task lock, whichever thread raised it.
                tls_in_interrupt = true;
                CallKernelIdleHook();
                tls_in_interrupt = false;
            }
        }
        tls_interrupt_has_token = false;
        {
            std::lock_guard<std::mutex> lock(kernel.token.mutex);
            GiveTokenLocked(kernel.running.load() ? RunningThread() : nullptr);
        }
        // Tasks in a blocking sleep wait for the tick; waking them only now, with the token
        // released, lets them take it back at once.
        if (kernel.k.tick >= kernel.earliest_sleep_end.load()) {
            {
                std::lock_guard<std::mutex> lock(kernel.sleep_mutex);
                kernel.earliest_sleep_end.store(UINT64_MAX);  // sleepers still due re-register
            }
            kernel.sleep_cv.notify_all();
        }
    }
    kernel.interrupt_section.Leave();
}

void RTOS_OSAL_WIN32_OSTickHandler() {
    Kernel* const kernel = KernelOrNull();
    if (kernel == nullptr) {
        return;
    }
    // The tick counts while the kernel runs, when the interrupt holds the token; before the start
    // the start-up thread still builds the task lists that the tick is read into.
    if (tls_interrupt_has_token) {
        kernel->tick_mirror.store(++kernel->k.tick);
    }
    RtosHookFunction hook = kernel->tick_hook.load();
    if (hook != nullptr) {
        hook();
    }
}

std::uint32_t RTOS_OSAL_WIN32_OSGetTickValue() {
    Kernel* const kernel = KernelOrNull();
    if (kernel == nullptr) {
        return 0;
    }
    std::uint64_t tick = kernel->tick_mirror.load();
    if (RtosTickReader reader = g_tick_reader.load(); reader != nullptr) {
        tick = reader(tick);
    }
    return static_cast<std::uint32_t>(tick);
}

std::uint64_t RTOS_OSAL_WIN32_GetDeliveredTick_i() {
    Kernel* const kernel = KernelOrNull();
    return kernel != nullptr ? kernel->tick_mirror.load() : 0;
}

std::uint32_t RTOS_OSAL_WIN32_TicksUntilDue_i() {
    Kernel* const kernel = KernelOrNull();
    if (kernel == nullptr || !(tls_interrupt_has_token || tls_in_kernel_idle_hook) ||
        !kernel->running.load() || kernel->k.running != &kernel->idle_task ||
        kernel->k.ready != nullptr) {
        return 1;
    }
    return core::TicksUntilDue(kernel->k);
}

void RTOS_OSAL_WIN32_SetInterruptEntryHook(RtosHookFunction hook) {
    g_interrupt_entry_hook.store(hook);
}

void RTOS_OSAL_WIN32_SetKernelIdleHook(RtosHookFunction hook) {
    g_kernel_idle_hook.store(hook);
}

void RTOS_OSAL_WIN32_SetTickReader(RtosTickReader reader) {
    g_tick_reader.store(reader);
}

std::int32_t RTOS_OSAL_WIN32_SetTickHook(RtosHookFunction hook) {
    Kernel* const kernel = KernelOrNull();
    RtosHookFunction none = nullptr;
    return kernel != nullptr && kernel->tick_hook.compare_exchange_strong(none, hook) ? 0 : -1;
}

void RTOS_OSAL_WIN32_SetIdleHook(RtosHookFunction hook) {
    Kernel* const kernel = KernelOrNull();
    if (kernel != nullptr) {
        kernel->idle_hook.store(hook);
    }
}

void RTOS_OSAL_WIN32_InsertWaiterByPriority(RtosTaskControlBlock** waiters,
                                            RtosTaskControlBlock* task) {
    RTOS_OSAL_WIN32_LockKernel_i();
    core::InsertWaiterByPriority(waiters, task);
    RTOS_OSAL_WIN32_UnlockKernel_i();
}

bool RTOS_OSAL_WIN32_IsKernelRunning_i() {
    return KernelRunning();
}

bool RTOS_OSAL_WIN32_PassesCallerCheck_i() {
    return !KernelRunning() || tls_in_interrupt || tls_scheduler || CallerIsRunningTask();
}

bool RTOS_OSAL_WIN32_IsInInterruptContext_i() {
    return tls_in_interrupt;
}

bool RTOS_OSAL_WIN32_IsQuiescent_i() {
    Kernel* const kernel = KernelOrNull();
    if (!KernelRunning()) {
        return false;
    }
    std::lock_guard<std::mutex> lock(kernel->token.mutex);
    TaskThread* idle = kernel->idle_task.thread;
    return kernel->token.holder == Holder::kNone && idle != nullptr && kernel->token.task == idle &&
           idle->in_blocking_call;
}

std::uint64_t RTOS_OSAL_WIN32_GetTaskSwitchCount_i() {
    Kernel* const kernel = KernelOrNull();
    if (kernel == nullptr) {
        return 0;
    }
    return kernel->k.task_switches.load(std::memory_order_relaxed);
}

// ---- Switch points and blocking calls
// ---------------------------------------------------------------

void RTOS_OSAL_WIN32_PreemptionPoint() {
    SwitchPoint();
}

void RTOS_OSAL_WIN32_EnterBlockingCall_i() {
    Kernel* const kernel = KernelOrNull();
    if (tls_blocking_depth++ > 0 || !CallerIsRunningTask() || tls_in_interrupt) {
        return;
    }
    TaskThread* self = tls_task;
    std::lock_guard<std::mutex> lock(kernel->token.mutex);
    self->in_blocking_call = true;
    kernel->token.holder = Holder::kNone;
    kernel->token.task = self;
    kernel->token.interrupt_cv.notify_one();
    tls_holds_token = false;
}

namespace {

// Ends the outermost blocking call of the calling task: takes the token back at once when nobody
// took it meanwhile. Returns the task when it must wait for the token, else none.
TaskThread* EndBlockingCall() {
    Kernel* const kernel = KernelOrNull();
    if (tls_blocking_depth == 0 || --tls_blocking_depth > 0 || tls_task == nullptr) {
        return nullptr;
    }
    TaskThread* self = tls_task;
    std::lock_guard<std::mutex> lock(kernel->token.mutex);
    if (!self->in_blocking_call) {
        return nullptr;  // the call began without the token (kernel not running)
    }
    self->in_blocking_call = false;
    Token& token = kernel->token;
    if (!self->terminate && token.holder == Holder::kNone && token.task == self) {
        token.holder = Holder::kTask;
        tls_holds_token = true;
        return nullptr;
    }
    return self;
}

}  // namespace

void RTOS_OSAL_WIN32_LeaveBlockingCall_i() {
    if (TaskThread* self = EndBlockingCall()) {
        Park(self);
    }
}

void RTOS_OSAL_WIN32_LeaveBlockingCallUnwinding_i() {
    if (TaskThread* self = EndBlockingCall()) {
        WaitForToken(self);  // a terminated task goes on unwinding without the token
    }
}

void RTOS_OSAL_WIN32_GiveUpTokenForExit_i() {
    Kernel* const kernel = KernelOrNull();
    if (kernel == nullptr) {
        return;
    }
    kernel->exiting.store(true);
    {
        std::lock_guard<std::mutex> lock(kernel->token.mutex);
        if (CallerIsRunningTask() && !tls_in_interrupt) {
            kernel->token.holder = Holder::kNone;
            kernel->token.task = nullptr;
            tls_holds_token = false;
        }
        if (tls_lock_levels > 0) {
            kernel->kernel_lock.fetch_add(tls_lock_levels);
            tls_lock_levels = 0;
        }
        kernel->token.interrupt_cv.notify_all();
    }
    // Blocking sleeps need no wake-up: without the tick they end on the wall clock.
}

void RTOS_OSAL_WIN32_BlockingSleep(std::uint32_t ms) {
    if (!KernelRunning() || !CallerIsRunningTask()) {
        plat::SleepMs(ms);
        return;
    }
    // A task sleeps until the kernel tick has advanced by ms or ms have passed on the wall clock,
    // whichever comes first: with the tick running it is woken by the tick's own wake-up. The idle
    // task is not woken at all until the kernel stops: it runs only when no other
    // task is ready, every tick passes the token on past it while it sleeps, and nothing can tell
    // whether its loop went round again, so waking it every millisecond would only double the
    // cost of an idle kernel.
    Kernel& kernel = TheKernel();
    std::uint64_t target = tls_idle_task ? UINT64_MAX : kernel.tick_mirror.load() + ms;
    auto limit = std::chrono::steady_clock::now() +
                 std::chrono::milliseconds(tls_idle_task ? kIdleSleepLimitMs : ms);
    RTOS_OSAL_WIN32_BlockingCall([&] {
        std::unique_lock<std::mutex> lock(kernel.sleep_mutex);
        while (kernel.running.load()) {
            // Store, then load: the tick stores the tick, then loads the earliest end (both
            // sequentially consistent), so either this load sees the new tick or the tick sees
            // this target and wakes the sleeper after it waits.
            if (target < kernel.earliest_sleep_end.load()) {
                kernel.earliest_sleep_end.store(target);
            }
            if (kernel.tick_mirror.load() >= target) {
                break;
            }
            if (kernel.sleep_cv.wait_until(lock, limit) == std::cv_status::timeout) {
                break;
            }
        }
    });
}
