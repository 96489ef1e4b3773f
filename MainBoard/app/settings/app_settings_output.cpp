/*
 * Moves the output-side settings between the parameter table and the RAM records the modules hand
 * out: analog outputs and their calibrations, analog input calibrations, set points, the clean
 * cycle, relays and relay sources, alarm and sensor event masks, print and logger output,
 * backlight, clock, digital inputs, PID and touch corners. FieldRow tables tie record members to
 * parameter numbers, and settings::LoadRecord/SaveRecord walk them for one index. Stored relay
 * numbers are read through LoadAssignment and handed to APP_RELAY_SetAssignment. Defaults either
 * set RAM and save, or save and then reload. Every function returns the AND of its step results.
 */
#include "app_settings_output.h"

#include <array>

#include "app_ain.h"
#include "app_confdata.h"
#include "app_data.h"
#include "app_digin.h"
#include "app_relay.h"
#include "app_settings_channel.h"
#include "app_settings_private.h"
#include "app_topology.h"
#include "app_touch.h"

namespace {

using settings::Field;
using settings::FieldRow;

// Analog input calibration record n takes four parameters from 22 + 4 x n, so record 0 is 22-25
// and record 1 is 26-29.
constexpr std::uint16_t kParamAinCal = 22;   // 22-25, 26-29
// Worked: range 1, output 2 gives 30 + 16 + 8 = 54, so that output's gain, offset, low point and
// high point are 54-57.
constexpr std::uint16_t kParamAoutCal = 30;  // 30 + 16 x range + 4 x output, four floats
constexpr std::uint8_t kCalFloats = 4;
constexpr std::uint8_t kAoutCalRangeStep = 16;
// Raw x of a corner is 62 + corner, and its raw y follows the x block at 62 + APP_TOUCH_CORNERS +
// corner.
constexpr std::uint16_t kParamTouchX = 62;  // 62-65, then y 66-69
// Relay-number parameters: 304 has one element per analog output and 312 one per set point, while
// 315 is a single value for the clean cycle.
constexpr std::uint16_t kParamAoutRelay = 304;
constexpr std::uint16_t kParamSetpointRelay = 312;
constexpr std::uint16_t kParamCleanRelay = 315;
// The logger's code list, one element per code index up to APP_LOG_CODES.
constexpr std::uint16_t kParamLogCodes = 324;
constexpr std::uint16_t kParamClockFormat = 335;
constexpr std::uint16_t kParamDstRule = 337;  // 337-341: start month, start day, end month,
                                              // end day, shift
constexpr std::uint16_t kParamDiginPolarity = 344;
// Four per-channel parameters in a row, with element = channel: hold input, 346, mode-switch input
// and 348, read and written in that order.
constexpr std::uint16_t kParamDiginAssignments = 345;  // 345-348
constexpr std::uint16_t kParamPidRelays = 354;
constexpr std::uint16_t kParamPidAnalogOutput = 358;
constexpr std::uint16_t kParamPidAnalogRange = 359;
// 368 and 372 hold one relay per channel (hold and alarm). 370 is the single general alarm relay,
// 371 holds the general events by element, and 373 holds the mask bytes at element channel x
// APP_RELAY_EVENT_MASK_BYTES + byte.
constexpr std::uint16_t kParamChannelHoldRelay = 368;
constexpr std::uint16_t kParamCustomKey = 369;
constexpr std::uint16_t kParamGeneralAlarmRelay = 370;
constexpr std::uint16_t kParamGeneralEvents = 371;
constexpr std::uint16_t kParamChannelAlarmRelay = 372;
constexpr std::uint16_t kParamEventMask = 373;
constexpr std::uint16_t kParam396 = 396;
constexpr std::uint16_t kParamFileNumber = 397;

// The logger mode value that makes LoadPrintOutput set csv_state to 1.
constexpr std::uint8_t kLogModeCsv = 2;
// The relay that set point 0 drives after SetpointDefaults. Every other set point gets relay 0.
constexpr std::uint8_t kFirstSetpointRelay = 3;
// Default hysteresis of a set point. It becomes 0 for the units listed next and for a set point
// without a source.
constexpr float kSetpointHysteresis = 5.0f;
constexpr std::array<std::uint32_t, 4> kAbsoluteHysteresisUnits = {7, 8, 21, 22};
// Raw corner values that DefaultTouchCal writes, taken by corner index.
constexpr std::array<std::uint16_t, APP_TOUCH_CORNERS> kTouchDefaultX = {194, 434, 434, 194};
constexpr std::array<std::uint16_t, APP_TOUCH_CORNERS> kTouchDefaultY = {202, 202, 382, 382};
constexpr std::array<std::uint8_t, 3> kEventMaskDefault = {0x04, 0xA0, 0x42};  // bytes 2-4
constexpr std::uint8_t kEventMaskDefaultFirst = 2;

// Ties each AoutConfig member to its parameter. LoadRecord and SaveRecord get the output index, so
// each output has its own element of these parameters. The relay number 304 is not a row.
constexpr FieldRow kAoutRows[] = {
    Field<&AoutConfig::source>(293),       Field<&AoutConfig::alarm_mode>(295),
    Field<&AoutConfig::range_type>(298),   Field<&AoutConfig::four_to_20>(294),
    Field<&AoutConfig::decades>(303),      Field<&AoutConfig::hold_mode>(296),
    Field<&AoutConfig::hold_current>(297), Field<&AoutConfig::min>(299),
    Field<&AoutConfig::max>(300),          Field<&AoutConfig::mid>(301),
    Field<&AoutConfig::max1>(302),
};

// Set point rows 305-314, indexed by set point. Relay 312 sits outside the table and is handled
// through LoadAssignment or settings::Set.
constexpr FieldRow kSetpointRows[] = {
    Field<&SetpointConfig::source>(305),         Field<&SetpointConfig::type>(306),
    Field<&SetpointConfig::high_limit>(307),     Field<&SetpointConfig::low_limit>(308),
    Field<&SetpointConfig::upper_bound>(309),    Field<&SetpointConfig::lower_bound>(310),
    Field<&SetpointConfig::margin_percent>(311), Field<&SetpointConfig::out_of_range>(313),
    Field<&SetpointConfig::hysteresis>(314),
};

// The clean cycle is one record at index 0. Its relay 315 is stored separately by SaveCleanCycle.
constexpr FieldRow kCleanRows[] = {
    Field<&CleanConfig::clean_time_s>(317),
    Field<&CleanConfig::interval_hours>(316),
    Field<&CleanConfig::channel_mask>(321),
    Field<&CleanConfig::recovery_s>(329),
};

// The relay number itself is not a row. LoadRelays sets it and uses relay - 1 as the index.
constexpr FieldRow kRelayRows[] = {
    Field<&RelayConfig::inverted>(318),
    Field<&RelayConfig::delay_s>(319),
    Field<&RelayConfig::hold_mode>(320),
};

// Logger rows. The codes (324) and the counters (396, 397) are read and written outside this
// table.
constexpr FieldRow kPrintRows[] = {
    Field<&LoggerSettings::mode>(325),
    Field<&LoggerSettings::count>(322),
    Field<&LoggerSettings::print_interval_min>(323),
    Field<&LoggerSettings::csv_interval>(326),
    Field<&LoggerSettings::csv_interval_unit>(327),
};

constexpr FieldRow kDisplayRows[] = {
    Field<&DisplaySettings::tag>(330),
    Field<&DisplaySettings::dimming_mode>(331),
    Field<&DisplaySettings::dimming_minutes>(332),
    Field<&DisplaySettings::brightness>(333),
    Field<&DisplaySettings::dim_brightness>(334),
};

// PID fields before and after the two pairs of 358 and 359.
constexpr FieldRow kPidRowsHead[] = {
    Field<&PidSettings::source>(349),
    Field<&PidSettings::display_line>(350),
    Field<&PidSettings::hold_behaviour>(351),
    Field<&PidSettings::mode>(352),
    Field<&PidSettings::output_type>(353),
    Field<&PidSettings::pulse_period_s>(355),
    Field<&PidSettings::max_pulse_frequency>(356),
    Field<&PidSettings::split>(357),
};
// 365-367 each hold a low/high pair. The second number tells the two members of one parameter
// apart.
constexpr FieldRow kPidRowsTail[] = {
    Field<&PidSettings::gain>(360),
    Field<&PidSettings::tn_min>(361),
    Field<&PidSettings::tv_min>(362),
    Field<&PidSettings::set_point>(363),
    Field<&PidSettings::dead_band>(364),
    Field<&PidSettings::low_limit>(365, 0),
    Field<&PidSettings::high_limit>(365, 1),
    Field<&PidSettings::low_corner>(366, 0),
    Field<&PidSettings::high_corner>(366, 1),
    Field<&PidSettings::low_output_percent>(367, 0),
    Field<&PidSettings::high_output_percent>(367, 1),
};

// Default output ranges of the units that have their own; every other unit 0 to 100.
struct AoutRangeRow {
    std::uint32_t unit_code;
    float lower;
    float upper;
};
// Looked up by unit code in APP_SETTINGS_AoutDefaultRange. A unit not listed gets
// kAoutRangeLower..kAoutRangeUpper.
constexpr AoutRangeRow kAoutRanges[] = {
    {.unit_code = 2, .lower = 1.0e7f, .upper = 2.0e7f},    // resistivity
    {.unit_code = 3, .lower = 1.0e-7f, .upper = 1.0e-5f},  // conductivity
    {.unit_code = 7, .lower = 0.0f, .upper = 100.0f},      // degrees Celsius
    {.unit_code = 8, .lower = 0.0f, .upper = 200.0f},      // degrees Fahrenheit
    {.unit_code = 9, .lower = 2.0f, .upper = 12.0f},       // pH
    {.unit_code = 21, .lower = 2.0f, .upper = 12.0f},      // pH
    {.unit_code = 22, .lower = 0.0f, .upper = 1.5f},       // volts
    {.unit_code = 23, .lower = 0.0f, .upper = 1.5f},       // volts
    {.unit_code = 32, .lower = -100.0f, .upper = 0.0f},    // sensor current
};
constexpr float kAoutRangeLower = 0.0f;
constexpr float kAoutRangeUpper = 100.0f;

// Starting point of each output in APP_SETTINGS_AoutDefaults: no source, linear 4-20 range, hold
// value 4.0, and 2..12 as min/mid and max/max1 unless by_unit replaces them.
constexpr AoutConfig kAoutDefault = {.source = APP_AOUT_SOURCE_NONE,
                                     .alarm_mode = 0,
                                     .range_type = AOUT_RANGE_LINEAR,
                                     .four_to_20 = 1,
                                     .decades = 0,
                                     .hold_mode = 1,
                                     .hold_current = 4.0f,
                                     .min = 2.0f,
                                     .max = 12.0f,
                                     .mid = 2.0f,
                                     .max1 = 12.0f};

// Placed by their .relay number, not by array position. Relay 1 is inverted, and relays 3 and 4
// get delay_s 10 instead of 1.
constexpr RelayConfig kRelayDefaults[APP_RELAY_COUNT] = {
    {.relay = 1, .inverted = 1, .hold_mode = 1, .delay_s = 1},
    {.relay = 2, .inverted = 0, .hold_mode = 1, .delay_s = 1},
    {.relay = 3, .inverted = 0, .hold_mode = 1, .delay_s = 10},
    {.relay = 4, .inverted = 0, .hold_mode = 1, .delay_s = 10},
};

// Clean cycle off: interval 0, clean time 0, no channels, recovery 20.
constexpr CleanConfig kCleanDefault = {
    .interval_hours = 0.0f, .clean_time_s = 0, .channel_mask = 0, .recovery_s = 20};

constexpr DisplaySettings kDisplayDefault = {
    .tag = " ", .dimming_mode = 0, .dimming_minutes = 5, .brightness = 32, .dim_brightness = 16};

// Source 0xFF, analog outputs {0, 0}, ranges {1, 1} and gain 1. Members not named keep their
// default initialisation. PID relays (354) are not part of this record's save and are zeroed by
// APP_SETTINGS_PidDefaults.
constexpr PidSettings kPidDefault = {.source = 0xFF,
                                     .display_line = 2,
                                     .hold_behaviour = 0,
                                     .mode = 0,
                                     .output_type = 0,
                                     .pulse_period_s = 1,
                                     .max_pulse_frequency = 1,
                                     .split = 0,
                                     .analog_output = {0, 0},
                                     .analog_range = {1, 1},
                                     .gain = 1.0f};

// Used for both the print interval and the CSV interval of the logger defaults.
constexpr std::uint16_t kLogIntervalDefault = 60;

// Helpers defined at the end of the file.
std::uint8_t ChannelCount();
std::uint8_t MeasurementCount();
std::uint8_t LoadAssignment(std::uint16_t param, std::uint32_t element, std::uint8_t slot);
std::uint8_t SaveCalFloats(std::uint16_t first, const float (&values)[kCalFloats]);
std::uint8_t LoadCalFloats(std::uint16_t first, float (&values)[kCalFloats]);
std::uint32_t SetpointUnitCode(std::uint8_t source, std::uint8_t kind);

}  // namespace

