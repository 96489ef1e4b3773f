// The PID controller set-up (SCREEN_PID_SETUP, 0xA061) and its characteristic popup
// (SCREEN_PID_SETUP_PAGE, 0xA062). The screen has two or three pages: general (layout 166: the
// controller, its channel and measurement, the display line, hold and auto/manual), the output
// page of the mode (layout 167: Relay PL, Relay PF or Aout with gain, Tr and Td) and, while a
// measurement with a unit is assigned, the characteristic (layout 168), whose buttons "CP", "SP"
// and "Lim" open the popup (layouts 175-177) on the set point and dead band, the proportional
// limits or the two corner points.
//
// Everything is edited in the PID edit copy (UiEditCopies.pid) and the relay edit copy
// (RelaySourceTable slots 24 and 25); leaving with "Save Changes ?" answered Yes writes them
// (parameters 349-367, 354, the relays' condition bits), No loads both again, Cancel keeps the
// edits. The popup has no question of its own.
//
// Stored values are outside input (parameters 349-367 have no range check): an assignment beyond
// the topology's measurements counts as none, any other byte beyond its list shows the list's
// first entry, and a value is written back only when the user changes its row.
//
// Threads: application task, display lock held (inside the UI step).
#pragma once

#include <cstdint>

#include "app_queue.h"
#include "gui_element.h"
#include "gui_menu_item.h"
#include "gui_screen.h"
#include "ui_keyboard.h"

inline constexpr std::uint16_t PAGE_PID_GENERAL = 166;
inline constexpr std::uint16_t PAGE_PID_OUTPUTS = 167;
inline constexpr std::uint16_t PAGE_PID_CURVE = 168;
inline constexpr std::uint16_t PAGE_PID_SET_POINT = 175;
inline constexpr std::uint16_t PAGE_PID_PROP_LIMITS = 176;
inline constexpr std::uint16_t PAGE_PID_CORNER = 177;

// Rows of the pages (the same ids on every page; see the page builders).
inline constexpr std::uint32_t ITEM_PID_ROW_1 = 12317;  // controller / mode
inline constexpr std::uint32_t ITEM_PID_SIDES = 12318;
inline constexpr std::uint32_t ITEM_PID_ROW_2 = 12320;  // channel / output 1
inline constexpr std::uint32_t ITEM_PID_ROW_3 = 12321;  // measurement / output 2
inline constexpr std::uint32_t ITEM_PID_ROW_4 = 12323;  // display line / pulse / range 1
inline constexpr std::uint32_t ITEM_PID_RANGE_2 = 12324;
inline constexpr std::uint32_t ITEM_PID_ROW_5 = 12326;  // hold / gain
inline constexpr std::uint32_t ITEM_PID_ROW_6 = 12329;  // auto/manual / Tr
inline constexpr std::uint32_t ITEM_PID_TD = 12330;
inline constexpr std::uint32_t ITEM_PID_CP = 12473;
inline constexpr std::uint32_t ITEM_PID_SP = 12474;
inline constexpr std::uint32_t ITEM_PID_LIM = 12475;
inline constexpr std::uint32_t WID_PID_SLOT_LABEL = 12436;  // slot label / output page label
inline constexpr std::uint32_t WID_PID_OUT_1 = 12437;
inline constexpr std::uint32_t WID_PID_OUT_2 = 12438;
inline constexpr std::uint32_t WID_PID_UNIT_LABEL = 12439;
// The popup's rows, title, page keys and back key.
inline constexpr std::uint32_t ITEM_PID_VALUE_1 = 12463;
inline constexpr std::uint32_t ITEM_PID_VALUE_2 = 12464;
inline constexpr std::uint32_t WID_PID_POPUP_TITLE = 12501;
inline constexpr std::uint32_t WID_PID_CORNER_LABEL = 12476;
inline constexpr std::uint32_t ITEM_PID_POPUP_UP = 12504;
inline constexpr std::uint32_t ITEM_PID_POPUP_DOWN = 12505;
inline constexpr std::uint32_t ITEM_PID_POPUP_BACK = 12506;

inline constexpr std::uint8_t PID_CHOICE_ROWS = 16;
inline constexpr std::uint8_t PID_NUMBER_ROWS = 13;
inline constexpr std::uint8_t PID_PAGE_ROWS = 5;
inline constexpr std::uint8_t PID_SUB_PAGES = 4;
// The first relay-source slot of the controller: slots 24 and 25 are its outputs, 26 and 27 carry
// no relay; the condition bit of slot 24 + k is 0x200 << k.
inline constexpr std::uint8_t PID_RELAY_SLOT = 24;
inline constexpr std::uint32_t PID_RELAY_CONDITION = 0x200;

// The screen's state, rebuilt at every opening: the controller (always 0), the assigned channel
// (1-based, 0 none) and slot 0-3, page number 1-3 and page count 2-3 (page variables 405 and 406
// follow them) and the row of PidPageTable shown. The assigned measurement's unit code is
// UiEditCopies.pid_unit.
struct PidSetupScreenState {
    std::uint8_t controller;
    std::uint8_t channel;
    std::uint8_t slot;
    std::uint8_t page;
    std::uint8_t page_count;
    std::uint8_t page_row;
};
extern PidSetupScreenState UiPidSetup;

// The popup's state: its sub-page (row of PidSubPageTable), page number and count (page variables
// 407 and 408) and the unit prefix each of rows 5-10 shows (index row - 5).
struct PidSetupPageState {
    std::uint8_t sub_page;
    std::uint8_t page;
    std::uint8_t page_count;
    std::uint8_t prefix[6];
};
extern PidSetupPageState UiPidSetupPage;

