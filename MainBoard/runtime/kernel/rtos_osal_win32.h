// The kernel layer: pre-emptive priority scheduling of firmware tasks that run as desktop threads,
// and the kernel objects (events, recursive mutexes with priority inheritance, semaphores,
// mailboxes, software timers).
//
// Priorities: a lower number is more urgent (0..255). Tasks of equal priority share by time slice.
// Times are kernel ticks of 1 ms; RTOS_WAIT_FOREVER waits without limit, 0 does not wait.
// All records are owned by the caller (static storage) and initialised in place.
//
// Calling rules once the kernel runs: the caller must be the running task, the scheduler or an
// interrupt handler; anything else ends the process with VT_WIN32_EXIT_ERROR_RUNTIME (-4), as does
// a task operation from interrupt context, the use of a terminated task or a deleted object.
// DisableScheduler/EnableScheduler/DisableIRQ/EnableIRQ silently do nothing for other callers.
// A call that would switch tasks while the calling task holds the kernel lock (DisableIRQ, also
// through the global critical section or the console locks) ends the process the same way: no
// interrupt could enter until that task ran again.
// In interrupt context only SignalEvent, SignalSemaphore and GetValueSemaphore may be called.
// Before StartKernel these checks are skipped, so tasks and objects can be set up by the start-up
// thread.
#pragma once

#include <cstdint>
#include <exception>
#include <mutex>
#include <type_traits>

namespace rtos::port {
struct TaskThread;
}

struct RtosTaskControlBlock;
struct RtosMutex;

inline constexpr std::uint32_t RTOS_WAIT_FOREVER = 0xFFFFFFFFu;

using RtosTaskFunction = void (*)(void* argument);
using RtosHookFunction = void (*)();
using RtosTimerCallback = void (*)(void* context);

struct RtosEvent {
    RtosTaskControlBlock* waiters;  // sorted by effective priority, linked through next_waiter
    std::uint8_t signalled;         // set by a signal that found no waiter
    RtosEvent* next;                // kernel's list of registered events
    std::uint8_t deleted;
};

struct RtosMutex {
    RtosTaskControlBlock* waiters;
    RtosTaskControlBlock* owner;  // none when free or taken before the kernel ran
    std::uint32_t count;          // recursion depth, 0 when free
    RtosMutex* next;
    std::uint8_t deleted;
    RtosMutex* next_owned;  // the owner's list of the mutexes it holds
};

struct RtosSemaphore {
    std::uint32_t count;
    RtosEvent event;  // signalled once per released unit
    RtosMutex mutex;  // guards count between tasks
    RtosSemaphore* next;
    std::uint8_t deleted;
};

struct RtosMailbox {
    std::uint8_t message_size;
    std::uint16_t depth;
    std::uint8_t* buffer;  // caller's, depth x message_size bytes
    std::uint16_t read_index;
    std::uint16_t count;
    RtosMutex mutex;
    RtosSemaphore messages;
    RtosSemaphore free_slots;
    std::uint8_t deleted;
};

struct RtosTimer {
    RtosTimer* next;
    RtosTimerCallback callback;
    void* context;
    std::uint32_t ticks_left;
    std::uint32_t period;
    std::uint8_t deleted;
    std::uint8_t running;
};

struct RtosTaskControlBlock {
    rtos::port::TaskThread* thread;  // cleared when another task terminates this one
    char name[128];
    RtosTaskControlBlock* next;         // running, ready or delayed list
    RtosTaskControlBlock* next_waiter;  // waiter list of the awaited event or mutex
    std::uint32_t base_priority;
    std::uint32_t effective_priority;  // base lowered by priority inheritance
    std::uint64_t slice_end;
    std::uint32_t time_slice;
    RtosMutex* awaited_mutex;
    RtosEvent* awaited_event;
    RtosMutex* owned;  // the mutexes it holds, linked through next_owned
    std::uint8_t timed_wait;
    std::uint64_t wake_tick;
    std::uint8_t timed_out;
    std::uint32_t suspend_count;
    RtosEvent delay_event;
    std::uint8_t terminated;
    std::uint8_t thread_ended;  // the task's function has returned (set by the thread port)
};

