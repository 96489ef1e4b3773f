// SCREEN_CAL_DATA (0xA008) and its popup SCREEN_CAL_DATA_DETAIL (0xA009): the stored calibration
// data of a channel's sensor, read only. The screen offers the selectable channels (option list
// 13), shows the channel's sensor type, offers the data sets the sensor holds ("Actual",
// "Factory", "Cal 1" ...) and opens the popup with the "Cal Data" key; the popup shows the data
// set on one to five pages (cal_data_pages.h).
//
// On building, every connected optical-oxygen channel is asked for its calibration data again
// (sensor job 49). A ready one is also marked (SensorRefreshPending) and its marker job requested;
// the mark is kept only when the request was accepted. While marks are pending the screen waits:
// after 200 ms the "Please wait..." box shows, and the first tick with no channel marked ends the
// wait and draws the screen. The wait is bounded: after 20 s this wait's marks and both timers are
// cleared, UiBusyFlag goes back to 0 and the screen is drawn with the data it has.
//
// Threads: application task, inside the UI step, display lock held.
#pragma once

#include <cstdint>

#include "app_queue.h"
#include "gui_menu_item.h"
#include "gui_screen.h"

// Widget ids.
inline constexpr std::uint32_t WID_CAL_DATA_LABEL_CHAN = 12436;
inline constexpr std::uint32_t WID_CAL_DATA_CHANNEL_FIELD = 12317;
inline constexpr std::uint32_t WID_CAL_DATA_TYPE_NAME = 12437;
inline constexpr std::uint32_t WID_CAL_DATA_SET_FIELD = 12320;
inline constexpr std::uint32_t WID_CAL_DATA_OPEN_KEY = 12323;
inline constexpr std::uint32_t WID_CAL_DATA_TITLE = 12501;
inline constexpr std::uint32_t WID_CAL_DATA_NOTE = 12502;
inline constexpr std::uint32_t WID_CAL_DATA_PAGE_MARK = 12427;
inline constexpr std::uint32_t WID_CAL_DATA_PAGE_UP = 12504;
inline constexpr std::uint32_t WID_CAL_DATA_PAGE_DOWN = 12505;
inline constexpr std::uint32_t WID_CAL_DATA_DETAIL_BACK = 12506;
inline constexpr std::uint32_t WID_CAL_DATA_NOTE_BACK = 12469;

// Page variables of the popup's page state.
inline constexpr std::uint16_t CAL_DATA_VAR_PAGE_NUMBER = 405;
inline constexpr std::uint16_t CAL_DATA_VAR_PAGE_COUNT = 406;
inline constexpr std::uint16_t CAL_DATA_VAR_PAGE_MARK = 181;

// The channel whose data are shown; the history-kind pH data set 0-6 ("Actual" .. "Temp Cal").
extern std::uint8_t CalDataChannel;
extern std::uint32_t CalDataPhSet;

// The popup's text for sensor types without calibration data pages.
extern const char16_t CalDataNoDataText[];

// ScreenTable builders. The popup's argument is its layout (0: no data page).
ScreenWidget* UI_ScreenCalData_Build(ScreenWidget* opener, std::uint32_t argument);
ScreenWidget* UI_ScreenCalDataDetail_Build(ScreenWidget* opener, std::uint32_t argument);

// Full window; page variables 459 = 80, 460 = 17, 23 = 1 (path title), 808 = 14. Result 1.
std::uint32_t UI_ScreenCalData_Init(ScreenWidget* screen);
// The refresh wait (EVT_WAIT_TIMEOUT, EVT_TIMER2_TIMEOUT, EVT_TICK); the rest to
// GUI_ScreenHandler. Result 1.
std::uint32_t UI_ScreenCalData_HandleEvent(WidgetHeader* screen, const AppEvent* event);
// on_refresh of the channel field: the selectable channels, the first shown and made
// CalDataChannel, the key's text, the type label. Result 1.
std::uint32_t UI_ScreenCalData_RefreshChannel(MenuItemWidget* field);
// on_activate of the channel field: the channel list into the drop-down.
std::uint32_t UI_ScreenCalData_OpenChannels(MenuItemWidget* field);
// Handler of the channel field: EVT_SET_VALUE {b text id} with a new channel name takes that
// channel, shows its type and "Actual"; every event then goes to GUI_ItemHandler.
std::uint32_t UI_ScreenCalData_ChannelHandler(WidgetHeader* field, const AppEvent* event);
// on_activate of the data-set field: the offered data sets into the drop-down.
std::uint32_t UI_ScreenCalData_OpenDataSets(MenuItemWidget* field);
// on_refresh of the data-set field: "Factory1" for a two-gas TDL, else "Actual". Result 1.
std::uint32_t UI_ScreenCalData_RefreshDataSet(MenuItemWidget* field);
// Handler of the data-set field: EVT_SET_VALUE of a history-kind pH channel sets CalDataPhSet;
// then GUI_ItemHandler.
std::uint32_t UI_ScreenCalData_DataSetHandler(WidgetHeader* field, const AppEvent* event);
// on_activate of the "Cal Data" key: posts {EVT_OPEN_SCREEN, SCREEN_CAL_DATA_DETAIL, 0, layout}.
std::uint32_t UI_ScreenCalData_OpenDetail(MenuItemWidget* key);
// The popup's first page: window, title, page state, fill. Result 1.
std::uint32_t UI_ScreenCalDataDetail_Fill(ScreenWidget* popup);
// EVT_PAGE_DOWN and EVT_PAGE_UP; the rest to GUI_ScreenHandler. Result 1.
std::uint32_t UI_ScreenCalDataDetail_HandleEvent(WidgetHeader* popup, const AppEvent* event);

// Test back door: no wait pending, nothing marked.
void UI_ScreenCalData_Reset_i();
// 1 while the refresh wait runs.
std::uint8_t UI_ScreenCalData_Waiting_i();
