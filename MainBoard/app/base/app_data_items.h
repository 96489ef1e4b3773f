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
inline constexpr auto ConfigF = &ItemAccess<float, DD_BLOCK_CONFIG, DD_TYPE_FLOAT>::Get;
inline constexpr auto ConfigB = &ItemAccess<std::uint8_t, DD_BLOCK_CONFIG, DD_TYPE_BYTE>::Get;
inline constexpr auto ConfigH = &ItemAccess<std::uint16_t, DD_BLOCK_CONFIG, DD_TYPE_U16>::Get;
inline constexpr auto SensorF = &ItemAccess<float, DD_BLOCK_SENSOR, DD_TYPE_FLOAT>::Get;
inline constexpr auto SensorB = &ItemAccess<std::uint8_t, DD_BLOCK_SENSOR, DD_TYPE_BYTE>::Get;
inline constexpr auto SensorH = &ItemAccess<std::uint16_t, DD_BLOCK_SENSOR, DD_TYPE_U16>::Get;
inline constexpr auto SensorU32 = &ItemAccess<std::uint32_t, DD_BLOCK_SENSOR, DD_TYPE_U32>::Get;
inline constexpr auto InfoF = &ItemAccess<float, DD_BLOCK_SENSORINFO, DD_TYPE_FLOAT>::Get;
inline constexpr auto InfoB = &ItemAccess<std::uint8_t, DD_BLOCK_SENSORINFO, DD_TYPE_BYTE>::Get;
inline constexpr auto InfoH = &ItemAccess<std::uint16_t, DD_BLOCK_SENSORINFO, DD_TYPE_U16>::Get;
inline constexpr auto InfoU32 = &ItemAccess<std::uint32_t, DD_BLOCK_SENSORINFO, DD_TYPE_U32>::Get;
inline constexpr auto SetConfigF = &ItemAccess<float, DD_BLOCK_CONFIG, DD_TYPE_FLOAT>::Set;
inline constexpr auto SetConfigB = &ItemAccess<std::uint8_t, DD_BLOCK_CONFIG, DD_TYPE_BYTE>::Set;
inline constexpr auto SetConfigH = &ItemAccess<std::uint16_t, DD_BLOCK_CONFIG, DD_TYPE_U16>::Set;
inline constexpr auto SetSensorF = &ItemAccess<float, DD_BLOCK_SENSOR, DD_TYPE_FLOAT>::Set;
inline constexpr auto SetSensorB = &ItemAccess<std::uint8_t, DD_BLOCK_SENSOR, DD_TYPE_BYTE>::Set;
inline constexpr auto SetSensorH = &ItemAccess<std::uint16_t, DD_BLOCK_SENSOR, DD_TYPE_U16>::Set;
inline constexpr auto SetSensorU32 = &ItemAccess<std::uint32_t, DD_BLOCK_SENSOR, DD_TYPE_U32>::Set;
inline constexpr auto SetInfoF = &ItemAccess<float, DD_BLOCK_SENSORINFO, DD_TYPE_FLOAT>::Set;
inline constexpr auto SetInfoB = &ItemAccess<std::uint8_t, DD_BLOCK_SENSORINFO, DD_TYPE_BYTE>::Set;
inline constexpr auto SetInfoH = &ItemAccess<std::uint16_t, DD_BLOCK_SENSORINFO, DD_TYPE_U16>::Set;
inline constexpr auto SetInfoU32 =
    &ItemAccess<std::uint32_t, DD_BLOCK_SENSORINFO, DD_TYPE_U32>::Set;

}  // namespace dd
