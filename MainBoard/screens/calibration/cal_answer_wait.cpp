/*
 * Keeps the single pending engine command in a file-level value and drives the two wait timers
 * around it. Arm starts both timers and records the command, Stop cancels them and clears the
 * command, and Expire turns a still-pending command into the failure outcome the screen shows.
 */
#include "cal_answer_wait.h"

#include "app_queue.h"
#include "cal_proc_sequence.h"

namespace {

std::uint32_t PendingCommand = 0;

}  // namespace

void CAL_AnswerWait_Arm(std::uint32_t command) {
    APP_TIMER_Start(CAL_WAIT_BOX_SLOT, CAL_WAIT_BOX_PERIOD, 0, nullptr, 0);
    APP_TIMER_Start(CAL_WAIT_LIMIT_SLOT, CAL_WAIT_LIMIT_SECONDS, 0, nullptr, 0);
    PendingCommand = command;
}

void CAL_AnswerWait_Stop() {
    APP_TIMER_Stop(CAL_WAIT_BOX_SLOT);
    APP_TIMER_Stop(CAL_WAIT_LIMIT_SLOT);
    PendingCommand = 0;
}

std::uint32_t CAL_AnswerWait_Pending() {
    return PendingCommand;
}

CalWaitOutcome CAL_AnswerWait_Expire(bool background) {
    const std::uint32_t command = PendingCommand;
    // Expire runs Stop before it returns an outcome, so a later expiry for the same wait finds 0
    // here and reports that nothing is to be shown.
    if (command == 0) {
        return {0, 0, 0};
    }
    CAL_AnswerWait_Stop();
    if (command == CAL_CMD_SAVECAL) {
        return {1, 1, background ? CAL_TEXT_SAVE_FAILED_BACKGROUND : CAL_TEXT_SAVE_FAILED};
    }
    return {1, 0, background ? CAL_TEXT_NOT_PERFORMED_BACKGROUND : CAL_TEXT_NOT_PERFORMED};
}

void CAL_AnswerWait_Reset_i() {
    PendingCommand = 0;
}
