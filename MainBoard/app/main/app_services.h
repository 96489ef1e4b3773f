// The application core's entries in the hook tables of the layers it serves: the settings code
// reaches the message list, the holds, the set points, the digital inputs, the touch
// calibration and the channels' sensors through AppSettingsServices.
#pragma once

// Fills the AppSettingsServices entries that MainBoard/app owns (alarm_initialize: the message
// list's restore; hold_clear: APP_HOLD_Clear; setpoint_release: APP_SETPOINT_Release;
// digin_reconfigure: APP_DIGIN_Reconfigure; apply_touch_calibration: APP_TOUCHCAL_Apply,
// which hands the corners to AppMainServices::gui_touch_set_calibration_point; is_connected:
// APP_CHANNEL_IsSensorConnected; sensor_record: the channel's sensor record from
// APP_CHANNEL_GetSensorRecord, none when no position matches; monitor_from_sensor:
// APP_CHANNEL_MonitorFromSensor) and keeps every other entry as
// registered. Start-up, before the settings load; the start-up calls it,
// programs need not.
void APP_SERVICES_RegisterSettings();
