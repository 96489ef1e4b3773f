/*
 * Converts between the numbers shown on the value rows and the fields of a channel's edit copy in
 * UiEditCopies. A rule table keyed by value code gives each row its decimals and tells whether it
 * is a pressure. A pressure code resolves to a value and its unit byte, plus a partner unit byte
 * for the current-loop pair; every other code resolves to a single float. Reading divides a
 * pressure by its unit factor and scales humidity to per cent. Storing parses the typed text,
 * rounds it to the row's decimals by printing and parsing it again, and then applies the reverse
 * conversion.
 */
#include "ui_param_values.h"

#include <charconv>
#include <cmath>

#include "app_format.h"
#include "fmt_number.h"
#include "sensor_type.h"
#include "ui_edit_copy.h"

namespace {

// UI_ParamValue_Rule returns the first entry whose code matches; a code that is not listed here
// has no row.
constexpr ParamValueRule kRules[] = {
    {PARAM_VALUE_PH_IP, 2, 0},
    {PARAM_VALUE_O2_CAL_PRESSURE, 1, 1},
    {PARAM_VALUE_O2_PROCESS_PRESSURE, 1, 1},
    {PARAM_VALUE_O2_SALINITY, 2, 0},
    {PARAM_VALUE_O2_HUMIDITY, 0, 0},
    {PARAM_VALUE_UPOL_MEAS, 0, 0},
    {PARAM_VALUE_UPOL_CAL, 0, 0},
    {PARAM_VALUE_PRESSURE_4MA, 1, 1},
    {PARAM_VALUE_PRESSURE_20MA, 1, 1},
    {PARAM_VALUE_OPT_O2_TOFF, 2, 0},
    {PARAM_VALUE_CO2_TOTAL_PRESSURE, 1, 1},
    {PARAM_VALUE_CO2_SALINITY, 2, 0},
    {PARAM_VALUE_CO2_HCO3, 3, 0},
    {PARAM_VALUE_CO2HI_SOLUBILITY, 3, 0},
    {PARAM_VALUE_CO2HI_TEMP_FACTOR, 0, 0},
};

// Only prefixes in this span have a pressure factor; the unit byte stores the prefix minus the
// first prefix of the span.
constexpr std::uint8_t kFirstPressurePrefix = UNIT_PREFIX_MBAR;
constexpr std::uint8_t kLastPressurePrefix = UNIT_PREFIX_PSI;

// The O2 fields the rows reach; both O2 records have them at the same names.
struct O2Fields {
    float* cal_pressure;
    std::uint8_t* cal_pressure_unit;
    float* process_pressure;
    std::uint8_t* process_pressure_unit;
    float* salinity;
    float* humidity;
    float* input_low;
    // The unit bytes of the 4 mA and 20 mA values, which a store keeps equal.
    std::uint8_t* input_low_unit;
    float* input_high;
    std::uint8_t* input_high_unit;
    float* upol_meas;  // none on the optical record
    float* upol_cal;
};

// Builds the pointer set from the optical record for SENSOR_TYPE_O2_OPT and from the amperometric
// record for every other type, non-O2 types included, so the caller must choose codes that fit the
// type.
O2Fields O2Of(SensorParamsCopy& copy, std::uint8_t sensor_type) {
    if (sensor_type == SENSOR_TYPE_O2_OPT) {
        OptO2Params& o = copy.opt_o2;
        return {&o.cal_pressure,
                &o.cal_pressure_unit,
                &o.process_pressure,
                &o.process_pressure_unit,
                &o.salinity,
                &o.humidity,
                &o.input_low,
                &o.p110,
                &o.input_high,
                &o.p112,
                nullptr,
                nullptr};
    }
    O2Params& o = copy.o2;
    return {&o.cal_pressure,
            &o.cal_pressure_unit,
            &o.process_pressure,
            &o.process_pressure_unit,
            &o.salinity,
            &o.humidity,
            &o.input_low,
            &o.p269,
            &o.input_high,
            &o.p271,
            &o.polarization_measuring,
            &o.polarization_calibration};
}

// A plain field of code (no unit byte); none for a pressure or a code the type has not.
float* PlainField(SensorParamsCopy& copy, std::uint8_t sensor_type, std::uint8_t code) {
    // The O2 codes follow the type's record; the other codes point at fixed records whatever the
    // type.
    const O2Fields o2 = O2Of(copy, sensor_type);
    switch (code) {
        case PARAM_VALUE_PH_IP:
            return &copy.ph.zero_point;
        case PARAM_VALUE_O2_SALINITY:
            return o2.salinity;
        case PARAM_VALUE_O2_HUMIDITY:
            return o2.humidity;
        case PARAM_VALUE_UPOL_MEAS:
            // Null on an optical channel, whose record has no polarization fields.
            return o2.upol_meas;
        case PARAM_VALUE_UPOL_CAL:
            return o2.upol_cal;
        case PARAM_VALUE_OPT_O2_TOFF:
            return &copy.opt_o2.p115;
        case PARAM_VALUE_CO2_SALINITY:
            return &copy.co2.p213;
        case PARAM_VALUE_CO2_HCO3:
            return &copy.co2.p214;
        case PARAM_VALUE_CO2HI_SOLUBILITY:
            return &copy.co2_hi.p94;
        case PARAM_VALUE_CO2HI_TEMP_FACTOR:
            return &copy.co2_hi.p95;
        default:
            return nullptr;
    }
}

// One pressure's value and unit byte; partner_unit is set only for the 4 mA / 20 mA pair.
struct PressureField {
    float* value;
    std::uint8_t* unit;
    std::uint8_t* partner_unit;  // the unit byte that always follows this one
};

PressureField PressureOf(SensorParamsCopy& copy, std::uint8_t sensor_type, std::uint8_t code) {
    const O2Fields o2 = O2Of(copy, sensor_type);
    switch (code) {
        case PARAM_VALUE_O2_CAL_PRESSURE:
            return {o2.cal_pressure, o2.cal_pressure_unit, nullptr};
        case PARAM_VALUE_O2_PROCESS_PRESSURE:
            return {o2.process_pressure, o2.process_pressure_unit, nullptr};
        case PARAM_VALUE_PRESSURE_4MA:
            // Each current-loop bound names the other's unit byte as its partner, so storing
            // either one keeps both in the same unit.
            return {o2.input_low, o2.input_low_unit, o2.input_high_unit};
        case PARAM_VALUE_PRESSURE_20MA:
            return {o2.input_high, o2.input_high_unit, o2.input_low_unit};
        case PARAM_VALUE_CO2_TOTAL_PRESSURE:
            return {&copy.co2.p211, &copy.co2.p212, nullptr};
        default:
            return {nullptr, nullptr, nullptr};
    }
}

// The codes an optical O2 channel stores; the LED switch-off temperature stores nowhere else.
bool StoresFor(std::uint8_t sensor_type, std::uint8_t code) {
    const bool optical = sensor_type == SENSOR_TYPE_O2_OPT;
    switch (code) {
        case PARAM_VALUE_O2_CAL_PRESSURE:
        case PARAM_VALUE_O2_PROCESS_PRESSURE:
        case PARAM_VALUE_O2_SALINITY:
        case PARAM_VALUE_O2_HUMIDITY:
        case PARAM_VALUE_PRESSURE_4MA:
        case PARAM_VALUE_PRESSURE_20MA:
            return true;
        case PARAM_VALUE_OPT_O2_TOFF:
            return optical;
        default:
            // Any other code, the polarization voltages and the CO2 values among them, stores only
            // when the channel is not optical.
            return !optical;
    }
}

}  // namespace

