// Clean cycle: a relay (a rinse or cleaning valve) switched on for a clean time every interval,
// the outputs of the cleaned channels held while it is on and for a recovery time after it, and a
// cleaning started and stopped by hand from the clean menu. The cycle is a state machine: a state
// x event table of action indices into a table of actions.
//
// Timers: one-second soft timers, one-shot, whose callbacks run in the tick: slot 17 the interval
// (interval hours x 3600 s, counted from the start of a cleaning), slot 18 the clean time,
// slot 19 the recovery time. A callback only queues its code (16, 17, 18); the next pass takes it.
//
// Threads: application task, except the timer callbacks (the tick); the code queue between them
// is atomic.
#pragma once

#include <cstdint>

// The clean-cycle settings; the clean relay is the relay assignment of slot 15 (app_relay.h,
// parameter 315).
struct CleanConfig {
    float interval_hours;        // 316: 0-999.91
    std::uint32_t clean_time_s;  // 317: 0-9999
    std::uint8_t channel_mask;   // 321: bit c = channel c is cleaned
    std::uint16_t recovery_s;    // 329: 20-480
};

// The clean cycle's states (phases).
enum CleanPhase : std::uint8_t {
    CLEAN_IDLE = 0,
    CLEAN_CLEANING = 1,
    CLEAN_RECOVERY = 2,
    CLEAN_WAITING = 3,
    CLEAN_CLEANING_HELD = 4,  // cleaning while another category holds a cleaned channel
    CLEAN_RECOVERY_HELD = 5,
    CLEAN_WAITING_HELD = 6,
    CLEAN_DUE_HELD = 7,  // interval or end reached while held
    CLEAN_MANUAL = 8,
    CLEAN_MANUAL_RECOVERY = 9,
};

// Codes the timer callbacks queue.
inline constexpr std::uint32_t CLEAN_CODE_INTERVAL = 16;
inline constexpr std::uint32_t CLEAN_CODE_CLEAN_TIME = 17;
inline constexpr std::uint32_t CLEAN_CODE_RECOVERY = 18;
inline constexpr std::uint8_t CLEAN_QUEUE_SIZE = 4;

// The clean menu's manual command.
enum CleanManualCommand : std::uint8_t {
    CLEAN_MANUAL_NONE = 0,
    CLEAN_MANUAL_START = 1,
    CLEAN_MANUAL_STOP = 2,
};

// The clean-cycle settings; the record lives for the program. Application task.
CleanConfig* APP_CLEAN_GetConfig();

// Start values: idle, the relays none, the code queue empty, no manual command, and the three
// timers stopped. Start-up.
void APP_CLEAN_Initialize();
// The clean cycle's phase (CleanPhase); the running phases are 1, 2, 4, 5, 8 and 9.
// Application task.
std::uint8_t APP_CLEAN_GetPhase();
// The clean relay of the last pass and the one before it (0 none, 1-4); the maintenance screen
// shows them. Application task.
std::uint8_t APP_CLEAN_GetRelay();
std::uint8_t APP_CLEAN_GetPreviousRelay();
// The clean menu's manual command (CleanManualCommand; another value is ignored), taken by the
// next pass. Application task.
void APP_CLEAN_SetManualCommand(std::uint8_t command);
// The manual command waiting for the next pass (CLEAN_MANUAL_NONE once taken). Application task.
std::uint8_t APP_CLEAN_GetManualCommand();
// The clean menu's manual-cleaning flag: the menu sets it with a manual start, the cycle clears it
// when a manual cleaning ends. Application task.
void APP_CLEAN_SetManualFlag(std::uint8_t flag);
std::uint8_t APP_CLEAN_GetManualFlag();
// One step of the clean cycle, in every main-loop pass once StartupDone is set
// (app_channel.h): takes the configuration and the clean relay, the hold state of the cleaned
// channels by other categories, the manual command, whether the cycle is configured (interval,
// clean time and relay all set), the queued timer codes (newest first) and a change of the clean
// relay, each as an event of the state machine. Switches RELAY_COND_CLEAN on the clean relay
// through the relay driver and holds the cleaned channels with HOLD_CLEAN.
void APP_CLEAN_Process();

// The timer callbacks: queue CLEAN_CODE_INTERVAL, _CLEAN_TIME and _RECOVERY. The tick.
void APP_CLEAN_OnIntervalTimer();
void APP_CLEAN_OnCleanTimer();
void APP_CLEAN_OnRecoveryTimer();
