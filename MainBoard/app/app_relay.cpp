/*
 * Keeps the relay module's records: the relay number of each source slot, each relay's settings,
 * the alarm relay settings, the per-channel sensor-event masks, the relay records and one atomic
 * word per relay. Getters check the index and give null or 0 outside it. Relay numbers are
 * 1-based, while slots and channels are 0-based. The driver operations are reached through a
 * pointer that starts at the built-in table and can be pointed at a merged replacement.
 */
#include "app_relay.h"

#include <atomic>

namespace {

// Relay number (0 none, 1-4) per source slot; for example, slot 18 is set point 2.
std::uint8_t g_assignments[APP_RELAY_SOURCE_COUNT];
RelayConfig g_config[APP_RELAY_COUNT];
AlarmRelaySettings g_alarm_settings;
std::uint8_t g_event_masks[APP_RELAY_CHANNEL_MAX][APP_RELAY_EVENT_MASK_BYTES];

constexpr RelayDriverOps kDriverOps = {
    .initialize = APP_RELAY_Initialize,
    .update = APP_RELAY_Update,
    .get_state = APP_RELAY_GetState,
    .set_state = APP_RELAY_SetState,
    .hold_enter = APP_RELAY_HoldEnter,
    .hold_leave = APP_RELAY_HoldLeave,
    .set_condition = APP_RELAY_SetCondition,
    .clear_condition = APP_RELAY_ClearCondition,
};

// What APP_RELAY_GetDriverOps hands out; it is only ever set to kDriverOps or g_replacement_ops.
const RelayDriverOps* g_driver_ops = &kDriverOps;
// A replacement table with its empty entries taken from the driver's own.
RelayDriverOps g_replacement_ops;
RelayRecord g_records[APP_RELAY_COUNT];
// Relaxed atomics: each word is read and written whole, without ordering any other memory.
std::atomic<std::uint32_t> g_words[APP_RELAY_COUNT];

}  // namespace

std::uint8_t APP_RELAY_GetAssignment(std::uint8_t slot) {
    return slot < APP_RELAY_SOURCE_COUNT ? g_assignments[slot] : 0;
}

std::uint8_t APP_RELAY_SetAssignment(std::uint8_t slot, std::uint8_t relay) {
    // Relay 0 is accepted and clears the slot; 5 or more is refused.
    if (slot >= APP_RELAY_SOURCE_COUNT || relay > APP_RELAY_COUNT) {
        return 0;
    }
    g_assignments[slot] = relay;
    return 1;
}

RelayConfig* APP_RELAY_GetConfig(std::uint8_t relay) {
    // 1-based: relay 1 is element 0.
    return relay >= 1 && relay <= APP_RELAY_COUNT ? &g_config[relay - 1] : nullptr;
}

AlarmRelaySettings* APP_RELAY_GetAlarmSettings() {
    return &g_alarm_settings;
}

std::uint8_t* APP_RELAY_GetSensorEventMask(std::uint8_t channel) {
    return channel < APP_RELAY_CHANNEL_MAX ? g_event_masks[channel] : nullptr;
}

const RelayDriverOps* APP_RELAY_GetDriverOps() {
    return g_driver_ops;
}

RelayRecord* APP_RELAY_GetRecords() {
    return g_records;
}

void APP_RELAY_Initialize(RelayRecord*) {}

void APP_RELAY_Update(RelayRecord*) {}

std::uint8_t APP_RELAY_GetState(std::uint8_t, RelayRecord*) {
    return 0;
}

void APP_RELAY_SetState(std::uint8_t, std::uint8_t, RelayRecord*) {}

void APP_RELAY_HoldEnter(std::uint8_t, std::uint8_t, RelayRecord*) {}

void APP_RELAY_HoldLeave(std::uint8_t, std::uint8_t, RelayRecord*) {}

void APP_RELAY_SetCondition(std::uint8_t, std::uint32_t, RelayRecord*) {}

void APP_RELAY_ClearCondition(std::uint8_t, std::uint32_t, RelayRecord*) {}

void APP_RELAY_SetWord(std::uint8_t relay, std::uint32_t value) {
    if (relay >= 1 && relay <= APP_RELAY_COUNT) {
        g_words[relay - 1].store(value, std::memory_order_relaxed);
    }
}

std::uint32_t APP_RELAY_GetWord(std::uint8_t relay) {
    return relay >= 1 && relay <= APP_RELAY_COUNT
               ? g_words[relay - 1].load(std::memory_order_relaxed)
               : 0;
}

// A null table restores the built-in one. Otherwise the table is copied, so the caller's table
// need not outlive the call. Each null entry takes the built-in function, so users of g_driver_ops
// never meet a null entry.
void APP_RELAY_SetDriverOps_i(const RelayDriverOps* ops) {
    if (ops == nullptr) {
        g_driver_ops = &kDriverOps;
        return;
    }
    g_replacement_ops = *ops;
    RelayDriverOps& r = g_replacement_ops;
    const auto keep_own = [](auto& entry, auto own) {
        if (entry == nullptr) {
            entry = own;
        }
    };
    keep_own(r.initialize, kDriverOps.initialize);
    keep_own(r.update, kDriverOps.update);
    keep_own(r.get_state, kDriverOps.get_state);
    keep_own(r.set_state, kDriverOps.set_state);
    keep_own(r.hold_enter, kDriverOps.hold_enter);
    keep_own(r.hold_leave, kDriverOps.hold_leave);
    keep_own(r.set_condition, kDriverOps.set_condition);
    keep_own(r.clear_condition, kDriverOps.clear_condition);
    g_driver_ops = &g_replacement_ops;
}