using PidPageBuilder = void (*)(ScreenWidget* screen);
struct PidPageRow {
    std::uint16_t layout;
    PidPageBuilder build;
};
extern const PidPageRow PidPageTable[PID_PAGE_ROWS];
extern const PidPageRow PidSubPageTable[PID_SUB_PAGES];
// One drop-down request per choice row; count and current index are set each time a row opens.
// The drop-down reads the row through its UI handle.
extern ChoiceListRecord PidChoiceListTable[PID_CHOICE_ROWS];
// One keyboard request per number row; rows 5-10 get the unit, prefix and bounds when they open.
extern KeyboardRequest PidNumberEntryTable[PID_NUMBER_ROWS];

// ---- SCREEN_PID_SETUP -------------------------------------------------------------------------

// ScreenTable builder (argument unused): the screen on page 1.
ScreenWidget* UI_ScreenPidSetup_Build(ScreenWidget* opener, std::uint32_t argument);
// Full window, field boxes 80 x 17, title path "PID Controller", page 1 of 2 or 3, channel and
// slot from the edit copy's assignment. Result 1.
std::uint32_t UI_ScreenPidSetup_Init(ScreenWidget* screen);
// Page p (1-3) to its PidPageTable row and layout; another p keeps the row.
void UI_ScreenPidSetup_SelectPage(ScreenWidget* screen, std::uint8_t page);
// Navigation items, the page builder, page keys (greyed at the ends, hidden with one page), back
// key, drop-down, EVT_REFRESH.
void UI_ScreenPidSetup_BuildPage(ScreenWidget* screen);
void UI_ScreenPidSetup_BuildGeneralPage(ScreenWidget* screen);
void UI_ScreenPidSetup_BuildPulseLengthPage(ScreenWidget* screen);
void UI_ScreenPidSetup_BuildPulseFreqPage(ScreenWidget* screen);
void UI_ScreenPidSetup_BuildAoutPage(ScreenWidget* screen);
void UI_ScreenPidSetup_BuildCurvePage(ScreenWidget* screen);
// EVT_PAGE_UP on page 2 or 3, EVT_PAGE_DOWN below the page count: the page rebuilt; other events
// to GUI_ScreenHandler. Result 1.
std::uint32_t UI_ScreenPidSetup_HandleEvent(WidgetHeader* widget, const AppEvent* event);

// Choice rows (item value = PidChoiceListTable row; the Aout page's range 2 row is 15).
std::uint32_t UI_ScreenPidSetup_OpenChoice(MenuItemWidget* item);
std::uint32_t UI_ScreenPidSetup_StoreChoice(WidgetHeader* widget, const AppEvent* event);
std::uint32_t UI_ScreenPidSetup_RefreshChoice(MenuItemWidget* item);
// Number rows (item value = PidNumberEntryTable row 0-12). Edit posts {EVT_OPEN_SCREEN,
// SCREEN_KEYBOARD, 0, handle of the request} (dropped with a full GuiEventQueue). Store parses
// the row's text: rows 0, 1 to the nearest whole number, 2-4 and 11-12 as typed, 5-10 scaled by
// the keyboard's prefix with the characteristic following (pid_setup::FollowEntry).
std::uint32_t UI_ScreenPidSetup_EditNumber(MenuItemWidget* item);
std::uint32_t UI_ScreenPidSetup_StoreNumber(WidgetHeader* widget, const AppEvent* event);
std::uint32_t UI_ScreenPidSetup_RefreshNumber(MenuItemWidget* item);

// Result callback: "Save Changes ?" when a row was touched (result 2), else closes (1).
std::uint32_t UI_ScreenPidSetup_OnLeave(ScreenWidget** top, const AppEvent* event);
// Yes: the PID copy and the relays applied, the PID condition bits 0x200 << k moved to the relays
// of slots 24 + k, a pending analog-output release applied, the save wait. Result 1.
std::uint32_t UI_ScreenPidSetup_ApplyChanges(MenuItemWidget* item);
// No: the PID and relay copies loaded again, a pending release reloaded, then the closing event
// passed on.
std::uint32_t UI_ScreenPidSetup_DiscardChanges(MenuItemWidget* item);

// ---- SCREEN_PID_SETUP_PAGE --------------------------------------------------------------------

// on_activate of "CP" (value 0: sub-page 2), "SP" (1: sub-page 0) and "Lim" (2: sub-page 1):
// {EVT_OPEN_SCREEN, SCREEN_PID_SETUP_PAGE, 0, sub-page}, dropped with a full GuiEventQueue.
std::uint32_t UI_ScreenPidSetup_OpenSubPage(MenuItemWidget* item);
// ScreenTable builder: the popup on sub-page argument (0-3; another value: none).
ScreenWidget* UI_ScreenPidSetupPage_Build(ScreenWidget* opener, std::uint32_t argument);
// Window (47,27)-(268,212), popup; sub-page, page 1 of 2 (corner points) or 1. Result 1.
std::uint32_t UI_ScreenPidSetupPage_Init(ScreenWidget* screen);
// Title "PID Controller", the sub-page's rows, page keys with two pages, drop-down, back key,
// EVT_REFRESH.
void UI_ScreenPidSetupPage_BuildPage(ScreenWidget* screen);
void UI_ScreenPidSetupPage_BuildSetPoint(ScreenWidget* screen);
void UI_ScreenPidSetupPage_BuildPropLimits(ScreenWidget* screen);
void UI_ScreenPidSetupPage_BuildCornerLow(ScreenWidget* screen);
void UI_ScreenPidSetupPage_BuildCornerHigh(ScreenWidget* screen);
// Paging between the low and the high corner; other events to GUI_ScreenHandler. Result 1.
std::uint32_t UI_ScreenPidSetupPage_HandleEvent(WidgetHeader* widget, const AppEvent* event);