// ---- Kernel life cycle (start-up thread) ----------------------------------------------------

// Creates the kernel state; tasks and objects may be created afterwards. Returns false.
bool RTOS_OSAL_WIN32_InitializeKernel();
// Creates the idle and software-timer tasks, starts scheduling and blocks until the kernel has
// been stopped and every task thread has ended. Returns false.
bool RTOS_OSAL_WIN32_StartKernel();
// Stops scheduling so that StartKernel returns. Called by a task (the supervisor).
void RTOS_OSAL_WIN32_StopKernel();

// ---- Tasks -----------------------------------------------------------------------------------

// Creates a task in the ready list. stack and stack_size are the firmware's stack area, which the
// desktop does not use. Returns 0 when created, 1 when the thread could not be created or when
// priority 0 (the software-timer task's) is asked for while the kernel runs. A more urgent new
// task runs before this returns to a task caller.
std::uint32_t RTOS_OSAL_WIN32_CreateTask(RtosTaskControlBlock* task, const char* name,
                                         std::uint8_t priority, RtosTaskFunction entry, void* stack,
                                         std::uint32_t stack_size, std::uint32_t time_slice,
                                         void* argument);
RtosTaskControlBlock* RTOS_OSAL_WIN32_GetCurrentTCB();
// task none means the caller.
void RTOS_OSAL_WIN32_SetTaskPriority(RtosTaskControlBlock* task, std::uint8_t priority);
std::uint8_t RTOS_OSAL_WIN32_GetTaskPriority(RtosTaskControlBlock* task);
void RTOS_OSAL_WIN32_SuspendTask(RtosTaskControlBlock* task);
void RTOS_OSAL_WIN32_ResumeTask(RtosTaskControlBlock* task);
void RTOS_OSAL_WIN32_Yield();
// Waits on the caller's delay event: true when it was signalled, false after the delay. 0 returns
// false at once; a delay of n wakes at the first pass whose tick is the call's tick + n or later.
bool RTOS_OSAL_WIN32_Delay(std::uint32_t ticks);
// Ends a task (none: the caller, which then does not return from this call). The mutexes the task
// owns pass to their first waiters; a caller that ends itself first releases the kernel-lock and
// scheduler-lock levels it holds (guards that unwind on its thread then have nothing to give
// back). A terminated task's thread unwinds at its park point or when its blocking call returns.
void RTOS_OSAL_WIN32_TerminateTask(RtosTaskControlBlock* task);
// True while the task is running, ready or waiting (true for none).
bool RTOS_OSAL_WIN32_IsRunning(RtosTaskControlBlock* task);

// ---- Locks and interrupts ---------------------------------------------------------------------

void RTOS_OSAL_WIN32_DisableScheduler();
void RTOS_OSAL_WIN32_EnableScheduler();
// The kernel lock, the global interrupt lock of task code (nested).
void RTOS_OSAL_WIN32_DisableIRQ();
void RTOS_OSAL_WIN32_EnableIRQ();
// Bracket a simulated interrupt handler on an interrupt thread. Entry waits until the running
// task is at a switch point with the kernel lock free; every exit is followed by a scheduling pass.
void RTOS_OSAL_WIN32_EnterIRQ();
void RTOS_OSAL_WIN32_ExitIRQ();
// EnterIRQ that tells whether the handler may run: false when the kernel stopped or the process
// began to exit while the interrupt waited for the token (or while task threads are still
// ending); then interrupt context was not entered and ExitIRQ does nothing.
bool RTOS_OSAL_WIN32_EnterIRQ_i();
// The 1 ms kernel tick: raises the tick (only while the kernel runs), then calls the tick hook.
// Interrupt context.
void RTOS_OSAL_WIN32_OSTickHandler();
// Low 32 bits of the kernel tick, ticks held back by the tick's source counted in. Any thread.
std::uint32_t RTOS_OSAL_WIN32_OSGetTickValue();
// Installs the tick hook once: 0, or -1 when one is installed already (the first is kept).
std::int32_t RTOS_OSAL_WIN32_SetTickHook(RtosHookFunction hook);
// Installs or replaces the function the idle task calls again and again.
void RTOS_OSAL_WIN32_SetIdleHook(RtosHookFunction hook);

