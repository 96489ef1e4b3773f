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
// from its park point or when its blocking call returns, so it never leaves a lock held.
#include "rtos_osal_win32.h"

#include <algorithm>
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
#include "vt_win32_exit.h"

namespace rtos::port {

struct TaskThread {
    plat::Thread thread;
    plat::Semaphore resume;  // the resume event: the thread parks here
    RtosTaskControlBlock* task = nullptr;
    RtosTaskFunction entry = nullptr;
    void* argument = nullptr;
    // Guarded by the token mutex.
    bool in_blocking_call = false;
    bool terminate = false;  // end the thread at its next park point
};

}  // namespace rtos::port

namespace {

using rtos::port::TaskThread;
namespace core = rtos::core;

constexpr std::uint8_t kIdlePriority = 255;
constexpr std::uint8_t kTimerPriority = 0;
constexpr std::uint32_t kKernelTaskSlice = 10;
constexpr std::int64_t kThreadEndWaitMs = 2000;
constexpr std::uint32_t kIdleSleepLimitMs = 1000;

// Thrown at a park point to end the thread of a terminated task; caught in TaskMain only.
struct TaskExit {};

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

// Written once per kernel start-up; read by any thread (the front end reads the tick).
std::atomic<Kernel*> g_kernel_instance{nullptr};

Kernel* KernelOrNull() { return g_kernel_instance.load(std::memory_order_acquire); }

// The kernel, where the caller knows that it has been initialised.
Kernel& TheKernel() { return *KernelOrNull(); }

thread_local TaskThread* tls_task = nullptr;       // set on task threads
thread_local bool tls_holds_token = false;         // a task thread that holds the token
thread_local bool tls_in_interrupt = false;        // between EnterIRQ and ExitIRQ
thread_local bool tls_interrupt_has_token = false;
thread_local bool tls_scheduler = false;           // the scheduler thread
thread_local int tls_blocking_depth = 0;
thread_local bool tls_idle_task = false;           // the kernel's idle task
thread_local bool tls_timer_task = false;          // the kernel's software-timer task

[[noreturn]] void Fatal(const char* what) {
    std::fprintf(stderr, "\r\nRTOS: %s\r\n", what);
    VT_WIN32_Exit(VT_WIN32_EXIT_ERROR_RUNTIME);
}

bool KernelRunning() {
    Kernel* kernel = KernelOrNull();
    return kernel != nullptr && kernel->running.load();
}

bool CallerIsRunningTask() { return tls_task != nullptr && tls_holds_token; }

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

template <typename Object>
void CheckObject(const Object* object) {
    if (object == nullptr || object->deleted) {
        Fatal("use of a deleted kernel object");
    }
}

// The running task, or none for the start-up thread before the kernel runs.
RtosTaskControlBlock* Self() { return TheKernel().k.running; }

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

// Waits until this thread holds the token; unwinds when the task was terminated meanwhile.
void Park(TaskThread* self) {
    Token& token = TheKernel().token;
    std::unique_lock<std::mutex> lock(token.mutex);
    for (;;) {
        if (self->terminate) {
            lock.unlock();
            throw TaskExit{};
        }
        if (token.holder == Holder::kTask && token.task == self) {
            break;
        }
        lock.unlock();
        self->resume.Wait();
        lock.lock();
    }
    tls_holds_token = true;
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

// Lets a waiting interrupt in when the running task is at a switch point with the lock free.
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
bool AcquireTokenForInterrupt() {
    Kernel* const kernel = KernelOrNull();
    Token& token = kernel->token;
    std::unique_lock<std::mutex> lock(token.mutex);
    token.interrupt_waiting.store(true);
    token.interrupt_cv.wait(lock, [&] {
        return !kernel->running.load() ||
               (token.holder == Holder::kNone && kernel->kernel_lock.load() == 0);
    });
    token.interrupt_waiting.store(false);
    if (!kernel->running.load()) {
        return false;
    }
    token.holder = Holder::kInterrupt;
    return true;
}

// ---- Requests -----------------------------------------------------------------------------------

// Ends a kernel operation that may change which task runs; the caller holds the kernel lock.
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
    }
    RTOS_OSAL_WIN32_UnlockKernel_i();
    if (tls_task != nullptr) {
        ContinueAfterPass(tls_task);
        SwitchPoint();
    }
}

void UnlockAndSwitchPoint() {
    RTOS_OSAL_WIN32_UnlockKernel_i();
    SwitchPoint();
}

// ---- Task threads -------------------------------------------------------------------------------

