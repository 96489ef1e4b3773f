// External interrupts of the portable library. The desktop has no external interrupt lines: the
// simulated interrupts are timers (vt_win32_interrupt.h), so both calls are kept for callers of the
// portable interface and do nothing here.
//
// Threads: any, including the simulated interrupt context; no lock, no state.
#pragma once

// Sets up the external interrupt lines. Does nothing on the desktop.
void VT_EXTINT_Initialize();
// Disables the external interrupt lines. Does nothing on the desktop.
void VT_EXTINT_Disable();
