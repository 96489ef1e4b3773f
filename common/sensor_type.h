// Sensor type codes: the one byte per channel that selects everything sensor-specific (start-up
// steps, command tables, preprocessing, calibration strategies, unit lists), stored in the
// parameter image (PARAM_SENSOR_TYPE) and the channel's SensorRecord, and the families the code
// asks about. Every layer names a sensor type by these codes and asks for a family through the
// functions below, which read one table. Pure constants; any thread.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <initializer_list>

// The ordinary codes 0-21; the stored image keeps them as they are.
inline constexpr std::uint8_t SENSOR_TYPE_PH_ORP = 0;
inline constexpr std::uint8_t SENSOR_TYPE_O2_HI = 1;     // amperometric O2, high range
inline constexpr std::uint8_t SENSOR_TYPE_O2_LO = 2;     // amperometric O2, low range
inline constexpr std::uint8_t SENSOR_TYPE_O2_TRACE = 3;  // amperometric O2, trace range
inline constexpr std::uint8_t SENSOR_TYPE_TOC = 4;
// Conductivity: two- and four-electrode cells as command sensors (5, 6), and analog or as
// memory-page sensors (7, 8).
inline constexpr std::uint8_t SENSOR_TYPE_COND_DIG_2E = 5;
inline constexpr std::uint8_t SENSOR_TYPE_COND_DIG_4E = 6;
inline constexpr std::uint8_t SENSOR_TYPE_COND_2E = 7;
inline constexpr std::uint8_t SENSOR_TYPE_COND_4E = 8;
inline constexpr std::uint8_t SENSOR_TYPE_FLOW_A = 9;
inline constexpr std::uint8_t SENSOR_TYPE_FLOW_B = 10;
inline constexpr std::uint8_t SENSOR_TYPE_FLOW_C = 11;
inline constexpr std::uint8_t SENSOR_TYPE_O2_OPT = 12;      // optical O2
inline constexpr std::uint8_t SENSOR_TYPE_O3 = 13;          // dissolved ozone
inline constexpr std::uint8_t SENSOR_TYPE_PH_PNA = 14;      // pH/pNa
inline constexpr std::uint8_t SENSOR_TYPE_O2_GAS_PPM = 15;  // amperometric O2 in gas
inline constexpr std::uint8_t SENSOR_TYPE_CO2 = 16;         // CO2 from a pH electrode
inline constexpr std::uint8_t SENSOR_TYPE_CO2_HI = 17;      // CO2, high range
inline constexpr std::uint8_t SENSOR_TYPE_TURBIDITY_A = 18;
inline constexpr std::uint8_t SENSOR_TYPE_TURBIDITY_B = 19;
inline constexpr std::uint8_t SENSOR_TYPE_CURRENT_INPUT = 20;  // 4-20 mA input
inline constexpr std::uint8_t SENSOR_TYPE_TDL = 21;            // TDL gas analyser
inline constexpr std::size_t SENSOR_TYPE_COUNT = 22;           // codes 0 .. SENSOR_TYPE_COUNT - 1

// Codes a channel may report instead of an ordinary one.
// A command sensor of an unknown reported type or too old a conductivity firmware; a memory-page
// sensor of an unknown class or whose identity could not be read.
inline constexpr std::uint8_t SENSOR_TYPE_UNSUPPORTED = 0xE0;
// A memory-page sensor whose identity marks a range that is not supported.
inline constexpr std::uint8_t SENSOR_TYPE_UNSUPPORTED_RANGE = 0xE1;
// A memory-page sensor one of whose records could not be read.
inline constexpr std::uint8_t SENSOR_TYPE_UNREADABLE = 0xE2;
// An optical O2 sensor whose first version text reads below 2.14.
inline constexpr std::uint8_t SENSOR_TYPE_O2_OPT_OLD = 0xF1;

