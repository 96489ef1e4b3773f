// The one wait for an engine answer that every calibration screen uses. Posting a computation
// (CAL_CMD_DOCAL) or a save (CAL_CMD_SAVECAL) arms it: after 200 ms without an answer
// UiWaitTimer brings EVT_WAIT_TIMEOUT (the "Please wait..." box), after 20 s UiTimer2 brings
// EVT_TIMER2_TIMEOUT, which ends the wait as failed, so that no lost answer (a full
// GuiEventQueue, a command lost from a full CalCommandQueue) leaves the screen waiting for ever.
// Every answer stops both timers.
//
// Threads: application task, inside the UI step (no lock).
#pragma once

#include <cstdint>

#include "app_timer.h"

// The timers of the wait.
inline constexpr std::uint8_t CAL_WAIT_BOX_SLOT = UI_WaitTimer;                 // 10 ms class
inline constexpr std::uint8_t CAL_WAIT_LIMIT_SLOT = APP_TIMER_SLOT_CAL_WIZARD;  // 1 s class
inline constexpr std::uint32_t CAL_WAIT_BOX_PERIOD = 20;                        // 200 ms
inline constexpr std::uint32_t CAL_WAIT_LIMIT_SECONDS = 20;

// Arms both timers for the answer to command (CAL_CMD_DOCAL or CAL_CMD_SAVECAL) and records the
// command; an earlier wait is replaced.
void CAL_AnswerWait_Arm(std::uint32_t command);
// An answer came (or the screen ends): stops both timers and forgets the command.
void CAL_AnswerWait_Stop();
// The command whose answer is awaited, or 0.
std::uint32_t CAL_AnswerWait_Pending();

// What EVT_TIMER2_TIMEOUT ends the wait with: the page to show and its text.
struct CalWaitOutcome {
    std::uint8_t show;     // 0: no wait was pending, nothing to show
    std::uint8_t is_save;  // 1: the save page (key Exit), 0: the failure page (key Exit)
    std::uint32_t text;    // 251/265 after a computation, 250/255 after a save
};
// Ends the wait as failed (stops both timers) when a command is pending; background is true
// for the Process and In-Situ methods.
CalWaitOutcome CAL_AnswerWait_Expire(bool background);

// Test back door: no wait, timers untouched.
void CAL_AnswerWait_Reset_i();
