/*
 * Keeps the four relays' records, configuration and output words, and provides the relay driver,
 * whose entries callers reach through the table from APP_RELAY_GetDriverOps. Condition bits set
 * and cleared per relay decide the output. Update turns a relay off when it has no conditions.
 * Otherwise it waits out an on-delay timer that SetCondition may start, then drives the relay on
 * through its inverted flag, but leaves the word alone while a directly driven bit is set. A hold
 * count suspends Update, and hold enter and leave save and restore the state or apply the
 * configured hold mode. The words are atomics that the pulse tick also writes through
 * APP_RELAY_SetWord.
 */
#include "app_relay.h"

#include <atomic>

#include "app_timer.h"

namespace {

constexpr std::uint8_t kFirstDelayTimerId = 19;        // relay 1's; relays 2-4 follow
constexpr std::uint32_t kDirectlyDrivenBits = 0x1FFE;  // the twelve single bits 0x2-0x1000
// Hold modes acted on by ApplyHoldMode; any other value leaves the output as it is.
constexpr std::uint8_t kHoldModeOff = 0;
constexpr std::uint8_t kHoldModeOn = 2;

// Relay number per source slot, in the range 0 to APP_RELAY_COUNT that SetAssignment accepts.
std::uint8_t g_assignments[APP_RELAY_SOURCE_COUNT];
RelayConfig g_config[APP_RELAY_COUNT];
AlarmRelaySettings g_alarm_settings;
// Per-channel byte masks, only handed out by APP_RELAY_GetSensorEventMask; nothing in this file
// reads them.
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

// Points at kDriverOps until APP_RELAY_SetDriverOps_i installs a replacement.
const RelayDriverOps* g_driver_ops = &kDriverOps;
// A replacement table with its empty entries taken from the driver's own.
RelayDriverOps g_replacement_ops;
// Each relay gets its own delay timer id, consecutive from kFirstDelayTimerId, and the other
// fields start at zero: no hold, no conditions, state 0.
RelayRecord g_records[APP_RELAY_COUNT] = {
    {.delay_timer = kFirstDelayTimerId},
    {.delay_timer = kFirstDelayTimerId + 1},
    {.delay_timer = kFirstDelayTimerId + 2},
    {.delay_timer = kFirstDelayTimerId + 3},
};
std::atomic<std::uint32_t> g_words[APP_RELAY_COUNT];

bool IsRelay(std::uint8_t relay);
bool IsDirectlyDriven(const RelayRecord& record);
bool PollDelay(std::uint8_t slot);
void SetOutput(std::uint8_t relay, RelayRecord& record, std::uint8_t value);
void Drive(std::uint8_t relay, RelayRecord& record, bool on);
void ApplyHoldMode(std::uint8_t relay, RelayRecord& record);

}  // namespace

std::uint8_t APP_RELAY_GetAssignment(std::uint8_t slot) {
    return slot < APP_RELAY_SOURCE_COUNT ? g_assignments[slot] : 0;
}

// Returns 1 when stored, 0 for a slot out of range or a relay above APP_RELAY_COUNT; relay 0 is
// accepted.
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

const RelayDriverOps* APP_RELAY_GetDriverOps() {
    return g_driver_ops;
}

RelayRecord* APP_RELAY_GetRecords() {
    return g_records;
}

// Applies the hold mode only to relays whose hold count is already non-zero; the others are left
// untouched.
void APP_RELAY_Initialize(RelayRecord* records) {
    for (std::uint8_t relay = 1; relay <= APP_RELAY_COUNT; ++relay) {
        if (records[relay - 1].hold_count != 0) {
            ApplyHoldMode(relay, records[relay - 1]);
        }
    }
}

void APP_RELAY_Update(RelayRecord* records) {
    for (std::uint8_t relay = 1; relay <= APP_RELAY_COUNT; ++relay) {
        RelayRecord& record = records[relay - 1];
        if (record.hold_count > 0) {
            continue;
        }
        const std::uint8_t slot = APP_TIMER_SlotOfId(record.delay_timer);
        // Polled before the conditions check, so an expiry is read in the same pass even when no
        // condition remains.
        const bool expired = PollDelay(slot);
        if (record.conditions == 0) {
            Drive(relay, record, false);
            continue;
        }
        // A slot in use means an on-delay was started. Once it has expired, it is stopped and the
        // relay is driven on in this same pass.
        if (APP_TIMER_IsUsed(slot) != 0) {
            if (!expired) {
                // Still within the on-delay; a directly driven relay stays its owner's.
                if (!IsDirectlyDriven(record)) {
                    Drive(relay, record, false);
                }
                continue;
            }
            APP_TIMER_Stop(slot);
        }
        // Example with delay_s 5: SetCondition starts the timer, and each Update drives the relay
        // off until the expiry, then on. With delay_s 0 no slot is used, and the first Update
        // after the condition drives it on.
        if (!IsDirectlyDriven(record)) {
            Drive(relay, record, true);
        }
    }
}

