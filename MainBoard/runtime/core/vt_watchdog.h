// The simulated watchdog: a one-shot interrupt "VT_Watchdog" that, unless it is re-armed in
// time, asks the library main loop for a restart with VT_SYSTEM_WATCHDOG. Nothing in the system
// starts it; it is part of the library.
#pragma once

#include <cstdint>

// Kept for the library's start-up sequence; the watchdog is guarded by the global critical
// section, so there is nothing to create.
void VT_WATCHDOG_Initialize();
// (Re)starts the watchdog with a time-out in milliseconds. Task context.
void VT_WATCHDOG_SetTimeout(std::uint32_t timeout_ms);
// Kicks the watchdog: its full time-out starts again. True when a watchdog runs.
bool VT_WATCHDOG_TimerReload();
// Expiry handler of "VT_Watchdog" (interrupt context).
void VT_WATCHDOG_OnExpiry(std::uint32_t slot);
