// The digital-sensor diagnostics: SCREEN_QDX_DIAG (0xA00D, "QDX Diagnostics", opened from the INFO
// menu) picks a digital channel and one of up to three diagnostic groups of its sensor type;
// SCREEN_QDX_DIAG_VALUES (0xA00E) shows that group's values read from the sensor's data items
// (cleaning-cycle counters against their limits, the life-time indicators DLI, TTM and ACT with
// bars, operating time, maximum temperatures, excursion counters, highest measured values) and
// reads them again on every EVT_TICK. Both screens only read: nothing goes to the sensor or the
// store.
//
// The diagnostics keep their own selected channel and channel choice (QdxDiagChannel,
// QdxDiagChoices), apart from the set-up screen's. Every refresh of the channel row selects the
// first channel on offer again; with none on offer the row shows no name and channel 0 is used.
//
// The values page writes the element templates 12476-12500 (labels, values, units), the variant
// element 12427 (which arrangement of layout PAGE_QDX_DIAG_VALUES shows), the bar variables
// 167/542/543 (part left, 0-100) with their colour stages 883/885/886, and the date text 161.
//
// Thread: application task, inside the UI step (display lock held). No lock of its own.
#pragma once

#include <cstdint>

#include "gui_element.h"
#include "gui_menu_item.h"
#include "gui_screen.h"
#include "ui_qdx_common.h"

inline constexpr std::uint16_t PAGE_QDX_DIAG = 2220;
inline constexpr std::uint16_t PAGE_QDX_DIAG_VALUES = 2253;

inline constexpr std::uint32_t WID_QDX_DIAG_CHANNEL = 12316;
inline constexpr std::uint32_t WID_QDX_DIAG_GROUP_FIRST = 12328;  // group rows 12328-12330
inline constexpr std::uint32_t WID_QDX_DIAG_GROUP_ROWS = 3;
inline constexpr std::uint32_t WID_QDX_DIAG_SENSOR_TYPE = 12438;  // child of the channel row
inline constexpr std::uint32_t WID_QDX_DIAG_VARIANT = 12427;
inline constexpr std::uint32_t WID_QDX_DIAG_FIRST_VALUE = 12476;  // 12476-12500
inline constexpr std::uint32_t WID_QDX_DIAG_VALUE_ELEMENTS = 25;

// Diagnostic groups (codes of option list 21).
inline constexpr std::uint8_t QDX_DIAG_CYCLES = 0;
inline constexpr std::uint8_t QDX_DIAG_SENSOR_MONITOR = 1;
inline constexpr std::uint8_t QDX_DIAG_MAX_TEMPERATURE = 2;
inline constexpr std::uint8_t QDX_DIAG_UV_LAMP = 3;
inline constexpr std::uint8_t QDX_DIAG_EXCURSIONS = 4;
inline constexpr std::uint8_t QDX_DIAG_FILTER = 5;
inline constexpr std::uint8_t QDX_DIAG_SERVICE = 6;
inline constexpr std::uint8_t QDX_DIAG_HIGHEST = 7;
inline constexpr std::uint8_t QDX_DIAG_GROUP_HIDDEN = 0xFF;  // the row is not shown

// The channel the diagnostics show and the channels on offer.
extern std::uint8_t QdxDiagChannel;
extern QdxChannelChoice QdxDiagChoices;

// The groups of rows 12328-12330 for a configured sensor type (and the sensor's sub-kind, read
// for type 12): QDX_DIAG_GROUP_HIDDEN for a hidden row. False for the types that leave the rows
// as they are (4, 9-11, 18-20 and above 21).
bool UI_QdxDiag_GroupsOf(std::uint8_t sensor_type, std::uint8_t sub_kind,
                         std::uint8_t groups[WID_QDX_DIAG_GROUP_ROWS]);

// ---- SCREEN_QDX_DIAG -------------------------------------------------------------------------

// ScreenTable builder: layout 2220 over opener; labels, channel row, three group rows, back key;
// EVT_REFRESH. The argument is not used.
ScreenWidget* UI_ScreenQdxDiag_Build(ScreenWidget* opener, std::uint32_t argument);
// Init callback: full window, title variables. Returns 1.
std::uint32_t UI_ScreenQdxDiag_Init(ScreenWidget* screen);
// Channel row refresh: collects the channels on offer, shows the first one's name (state 0, flag
// 1) and selects its channel; element 12438 shows the channel's sensor type name (hidden when the
// type has none). Returns 1.
std::uint32_t UI_ScreenQdxDiag_RefreshChannel(MenuItemWidget* item);
// Channel row activate: the drop-down over the channels on offer (nothing below two: result 0).
std::uint32_t UI_ScreenQdxDiag_OpenChannels(MenuItemWidget* item);
// Channel row handler: EVT_SET_VALUE {row, text id} with another text selects that text's channel,
// shows the group rows and refreshes them; every event then goes to GUI_ItemHandler.
std::uint32_t UI_ScreenQdxDiag_ChannelChosen(WidgetHeader* widget, const AppEvent* event);
// Group row refresh: the row's group (value) and its option list 21 name, or the row hidden.
std::uint32_t UI_ScreenQdxDiag_RefreshGroup(MenuItemWidget* item);
// Group row activate: posts {EVT_OPEN_SCREEN, SCREEN_QDX_DIAG_VALUES, 0, group} (dropped when
// GuiEventQueue is full). Returns 1.
std::uint32_t UI_ScreenQdxDiag_OpenGroup(MenuItemWidget* item);

// ---- SCREEN_QDX_DIAG_VALUES ------------------------------------------------------------------

// ScreenTable builder: layout 2253 over opener with group as value; back key 12506, title 12501,
// icon 12426 (state 1); runs UI_ScreenQdxDiagValues_Init, then EVT_REFRESH.
ScreenWidget* UI_ScreenQdxDiagValues_Build(ScreenWidget* opener, std::uint32_t group);
// Dialog window, popup; title "ChN - type - group" of the channel shown in the opener's channel
// row; bars cleared, title-bar page keys hidden; the first fill. Returns 1.
std::uint32_t UI_ScreenQdxDiagValues_Init(ScreenWidget* screen);
// Fills the values of group for QdxDiagChannel: hides 12476-12500, then writes the variant, the
// labels, values, units, bars and date of the group's row set for the channel's type. Groups 3,
// 5, 6 and those without a set for the type leave everything hidden.
void UI_ScreenQdxDiagValues_Fill(std::uint32_t group);
// EVT_TICK: fill again and ask for a redraw; other events: GUI_ScreenHandler. Result 1.
std::uint32_t UI_ScreenQdxDiagValues_Handle(WidgetHeader* widget, const AppEvent* event);
