// The value rows of the parameter setting pages: the numeric rows keyed by a value code (pH IP,
// O2 pressures, salinity, humidity and polarization voltages, optical O2 LED switch-off
// temperature, CO2 and CO2 hi values). This part holds what the rows do to numbers and to the
// channel's edit copy (UiEditCopies.sensor), apart from the widgets: the shown value, the range a
// row sets before its edit and the store of an accepted entry.
//
// Pressures are kept in mbar with a unit byte (0 mbar, 1 mmHg, 2 kPa, 3 hPa, 4 psi = the unit
// prefix code - 11); a shown pressure is the stored one divided by the unit's factor.
//
// Threads: application task (the UI step); no lock.
#pragma once

#include <cstdint>

#include "ui_keyboard.h"

// Value codes of the shared rows.
enum ParamValueCode : std::uint8_t {
    PARAM_VALUE_PH_IP = 4,
    PARAM_VALUE_O2_CAL_PRESSURE = 7,
    PARAM_VALUE_O2_PROCESS_PRESSURE = 8,
    PARAM_VALUE_O2_SALINITY = 9,
    PARAM_VALUE_O2_HUMIDITY = 10,
    PARAM_VALUE_UPOL_MEAS = 55,
    PARAM_VALUE_UPOL_CAL = 56,
    PARAM_VALUE_PRESSURE_4MA = 57,
    PARAM_VALUE_PRESSURE_20MA = 58,
    PARAM_VALUE_OPT_O2_TOFF = 93,
    PARAM_VALUE_CO2_TOTAL_PRESSURE = 144,
    PARAM_VALUE_CO2_SALINITY = 145,
    PARAM_VALUE_CO2_HCO3 = 146,
    PARAM_VALUE_CO2HI_SOLUBILITY = 148,
    PARAM_VALUE_CO2HI_TEMP_FACTOR = 149,
};

inline constexpr std::uint8_t PARAM_CO2HI_MEDIUM_INDIVIDUAL = 3;

// One row's number rules: decimals shown and stored; 1 for the pressure rows.
struct ParamValueRule {
    std::uint8_t code;
    std::uint8_t decimals;
    std::uint8_t pressure;
};
// The rule of code; none for a code without a shared row.
const ParamValueRule* UI_ParamValue_Rule(std::uint8_t code);

// The mbar factor of a pressure unit prefix (11-15); 1 for any other code.
double UI_ParamValue_PressureFactor(std::uint8_t prefix);

// value printed with decimals (fixed notation, ties to even) and parsed again; -0 gives 0.
float UI_ParamValue_Round(double value, std::uint8_t decimals);

// Parses the typed text (the low byte of each UTF-16 unit) as a decimal number. False for an
// empty text or one that is not a whole number text.
bool UI_ParamValue_Parse(const char16_t* text, double* value);

// The value a row shows for channel (sensor_type: the channel's configured type), in its shown
// unit (pressures in their stored unit, humidity in per cent), and for the pressure rows the
// stored unit byte in *unit_byte. False for a code without a row.
bool UI_ParamValue_Shown(std::uint8_t channel, std::uint8_t sensor_type, std::uint8_t code,
                         double* value, std::uint8_t* unit_byte);

// The range rules a row applies to its request before the edit: the polarization voltages take
// -1.652..1.669 V on a digital interface (interface 1), -1.0..1.0 V on any other, for the
// amperometric O2 types 1-3 and O2 in gas (15); other types keep the range last set. The optical
// LED switch-off temperature takes 10..85, 10..50 or 10..40 by the low two bits of the sensor's
// variant byte (1, 2, else). Other codes keep theirs.
void UI_ParamValue_PrepareRange(std::uint8_t code, std::uint8_t sensor_type,
                                std::uint8_t interface_mode, std::uint8_t variant,
                                KeyboardRequest* request);

// Stores an accepted entry of code into channel's edit copy: parsed, rounded to the row's
// decimals; pressures multiplied by the chosen unit's factor (prefix 11-15) with the unit byte set
// (the 4 mA and 20 mA values share one unit byte pair); humidity as typed divided by 100
// (optical O2: rounded to a whole per cent first). On an optical O2 channel only the O2 rows and
// the LED switch-off temperature store; the switch-off temperature stores only there. Returns 1
// when stored, 0 when nothing was (code, channel, type or text not taken).
std::uint8_t UI_ParamValue_Store(std::uint8_t channel, std::uint8_t sensor_type, std::uint8_t code,
                                 const char16_t* text, std::uint8_t chosen_prefix);
