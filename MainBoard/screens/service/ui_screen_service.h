// The service menu SCREEN_SERVICE (layout 184): the list of system tests with the key that starts
// the chosen one, and the channel list of the diagnostic pages (optical O2, CO2 hi and TDL
// channels; a digital one only while ready) with the current service channel that those pages
// read. The "Memory" test runs on this screen: a wait box that swallows three events, then the
// memory test page (or the board error box when a board communication error comes first).
//
// The output tests' flags live here as well: AoutTestActive and RelayTestActive are raised by the
// test screens' init and cleared by their release callback, so they hold exactly while a test
// screen exists; the application core reads them through AppMainServices
// (aout_test_is_active, relay_test_is_active), which UI_ScreenService_RegisterServices fills.
//
// Threads: application task, display lock held (inside the UI step), unless a function says
// otherwise.
#pragma once

#include <cstdint>

#include "gui_menu_item.h"
#include "gui_screen.h"
#include "ui_db_text_ids.h"

inline constexpr std::uint16_t PAGE_SERVICE = 184;
inline constexpr std::uint8_t UI_SERVICE_TESTS = 10;
inline constexpr std::uint8_t UI_SERVICE_CHANNELS = 6;

// Items and labels of the service menu.
inline constexpr std::uint32_t WID_SERVICE_TEST = 12317;      // the chosen test
inline constexpr std::uint32_t WID_SERVICE_RUN_TEST = 12318;  // "Diagnostic": start it
inline constexpr std::uint32_t WID_SERVICE_CHANNEL = 12320;   // the chosen channel
inline constexpr std::uint32_t WID_SERVICE_RUN_DIAG = 12321;  // "Diagnostic": channel page
inline constexpr std::uint32_t WID_SERVICE_SIGNAL = 12323;    // "Signal" of a TDL channel
inline constexpr std::uint32_t WID_SERVICE_LABEL_SYSTEM = 12436;
inline constexpr std::uint32_t WID_SERVICE_LABEL_CHANNEL = 12437;
inline constexpr std::uint32_t WID_SERVICE_LABEL_SIGNAL = 12438;  // "Transmission"

// Text ids of the test list, in ServiceTestChoices order.
inline constexpr std::uint16_t TEXT_SERVICE_SET_AOUT = TEXT_ID_SERVICE_SET_AOUT;
inline constexpr std::uint16_t TEXT_SERVICE_READ_AOUT = TEXT_ID_SERVICE_READ_AOUT;
inline constexpr std::uint16_t TEXT_SERVICE_AIN = TEXT_ID_SERVICE_AIN;
inline constexpr std::uint16_t TEXT_SERVICE_SET_RELAY = TEXT_ID_SERVICE_SET_RELAY;
inline constexpr std::uint16_t TEXT_SERVICE_READ_RELAY = TEXT_ID_SERVICE_READ_RELAY;
inline constexpr std::uint16_t TEXT_SERVICE_DIGITAL_IN = TEXT_ID_SERVICE_DIGITAL_IN;
inline constexpr std::uint16_t TEXT_SERVICE_MEMORY = TEXT_ID_SERVICE_MEMORY;
inline constexpr std::uint16_t TEXT_SERVICE_DISPLAY = TEXT_ID_SERVICE_DISPLAY;
inline constexpr std::uint16_t TEXT_SERVICE_TOUCH_PAD = TEXT_ID_SERVICE_TOUCH_PAD;
inline constexpr std::uint16_t TEXT_SERVICE_KEY_PAD = TEXT_ID_SERVICE_KEY_PAD;
inline constexpr std::uint16_t TEXT_DIAGNOSTIC = TEXT_ID_SERVICE_DIAGNOSTIC;
inline constexpr std::uint16_t TEXT_TITLE_DASHES = TEXT_ID_TITLE_DASHES;

// One row of ServiceTestChoices: enabled flag and text id.
struct ServiceTestChoice {
    std::uint16_t enabled;
    std::uint16_t text_id;
};
// The ten rows; the "Ain" row's flag is set when the service menu opens (1 with at least one
// analog input).
extern ServiceTestChoice ServiceTestChoices[UI_SERVICE_TESTS];

