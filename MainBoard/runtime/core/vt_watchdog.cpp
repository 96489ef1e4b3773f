#include "vt_watchdog.h"

#include "rtos_osal_win32.h"
#include "vt_main.h"
#include "vt_system.h"
#include "vt_win32_interrupt.h"
#include "vt_win32_section.h"

namespace {

// Guarded by the global critical section. (A lock of its own would deadlock: the task that sets
// the time-out holds it with only task switching held, and the expiry takes it in interrupt
// context while that task cannot run.)
std::uint32_t g_slot = 0;
std::uint32_t g_timeout_ms = 0;

bool MayHoldTaskSwitching() {
    return RTOS_OSAL_WIN32_IsKernelRunning_i() && RTOS_OSAL_WIN32_PassesCallerCheck_i() &&
           !RTOS_OSAL_WIN32_IsInInterruptContext_i();
}

}  // namespace

void VT_WATCHDOG_Initialize() {}

void VT_WATCHDOG_SetTimeout(std::uint32_t timeout_ms) {
    bool switching_held = MayHoldTaskSwitching();
    if (switching_held) {
        RTOS_OSAL_WIN32_DisableScheduler_i();
    }
    {
        vantor::GlobalCriticalSection lock;
        if (g_slot != 0) {
            VT_WIN32_INTERRUPT_Stop(g_slot);
            g_slot = 0;
        }
        g_timeout_ms = timeout_ms;
        VT_WIN32_INTERRUPT_Start(&g_slot, timeout_ms, VT_WATCHDOG_OnExpiry, false, "VT_Watchdog");
    }
    if (switching_held) {
        RTOS_OSAL_WIN32_EnableScheduler_i();
    }
}

bool VT_WATCHDOG_TimerReload() {
    vantor::GlobalCriticalSection lock;
    if (g_slot == 0) {
        return false;
    }
    VT_WIN32_INTERRUPT_Restart(g_slot);
    return true;
}

void VT_WATCHDOG_OnExpiry(std::uint32_t) {
    {
        vantor::GlobalCriticalSection lock;
        g_slot = 0;  // the interrupt module frees the one-shot slot
    }
    VT_MAIN_Restart(VT_SYSTEM_WATCHDOG);
}