// Family bits of a sensor type; a type may belong to several families.
inline constexpr std::uint32_t SENSOR_FAMILY_PH_CLASS = 1u << 0;  // a pH electrode: 0, 14, 16
inline constexpr std::uint32_t SENSOR_FAMILY_O2_AMPEROMETRIC = 1u << 1;
inline constexpr std::uint32_t SENSOR_FAMILY_O2_OPTICAL = 1u << 2;
inline constexpr std::uint32_t SENSOR_FAMILY_TOC = 1u << 3;
inline constexpr std::uint32_t SENSOR_FAMILY_COND_COMMAND = 1u << 4;  // conductivity, 5 and 6
inline constexpr std::uint32_t SENSOR_FAMILY_COND_CELL = 1u << 5;     // conductivity, 7 and 8
inline constexpr std::uint32_t SENSOR_FAMILY_FLOW = 1u << 6;
inline constexpr std::uint32_t SENSOR_FAMILY_OZONE = 1u << 7;
inline constexpr std::uint32_t SENSOR_FAMILY_CO2 = 1u << 8;  // 16 and 17
inline constexpr std::uint32_t SENSOR_FAMILY_TURBIDITY = 1u << 9;
inline constexpr std::uint32_t SENSOR_FAMILY_CURRENT_INPUT = 1u << 10;
inline constexpr std::uint32_t SENSOR_FAMILY_TDL = 1u << 11;
// The digital sensors that answer the RS485 command protocol: 5, 6, 12, 17 and 21.
inline constexpr std::uint32_t SENSOR_FAMILY_COMMAND_SENSOR = 1u << 12;

struct SensorTypeRow {
    std::uint8_t type;
    std::uint32_t families;
};

// Row i describes sensor type i.
inline constexpr std::array<SensorTypeRow, SENSOR_TYPE_COUNT> SensorTypeTable = {{
    {SENSOR_TYPE_PH_ORP, SENSOR_FAMILY_PH_CLASS},
    {SENSOR_TYPE_O2_HI, SENSOR_FAMILY_O2_AMPEROMETRIC},
    {SENSOR_TYPE_O2_LO, SENSOR_FAMILY_O2_AMPEROMETRIC},
    {SENSOR_TYPE_O2_TRACE, SENSOR_FAMILY_O2_AMPEROMETRIC},
    {SENSOR_TYPE_TOC, SENSOR_FAMILY_TOC},
    {SENSOR_TYPE_COND_DIG_2E, SENSOR_FAMILY_COND_COMMAND | SENSOR_FAMILY_COMMAND_SENSOR},
    {SENSOR_TYPE_COND_DIG_4E, SENSOR_FAMILY_COND_COMMAND | SENSOR_FAMILY_COMMAND_SENSOR},
    {SENSOR_TYPE_COND_2E, SENSOR_FAMILY_COND_CELL},
    {SENSOR_TYPE_COND_4E, SENSOR_FAMILY_COND_CELL},
    {SENSOR_TYPE_FLOW_A, SENSOR_FAMILY_FLOW},
    {SENSOR_TYPE_FLOW_B, SENSOR_FAMILY_FLOW},
    {SENSOR_TYPE_FLOW_C, SENSOR_FAMILY_FLOW},
    {SENSOR_TYPE_O2_OPT, SENSOR_FAMILY_O2_OPTICAL | SENSOR_FAMILY_COMMAND_SENSOR},
    {SENSOR_TYPE_O3, SENSOR_FAMILY_OZONE},
    {SENSOR_TYPE_PH_PNA, SENSOR_FAMILY_PH_CLASS},
    {SENSOR_TYPE_O2_GAS_PPM, SENSOR_FAMILY_O2_AMPEROMETRIC},
    {SENSOR_TYPE_CO2, SENSOR_FAMILY_PH_CLASS | SENSOR_FAMILY_CO2},
    {SENSOR_TYPE_CO2_HI, SENSOR_FAMILY_CO2 | SENSOR_FAMILY_COMMAND_SENSOR},
    {SENSOR_TYPE_TURBIDITY_A, SENSOR_FAMILY_TURBIDITY},
    {SENSOR_TYPE_TURBIDITY_B, SENSOR_FAMILY_TURBIDITY},
    {SENSOR_TYPE_CURRENT_INPUT, SENSOR_FAMILY_CURRENT_INPUT},
    {SENSOR_TYPE_TDL, SENSOR_FAMILY_TDL | SENSOR_FAMILY_COMMAND_SENSOR},
}};

