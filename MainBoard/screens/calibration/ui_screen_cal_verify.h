// SCREEN_CAL_VERIFY (0xA024): the popup that shows one channel's live raw sensor values, so that
// the user can judge the sensor before or after a calibration. Opened by the Verify keys of the
// Calibrate Sensor screen and of the electronics calibration channel screen with
// {EVT_OPEN_SCREEN, SCREEN_CAL_VERIFY, 0, channel}.
//
// The channel's sensor type (the type of its selected interface) and interface pick a page kind
// from CalVerifyPageKinds; the kind decides up to three value rows, each a label, a value, a
// unit prefix and a unit element. The page is refilled on every EVT_TICK without allocating.
// Values that cannot be shown read "*****" (over), "_____" (under) or "-----" (invalid).
//
// Opened from the electronics calibration (CalVerifyFromElecCal 1), the conductivity page shows
// the resistance that calibration measures, and its back key hands the sensor its measuring
// switches back. The page only reads the sensor: the optical-oxygen phase is shown whatever its
// status byte says, and that status is never written.
//
// Item callbacks take the item and return 1 unless stated. Threads: application task, inside the
// UI step, display lock held.
#pragma once

#include <array>
#include <cstdint>

#include "app_data.h"
#include "gui_menu_item.h"
#include "gui_screen.h"
#include "ui_codes.h"

inline constexpr std::uint32_t PAGE_CAL_VERIFY = 401;

// Widgets of the page.
inline constexpr std::uint32_t WID_CAL_VERIFY_ICON = 12426;   // message icon, state byte 0
inline constexpr std::uint32_t WID_CAL_VERIFY_TITLE = 12501;  // "<channel> <type> Verify"
inline constexpr std::uint32_t WID_CAL_VERIFY_BACK = 12506;   // the popup back key

// The four elements of a value row.
struct CalVerifyRowElements {
    std::uint32_t label;
    std::uint32_t value;
    std::uint32_t prefix;
    std::uint32_t unit;
};
inline constexpr std::array<CalVerifyRowElements, 3> CalVerifyRows{{
    {12476, 12485, 12477, 12478},
    {12479, 12486, 12480, 12481},
    {12482, 12487, 12483, 12484},
}};

// Page kinds. Kinds 9, 10, 15 and CAL_VERIFY_KIND_TITLE_ONLY (a sensor type without a row in
// CalVerifyPageKinds) show the title only.
enum CalVerifyKind : std::uint8_t {
    CAL_VERIFY_KIND_PH_DIGITAL = 0,    // pH, Temp, ORP (where the sensor measures ORP)
    CAL_VERIFY_KIND_PH_ANALOG = 1,     // pH (mV), Temp (ohm), mV
    CAL_VERIFY_KIND_O2_DIGITAL = 2,    // sensor current, Temp
    CAL_VERIFY_KIND_O3_DIGITAL = 3,    // sensor current, Temp
    CAL_VERIFY_KIND_O2_ANALOG = 4,     // sensor current (nA), Temp (ohm)
    CAL_VERIFY_KIND_O3_ANALOG = 5,     // sensor current (nA), Temp (ohm)
    CAL_VERIFY_KIND_OPT_O2 = 6,        // phase
    CAL_VERIFY_KIND_COND_DIGITAL = 7,  // Cond and Temp in ohm, or Res from the electronics cal.
    CAL_VERIFY_KIND_COND2E = 8,        // Cond (ohm), Temp
    CAL_VERIFY_KIND_FLOW = 9,
    CAL_VERIFY_KIND_TOC = 10,
    CAL_VERIFY_KIND_CO2_HI = 11,  // ramp raw value, Temp
    CAL_VERIFY_KIND_TDL = 12,     // one or two gases, Temp
    CAL_VERIFY_KIND_COND_ANALOG = 13,
    CAL_VERIFY_KIND_CO2_ANALOG = 14,  // pH (mV), Temp (ohm)
    CAL_VERIFY_KIND_TURBIDITY = 15,
    CAL_VERIFY_KIND_TITLE_ONLY = 255,
};

