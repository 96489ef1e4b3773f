/*
 * Carries out the inactivity return through the IdleHooks table. The service entries registered
 * for the main loop call through that table, so a hook replaced there takes effect without
 * registering again. The period is kept in the table and polled through one soft-timer slot.
 * ReturnAllowed walks the top screen's opener chain against the exempt list, and ReturnHome picks
 * its back target by which trend screens that chain holds.
 */
#include "ui_idle.h"

#include <mutex>

#include "app_main_services.h"
#include "app_queue.h"
#include "app_timer.h"
#include "gui_display.h"
#include "ui_codes.h"
#include "ui_main.h"
#include "ui_screen_home.h"
#include "ui_screen_trend.h"

namespace {

constexpr std::uint32_t kBackDiscard = 5;
constexpr std::uint32_t kBackDiscardOpen = 6;

std::uint8_t TimerSlot() {
    return APP_TIMER_SlotOfId(static_cast<std::uint8_t>(IdleHooks.timer_id));
}

// True when id is the top screen or any screen on its parent chain; false when no screen is open.
bool InChain(std::uint32_t id) {
    for (const WidgetHeader* s = UiTopScreen != nullptr ? &UiTopScreen->header : nullptr;
         s != nullptr; s = s->parent) {
        if (s->id == id) {
            return true;
        }
    }
    return false;
}

bool Exempt(std::uint32_t id) {
    for (const std::uint32_t exempt : IdleExemptScreens) {
        if (exempt == id) {
            return true;
        }
    }
    return false;
}

}  // namespace

IdleHooksTable IdleHooks = {
    .timer_id = IDLE_TIMER_ID,
    .period = IDLE_PERIOD_DEFAULT,
    .restart = UI_Idle_RestartTimer,
    .expired = UI_Idle_Expired,
    .set_period = UI_Idle_SetPeriod,
    .return_home = UI_Idle_ReturnHome,
    .return_allowed = UI_Idle_ReturnAllowed,
};

const std::uint32_t IdleExemptScreens[IDLE_EXEMPT_SCREEN_COUNT] = {
    SCREEN_SENSOR_IDENT,
    SCREEN_SERVICE_INFO,
    SCREEN_CAL_SENSOR,
    SCREEN_CAL_PROCEDURE,
    SCREEN_ELEC_CAL,
    SCREEN_METER_CAL,
    SCREEN_AOUT_CAL,
    SCREEN_AIN_CAL,
    0xA034,
    0xA035,
    SCREEN_PHARMA_VERIFY,
    SCREEN_TDL_CAL,
    SCREEN_CAP_CHANGE_QUESTION,
    SCREEN_TDL_FILE_TRANSFER_RUN,
    SCREEN_CAL_WIZARD,
};

// The fourth argument is null, so nothing runs on expiry and the expiry is only seen by polling
// UI_Idle_Expired.
void UI_Idle_RestartTimer() {
    APP_TIMER_Start(TimerSlot(), IdleHooks.period, 1, nullptr, 0);
}

std::uint8_t UI_Idle_Expired() {
    const std::uint8_t slot = TimerSlot();
    if (APP_TIMER_IsActive(slot) == 0) {
        return APP_TIMER_IsExpired(slot);
    }
    return APP_TIMER_ConsumeExpired(slot);
}

void UI_Idle_SetPeriod(std::uint32_t seconds) {
    IdleHooks.period = seconds;
    IdleHooks.restart();
}

std::uint8_t UI_Idle_ReturnAllowed() {
    if (UiTopScreen == nullptr) {
        return 0;
    }
    const std::uint32_t top = UiTopScreen->header.id;
    if (top == SCREEN_HOME || top == SCREEN_TREND_VIEW) {
        return 0;
    }
    for (const WidgetHeader* s = &UiTopScreen->header; s != nullptr; s = s->parent) {
        if (Exempt(s->id)) {
            return 0;
        }
    }
    return 1;
}

void UI_Idle_ReturnHome() {
    AppEvent back{EVT_BACK, SCREEN_HOME, kBackDiscard, 0};
    // The trend view is checked first, so when both trend screens are in the chain the view is the
    // target.
    if (InChain(SCREEN_TREND_VIEW)) {
        back = {EVT_BACK, SCREEN_TREND_VIEW, kBackDiscard, 0};
    } else if (InChain(SCREEN_TREND)) {
        back = {EVT_BACK, SCREEN_TREND, kBackDiscardOpen, SCREEN_TREND_VIEW};
    }
    APP_QUEUE_Put(&GuiEventQueue, back);
    // The logout does not depend on the post: it happens even when the queue drops the event.
    if (UiLogin.logged_in != 0) {
        UiLogin.logged_in = 0;
        UiLogin.user = UI_USER_ANONYMOUS;
        UI_ScreenHome_ResetIcons();
    }
}

void UI_Idle_RegisterServices() {
    // Works on a copy and sets it back whole, so entries other than the four are written back with
    // the values read here.
    AppMainServices services = APP_MAIN_GetServices();
    services.ui_idle_expired = [] { return IdleHooks.expired(); };
    services.ui_idle_return_allowed = [] {
        // These two entries read the screen chain, so they hold the display lock for the whole
        // call.
        std::lock_guard lock(GUI_DisplayLock());
        return IdleHooks.return_allowed();
    };
    services.ui_idle_return_home = [] {
        std::lock_guard lock(GUI_DisplayLock());
        IdleHooks.return_home();
    };
    services.ui_idle_restart_timer = [] { IdleHooks.restart(); };
    APP_MAIN_SetServices(&services);
}
