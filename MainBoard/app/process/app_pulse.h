// Pulse outputs: the four relays that the controller drives with pulses (pulse length or pulse
// frequency), switched on and off by a runtime timer element that calls APP_PULSE_Tick in every
// 1 ms tick while at least one output runs; with every output stopped the element is disarmed, so
// an idle tick has nothing of the pulse outputs to serve. Output n drives relay n + 1 through its
// relay word: 1 - polarity in the on phase, the polarity (the relay's inverted flag) in the off
// phase.
//
// Threads: APP_PULSE_Tick runs in the tick (interrupt context); the rest on the application task
// and the start-up before it. The two never run at once (one run token), but they meet on other
// threads, so what both touch is atomic: new lengths for an output in its off phase travel as a
// pending pair that the pending flag hands to the tick (release, acquire), which takes them at the
// end of the off phase.
#pragma once

#include <cstdint>

inline constexpr std::uint8_t APP_PULSE_OUTPUTS = 4;

// Start values: every pulse output idle (disabled, phase 0, lengths and counters 0, nothing
// pending), and the pulse timer element (interrupt level, every tick, callback APP_PULSE_Tick)
// disarmed; the first output enabled arms it. Start-up, on "VANTOR".
void APP_PULSE_Initialize();
// One tick of the enabled pulse outputs: counts the current phase, writes the relay word at the
// first tick of a phase and moves to the other phase when the count reaches the phase's length
// (an on length of 0 goes to the off phase in the same tick; an off length of 0 ends the off
// phase at its first tick). Interrupt context.
void APP_PULSE_Tick();

// Restarts output 0-3 (an immediate restart): on phase, the new lengths in 1 ms ticks, counter 0,
// nothing pending. Leaves the enabled state. Nothing for another output.
void APP_PULSE_Configure(std::uint8_t output, std::uint32_t on_ticks, std::uint32_t off_ticks);
// New lengths for output 0-3 from the next period: in the off phase they wait as the pending pair
// until the off phase ends; in the on phase they apply at once, and when the on phase has already
// lasted the new on length it ends now. Nothing for another output.
void APP_PULSE_Change(std::uint8_t output, std::uint32_t on_ticks, std::uint32_t off_ticks);
// Lets output 0-3 run with the relay's polarity (0 normal, 1 inverted; other values count as 1),
// or stops it (its relay word stays as it is). Nothing for another output. Enabling arms the pulse
// timer element when it is not armed (its first expiry is the next tick, linked at the head of
// the runtime's interrupt-level list); stopping the last running output disarms it. Application
// task or start-up.
void APP_PULSE_Enable(std::uint8_t output, std::uint32_t polarity);
void APP_PULSE_Disable(std::uint8_t output);
// 1 while output 0-3 runs, else 0.
std::uint32_t APP_PULSE_IsEnabled(std::uint8_t output);

// Test back doors: whether the pulse timer element is armed, and how often it was armed since
// the program started.
bool APP_PULSE_IsTimerArmed_i();
std::uint32_t APP_PULSE_GetArmCount_i();
