// SCREEN_MAINTENANCE (0xA027, "Maintenance", layout 83): a channel's outputs held by hand
// ("Manual HOLD", hold category HOLD_MANUAL) and a clean cycle started and stopped by hand ("Manual
// Clean", through the clean cycle's manual command). The screen acts at once: no edit copy, no
// save question. SCREEN_MANUAL_CLEAN (0xA028, layout 84) is the warning popup shown when a manual
// clean cannot start.
//
// The hold flags are ManualHoldFlags (ui_relay_users.h), which a change of a channel's sensor
// mode also clears; the manual-cleaning flag and the manual command are the clean cycle's own
// (APP_CLEAN_GetManualFlag / SetManualFlag / SetManualCommand, app_clean.h).
//
// A start asks for a relay the clean cycle has already taken over (its present clean relay), not
// only for the stored one: a relay stored but not yet seen by the cycle would send no request
// while the key said "Stop", and nothing would ever end that state. It is warned about as a
// missing relay.
//
// Threads: application task, display lock held (inside the UI step).
#pragma once

#include <cstdint>

#include "gui_menu_item.h"
#include "gui_screen.h"

inline constexpr std::uint16_t PAGE_MAINTENANCE = 83;
inline constexpr std::uint16_t PAGE_MANUAL_CLEAN = 84;
inline constexpr std::uint32_t ITEM_MAINT_CHANNEL = 12317;
inline constexpr std::uint32_t ITEM_MAINT_HOLD = 12318;
inline constexpr std::uint32_t ITEM_MAINT_CLEAN = 12320;
inline constexpr std::uint32_t ITEM_MANUAL_CLEAN_BACK = 12506;

// Message kinds of the warning popup.
inline constexpr std::uint8_t MANUAL_CLEAN_IN_HOLD = 0;   // the cycle is busy
inline constexpr std::uint8_t MANUAL_CLEAN_NO_RELAY = 1;  // no clean relay

// The channel the hold key acts on (0-based); 0 when the screen is built (not again when its
// init runs on the way back from a popup, which would part it from the field's text).
extern std::uint8_t UiMaintenanceChannel;

// ScreenTable builder (argument ignored): the channel field, the hold key under it and the clean
// key under the hold key, so a refresh of the channel reaches both keys.
ScreenWidget* UI_ScreenMaintenance_Build(ScreenWidget* opener, std::uint32_t argument);
// Full window, field box size 80 x 17, title in path form with "Maintenance". Result 1.
std::uint32_t UI_ScreenMaintenance_Init(ScreenWidget* screen);
// The channel field (a choice field, UI_Item_MakeChoice): its list offers the channels present;
// it shows the selected channel's label; a new choice selects the channel and refreshes both keys.
void UI_ScreenMaintenance_FillChannels(MenuItemWidget* item, DropDownRequest* list);
std::uint32_t UI_ScreenMaintenance_ChannelHandler(WidgetHeader* widget, const AppEvent* event);
std::uint32_t UI_ScreenMaintenance_RefreshChannel(MenuItemWidget* item);
// The hold key (12318) and the clean key (12320). Hold: "Stop" holds nothing more, it releases the
// channel (APP_HOLD_Clear); "Start" holds it (APP_HOLD_Set), both with HOLD_MANUAL and mask
// 1 << channel. Clean start: no stored clean relay or no present clean relay: warning kind 1;
// the cycle in a state other than 0 and 3: warning kind 0; otherwise the manual start command,
// the manual-cleaning flag set, "Stop". Clean stop: the stop command when the cycle's previous
// relay is not 0 and it is in state 8, else none; the flag cleared, "Start". Result 1.
std::uint32_t UI_ScreenMaintenance_OnKey(MenuItemWidget* item);
// "Stop" (1512) while the channel's hold flag / the manual-cleaning flag is 1, else "Start" (1797).
std::uint32_t UI_ScreenMaintenance_RefreshKey(MenuItemWidget* item);

// ScreenTable builder of 0xA028: the warning popup over opener, argument the message kind ("Relay
// not set, cannot start clean." for 1, "Transmitter in hold, cannot start clean." otherwise).
ScreenWidget* UI_ScreenManualClean_Build(ScreenWidget* opener, std::uint32_t argument);
// Window (47,27)-(268,212). Result 1.
std::uint32_t UI_ScreenManualClean_Init(ScreenWidget* screen);