std::uint8_t APP_RELAY_GetState(std::uint8_t relay, RelayRecord* records) {
    if (!IsRelay(relay)) {
        return 0;
    }
    const RelayRecord& record = records[relay - 1];
    // A directly driven relay reports its live word, which the pulse outputs may be toggling; any
    // other relay reports its recorded state.
    return IsDirectlyDriven(record) ? static_cast<std::uint8_t>(APP_RELAY_GetWord(relay))
                                    : record.state;
}

void APP_RELAY_SetState(std::uint8_t relay, std::uint8_t value, RelayRecord* records) {
    if (IsRelay(relay)) {
        SetOutput(relay, records[relay - 1], value);
    }
}

// Every call counts, whatever the phase, so each enter needs a matching leave before Update drives
// the relay again. Phase 0 saves the state, phase 1 applies the hold mode, and other phases only
// count.
void APP_RELAY_HoldEnter(std::uint8_t phase, std::uint8_t relay, RelayRecord* records) {
    if (!IsRelay(relay)) {
        return;
    }
    RelayRecord& record = records[relay - 1];
    ++record.hold_count;
    if (phase == 0) {
        record.saved_state = record.state;
    } else if (phase == 1) {
        ApplyHoldMode(relay, record);
    }
}

void APP_RELAY_HoldLeave(std::uint8_t phase, std::uint8_t relay, RelayRecord* records) {
    if (!IsRelay(relay)) {
        return;
    }
    RelayRecord& record = records[relay - 1];
    // A leave without an enter must not wrap the count round to a hold that never ends.
    if (record.hold_count > 0) {
        --record.hold_count;
    }
    if (phase == 0) {
        // Restores the saved value as a raw word, without the inverted flag, since it was saved
        // from the state that SetOutput wrote.
        SetOutput(relay, record, record.saved_state);
    }
}

void APP_RELAY_SetCondition(std::uint8_t relay, std::uint32_t bits, RelayRecord* records) {
    if (!IsRelay(relay)) {
        return;
    }
    RelayRecord& record = records[relay - 1];
    // Any overlap returns here, so a mask with one bit already set adds none of its other bits
    // either.
    if ((record.conditions & bits) != 0) {
        return;  // already set: a running on-delay goes on, an on relay stays on
    }
    record.conditions |= bits;
    const std::uint8_t slot = APP_TIMER_SlotOfId(record.delay_timer);
    const std::uint32_t delay = APP_RELAY_GetConfig(relay)->delay_s;
    // The delay starts only for exactly one of these two bits, with a non-zero delay and the slot
    // not already in use.
    if (delay != 0 && (bits == RELAY_COND_ALARM || bits == RELAY_COND_HOLD) &&
        APP_TIMER_IsUsed(slot) == 0) {
        APP_TIMER_Start(slot, delay, 0, nullptr, 0);
    }
}

void APP_RELAY_ClearCondition(std::uint8_t relay, std::uint32_t bits, RelayRecord* records) {
    if (!IsRelay(relay)) {
        return;
    }
    RelayRecord& record = records[relay - 1];
    // Stops a running on-delay whichever bits are cleared, even when other conditions remain.
    record.conditions &= ~bits;
    const std::uint8_t slot = APP_TIMER_SlotOfId(record.delay_timer);
    if (APP_TIMER_IsActive(slot) != 0) {
        APP_TIMER_Stop(slot);
    }
}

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

void APP_RELAY_SetDriverOps_i(const RelayDriverOps* ops) {
    if (ops == nullptr) {
        g_driver_ops = &kDriverOps;
        return;
    }
    // Copied, so the caller's table need not outlive the call; null entries fall back to the
    // driver's own, so every entry stays callable.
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

namespace {

bool IsRelay(std::uint8_t relay) {
    return relay >= 1 && relay <= APP_RELAY_COUNT;
}

bool IsDirectlyDriven(const RelayRecord& record) {
    return (record.conditions & kDirectlyDrivenBits) != 0;
}

// The on-delay's expiry flag; consumed while the slot still runs, read as it stands once a
// one-shot expiry has stopped it (the slot stays in use until it is freed).
bool PollDelay(std::uint8_t slot) {
    if (APP_TIMER_IsActive(slot) != 0) {
        return APP_TIMER_ConsumeExpired(slot) == 1;
    }
    return APP_TIMER_IsExpired(slot) != 0;
}

void SetOutput(std::uint8_t relay, RelayRecord& record, std::uint8_t value) {
    // state and the word are always written together, so GetState matches the output for relays
    // that are not directly driven.
    record.state = value;
    APP_RELAY_SetWord(relay, value);
}

// On and off through the relay's inverted flag.
void Drive(std::uint8_t relay, RelayRecord& record, bool on) {
    // Example: with inverted set, on writes 0 and off writes 1.
    const bool inverted = APP_RELAY_GetConfig(relay)->inverted != 0;
    SetOutput(relay, record, on != inverted ? 1 : 0);
}

// The hold mode acts on the output directly, without the inverted flag.
void ApplyHoldMode(std::uint8_t relay, RelayRecord& record) {
    const std::uint8_t mode = APP_RELAY_GetConfig(relay)->hold_mode;
    if (mode == kHoldModeOff) {
        SetOutput(relay, record, 0);
    } else if (mode == kHoldModeOn) {
        SetOutput(relay, record, 1);
    }
}

}  // namespace