// ---- Tickless idle: the tick's source may hold ticks back while nothing is due -----------------

// Ticks until the kernel has work, asked by the tick's handler right after a tick or inside the
// kernel-idle hook: 1 unless the kernel runs, the caller is in interrupt context or in the
// kernel-idle hook, and the idle task runs with no task ready;
// then the ticks until the first timed wait falls due (task delays, timed waits, and through the
// software-timer task's wait the next kernel timer), 0 when one is due at this tick's pass,
// UINT32_MAX when none runs. Interrupt context.
std::uint32_t RTOS_OSAL_WIN32_TicksUntilDue_i();
// Installs the function called when the kernel goes idle: by the task whose kernel call made the
// idle task the running task (it blocked or waits), with the run token and the kernel lock, just
// before it hands the token over; and at the exit of an interrupt whose pass leaves the idle task
// running with no task ready, in interrupt context with the token, after that pass (the tick's
// own interrupt included). The tick's source plans a hold of ticks there;
// RTOS_OSAL_WIN32_TicksUntilDue_i answers inside the hook. None: removes it. Process-wide.
// Start-up thread.
void RTOS_OSAL_WIN32_SetKernelIdleHook(RtosHookFunction hook);
// Installs the function every interrupt runs first, in interrupt context with the run token,
// before its handler (none: removes it). The tick's source delivers there the ticks it holds back,
// so no handler and no task it wakes sees a stale tick. Process-wide. Start-up thread.
void RTOS_OSAL_WIN32_SetInterruptEntryHook(RtosHookFunction hook);
// Tells tick readers about ticks held back: given the ticks delivered, returns the tick to report
// (never less). Process-wide; none: the ticks delivered. Start-up thread.
using RtosTickReader = std::uint64_t (*)(std::uint64_t delivered);
void RTOS_OSAL_WIN32_SetTickReader(RtosTickReader reader);
// The ticks delivered so far, without those held back. Any thread.
std::uint64_t RTOS_OSAL_WIN32_GetDeliveredTick_i();

// ---- Events, mutexes, semaphores, mailboxes, timers -----------------------------------------

void RTOS_OSAL_WIN32_CreateEvent(RtosEvent* event);
void RTOS_OSAL_WIN32_DeleteEvent(RtosEvent* event);
// Readies the first waiter (all with broadcast); without waiters the event stays signalled.
void RTOS_OSAL_WIN32_SignalEvent(RtosEvent* event, bool broadcast);
// True when signalled; false on time-out, or at once when not signalled and timeout is 0.
bool RTOS_OSAL_WIN32_WaitEvent(RtosEvent* event, std::uint32_t timeout);

void RTOS_OSAL_WIN32_CreateMutex(RtosMutex* mutex);
void RTOS_OSAL_WIN32_DeleteMutex(RtosMutex* mutex);
// Waits without time-out; returns the recursion count after the call.
std::uint32_t RTOS_OSAL_WIN32_AcquireMutex(RtosMutex* mutex);
// Releasing a mutex the caller does not own, or a free one, changes nothing.
void RTOS_OSAL_WIN32_ReleaseMutex(RtosMutex* mutex);
// Try-acquire: true when taken (or taken again by its owner).
bool RTOS_OSAL_WIN32_RequestMutex(RtosMutex* mutex);
// True when the mutex is free.
bool RTOS_OSAL_WIN32_GetMutexValue(RtosMutex* mutex);

void RTOS_OSAL_WIN32_CreateSemaphore(RtosSemaphore* semaphore, std::uint32_t initial_count);
void RTOS_OSAL_WIN32_DeleteSemaphore(RtosSemaphore* semaphore);
void RTOS_OSAL_WIN32_SignalSemaphore(RtosSemaphore* semaphore);
// True when a unit was taken. A caller that loses a unit to a competitor waits the whole time-out
// again.
bool RTOS_OSAL_WIN32_WaitSemaphore(RtosSemaphore* semaphore, std::uint32_t timeout);
std::uint32_t RTOS_OSAL_WIN32_GetValueSemaphore(RtosSemaphore* semaphore);

