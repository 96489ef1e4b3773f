// The digital-sensor set-up record and its value rows: what the set-up sub-pages edit, and the
// apply step that makes the edits the saved settings and turns them into sensor writes and jobs.
//
// QdxSetupRecord is the monitoring record of the settings (fields pNNN store parameter NNN): the
// edit copy is UiEditCopies.qdx_setup, the saved copy APP_SETTINGS_GetSensorMonitorSaved. The
// rows of a sub-page are the items 12463-12466; each row's value is its field code (number rows:
// 0-50; No/Yes rows: 0-30; DLI rows: 1 stress level, 2 learning DLI) and every callback acts on
// the edit copy and the reset requests of QdxSetupChannel. A code without a row does nothing.
//
// Threads: application task, display lock held (inside the UI step).
#pragma once

#include <cstdint>

#include "app_settings_channel.h"
#include "app_settings_sensor.h"
#include "gui_menu_item.h"

using QdxSetupRecord = SensorMonitorRecord;

// ---- Edit state ------------------------------------------------------------------------------

// The reset requests of each channel, cleared on entry of the set-up screen: 0 no, 1 yes; request
// 1 holds the DLI stress level 0-2 (mirrored into the record's p136).
inline constexpr std::uint8_t QDX_RESET_REQUESTS = 27;
extern std::uint8_t QdxResetFlags[APP_SETTINGS_CHANNELS][QDX_RESET_REQUESTS];
// The channel whose record and requests the rows edit (0 or 1); 0 on entry.
extern std::uint8_t QdxSetupChannel;
// The 1-based page of a two-page set-up screen (the pH list, the ozone SAN sub-page).
extern std::uint8_t QdxSetupPageNumber;

// ---- Number rows -----------------------------------------------------------------------------

inline constexpr std::uint8_t QDX_FIELD_CODES = 51;

// The keyboard range of code for the current edit copy: the fixed range, or for a temperature
// pair the range narrowed by the partner (CIP maximum = SIP - 0.01 when SIP <= 100; SIP minimum =
// CIP + 0.01 when CIP >= 90), for the SAN concentrations the other one as the bound. false for a
// code without a field.
bool UI_QdxField_Range(std::uint8_t code, double* minimum, double* maximum);

// on_refresh: flag byte 0; the field as text with the code's decimals; a float field then holds
// the value as shown (12.34 with one decimal becomes 12.3f). Returns 1.
std::uint32_t UI_QdxField_Refresh(MenuItemWidget* item);
// on_activate: writes the code's keyboard request (KeyboardRequestTable row of the code's
// descriptor: target row, title, characters, unit, range, the row's text as the entry) and posts
// {EVT_OPEN_SCREEN, SCREEN_KEYBOARD, 0, request}; nothing when GuiEventQueue is full. Returns 1.
std::uint32_t UI_QdxField_Edit(MenuItemWidget* item);
// handler: EVT_SET_VALUE takes the entry as the row's text and stores its leading number (0 when
// none): a float field as it is; an integer field rounded through "%.0f" (ties to even) and cut
// to its width. Then the row's refresh and a redraw. Other events: GUI_ItemHandler.
std::uint32_t UI_QdxField_Store(WidgetHeader* widget, const AppEvent* event);

// ---- No/Yes rows (codes 0-30) ----------------------------------------------------------------

// on_refresh: "No"/"Yes" of the stored answer (reset request, or p222 / p224 for codes 10 and
// 12); state 0, flag byte 1. Returns 1.
std::uint32_t UI_QdxChoice_Refresh(MenuItemWidget* item);
// on_activate: ChoiceList {stored answer, "No", "Yes"} and EVT_ENABLE to the screen's drop-down.
// Returns 1.
std::uint32_t UI_QdxChoice_Open(MenuItemWidget* item);
// handler: EVT_SET_VALUE {text id, index}: a new text is shown and its index stored; the screen
// is redrawn in any case. Other events: GUI_ItemHandler.
std::uint32_t UI_QdxChoice_Store(WidgetHeader* widget, const AppEvent* event);

// ---- DLI rows (value 1: stress level Low/Medium/High; 2: learning DLI Off/On) ----------------

// on_refresh: row 1 copies request 1 into p136 and shows its level; row 2 shows p141. State 0,
// flag byte 1. Returns 1.
std::uint32_t UI_QdxDliChoice_Refresh(MenuItemWidget* item);
// on_activate: the drop-down at request 1 (row 1) or p141 (row 2). Returns 1.
std::uint32_t UI_QdxDliChoice_Open(MenuItemWidget* item);
// handler: EVT_SET_VALUE with a new text: row 1 stores the index in p136 and request 1, row 2 in
// p141; the text is shown and the screen redrawn. Other events: GUI_ItemHandler.
std::uint32_t UI_QdxDliChoice_Store(WidgetHeader* widget, const AppEvent* event);

// ---- Apply -----------------------------------------------------------------------------------

// Makes the edit copy the saved copy (all channels); for each digital channel saves its
// parameters (APP_SETTINGS_SaveSensorMonitor) and configuration items (APP_SETTINGS_SetMeasConfig);
// SettingsDirty := 1 and an all-zero event into HoldUpdateQueue. Then, for each digital channel
// with its sensor connected, writes the sensor items of its configured type from the edits and
// the reset requests and requests the parameter write, then the statistics job, where needed.
// The requests stay set. Called by the set-up screen's save question on "Yes".
void UI_ScreenQdxSetup_Apply();