// ---- Analog outputs and calibrations ----------------------------------------------------------

std::uint8_t APP_SETTINGS_LoadAouts() {
    std::uint8_t result = 1;
    // Each output loads its record and then its relay slot. A failed step sets result to 0, but
    // the loop still loads the remaining outputs.
    for (std::uint8_t output = 0; output < APP_AOUT_COUNT; ++output) {
        result &= settings::LoadRecord(APP_AOUT_GetConfig(output), kAoutRows, output);
        result &= LoadAssignment(kParamAoutRelay, output, RELAY_SLOT_AOUT + output);
    }
    return result;
}

std::uint8_t APP_SETTINGS_SaveAout(const AoutConfig* config, std::uint8_t output) {
    if (config == nullptr || output >= APP_AOUT_COUNT) {
        return 0;
    }
    // Writes only the record rows. The relay number 304 and the RAM record stay as they are.
    return settings::SaveRecord(config, kAoutRows, output);
}

AoutConfig APP_SETTINGS_DefaultAout() {
    return kAoutDefault;
}

// Both outputs are first set to 0..100 and then overwritten by a matching row. For example, unit 9
// gives 2..12 and unit 5 keeps 0..100. With a null pointer nothing is written.
void APP_SETTINGS_AoutDefaultRange(std::uint32_t unit_code, float* lower, float* upper) {
    if (lower == nullptr || upper == nullptr) {
        return;
    }
    *lower = kAoutRangeLower;
    *upper = kAoutRangeUpper;
    for (const AoutRangeRow& row : kAoutRanges) {
        if (row.unit_code == unit_code) {
            *lower = row.lower;
            *upper = row.upper;
        }
    }
}

