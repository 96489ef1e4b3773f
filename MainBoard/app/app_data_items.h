// Accessors of a channel's data-dictionary items of blocks 0, 1 and 3 by index, for the modules
// that read and write many of them. Threads: those of the data dictionary (application task).
#pragma once

#include <cstdint>

#include "app_data.h"

// A channel's items of blocks 0, 1 and 3 by index, one accessor pair per block and type for the
// modules that read and write many of them: Config (block 0), Sensor (block 1), Info (block 3);
// F float, B byte, H unsigned 16-bit, U32 32-bit. APP_DATA_GetItem and APP_DATA_SetItem with block
// and type fixed: a refused read gives 0, a refused write is ignored.
namespace dd {

template <typename T, DataBlock Block, DataType Type>
struct ItemAccess {
    static T Get(std::uint16_t index, std::uint8_t channel) {
        return APP_DATA_GetItem<T>(Block, Type, index, channel);
    }
    static void Set(std::uint16_t index, std::uint8_t channel, T value) {
        APP_DATA_SetItem(Block, Type, index, channel, value);
    }
};
using ConfigFloat = ItemAccess<float, DD_BLOCK_CONFIG, DD_TYPE_FLOAT>;
using ConfigByte = ItemAccess<std::uint8_t, DD_BLOCK_CONFIG, DD_TYPE_BYTE>;
using ConfigU16 = ItemAccess<std::uint16_t, DD_BLOCK_CONFIG, DD_TYPE_U16>;
using SensorFloat = ItemAccess<float, DD_BLOCK_SENSOR, DD_TYPE_FLOAT>;
using SensorByte = ItemAccess<std::uint8_t, DD_BLOCK_SENSOR, DD_TYPE_BYTE>;
using SensorU16 = ItemAccess<std::uint16_t, DD_BLOCK_SENSOR, DD_TYPE_U16>;
using SensorWord32 = ItemAccess<std::uint32_t, DD_BLOCK_SENSOR, DD_TYPE_U32>;
using InfoFloat = ItemAccess<float, DD_BLOCK_SENSORINFO, DD_TYPE_FLOAT>;
using InfoByte = ItemAccess<std::uint8_t, DD_BLOCK_SENSORINFO, DD_TYPE_BYTE>;
using InfoU16 = ItemAccess<std::uint16_t, DD_BLOCK_SENSORINFO, DD_TYPE_U16>;
using InfoWord32 = ItemAccess<std::uint32_t, DD_BLOCK_SENSORINFO, DD_TYPE_U32>;

inline constexpr auto ConfigF = &ConfigFloat::Get;
inline constexpr auto ConfigB = &ConfigByte::Get;
inline constexpr auto ConfigH = &ConfigU16::Get;
inline constexpr auto SensorF = &SensorFloat::Get;
inline constexpr auto SensorB = &SensorByte::Get;
inline constexpr auto SensorH = &SensorU16::Get;
inline constexpr auto SensorU32 = &SensorWord32::Get;
inline constexpr auto InfoF = &InfoFloat::Get;
inline constexpr auto InfoB = &InfoByte::Get;
inline constexpr auto InfoH = &InfoU16::Get;
inline constexpr auto InfoU32 = &InfoWord32::Get;
inline constexpr auto SetConfigF = &ConfigFloat::Set;
inline constexpr auto SetConfigB = &ConfigByte::Set;
inline constexpr auto SetConfigH = &ConfigU16::Set;
inline constexpr auto SetSensorF = &SensorFloat::Set;
inline constexpr auto SetSensorB = &SensorByte::Set;
inline constexpr auto SetSensorH = &SensorU16::Set;
inline constexpr auto SetSensorU32 = &SensorWord32::Set;
inline constexpr auto SetInfoF = &InfoFloat::Set;
inline constexpr auto SetInfoB = &InfoByte::Set;
inline constexpr auto SetInfoH = &InfoU16::Set;
inline constexpr auto SetInfoU32 = &InfoWord32::Set;

}  // namespace dd
