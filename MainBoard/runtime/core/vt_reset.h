// The simulated power supervision: the interrupt "VT_Reset" looks at the simulated supply voltage
// every 257 ms; when it drops below 2.2 V (or the simulation values are down) it sets the
// simulated reset flag and asks the library main loop for a restart with VT_SYSTEM_RESET, once
// per drop. Nothing in the system starts it; it is part of the library.
#pragma once

#include <cstdint>

inline constexpr std::uint32_t VT_RESET_PERIOD_MS = 257;

// Starts "VT_Reset" (once: later calls do nothing). Library start-up.
void VT_RESET_Initialize();
// The simulated reset flag: while the supply is at least 2.2 V the flag is cleared and false is
// returned. Any thread.
bool VT_RESET_IsActive();
// The handler of "VT_Reset" (interrupt context): with the supply good or the flag already set,
// nothing; otherwise sets the flag and requests restart code 2 (VT_SYSTEM_RESET).
void VT_RESET_Check(std::uint32_t slot);

// Test back door: stops "VT_Reset" when it runs, so that VT_RESET_Initialize starts it again.
void VT_RESET_Stop_i();
