// The digital-sensor set-up screen (SCREEN_QDX_SETUP, 0xA05C): a channel row and the list of the
// selected channel's set-up pages, one row per sub-page of SCREEN_QDX_SETUP_PAGE
// (ui_screen_qdx_setup_page.h). The rows depend on the channel's configured sensor type (and for
// some types on the sensor's firmware version, sub-kind and variant byte); a digital pH channel
// whose sensor runs firmware 7.0 or later has a second page with the DLI stress adjustment.
//
// Edits go into the set-up edit copy (UiEditCopies.qdx_setup) and the reset requests
// (QdxResetFlags, ui_qdx_setup.h). Leaving a touched screen asks "Save Changes ?": Yes applies
// the copy (UI_ScreenQdxSetup_Apply), marks the ready channels and waits in the question until
// the store has committed and the sensors have worked off their writes (bounded by the
// question); No reloads the copy from the saved copy; Cancel keeps the edits on screen.
//
// A chosen channel rebuilds the screen through the UI step: {EVT_OPEN_SCREEN, SCREEN_QDX_SETUP, 0,
// 1}; the builder then takes the top screen as the screen to rebuild.
//
// Thread: application task, inside the UI step (display lock held). No lock of its own.
#pragma once

#include <cstdint>

#include "gui_menu_item.h"
#include "gui_screen.h"
#include "ui_main.h"

inline constexpr std::uint16_t PAGE_QDX_SETUP = 131;         // channel row and four list rows
inline constexpr std::uint16_t PAGE_QDX_SETUP_SECOND = 132;  // page 2 of a digital pH channel

inline constexpr std::uint32_t WID_QDX_CHANNEL = 12316;
inline constexpr std::uint32_t WID_QDX_CHANNEL_LABEL = 12436;
inline constexpr std::uint32_t WID_QDX_LIST_LABEL = 12437;
inline constexpr std::uint32_t WID_QDX_SENSOR_TYPE = 12438;  // child of the channel row
inline constexpr std::uint32_t WID_QDX_DLI_ROW = 12327;      // the one row of page 2
inline constexpr std::uint32_t WID_QDX_LIST_FIRST = 12328;   // list rows 12328-12331
inline constexpr std::uint32_t WID_QDX_LIST_ROWS = 4;

// Build modes.
inline constexpr std::uint32_t QDX_SETUP_CREATE = 0;
inline constexpr std::uint32_t QDX_SETUP_REBUILD = 1;

// Sensor types 0..21 each have an entry in the list-builder table; none: the type has no list.
inline constexpr std::uint8_t QDX_SETUP_SENSOR_TYPES = 22;
using QdxListBuilder = void (*)(ScreenWidget* screen);
extern const QdxListBuilder QdxSetupListBuilders[QDX_SETUP_SENSOR_TYPES];

// The ScreenTable builder. Mode 0: creates the screen over screen (the opener) with the list of
// the first channel on offer. Mode 1: rebuilds screen in place (it must be this screen; its own
// opener gives the navigation items) for the selected channel. Other modes, or a rebuild of
// another screen: none.
ScreenWidget* UI_ScreenQdxSetup_Build(ScreenWidget* screen, std::uint32_t mode);
// Init callback (once, inside the creation): full window, title variables; the selected channel
// and every reset request cleared, the counter-reset bytes of every channel's edit copy cleared;
// the ready digital pH sensors' DLI stress level, the ready CO2 hi sensors' ACT initial, cycle
// limits and temperatures and the ready TDL sensors' TTM initial copied into the edit copy
// (through APP_SETTINGS_CorrectSensorMonitor: values out of range take its defaults). The copies
// do not touch the screen. Returns 1.
std::uint32_t UI_ScreenQdxSetup_Init(ScreenWidget* screen);
// Screen handler: EVT_PAGE_DOWN and EVT_PAGE_UP to UI_ScreenQdxSetup_Page, everything else to
// GUI_ScreenHandler. Result 1.
std::uint32_t UI_ScreenQdxSetup_Handle(WidgetHeader* widget, const AppEvent* event);
// Turns the page of a two-page list (digital pH with firmware 7.0 or later): page 1 layout 131
// with the channel row and the pH rows, page 2 layout 132 with the DLI stress row. Nothing on
// any other list, for a page up on page 1 or a page down on page 2.
void UI_ScreenQdxSetup_Page(ScreenWidget* screen, std::uint32_t code);
// 1 when the selected channel's list has two pages (configured type 0, firmware 7.0 or later).
std::uint8_t UI_ScreenQdxSetup_IsPaged();
// The leave callback: the question over a touched screen (it becomes the top screen, result 2);
// an untouched screen closes at once (result 1) with nothing applied.
std::uint32_t UI_ScreenQdxSetup_AskOnLeave(ScreenWidget** top, const AppEvent* event);
// Yes: applies the set-up, marks the ready channels (UI_SaveWait_MarkReadyChannels), sets
// UiSaveWaitFlag and arms the wait timer (slot 5, 20 ticks) the question watches. Returns 1.
std::uint32_t UI_ScreenQdxSetup_Confirm(MenuItemWidget* item);
// No: reloads the edit copy (UI_EditCopy_LoadQdxSetup), then the pending navigation goes on.
std::uint32_t UI_ScreenQdxSetup_Discard(MenuItemWidget* item);

// ---- List builders: the labels, the channel row, then the type's rows -------------------------
void UI_ScreenQdxSetup_ListPh(ScreenWidget* screen);           // types 0, 14
void UI_ScreenQdxSetup_ListO2(ScreenWidget* screen);           // types 1-3, 15
void UI_ScreenQdxSetup_ListDigitalCond(ScreenWidget* screen);  // types 5, 6
void UI_ScreenQdxSetup_ListCond(ScreenWidget* screen);         // types 7, 8
void UI_ScreenQdxSetup_ListOptO2(ScreenWidget* screen);        // type 12 (sub-kind, variant)
void UI_ScreenQdxSetup_ListO3(ScreenWidget* screen);           // type 13
void UI_ScreenQdxSetup_ListCo2(ScreenWidget* screen);          // type 16
void UI_ScreenQdxSetup_ListCo2Hi(ScreenWidget* screen);        // type 17
void UI_ScreenQdxSetup_ListTdl(ScreenWidget* screen);          // type 21

// ---- Channel row and list rows -----------------------------------------------------------------
// The selected channel's name (option list 13), state 0, flag 1; its sensor type name (option
// list 3 entry of the configured type) in element 12438, hidden when the type has no name.
std::uint32_t UI_ScreenQdxSetup_RefreshChannel(MenuItemWidget* item);
// The drop-down over the channels on offer; nothing below two (result 0).
std::uint32_t UI_ScreenQdxSetup_OpenChannels(MenuItemWidget* item);
// EVT_SET_VALUE {text id}: another text becomes the row's text, its channel (option list 13
// value, 0 when none) the selected channel, and the rebuild is posted; variables 169 = 80 and
// 170 = 15 and a redraw in any case. Other events: GUI_ItemHandler.
std::uint32_t UI_ScreenQdxSetup_ChannelChosen(WidgetHeader* widget, const AppEvent* event);
// A list row: posts {EVT_OPEN_SCREEN, SCREEN_QDX_SETUP_PAGE, 0, row value} (dropped when
// GuiEventQueue is full). Returns 1.
std::uint32_t UI_ScreenQdxSetup_OpenSubPage(MenuItemWidget* item);

// The configured sensor type of channel from its channel set-up edit copy (the type of its
// interface); 255 for a channel above 1.
std::uint8_t UI_ScreenQdxSetup_ConfiguredType(std::uint8_t channel);