std::uint8_t APP_SETTINGS_AoutDefaults(bool by_unit) {
    std::uint8_t result = 1;
    for (std::uint8_t output = 0; output < APP_AOUT_COUNT; ++output) {
        AoutConfig config = kAoutDefault;
        // Output n follows measurement n x 4, slot 0 of channel n. With MeasurementCount 4, output
        // 1 asks for 4, which is out of range, and gets no source.
        const unsigned source = output * APP_SETTINGS_SLOTS;
        config.source =
            source < MeasurementCount() ? static_cast<std::uint8_t>(source) : APP_AOUT_SOURCE_NONE;
        // With by_unit the range follows the source's stored unit code of the active mode, and an
        // output without a source gets 0..100. Without by_unit the default 2..12 stays.
        if (by_unit) {
            float lower = kAoutRangeLower;
            float upper = kAoutRangeUpper;
            if (config.source != APP_AOUT_SOURCE_NONE) {
                APP_SETTINGS_AoutDefaultRange(APP_SETTINGS_StoredUnitCode(config.source), &lower,
                                              &upper);
            }
            config.min = config.mid = lower;
            config.max = config.max1 = upper;
        }
        *APP_AOUT_GetConfig(output) = config;
        result &= APP_SETTINGS_SaveAout(&config, output);
        result &= settings::Set(kParamAoutRelay, output, 0);
        APP_RELAY_SetAssignment(RELAY_SLOT_AOUT + output, 0);
    }
    return result;
}

