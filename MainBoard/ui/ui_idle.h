// The inactivity return: when nobody has touched the display or pressed a key for the inactivity
// period (4 minutes), the UI goes back to the measurement view it came from and a logged-in user
// is logged out. Not on the home views themselves, and not while a screen whose work must not be
// interrupted is open (IdleExemptScreens: calibrations, the sensor identification, file
// transfers). The period runs on a periodic one-second soft timer (slot 31), restarted on every
// touch or key activity by the main loop's inactivity step (AppMainServices::ui_idle_*); while
// the return is not allowed the timer simply expires again a period later.
//
// Threads: application task. UI_Idle_ReturnAllowed and UI_Idle_ReturnHome read the screen chain
// and want the display lock held (inside the UI step); the main-loop entries take it themselves.
#pragma once

#include <cstdint>

inline constexpr std::uint32_t IDLE_TIMER_ID = 30;         // soft-timer slot 31, one-second class
inline constexpr std::uint32_t IDLE_PERIOD_DEFAULT = 240;  // seconds
// The period the access question and the login set while they are open, so that they close
// quickly when left alone.
inline constexpr std::uint32_t IDLE_PERIOD_ACCESS = 10;

// The inactivity operations as the main loop, the UI start-up and the access screens call them.
struct IdleHooksTable {
    std::uint32_t timer_id;
    std::uint32_t period;  // seconds
    void (*restart)();
    std::uint8_t (*expired)();
    void (*set_period)(std::uint32_t seconds);
    void (*return_home)();
    std::uint8_t (*return_allowed)();
};
extern IdleHooksTable IdleHooks;

inline constexpr std::uint8_t IDLE_EXEMPT_SCREEN_COUNT = 15;
// Screens during which the return never happens, when on top or anywhere in the opener chain
// (0xA034 and 0xA035 name no screen today).
extern const std::uint32_t IdleExemptScreens[IDLE_EXEMPT_SCREEN_COUNT];

// Arms the timer's slot: used, active, not expired, periodic, count 0, the current period, no
// callback (polled).
void UI_Idle_RestartTimer();
// While the timer is active: 1 once per expiry (the flag is cleared), else 0. While it is not
// active: its expiry flag, left as it is.
std::uint8_t UI_Idle_Expired();
// Stores the period (seconds) and restarts the timer with it.
void UI_Idle_SetPeriod(std::uint32_t seconds);
// 0 when no screen is open, when the top screen is SCREEN_HOME or SCREEN_TREND_VIEW, or when the
// top screen or a screen in its opener chain is exempt; else 1.
std::uint8_t UI_Idle_ReturnAllowed();
// Posts the way back into GuiEventQueue (dropped when it is full; the next expiry tries again):
// {EVT_BACK, SCREEN_TREND_VIEW, 5, 0} when the trend view is in the chain, else {EVT_BACK,
// SCREEN_TREND, 6, SCREEN_TREND_VIEW} when the trend screen is, else {EVT_BACK, SCREEN_HOME, 5,
// 0}. A logged-in user is logged out (the anonymous user) and the status icons are reset.
void UI_Idle_ReturnHome();

// Fills AppMainServices::ui_idle_expired, ui_idle_return_allowed, ui_idle_return_home and
// ui_idle_restart_timer, keeping the other entries. Before the firmware starts.
void UI_Idle_RegisterServices();
