// The status icons of the measurement and trend screens (icon slots 7-29): hold, calibration,
// alarm and USB-stick indications of the channels shown, turned into show, hide and blink only
// when a request differs from what is shown. Also the alarm severity per channel that the
// backlight reads (APP_SCREEN_SetSeverity).
//
// Panel 1 is the channel of the first shown display line, panel 2 the channel of the second
// panel's first line in the two-channel layout; on the trend screens panel 1 is the channel of the
// trend's display line.
//
// Threads: application task, inside the UI step (display lock held).
#pragma once

#include <cstddef>
#include <cstdint>

#include "gui_screen.h"
#include "ui_db_variables.h"  // UI_VAR_HOME_LAYOUT_MODE

inline constexpr std::uint8_t UI_HOME_CHANNELS = 2;  // the topology's maximum

// Requests per channel and what is shown per panel.
struct HomeIconState {
    std::uint8_t hold[UI_HOME_CHANNELS];
    std::uint8_t calibration[UI_HOME_CHANNELS];
    std::uint8_t indication[UI_HOME_CHANNELS];
    std::uint8_t alarm[UI_HOME_CHANNELS];  // 0-4, display severity
    std::uint8_t device_alarm;
    std::uint8_t usb;  // 0 no stick, 1 logging, 2 plugged
    std::uint8_t shown_hold[UI_HOME_CHANNELS];
    std::uint8_t shown_calibration[UI_HOME_CHANNELS];
    std::uint8_t shown_indication[UI_HOME_CHANNELS];
    std::uint8_t shown_alarm;
    std::uint8_t shown_usb;
};
extern HomeIconState UiHomeIcons;
// The two further state bytes behind message flags 778 and 781 (set by the screens of the
// measurement screens' own layer).
extern std::uint8_t UiHomeStateBytes[2];

// Icon slots of these screens.
inline constexpr std::uint8_t ICON_SLOT_HOLD_1 = 7;
inline constexpr std::uint8_t ICON_SLOT_HOLD_2 = 8;
inline constexpr std::uint8_t ICON_SLOT_CAL_1 = 15;
inline constexpr std::uint8_t ICON_SLOT_CAL_2 = 16;
inline constexpr std::uint8_t ICON_SLOT_MESSAGE = 23;
inline constexpr std::uint8_t ICON_SLOT_CHANNEL_1 = 26;
inline constexpr std::uint8_t ICON_SLOT_CHANNEL_2 = 27;
inline constexpr std::uint8_t ICON_SLOT_ALARM = 28;
inline constexpr std::uint8_t ICON_SLOT_USB = 29;

// One update of the icons of screen (its id picks the trend-screen rules): hold, calibration,
// alarm, channel indication (always hidden) and USB stick.
void UI_ScreenHome_UpdateIcons(const ScreenWidget* screen);
// Every slot 7-29 hidden with its last shown value cleared, so the next update starts afresh.
void UI_ScreenHome_ResetIcons();
// Message flags: 706 = an alarm level 1-4 is shown; 778 and 781 from the further state bytes by
// display mode.
void UI_ScreenHome_UpdateAlarmFlags();
// The steps of UI_ScreenHome_UpdateIcons.
void UI_ScreenHome_UpdateHoldIcons(const ScreenWidget* screen);
void UI_ScreenHome_UpdateCalIcons(const ScreenWidget* screen);
void UI_ScreenHome_UpdateAlarmIcons();
void UI_ScreenHome_UpdateReservedIcons(const ScreenWidget* screen);
void UI_ScreenHome_UpdateUsbIcon();

// ---- The measurement screens' builders ----------------------------------------------------------

struct MenuItemWidget;
struct TagWidget;
// What the measurement screens' own layer hands to the builders: the screens' handler and init
// callbacks, and the callbacks of their items and channel tags. A missing entry leaves the
// item without that callback (a missing handler: GUI_ScreenHandler).
struct UiHomeCallbacks {
    WidgetHandlerFn handler;
    ScreenInitFn home_init;
    ScreenInitFn home_menu_init;
    std::uint32_t (*menu_key)(MenuItemWidget* item);
    std::uint32_t (*open_messages)(MenuItemWidget* item);
    std::uint32_t (*previous_channel)(MenuItemWidget* item);
    std::uint32_t (*next_channel)(MenuItemWidget* item);
    std::uint32_t (*previous_channel_2)(MenuItemWidget* item);
    std::uint32_t (*next_channel_2)(MenuItemWidget* item);
    std::uint32_t (*open_lifetime_info)(MenuItemWidget* item);
    std::uint32_t (*menu_back)(MenuItemWidget* item);
    std::uint32_t (*menu_info)(MenuItemWidget* item);
    WidgetHandlerFn menu_info_handler;
    std::uint32_t (*menu_custom_key)(MenuItemWidget* item);
    std::uint32_t (*menu_custom_key_refresh)(MenuItemWidget* item);
    std::uint32_t (*menu_cal)(MenuItemWidget* item);
    std::uint32_t (*menu_config)(MenuItemWidget* item);
    std::uint32_t (*menu_open_trend)(MenuItemWidget* item);
    // The channel tag's refresh: tag->data is the tag's text (UI_HOME_TAG_TEXT_UNITS units with
    // the terminator), tag->state its blink state (0 shown, 255 hidden).
    void (*fill_channel_tag)(TagWidget* tag);
};
inline constexpr std::size_t UI_HOME_TAG_TEXT_UNITS = 16;
// Registers the callbacks (copied; none clears them). Before the firmware starts.
void UI_ScreenHome_RegisterCallbacks(const UiHomeCallbacks* callbacks);
// The registered callbacks (the trend screens share the message item's).
const UiHomeCallbacks& UI_ScreenHome_Callbacks();

inline constexpr std::uint32_t WID_HOME_TAG_1 = 4137;
inline constexpr std::uint32_t WID_HOME_TAG_2 = 4138;

// The ScreenTable builders of SCREEN_HOME (0xA002) and SCREEN_HOME_MENU (0xA001): the screen, its
// items and, by display mode, its value fields and channel tags (mode 0: fields 4121-4124 and tag
// 4137 under item 4114; mode 1: two panels of two fields with tags 4137 and 4138; other modes no
// fields); then EVT_REFRESH. Layout variables: SCREEN_HOME 677 and the seven further ones 3 (mode
// 0) or 7 (mode 1); SCREEN_HOME_MENU 677 = 1 or 5, the seven 3 or 7. The home screen adds the
// lifetime item 4116 in mode 0 when a field shows a DLI or ACT line and the first channel's type in
// the channel set-up copy is 0.
ScreenWidget* UI_ScreenHome_Build(ScreenWidget* opener, std::uint32_t argument);
ScreenWidget* UI_ScreenHomeMenu_Build(ScreenWidget* opener, std::uint32_t argument);

// The line-order pointer array (UiLineOrder) rebuilt from the display layout's order bytes:
// position i below the line count points at the display line that order byte i names; a byte
// naming a line not in use, and every position from the line count on, points at none.
void UI_ScreenHome_RebuildLineOrder();
