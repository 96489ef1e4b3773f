/*
 * Connects the sensor link to the board-link master's codec and builder tables and to the shared
 * AppMainServices table. It also supplies three small per-channel callbacks, backed by the page
 * cache's dirty flags and SensorRefreshPending.
 */
#include "sensor_link.h"

#include <cstdint>

#include "app_link.h"
#include "app_main_services.h"
#include "app_usblog.h"
#include "sensor_job.h"
#include "sensor_mem.h"
#include "sensor_msg.h"
#include "sensor_seq.h"

namespace {

void ClearDirtyFlags(std::uint8_t channel);
void ClearRefreshPending(std::uint8_t channel);
std::uint8_t RefreshPending(std::uint8_t channel);

}  // namespace

void SENSOR_LINK_RegisterServices() {
    APP_LINK_SetCodecs(&SensorMessageFamilyTable);
    APP_LINK_SetBuilders(&SensorJobBuilderTable);

    // Starts from the current services and writes them back, so entries that other layers filled
    // survive.
    AppMainServices services = APP_MAIN_GetServices();
    services.clear_reported_identities = SENSOR_MSG_ClearReportedIdentities;
    services.reset_message_decoders = SENSOR_MSG_ResetDecoders;
    services.clear_sensor_dirty_flags = ClearDirtyFlags;
    services.clear_sensor_refresh_pending = ClearRefreshPending;
    services.sensor_refresh_pending = RefreshPending;
    APP_MAIN_SetServices(&services);
    SENSOR_SEQ_RegisterHandlers();
    SENSOR_SEQ_SetDownloadQuery(APP_USBLOG_IsRunning);
}

namespace {

void ClearDirtyFlags(std::uint8_t channel) {
    SENSOR_MEM_ClearDirty(channel);
}

void ClearRefreshPending(std::uint8_t channel) {
    if (channel < APP_CHANNEL_CHANNEL_MAX) {
        SensorRefreshPending[channel] = 0;
    }
}

// An out-of-range channel reads as not pending, and ClearRefreshPending ignores it, so callers may
// pass any channel number.
std::uint8_t RefreshPending(std::uint8_t channel) {
    return channel < APP_CHANNEL_CHANNEL_MAX && SensorRefreshPending[channel] != 0 ? 1 : 0;
}

}  // namespace
