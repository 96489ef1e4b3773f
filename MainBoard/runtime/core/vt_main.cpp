#include "vt_main.h"

#include <atomic>

#include "plat_clock.h"
#include "plat_time.h"
#include "rtos_common.h"
#include "rtos_osal_win32.h"
#include "vt_access.h"
#include "vt_adc.h"
#include "vt_application.h"
#include "vt_device.h"
#include "vt_eeprom.h"
#include "vt_filesystem.h"
#include "vt_gpio.h"
#include "vt_nvram.h"
#include "vt_os.h"
#include "vt_pwm.h"
#include "vt_subscription.h"
#include "vt_system.h"
#include "vt_timer.h"
#include "vt_uart.h"
#include "vt_win32_section.h"

namespace {

constexpr std::uint32_t kInitialSettleMs = 100;
constexpr std::int32_t kPauseTicks = 10;

// Set by tasks, interrupt handlers and the console's close event, which may come before the
// global critical section exists (interrupt handling is enabled only after the library's
// start-up), so the word itself is atomic.
std::atomic<std::int32_t> g_restart_code{0};
// Set once the modules exist: an exit finalises them, which must not meet their set-up.
std::atomic<bool> g_modules_ready{false};

bool RestartRequested() {
    return g_restart_code.load() != 0;
}

}  // namespace

void VT_MAIN_Initialize() {
    VT_SUBSCRIPTION_Initialize();
    VT_ACCESS_Initialize();
    VT_ADC_Initialize();
    VT_PWM_Initialize();
    VT_NVRAM_Initialize();
    VT_EEPROM_Initialize();
    VT_FileSystem_Initialize();
    plat::LoadTimeZone();
    VT_UART_Initialize();
    VT_DEVICE_Initialize();  // clears the channels; creates "VT_Device" once per process
    VT_GPIO_Initialize();
    g_modules_ready.store(true);
    RTOS_OSAL_WIN32_BlockingSleep(kInitialSettleMs);
}

bool VT_MAIN_ModulesReady() {
    return g_modules_ready.load();
}

std::int32_t VT_MAIN_Run() {
    {
        // No interrupt and no tick is handled while the application starts.
        vantor::GlobalCriticalSection lock;
        APP_MAIN_Initialize();
    }
    RTOS_COMMON_LockVantorAPI_Function();
    bool api_locked = true;
    bool stopped = false;
    for (std::uint32_t pass = 1; !RestartRequested(); ++pass) {
        {
            vantor::NonThreadSafeSection section;
            VT_OS_TaskReschedule();
        }
        if (RestartRequested()) {
            break;
        }
        {
            vantor::NonThreadSafeSection section;
            VT_TIMER_ExecuteCallbackOnTimeout();
        }
        if (RestartRequested()) {
            break;
        }
        if (RTOS_COMMON_ShutdownSignaled(0)) {
            stopped = true;
            break;
        }
        if (pass % 2 == 0) {
            RTOS_COMMON_UnlockVantorAPI_Function();
            api_locked = false;
            if (RTOS_COMMON_ShutdownSignaled(kPauseTicks)) {
                stopped = true;
                break;
            }
            RTOS_COMMON_LockVantorAPI_Function();
            api_locked = true;
        }
    }
    if (api_locked) {
        RTOS_COMMON_UnlockVantorAPI_Function();
    }
    std::int32_t code = VT_MAIN_GetRestartRequest_i();
    if (!stopped && !RTOS_COMMON_ShutdownSignaled(0)) {
        RTOS_COMMON_RequestShutdown(code);
    }
    return code;
}

// An exit, asked for by the console's close, stays: a reset check or a watchdog that fires while
// the system starts or stops (the supply counts as gone while the values are down) must not turn
// it into a restart, which would start the program again and leave the close undone.
void VT_MAIN_Restart(std::int32_t code) {
    std::int32_t current = g_restart_code.load();
    while ((code == 0 || current != VT_SYSTEM_EXIT) &&
           !g_restart_code.compare_exchange_weak(current, code)) {
    }
}

std::int32_t VT_MAIN_GetRestartRequest_i() {
    return g_restart_code.load();
}

void VT_MAIN_Shutdown() {
    VT_FileSystem_InstallVolumeReadSectorsCallback(nullptr);
    VT_FileSystem_InstallVolumeWriteSectorsCallback(nullptr);
}

void VT_FileSystem_Shutdown() {
    VT_MAIN_Shutdown();
}

void VT_MAIN_DoNothingFunction() {}

void VT_OS_Initialize() {
    VT_MAIN_DoNothingFunction();
}

void VT_PORT_Initialize() {
    VT_MAIN_DoNothingFunction();
}