const ParamValueRule* UI_ParamValue_Rule(std::uint8_t code) {
    for (const ParamValueRule& rule : kRules) {
        if (rule.code == code) {
            return &rule;
        }
    }
    return nullptr;
}

// A code outside the pressure span leaves the value unscaled.
double UI_ParamValue_PressureFactor(std::uint8_t prefix) {
    if (prefix < kFirstPressurePrefix || prefix > kLastPressurePrefix) {
        return 1.0;
    }
    return PrefixFactorTable[prefix].factor;
}

float UI_ParamValue_Round(double value, std::uint8_t decimals) {
    char text[48];
    // Rounding uses the same fixed formatter the row displays with, so the stored float matches
    // the shown digits; a failed print or parse keeps the value unrounded.
    if (APP_FORMAT_FixedDouble(value, decimals, text, sizeof text) == 0) {
        return static_cast<float>(value);
    }
    double parsed = 0.0;
    const char* end = text;
    // Finds the terminator to use as the end pointer for from_chars.
    while (*end != '\0') {
        ++end;
    }
    if (std::from_chars(text, end, parsed).ec != std::errc{}) {
        return static_cast<float>(value);
    }
    const float result = static_cast<float>(parsed);
    return result == 0.0F ? 0.0F : result;  // no -0
}

bool UI_ParamValue_Parse(const char16_t* text, double* value) {
    if (text == nullptr) {
        return false;
    }
    char ascii[32];
    std::size_t n = 0;
    // Copies at most 31 units and drops each one's high byte, so a longer entry is parsed from its
    // first 31 characters.
    while (text[n] != u'\0' && n + 1 < sizeof ascii) {
        ascii[n] = static_cast<char>(text[n] & 0xFF);
        ++n;
    }
    if (n == 0) {
        return false;
    }
    const char* first = ascii;
    // from_chars does not accept a leading '+', so it is skipped here; a leading '-' is still
    // accepted.
    if (*first == '+') {
        ++first;
    }
    double parsed = 0.0;
    const auto [end, ec] = std::from_chars(first, ascii + n, parsed);
    // The whole text must be consumed, so "12a" or "1.2.3" fail; from_chars can read "inf" and
    // "nan", and the finiteness check rejects them.
    if (ec != std::errc{} || end != ascii + n || !std::isfinite(parsed)) {
        return false;
    }
    *value = parsed == 0.0 ? 0.0 : parsed;
    return true;
}