std::uint8_t APP_SETTINGS_SaveAoutCal(const AoutCalRecord* record, std::uint8_t output,
                                      std::uint8_t range) {
    if (record == nullptr || output >= APP_AOUT_COUNT || range >= APP_AOUT_RANGE_COUNT) {
        return 0;
    }
    // Stored in this order. The loaders rebuild the record from values[0..3] in the record's
    // member order, so the two orders must agree.
    const float values[kCalFloats] = {record->gain, record->offset, record->point_low,
                                      record->point_high};
    // For example, range 0 and output 1 start at 34.
    return SaveCalFloats(kParamAoutCal + range * kAoutCalRangeStep + output * kCalFloats, values);
}

std::uint8_t APP_SETTINGS_SaveAinCal(const AinCalRecord* record, std::uint8_t index) {
    if (record == nullptr || index >= APP_AIN_CAL_RECORDS) {
        return 0;
    }
    const float values[kCalFloats] = {record->gain, record->offset, record->current_low,
                                      record->current_high};
    // For example, index 1 writes 26-29.
    return SaveCalFloats(kParamAinCal + index * kCalFloats, values);
}

std::uint8_t APP_SETTINGS_LoadAoutCal() {
    std::uint8_t result = 1;
    for (std::uint8_t range = 0; range < APP_AOUT_RANGE_COUNT; ++range) {
        for (std::uint8_t output = 0; output < APP_AOUT_COUNT; ++output) {
            // The values start at zero, and the record is assigned even when one of the four reads
            // fails.
            float values[kCalFloats] = {};
            result &= LoadCalFloats(kParamAoutCal + range * kAoutCalRangeStep + output * kCalFloats,
                                    values);
            *APP_AOUT_GetCalibration(output, range) = {values[0], values[1], values[2], values[3]};
        }
    }
    return result;
}

std::uint8_t APP_SETTINGS_LoadAinCal() {
    std::uint8_t result = 1;
    for (std::uint8_t index = 0; index < APP_AIN_CAL_RECORDS; ++index) {
        float values[kCalFloats] = {};
        result &= LoadCalFloats(kParamAinCal + index * kCalFloats, values);
        *APP_AIN_GetCalibration(index) = {values[0], values[1], values[2], values[3]};
    }
    return result;
}

// ---- Set points ---------------------------------------------------------------------------------

std::uint8_t APP_SETTINGS_LoadSetpoints() {
    std::uint8_t result = 1;
    // The number of set points comes from the channel counts at call time, not from
    // APP_SETPOINT_MAX.
    for (std::uint8_t setpoint = 0; setpoint < APP_CHANNEL_GetCounts().SetPointCount; ++setpoint) {
        result &= settings::LoadRecord(APP_SETPOINT_GetConfig(setpoint), kSetpointRows, setpoint);
        result &= LoadAssignment(kParamSetpointRelay, setpoint, RELAY_SLOT_SETPOINT + setpoint);
    }
    return result;
}

std::uint8_t APP_SETTINGS_SaveSetpoint(const SetpointConfig* config, std::uint8_t setpoint) {
    // Bounded by APP_SETPOINT_MAX, so an index beyond the current count is still saved.
    if (config == nullptr || setpoint >= APP_SETPOINT_MAX) {
        return 0;
    }
    return settings::SaveRecord(config, kSetpointRows, setpoint);
}

std::uint8_t APP_SETTINGS_SetpointDefaults(std::uint8_t kind) {
    std::uint8_t result = 1;
    for (std::uint8_t setpoint = 0; setpoint < APP_CHANNEL_GetCounts().SetPointCount; ++setpoint) {
        // Set point n follows measurement n x 4. For example, set point 1 follows channel 1 slot 0
        // (4), and falls back to no source when MeasurementCount is 4.
        const unsigned source = setpoint * APP_SETTINGS_SLOTS;
        SetpointConfig config{.source = source < MeasurementCount()
                                            ? static_cast<std::uint8_t>(source)
                                            : APP_SETPOINT_SOURCE_NONE,
                              .upper_bound = 1.0f};
        config.hysteresis = kSetpointHysteresis;
        // kind picks where the unit comes from (see SetpointUnitCode). A unit of 7, 8, 21 or 22
        // sets hysteresis to 0, and every other unit keeps 5.0.
        const std::uint32_t unit = SetpointUnitCode(config.source, kind);
        for (std::uint32_t absolute : kAbsoluteHysteresisUnits) {
            if (unit == absolute) {
                config.hysteresis = 0.0f;
            }
        }
        if (config.source == APP_SETPOINT_SOURCE_NONE) {
            config.hysteresis = 0.0f;
        }
        *APP_SETPOINT_GetConfig(setpoint) = config;
        result &= APP_SETTINGS_SaveSetpoint(&config, setpoint);
        // Set point 0 drives relay 3 and all others drive none. The choice is written both to the
        // table and to the relay slot.
        const std::uint8_t relay = setpoint == 0 ? kFirstSetpointRelay : 0;
        result &= settings::Set(kParamSetpointRelay, setpoint, relay);
        APP_RELAY_SetAssignment(RELAY_SLOT_SETPOINT + setpoint, relay);
    }
    return result;
}

