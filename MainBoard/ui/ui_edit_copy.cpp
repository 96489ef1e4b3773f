#include "ui_edit_copy.h"

#include "app_settings.h"
#include "ui_value_field.h"

MenuEditCopies UiEditCopies{};

namespace {

std::uint8_t g_pid_line = 255;

void BindPidLine() {
    UI_DisplayLine_BindPid(&g_pid_line);
}

}  // namespace

void UI_EditCopy_LoadChannels() {
    const std::uint8_t count = APP_CHANNEL_GetCounts().ChannelCount;
    for (std::uint8_t channel = 0; channel < count && channel < APP_SETTINGS_CHANNELS; ++channel) {
        ChannelSetupCopy& copy = UiEditCopies.channels[channel];
        if (const TdlGasRecord* gas = APP_SETTINGS_GetTdlGas(channel); gas != nullptr) {
            copy.gas = *gas;
        }
        APP_CHANNEL_GetConfig(channel, &copy.config);
        for (std::uint8_t index = 0; index < UI_EDIT_COPY_ENTRIES; ++index) {
            if (const MeasurementEntry* entry = APP_SETTINGS_GetMeasurementEntry(channel, index);
                entry != nullptr) {
                copy.entries[index] = *entry;
            }
        }
    }
}

std::uint8_t UI_EditCopy_SensorType(std::uint8_t channel) {
    if (channel >= APP_SETTINGS_CHANNELS) {
        return 255;
    }
    const ChannelConfig& config = UiEditCopies.channels[channel].config;
    return config.sensor_mode == 1 ? config.sensor_type_digital : config.sensor_type_analog;
}

void UI_EditCopy_RegisterServices() {
    AppSettingsServices services = APP_SETTINGS_GetServices();
    services.edit_copy_load_all = UI_EditCopy_LoadChannels;
    services.pid_bind_display_line = BindPidLine;
    APP_SETTINGS_SetServices(&services);
}
