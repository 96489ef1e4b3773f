/*
 * Runs the desktop kernel-side task bodies and wraps kernel timers for the application.
 * APP_SWTimer_C creates a kernel timer on Start, with itself as the context. Its expiry function
 * re-arms the timer only while it is periodic and not stopped. The counting subclass uses its own
 * expiry function, which bumps a counter first. The APPLICATION body starts two such timers and
 * the companion task, then polls its stop event. It then shuts down in order: companion task,
 * events, timers, settings flush, image. The HIGHPRIO body only waits for its stop event.
 */
#include "app_rtos.h"

#include "app_confdata.h"
#include "app_eeprom.h"
#include "rtos_common.h"
#include "vt_application.h"

namespace RTOSWrapper {

template <typename Argument>
APP_SWTimer_C<Argument>::~APP_SWTimer_C() {
    // stopped_ is set to 0 only in StartKernelTimer, just before the create, and back to 1 only in
    // Stop, so a delete here always has a created kernel timer.
    if (!stopped_) {
        RTOS_OSAL_WIN32_DeleteTimer(&timer_);
    }
}

template <typename Argument>
void APP_SWTimer_C<Argument>::Start(Callback callback, std::uint32_t period_ms, Argument argument,
                                    bool periodic) {
    StartKernelTimer(&APP_SWTimer_C::OnExpiry, callback, period_ms, argument, periodic);
}

template <typename Argument>
void APP_SWTimer_C<Argument>::Stop() {
    if (!stopped_) {
        RTOS_OSAL_WIN32_DeleteTimer(&timer_);
    }
    stopped_ = 1;
}

template <typename Argument>
void APP_SWTimer_C<Argument>::SetPeriod(std::uint32_t period_ms) {
    RTOS_OSAL_WIN32_SetTimerPeriod(&timer_, period_ms);
}

template <typename Argument>
void APP_SWTimer_C<Argument>::StartKernelTimer(RtosTimerCallback on_expiry, Callback callback,
                                               std::uint32_t period_ms, Argument argument,
                                               bool periodic) {
    // A running timer is left as it is: a second Start changes neither the callback nor the
    // countdown.
    if (!stopped_) {
        return;
    }
    callback_ = callback;
    argument_ = argument;
    periodic_ = periodic ? 1 : 0;
    stopped_ = 0;
    // this comes back to on_expiry as self, so the object must outlive the kernel timer; Stop or
    // the destructor deletes it.
    RTOS_OSAL_WIN32_CreateTimer(&timer_, on_expiry, period_ms, this);  // a tick is 1 ms
    RTOS_OSAL_WIN32_StartTimer(&timer_);
}

// Runs on the software-timer task.
template <typename Argument>
void APP_SWTimer_C<Argument>::OnExpiry(void* self) {
    auto* timer = static_cast<APP_SWTimer_C*>(self);
    if (timer->callback_ != nullptr) {
        timer->callback_(timer->argument_);
    }
    // Re-armed after the callback, so a callback that calls Stop ends the series, because stopped_
    // is then 1.
    if (timer->periodic_ && !timer->stopped_) {
        RTOS_OSAL_WIN32_RestartTimer(&timer->timer_);
    }
}

template <typename Argument>
void APP_SWTimerCounting_C<Argument>::Start(Callback callback, std::uint32_t period_ms,
                                            Argument argument, bool periodic) {
    if (!this->stopped_) {
        return;
    }
    user_callback_ = callback;
    user_argument_ = argument;
    // The base stores a null callback and gets OnCountingExpiry as the expiry function; the user's
    // callback and argument live in this class.
    this->StartKernelTimer(&APP_SWTimerCounting_C::OnCountingExpiry, nullptr, period_ms, argument,
                           periodic);
}

template <typename Argument>
void APP_SWTimerCounting_C<Argument>::OnCountingExpiry(void* self) {
    auto* timer = static_cast<APP_SWTimerCounting_C*>(self);
    // Counted before the callback, so GetCount already includes this expiry while the callback
    // runs.
    ++timer->count_;
    if (timer->user_callback_ != nullptr) {
        timer->user_callback_(timer->user_argument_);
    }
    if (timer->periodic_ && !timer->stopped_) {
        RTOS_OSAL_WIN32_RestartTimer(&timer->timer_);
    }
}

// The member bodies exist only in this file, so these instantiations are what the header's extern
// declarations link against.
template class APP_SWTimer_C<int>;
template class APP_SWTimerCounting_C<int>;

}  // namespace RTOSWrapper