// ---- Clean cycle --------------------------------------------------------------------------------

std::uint8_t APP_SETTINGS_LoadCleanCycle() {
    // The record is read first, then the single relay number 315 into the clean slot.
    std::uint8_t result = settings::LoadRecord(APP_CLEAN_GetConfig(), kCleanRows, 0);
    result &= LoadAssignment(kParamCleanRelay, APP_CONFDATA_ELEMENT_SINGLE, RELAY_SLOT_CLEAN);
    return result;
}

std::uint8_t APP_SETTINGS_SaveCleanCycle(const CleanConfig* config, std::uint8_t relay) {
    if (config == nullptr) {
        return 0;
    }
    // The relay is written before the record, and both writes are attempted even if the first one
    // fails.
    std::uint8_t result = settings::Set(kParamCleanRelay, APP_CONFDATA_ELEMENT_SINGLE, relay);
    result &= settings::SaveRecord(config, kCleanRows, 0);
    return result;
}

std::uint8_t APP_SETTINGS_CleanCycleDefaults() {
    // Saved with relay 0. The RAM record and the relay slot are then set to match.
    const std::uint8_t result = APP_SETTINGS_SaveCleanCycle(&kCleanDefault, 0);
    *APP_CLEAN_GetConfig() = kCleanDefault;
    APP_RELAY_SetAssignment(RELAY_SLOT_CLEAN, 0);
    return result;
}

// ---- Relays and relay sources -----------------------------------------------------------------

std::uint8_t APP_SETTINGS_LoadRelays() {
    std::uint8_t result = 1;
    // Relays are numbered from 1, so relay r uses index r - 1.
    for (std::uint8_t relay = 1; relay <= APP_RELAY_COUNT; ++relay) {
        RelayConfig* config = APP_RELAY_GetConfig(relay);
        // Set before the load, because the relay number is not among kRelayRows.
        config->relay = relay;
        result &= settings::LoadRecord(config, kRelayRows, relay - 1u);
    }
    return result;
}

std::uint8_t APP_SETTINGS_RelayDefaults() {
    std::uint8_t result = 1;
    for (const RelayConfig& defaults : kRelayDefaults) {
        *APP_RELAY_GetConfig(defaults.relay) = defaults;
        // Both the RAM slot and the save index come from defaults.relay.
        result &= settings::SaveRecord(&defaults, kRelayRows, defaults.relay - 1u);
    }
    return result;
}

std::uint8_t APP_SETTINGS_LoadRelaySources() {
    std::uint8_t result = 1;
    // ChannelCount is capped at APP_SETTINGS_CHANNELS.
    for (std::uint8_t channel = 0; channel < ChannelCount(); ++channel) {
        result &=
            LoadAssignment(kParamChannelHoldRelay, channel, RELAY_SLOT_CHANNEL_HOLD + channel);
    }
    return result;
}

std::uint8_t APP_SETTINGS_LoadAlarmRelays() {
    AlarmRelaySettings* alarm = APP_RELAY_GetAlarmSettings();
    std::uint8_t result =
        settings::Get(kParamCustomKey, APP_CONFDATA_ELEMENT_SINGLE, &alarm->custom_key_function);
    result &= LoadAssignment(kParamGeneralAlarmRelay, APP_CONFDATA_ELEMENT_SINGLE,
                             RELAY_SLOT_GENERAL_ALARM);
    // The number of general events comes from the size of the general_events array.
    for (std::uint8_t i = 0; i < std::size(alarm->general_events); ++i) {
        result &= settings::Get(kParamGeneralEvents, i, &alarm->general_events[i]);
    }
    return result;
}

std::uint8_t APP_SETTINGS_LoadSensorEventMasks() {
    std::uint8_t result = 1;
    for (std::uint8_t channel = 0; channel < ChannelCount(); ++channel) {
        result &=
            LoadAssignment(kParamChannelAlarmRelay, channel, RELAY_SLOT_CHANNEL_ALARM + channel);
        std::uint8_t* mask = APP_RELAY_GetSensorEventMask(channel);
        // Channel c's mask bytes are elements c x APP_RELAY_EVENT_MASK_BYTES onward of 373.
        for (std::uint8_t byte = 0; byte < APP_RELAY_EVENT_MASK_BYTES; ++byte) {
            result &= settings::Get(kParamEventMask, channel * APP_RELAY_EVENT_MASK_BYTES + byte,
                                    &mask[byte]);
        }
    }
    return result;
}

