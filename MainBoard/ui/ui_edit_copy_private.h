// Helpers shared by the edit-copy modules. Application task.
#pragma once

#include <cstdint>

#include "app_confdata.h"
#include "app_data.h"
#include "app_topology.h"
#include "ui_relay_sources.h"

namespace edit_copy {

// Parameter ids the applies write.
inline constexpr std::uint32_t kParamPhBufferTable = 87;
inline constexpr std::uint32_t kParamCo2HiKind = 93;
inline constexpr std::uint32_t kParamCondSetting = 205;
inline constexpr std::uint32_t kParamCondValueA = 206;
inline constexpr std::uint32_t kParamCondValueB = 207;
inline constexpr std::uint32_t kParamAoutRelay = 304;
inline constexpr std::uint32_t kParamSetpointRelay = 312;
inline constexpr std::uint32_t kParamModeSwitchInput = 347;
inline constexpr std::uint32_t kParamPidRelay = 354;
inline constexpr std::uint32_t kParamCustomKey = 369;
inline constexpr std::uint32_t kParamGas[] = {398, 399, 400, 401, 402};

// Source codes of RelaySourceTable's slots.
inline constexpr std::uint8_t kCodeGeneralAlarm = 1;
inline constexpr std::uint8_t kCodeChannelAlarm = 2;  // + channel
inline constexpr std::uint8_t kCodeSetpoint = 21;     // + set point
inline constexpr std::uint8_t kCodeAout = 41;         // + output
inline constexpr std::uint8_t kCodeClean = 49;
inline constexpr std::uint8_t kCodePid = 50;          // + controller output
inline constexpr std::uint8_t kCodeChannelHold = 61;  // + channel

// RelaySourceTable slot = {code, the slot's current relay}.
inline void LoadSource(std::uint8_t slot, std::uint8_t code) {
    RelaySourceTable[slot] = static_cast<std::uint16_t>(code | APP_RELAY_GetAssignment(slot) << 8);
}
// The edited relay of a slot.
inline std::uint8_t SourceRelay(std::uint8_t slot) {
    return static_cast<std::uint8_t>(RelaySourceTable[slot] >> 8);
}

template <typename T>
std::uint8_t SetParam(std::uint32_t id, std::uint32_t element, T value) {
    return APP_CONFDATA_SetParam(id, element, &value, sizeof value);
}
template <typename T>
T GetParam(std::uint32_t id, std::uint32_t element) {
    T value{};
    APP_CONFDATA_GetParam(id, element, &value, sizeof value);
    return value;
}

// Data items of a channel.
template <typename T>
T Item(std::uint8_t block, std::uint8_t type, std::uint16_t index, std::uint8_t channel) {
    return APP_DATA_GetItem<T>(block, type, index, channel);
}
template <typename T>
void SetItem(std::uint8_t block, std::uint8_t type, std::uint16_t index, std::uint8_t channel,
             T value) {
    APP_DATA_SetItem<T>(block, type, index, channel, value);
}

// The UnitCode of measurement index (channel x 4 + slot) in the active measurement records; 0
// for 255 (unassigned) or an index beyond the records.
std::uint32_t MeasurementUnit(std::uint8_t index);

// The channel's current ChannelConfig (zero for a channel above 1).
ChannelConfig CurrentConfig(std::uint8_t channel);

}  // namespace edit_copy

// The CONFIG menu's refresh through the screens' hook (ui_edit_copy.cpp).
void UI_EditCopy_RefreshConfigMenu(std::uint8_t digital_setup);