// buffer holds depth x message_size bytes and stays the caller's.
void RTOS_OSAL_WIN32_CreateMailbox(RtosMailbox* mailbox, std::uint8_t message_size,
                                   std::uint16_t depth, void* buffer);
void RTOS_OSAL_WIN32_DeleteMailbox(RtosMailbox* mailbox);
// Copies message_size bytes in; false on time-out (mailbox unchanged).
bool RTOS_OSAL_WIN32_PutMailbox(RtosMailbox* mailbox, const void* message, std::uint32_t timeout);
// Takes the oldest message into destination (none: discard it); false on time-out.
bool RTOS_OSAL_WIN32_GetMailbox(RtosMailbox* mailbox, void* destination, std::uint32_t timeout);
void RTOS_OSAL_WIN32_ClearMailbox(RtosMailbox* mailbox);
// Returns when a message is held, without taking it.
void RTOS_OSAL_WIN32_WaitMailbox(RtosMailbox* mailbox);

// One-shot timers counted down by the software-timer task (priority 0): started with period n,
// the callback runs on the (n + 1)-th countdown. Callbacks that want a period restart their timer.
void RTOS_OSAL_WIN32_CreateTimer(RtosTimer* timer, RtosTimerCallback callback, std::uint32_t period,
                                 void* context);
// Loads the period and starts, only when not running.
void RTOS_OSAL_WIN32_StartTimer(RtosTimer* timer);
// Loads the period and starts, always.
void RTOS_OSAL_WIN32_RestartTimer(RtosTimer* timer);
// Changes only the period; a running countdown keeps its ticks left.
void RTOS_OSAL_WIN32_SetTimerPeriod(RtosTimer* timer, std::uint32_t period);
std::uint32_t RTOS_OSAL_WIN32_GetTimerValue(RtosTimer* timer);
void RTOS_OSAL_WIN32_DeleteTimer(RtosTimer* timer);

// ---- Internal entry points used by other runtime modules --------------------------------------

void RTOS_OSAL_WIN32_LockKernel_i();
void RTOS_OSAL_WIN32_UnlockKernel_i();
void RTOS_OSAL_WIN32_DisableScheduler_i();
void RTOS_OSAL_WIN32_EnableScheduler_i();
// Inserts into an object's waiter list by effective priority, behind equals.
void RTOS_OSAL_WIN32_InsertWaiterByPriority(RtosTaskControlBlock** waiters,
                                            RtosTaskControlBlock* task);

// True between StartKernel and StopKernel.
bool RTOS_OSAL_WIN32_IsKernelRunning_i();
// True when the caller is the running task, the scheduler or an interrupt handler.
bool RTOS_OSAL_WIN32_PassesCallerCheck_i();
// True on the thread that is handling a simulated interrupt.
bool RTOS_OSAL_WIN32_IsInInterruptContext_i();
// Test back door: true while the kernel runs, the idle task is the running task and it waits in a
// blocking call, so every other task waits too. Any thread.
bool RTOS_OSAL_WIN32_IsQuiescent_i();
// Task switches since the kernel was initialised (the running task changed to another task,
// the idle task included). Any thread; exact only while the kernel is quiescent or stopped.
std::uint64_t RTOS_OSAL_WIN32_GetTaskSwitchCount_i();
// Test back door: the tick of the countdown the software-timer task makes, so a timer callback
// can tell the tick it fires for even when a later tick has come in meanwhile. Software-timer
// task.
std::uint64_t RTOS_OSAL_WIN32_GetTimerCountdownTick_i();

// ---- Switch points and blocking calls ----------------------------------------------------------
//
// Task threads never run at the same time: one run token passes between the running task, the
// scheduler pass and interrupt handlers. An interrupt or a pre-emption takes effect at the running
// task's next switch point: every kernel call, EnableIRQ reaching 0, EnableScheduler, and the
// calls below. A task must not block in the platform while it holds the token; it wraps such
// calls (sleeps, file and socket I/O) in RTOS_OSAL_WIN32_BlockingCall.

