// The USB output set-up (SCREEN_USB_SETUP, layout 179) and its configuration popup
// (SCREEN_USB_OUTPUT_CONFIG, layout 180): what the instrument writes to the USB stick.
//
// Both screens edit UiEditCopies.logger (parameters 322-327). The set-up screen chooses the
// output mode ("Off", "Printer", "Data Log"), how many measures each output line carries and
// the output time; the popup chooses, line by line, which measurement of which channel goes into
// the output. Leaving the set-up screen after a key press asks "Save Changes ?": Yes stores the
// record and waits for the parameter store (bounded, with the error box on a failed or unfinished
// commit), No reloads the edit copy, Cancel stays.
//
// The output time of the "Data Log" mode is kept in the logger's units: 0 minutes, 1 hours
// (parameter 327), typed as "min" or "hour" (keyboard prefixes 24 and 25, at most 3600 minutes).
// A stored mode 3 shows and acts as "Off" and stays stored until another mode is chosen. The
// screens use at most channels x 4 lines whatever count the store holds, and a selection naming
// an absent channel shows channel 1, line 1; neither is written back unless the user changes it.
//
// Threads: application task, display lock held (inside the UI step).
#pragma once

#include <cstdint>

#include "gui_menu_item.h"
#include "gui_screen.h"
#include "ui_keyboard.h"

inline constexpr std::uint16_t PAGE_USB_SETUP = 179;
inline constexpr std::uint16_t PAGE_USB_OUTPUT_CONFIG = 180;

inline constexpr std::uint32_t WID_USB_MODE = 12317;
inline constexpr std::uint32_t WID_USB_LINE_COUNT = 12320;
inline constexpr std::uint32_t WID_USB_OUTPUT_TIME = 12323;
inline constexpr std::uint32_t WID_USB_CONFIGURE = 12326;
inline constexpr std::uint32_t WID_USB_COUNT_LABEL = 12436;
inline constexpr std::uint32_t WID_USB_TIME_LABEL = 12437;
inline constexpr std::uint32_t WID_USB_UNIT_LABEL = 12439;
// Popup: line k (0-3) of the page has channel row 12463 + k and measurement row 12467 + k.
inline constexpr std::uint32_t WID_USB_CHANNEL_ROW = 12463;
inline constexpr std::uint32_t WID_USB_MEASUREMENT_ROW = 12467;
inline constexpr std::uint32_t WID_USB_POPUP_BACK = 12506;

inline constexpr std::uint8_t UI_USB_LINES_PER_PAGE = 4;
inline constexpr std::uint8_t UI_USB_MODE_OFF = 0;
inline constexpr std::uint8_t UI_USB_MODE_PRINTER = 1;
inline constexpr std::uint8_t UI_USB_MODE_DATA_LOG = 2;
// Keyboard prefixes of the "Data Log" output time (option list 0): log interval unit + 24.
inline constexpr std::uint8_t UI_USB_PREFIX_MIN = 24;
inline constexpr std::uint8_t UI_USB_PREFIX_HOUR = 25;
inline constexpr std::uint8_t UI_USB_PREFIX_CLASS = 8;
inline constexpr double UI_USB_PRINT_TIME_MAX = 1440.0;  // minutes
inline constexpr double UI_USB_LOG_TIME_MAX = 3600.0;    // minutes

// The working state of the two screens (kept for the callbacks and tests).
struct UsbSetupState {
    ScreenWidget* setup;
    ScreenWidget* config;
    std::uint8_t page;  // popup page, from 1
    std::uint8_t channel[UI_USB_LINES_PER_PAGE];
    std::uint8_t line[UI_USB_LINES_PER_PAGE];
    KeyboardRequest count_request;
    KeyboardRequest time_request;
};
extern UsbSetupState UiUsbSetup;

// The mode the screens show and act on: the edited mode, 3 (or any other) as "Off".
std::uint8_t UI_ScreenUsbSetup_Mode();
// The number of output lines the screens use: the edited count within 1 and channels x 4.
std::uint8_t UI_ScreenUsbSetup_LineCount();

// ---- SCREEN_USB_SETUP ---------------------------------------------------------------------------

