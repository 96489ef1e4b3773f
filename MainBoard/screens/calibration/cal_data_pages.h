// The pages of the calibration data popup (SCREEN_CAL_DATA_DETAIL): which stored data set a
// channel's sensor offers, how many pages it has, which layout shows it, and the fills that read
// the data set from the data dictionary (block 3, the sensor information, unless said otherwise)
// into the page variables the layouts draw.
//
// A data set is named by a group base and an index g: CalDataSetNames[base + g]. Base 8 serves the
// digital conductivity sensors (types 5, 6), 20 the pH sensors of the history kind, 14 a TDL
// analyser that measures a second gas, 0 every other sensor. The screen's first fill and every
// page change take the base from CAL_DATA_Target, so a page change never reads another group.
//
// Values go through FMT_ValueText: NaN "-----", above the maximum "*****", below its negative
// "_____". Dates are u16 day numbers from 1998-01-01 and u16 minutes after midnight, shown as
// "05/Jan/2024 07:45" (clock format 7) or "05/Jan/2024" (format 5); a day number outside
// 2008-2099 shows the clock's default date. Texts from the sensor (user texts, gas names) are
// read with an 8-byte limit and widened byte by byte.
//
// The fills only read the dictionary and write page variables; variables a fill does not name
// keep their contents. Threads: application task, inside the UI step (display lock held).
#pragma once

#include <cstddef>
#include <cstdint>

#include "app_data.h"

// Layouts of the popup and the screen.
inline constexpr std::uint16_t PAGE_CAL_DATA = 2214;
inline constexpr std::uint16_t PAGE_CAL_DATA_TEMPERATURE = 2229;   // analog page 2
inline constexpr std::uint16_t PAGE_CAL_DATA_COND = 2230;          // analog types 7, 8 page 1
inline constexpr std::uint16_t PAGE_CAL_DATA_COND_FACTORY = 2231;  // 2232: the temperature row
inline constexpr std::uint16_t PAGE_CAL_DATA_COND_DIGITAL = 2233;  // 2233-2237: pages 1-5
inline constexpr std::uint16_t PAGE_CAL_DATA_GENERIC = 2240;
inline constexpr std::uint16_t PAGE_CAL_DATA_O2_ANALOG = 2241;  // analog types 1-3 page 1
inline constexpr std::uint16_t PAGE_CAL_DATA_TDL = 2244;
inline constexpr std::uint16_t PAGE_CAL_DATA_PH = 2248;
inline constexpr std::uint16_t PAGE_CAL_DATA_PH_FACTORY = 2249;
inline constexpr std::uint16_t PAGE_CAL_DATA_PH_HISTORY = 2250;  // 2251: the user page
inline constexpr std::uint16_t PAGE_CAL_DATA_PH_TEMP_CAL = 2252;
// Sensor types without a calibration data page open on the message box layout with a note.
inline constexpr std::uint16_t PAGE_CAL_DATA_NONE = 381;

// "No item" in the item tables.
inline constexpr DataItemId CAL_DATA_NO_ITEM = 0xff;

// Group bases of CalDataSetNames.
inline constexpr std::uint8_t CAL_DATA_BASE_COMMON = 0;
inline constexpr std::uint8_t CAL_DATA_BASE_CONDUCTIVITY = 8;
inline constexpr std::uint8_t CAL_DATA_BASE_TWO_GAS = 14;
inline constexpr std::uint8_t CAL_DATA_BASE_PH_HISTORY = 20;
inline constexpr std::size_t CAL_DATA_SET_NAMES = 28;
// Text ids of the data sets by base + index; 0 where a group has no entry.
extern const std::uint16_t CalDataSetNames[CAL_DATA_SET_NAMES];
// "1-pt automatic pH cal" ... "3-pt seg manual pH cal" by pH method code 0-13.
inline constexpr std::size_t PH_CAL_METHOD_TEXTS = 14;
extern const std::uint16_t PhCalMethodTexts[PH_CAL_METHOD_TEXTS];

