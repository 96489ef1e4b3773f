// The menu tables: CONFIG (21 rows), CAL (7), INFO (7) and Measurement (5), each row a
// MenuItemRecord, and what switches their rows on and off: the rights word of the user logged in
// and the instrument (board variant, analog inputs).
//
// A row's entry code holds the row kind in byte 0 (1 active: activating runs the action; 0
// inactive: activating explains why not), the entry selector in byte 1 (the row shows page record
// UI_MENU_ENTRY_BASE + selector), the row look 0x26 in byte 2 and the favourite mark in byte 3
// (0 here). The tables live in RAM for the whole run: visible flags change when rights are
// applied, kinds when a menu opens; the rest is constant.
//
// Threads: application task (no lock).
#pragma once

#include <cstddef>
#include <cstdint>

#include "gui_toolkit.h"
#include "ui_screen_helpers.h"

struct MenuItemRecord {
    std::uint32_t visible;      // 1 shown in the list, 0 left out (only the low byte is written)
    std::uint32_t rights_mask;  // rights-word bits that allow the row; 0 the menu's own rule
    std::uint32_t entry_code;
    std::uint32_t spare;  // its second byte is the list row's third look selector
    ListFn action;        // posts EVT_OPEN_SCREEN {target, 0, 0} (dropped when the queue is full)
};

inline constexpr std::uint16_t UI_MENU_ENTRY_BASE = 2832;
inline constexpr std::uint8_t UI_MENU_ROW_LOOK = 0x26;

inline constexpr std::size_t UI_CONFIG_MENU_ROWS = 21;
inline constexpr std::size_t UI_CAL_MENU_ROWS = 7;
inline constexpr std::size_t UI_INFO_MENU_ROWS = 7;
inline constexpr std::size_t UI_MEASURE_MENU_ROWS = 5;
extern MenuItemRecord ConfigMenuItems[UI_CONFIG_MENU_ROWS];
extern MenuItemRecord CalMenuItems[UI_CAL_MENU_ROWS];
extern MenuItemRecord InfoMenuItems[UI_INFO_MENU_ROWS];
extern MenuItemRecord MeasureMenuItems[UI_MEASURE_MENU_ROWS];

// Rows the instrument rules name.
inline constexpr std::size_t UI_CAL_ROW_METER = 2;
inline constexpr std::size_t UI_CAL_ROW_ANALOG_INPUTS = 4;
inline constexpr std::size_t UI_MEASURE_ROW_TEMP_SOURCE = 2;
inline constexpr std::size_t UI_MEASURE_ROW_TDL_QUICK_SETUP = 4;

// The constant contents: every row visible, kinds as before any device state was seen (rows
// whose kind depends on the device start inactive).
void UI_Menus_Reset();

// Sets the visible flags of every CONFIG, CAL and INFO row from rights: a CONFIG row with a mask
// is visible when rights has one of its bits, one without follows RIGHTS_CONFIG (bit 2); a CAL row
// is visible without a mask or with one of its bits; an INFO row as a CONFIG row, but following
// bit 0. The Measurement rows have no rights.
void UI_ScreenLogin_SetMenuVisibility(std::uint32_t rights);

// Hides what the instrument lacks, only clearing visible flags: "Calibrate Meter" and
// "Temperature Source" on board variants 3 and 4, "Calibrate Analog Inputs" without an analog
// (current) input, "TDL Quick Setup" unless the board variant is 2.
void UI_Menus_HideByInstrument();

// The rights of user (UI_ScreenLogin_RightsOf) applied to the menus, then the instrument rules.
// The login screens' rights callback (UiScreenRegistration::login_apply_rights).
void UI_ScreensHome_ApplyRights(std::uint32_t user);

