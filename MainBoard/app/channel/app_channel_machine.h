// The channel start-up state machine: each sensor channel finds the sensor at its sensor
// positions, identifies it, checks it against its configuration and the sensor it knew before,
// asks the user through prompts when they disagree, runs the sensor type's start-up steps and
// then measures. It reacts to lost sensors and boards and to changes of the configured mode and
// sensor type. The machine is a state x event table of action numbers and a table of actions,
// plugged into the dispatcher of app_channel.h; its actions call the operations below.
//
// Prompts. A prompt n goes into GuiNotifyQueue as {APP_CHANNEL_PromptCode(n), 0, channel, 0} and
// counts as open; the prompt-posted flag stays set until the prompt screen has opened it, and
// while it is set, or while another channel has open prompts, the channel's events wait. The UI
// sets the prompt-shown flag when it takes any prompt of the channel; until then each event of a
// digital channel first posts prompt 15.
//
// Threads: application task ("T_ApplMain") and the start-up before it; no lock. The rings are
// filled by link completions, screens and soft-timer callbacks on the same task.
#pragma once

#include <cstdint>

#include "app_channel.h"
#include "app_topology.h"

inline constexpr std::uint8_t APP_CHANNEL_POSITION_NONE = 0xFF;   // no selected position
inline constexpr std::uint8_t APP_CHANNEL_RECORD_KEY_NONE = 255;  // the empty sensor record

// ---- Start-up, reset ----------------------------------------------------------------------------

// Installs the machine into the dispatcher's handler slot, every channel's machine state at its
// power-on values (no prompt shown or open). Start-up; tests.
void APP_CHANNEL_InitMachine();
// The start screen's call once the board check has passed: the running calibration's record of
// the data dictionary is cleared, every sensor channel's ring emptied and each channel reset.
void APP_CHANNEL_ResetAll();
// Resets channel (below SensorChannelCount; others are ignored): presence and state 0; each of its
// positions' SensorRecord cleared with candidate 1, protocol kind = its board port's kind and mode
// 1 for kinds 0 and 2, 0 for kind 1; no position selected, no mismatch flag, no prompt open or
// posted; active mode, configured type and option from ChannelConfig; run-time record, position
// list and step record cleared; the data dictionary's sensor values and the channel's conditions
// cleared; then CHANNEL_EVENT_RESET is posted.
void APP_CHANNEL_Reset(std::uint8_t channel);

// ---- What the machine keeps per channel -------------------------------------------------------

// A start-up step handler: (channel).
using ChannelStepFunction = void (*)(std::uint8_t channel);
// The step callback that gets the prompt answers of the start-up steps (prompts 4 and 18).
using ChannelStepCallback = void (*)(std::uint8_t channel, const AppEvent& event);

// The sensor-type handlers of the start-up steps 0, 5 and 6 (steps 1-4 are the channel's own).
enum ChannelSequenceHandler : std::uint8_t {
    CHANNEL_SEQ_STEP0_COMMAND = 0,
    CHANNEL_SEQ_STEP0_PH_MEMORY,
    CHANNEL_SEQ_STEP0_PH_ANALOG,
    CHANNEL_SEQ_STEP0_CO2_HI,
    CHANNEL_SEQ_STEP0_O2_ANALOG,
    CHANNEL_SEQ_STEP0_MEMORY,
    CHANNEL_SEQ_STEP0_COND_MEMORY,
    CHANNEL_SEQ_STEP0_COND_ANALOG,
    CHANNEL_SEQ_STEP0_TDL,
    CHANNEL_SEQ_STEP0_O3_ANALOG,
    CHANNEL_SEQ_STEP5_OPT_O2,
    CHANNEL_SEQ_STEP6_OPT_O2,
    CHANNEL_SEQ_STEP6_PH_MEMORY,
    CHANNEL_SEQ_STEP6_PH_ANALOG,
    CHANNEL_SEQ_STEP6_CO2_HI,
    CHANNEL_SEQ_STEP6_O2_ANALOG,
    CHANNEL_SEQ_STEP6_O2_MEMORY,
    CHANNEL_SEQ_STEP6_COND_COMMAND,
    CHANNEL_SEQ_STEP6_COND_MEMORY,
    CHANNEL_SEQ_STEP6_COND_ANALOG,
    CHANNEL_SEQ_STEP6_TDL,
    CHANNEL_SEQ_STEP6_O3_ANALOG,
    CHANNEL_SEQ_STEP6_O3_MEMORY,
    // Steps 1-4: APP_CHANNEL_StartupStep1..4.
    CHANNEL_SEQ_STEP1,
    CHANNEL_SEQ_STEP2,
    CHANNEL_SEQ_STEP3,
    CHANNEL_SEQ_STEP4,
    CHANNEL_SEQ_COUNT,
};
inline constexpr std::uint8_t CHANNEL_SEQ_SENSOR_COUNT = CHANNEL_SEQ_STEP1;