// Page variables the fills write.
inline constexpr std::uint16_t CAL_DATA_VAR_VALUE_1 = 128;  // 128-131: value texts
inline constexpr std::uint16_t CAL_DATA_VAR_DATE = 161;
inline constexpr std::uint16_t CAL_DATA_VAR_ORP = 175;
inline constexpr std::uint16_t CAL_DATA_VAR_ORP_LABEL = 58;
inline constexpr std::uint16_t CAL_DATA_VAR_ORP_UNIT = 59;
inline constexpr std::uint16_t CAL_DATA_VAR_USER_ROW = 541;  // 0 shown, 255 hidden
inline constexpr std::uint16_t CAL_DATA_VAR_USER_TEXT = 570;
inline constexpr std::uint16_t CAL_DATA_VAR_NEXT_DATE = 545;
inline constexpr std::uint16_t CAL_DATA_VAR_DATE_ROW = 573;
inline constexpr std::uint16_t CAL_DATA_VAR_SLOPE_VARIANT = 574;
inline constexpr std::uint16_t CAL_DATA_VAR_OFFSET_VARIANT = 575;
inline constexpr std::uint16_t CAL_DATA_VAR_ORP_ROW = 578;  // 0 shown, 255 hidden
inline constexpr std::uint16_t CAL_DATA_VAR_OFFSET_MV = 579;
inline constexpr std::uint16_t CAL_DATA_VAR_TEMP_UNITS = 47;
inline constexpr std::uint8_t CAL_DATA_ROW_SHOWN = 0;
inline constexpr std::uint8_t CAL_DATA_ROW_HIDDEN = 255;

// What the fills need to know of a channel and its chosen data set.
struct CalDataTarget {
    std::uint8_t channel;
    std::uint8_t type;  // configured sensor type of the channel's mode
    bool digital;       // sensor mode 1
    bool history_ph;    // type 0, IdClass 2, IdGroup 1, IdModel 1 or 4
    bool plain_ph;      // IdClass 1, ReportedType 0, IdGroup 1, IdModel 4, IdWord 1
    bool orp_feature;   // FeatureFlags bit 2
    bool ozone_second;  // ReportedType 13, SubKind 2
    bool two_gas;       // SecondGas of the channel's TdlGasRecord
    std::uint8_t base;  // group base of CalDataSetNames
    std::uint8_t g;     // index of the data set in its group
};

// The group base of the channel's data sets (8 for types 5, 6; 20 for the pH history kind; 14 for
// type 21 with a second gas; else 0).
std::uint8_t CAL_DATA_SetBase(std::uint8_t channel);
// The channel's target for the data set named set_text: g = the position of set_text in
// CalDataSetNames from the channel's base (searched up to the last entry), 0 when not found.
CalDataTarget CAL_DATA_Target(std::uint8_t channel, std::uint16_t set_text);

// Data sets the channel offers, in list order (up to eight text ids into texts); the count.
std::uint8_t CAL_DATA_OfferedSets(std::uint8_t channel, std::uint16_t* texts);
// Pages of a data set: type 0 of the history kind 1 for g = 1 or 6, else 2; types 5 and 6 g = 0:
// 5, 1: 2, 2-5: 4; else 1. A channel not in digital mode has 2 (the caller decides that).
std::uint8_t UI_ScreenCalData_PageCount(std::uint8_t type, std::uint8_t g, bool history_ph);
// Pages of the target (2 for an analog channel).
std::uint8_t CAL_DATA_PageCount(const CalDataTarget& target);
// The first page's layout of the target; PAGE_CAL_DATA_NONE for types without a page.
std::uint16_t CAL_DATA_FirstLayout(const CalDataTarget& target);
// The layout of page (1-based) of the target: by the present layout on a digital channel, by type
// on an analog one (page 2 the temperature page 2229); other types keep current_layout.
std::uint16_t CAL_DATA_PageLayout(const CalDataTarget& target, std::uint8_t page,
                                  std::uint16_t current_layout);

// Fills the page that layout shows (the layout names the page); nothing for a layout without a
// fill. The temperature page 2229 also gets its unit variant (page variable 47: 0 for the pH
// class, 1 for the others).
void CAL_DATA_FillPage(const CalDataTarget& target, std::uint16_t layout);

// ---- Common rules, also for the tests --------------------------------------------------------

// Decimals by magnitude: 0 above 10000, 4 below 1e-9, else 4 minus the successive k = 1..4 with
// |v| / 10^k + 0.0000052 >= 1.
std::uint8_t CAL_DATA_AdaptiveDecimals(float value);
// The UTF-16 text of page variable index (a string variable), none for another variable.
char16_t* CAL_DATA_PageText(std::uint16_t index);