// The list rows of each menu: its visible records in table order (entry code in bytes 0-3, spare
// word in bytes 4-7, the action).
extern MenuRowRecord ConfigMenuRows[UI_CONFIG_MENU_ROWS];
extern MenuRowRecord CalMenuRows[UI_CAL_MENU_ROWS];
extern MenuRowRecord InfoMenuRows[UI_INFO_MENU_ROWS];
extern MenuRowRecord MeasureMenuRows[UI_MEASURE_MENU_ROWS];

// Copies the visible records of table into rows (room for every record), sets the list's total to
// their number and runs UI_Widget_FillPagedList. A menu whose rows are all invisible gets an
// empty list.
std::uint32_t UI_Menus_FillRows(PagedListWidget* list, const MenuItemRecord* table,
                                std::size_t count, MenuRowRecord* rows);
// The fill callbacks of the four menus' lists (on every refresh of the list).
std::uint32_t UI_ScreenConfigMenu_FillRows(PagedListWidget* list);
std::uint32_t UI_ScreenCalMenu_FillRows(PagedListWidget* list);
std::uint32_t UI_ScreenInfoMenu_FillRows(PagedListWidget* list);
std::uint32_t UI_ScreenMeasureMenu_FillRows(PagedListWidget* list);

// ---- Row kinds ----------------------------------------------------------------------------------

// Byte 0 of each entry code from the device state (1 active, 0 inactive); the other bytes stay.
// CONFIG: "QDX Setup" with a ready digital channel (UI_Channel_AnyQdxIdle(0)); "TDL File Transfer"
// with a connected TDL channel whose sensor record reports type 21 with bit 0 of its gas option
// byte set. CAL: "Calibrate Sensor" with UI_Channel_AnyReady; "Calibrate Electronics" with a
// connected digital channel of type 5 or 6; "Calibrate Meter" with an analog channel; "Pharma
// Waters Verify" with a connected channel that is digital of type 5 or 6 with bit 0 of its sensor
// byte 46 set, or analog of type 7 or 8. INFO: "Tessarim" and "QDX Diagnostics" as "QDX Setup",
// "Calibration Data" with UI_Channel_AnyReady, "Sensor Info" with UI_Channel_AnyQdxIdle(1).
// Measurement: "Parameter Setting" unless every channel is of type 13 or every channel is of type
// 21 without being a connected digital channel; "Temperature Source" with an analog channel; "TDL
// Quick Setup" with UI_Channel_AnyTdl. Every other row is always active.
void UI_ScreenConfigMenu_UpdateRowKinds();
// The CONFIG menu after a measurement set-up was applied (UiEditCopyHooks::refresh_config_menu):
// digital_setup 1 makes "QDX Setup" active; 0 makes it and "TDL File Transfer" inactive. Then
// ConfigMenuRows is rebuilt from the visible records in table order, as the list's fill does.
void UI_ScreenConfigMenu_RefreshAfterSetup(std::uint8_t digital_setup);
void UI_ScreenCalMenu_UpdateRowKinds();
void UI_ScreenInfoMenu_UpdateRowKinds();
void UI_ScreenMeasureMenu_UpdateRowKinds();

// ---- Row actions with more than an open ---------------------------------------------------------

// CONFIG row 0: the Measurement menu's title path (page variable 23 = 1: two path elements, 808 =
// 0: "Meas"), then EVT_OPEN_SCREEN {SCREEN_MEASURE_MENU, 0, 0}. Result 1.
std::uint32_t UI_ScreenConfigMenu_OpenMeasurement(PagedListWidget* list);
// INFO row 6: SCREEN_DLI_ACT_INFO when the first channel is digital and its type in the channel
// set-up copy is 0, otherwise SCREEN_MESSAGE_BOX with the no-access message
// (UI_MessageBox_InitNoAccess). Result 1.
std::uint32_t UI_ScreenInfoMenu_OpenDliActInfo(PagedListWidget* list);

// Rows of table whose visible flag is 1.
std::size_t UI_Menus_VisibleCount(const MenuItemRecord* table, std::size_t rows);
