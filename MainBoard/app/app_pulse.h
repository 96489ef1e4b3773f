// Pulse outputs: the four relays that the controller drives with pulses (pulse length or pulse
// frequency), switched on and off by a runtime timer element that calls APP_PULSE_Tick in every
// 1 ms tick.
//
// Threads: APP_PULSE_Tick runs in the tick (interrupt context); the rest on the application task
// and the start-up before it.
#pragma once

// Start values: every pulse output idle (phase 0, lengths and counters 0, nothing pending), and
// the pulse timer element (interrupt level, every tick, callback APP_PULSE_Tick) linked at the
// head of the runtime's interrupt-level list, replacing an earlier link. Start-up, on "VANTOR".
void APP_PULSE_Initialize();
// One tick of the four pulse outputs: counts the current phase and switches the relay word at the
// end of an on or off phase. Interrupt context.
void APP_PULSE_Tick();
