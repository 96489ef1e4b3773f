// Clean cycle: a relay switched on for a clean time every interval, with the cleaned channels
// held. So far the settings that the settings loaders fill (app_settings_output.h); the cycle's
// state machine builds on them.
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

// The clean-cycle settings; the record lives for the program. Application task.
CleanConfig* APP_CLEAN_GetConfig();

// Start values: the clean cycle idle, its state records cleared and its soft timers (slots 17-19,
// run in the tick) set up. Start-up.
void APP_CLEAN_Initialize();
// The clean cycle's phase: 0 idle; the running phases are 1, 2, 4, 5, 8 and 9. Application task.
std::uint8_t APP_CLEAN_GetPhase();
// One step of the clean cycle, in every main-loop pass: starts a clean at the interval or on a
// manual command, switches the clean relay, holds the cleaned channels and releases them after
// the recovery time.
void APP_CLEAN_Process();
