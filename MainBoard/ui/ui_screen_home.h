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

#include <cstdint>

#include "gui_screen.h"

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