// A drop-down's choice record: the selected index, the count and the text ids.
struct ServiceChoiceRecord {
    std::uint8_t selected;
    std::uint8_t count;
    std::uint16_t text_ids[UI_SERVICE_TESTS];
};
// The menu's state: the enabled tests, the listed channels (text ids and, parallel, their channel
// numbers) and the memory test's wait (running flag, events counted).
struct ServiceMenuState {
    ServiceChoiceRecord tests;
    ServiceChoiceRecord channels;
    std::uint8_t channel_numbers[UI_SERVICE_CHANNELS];
    std::uint8_t memory_running;
    std::uint8_t memory_events;
};
extern ServiceMenuState UiServiceMenu;

// The current service channel: the channel the diagnostic pages show (shared with them).
extern std::uint16_t UiServiceChannel;

// Events the memory test's wait swallows before the memory test page opens.
inline constexpr std::uint8_t UI_SERVICE_MEMORY_WAIT_EVENTS = 3;
inline constexpr std::uint16_t TEXT_BOARD_COMM_ERROR = TEXT_ID_CAL_PROC_BOARD_ERROR;
inline constexpr std::uint16_t TEXT_SAVE_CHANGES = TEXT_ID_SAVE_CHANGES;
// The dynamic text that titles the memory test's wait box (the memory test page writes it).
inline constexpr std::uint16_t UI_SERVICE_WAIT_TITLE = 0xFFFE;

// ScreenTable builder of SCREEN_SERVICE: collects the tests and channels
// (UI_ScreenService_Collect), the opener's navigation items, the rows as listed above, the
// drop-down; EVT_REFRESH. The memory test's state is cleared, so a wait cut short by an inactivity
// return leaves nothing behind.
ScreenWidget* UI_ScreenService_Build(ScreenWidget* opener, std::uint32_t argument);
// Fills UiServiceMenu's test list (enabled rows in table order, the "Ain" flag first) and channel
// list: channels 0 .. ChannelCount - 1 whose configured sensor type is 12, 17 or 21 and, when
// digital, that are ready (APP_CHANNEL_IsReady); each with its name from option list 13. The
// first listed channel becomes the current service channel. Returns the channel count.
std::uint8_t UI_ScreenService_Collect();
// The handler: while the memory test waits, every event counts and is consumed (the third opens
// SCREEN_MEMORY_TEST; EVT_BOARD_COMM_ERROR first turns the screen into the error box); otherwise
// GUI_ScreenHandler. Result 1.
std::uint32_t UI_ScreenService_HandleEvent(WidgetHeader* screen, const AppEvent* event);
// Item 12318: starts the test shown on item 12317 ({EVT_OPEN_SCREEN, screen, 0, argument}; the
// memory test starts its wait here). Result 1.
std::uint32_t UI_ScreenService_RunTest(MenuItemWidget* item);
// Item 12321: opens the current service channel's diagnostic page by its sensor type (12
// SCREEN_DIAG_OPT_O2, 17 SCREEN_DIAG_CO2, 21 SCREEN_DIAG_TDL). Result 1.
std::uint32_t UI_ScreenService_OpenDiagnostic(MenuItemWidget* item);
// Item 12323 of a TDL channel and the TDL quick set-up: posts the opening of SCREEN_TDL_SIGNAL.
// Result 1.
std::uint32_t UI_ScreenTdlSignal_Open(MenuItemWidget* item);
// The screen id that starts test text_id and its argument; 0 for "Memory" (it runs on the menu)
// and for a text that is no test.
struct ServiceTestTarget {
    std::uint32_t screen;
    std::uint32_t argument;
};
ServiceTestTarget UI_ScreenService_TestTarget(std::uint16_t text_id);

// The output tests' flags (1 while the test screen is open). The Is* forms answer 1 when the
// flag is 1, else 0; they are AppMainServices' aout_test_is_active and relay_test_is_active.
extern std::uint8_t AoutTestActive;
extern std::uint8_t RelayTestActive;
std::uint8_t UI_ScreenAoutTest_IsActive();
std::uint8_t UI_ScreenRelayTest_IsActive();
// Fills AppMainServices' two test-flag entries (read, set, write back). Start-up, before the
// firmware starts (UI_ScreensService_Register calls it).
void UI_ScreenService_RegisterServices();
