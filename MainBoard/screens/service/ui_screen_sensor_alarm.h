// The sensor alarm set-up (SCREEN_SENSOR_ALARM, layout 107): per channel the sensor events that
// raise the channel alarm (check list over the channel's working event mask), the relay the
// channel alarm drives (relay source slot 1 + channel), the relay the channel hold drives (slot
// 28 + channel), and each chosen relay's switching mode and delay (the relay's own record, shared
// with its other users). Everything is edited in the menu edit copies; leaving with "Save Changes
// ?" answered Yes stores it (parameters 372, 373, 368 and the relay records), No loads the copies
// again.
//
// Only channels 1 and 2 have relay slots: for a third channel or later the relay, mode and delay
// rows are hidden and nothing is written for them; its events row stays.
//
// Threads: application task, display lock held (inside the UI step).
#pragma once

#include <cstdint>

#include "gui_element.h"
#include "gui_menu_item.h"
#include "gui_screen.h"
#include "ui_keyboard.h"
#include "ui_sensor_alarm_events.h"

inline constexpr std::uint16_t PAGE_SENSOR_ALARM = 107;
inline constexpr std::uint32_t WID_SENSOR_ALARM_CHANNEL = 12317;
inline constexpr std::uint32_t WID_SENSOR_ALARM_EVENTS = 12318;
inline constexpr std::uint32_t WID_SENSOR_ALARM_RELAY = 12320;
inline constexpr std::uint32_t WID_SENSOR_ALARM_RELAY_MODE = 12321;
inline constexpr std::uint32_t WID_SENSOR_ALARM_RELAY_DELAY = 12323;
inline constexpr std::uint32_t WID_SENSOR_ALARM_HOLD = 12326;
inline constexpr std::uint32_t WID_SENSOR_ALARM_HOLD_MODE = 12327;
inline constexpr std::uint32_t WID_SENSOR_ALARM_HOLD_DELAY = 12329;
inline constexpr std::uint32_t WID_SENSOR_ALARM_OPTIONS = 12436;      // "Options"
inline constexpr std::uint32_t WID_SENSOR_ALARM_RELAY_LABEL = 12437;  // "Alarm Relay"
inline constexpr std::uint32_t WID_SENSOR_ALARM_RELAY_DELAY_LABEL = 12438;
inline constexpr std::uint32_t WID_SENSOR_ALARM_HOLD_LABEL = 12439;  // "Hold Relay"
inline constexpr std::uint32_t WID_SENSOR_ALARM_HOLD_DELAY_LABEL = 12440;
inline constexpr std::uint32_t WID_SENSOR_ALARM_RELAY_SEC = 12442;
inline constexpr std::uint32_t WID_SENSOR_ALARM_HOLD_SEC = 12443;
inline constexpr std::uint8_t UI_SENSOR_ALARM_RELAY_CHANNELS = 2;  // channels with relay slots
inline constexpr std::uint32_t UI_SENSOR_ALARM_DIAG_KIND = 2;

// What the screen owns while the keyboard or the check list is open, and the old channel alarm
// relays handed to the diagnostics (valid through the direct call).
struct SensorAlarmScreenState {
    KeyboardRequest delay_request;
    CheckListRow event_rows[SENSOR_EVENTS_MAX];
    CheckListRequest event_request;
    std::uint8_t old_relays[UI_SENSOR_ALARM_RELAY_CHANNELS];
    std::uint8_t events_channel;  // the channel the check list rows were built for
};
extern SensorAlarmScreenState UiSensorAlarm;

// ScreenTable builder (argument unused): the opener's navigation items, 12354 and the back key,
// the drop-down, "Options", the channel selector (channel 1) with the events row, the alarm relay
// with its mode and delay and the hold relay with its mode and delay under it; EVT_REFRESH.
ScreenWidget* UI_ScreenSensorAlarm_Build(ScreenWidget* opener, std::uint32_t argument);
// Full window; navigation level 2 with breadcrumb 29; the general-alarm note hidden. Result 1.
std::uint32_t UI_ScreenSensorAlarm_Init(ScreenWidget* screen);
// Result callback: "Save Changes ?" when touched (Yes: Save, No: Discard), else closes.
std::uint32_t UI_ScreenSensorAlarm_Leave(ScreenWidget** top, const AppEvent* event);
// Yes: for each channel with relay slots the working mask becomes the stored one, slot 1 +
// channel its assignment, written into 372 (element channel) and 373 (channel x 32 + byte); an
// empty HoldUpdateQueue event; slot 28 + channel into its assignment and 368; the relay records
// applied (group 1); the save wait; the diagnostics request {2, old channel alarm relays}.
std::uint32_t UI_ScreenSensorAlarm_Save(MenuItemWidget* item);
// No: masks, hold slots and relay records back from what is stored, then the closing event on.
std::uint32_t UI_ScreenSensorAlarm_Discard(MenuItemWidget* item);

// The channel the selector of from's screen shows (its entry of option list 13; 0 when none).
std::uint8_t UI_ScreenSensorAlarm_Channel(WidgetHeader* from);

// The channel field's list (a choice field, UI_Item_MakeChoice): the instrument's channels.
void UI_ScreenSensorAlarm_FillChannels(MenuItemWidget* item, DropDownRequest* list);
std::uint32_t UI_ScreenSensorAlarm_OnChannel(WidgetHeader* widget, const AppEvent* event);
std::uint32_t UI_ScreenSensorAlarm_OpenEvents(MenuItemWidget* item);
std::uint32_t UI_ScreenSensorAlarm_RefreshEvents(MenuItemWidget* item);
std::uint32_t UI_ScreenSensorAlarm_ApplyEvents(ScreenWidget** top, const AppEvent* event);
std::uint32_t UI_ScreenSensorAlarm_OpenRelayList(MenuItemWidget* item);
std::uint32_t UI_ScreenSensorAlarm_OnAlarmRelay(WidgetHeader* widget, const AppEvent* event);
std::uint32_t UI_ScreenSensorAlarm_OnHoldRelay(WidgetHeader* widget, const AppEvent* event);
std::uint32_t UI_ScreenSensorAlarm_RefreshAlarmRelay(MenuItemWidget* item);
std::uint32_t UI_ScreenSensorAlarm_RefreshHoldRelay(MenuItemWidget* item);
// Mode: no list while the relay carries the general alarm (its polarity is fixed).
std::uint32_t UI_ScreenSensorAlarm_OpenModeList(MenuItemWidget* item);
std::uint32_t UI_ScreenSensorAlarm_OnRelayMode(WidgetHeader* widget, const AppEvent* event);
std::uint32_t UI_ScreenSensorAlarm_RefreshAlarmMode(MenuItemWidget* item);
std::uint32_t UI_ScreenSensorAlarm_RefreshHoldMode(MenuItemWidget* item);
// Delay: keyboard "Relay Delay", 0-999 s, at most 3 characters.
std::uint32_t UI_ScreenSensorAlarm_EditAlarmDelay(MenuItemWidget* item);
std::uint32_t UI_ScreenSensorAlarm_EditHoldDelay(MenuItemWidget* item);
std::uint32_t UI_ScreenSensorAlarm_OnDelay(WidgetHeader* widget, const AppEvent* event);
std::uint32_t UI_ScreenSensorAlarm_RefreshAlarmDelay(MenuItemWidget* item);
std::uint32_t UI_ScreenSensorAlarm_RefreshHoldDelay(MenuItemWidget* item);