bool UI_ParamValue_Shown(std::uint8_t channel, std::uint8_t sensor_type, std::uint8_t code,
                         double* value, std::uint8_t* unit_byte) {
    const ParamValueRule* rule = UI_ParamValue_Rule(code);
    // The channel is bounded by the size of the edit copy array.
    if (rule == nullptr || channel >= APP_SETTINGS_CHANNELS || value == nullptr) {
        return false;
    }
    SensorParamsCopy& copy = UiEditCopies.sensor[channel];
    if (rule->pressure != 0) {
        const PressureField p = PressureOf(copy, sensor_type, code);
        // The unit byte is turned back into a prefix code before the factor lookup, which reverses
        // what Store writes.
        const std::uint8_t unit = *p.unit;
        if (unit_byte != nullptr) {
            *unit_byte = unit;
        }
        *value = *p.value / UI_ParamValue_PressureFactor(
                                static_cast<std::uint8_t>(unit + kFirstPressurePrefix));
        return true;
    }
    const float* field = PlainField(copy, sensor_type, code);
    if (field == nullptr) {
        return false;
    }
    *value = code == PARAM_VALUE_O2_HUMIDITY ? static_cast<double>(*field) * 100.0 : *field;
    return true;
}

void UI_ParamValue_PrepareRange(std::uint8_t code, std::uint8_t sensor_type,
                                std::uint8_t interface_mode, std::uint8_t variant,
                                KeyboardRequest* request) {
    if (request == nullptr) {
        return;
    }
    if ((code == PARAM_VALUE_UPOL_MEAS || code == PARAM_VALUE_UPOL_CAL) &&
        IsAmperometricO2(sensor_type)) {
        if (interface_mode == 1) {
            request->minimum = -1.652;
            request->maximum = 1.669;
        } else {
            request->minimum = -1.0;
            request->maximum = 1.0;
        }
    } else if (code == PARAM_VALUE_OPT_O2_TOFF) {
        // Example: variant 0x05 has low bits 1 and allows 10..85, 0x06 gives 10..50, and 0x04 or
        // 0x07 give 10..40.
        const std::uint8_t bits = variant & 0x03;
        request->minimum = 10.0;
        request->maximum = bits == 1 ? 85.0 : (bits == 2 ? 50.0 : 40.0);
    }
}

std::uint8_t UI_ParamValue_Store(std::uint8_t channel, std::uint8_t sensor_type, std::uint8_t code,
                                 const char16_t* text, std::uint8_t chosen_prefix) {
    const ParamValueRule* rule = UI_ParamValue_Rule(code);
    double typed = 0.0;
    // Returns before anything is written when the code, channel, type or text is refused, so a
    // rejected entry leaves the edit copy unchanged.
    if (rule == nullptr || channel >= APP_SETTINGS_CHANNELS || !StoresFor(sensor_type, code) ||
        !UI_ParamValue_Parse(text, &typed)) {
        return 0;
    }
    SensorParamsCopy& copy = UiEditCopies.sensor[channel];
    // Rounded in the unit the user typed, before conversion, so the row's decimals apply to the
    // shown unit and not to mbar.
    const float rounded = UI_ParamValue_Round(typed, rule->decimals);
    if (rule->pressure != 0) {
        // An unknown chosen prefix falls back to mbar, so the value is stored unscaled with unit
        // byte 0.
        if (chosen_prefix < kFirstPressurePrefix || chosen_prefix > kLastPressurePrefix) {
            chosen_prefix = kFirstPressurePrefix;
        }
        const PressureField p = PressureOf(copy, sensor_type, code);
        *p.value = static_cast<float>(static_cast<double>(rounded) *
                                      UI_ParamValue_PressureFactor(chosen_prefix));
        *p.unit = static_cast<std::uint8_t>(chosen_prefix - kFirstPressurePrefix);
        // Only the current-loop pair has a partner; both of its unit bytes then take the new unit.
        if (p.partner_unit != nullptr) {
            *p.partner_unit = *p.unit;
        }
        return 1;
    }
    float* field = PlainField(copy, sensor_type, code);
    if (field == nullptr) {
        return 0;
    }
    // Humidity skips the decimals rounding. A typed 5.5 stores 0.055 on an amperometric channel,
    // but on an optical channel it is first rounded half up to 6 and stores 0.06.
    if (code == PARAM_VALUE_O2_HUMIDITY) {
        // Shown as a whole per cent, but taken as typed: 5.5 % is 0.055.
        double percent = typed;
        if (sensor_type == SENSOR_TYPE_O2_OPT) {
            percent = std::trunc(percent + 0.5);
        }
        *field = static_cast<float>(percent / 100.0);
        return 1;
    }
    *field = rounded;
    return 1;
}
