// Sensor type codes of the SensorRecord beyond the ordinary 0-21, and the command sensors' types.
#pragma once

#include <cstdint>

inline constexpr std::uint8_t SENSOR_TYPE_COND_DIG_2E = 5;
inline constexpr std::uint8_t SENSOR_TYPE_COND_DIG_4E = 6;
inline constexpr std::uint8_t SENSOR_TYPE_O2_OPT = 12;
inline constexpr std::uint8_t SENSOR_TYPE_CO2_HI = 17;
inline constexpr std::uint8_t SENSOR_TYPE_TDL = 21;
// A command sensor of an unknown reported type or too old a conductivity firmware; a memory-page
// sensor of an unknown class or whose identity could not be read.
inline constexpr std::uint8_t SENSOR_TYPE_UNSUPPORTED = 0xE0;
// A memory-page sensor whose identity marks a range that is not supported.
inline constexpr std::uint8_t SENSOR_TYPE_UNSUPPORTED_RANGE = 0xE1;
// A memory-page sensor one of whose records could not be read.
inline constexpr std::uint8_t SENSOR_TYPE_UNREADABLE = 0xE2;
// An optical O2 sensor whose first version text reads below 2.14.
inline constexpr std::uint8_t SENSOR_TYPE_O2_OPT_OLD = 0xF1;
