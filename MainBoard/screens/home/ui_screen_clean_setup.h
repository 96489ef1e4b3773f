// The clean cycle set-up screen (SCREEN_CLEAN_SETUP, layout 114): how often a clean starts
// (interval, hours with one decimal), how long the clean relay is driven (clean time, seconds),
// the channels held while cleaning (check list), the clean relay (relay field, relay source slot
// 15) with that relay's polarity, and the hold time. Edits go into UiEditCopies.clean and the
// relay edit copy; leaving with "Save Changes ?" answered Yes writes parameters 315, 316, 317,
// 321 and 329 and the relay records, No loads both again.
//
// The interval and the clean time bound each other so that a clean always ends before the next
// one is due: the clean time stays below interval x 3600 s.
//
// Threads: application task, display lock held (inside the UI step).
#pragma once

#include <cstdint>

#include "gui_element.h"
#include "gui_menu_item.h"
#include "gui_screen.h"
#include "ui_keyboard.h"

inline constexpr std::uint16_t PAGE_CLEAN_SETUP = 114;
inline constexpr std::uint32_t WID_CLEAN_INTERVAL = 12317;
inline constexpr std::uint32_t WID_CLEAN_TIME = 12320;
inline constexpr std::uint32_t WID_CLEAN_CHANNELS = 12323;
inline constexpr std::uint32_t WID_CLEAN_RELAY = 12326;
inline constexpr std::uint32_t WID_CLEAN_POLARITY = 12327;  // child of the relay row
inline constexpr std::uint32_t WID_CLEAN_HOLD_TIME = 12329;
inline constexpr std::uint32_t WID_CLEAN_ASSIGN = 12436;  // the "Assign" label
inline constexpr std::uint8_t UI_CLEAN_RELAY_SLOT = 15;   // RelaySourceTable slot, code 49
inline constexpr std::uint8_t UI_CLEAN_CHECK_CODE = 50;   // check-list label of channel 1

// The keyboard requests of the three number rows and the channel check list; the screen owns
// them while the keyboard or the list is open.
struct CleanSetupScreenState {
    KeyboardRequest interval_request;
    KeyboardRequest clean_time_request;
    KeyboardRequest hold_time_request;
    CheckListRow channel_rows[6];
    CheckListRequest channel_request;
};
extern CleanSetupScreenState UiCleanSetup;

// The interval keyboard's minimum in hours: 0 for clean time 0, else (clean time + 1) / 3600
// rounded up to the next tenth, so that the value stored with one decimal is never below it.
double UI_ScreenCleanSetup_IntervalMinimum(std::uint32_t clean_time_s);
// The clean time keyboard's maximum in seconds: the smaller of 9999 and interval x 3600 - 1, or
// interval x 3600 when that is below 1 (the interval taken with its one stored decimal).
double UI_ScreenCleanSetup_CleanTimeMaximum(float interval_hours);

// The ScreenTable builder: the rows, the "Assign" label, the drop-down, then EVT_REFRESH.
ScreenWidget* UI_ScreenCleanSetup_Build(ScreenWidget* opener, std::uint32_t argument);
std::uint32_t UI_ScreenCleanSetup_Init(ScreenWidget* screen);
// Result callback: "Save Changes ?" when touched (result 2), else closes (1).
std::uint32_t UI_ScreenCleanSetup_OnLeave(ScreenWidget** top, const AppEvent* event);
// Yes: the edit copy becomes the clean settings, the clean relay's assignment follows, 315-329
// saved, the relay sources and records applied (which posts the one all-zero event into
// HoldUpdateQueue), the save wait. Result 1.
std::uint32_t UI_ScreenCleanSetup_ApplyChanges(MenuItemWidget* item);
// No: the stored settings and relays back into the edit copies, then the closing event passed on.
std::uint32_t UI_ScreenCleanSetup_DiscardChanges(MenuItemWidget* item);

// Number rows: keyboard (nothing when GuiEventQueue is full), EVT_SET_VALUE stored with one
// ("%.1f", interval) or no decimal, refresh prints the field and keeps the printed value.
std::uint32_t UI_ScreenCleanSetup_EditInterval(MenuItemWidget* item);
std::uint32_t UI_ScreenCleanSetup_StoreInterval(WidgetHeader* widget, const AppEvent* event);
std::uint32_t UI_ScreenCleanSetup_RefreshInterval(MenuItemWidget* item);
std::uint32_t UI_ScreenCleanSetup_EditCleanTime(MenuItemWidget* item);
std::uint32_t UI_ScreenCleanSetup_StoreCleanTime(WidgetHeader* widget, const AppEvent* event);
std::uint32_t UI_ScreenCleanSetup_RefreshCleanTime(MenuItemWidget* item);
std::uint32_t UI_ScreenCleanSetup_EditHoldTime(MenuItemWidget* item);
std::uint32_t UI_ScreenCleanSetup_StoreHoldTime(WidgetHeader* widget, const AppEvent* event);
std::uint32_t UI_ScreenCleanSetup_RefreshHoldTime(MenuItemWidget* item);

// The check list: one entry per channel of the topology (label 50 + channel, marked by the
// channel's mask bit); its result callback takes the marks back into the mask and keeps the bits
// of absent channels.
std::uint32_t UI_ScreenCleanSetup_OpenChannelList(MenuItemWidget* item);
std::uint32_t UI_ScreenCleanSetup_ApplyChannelList(ScreenWidget** top, const AppEvent* event);

// The relay row (relay field on slot 15) and the polarity of its relay (hidden for none).
std::uint32_t UI_ScreenCleanSetup_OpenRelayChoice(MenuItemWidget* item);
std::uint32_t UI_ScreenCleanSetup_StoreRelay(WidgetHeader* widget, const AppEvent* event);
std::uint32_t UI_ScreenCleanSetup_RefreshRelay(MenuItemWidget* item);
std::uint32_t UI_ScreenCleanSetup_OpenPolarityChoice(MenuItemWidget* item);
std::uint32_t UI_ScreenCleanSetup_StorePolarity(WidgetHeader* widget, const AppEvent* event);
std::uint32_t UI_ScreenCleanSetup_RefreshPolarity(MenuItemWidget* item);