// {sensor type, kind on the digital interface, kind on the analog one}, searched in row order
// for the first row of the channel's sensor type; the last row is {0, 0, 0}.
struct CalVerifyKindRow {
    std::uint8_t sensorType;
    std::uint8_t digital;
    std::uint8_t analog;
};
inline constexpr std::array<CalVerifyKindRow, 22> CalVerifyPageKinds{{
    {0, 0, 1},    {1, 2, 4},  {2, 2, 4},    {3, 2, 4},  {4, 10, 10}, {5, 7, 13},
    {6, 7, 13},   {7, 8, 13}, {8, 8, 13},   {9, 9, 9},  {10, 9, 9},  {11, 9, 9},
    {12, 6, 6},   {13, 3, 5}, {14, 0, 1},   {15, 2, 4}, {16, 0, 14}, {17, 11, 11},
    {18, 15, 15}, {20, 9, 9}, {21, 12, 12}, {0, 0, 0},
}};

// The page kind of channel (0-1): its interface selector 1 takes the digital column, any other
// value the analog one; CAL_VERIFY_KIND_TITLE_ONLY for a type without a row.
std::uint8_t UI_ScreenCalVerify_KindOf(std::uint8_t channel);

// A status item that is not read: the row shows its value whatever the sensor's status says.
inline constexpr DataItemId CAL_VERIFY_NO_STATUS = 0xFFFFFFFFu;

// ScreenTable builder: CalVerifyChannel := channel, the popup (layout 401) over opener with the
// channel as its value, its page built. Returns the screen.
ScreenWidget* UI_ScreenCalVerify_Build(ScreenWidget* opener, std::uint32_t channel);
// Init callback: window (47, 27)-(268, 212), not full screen. Returns 1.
std::uint32_t UI_ScreenCalVerify_Init(ScreenWidget* screen);
// CalVerifyPageKind, the elements, the first fill, the back key, EVT_REFRESH to the screen.
void UI_ScreenCalVerify_BuildPage(ScreenWidget* screen, std::uint8_t channel);
// Title and rows of CalVerifyPageKind for the screen's channel. Returns 1.
std::uint32_t UI_ScreenCalVerify_Fill(ScreenWidget* screen);
// One row from a byte status item (CAL_VERIFY_NO_STATUS: none) and an f32 value item of channel:
// a status other than 0 shows its placeholder and leaves the prefix as it was; otherwise the
// value (units 22 and 32, in row 1 also 140, divided by 1000) auto-ranged for unit, its prefix,
// and the number with at most decimals places, or a placeholder when it is out of range
// (100000 / -10000; in row 1 on sensor type 15 with unit 32 999999 / -999999). Row 3 shows the
// prefix "m" for unit 23.
void UI_ScreenCalVerify_FillRow1(ScreenWidget* screen, DataItemId status, DataItemId value,
                                 UnitCode unit, std::uint8_t decimals, std::uint8_t channel);
void UI_ScreenCalVerify_FillRow2(ScreenWidget* screen, DataItemId status, DataItemId value,
                                 UnitCode unit, std::uint8_t decimals, std::uint8_t channel);
void UI_ScreenCalVerify_FillRow3(ScreenWidget* screen, DataItemId status, DataItemId value,
                                 UnitCode unit, std::uint8_t decimals, std::uint8_t channel);
// Handler: EVT_TICK refills the page and asks for a redraw (1); other events GUI_ScreenHandler.
std::uint32_t UI_ScreenCalVerify_OnEvent(WidgetHeader* screen, const AppEvent* event);
// Back key: page variables 169 = 80, 170 = 15, {EVT_BACK, 1, 3, 0} (dropped when the ring is
// full); on the conductivity page opened from the electronics calibration, a sensor that offers
// the temperature calibration (bit 0 of item 0x101002E) gets 0x101002F = 1, 0x1010030 = 0 and an
// update job.
std::uint32_t UI_ScreenCalVerify_OnBack(MenuItemWidget* item);
