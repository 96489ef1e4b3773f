// Data items of the sensor calibration: the calibration-context items (block 2, one record for the
// whole device; the channel argument of their accessors is ignored) and the items of the channel's
// other blocks that the calibration states and save routines read and write. Every id is checked
// against the room of its dictionary area at compile time.
#pragma once

#include <cstdint>

#include "mea_private.h"

namespace cal {

// Room of the areas not named by the engine's own layouts.
inline constexpr std::uint16_t kCalFloats = 39;
inline constexpr std::uint16_t kCalBytes = 27;
inline constexpr std::uint16_t kCalWords = 8;
inline constexpr std::uint16_t kInfoBytes = 30;
inline constexpr std::uint16_t kInfoWords = 38;

consteval DataItemId CalF(std::uint16_t n) {
    return mea::Checked(DD_BLOCK_CALCONTEXT, DD_TYPE_FLOAT, n, kCalFloats);
}
consteval DataItemId CalB(std::uint16_t n) {
    return mea::Checked(DD_BLOCK_CALCONTEXT, DD_TYPE_BYTE, n, kCalBytes);
}
consteval DataItemId CalW(std::uint16_t n) {
    return mea::Checked(DD_BLOCK_CALCONTEXT, DD_TYPE_U16, n, kCalWords);
}
consteval DataItemId InfoB(std::uint16_t n) {
    return mea::Checked(DD_BLOCK_SENSORINFO, DD_TYPE_BYTE, n, kInfoBytes);
}
consteval DataItemId InfoW(std::uint16_t n) {
    return mea::Checked(DD_BLOCK_SENSORINFO, DD_TYPE_U16, n, kInfoWords);
}
// Text s of string list t of the channel's sensor information.
consteval DataItemId InfoText(std::uint8_t t, std::uint8_t s) {
    return APP_DATA_StringId(DD_BLOCK_SENSORINFO, t, s);
}

}  // namespace cal

// Calibration-context items the states use.
inline constexpr DataItemId CAL_ITEM_STABILITY = cal::CalB(0);  // 0 manual: no counting
inline constexpr DataItemId CAL_ITEM_POINTS_MODE = cal::CalB(3);
inline constexpr DataItemId CAL_ITEM_UNIT = cal::CalB(6);  // option list 17; 3 degC, 4 degF
inline constexpr DataItemId CAL_ITEM_INPUT_STATUS = cal::CalB(9);
inline constexpr DataItemId CAL_ITEM_POINT_READY = cal::CalB(15);
inline constexpr DataItemId CAL_ITEM_STABILITY_WINDOW = cal::CalB(16);
inline constexpr DataItemId CAL_ITEM_TDL_CONDITION = cal::CalB(20);  // type 21: 0 = met
inline constexpr DataItemId CAL_ITEM_TEMP_LEVEL = cal::CalB(23);     // temperature save group
inline constexpr DataItemId CAL_ITEM_POINT1_SECONDS = cal::CalW(0);
inline constexpr DataItemId CAL_ITEM_POINT2_SECONDS = cal::CalW(1);
inline constexpr DataItemId CAL_ITEM_POINT3_SECONDS = cal::CalW(2);
inline constexpr DataItemId CAL_ITEM_PASS_COUNT = cal::CalW(3);
inline constexpr DataItemId CAL_ITEM_PASS_LIMIT = cal::CalW(4);

// Points modes of CAL_ITEM_POINTS_MODE.
enum CalPointsMode : std::uint8_t {
    CAL_MODE_ONE_POINT = 0,
    CAL_MODE_TWO_POINT = 1,
    CAL_MODE_PROCESS = 2,
    CAL_MODE_MULTI = 3,
    CAL_MODE_THREE_POINT = 4,
    CAL_MODE_EXTENDED = 5,
    CAL_MODE_MULTI_POINT = 6,
    CAL_MODE_IN_SITU = 8,
};
// Units of CAL_ITEM_UNIT the states and save routines treat apart.
inline constexpr std::uint8_t CAL_UNIT_PH = 1;
inline constexpr std::uint8_t CAL_UNIT_DEGC = 3;
inline constexpr std::uint8_t CAL_UNIT_DEGF = 4;
inline constexpr std::uint8_t CAL_UNIT_MV = 29;