std::uint8_t APP_SETTINGS_SensorEventDefaults() {
    // Custom key 0, general alarm relay 1, and general events 0 and 1 cleared. Then per channel
    // the hold and alarm relays are set to 0 and the mask bytes to their defaults.
    std::uint8_t result = settings::Set(kParamCustomKey, APP_CONFDATA_ELEMENT_SINGLE, 0);
    result &= settings::Set(kParamGeneralAlarmRelay, APP_CONFDATA_ELEMENT_SINGLE, 1);
    result &= settings::Set(kParamGeneralEvents, 0, 0);
    result &= settings::Set(kParamGeneralEvents, 1, 0);
    for (std::uint8_t channel = 0; channel < ChannelCount(); ++channel) {
        result &= settings::Set(kParamChannelHoldRelay, channel, 0);
        result &= settings::Set(kParamChannelAlarmRelay, channel, 0);
        for (std::uint8_t byte = 0; byte < APP_RELAY_EVENT_MASK_BYTES; ++byte) {
            // This is uint8 arithmetic. Byte 0 gives 254 and byte 1 gives 255, both past the
            // table, so they get 0. Bytes 2, 3 and 4 get 0x04, 0xA0 and 0x42, and any later byte
            // gets 0.
            const std::uint8_t index = byte - kEventMaskDefaultFirst;
            const std::uint8_t value =
                index < kEventMaskDefault.size() ? kEventMaskDefault[index] : 0;
            result &=
                settings::Set(kParamEventMask, channel * APP_RELAY_EVENT_MASK_BYTES + byte, value);
        }
    }
    // Reloads the three groups so that RAM and the relay slots follow the values just written.
    result &= APP_SETTINGS_LoadRelaySources();
    result &= APP_SETTINGS_LoadAlarmRelays();
    result &= APP_SETTINGS_LoadSensorEventMasks();
    return result;
}

// ---- Print and data-logger output ---------------------------------------------------------------

std::uint8_t APP_SETTINGS_LoadPrintOutput() {
    LoggerSettings* logger = APP_LOG_GetSettings();
    std::uint8_t result = settings::LoadRecord(logger, kPrintRows, 0);
    for (std::uint8_t i = 0; i < APP_LOG_CODES; ++i) {
        result &= settings::Get(kParamLogCodes, i, &logger->codes[i]);
    }
    // Derived on every load: mode 2 gives csv_state 1, and any other mode gives 0.
    logger->csv_state = logger->mode == kLogModeCsv ? 1 : 0;
    LoggerCounters* counters = APP_LOG_GetCounters();
    // The counters are read here too but are saved only through LoggerCounterDefaults.
    result &= settings::Get(kParam396, APP_CONFDATA_ELEMENT_SINGLE, &counters->value396);
    result &= settings::Get(kParamFileNumber, APP_CONFDATA_ELEMENT_SINGLE, &counters->file_number);
    return result;
}

std::uint8_t APP_SETTINGS_SavePrintOutput(const LoggerSettings* settings_record) {
    if (settings_record == nullptr) {
        return 0;
    }
    std::uint8_t result = settings::SaveRecord(settings_record, kPrintRows, 0);
    // One element per code. The counters 396 and 397 are not written.
    for (std::uint8_t i = 0; i < APP_LOG_CODES; ++i) {
        result &= settings::Set(kParamLogCodes, i, settings_record->codes[i]);
    }
    return result;
}

std::uint8_t APP_SETTINGS_PrintOutputDefaults() {
    // count is the current MeasurementCount, and the codes become 0, 1, 2 and onward by index.
    LoggerSettings defaults{.mode = 0,
                            .count = MeasurementCount(),
                            .print_interval_min = kLogIntervalDefault,
                            .csv_interval = kLogIntervalDefault,
                            .csv_interval_unit = 0};
    for (std::uint8_t i = 0; i < APP_LOG_CODES; ++i) {
        defaults.codes[i] = i;
    }
    std::uint8_t result = APP_SETTINGS_SavePrintOutput(&defaults);
    // Reloads so the RAM logger record, csv_state and counters follow the table.
    result &= APP_SETTINGS_LoadPrintOutput();
    return result;
}

std::uint8_t APP_SETTINGS_LoggerCounterDefaults() {
    // Zeroes both counters in the table only. RAM follows at the next LoadPrintOutput.
    std::uint8_t result = settings::Set(kParam396, APP_CONFDATA_ELEMENT_SINGLE, 0);
    result &= settings::Set(kParamFileNumber, APP_CONFDATA_ELEMENT_SINGLE, 0);
    return result;
}

// ---- Display, clock, digital inputs, PID, touch ----------------------------------------------

std::uint8_t APP_SETTINGS_LoadDisplay() {
    // Reads 330-334 straight into the backlight module's record.
    return settings::LoadRecord(APP_BACKLIGHT_GetSettings(), kDisplayRows, 0);
}

std::uint8_t APP_SETTINGS_SaveDisplay(const DisplaySettings* display) {
    if (display == nullptr) {
        return 0;
    }
    return settings::SaveRecord(display, kDisplayRows, 0);
}

std::uint8_t APP_SETTINGS_DisplayDefaults() {
    *APP_BACKLIGHT_GetSettings() = kDisplayDefault;
    return APP_SETTINGS_SaveDisplay(&kDisplayDefault);
}

