/*
 * Fills the shared table of number requests that screens open the keyboard with, indexed by a
 * request code. Each initial row pairs a code with a request built by Number, which fixes the kind
 * to number and leaves the value buffer and the check null. UI_KeyboardRequests_Reset zeroes the
 * whole table and then writes every initial row at its code. The same reset runs during this
 * file's dynamic initialisation and can be called again to restore the rows after screens have
 * rewritten them.
 */
#include "ui_keyboard_requests.h"

#include <array>

#include "ui_db_text_ids.h"

namespace {

// These prefix codes are entries of option list 0 and values in the keyboard's prefix layouts.
// mbar (11), mV/pH (19) and mV (21) are the first values of layout rows 2, 5 and 6, so a request
// on such a row opens on that row's first prefix key. kPrefixMilli (4) is a value of layout row 0.
constexpr std::uint8_t kPrefixNone = UI_KEYBOARD_NO_PREFIX;  // as kNone: short for the rows
constexpr std::uint8_t kPrefixMilli = 4;
constexpr std::uint8_t kPrefixMbar = 11;
constexpr std::uint8_t kPressureGroup = 2;  // mbar, mmHg, kPa, hPa, psi
constexpr std::uint8_t kPhSlopeGroup = 5;   // mV/pH, %
constexpr std::uint8_t kPhOffsetGroup = 6;  // mV, pH
constexpr std::uint8_t kPrefixMvPerPh = 19;
constexpr std::uint8_t kPrefixMv = 21;

// A request code and the request written at that index of KeyboardRequestTable.
struct InitialRow {
    std::uint8_t code;
    KeyboardRequest request;
};

// The arguments take minimum before maximum, while KeyboardRequest stores maximum first; the
// braces follow the field order. With check left null, the keyboard applies its range check with
// these bounds.
constexpr KeyboardRequest Number(std::uint32_t item, std::uint16_t title, std::uint8_t chars,
                                 std::uint8_t unit, std::uint8_t prefix, std::uint8_t group,
                                 double minimum, double maximum) {
    return KeyboardRequest{
        item,   UI_KEYBOARD_NUMBER, title, chars, nullptr, unit, prefix, group, maximum, minimum,
        nullptr};
}

// kNone serves both as the unit and as the group argument, because UI_KEYBOARD_NO_UNIT and
// UI_KEYBOARD_NO_PREFIX_LAYOUT are both 255.
constexpr std::uint8_t kNone = UI_KEYBOARD_NO_UNIT;
// Unit codes of option list 1.
constexpr std::uint8_t kCelsius = 7;
constexpr std::uint8_t kDays = 124;
constexpr std::uint8_t kMinutes = 137;
constexpr std::uint8_t kPpb = 138;
constexpr std::uint8_t kNanoampPerPpb = 139;
constexpr std::uint8_t kNanoamp = 140;
constexpr std::uint8_t kMillivolt = 159;

// Parameter setting value rows.
constexpr InitialRow kInitialRows[] = {
    {4, Number(12326, TEXT_ID_PARAM_PH_IP, 8, 21, kPrefixNone, kNone, 0.0, 14.0)},
    {5, Number(12329, TEXT_ID_PARAM_PH_STC, 6, 131, kPrefixNone, kNone, -9.99, 9.99)},
    {6, Number(12330, TEXT_ID_PARAM_PH_REF_TEMPERATURE, 5, 7, kPrefixNone, kNone, 0.0, 100.0)},
    {7,
     Number(12320, TEXT_ID_PARAM_CAL_PRESSURE, 8, kNone, kPrefixMbar, kPressureGroup, 0.0, 9999.0)},
    {8, Number(12464, TEXT_ID_PARAM_PRESSURE_VALUE, 8, kNone, kPrefixMbar, kPressureGroup, 0.0,
               16000.0)},
    {9, Number(12317, TEXT_ID_PARAM_SALINITY, 8, 132, kPrefixNone, kNone, 0.0, 99.0)},
    {10, Number(12320, TEXT_ID_PARAM_CAL_HUMIDITY, 3, 37, kPrefixNone, kNone, 0.0, 100.0)},
    {24, Number(12326, TEXT_ID_PARAM_COEFFICIENT, 4, 136, kPrefixNone, kNone, 0.0, 9.99)},
    {55, Number(12323, TEXT_ID_PARAM_UPOL_MEAS, 6, 22, kPrefixMilli, kNone, -1.652, 1.669)},
    {56, Number(12326, TEXT_ID_PARAM_UPOL_CAL, 6, 22, kPrefixMilli, kNone, -1.652, 1.669)},
    {57, Number(12464, TEXT_ID_PARAM_PRESSURE_4MA, 7, kNone, kPrefixMbar, kPressureGroup, 0.0,
                16000.0)},
    {58, Number(12465, TEXT_ID_PARAM_PRESSURE_20MA, 7, kNone, kPrefixMbar, kPressureGroup, 0.0,
                16000.0)},
    // Digital-sensor set-up number rows (their edit rewrites characters and range per field).
    {61, Number(12463, TEXT_ID_QDX_TTM_INITIAL, 6, kDays, kPrefixNone, kNone, 0.0, 400.0)},
    {62, Number(12465, TEXT_ID_QDX_ACT_INITIAL, 5, kDays, kPrefixNone, kNone, 0.0, 170.0)},
    {63, Number(12463, TEXT_ID_QDX_MAX_CYCLES, 3, kNone, kPrefixNone, kNone, 0.0, 254.0)},
    {64, Number(12464, TEXT_ID_CONC_TEMP, 3, kCelsius, kPrefixNone, kNone, 30.0, 100.0)},
    {65, Number(12463, TEXT_ID_QDX_MAX_CYCLES, 3, kNone, kPrefixNone, kNone, 0.0, 254.0)},
    {69, Number(12463, TEXT_ID_QDX_CAL_INTERVAL, 6, kDays, kPrefixNone, kNone, 0.0, 65535.0)},
    {93, Number(12329, TEXT_ID_PARAM_TEMPERATURE_OFF, 5, 7, kPrefixNone, kNone, 10.0, 40.0)},
    {94, Number(12464, TEXT_ID_QDX_ACT_INITIAL, 3, kDays, kPrefixNone, kNone, 0.0, 170.0)},
    {95, Number(12464, TEXT_ID_QDX_CONC_MAX, 4, kPpb, kPrefixNone, kNone, 0.0, 1020.0)},
    {96, Number(12465, TEXT_ID_QDX_CONC_MIN, 4, kPpb, kPrefixNone, kNone, 0.0, 1020.0)},
    {97, Number(12466, TEXT_ID_QDX_CYCLE_TIME, 3, kMinutes, kPrefixNone, kNone, 0.0, 510.0)},
    {109, Number(12323, TEXT_ID_PARAM_SAMPLE_RATE, 2, 135, kPrefixNone, kNone, 1.0, 60.0)},
    {144, Number(12326, TEXT_ID_PARAM_TOTAL_PRESSURE, 6, kNone, kPrefixMbar, kPressureGroup, 0.0,
                 9999.0)},
    {145, Number(12329, TEXT_ID_PARAM_SALINITY, 5, 157, kPrefixNone, kNone, 0.0, 60.0)},
    {146, Number(12317, TEXT_ID_PARAM_HCO3, 5, 158, kPrefixNone, kNone, 0.0, 0.255)},
    {148, Number(12326, TEXT_ID_PARAM_CO2_SOLUBILITY, 6, 157, kPrefixNone, kNone, 0.0, 999999.0)},
    {149, Number(12329, TEXT_ID_PARAM_TEMP_FACTOR, 5, kNone, kPrefixNone, kNone, 0.0, 99999.0)},
    {183, Number(12465, TEXT_ID_QDX_DURATION, 3, kMinutes, kPrefixNone, kNone, 5.0, 120.0)},
    {184, Number(12463, TEXT_ID_QDX_ACT_INITIAL, 5, kDays, kPrefixNone, kNone, 0.0, 170.0)},
    // Calibration settings popup value rows (173 also serves another screen).
    {1,
     Number(12463, TEXT_ID_PARAM_CAL_PRESSURE, 6, kNone, kPrefixMbar, kPressureGroup, 0.0, 9999.0)},
    {3, Number(12464, TEXT_ID_PARAM_CAL_HUMIDITY, 8, 37, kPrefixNone, kNone, 0.0, 100.0)},
    {59,
     Number(12464, TEXT_ID_PARAM_PROC_PRESS, 7, kNone, kPrefixMbar, kPressureGroup, 0.0, 16000.0)},
    {60, Number(12464, TEXT_ID_PARAM_COEFFICIENT, 4, 136, 0, kNone, 0.0, 9.99)},
    {107, Number(12464, TEXT_ID_PARAM_SALINITY, 8, 132, kPrefixNone, kNone, 0.0, 99.0)},
    {168, Number(12465, TEXT_ID_CAL_TITLE_TEMPERATURE, 7, 7, kPrefixNone, kNone, -40.0, 200.0)},
    {173, Number(12465, TEXT_ID_CAL_SETTINGS_PATHLENGTH, 7, 164, kPrefixNone, kNone, 0.0, 65535.0)},
    {177,
     Number(12463, TEXT_ID_PARAM_PRESSURE, 7, kNone, kPrefixMbar, kPressureGroup, 0.0, 20000.0)},
    {178, Number(12464, TEXT_ID_CAL_TITLE_TEMPERATURE, 7, 7, kPrefixNone, kNone, -50.0, 2000.0)},
    // Calibration data edit value rows (the edit sets the target item, the text buffer, the
    // range of 98-101, 156 and 157 and the validators of 156, 157 and 161).
    {98, Number(12463, TEXT_ID_CAL_EDIT_O3_SLOPE, 8, kNanoampPerPpb, kPrefixNone, kNone, -2.62142,
                -0.00001)},
    {99, Number(12464, TEXT_ID_CAL_EDIT_O3_OFFSET, 8, kNanoamp, kPrefixNone, kNone, -8.19, 8.19)},
    {100,
     Number(12465, TEXT_ID_CAL_EDIT_TEMP_SLOPE, 7, kNone, kPrefixNone, kNone, -999999.0, 999999.0)},
    {101, Number(12466, TEXT_ID_CAL_EDIT_TEMP_OFFSET, 7, kNone, kPrefixNone, kNone, -999999.0,
                 999999.0)},
    {156, Number(12463, TEXT_ID_CAL_ADJUST_SLOPE, 7, kNone, kPrefixMvPerPh, kPhSlopeGroup,
                 -999999.0, 999999.0)},
    {157, Number(12464, TEXT_ID_CAL_ADJUST_OFFSET, 7, kNone, kPrefixMv, kPhOffsetGroup, -999999.0,
                 999999.0)},
    {158,
     Number(12463, TEXT_ID_CAL_ADJUST_OFFSET, 7, kMillivolt, kPrefixNone, kNone, -1000.0, 1000.0)},
    {159, Number(12463, TEXT_ID_CAL_ADJUST_SLOPE, 6, kNone, kPrefixNone, kNone, 0.0, 167.8)},
    {160, Number(12464, TEXT_ID_CAL_ADJUST_OFFSET, 7, kNone, kPrefixNone, kNone, -83.0, 83.0)},
    {161,
     Number(12463, TEXT_ID_CAL_ADJUST_SLOPE, 7, kNanoamp, kPrefixNone, kNone, -10000.0, 16214.2)},
    {162, Number(12464, TEXT_ID_CAL_ADJUST_OFFSET, 7, kNanoamp, kPrefixNone, kNone, -8.19, 8.19)},
    // TDL process rows (path length is 173 above).
    {174,
     Number(12465, TEXT_ID_PARAM_PRESSURE_20MA, 7, kCelsius, kPrefixNone, kNone, -50.0, 2000.0)},
    {175,
     Number(12464, TEXT_ID_PARAM_PRESSURE_4MA, 7, kCelsius, kPrefixNone, kNone, -50.0, 2000.0)},
    {176,
     Number(12464, TEXT_ID_CAL_TITLE_TEMPERATURE, 7, kCelsius, kPrefixNone, kNone, -50.0, 2000.0)},
    {179, Number(12464, TEXT_ID_PARAM_PRESSURE_4MA, 7, kNone, kPrefixMbar, kPressureGroup, 0.0,
                 20000.0)},
    {180, Number(12465, TEXT_ID_PARAM_PRESSURE_20MA, 7, kNone, kPrefixMbar, kPressureGroup, 0.0,
                 20000.0)},
    {181, Number(12464, TEXT_ID_PARAM_PRESSURE_VALUE, 7, kNone, kPrefixMbar, kPressureGroup, 0.0,
                 20000.0)},
};

}  // namespace

// Indexed by request code. Codes without an initial row stay value-initialised: kind 0, null
// buffer and check, zero range. Rows in the pressure, pH slope and pH offset groups let the mode
// key switch to prefix keys. Rows 55 and 56 carry the milli prefix without a layout, so the mode
// key does nothing and the number is parsed with that prefix. Row 60's prefix 0 shows no prefix
// text.
KeyboardRequest KeyboardRequestTable[UI_KEYBOARD_REQUEST_ROWS];

void UI_KeyboardRequests_Reset() {
    // Every row is value-initialised first, so a row a screen changed, or one with no initial
    // entry, keeps none of its old contents.
    for (KeyboardRequest& row : KeyboardRequestTable) {
        row = KeyboardRequest{};
    }
    for (const InitialRow& row : kInitialRows) {
        // Rows are written in table order, so a repeated code would keep its later row; the codes
        // listed here are all distinct.
        KeyboardRequestTable[row.code] = row.request;
    }
}

namespace {
// The table holds its initial values from the start, before any start-up code runs.
const bool g_initialised = (UI_KeyboardRequests_Reset(), true);
}  // namespace
