/*
 * Shows the startup screen and waits for the board check, taking its outcome either from a check
 * event or by polling the check state on each tick. A confirmed check marks startup done, waits a
 * fixed time and resets all channels. A mismatch queues the service info screen, and the channels
 * start only when that screen is backed out of. g_result lets one outcome act per Init, while
 * g_service_info_open ties the later EVT_BACK to the mismatch path.
 */
#include "ui_screen_startup.h"

#include "app_board.h"
#include "app_channel.h"
#include "app_channel_machine.h"
#include "app_queue.h"
#include "gui_dynamic_text.h"
#include "gui_softkey.h"
#include "rtos_osal_win32.h"
#include "ui_codes.h"
#include "ui_db_variables.h"

namespace {

constexpr std::uint32_t kLayoutStartup = 3326;
constexpr std::uint16_t kVarStartupHidden = 569;
constexpr std::uint16_t kVarStartupState = 176;
constexpr std::uint8_t kStartupState = 5;
constexpr std::uint8_t kHidden = 255;

// kNone until the first outcome; any outcome arriving after that is ignored.
enum class CheckResult : std::uint8_t { kNone, kConfirmed, kMismatch };

CheckResult g_result = CheckResult::kNone;
bool g_service_info_open = false;
// When set, replaces SleepOnTheTick as the wait before the channels start.
StartupDelayFn g_delay = nullptr;

// The wait before the channels start. The UI step holds the display lock here, so the wait takes
// no runtime lock (the runtime's busy delay reads the system time under the global critical
// section, which other code takes before the display lock): the task sleeps on the kernel tick.
void SleepOnTheTick(std::uint32_t ms) {
    RTOS_OSAL_WIN32_BlockingSleep(ms);
}

// Startup is marked done before the wait and the channels are reset after it. This runs inside the
// UI step, so the step blocks for UI_STARTUP_WAIT_MS.
void StartChannels() {
    APP_CHANNEL_SetStartupDone(1);
    (g_delay != nullptr ? g_delay : SleepOnTheTick)(UI_STARTUP_WAIT_MS);
    APP_CHANNEL_ResetAll();
}

void OnConfirmed() {
    if (g_result != CheckResult::kNone) {
        return;
    }
    g_result = CheckResult::kConfirmed;
    StartChannels();
}

// The result is recorded only once the queue accepts the open request.
void OnMismatch() {
    if (g_result != CheckResult::kNone) {
        return;
    }
    // A full ring keeps the result open: the next tick tries again.
    if (APP_QUEUE_TryPut(&GuiEventQueue, {EVT_OPEN_SCREEN, SCREEN_SERVICE_INFO, 0, 0}) == 1) {
        g_result = CheckResult::kMismatch;
        g_service_info_open = true;
    }
}

}  // namespace

ScreenWidget* UI_ScreenStartup_Build(ScreenWidget* opener, std::uint32_t /*argument*/) {
    ScreenWidget* screen =
        GUI_CreateScreen(SCREEN_STARTUP, kLayoutStartup, UI_ScreenStartup_HandleEvent, opener, 0,
                         UI_ScreenStartup_Init, nullptr);
    GUI_SetByteVariable(kVarStartupHidden, kHidden);
    const AppEvent refresh{EVT_REFRESH, 0, 0, 0};
    GUI_Broadcast(&screen->header, &refresh);
    return screen;
}

// Resets the result and the flag, so opening the screen again runs the check again.
std::uint32_t UI_ScreenStartup_Init(ScreenWidget* screen) {
    screen->window[0] = GUI_FULL_WINDOW_TOP_LEFT;
    screen->window[1] = GUI_FULL_WINDOW_BOTTOM_RIGHT;
    GUI_CopyText16(UiVar_software_version, std::size(UiVar_software_version), UI_SOFTWARE_VERSION);
    GUI_SetByteVariable(kVarStartupState, kStartupState);
    g_result = CheckResult::kNone;
    g_service_info_open = false;
    return 1;
}

std::uint32_t UI_ScreenStartup_HandleEvent(WidgetHeader* screen, const AppEvent* event) {
    switch (event->code) {
        case BOARD_CHECK_OK:
            OnConfirmed();
            break;
        case BOARD_CHECK_MISMATCH:
            OnMismatch();
            break;
        // While no result is set, each tick polls the board check state; BOARD_CHECK_ACCEPT_TEXT_A
        // takes the mismatch path like a failure.
        case EVT_TICK:
            if (g_result == CheckResult::kNone) {
                const std::uint8_t state = APP_BOARD_GetCheckState();
                if (state == BOARD_CHECK_CONFIRMED) {
                    OnConfirmed();
                } else if (state == BOARD_CHECK_FAILED || state == BOARD_CHECK_ACCEPT_TEXT_A) {
                    OnMismatch();
                }
            }
            break;
        // Coming back from sensor identification marks startup done and opens the home screen.
        // Coming back from service info redraws this screen before the blocking start of the
        // channels.
        case EVT_BACK:
            if (event->argument3 == SCREEN_SENSOR_IDENT) {
                APP_CHANNEL_SetStartupDone(1);
                APP_QUEUE_TryPut(&GuiEventQueue, {EVT_OPEN_SCREEN, SCREEN_HOME, 0, 0});
            } else if (g_service_info_open) {
                g_service_info_open = false;
                GUI_DrawScreen(screen);
                StartChannels();
            }
            break;
        default:
            break;
    }
    return 1;
}

// Passing null restores the kernel-tick sleep.
void UI_ScreenStartup_SetDelay_i(StartupDelayFn delay) {
    g_delay = delay;
}
