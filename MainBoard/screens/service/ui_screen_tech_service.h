// The technical service screen (SCREEN_TECH_SERVICE, 0xA06A) and its page window
// (SCREEN_TECH_SERVICE_PAGE, 0xA06B).
//
// The screen offers an "Options" list (the SI units setting, "Aout", "Ain" when the topology has
// an analog input, then the listed channels) and the buttons that fit the chosen entry; each
// button opens the page window at a row of TechServicePageTable (the pages themselves are
// ui_tech_service_pages.h). Two settings are edited here, the SI units mode and the excursion
// limits of digital conductivity sensors; they live in the service edit copy
// (UiEditCopies.service) until the screen is left: Yes applies them (UI_ScreenTechService_Apply),
// No reloads the copy, Cancel stays.
//
// Rebuilds are deferred: the selector result posts {EVT_OPEN_SCREEN, SCREEN_TECH_SERVICE, 0,
// TECH_SERVICE_REBUILD} and the in-place row changes of the page window post {EVT_OPEN_SCREEN,
// SCREEN_TECH_SERVICE_PAGE, 0, TECH_SERVICE_PAGE_REBUILD | row}; the builders then take the top
// screen as the screen to rebuild, so no item is released inside its own callback.
//
// The service code read from a sensor is shown on row 5 only; nothing here writes it to the
// console, the debug output or a log.
//
// Thread: application task, inside the UI step (display lock held). No lock of its own.
#pragma once

#include <cstdint>

#include "gui_menu_item.h"
#include "gui_screen.h"
#include "ui_main.h"

inline constexpr std::uint16_t PAGE_TECH_SERVICE = 191;

inline constexpr std::uint32_t WID_TECH_SELECTOR = 12317;
inline constexpr std::uint32_t WID_TECH_BUTTON_FIRST = 12328;  // buttons 12328-12330
inline constexpr std::uint32_t WID_TECH_SENSOR_TYPE = 12436;   // element beside the selector

// Items of the page window.
inline constexpr std::uint32_t WID_TECH_FIELD_1 = 12463;
inline constexpr std::uint32_t WID_TECH_FIELD_2 = 12464;
inline constexpr std::uint32_t WID_TECH_MSG_LEFT = 12469;
inline constexpr std::uint32_t WID_TECH_MSG_RIGHT = 12470;
inline constexpr std::uint32_t WID_TECH_MSG_HIDDEN = 12471;
inline constexpr std::uint32_t WID_TECH_MSG_NEXT = 12472;
inline constexpr std::uint32_t WID_TECH_PAGE_UP = 12504;
inline constexpr std::uint32_t WID_TECH_PAGE_DOWN = 12505;
inline constexpr std::uint32_t WID_TECH_PAGE_BACK = 12506;

// Builder arguments.
inline constexpr std::uint32_t TECH_SERVICE_CREATE = 0;
inline constexpr std::uint32_t TECH_SERVICE_REBUILD = 1;
inline constexpr std::uint32_t TECH_SERVICE_PAGE_REBUILD = 0x100;  // | row

// Button sets.
inline constexpr std::uint8_t TECH_MODE_SI = 0;
inline constexpr std::uint8_t TECH_MODE_DIGITAL_COND = 1;
inline constexpr std::uint8_t TECH_MODE_METER = 2;

// Rows of TechServicePageTable.
enum TechServiceRow : std::uint8_t {
    TECH_ROW_ELEC_FACTORS = 0,
    TECH_ROW_ELEC_CAL_INFO = 1,
    TECH_ROW_CODE_INPUT = 2,
    TECH_ROW_CODE_WAIT = 3,
    TECH_ROW_CODE_TIMEOUT = 4,
    TECH_ROW_CODE_RESULT = 5,
    TECH_ROW_RESISTANCE = 6,
    TECH_ROW_INPUTS = 7,
    TECH_ROW_TEMPERATURE = 8,
    TECH_ROW_AIN = 9,
    TECH_ROW_AOUT = 10,
    TECH_ROW_EXCURSION = 11,
    TECH_ROW_SI_UNITS = 12,
    TECH_ROW_COUNT = 13,
};

inline constexpr std::uint8_t TECH_SERVICE_CHANNELS = 2;
inline constexpr std::uint8_t TECH_SERVICE_OPTIONS = 3 + TECH_SERVICE_CHANNELS;

struct TechServiceContextRecord {
    std::uint8_t selected;       // index in the "Options" list
    std::uint8_t specials;       // entries before the channels: 3 with an analog input, else 2
    std::uint8_t channel_index;  // selected channel in the channel part of the list
    std::uint8_t channels[TECH_SERVICE_CHANNELS];
    std::uint8_t channel_count;
    std::uint16_t input_number;  // of the service-code read, 0..255
    std::uint8_t mode;           // TECH_MODE_*
    std::uint8_t row;            // current row of TechServicePageTable
    ScreenWidget* screen;
    ScreenWidget* page_screen;
    std::uint8_t* page_number;  // 1..page_count
    std::uint8_t* page_count;
};
extern TechServiceContextRecord TechServiceContext;
// The text ids of the "Options" list (TechServiceContext.specials + channel_count entries).
extern std::uint16_t TechServiceOptions[TECH_SERVICE_OPTIONS];

using TechPageBuildFn = void (*)(ScreenWidget* screen);
using TechPageActionFn = void (*)(ScreenWidget* screen);
struct TechServicePageRow {
    std::uint32_t layout;
    TechPageBuildFn build;
    TechPageActionFn action;  // none: the row has no buttons of its own
};
extern const TechServicePageRow TechServicePageTable[TECH_ROW_COUNT];

