// Meter verification (SCREEN_METER_VERIFY 0xA085, layout 385): the live reading of an analog
// channel's measuring circuit against a known source. The argument is (channel << 4) | kind,
// kind 0-6 as option list 33: resistance, voltage, current, temperature, Rg, Rr, frequency.
//
// While the page is open the channel measures with a substitute sensor type: sensor item 11 is 1
// and item 12 the substitute; when the channel's sensor type in use needs a switch for the kind,
// item 13 takes that type and the channel's update job (10) is queued. The exit key and every
// sensor-changed notification of the UI step restore the channel once (item 11 back to 0).
//
// Data items (APP_DATA, sensor block 1 of the channel): byte 0x101000B active, 0x101000C type to
// measure with, 0x101000D type in use before the switch, f32 0x1000008 (-675.0 for the current
// check); readings f32 0x1000000-0x1000005 with status bytes 0x1010000-0x1010005.
//
// Threads: application task, display lock held (inside the UI step).
#pragma once

#include <cstddef>
#include <cstdint>

#include "gui_menu_item.h"
#include "gui_screen.h"

inline constexpr std::uint16_t PAGE_METER_VERIFY = 385;
inline constexpr std::uint32_t WID_METER_LABEL = 12476;
inline constexpr std::uint32_t WID_METER_PREFIX = 12477;
inline constexpr std::uint32_t WID_METER_UNIT = 12478;
inline constexpr std::uint32_t WID_METER_VALUE = 12483;

inline constexpr std::uint8_t UI_METER_KINDS = 7;
inline constexpr std::uint8_t UI_METER_NO_ITEM = 0xFF;

// One kind of verification.
struct MeterVerifyKind {
    std::uint8_t kind;
    std::uint8_t substitute;  // sensor type to measure with; UI_METER_NO_ITEM: the configured one
    const char16_t* title;    // middle of the title
    const char16_t* label;
    std::uint8_t item;  // value and status item index; UI_METER_NO_ITEM: no value shown
    std::uint8_t unit;  // unit code (option list 1)
};
extern const MeterVerifyKind MeterVerifyKinds[UI_METER_KINDS];

// The verification channel and kind of the last page opened (kept after it closed).
struct MeterVerifyState {
    std::uint8_t channel;
    std::uint8_t kind;
};
extern MeterVerifyState UiMeterVerify;

ScreenWidget* UI_ScreenMeterVerify_Build(ScreenWidget* opener, std::uint32_t argument);
// Dialog window; kind and channel from the argument stored; items 11 := 1 and 12 := the kind's
// substitute; the switch; for the current check item 8 := -675.0. Result 1.
std::uint32_t UI_ScreenMeterVerify_Init(ScreenWidget* screen);
// EVT_TICK: fill and a redraw request, 1. Others: GUI_ScreenHandler.
std::uint32_t UI_ScreenMeterVerify_HandleEvent(WidgetHeader* screen, const AppEvent* event);
// Exit key: page variables 459 := 80, 460 := 17, the restore, EVT_BACK {1, 3}. Result 1.
std::uint32_t UI_ScreenMeterVerify_OnExit(MenuItemWidget* item);
// When the channel's sensor type in use needs a switch for kind: item 13 := that type and the
// update job queued; else nothing. Channels above 1 and kinds above 6: nothing.
void UI_ScreenMeterVerify_SwitchSource(std::uint8_t kind, std::uint8_t channel);
// True when the type in use measures the kind's quantity itself (no switch).
bool UI_ScreenMeterVerify_SkipSwitch(std::uint8_t type, std::uint8_t kind);
// The restore: nothing while item 11 of the verification channel is 0 or the channel is in
// digital mode; else item 12 := the configured type, item 11 := 0, the switch and the channel's
// amperometric delta. Also the UI step's sensor-change entry.
void UI_ScreenSensorIdent_ApplySensor();
// Title, label, unit and value of the screen's kind and channel. Result 1.
std::uint32_t UI_ScreenMeterVerify_Fill(ScreenWidget* screen);
// The value element from status item s and value item v of channel c in unit u.
void UI_ScreenMeterVerify_ShowValue(ScreenWidget* screen, std::uint8_t s, std::uint8_t v,
                                    std::uint8_t u, std::uint8_t c);
