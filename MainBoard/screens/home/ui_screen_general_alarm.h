// The general alarm set-up screen (SCREEN_GENERAL_ALARM, layout 107): which events raise the
// general alarm (check list of the events mask, parameter 371), the relay that signals it (relay
// field on relay source slot 0, parameter 370) and that relay's switching delay (the relay's own
// delay, shared with its other users). The general alarm relay always works inverted (energised
// while there is no alarm): choosing a relay marks it and sets its inverted flag, also when the
// relay is shared. Edits go into UiEditCopies.general_events and the relay edit copy; leaving
// with "Save Changes ?" answered Yes writes them, No loads both again.
//
// Threads: application task, display lock held (inside the UI step).
#pragma once

#include <cstdint>

#include "gui_element.h"
#include "gui_menu_item.h"
#include "gui_screen.h"
#include "ui_keyboard.h"

inline constexpr std::uint16_t PAGE_GENERAL_ALARM = 107;
inline constexpr std::uint32_t WID_GENERAL_ALARM_EVENTS = 12317;
inline constexpr std::uint32_t WID_GENERAL_ALARM_RELAY = 12320;
inline constexpr std::uint32_t WID_GENERAL_ALARM_DELAY = 12323;        // child of the relay row
inline constexpr std::uint32_t WID_GENERAL_ALARM_OPTIONS = 12436;      // "Options"
inline constexpr std::uint32_t WID_GENERAL_ALARM_RELAY_LABEL = 12437;  // "Relay"
inline constexpr std::uint32_t WID_GENERAL_ALARM_DELAY_LABEL =
    12438;  // "Delay", child of the delay
inline constexpr std::uint32_t WID_GENERAL_ALARM_INVERTED =
    12441;                                                     // "Inverted", child of the relay
inline constexpr std::uint32_t WID_GENERAL_ALARM_SEC = 12442;  // "sec", child of the delay
inline constexpr std::uint8_t UI_GENERAL_ALARM_EVENT_CODES =
    2;  // 0 "Power Failure", 1 "Software.."
// The diagnostic request kind that tells the diagnostics of the old general alarm relay.
inline constexpr std::uint32_t UI_GENERAL_ALARM_DIAG_KIND = 1;

// The delay's keyboard request and the events check list; the screen owns them while the
// keyboard or the list is open.
struct GeneralAlarmScreenState {
    KeyboardRequest delay_request;
    CheckListRow event_rows[UI_GENERAL_ALARM_EVENT_CODES];
    CheckListRequest event_request;
};
extern GeneralAlarmScreenState UiGeneralAlarm;

// ScreenTable builder: the opener's navigation items, item 12354, the labels "Options" and
// "Relay", the events, relay and delay rows, the drop-down, the back key; EVT_REFRESH.
ScreenWidget* UI_ScreenGeneralAlarm_Build(ScreenWidget* opener, std::uint32_t argument);
// Full window; page variables 459 = 80, 460 = 17, 23 = 1, 808 = 18, 47 = 0 (the warning shown).
std::uint32_t UI_ScreenGeneralAlarm_Init(ScreenWidget* screen);
// Result callback: "Save Changes ?" when touched (result 2), else closes (1).
std::uint32_t UI_ScreenGeneralAlarm_OnLeave(ScreenWidget** top, const AppEvent* event);
// Yes: the edited mask becomes the stored one, the edited relay the general alarm's assignment;
// 370 and 371 (both bytes) written; the relay sources and records applied (group 0: delays and
// inverted flags included; that apply posts the all-zero event into HoldUpdateQueue); the save
// wait; then the diagnostic request {1, previous general alarm relay} through the settings
// services' diag_request. Result 1.
std::uint32_t UI_ScreenGeneralAlarm_ApplyChanges(MenuItemWidget* item);
// No: slot 0 back to the stored relay, the stored mask into the edit copy, the relays loaded
// again, then the closing event passed on.
std::uint32_t UI_ScreenGeneralAlarm_DiscardChanges(MenuItemWidget* item);

// Events: the check list {title "Events Option", codes 0 and 1 marked by bits 0 and 1 of the
// edited mask} (dropped when GuiEventQueue is full); its result callback takes the marks back
// into bits 0 and 1, the other bits stay. Result 1.
std::uint32_t UI_ScreenGeneralAlarm_OpenEvents(MenuItemWidget* item);
std::uint32_t UI_ScreenGeneralAlarm_ApplyEvents(ScreenWidget** top, const AppEvent* event);

// Relay (screens::RelayField with the general-alarm mark): "None" hides "Inverted" and, through
// the subtree refresh, the delay row with its labels; the relay already shown only redraws.
std::uint32_t UI_ScreenGeneralAlarm_OpenRelayChoice(MenuItemWidget* item);
std::uint32_t UI_ScreenGeneralAlarm_StoreRelay(WidgetHeader* widget, const AppEvent* event);
std::uint32_t UI_ScreenGeneralAlarm_RefreshRelay(MenuItemWidget* item);

// Delay of the chosen relay in whole seconds (0-999; a typed value outside is clamped, a text
// without a number leaves it). Without a relay the row is hidden and does not open.
std::uint32_t UI_ScreenGeneralAlarm_EditDelay(MenuItemWidget* item);
std::uint32_t UI_ScreenGeneralAlarm_StoreDelay(WidgetHeader* widget, const AppEvent* event);
std::uint32_t UI_ScreenGeneralAlarm_RefreshDelay(MenuItemWidget* item);