constexpr bool SensorTypeTableInOrder() {
    for (std::size_t i = 0; i < SensorTypeTable.size(); ++i) {
        if (SensorTypeTable[i].type != i) {
            return false;
        }
    }
    return true;
}
static_assert(SensorTypeTableInOrder(), "SensorTypeTable: row i describes sensor type i");

// A set of ordinary sensor types as a mask, bit n for type n, for tables whose rows apply to
// several types.
using SensorTypeMask = std::uint32_t;
static_assert(SENSOR_TYPE_COUNT <= 32, "every ordinary type has a bit of SensorTypeMask");
constexpr SensorTypeMask SensorTypes(std::initializer_list<std::uint8_t> types) {
    SensorTypeMask mask = 0;
    for (const std::uint8_t type : types) {
        mask |= 1u << type;
    }
    return mask;
}
// True when type is in mask; a code from 32 up is in no mask.
constexpr bool SensorTypeMaskHas(SensorTypeMask mask, std::uint8_t type) {
    return type < 32 && ((mask >> type) & 1u) != 0;
}

// The family bits of type; 0 for a code outside 0-21 (the codes 0xE0-0xF1 belong to no family).
constexpr std::uint32_t SensorTypeFamilies(std::uint8_t type) {
    return type < SensorTypeTable.size() ? SensorTypeTable[type].families : 0;
}
// True when type belongs to any of the families in mask.
constexpr bool SensorTypeIn(std::uint8_t type, std::uint32_t mask) {
    return (SensorTypeFamilies(type) & mask) != 0;
}

// pH electrodes: pH/ORP, pH/pNa and CO2 (0, 14, 16).
constexpr bool IsPhClass(std::uint8_t type) {
    return SensorTypeIn(type, SENSOR_FAMILY_PH_CLASS);
}
// Amperometric O2: the three ranges and O2 in gas (1, 2, 3, 15).
constexpr bool IsAmperometricO2(std::uint8_t type) {
    return SensorTypeIn(type, SENSOR_FAMILY_O2_AMPEROMETRIC);
}
// Amperometric O2 in liquids: the three ranges (1, 2, 3), not O2 in gas.
constexpr bool IsAmperometricO2Dissolved(std::uint8_t type) {
    return IsAmperometricO2(type) && type != SENSOR_TYPE_O2_GAS_PPM;
}
// Every conductivity type (5-8).
constexpr bool IsConductivity(std::uint8_t type) {
    return SensorTypeIn(type, SENSOR_FAMILY_COND_COMMAND | SENSOR_FAMILY_COND_CELL);
}
// The conductivity command sensors (5, 6).
constexpr bool IsCommandConductivity(std::uint8_t type) {
    return SensorTypeIn(type, SENSOR_FAMILY_COND_COMMAND);
}
// Conductivity cells, analog or memory-page sensors (7, 8).
constexpr bool IsCellConductivity(std::uint8_t type) {
    return SensorTypeIn(type, SENSOR_FAMILY_COND_CELL);
}
// Flow (9-11).
constexpr bool IsFlow(std::uint8_t type) {
    return SensorTypeIn(type, SENSOR_FAMILY_FLOW);
}
// Turbidity (18, 19).
constexpr bool IsTurbidity(std::uint8_t type) {
    return SensorTypeIn(type, SENSOR_FAMILY_TURBIDITY);
}
// CO2, either range (16, 17).
constexpr bool IsCo2(std::uint8_t type) {
    return SensorTypeIn(type, SENSOR_FAMILY_CO2);
}
// The RS485 command sensors (5, 6, 12, 17, 21).
constexpr bool IsCommandSensor(std::uint8_t type) {
    return SensorTypeIn(type, SENSOR_FAMILY_COMMAND_SENSOR);
}
