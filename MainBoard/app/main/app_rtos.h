// The application's kernel-task side: the bodies of the system tasks "APPLICATION" and
// "HIGHPRIO" with the companion task "APP_RTOS_OtherTask", the idle hook, and the software timer
// classes on kernel timers. (The entry points the runtime calls are declared in vt_application.h.)
#pragma once

#include <cstdint>

#include "rtos_osal_win32.h"

// The idle hook under its second exported name (one body with APP_RTOS_IdleHookFunction).
void APP_MAIN_RTOSIdleHookFunction();
// Body of the companion task "APP_RTOS_OtherTask" that "APPLICATION" creates: waits for its stop
// request in steps of 10 s, then signals that it is done and ends itself.
void APP_RTOS_OtherTaskFunction(void* argument);
// Nothing to do on the desktop; one shared empty body.
void APP_MAIN_Finalize();
void APP_MAIN_Startup();
void APP_RTOS_PreInit();
void APP_MAIN_Graphics_UpdateNameText();

namespace RTOSWrapper {

// A software timer on a kernel timer: the callback runs on the software-timer task (priority 0)
// after period_ms, and again every period_ms when periodic.
template <typename Argument>
class APP_SWTimer_C {
  public:
    using Callback = void (*)(Argument argument);

    APP_SWTimer_C() = default;
    virtual ~APP_SWTimer_C();
    APP_SWTimer_C(const APP_SWTimer_C&) = delete;
    APP_SWTimer_C& operator=(const APP_SWTimer_C&) = delete;

    // Does nothing unless the timer is stopped. Task context.
    virtual void Start(Callback callback, std::uint32_t period_ms, Argument argument,
                       bool periodic);
    // Deletes the kernel timer and marks the timer stopped.
    virtual void Stop();
    // Changes the period; a running countdown keeps its ticks left.
    virtual void SetPeriod(std::uint32_t period_ms);
    bool IsStopped() const { return stopped_ != 0; }

  protected:
    // Starts the kernel timer with the given expiry function.
    void StartKernelTimer(RtosTimerCallback on_expiry, Callback callback, std::uint32_t period_ms,
                          Argument argument, bool periodic);
    static void OnExpiry(void* self);

    RtosTimer timer_{};
    std::uint8_t stopped_ = 1;
    std::uint8_t periodic_ = 0;
    Callback callback_ = nullptr;
    Argument argument_{};
};

// A software timer that counts its expiries before it calls the user callback.
template <typename Argument>
class APP_SWTimerCounting_C : public APP_SWTimer_C<Argument> {
  public:
    using Callback = typename APP_SWTimer_C<Argument>::Callback;

    void Start(Callback callback, std::uint32_t period_ms, Argument argument,
               bool periodic) override;
    virtual std::uint32_t GetCount() const { return count_; }

  private:
    static void OnCountingExpiry(void* self);

    std::uint32_t count_ = 0;
    Callback user_callback_ = nullptr;
    Argument user_argument_{};
};

extern template class APP_SWTimer_C<int>;
extern template class APP_SWTimerCounting_C<int>;

}  // namespace RTOSWrapper
