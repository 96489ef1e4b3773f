// The relays and the relay sources: which relay (0 none, 1-4) each source drives, each relay's
// settings, the alarm relay settings and the channels' sensor-event masks (the records that the
// settings loaders fill, app_settings_output.h), and the relay driver that turns the owners'
// condition bits into the relay words the front end shows.
#pragma once

#include <cstdint>

inline constexpr std::uint8_t APP_RELAY_COUNT = 4;
inline constexpr std::uint8_t APP_RELAY_SOURCE_COUNT = 30;
inline constexpr std::uint8_t APP_RELAY_CHANNEL_MAX = 2;
inline constexpr std::uint8_t APP_RELAY_EVENT_MASK_BYTES = 32;

// Slots of RelayAssignTable (the relay source of each slot).
enum RelaySourceSlot : std::uint8_t {
    RELAY_SLOT_GENERAL_ALARM = 0,  // parameter 370
    RELAY_SLOT_CHANNEL_ALARM = 1,  // + channel; parameter 372
    RELAY_SLOT_AOUT = 7,           // + output 0-3; parameter 304
    RELAY_SLOT_CLEAN = 15,         // parameter 315
    RELAY_SLOT_SETPOINT = 16,      // + set point 0-5; parameter 312
    RELAY_SLOT_PID = 24,           // + controller output 0-1; parameter 354
    RELAY_SLOT_CHANNEL_HOLD = 28,  // + channel; parameter 368
};

// One relay's settings (element = relay - 1).
struct RelayConfig {
    std::uint8_t relay;      // relay number 1-4
    std::uint8_t inverted;   // 318: 0 normal, 1 inverted
    std::uint8_t hold_mode;  // 320: 0 switch off, 2 switch on, other values keep the state
    std::uint32_t delay_s;   // 319: on-delay in seconds
};

// The alarm relay settings beside the relay sources (parameters 369 and 371).
struct AlarmRelaySettings {
    std::uint8_t custom_key_function;  // 369
    std::uint8_t general_events[2];    // 371, elements 0 and 1
};

// RelayAssignTable slot (0-29): the relay number it drives, 0 for none or another slot.
// Application task.
std::uint8_t APP_RELAY_GetAssignment(std::uint8_t slot);
// Sets slot's relay (0-4). Returns 1, or 0 with nothing changed for another slot or relay.
std::uint8_t APP_RELAY_SetAssignment(std::uint8_t slot, std::uint8_t relay);
// The settings of relay 1-4; none for another number. The records live for the program.
RelayConfig* APP_RELAY_GetConfig(std::uint8_t relay);
AlarmRelaySettings* APP_RELAY_GetAlarmSettings();
// The 256-bit sensor-event mask of channel 0-1 (32 bytes, bit n = bit n % 8 of byte n / 8;
// parameter 373); none for another channel.
std::uint8_t* APP_RELAY_GetSensorEventMask(std::uint8_t channel);

// ---- Relay driver ---------------------------------------------------------------------------

// Condition bits of a relay; each owner sets and clears only its own. The bits 0x2-0x1000 mark a
// relay as directly driven: the update leaves it alone and get-state returns its relay word.
inline constexpr std::uint32_t RELAY_COND_ALARM = 0x1;
inline constexpr std::uint32_t RELAY_COND_AOUT = 0x2;   // << output 0-3
inline constexpr std::uint32_t RELAY_COND_PID = 0x200;  // << controller output 0-3
inline constexpr std::uint32_t RELAY_COND_CLEAN = 0x2000;
inline constexpr std::uint32_t RELAY_COND_SETPOINT = 0x4000;
inline constexpr std::uint32_t RELAY_COND_HOLD = 0x8000;  // channel hold relays (main loop)