// The sensor link's handlers, indexed by ChannelSequenceHandler below CHANNEL_SEQ_SENSOR_COUNT;
// a missing one does nothing.
struct ChannelSequenceTable {
    ChannelStepFunction handlers[CHANNEL_SEQ_SENSOR_COUNT];
    // The sensor type's parameter set-up of step 1 (channel, detected type), called for pH and
    // pH/pNa (0, 14), optical O2 (12), CO2 high range (17) and TDL (21) sensors; its result is
    // not used by the step. Missing: nothing.
    std::uint8_t (*step1_params)(std::uint8_t channel, std::uint8_t type);
};
// Registers the table (copied; none clears it). Layers read it, set their entries and write it
// back. Start-up; tests.
void APP_CHANNEL_SetSequenceHandlers(const ChannelSequenceTable* table);
const ChannelSequenceTable& APP_CHANNEL_GetSequenceHandlers();

// One row of a start-up step list: step number 0-6 and its handler.
struct SensorStepRow {
    std::uint32_t step;
    ChannelSequenceHandler handler;
};
inline constexpr std::uint8_t APP_CHANNEL_STEP_MAX = 7;  // rows of the longest list

// The machine's bytes of one channel besides CHANNEL_STATE and the run-time record.
struct ChannelMachineState {
    std::uint8_t active_mode;       // 0 analog, 1 digital; adopted from ChannelConfig
    std::uint8_t presence;          // answer state of the present position: 0, 1 or 3
    std::uint8_t presence_changed;  // 1 when the presence changed since it was handled
    std::uint8_t positions[APP_CHANNEL_POSITION_MAX];  // position keys in ChannelRecord order
    std::uint8_t position_count;
    std::uint8_t cursor;  // index into positions of the position being asked
    std::uint16_t open_prompts;
    std::uint8_t prompt_posted;  // set with each prompt; the prompt screen clears it
    std::uint8_t prompt_shown;   // set by the UI when it takes a prompt of the channel
    const SensorStepRow* steps;  // start-up step list; none before one was chosen
    ChannelStepCallback step_callback;
    std::uint8_t step_count;
    std::uint8_t step_index;
};

// The machine state of channel (0..1); none for another. The records live for the program.
const ChannelMachineState* APP_CHANNEL_GetMachineState(std::uint8_t channel);
// The prompt flags that the UI writes (channels above 1 are ignored).
void APP_CHANNEL_SetPromptShown(std::uint8_t channel, std::uint8_t shown);
void APP_CHANNEL_ClearPromptPosted(std::uint8_t channel);
// The selected position of the mode dialogue (APP_CHANNEL_POSITION_NONE when none) and the
// mode-mismatch flag of position key (0 for a key above 5).
std::uint8_t APP_CHANNEL_GetSelectedPosition();
std::uint8_t APP_CHANNEL_GetMismatchFlag(std::uint8_t key);

// ---- Helpers of the actions ---------------------------------------------------------------------

// The first of channel's positions (ChannelRecord order) that is a candidate and whose mode is
// the channel's active mode, and its key. When none matches (or for a channel above 1): an empty
// record, zeroed at each such call, with key APP_CHANNEL_RECORD_KEY_NONE; writes into it reach no
// position. key may be none.
SensorRecord* APP_CHANNEL_GetSensorRecord(std::uint8_t channel, std::uint8_t* key);
// The key of that record; APP_CHANNEL_RECORD_KEY_NONE when the channel's connection state is not
// 1 or no record matches.
std::uint8_t APP_CHANNEL_GetSensorIndex(std::uint8_t channel);
// 1 when channel's configured mode is digital and its connection state is 1.
std::uint8_t APP_CHANNEL_IsSensorConnected(std::uint8_t channel);

// Posts prompt (0-21) for channel; the prompt counts as open and the prompt-posted flag is set
// (also when a full GuiNotifyQueue dropped it). Posts APP_CHANNEL_PROMPT_CLOSE: open prompts 0.
void APP_CHANNEL_PostPrompt(std::uint8_t channel, std::uint8_t prompt);
void APP_CHANNEL_ClosePrompt(std::uint8_t channel);
// Posts {code, argument1} into channel's ring (a full ring drops it).
void APP_CHANNEL_PostEvent(std::uint8_t channel, std::uint32_t code, std::uint32_t argument1 = 0);

