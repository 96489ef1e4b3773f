// The calibration set-up: loading CalSetupRecord for a channel's sensor type, writing the set-up
// into the calibration context (data-dictionary block 2) when a calibration starts, and the
// conversion of a stored calibration value into the unit of the chosen measurement.
//
// Measurement codes here are calibration unit codes (option list 17, context byte item 6), not
// UnitCodes: CalUnit keeps the two apart.
//
// Threads: application task, inside the UI step (no lock).
#pragma once

#include <cstdint>

#include "app_data.h"
#include "cal_state.h"
#include "ui_db_text_ids.h"

enum class CalUnit : std::uint8_t {
    None = 0,
    Ph = 1,
    Orp = 2,
    DegC = 3,
    DegF = 4,
    Ppm = 5,
    Ppb = 6,
    MgPerL = 7,
    UgPerL = 8,
    PercentO2 = 9,
    PercentAir = 10,
    PercentO2Gas = 11,
    PpmO2Gas = 12,
    TocPpbC = 13,
    TocMgCPerL = 16,
    TocSiemens = 17,
    TocOhmCm = 18,
    Siemens = 27,
    OhmCm = 28,
    Millivolt = 29,
    OptPercentO2Gas = 34,
    OptMbar = 35,
    OptHpa = 36,
    Co2Hpa = 37,
    Co2Mbar = 38,
    Co2Mmhg = 39,
    Co2Percent = 40,
    Co2MgPerL = 41,
    GramPerL = 42,
    VolumePerVolume = 43,
    GramPer100ml = 74,
    TdlPpmGas1 = 75,
    TdlPpmGas2 = 76,
    TdlPercentGas1 = 77,
    TdlPercentGas2 = 78,
    OptMmhg = 79,
    O2Mbar = 80,
    O2Hpa = 81,
    O2Mmhg = 82,
};
constexpr std::uint8_t CAL_UnitCode(CalUnit unit) {
    return static_cast<std::uint8_t>(unit);
}

// Method and adjust choices by their text ids (CalSetup::method, the Adjust row).
inline constexpr std::uint16_t CAL_TEXT_ONE_POINT = TEXT_ID_CAL_METHOD_1_POINT;
inline constexpr std::uint16_t CAL_TEXT_TWO_POINT = TEXT_ID_CAL_METHOD_2_POINT;
inline constexpr std::uint16_t CAL_TEXT_PROCESS = TEXT_ID_CAL_METHOD_PROCESS;
inline constexpr std::uint16_t CAL_TEXT_SLOPE = TEXT_ID_CAL_ADJUST_SLOPE;
inline constexpr std::uint16_t CAL_TEXT_OFFSET = TEXT_ID_CAL_ADJUST_OFFSET;
inline constexpr std::uint16_t CAL_TEXT_MULTI_POINT = TEXT_ID_CAL_METHOD_MULTI_POINT;
inline constexpr std::uint16_t CAL_TEXT_THREE_POINT = TEXT_ID_CAL_METHOD_3_POINT;
inline constexpr std::uint16_t CAL_TEXT_STANDARD = TEXT_ID_CAL_METHOD_STANDARD;

// The identity fields of a channel's SensorRecord, kept in its installation block: class (byte
// 0), group (1), model (2), word (4-5, low byte first) and feature flags (8); the reported type
// and the low two bits of the variant byte beside them.
struct CalSensorIdentity {
    std::uint8_t id_class;
    std::uint8_t id_group;
    std::uint8_t id_model;
    std::uint16_t id_word;
    std::uint8_t feature_flags;  // bit 2: a pH sensor of the history kind also measures ORP
    std::uint8_t reported_type;
    std::uint8_t variant;  // low two bits
};
CalSensorIdentity CAL_SensorIdentity(std::uint8_t channel);
// A pH sensor of the history kind: class 2, group 1, model 1 or 4.
bool CAL_IsHistoryPh(const CalSensorIdentity& identity);

// The channel's interface is the digital one (mode 1); every other mode counts as analog.
bool CAL_IsDigitalChannel(std::uint8_t channel);

// Fills CalSetupRecord for sensor_type on channel (0-1) from the channel's configuration items or
// fixed values. 1 for a type with calibration settings; 0, record unchanged, for types 4, 9-11,
// 18-20 and codes above 21. A refused item read keeps the field's value.
std::uint8_t CAL_Setup_LoadForType(std::uint8_t sensor_type, std::uint8_t channel);

// Writes CalSetupRecord (method included), the chosen measurement `unit` and the Adjust row's
// text (CAL_TEXT_SLOPE or CAL_TEXT_OFFSET) into the calibration context for CalChannel; for some
// digital sensors also sensor items of CalChannel and a request of its update job. Run by the
// start after the measurement and method codes were written and the cap-change question passed.
// Returns the screen that carries the calibration out: SCREEN_CAL_PROCEDURE, SCREEN_CAL_WIZARD
// (digital pH with a connected pH sensor) or SCREEN_TDL_CAL (type 21).
std::uint32_t CAL_Setup_PrepareContext(CalUnit unit, std::uint16_t adjust_text);

// Reads float item source of CalChannel, converts it for unit (degF: x 1.8 + 32; S/cm: x 1e-6;
// ohm-cm: 1 / (x 1e-6), 1000 for a zero of either sign; others unchanged), clamps it to the
// unit's CalEntryLimits (a NaN counts as below the minimum) and writes it to float item target
// (channel 0). Single precision. A refused read writes nothing.
void CAL_UnitConvertClamp(DataItemId source, CalUnit unit, DataItemId target);

// The channel's temperature element: 1 Pt100, 2 Pt1000, 3 NTC22K. Sources 1-3 give themselves,
// 6 and above 3; Auto, Fixed and 5 the element the sensor reports (sensor byte item 10), 2 when
// it reports none (0).
std::uint8_t UI_Channel_TempElement(std::uint8_t channel);