// ---- SCREEN_TECH_SERVICE ----------------------------------------------------------------------

// The ScreenTable builder. TECH_SERVICE_CREATE: the screen over opener (init, leave question);
// TECH_SERVICE_REBUILD: screen (the top screen, which must be this one) rebuilt in place for the
// current mode and drawn. Other arguments or screens: none.
ScreenWidget* UI_ScreenTechService_Build(ScreenWidget* screen, std::uint32_t argument);
// Init: full window, the header path ("Technical Service"), the page arrows hidden, the context
// cleared and the "Options" list collected; selected index 0, mode 0. Returns 1.
std::uint32_t UI_ScreenTechService_Init(ScreenWidget* screen);
// Collects the "Options" list: "SI", "Aout", "Ain" (analog input only), then every channel that is
// analog, or digital, connected and of edit-copy sensor type 5 or 6 (option list 13 texts).
// Returns the number of entries.
std::uint8_t UI_ScreenTechService_CollectOptions();
// The navigation items, the path key, the item set of the mode, the back key, the drop-down and a
// refresh broadcast.
void UI_ScreenTechService_Rebuild(ScreenWidget* screen);
// Screen handler: everything to GUI_ScreenHandler.
std::uint32_t UI_ScreenTechService_Handle(WidgetHeader* widget, const AppEvent* event);
// The selected channel (255 when a special entry is selected).
std::uint8_t UI_ScreenTechService_SelectedChannel();

// Selector 12317: refresh (the selected entry's text, element 12436 with the channel's sensor type
// or hidden), activate (the drop-down over the list), result (EVT_SET_VALUE {b text, c index}
// with a new text: index, mode and the deferred rebuild; other events to GUI_ItemHandler).
std::uint32_t UI_ScreenTechService_SelectorRefresh(MenuItemWidget* item);
std::uint32_t UI_ScreenTechService_SelectorOpen(MenuItemWidget* item);
std::uint32_t UI_ScreenTechService_SelectorResult(WidgetHeader* widget, const AppEvent* event);

// Refresh callback of every button of both screens: the text of the item's value (0-9, table in
// the .cpp); values 0, 1, 8 and 9 are enabled. Returns 1.
std::uint32_t UI_ScreenTechService_ItemText(MenuItemWidget* item);
// Activate callback of every button of both screens, by the item's value: 0 row 0, 1 row 2, 2 the
// factors of the selection (Aout row 10, Ain row 9, digital channel row 0, analog channel row 6),
// 3/6/7 close the page window, 4 start the service-code read, 5 back to row 2, 8 row 11, 9 row 12;
// above 9 nothing. Returns 1.
std::uint32_t UI_ScreenTechService_OnItem(MenuItemWidget* item);

// The leave callback: the Yes/No/Cancel question over a touched screen (result 2), an untouched
// screen closes at once (result 1).
std::uint32_t UI_ScreenTechService_Leave(ScreenWidget** top, const AppEvent* event);
// Yes: SI units mode (parameter 343, the unit variant, the factory reset when switched on), the
// excursion limits (applied record, configuration floats 26/27 of digital channels, the sensor
// items 31-33 and the parameter write of connected type 5/6 sensors), SettingsDirty, the hold
// update and the save wait (UiSaveWaitFlag, slot 5 for 20 ticks). Limits edited in the same
// session survive the factory reset's reload of the edit copies. Returns 1.
std::uint32_t UI_ScreenTechService_Apply(MenuItemWidget* item);
// No: reloads the service edit copy, then the pending navigation goes on.
std::uint32_t UI_ScreenTechService_Discard(MenuItemWidget* item);

// ---- SCREEN_TECH_SERVICE_PAGE -----------------------------------------------------------------

// The ScreenTable builder. A row below 13: the page window over opener at that row.
// TECH_SERVICE_PAGE_REBUILD | row: the top screen (this window) turned to row in place. Otherwise
// none.
ScreenWidget* UI_ScreenTechServicePage_Build(ScreenWidget* screen, std::uint32_t argument);
// Init: dialog window, the screen and row recorded, page 1 and the page count and icon of the
// row (row 10 also shows the lines of outputs 3 and 4). Returns 1.
std::uint32_t UI_ScreenTechServicePage_Init(ScreenWidget* screen);
// The row's build callback, then the paging keys (page count above 1) or the row's action, the
// drop-down and a refresh broadcast.
void UI_ScreenTechServicePage_Fill(ScreenWidget* screen);
// Turns screen to row in place: layout, children destroyed, filled, focus cleared, drawn.
void UI_ScreenTechServicePage_ShowRow(ScreenWidget* screen, std::uint8_t row);
// EVT_PAGE_DOWN / EVT_PAGE_UP within the row's pages; EVT_TICK consumed; while the read waits
// (row 3): EVT_TIMER1_TIMEOUT (row 4), EVT_SERVICE_CODE_READ (row 5), EVT_BOARD_COMM_ERROR {a
// channel} of the selected channel (the error box); on other rows these three are consumed, as
// the job-done code is shared with other sensor jobs. Everything else to GUI_ScreenHandler.
// Result 1.
std::uint32_t UI_ScreenTechServicePage_Handle(WidgetHeader* widget, const AppEvent* event);
// Release callback: a read still running ends (answer timer stopped, UiSaveWaitFlag cleared), so
// its time-out never reaches another screen.
std::uint32_t UI_ScreenTechServicePage_Release(WidgetHeader* widget);
// Starts the service-code read of the selected channel: the job for a connected digital channel
// with sensor index below 6 and protocol kind 0, the 5 s answer timer in any case.
void UI_ScreenTechService_StartRead();