// A switch point for long loops without kernel calls. Any thread (no effect outside tasks).
void RTOS_OSAL_WIN32_PreemptionPoint();
// Gives up the run token while a blocking platform call runs, and takes it back afterwards
// (waiting when another task or an interrupt runs meanwhile). No effect outside tasks.
void RTOS_OSAL_WIN32_EnterBlockingCall_i();
// Takes the token back; a task terminated meanwhile unwinds from here (throws).
void RTOS_OSAL_WIN32_LeaveBlockingCall_i();
// The same while an exception unwinds through the blocking call: never throws; a terminated task
// goes on unwinding without the token.
void RTOS_OSAL_WIN32_LeaveBlockingCallUnwinding_i();
// For VT_WIN32_Exit: the caller gives up the run token for good (when it holds it) with every
// kernel-lock level it holds, and the kernel is marked as exiting, so that every interrupt that
// waits for the token gives up (blocking sleeps then end on the wall clock). Any thread.
void RTOS_OSAL_WIN32_GiveUpTokenForExit_i();
// Sleeps ms milliseconds as a blocking call. Any thread.
void RTOS_OSAL_WIN32_BlockingSleep(std::uint32_t ms);

namespace rtos::port {

// Scope of one blocking call: the token is taken back however the call ends. Leaving normally
// may unwind a task that was terminated meanwhile; leaving by an exception never throws again.
class BlockingCallScope {
  public:
    BlockingCallScope() : exceptions_(std::uncaught_exceptions()) {
        RTOS_OSAL_WIN32_EnterBlockingCall_i();
    }
    ~BlockingCallScope() noexcept(false) {
        if (std::uncaught_exceptions() > exceptions_) {
            RTOS_OSAL_WIN32_LeaveBlockingCallUnwinding_i();
        } else {
            RTOS_OSAL_WIN32_LeaveBlockingCall_i();
        }
    }
    BlockingCallScope(const BlockingCallScope&) = delete;
    BlockingCallScope& operator=(const BlockingCallScope&) = delete;

  private:
    int exceptions_;
};

}  // namespace rtos::port

// Runs function as a blocking call and returns its result. Exception-safe.
template <typename Function>
decltype(auto) RTOS_OSAL_WIN32_BlockingCall(Function&& function) {
    rtos::port::BlockingCallScope scope;
    return function();
}

// Takes a platform lock as a blocking call: acquire() waits for it, release() gives it back. A task
// terminated while it waits gives the lock back before its thread unwinds, so a lock never stays
// owned by an ended task.
template <typename Acquire, typename Release>
void RTOS_OSAL_WIN32_BlockingAcquire(Acquire&& acquire, Release&& release) {
    bool acquired = false;
    try {
        RTOS_OSAL_WIN32_BlockingCall([&] {
            acquire();
            acquired = true;
        });
    } catch (...) {
        if (acquired) {
            release();
        }
        throw;
    }
}

// A platform lock that tasks share with threads outside the kernel (the front end's thread). A
// task that finds it taken waits through RTOS_OSAL_WIN32_BlockingAcquire, so the tick, the
// interrupts and the other tasks go on while the other thread holds it; any other caller (a
// thread outside the kernel, an interrupt handler, the start-up before the kernel runs) waits
// plainly. A thread outside the kernel must not wait on the kernel while it holds it. Not
// recursive; a Lockable for std::lock_guard and std::unique_lock. Any thread.
class RtosPlatformMutex {
  public:
    void lock() {
        if (mutex_.try_lock()) {
            return;
        }
        RTOS_OSAL_WIN32_BlockingAcquire([this] { mutex_.lock(); }, [this] { mutex_.unlock(); });
    }
    bool try_lock() { return mutex_.try_lock(); }
    void unlock() { mutex_.unlock(); }

  private:
    std::mutex mutex_;
};