// The state timer (soft-timer id 42 + channel, one second, periodic, main loop): it keeps the
// channel's sensor read (job 31 for a memory-page sensor, 47 for a command sensor) while
// CHANNEL_STATE stays state, and stops itself when the state changed.
void APP_CHANNEL_ArmStateTimer(std::uint8_t channel, std::uint8_t state);
void APP_CHANNEL_StateTimerTick(std::uint8_t channel);
// Stops the channel's poll (id 39 + channel), step (45 + channel) and state (42 + channel) timers.
void APP_CHANNEL_StopTimers(std::uint8_t channel);
// Clears the channel's conditions: the sensor-change, optical-O2, CO2 and file-transfer holds
// where set, its set points released, the diagnostics told {3, channel}, its sensor memory dirty
// flags (AppMainServices) and its data-dictionary sensor values cleared.
void APP_CHANNEL_ClearConditions(std::uint8_t channel);
// Takes ChannelConfig's mode when it differs from the active mode, stopping the channel's timers:
// 1, else 0.
std::uint8_t APP_CHANNEL_AdoptMode(std::uint8_t channel);
// Takes ChannelConfig's type of the active mode (stopping the timers) and the option byte where
// they differ; when either changed CONFIG_CHANGED goes to ControllerConfigQueue and the result is
// 1, else 0.
std::uint8_t APP_CHANNEL_AdoptSensorType(std::uint8_t channel);

// ---- Start-up steps -----------------------------------------------------------------------------

// Chooses the step list by the detected type, the record's mode and protocol kind, sets the step
// callback, counts the rows and runs row 0. A type without a list runs no steps:
// CHANNEL_EVENT_STEPS_DONE is posted at once.
void APP_CHANNEL_SelectStartupSteps(std::uint8_t channel);
// CHANNEL_EVENT_STEPS_DONE closes the prompt; an acknowledgement of prompt 18, 19 or 20 closes it
// and stays on the step; any other acknowledgement and CHANNEL_EVENT_STEP_DONE run the next row
// (after the row of step 6, CHANNEL_EVENT_STEPS_DONE is posted; past the list nothing runs);
// other events go to the step callback.
void APP_CHANNEL_RunStep(std::uint8_t channel, const AppEvent& event);
// The channel's own start-up steps 1-4 (app_channel_startup.cpp):
// 1: sensor bytes 20, 21 and the start-up flag cleared; for pH types 0 and 14 the glass and
//    reference checks settle again (APP_DIAG_ClearPhLatches); pH kind (parameter 87) and a first
//    installation's stamp (designation, date, update job); the values synchronised with the
//    sensor by the comparison result and stored; the sensor link's parameter set-up of the type
//    (ChannelSequenceTable::step1_params); TDL flags; then job 38 (memory-page) or 53.
// 2: job 21 (memory-page) or 43 (command sensor).
// 3: the cycle-counter question (prompt 4) for another sensor or after the first step 3 since
//    start-up, when the sensor's 16-bit item 5 is not 0; the step timer (id 45 + channel) then
//    requests job 35 / 52 each second while CHANNEL_STATE stays 4.
// 4: an O3 sensor of sub-kind 2 gets prompt 18 and the step timer requests the polarisation jobs
//    by the start-up flag until it is 0; other sensors go on at once.
// The step callback takes the answers of prompts 4 and 18. APP_CHANNEL_CopySensorValues is in
// app_channel_sensor.h.
void APP_CHANNEL_StartupStep1(std::uint8_t channel);
void APP_CHANNEL_StartupStep2(std::uint8_t channel);
void APP_CHANNEL_StartupStep3(std::uint8_t channel);
void APP_CHANNEL_StartupStep4(std::uint8_t channel);
void APP_CHANNEL_StepCallback(std::uint8_t channel, const AppEvent& event);
void APP_CHANNEL_CopySensorValues(std::uint8_t channel);

// ---- Identification and presence ----------------------------------------------------------------

