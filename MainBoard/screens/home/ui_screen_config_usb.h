// Configuration via USB (SCREEN_CONFIG_USB) and its four-step popup (SCREEN_CONFIG_USB_RUN):
// choose the set "HV_CFG-1" to "HV_CFG-8", confirm, wait for the USB-stick task, result.
//
// Save writes the chosen set's file on the stick; load reads it, checks it whole, and only a file
// without any fault changes the settings (then the store's commit and a restart). The wait for
// the stick and the commit ends at the latest on the 70th EVT_TICK (one a second) of the wait
// page, with the failure page of the direction.
//
// Threads: application task, display lock held (inside the UI step).
#pragma once

#include <cstdint>

struct ScreenWidget;
struct MenuItemWidget;
struct WidgetHeader;
struct AppEvent;

inline constexpr std::uint16_t PAGE_CONFIG_USB = 110;
inline constexpr std::uint16_t PAGE_CONFIG_USB_CHOOSE = 169;
inline constexpr std::uint16_t PAGE_CONFIG_USB_STEP = 382;
inline constexpr std::uint32_t WID_CONFIG_USB_SAVE = 12327;
inline constexpr std::uint32_t WID_CONFIG_USB_LOAD = 12328;
inline constexpr std::uint32_t WID_CONFIG_USB_SET = 12463;
inline constexpr std::uint32_t WID_CONFIG_USB_LEFT = 12469;   // Cancel, Yes, Exit
inline constexpr std::uint32_t WID_CONFIG_USB_RIGHT = 12472;  // Next, No
inline constexpr std::uint8_t UI_CONFIG_USB_SETS = 8;
// The wait page gives up on this EVT_TICK.
inline constexpr std::uint32_t UI_CONFIG_USB_WAIT_TICKS = 70;

enum ConfigUsbDirection : std::uint32_t {
    CONFIG_USB_SAVE = 0,
    CONFIG_USB_LOAD = 1,
};

// What the running operation has come to.
enum class ConfigUsbOutcome : std::uint8_t {
    Pending,
    Saved,
    Loaded,  // the settings are in the store, committed; the restart is requested
    Failed,
};

// One step record: its id (1-4), the page's widgets and its texts.
using ConfigUsbBuildFn = void (*)(ScreenWidget* screen, std::uint32_t direction);
using ConfigUsbFillFn = void (*)(ScreenWidget* screen);
struct ConfigUsbAction {
    std::uint32_t step_id;
    ConfigUsbBuildFn build;
    ConfigUsbFillFn fill;
};
inline constexpr std::uint32_t UI_CONFIG_USB_STEPS = 4;
extern const ConfigUsbAction* const ConfigUsbActions[UI_CONFIG_USB_STEPS];

// The popup as it stands (tests): step counter 0-3, direction, advance flag, the chosen set
// (0-7), the wait page's ticks and the operation's outcome.
struct ConfigUsbRun {
    std::uint32_t step;
    std::uint32_t direction;
    std::uint32_t advance;
    std::uint8_t set;
    std::uint32_t ticks;
    ConfigUsbOutcome outcome;
};
extern ConfigUsbRun UiConfigUsbRun;

// The operation behind the wait page, exchangeable for tests: start (direction, set 0-7) returns
// the first outcome (Pending while the stick task works); poll is asked on every EVT_TICK of the
// wait page while the outcome is Pending.
struct ConfigUsbOperations {
    ConfigUsbOutcome (*start)(std::uint32_t direction, std::uint8_t set);
    ConfigUsbOutcome (*poll)();
};
// none restores the file operations of ui_config_file.h.
void UI_ScreenConfigUsb_SetOperations(const ConfigUsbOperations* operations);

ScreenWidget* UI_ScreenConfigUsb_Build(ScreenWidget* opener, std::uint32_t argument);
ScreenWidget* UI_ScreenConfigUsbRun_Build(ScreenWidget* opener, std::uint32_t direction);
// Both keys: opens the popup with the key's value as direction.
std::uint32_t UI_ScreenConfigUsb_OnKey(MenuItemWidget* item);
// Posts EVT_WIZARD_NEXT; 0 when the queue is full, else 1.
std::uint32_t UI_ScreenConfigUsbRun_PostNext(MenuItemWidget* item);
// EVT_WIZARD_NEXT: the next step's page; entering the wait page starts the operation.
// EVT_WAIT_TIMEOUT: the wait page has been seen. EVT_TICK on the wait page: the operation is
// polled; once it is over (or on the 70th tick) the result page follows.
std::uint32_t UI_ScreenConfigUsbRun_HandleEvent(WidgetHeader* screen, const AppEvent* event);
