#include "ui_save_wait.h"

#include "app_channel.h"
#include "app_channel_sensor.h"
#include "app_topology.h"
#include "sensor_job.h"

std::uint8_t UI_SaveWait_MarkReadyChannels() {
    std::uint8_t marked = 0;
    for (std::uint8_t channel = 0; channel < APP_CHANNEL_CHANNEL_MAX; ++channel) {
        if (APP_CHANNEL_IsReady(channel) == 0) {
            continue;
        }
        // Set before the request: the marker job may clear it no earlier than it runs.
        SensorRefreshPending[channel] = 1;
        if (APP_CHANNEL_RequestMarkerJob(channel) == 0) {
            SensorRefreshPending[channel] = 0;
            continue;
        }
        ++marked;
    }
    return marked;
}
