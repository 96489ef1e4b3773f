#include "app_services.h"

#include "app_alarm.h"
#include "app_channel_machine.h"
#include "app_channel_sensor.h"
#include "app_diag.h"
#include "app_digin.h"
#include "app_hold.h"
#include "app_setpoint.h"
#include "app_settings_services.h"
#include "app_touch.h"

namespace {

// The settings code reads the sensor of a channel; a channel without one has none (never the
// empty record, which would make it act on a sensor of zeros).
SensorRecord* ChannelSensorRecord(std::uint8_t channel) {
    std::uint8_t key = APP_CHANNEL_RECORD_KEY_NONE;
    SensorRecord* sensor = APP_CHANNEL_GetSensorRecord(channel, &key);
    return key != APP_CHANNEL_RECORD_KEY_NONE ? sensor : nullptr;
}

void ResetOptO2Mode(std::uint8_t channel) {
    if (ChannelSensorState* state = APP_CHANNEL_GetSensorState(channel)) {
        state->opt_o2_mode_sent = 0;
    }
}

}  // namespace

void APP_SERVICES_RegisterSettings() {
    AppSettingsServices services = APP_SETTINGS_GetServices();
    services.alarm_initialize = APP_ALARM_Initialize;
    services.hold_clear = APP_HOLD_Clear;
    services.setpoint_release = APP_SETPOINT_Release;
    services.digin_reconfigure = APP_DIGIN_Reconfigure;
    services.apply_touch_calibration = APP_TOUCHCAL_Apply;
    services.is_connected = APP_CHANNEL_IsSensorConnected;
    services.sensor_record = ChannelSensorRecord;
    services.reset_opt_o2_mode = ResetOptO2Mode;
    services.update_amp_delta = APP_CHANNEL_UpdateAmpDelta;
    services.copy_sensor_values = APP_CHANNEL_CopySensorValues;
    services.monitor_from_sensor = APP_CHANNEL_MonitorFromSensor;
    services.diag_request = APP_DIAG_Request;
    APP_SETTINGS_SetServices(&services);
}