std::uint8_t APP_SETTINGS_LoadClock() {
    ClockSettings* clock = APP_CLOCK_GetSettings();
    // Pointers in parameter order, so entry i is 337 + i: start month, start day, end month, end
    // day, shift.
    std::uint8_t* rule[] = {&clock->dst.start_month, &clock->dst.start_day, &clock->dst.end_month,
                            &clock->dst.end_day, &clock->dst.shift_hours};
    std::uint8_t result =
        settings::Get(kParamClockFormat, APP_CONFDATA_ELEMENT_SINGLE, &clock->format);
    for (std::uint8_t i = 0; i < std::size(rule); ++i) {
        result &= settings::Get(kParamDstRule + i, APP_CONFDATA_ELEMENT_SINGLE, rule[i]);
    }
    return result;
}

std::uint8_t APP_SETTINGS_SaveClock(const ClockSettings* clock) {
    if (clock == nullptr) {
        return 0;
    }
    // The same order as LoadClock, so each value goes back to the parameter it came from.
    const std::uint8_t rule[] = {clock->dst.start_month, clock->dst.start_day, clock->dst.end_month,
                                 clock->dst.end_day, clock->dst.shift_hours};
    std::uint8_t result =
        settings::Set(kParamClockFormat, APP_CONFDATA_ELEMENT_SINGLE, clock->format);
    for (std::uint8_t i = 0; i < std::size(rule); ++i) {
        result &= settings::Set(kParamDstRule + i, APP_CONFDATA_ELEMENT_SINGLE, rule[i]);
    }
    return result;
}

std::uint8_t APP_SETTINGS_ClockDefaults() {
    *APP_CLOCK_GetSettings() = APP_CLOCK_FACTORY_SETTINGS;
    return APP_SETTINGS_SaveClock(&APP_CLOCK_FACTORY_SETTINGS);
}

std::uint8_t APP_SETTINGS_LoadDiginPolarity() {
    DigitalInputSettings* digin = APP_DIGIN_GetSettings();
    std::uint8_t result = 1;
    for (std::uint8_t input = 0; input < APP_DIGIN_INPUTS; ++input) {
        // One polarity element per digital input.
        result &= settings::Get(kParamDiginPolarity, input, &digin->polarity[input]);
    }
    return result;
}

std::uint8_t APP_SETTINGS_LoadDiginActions() {
    std::uint8_t result = 1;
    for (std::uint8_t channel = 0; channel < ChannelCount(); ++channel) {
        DigitalInputAssignment& assignment = APP_DIGIN_GetSettings()->channels[channel];
        // Field order matches 345-348, since parameter 345 + i fills fields[i].
        std::uint8_t* fields[] = {&assignment.hold_input, &assignment.p346,
                                  &assignment.mode_switch_input, &assignment.p348};
        for (std::uint8_t i = 0; i < std::size(fields); ++i) {
            result &= settings::Get(kParamDiginAssignments + i, channel, fields[i]);
        }
    }
    return result;
}

std::uint8_t APP_SETTINGS_DiginPolarityDefaults() {
    std::uint8_t result = 1;
    for (std::uint8_t input = 0; input < APP_DIGIN_INPUTS; ++input) {
        // Every input gets polarity 1, and the reload then brings RAM in line.
        result &= settings::Set(kParamDiginPolarity, input, 1);
    }
    result &= APP_SETTINGS_LoadDiginPolarity();
    return result;
}

std::uint8_t APP_SETTINGS_DiginActionDefaults() {
    std::uint8_t result = 1;
    for (std::uint8_t channel = 0; channel < ChannelCount(); ++channel) {
        // The four parameters 345-348 of each channel, all cleared, then reloaded into RAM.
        for (std::uint8_t i = 0; i < 4; ++i) {
            result &= settings::Set(kParamDiginAssignments + i, channel, 0);
        }
    }
    result &= APP_SETTINGS_LoadDiginActions();
    return result;
}

std::uint8_t APP_SETTINGS_LoadPid() {
    PidSettings* pid = APP_PID_GetSettings();
    // Order: head rows, the 358/359 pairs per PID output, tail rows, then the relays 354.
    std::uint8_t result = settings::LoadRecord(pid, kPidRowsHead, 0);
    for (std::uint8_t i = 0; i < APP_PID_OUTPUTS; ++i) {
        result &= settings::Get(kParamPidAnalogOutput, i, &pid->analog_output[i]);
        result &= settings::Get(kParamPidAnalogRange, i, &pid->analog_range[i]);
    }
    result &= settings::LoadRecord(pid, kPidRowsTail, 0);
    for (std::uint8_t i = 0; i < APP_PID_OUTPUTS; ++i) {
        result &= settings::Get(kParamPidRelays, i, &pid->relay[i]);
        // The relay table's answer counts toward the result, so a relay number it refuses makes
        // the load return 0.
        result &= APP_RELAY_SetAssignment(RELAY_SLOT_PID + i, pid->relay[i]);
    }
    return result;
}