// Asks position key what is connected: a digital command-sensor position job 45 (kind 0), another
// digital position job 25 (kind 2), an analog position job 18 (kind 1) after the channel's sensor
// byte item 13 was set to 0.
void APP_CHANNEL_RequestIdentify(std::uint8_t key);
// Builds channel's position list from its ChannelRecords (cursor 0); with reset_candidates each
// position becomes a candidate with answer state 0 and no change. Then asks the first position
// that may be asked (a candidate; for an analog channel an analog one); none: the scan ends.
void APP_CHANNEL_StartScan(std::uint8_t channel, bool reset_candidates);
// The answer (1 nothing, 2 sensor found and loading, 3 sensor present) of the position at the
// cursor: updates its answer state and asks the next position, or ends the scan with
// CHANNEL_EVENT_SCAN_CHANGED or CHANNEL_EVENT_SCAN_UNCHANGED.
void APP_CHANNEL_OnIdentifyAnswer(std::uint8_t channel, std::uint32_t result);
// Flags the positions where a sensor of the other mode answered, clears the changed flags, then
// the presence update.
void APP_CHANNEL_EvaluatePositions(std::uint8_t channel);
// Takes the answer state of the channel's sensor record as presence; posts
// CHANNEL_EVENT_PRESENCE_CHANGED when the presence changed, else CHANNEL_EVENT_PRESENCE_SAME.
void APP_CHANNEL_UpdatePresence(std::uint8_t channel);
// adopt 0: the answer evaluation. adopt 1: when APP_CHANNEL_AdoptMode reports a change, posts
// CHANNEL_EVENT_PRESENCE_CHANGED (presence becomes 0, changed) for a present sensor, else
// CHANNEL_EVENT_PRESENCE_SAME, and returns 1; otherwise 0.
std::uint8_t APP_CHANNEL_CheckModeChange(std::uint8_t channel, std::uint8_t adopt);
// Acts on the presence: 0 no answer, 1 nothing connected (prompt 0 for a digital channel), 3 the
// type evaluation.
void APP_CHANNEL_OnPresence(std::uint8_t channel);
// Prompts 16 and 17: CHANNEL_EVENT_MODE_A, _B and CHANNEL_EVENT_MODE_SET. Without a selected
// position MODE_A and MODE_B do nothing.
void APP_CHANNEL_OnModeAnswer(std::uint8_t channel, const AppEvent& event);

// ---- Type, check and acceptance -----------------------------------------------------------------

// The sensor's type as the channel takes it (stored as the detected type): an analog position
// gives the configured type; a digital one the reported type, 0xE0 (unsupported) when the
// variant does not support it or its model and variant bytes rule it out.
std::uint8_t APP_CHANNEL_TakeDetectedType(std::uint8_t channel);
// Diagnostics {4, channel}, the detected type, then the sensor check for types 0-21 or the prompt
// of an unsupported (2), unsupported-range (13), unreadable (12) or too old (14) sensor with
// connection state 4 and CHANNEL_EVENT_TYPE_UNSUPPORTED.
void APP_CHANNEL_EvaluateType(std::uint8_t channel);
// The sensor check: a digital sensor of the configured type is compared with the stored one
// (same: prompt 3, another serial: prompt 10, both accepted; another model: prompt 8 and the state
// timer); another type gives prompt 9 (option set, state timer) or prompt 11 with connection
// state 3; an analog channel is accepted. Then CHANNEL_EVENT_SENSOR_ACCEPTED (connection state 1)
// or CHANNEL_EVENT_TYPE_MISMATCH (3).
void APP_CHANNEL_CheckSensor(std::uint8_t channel);
// The check after a type change: a digital channel connected with its configured type is left
// alone (0); another serial gives prompt 5; an analog channel takes the configured type. 1 when
// checked.
std::uint8_t APP_CHANNEL_RecheckSensor(std::uint8_t channel);
// 0 same sensor, 1 same model with another serial, 2 other model, against parameters 394 (model),
// 393 (serial) and, for type 21, 403 (variant byte).
std::uint8_t APP_CHANNEL_CompareSensor(std::uint8_t channel);
// Makes the sensor the channel's: configured type = detected type, APP_CHANNEL_SetSensorType,
// model, serial and a command sensor's variant byte stored, settings dirty, the channel's
// temperature statistics cleared (APP_TEMP_ResetStatistics), diagnostics {7},
// sensor-change hold cleared. The AND of the set-up and the parameter writes; the sensor is
// accepted all the same.
std::uint8_t APP_CHANNEL_AcceptSensor(std::uint8_t channel);
// The answers to prompts 8 and 9 (CHECK_A accepts, CHECK_B refuses) and every acknowledged prompt
// outside the start-up steps.
void APP_CHANNEL_OnCheckAnswer(std::uint8_t channel, const AppEvent& event);
// Stores the connection state (0-5); 1 on an analog channel also requests job 3 on its board.
void APP_CHANNEL_SetConnectionState(std::uint8_t channel, std::uint8_t state);
