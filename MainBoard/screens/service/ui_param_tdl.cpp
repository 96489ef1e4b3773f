#include "ui_param_tdl.h"

#include "app_channel.h"
#include "app_data.h"
#include "app_topology.h"

TdlProcessRecord UiTdlProcess[UI_CHANNELS] = {};

namespace {

// The connection state of the channel's run-time record (the application task's own copy).
std::uint8_t Connection(std::uint8_t channel) {
    const ChannelRuntime* runtime = APP_CHANNEL_GetRuntime(channel);
    return runtime != nullptr ? runtime->connection_state
                              : static_cast<std::uint8_t>(CHANNEL_CONNECTION_NONE);
}

constexpr std::uint8_t kTypeTdl = 21;
constexpr std::uint8_t kModeDigital = 1;

}  // namespace

void UI_ScreenParamSetting_LoadTdlProcess() {
    for (std::uint8_t c = 0; c < UI_CHANNELS; ++c) {
        ChannelConfig config{};
        if (APP_CHANNEL_GetConfig(c, &config) == 0 || config.sensor_mode != kModeDigital ||
            Connection(c) != CHANNEL_CONNECTION_ACCEPTED ||
            config.sensor_type_digital != kTypeTdl) {
            continue;
        }
        TdlProcessRecord& record = UiTdlProcess[c];
        record.pressure_source =
            APP_DATA_GetItem<std::uint8_t>(DD_BLOCK_SENSOR, DD_TYPE_BYTE, 41, c);
        record.temperature_source =
            APP_DATA_GetItem<std::uint8_t>(DD_BLOCK_SENSOR, DD_TYPE_BYTE, 42, c);
        record.fixed_pressure = APP_DATA_GetItem<float>(DD_BLOCK_SENSOR, DD_TYPE_FLOAT, 32, c);
        record.pressure_4ma = record.fixed_pressure;
        record.pressure_20ma = APP_DATA_GetItem<float>(DD_BLOCK_SENSOR, DD_TYPE_FLOAT, 33, c);
        record.fixed_temperature = APP_DATA_GetItem<float>(DD_BLOCK_SENSOR, DD_TYPE_FLOAT, 34, c);
        record.temperature_4ma = record.fixed_temperature;
        record.temperature_20ma = APP_DATA_GetItem<float>(DD_BLOCK_SENSOR, DD_TYPE_FLOAT, 35, c);
        record.path_length = APP_DATA_GetItem<std::uint16_t>(DD_BLOCK_SENSOR, DD_TYPE_U16, 12, c);
    }
}

SensorTdlParams UI_ScreenParamSetting_TdlParams(const TdlProcessRecord& record) {
    SensorTdlParams params{};
    params.item41 = record.pressure_source;
    params.item32 = record.pressure_source == 0 ? record.fixed_pressure : record.pressure_4ma;
    params.item33 = record.pressure_source == 0 ? 0.0f : record.pressure_20ma;
    params.item42 = record.temperature_source;
    params.item34 =
        record.temperature_source == 0 ? record.fixed_temperature : record.temperature_4ma;
    params.item35 = record.temperature_source == 0 ? 0.0f : record.temperature_20ma;
    params.item12 = record.path_length;
    return params;
}