std::uint8_t APP_SETTINGS_SavePid(const PidSettings* pid) {
    if (pid == nullptr) {
        return 0;
    }
    // Writes everything but the relays 354. Those are set by APP_SETTINGS_PidDefaults.
    std::uint8_t result = settings::SaveRecord(pid, kPidRowsHead, 0);
    for (std::uint8_t i = 0; i < APP_PID_OUTPUTS; ++i) {
        result &= settings::Set(kParamPidAnalogOutput, i, pid->analog_output[i]);
    }
    for (std::uint8_t i = 0; i < APP_PID_OUTPUTS; ++i) {
        result &= settings::Set(kParamPidAnalogRange, i, pid->analog_range[i]);
    }
    result &= settings::SaveRecord(pid, kPidRowsTail, 0);
    return result;
}

std::uint8_t APP_SETTINGS_PidDefaults() {
    // Saves the default record, zeroes each PID relay, and reloads so RAM and the relay slots
    // follow.
    std::uint8_t result = APP_SETTINGS_SavePid(&kPidDefault);
    for (std::uint8_t i = 0; i < APP_PID_OUTPUTS; ++i) {
        result &= settings::Set(kParamPidRelays, i, 0);
    }
    result &= APP_SETTINGS_LoadPid();
    return result;
}

std::uint8_t APP_SETTINGS_DefaultTouchCal() {
    std::uint8_t result = 1;
    for (std::uint8_t corner = 0; corner < APP_TOUCH_CORNERS; ++corner) {
        // x goes to 62 + corner and y to 62 + APP_TOUCH_CORNERS + corner. RAM is not touched until
        // APP_SETTINGS_LoadTouchCal.
        result &= settings::Set(kParamTouchX + corner, APP_CONFDATA_ELEMENT_SINGLE,
                                kTouchDefaultX[corner]);
        result &= settings::Set(kParamTouchX + APP_TOUCH_CORNERS + corner,
                                APP_CONFDATA_ELEMENT_SINGLE, kTouchDefaultY[corner]);
    }
    return result;
}

std::uint8_t APP_SETTINGS_LoadTouchCal() {
    TouchCalCorners* corners = APP_TOUCH_GetCorners();
    std::uint8_t result = 1;
    for (std::uint8_t corner = 0; corner < APP_TOUCH_CORNERS; ++corner) {
        // Reads the same layout that DefaultTouchCal writes.
        result &= settings::Get(kParamTouchX + corner, APP_CONFDATA_ELEMENT_SINGLE,
                                &corners->raw_x[corner]);
        result &= settings::Get(kParamTouchX + APP_TOUCH_CORNERS + corner,
                                APP_CONFDATA_ELEMENT_SINGLE, &corners->raw_y[corner]);
    }
    return result;
}

namespace {

std::uint8_t ChannelCount() {
    const std::uint8_t count = APP_CHANNEL_GetCounts().ChannelCount;
    // A channel count above APP_SETTINGS_CHANNELS is cut to it, which bounds every per-channel
    // loop in this file.
    return count < APP_SETTINGS_CHANNELS ? count : APP_SETTINGS_CHANNELS;
}

std::uint8_t MeasurementCount() {
    // Not capped, unlike ChannelCount.
    return APP_CHANNEL_GetCounts().MeasurementCount;
}

// Reads a relay number into a relay source slot; a number the table refuses counts as invalid.
std::uint8_t LoadAssignment(std::uint16_t param, std::uint32_t element, std::uint8_t slot) {
    // The relay number starts at 0 before the read.
    std::uint8_t relay = 0;
    std::uint8_t result = settings::Get(param, element, &relay);
    result &= APP_RELAY_SetAssignment(slot, relay);
    return result;
}

std::uint8_t SaveCalFloats(std::uint16_t first, const float (&values)[kCalFloats]) {
    std::uint8_t result = 1;
    for (std::uint8_t k = 0; k < kCalFloats; ++k) {
        // first + k, so the four floats take four consecutive single-element parameters.
        result &= settings::Set(first + k, APP_CONFDATA_ELEMENT_SINGLE, values[k]);
    }
    return result;
}

std::uint8_t LoadCalFloats(std::uint16_t first, float (&values)[kCalFloats]) {
    std::uint8_t result = 1;
    for (std::uint8_t k = 0; k < kCalFloats; ++k) {
        result &= settings::Get(first + k, APP_CONFDATA_ELEMENT_SINGLE, &values[k]);
    }
    return result;
}

// The unit a set point's default follows: of the channel's default entry (kind 1, the entries
// the reset has just written), or of the measurement as set up (kind 0).
std::uint32_t SetpointUnitCode(std::uint8_t source, std::uint8_t kind) {
    // A set point without a source has unit 0, which matches none of the absolute-hysteresis
    // units.
    if (source == APP_SETPOINT_SOURCE_NONE) {
        return 0;
    }
    if (kind == 1) {
        // kind 1 takes the stored entry of the channel's active mode, written by the preceding
        // reset.
        return APP_SETTINGS_StoredUnitCode(source);
    }
    std::uint32_t unit = 0;
    // Otherwise the live unit is read from the measurement block. For example, source 6 reads item
    // MEA_ITEM_UNIT | 2 of element 1, which is channel 1 slot 2.
    APP_DATA_Get(MEA_ITEM_UNIT | (source % APP_SETTINGS_SLOTS), source / APP_SETTINGS_SLOTS, &unit,
                 sizeof unit);
    return unit;
}

}  // namespace