// The ScreenTable builder: the opener's navigation items, the path key, the mode row, the line
// count and output time rows, the "Configure" key, the back key and the drop-down; EVT_REFRESH.
ScreenWidget* UI_ScreenUsbSetup_Build(ScreenWidget* opener, std::uint32_t argument);
// Full window, the edit copy's logger flag cleared, the page variables of the "USB" path and the
// three label elements. Result 1.
std::uint32_t UI_ScreenUsbSetup_Init(ScreenWidget* screen);
// Result callback: the top screen becomes UI_ScreenUsbSetup_AskSave's question (result 2), or the
// screen closes when none is built (1).
std::uint32_t UI_ScreenUsbSetup_OnLeave(ScreenWidget** top, const AppEvent* event);
// The save question over parent (none when parent was not touched), its handler
// UI_ScreenUsbSetup_HandleQuestion.
ScreenWidget* UI_ScreenUsbSetup_AskSave(ScreenWidget* parent, const AppEvent* event);
// The question's handler: on EVT_TICK during the save wait the data logger's busy flag follows
// its USB request (1 while the result is 255, else 0); then the toolkit's question handler (the
// bounded wait for the commit and the channels, the error box).
std::uint32_t UI_ScreenUsbSetup_HandleQuestion(WidgetHeader* screen, const AppEvent* event);
// Yes: the stored logger flag kept, stored record = edit copy, parameters 322-327 written, the
// save wait started. Result 1.
std::uint32_t UI_ScreenUsbSetup_ApplyChanges(MenuItemWidget* item);
// No: edit copy = stored record, then the pending navigation.
std::uint32_t UI_ScreenUsbSetup_DiscardChanges(MenuItemWidget* item);

// Mode row (set-up) and line rows (popup): one set of callbacks, told apart by the screen.
std::uint32_t UI_ScreenUsbOutput_RefreshRow(MenuItemWidget* item);
std::uint32_t UI_ScreenUsbOutput_OpenChoice(MenuItemWidget* item);
std::uint32_t UI_ScreenUsbOutput_StoreChoice(WidgetHeader* widget, const AppEvent* event);

// Line count (value 0) and output time (value 1) rows.
std::uint32_t UI_ScreenUsbSetup_RefreshNumber(MenuItemWidget* item);
std::uint32_t UI_ScreenUsbSetup_EditNumber(MenuItemWidget* item);
std::uint32_t UI_ScreenUsbSetup_StoreNumber(WidgetHeader* widget, const AppEvent* event);
// The output time's check: the typed number v below 0.51 -> KEYBOARD_NOTE_TOO_LOW; v x the unit
// factor (60 for "hour", else 1) above the request's maximum -> KEYBOARD_NOTE_TOO_HIGH, below its
// minimum -> KEYBOARD_NOTE_TOO_LOW; else UI_KEYBOARD_ACCEPT.
std::uint16_t UI_ScreenUsbSetup_CheckOutputTime(KeyboardEditorWidget* editor);
// "Configure" key: hidden in mode "Off"; opens SCREEN_USB_OUTPUT_CONFIG.
std::uint32_t UI_ScreenUsbSetup_RefreshConfig(MenuItemWidget* item);
std::uint32_t UI_ScreenUsbSetup_OpenConfig(MenuItemWidget* item);

// ---- SCREEN_USB_OUTPUT_CONFIG -------------------------------------------------------------------

// The ScreenTable builder: page 1, its rows filled, EVT_REFRESH.
ScreenWidget* UI_ScreenUsbOutputConfig_Build(ScreenWidget* opener, std::uint32_t argument);
// Popup window (47,27)-(268,212), page 1. Result 1.
std::uint32_t UI_ScreenUsbOutputConfig_Init(ScreenWidget* screen);
// EVT_PAGE_DOWN / EVT_PAGE_UP rebuild the popup on the next or previous page; other events go to
// GUI_ScreenHandler. Result 1.
std::uint32_t UI_ScreenUsbOutputConfig_HandleEvent(WidgetHeader* screen, const AppEvent* event);
// The lines of the current page (line 1 always), the drop-down, the pager from five lines on and
// the back key.
void UI_ScreenUsbOutputConfig_AddRows(ScreenWidget* screen);
// Each shown line's channel and measurement line from its selection, its number label, its rows
// shown.
void UI_ScreenUsbOutputConfig_FillRows(ScreenWidget* screen);
// The item id of a line row's value (0-7): channel rows for even values, measurement rows for odd
// ones; 0 above 7.
std::uint32_t UI_ScreenUsbOutputConfig_RowItemId(std::uint32_t value);