// The task's function has returned: leave the lists at once and pass the token on.
void EndReturnedTask(TaskThread* self) {
    Kernel* const kernel = KernelOrNull();
    if (!tls_holds_token) {
        return;
    }
    if (KernelRunning()) {
        RTOS_OSAL_WIN32_LockKernel_i();
        self->task->thread_ended = 1;
        if (kernel->k.scheduler_lock == 0) {
            core::Schedule(kernel->k);
        }
        RTOS_OSAL_WIN32_UnlockKernel_i();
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
    }
}

// Tells every task thread to end, and waits a bounded time for each.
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
        if (!thread->thread.Join(kThreadEndWaitMs)) {
            thread->thread.Detach();
        }
    }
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

// Counts the running timers down once a tick, as a task that wakes every tick would, but sleeps
// until the next timer is due: the countdowns in between are made at once when it wakes (or when
// a task changes a timer), so every timer still fires on its own tick, and a kernel with running
// timers does not wake this task a thousand times a second for nothing.
void SoftwareTimerTask(void*) {
    Kernel& kernel = TheKernel();
    tls_timer_task = true;
    kernel.timers_counted_to = kernel.k.tick;
    while (kernel.scheduler_loop.load()) {
        CatchUpTimers(true);
        std::uint32_t silent = core::SilentCountdowns(kernel.k);
        std::uint32_t wait = silent == UINT32_MAX ? RTOS_WAIT_FOREVER : silent + 1;
        RTOS_OSAL_WIN32_WaitEvent(&kernel.timers_changed, wait);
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

// ---- Kernel life cycle ----------------------------------------------------------------------------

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

// ---- Tasks ------------------------------------------------------------------------------------------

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
    thread->task = task;
    thread->entry = entry;
    thread->argument = argument;
    if (!thread->thread.Start(name != nullptr ? name : "", stack_size, TaskMain, thread.get())) {
        RTOS_OSAL_WIN32_UnlockKernel_i();
        return 1;
    }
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
        target->base_priority = priority;
    }
    Request();
}

