// USB data logging (SCREEN_DATA_LOG) and its hint (SCREEN_DATA_LOG_HINT): one key that starts a
// new CSV log on the USB stick or stops the running one. Logging is a state of the data logger
// (app_log.h), not of the screen: it goes on after the screen is left.
//
// A stop hands the current buffer to the USB-stick task and waits for its answer; the wait ends
// at the latest on the 70th EVT_TICK (one a second) after "Stop", beyond the logger's own 60 s
// give-up, with the note "The USB stick did not answer.".
//
// Threads: application task, display lock held (inside the UI step).
#pragma once

#include <cstdint>

struct ScreenWidget;
struct MenuItemWidget;
struct WidgetHeader;
struct AppEvent;

inline constexpr std::uint16_t PAGE_DATA_LOG = 210;
inline constexpr std::uint32_t WID_DATA_LOG_KEY = 12318;
inline constexpr std::uint32_t WID_DATA_LOG_HINT_BACK = 12506;
// The stop's wait ends on this EVT_TICK after "Stop" at the latest.
inline constexpr std::uint32_t UI_DATA_LOG_STOP_TICKS = 70;

// The stop in progress (for the screen and tests): requested is 1 after "Stop" until the screen is
// built again; ticks counts the EVT_TICKs of the wait.
struct DataLogStop {
    std::uint8_t requested;
    std::uint32_t ticks;
};
extern DataLogStop UiDataLogStop;

// The ScreenTable builders. argument 1: opened by the custom key (home key 12353, the title
// without breadcrumb); 0: from the CONFIG menu (the opener's path).
ScreenWidget* UI_ScreenDataLog_Build(ScreenWidget* opener, std::uint32_t argument);
ScreenWidget* UI_ScreenDataLogHint_Build(ScreenWidget* opener, std::uint32_t argument);

// "Start": without the output mode "Data Log" the hint opens; with it and a stick present a new
// log starts (the next file when the last log created one); no stick, or a hand-over of an
// earlier log still with the USB task: nothing. "Stop": the logger stops, the current buffer is
// handed over unless one is pending, and the wait begins. Result 1.
std::uint32_t UI_ScreenDataLog_OnKey(MenuItemWidget* item);
// "Stop" while the logger is active, else "Start".
std::uint32_t UI_ScreenDataLog_RefreshKey(MenuItemWidget* item);
// EVT_WAIT_TIMEOUT: "Please wait..." while the stop waits. EVT_TICK: the logger's busy flag
// follows its USB request; a stop completes on the first tick after the answer, or gives up on
// the 70th. Everything goes on to GUI_ScreenHandler but EVT_WAIT_TIMEOUT.
std::uint32_t UI_ScreenDataLog_HandleEvent(WidgetHeader* screen, const AppEvent* event);