// RelayRecord, one per relay 1-4.
struct RelayRecord {
    std::uint8_t hold_count;
    std::uint8_t state;        // the relay's logical output, 0 or 1
    std::uint8_t saved_state;  // kept over a hold
    std::uint32_t conditions;  // RELAY_COND_* bits
    std::uint8_t delay_timer;  // soft-timer id of the relay's on-delay: 19-22 for relays 1-4
};

// RelayDriverOps: the relay driver as a table; every operation takes the table of the four
// RelayRecords (APP_RELAY_GetRecords), most also a relay number 1-4.
struct RelayDriverOps {
    void (*initialize)(RelayRecord* records);
    void (*update)(RelayRecord* records);
    std::uint8_t (*get_state)(std::uint8_t relay, RelayRecord* records);
    void (*set_state)(std::uint8_t relay, std::uint8_t value, RelayRecord* records);
    void (*hold_enter)(std::uint8_t phase, std::uint8_t relay, RelayRecord* records);
    void (*hold_leave)(std::uint8_t phase, std::uint8_t relay, RelayRecord* records);
    void (*set_condition)(std::uint8_t relay, std::uint32_t bits, RelayRecord* records);
    void (*clear_condition)(std::uint8_t relay, std::uint32_t bits, RelayRecord* records);
};

// The driver table in use (the one below unless a test replaced it). Application task.
const RelayDriverOps* APP_RELAY_GetDriverOps();
// The four relay records (relay r at index r - 1); they live for the program. Application task.
RelayRecord* APP_RELAY_GetRecords();

// The operations of the table, in its order. A relay number outside 1-4 (a stored relay setting
// without a range check) changes nothing and reads as 0. Application task.
// For every relay with a hold count, applies its hold mode (0 off, 2 on, other values keep).
void APP_RELAY_Initialize(RelayRecord* records);
// For relays 1-4 not held: off without condition bits; with them on, once the relay's on-delay
// (when its delay timer is in use) has expired, which frees the timer. A directly driven relay is
// left as its owner set it. On and off go through the inverted flag into state and relay word.
// The main loop runs it after the analog outputs.
void APP_RELAY_Update(RelayRecord* records);
// The relay word when a directly-driving bit is set, else the record's state.
std::uint8_t APP_RELAY_GetState(std::uint8_t relay, RelayRecord* records);
// State and relay word = value, without inversion (directly driving owners, the relay test).
void APP_RELAY_SetState(std::uint8_t relay, std::uint8_t value, RelayRecord* records);
// Hold count + 1; phase 0 saves the state, phase 1 applies the hold mode (without inversion).
void APP_RELAY_HoldEnter(std::uint8_t phase, std::uint8_t relay, RelayRecord* records);
// Hold count - 1 (a count of 0 stays 0); phase 0 restores the saved state into state and word,
// phase 1 leaves the relay to the next update.
void APP_RELAY_HoldLeave(std::uint8_t phase, std::uint8_t relay, RelayRecord* records);
// ORs bits in, only when none of them was set. Newly set, exactly RELAY_COND_ALARM or
// RELAY_COND_HOLD on a relay with a delay starts the on-delay (soft-timer id delay_timer,
// one-shot, the delay in seconds) unless that timer is in use. The set points' bit never does:
// they time their own delay in the same slot.
void APP_RELAY_SetCondition(std::uint8_t relay, std::uint32_t bits, RelayRecord* records);
// Clears bits and frees a running delay timer.
void APP_RELAY_ClearCondition(std::uint8_t relay, std::uint32_t bits, RelayRecord* records);

// The relay words: relay 1-4's physical output after the inverted flag (0 or 1), read by the front
// end's dialog thread. Get gives 0 for another relay, Set ignores it. Any thread.
void APP_RELAY_SetWord(std::uint8_t relay, std::uint32_t value);
std::uint32_t APP_RELAY_GetWord(std::uint8_t relay);

// Test back door: replaces the driver table (copied; an empty entry keeps the driver's own; none
// restores the driver's own table).
void APP_RELAY_SetDriverOps_i(const RelayDriverOps* ops);
