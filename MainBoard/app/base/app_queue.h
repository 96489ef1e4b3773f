// Event rings: the small fixed-size rings of 16-byte events through which the application's
// components hand work to each other, drained by the consumer on its next main-loop pass.
// A ring of N slots holds at most N - 1 events (one slot always stays free).
// Threads: every ring is filled and drained on the application task "T_ApplMain", without locks.
// The only other writers are run-in-tick soft-timer callbacks (see app_timer.h), which run in
// interrupt context while the tick holds the run token; a task yields the token only at kernel
// calls, and no ring operation makes one, so the tick never splits a ring operation.
#pragma once

#include <cstddef>
#include <cstdint>

// Four 32-bit words: code, then three arguments. Pointers never travel in an event: an argument
// names a channel, an index or a value.
struct AppEvent {
    std::uint32_t code;
    std::uint32_t argument1;
    std::uint32_t argument2;
    std::uint32_t argument3;
};
static_assert(sizeof(AppEvent) == 16);

// Event codes of the application rings (UI and channel codes belong to their modules).
inline constexpr std::uint32_t CAL_CMD_START = 0x40000;  // + point mode 0-4
inline constexpr std::uint32_t CAL_CMD_CALMEA = 0x40005;
inline constexpr std::uint32_t CAL_CMD_RECORDPOINT = 0x40006;
inline constexpr std::uint32_t CAL_CMD_DOCAL = 0x40007;
inline constexpr std::uint32_t CAL_CMD_SAVECAL = 0x40008;
inline constexpr std::uint32_t CAL_CMD_GETCALINFO = 0x40009;
inline constexpr std::uint32_t CAL_CMD_LEAVE = 0x4000A;
inline constexpr std::uint32_t CAL_CMD_PREPARECAL = 0x4000B;
inline constexpr std::uint32_t PERIODIC_TRIGGER = 0x50001;
inline constexpr std::uint32_t BOARD_ACCEPT_IDENTITY = 0x60000;
inline constexpr std::uint32_t CONFIG_CHANGED = 0x100004A;
// The one event of HoldUpdateQueue: re-apply all holds.
inline constexpr std::uint32_t HOLD_UPDATE_REAPPLY_ALL = 0;

// A calibration command is {code, channel, CalCommandStatus, CalCommandClass}.
enum CalCommandStatus : std::uint32_t {
    CAL_STATUS_RUN = 0,          // run the step
    CAL_STATUS_NO_ANSWER = 1,    // the board or sensor did not answer
    CAL_STATUS_REJECTED = 2,     // answer rejected, or the calibration was not performed
    CAL_STATUS_DONE = 3,         // done by the board or sensor
    CAL_STATUS_WAIT_COMMIT = 4,  // re-posted while the parameter store commits
};
enum CalCommandClass : std::uint32_t {
    CAL_CLASS_SENSOR = 0,            // sensor calibration
    CAL_CLASS_COND_ELECTRICAL = 1,   // electrical calibration of a conductivity command sensor
    CAL_CLASS_METER_ELECTRICAL = 2,  // electrical calibration of the board's meter
};

// A ring over its owner's slots. read: the oldest event; write: the next free slot; empty when
// they are equal.
struct EventRing {
    AppEvent* slots;
    std::uint16_t slot_count;
    std::uint16_t read;
    std::uint16_t write;
};

inline constexpr std::uint8_t APP_QUEUE_DATA_READY_CHANNELS = 6;

// The application's rings. All are bound to their slots from the start; "setting up" a ring means
// emptying it with APP_QUEUE_Reset (who does it, in brackets).
extern EventRing BoardIdentityQueue;      // 3 slots: BOARD_ACCEPT_IDENTITY (start-up)
extern EventRing CalCommandQueue;         // 7: calibration commands (start-up)
extern EventRing ControllerTriggerQueue;  // 7: PERIODIC_TRIGGER {PendingChannelMask}
extern EventRing ControllerConfigQueue;   // 7: CONFIG_CHANGED
extern EventRing OutputUpdateQueue;       // 2: PERIODIC_TRIGGER
extern EventRing HoldUpdateQueue;         // 2: HOLD_UPDATE_REAPPLY_ALL (hold module)
extern EventRing SensorDataReadyQueues[APP_QUEUE_DATA_READY_CHANNELS];  // 3 each: data ready
extern EventRing GuiEventQueue;   // 20: UI events (UI start-up)
extern EventRing GuiNotifyQueue;  // 10: channel prompts and notifications (UI start-up)

// One bit per channel whose sensor data became ready since the last measurement update: set by
// the producers of data-ready events, cleared by the measurement update, read by the periodic
// trigger. Application task.
extern std::uint16_t PendingChannelMask;

// Binds ring to slot_count slots of the caller's (they must outlive the ring) and empties it with
// all slots zeroed. Result 1, or 0 with nothing changed when ring or slots is missing or
// slot_count is below 2. Application task.
std::uint8_t APP_QUEUE_Setup(EventRing* ring, AppEvent* slots, std::size_t slot_count);
// Empties a bound ring and zeroes its slots; does nothing for a missing or unbound ring.
void APP_QUEUE_Reset(EventRing* ring);
// Empties the rings that no other start-up step owns: ControllerTriggerQueue,
// ControllerConfigQueue, OutputUpdateQueue and SensorDataReadyQueues. Application task.
void APP_QUEUE_Initialize();

// Stores event. Result 1: stored; 0: the ring was full, so its oldest event was dropped to make
// room (the new one is stored all the same), or ring is missing or unbound (nothing stored).
std::uint8_t APP_QUEUE_Put(EventRing* ring, const AppEvent& event);
// Stores event unless the ring is full. Result 1 stored, 0 dropped (full, missing or unbound);
// the events already waiting are kept. The form the UI rings' and channel rings' producers use.
std::uint8_t APP_QUEUE_TryPut(EventRing* ring, const AppEvent& event);
// Puts event into SensorDataReadyQueues[channel] with APP_QUEUE_Put and returns its result; a
// channel above 5 posts nothing and returns 1.
std::uint8_t APP_QUEUE_PutDataReady(const AppEvent& event, std::uint8_t channel);
// Moves the oldest event into *event. Result 1 taken, 0 when the ring is empty, missing or
// unbound or event is missing (nothing taken).
std::uint8_t APP_QUEUE_Take(EventRing* ring, AppEvent* event);
// Events waiting (0 for a missing ring); empty and full tests.
std::uint16_t APP_QUEUE_Count(const EventRing* ring);
bool APP_QUEUE_IsEmpty(const EventRing* ring);
bool APP_QUEUE_IsFull(const EventRing* ring);
