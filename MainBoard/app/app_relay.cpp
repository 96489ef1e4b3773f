#include "app_relay.h"

namespace {

std::uint8_t g_assignments[APP_RELAY_SOURCE_COUNT];
RelayConfig g_config[APP_RELAY_COUNT];
AlarmRelaySettings g_alarm_settings;
std::uint8_t g_event_masks[APP_RELAY_CHANNEL_MAX][APP_RELAY_EVENT_MASK_BYTES];

}  // namespace

std::uint8_t APP_RELAY_GetAssignment(std::uint8_t slot) {
    return slot < APP_RELAY_SOURCE_COUNT ? g_assignments[slot] : 0;
}

std::uint8_t APP_RELAY_SetAssignment(std::uint8_t slot, std::uint8_t relay) {
    if (slot >= APP_RELAY_SOURCE_COUNT || relay > APP_RELAY_COUNT) {
        return 0;
    }
    g_assignments[slot] = relay;
    return 1;
}

RelayConfig* APP_RELAY_GetConfig(std::uint8_t relay) {
    return relay >= 1 && relay <= APP_RELAY_COUNT ? &g_config[relay - 1] : nullptr;
}

AlarmRelaySettings* APP_RELAY_GetAlarmSettings() {
    return &g_alarm_settings;
}

std::uint8_t* APP_RELAY_GetSensorEventMask(std::uint8_t channel) {
    return channel < APP_RELAY_CHANNEL_MAX ? g_event_masks[channel] : nullptr;
}