namespace {

constexpr std::uint32_t kHeapTimerPeriodMs = 40000;
constexpr std::uint32_t kCountingTimerPeriodMs = 20000;
// Waits in kernel ticks of 1 ms: the main and companion tasks check for a stop every 10 s and
// HIGHPRIO every 20 s. The companion gets 5 s to confirm it is done, and the settings flush gets 5
// s.
constexpr std::uint32_t kMainStopPollTicks = 10000;
constexpr std::uint32_t kHighPrioStopPollTicks = 20000;
constexpr std::uint32_t kOtherStopPollTicks = 10000;
constexpr std::uint32_t kOtherDoneWaitTicks = 5000;
constexpr std::uint32_t kStoreFlushTicks = 5000;
constexpr std::uint8_t kOtherTaskPriority = 21;
constexpr std::uint32_t kOtherTaskStack = 256;
constexpr std::uint32_t kOtherTaskSlice = 10;

RTOSWrapper::APP_SWTimerCounting_C<int> g_counting_timer;
// The running maximum of the expiry count, sampled once per stop poll.
std::uint32_t g_largest_count = 0;
RtosEvent g_other_stop_request;
RtosEvent g_other_done;
RtosTaskControlBlock g_other_task;

void DoNothingTimerCallback(int) {
    APP_MAIN_Finalize();
}

// The calling system task's stop event.
RtosEvent* OwnStopEvent() {
    // Matches the current TCB against the system task table from RTOS_COMMON_VANTOR up; a task
    // outside that range gets nullptr.
    RtosTaskControlBlock* self = RTOS_OSAL_WIN32_GetCurrentTCB();
    for (std::size_t index = RTOS_COMMON_VANTOR; index < RTOS_COMMON_SYSTEM_TASK_COUNT; ++index) {
        if (RTOS_COMMON_GetSystemTaskTCB(index) == self) {
            return RTOS_COMMON_GetSystemTaskEvent(index);
        }
    }
    return nullptr;
}

}  // namespace

void APP_RTOS_OtherTaskFunction(void*) {
    while (!RTOS_OSAL_WIN32_WaitEvent(&g_other_stop_request, kOtherStopPollTicks)) {
    }
    // Signalled before the task ends, so the main task's 5 s wait succeeds and it skips the forced
    // terminate.
    RTOS_OSAL_WIN32_SignalEvent(&g_other_done, false);
    RTOS_OSAL_WIN32_TerminateTask(nullptr);
}

void APP_RTOS_IdleHookFunction() {
    RTOS_OSAL_WIN32_BlockingSleep(1);
}

void APP_MAIN_RTOSIdleHookFunction() {
    APP_RTOS_IdleHookFunction();
}

void APP_MAIN_Finalize() {}

void APP_MAIN_Startup() {
    APP_MAIN_Finalize();
}

void APP_RTOS_PreInit() {
    APP_MAIN_Finalize();
}

void APP_MAIN_Graphics_UpdateNameText() {
    APP_MAIN_Finalize();
}

void APP_RTOS_MainTaskFunction() {
    auto* heap_timer = new RTOSWrapper::APP_SWTimer_C<int>();  // the application's one heap object
    // Owned by this function and deleted at shutdown; since it is never stopped, its destructor
    // deletes the kernel timer.
    heap_timer->Start(DoNothingTimerCallback, kHeapTimerPeriodMs, 0, true);
    if (g_counting_timer.IsStopped()) {
        g_counting_timer.Start(DoNothingTimerCallback, kCountingTimerPeriodMs, 0, true);
    }
    RTOS_OSAL_WIN32_CreateEvent(&g_other_stop_request);
    RTOS_OSAL_WIN32_CreateEvent(&g_other_done);
    RTOS_OSAL_WIN32_CreateTask(&g_other_task, "APP_RTOS_OtherTask", kOtherTaskPriority,
                               APP_RTOS_OtherTaskFunction, nullptr, kOtherTaskStack,
                               kOtherTaskSlice, nullptr);

    // With no stop event, the loop below runs once and the shutdown follows at once.
    RtosEvent* stop = OwnStopEvent();
    for (;;) {
        if (g_counting_timer.GetCount() > g_largest_count) {
            g_largest_count = g_counting_timer.GetCount();
        }
        if (stop == nullptr || RTOS_OSAL_WIN32_WaitEvent(stop, kMainStopPollTicks)) {
            break;
        }
    }
    if (stop != nullptr) {
        RTOS_OSAL_WIN32_SignalEvent(stop, true);
    }
    // The companion is asked to stop and given 5 s, then terminated otherwise. Only after that are
    // the events it waits on and signals deleted.
    RTOS_OSAL_WIN32_SignalEvent(&g_other_stop_request, false);
    if (!RTOS_OSAL_WIN32_WaitEvent(&g_other_done, kOtherDoneWaitTicks)) {
        RTOS_OSAL_WIN32_TerminateTask(&g_other_task);
    }
    RTOS_OSAL_WIN32_DeleteEvent(&g_other_stop_request);
    RTOS_OSAL_WIN32_DeleteEvent(&g_other_done);
    g_counting_timer.Stop();
    delete heap_timer;
    // A stop (or restart) keeps the settings changed last: the main loop and "ConfData_Task" still
    // run while this system task stops, so what is still unsaved is committed now.
    APP_CONFDATA_Flush(kStoreFlushTicks);
    // The store is closed now, so the image is given back: a restart starts the program again
    // (a child this process waits for, or the window program in its place) on the same image,
    // and the child can only take it once this process no longer holds its lock.
    APP_EEPROM_CloseImage();
}

void APP_RTOS_HighPrioTaskFunction() {
    RtosEvent* stop = OwnStopEvent();
    while (stop != nullptr && !RTOS_OSAL_WIN32_WaitEvent(stop, kHighPrioStopPollTicks)) {
    }
    if (stop != nullptr) {
        RTOS_OSAL_WIN32_SignalEvent(stop, true);
    }
}