std::uint8_t RTOS_OSAL_WIN32_GetTaskPriority(RtosTaskControlBlock* task) {
    CheckTaskOperation();
    CheckTask(task);
    RtosTaskControlBlock* target = SelfOrCaller(task);
    std::uint8_t priority = target != nullptr ? static_cast<std::uint8_t>(target->base_priority) : 0;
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
    // The caller ends itself: pass the token on, then unwind this thread.
    if (kernel.k.scheduler_lock == 0) {
        core::Schedule(kernel.k);
    }
    RTOS_OSAL_WIN32_UnlockKernel_i();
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

// ---- Locks and interrupts ----------------------------------------------------------------------------

void RTOS_OSAL_WIN32_LockKernel_i() {
    if (KernelRunning() && !tls_in_interrupt) {
        TheKernel().kernel_lock.fetch_sub(1);
    }
}

void RTOS_OSAL_WIN32_UnlockKernel_i() {
    if (KernelRunning() && !tls_in_interrupt) {
        if (TheKernel().kernel_lock.fetch_add(1) + 1 > 0) {
            Fatal("kernel lock released more often than taken");
        }
    }
}

void RTOS_OSAL_WIN32_DisableScheduler_i() {
    RTOS_OSAL_WIN32_LockKernel_i();
    --TheKernel().k.scheduler_lock;
    RTOS_OSAL_WIN32_UnlockKernel_i();
}

void RTOS_OSAL_WIN32_EnableScheduler_i() {
    RTOS_OSAL_WIN32_LockKernel_i();
    if (TheKernel().k.scheduler_lock++ != -1) {
        RTOS_OSAL_WIN32_UnlockKernel_i();
    } else {
        Request();  // switching is enabled again
    }
}

namespace {

bool MayTakeLocks() {
    return KernelRunning() && !tls_in_interrupt &&
           (tls_scheduler || CallerIsRunningTask());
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
    Kernel* const kernel = KernelOrNull();
    if (kernel == nullptr) {
        return;
    }
    kernel->interrupt_section.Enter();
    tls_interrupt_has_token = KernelRunning() && AcquireTokenForInterrupt();
    tls_in_interrupt = true;
}

void RTOS_OSAL_WIN32_ExitIRQ() {
    if (KernelOrNull() == nullptr || !tls_in_interrupt) {
        return;
    }
    tls_in_interrupt = false;
    Kernel& kernel = TheKernel();
    if (tls_interrupt_has_token) {
        tls_interrupt_has_token = false;
        // The tick pass that follows every interrupt.
        if (kernel.running.load() && kernel.k.scheduler_lock == 0) {
            core::Schedule(kernel.k);
        }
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
    return kernel != nullptr ? static_cast<std::uint32_t>(kernel->tick_mirror.load()) : 0;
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

bool RTOS_OSAL_WIN32_IsKernelRunning_i() { return KernelRunning(); }

bool RTOS_OSAL_WIN32_PassesCallerCheck_i() {
    return !KernelRunning() || tls_in_interrupt || tls_scheduler || CallerIsRunningTask();
}

bool RTOS_OSAL_WIN32_IsInInterruptContext_i() { return tls_in_interrupt; }

bool RTOS_OSAL_WIN32_IsQuiescent_i() {
    Kernel* const kernel = KernelOrNull();
    if (!KernelRunning()) {
        return false;
    }
    std::lock_guard<std::mutex> lock(kernel->token.mutex);
    TaskThread* idle = kernel->idle_task.thread;
    return kernel->token.holder == Holder::kNone && idle != nullptr &&
           kernel->token.task == idle && idle->in_blocking_call;
}

// ---- Switch points and blocking calls ---------------------------------------------------------------

void RTOS_OSAL_WIN32_PreemptionPoint() { SwitchPoint(); }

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

void RTOS_OSAL_WIN32_LeaveBlockingCall_i() {
    Kernel* const kernel = KernelOrNull();
    if (tls_blocking_depth == 0 || --tls_blocking_depth > 0 || tls_task == nullptr) {
        return;
    }
    TaskThread* self = tls_task;
    {
        std::lock_guard<std::mutex> lock(kernel->token.mutex);
        if (!self->in_blocking_call) {
            return;  // the call began without the token (kernel not running)
        }
        self->in_blocking_call = false;
        Token& token = kernel->token;
        if (!self->terminate && token.holder == Holder::kNone && token.task == self) {
            token.holder = Holder::kTask;
            tls_holds_token = true;
            return;
        }
    }
    Park(self);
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
        while (kernel.tick_mirror.load() < target && kernel.running.load()) {
            if (target < kernel.earliest_sleep_end.load()) {
                kernel.earliest_sleep_end.store(target);
            }
            if (kernel.sleep_cv.wait_until(lock, limit) == std::cv_status::timeout) {
                break;
            }
        }
    });
}

// ---- Events ---------------------------------------------------------------------------------------------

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
    if (tls_in_interrupt) {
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

// ---- Mutexes ---------------------------------------------------------------------------------------------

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

// ---- Semaphores ----------------------------------------------------------------------------------------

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
    if (tls_in_interrupt) {
        ++semaphore->count;
        RTOS_OSAL_WIN32_SignalEvent(&semaphore->event, false);
        return;
    }
    RTOS_OSAL_WIN32_AcquireMutex(&semaphore->mutex);
    RTOS_OSAL_WIN32_LockKernel_i();
    ++semaphore->count;
    RTOS_OSAL_WIN32_UnlockKernel_i();
    RTOS_OSAL_WIN32_SignalEvent(&semaphore->event, false);
    RTOS_OSAL_WIN32_ReleaseMutex(&semaphore->mutex);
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

// ---- Mailboxes -------------------------------------------------------------------------------------------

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

bool RTOS_OSAL_WIN32_PutMailbox(RtosMailbox* mailbox, const void* message,
                                std::uint32_t timeout) {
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

bool RTOS_OSAL_WIN32_GetMailbox(RtosMailbox* mailbox, void* destination,
                                std::uint32_t timeout) {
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
    RTOS_OSAL_WIN32_LockKernel_i();
    while (RTOS_OSAL_WIN32_GetMailbox(mailbox, nullptr, 0)) {
    }
    UnlockAndSwitchPoint();
}

void RTOS_OSAL_WIN32_WaitMailbox(RtosMailbox* mailbox) {
    CheckTaskOperation();
    CheckObject(mailbox);
    RTOS_OSAL_WIN32_WaitSemaphore(&mailbox->messages, RTOS_WAIT_FOREVER);
    RTOS_OSAL_WIN32_SignalSemaphore(&mailbox->messages);
}

// ---- Timers -----------------------------------------------------------------------------------------------

void RTOS_OSAL_WIN32_CreateTimer(RtosTimer* timer, RtosTimerCallback callback,
                                 std::uint32_t period, void* context) {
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
        timer->ticks_left = timer->period + owed;
        timer->running = 1;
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
    timer->ticks_left = timer->period + owed;
    timer->running = 1;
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
