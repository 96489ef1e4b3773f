// Sensor jobs: what the rest of the firmware asks of the board link. A LinkRequest names a job
// code (SensorJob), a target kind and a position or endpoint key; when the board-link master
// reaches the request it calls the job's builder from LinkJobBuilderTable, which turns the job
// into board messages (LinkJobItem, sensor_msg.h) with completions that react to each message's
// outcome. Jobs 0-9 serve the board itself (kind 3), 10-19 the analog input (kind 1), 20-41 the
// memory-page sensor (kind 2), 42-66 the command sensor (kind 0); the marker jobs 20, 42 and 60
// and the step-done jobs 38 and 53 carry no message.
//
// Completions share these rules:
// - the channel is the one of the ChannelRecord with the key; a key without a channel (or with a
//   channel above 1) makes a completion, the marker and the step-done builder do nothing;
// - calibration commands go into CalCommandQueue as {CAL_CMD_*, channel, CalCommandStatus,
//   CalCommandClass} (APP_QUEUE_Put: a full queue drops its oldest);
// - data ready sets the channel's bit in PendingChannelMask and puts {PERIODIC_TRIGGER} into the
//   channel's data-ready queue;
// - channel events go into the channel's ChannelEventRing with APP_QUEUE_TryPut (a full ring drops
//   the new event).
//
// Thread: the application task, inside the board-link step of the main loop; screens set the
// flags below from the same task. No lock.
#pragma once

#include <cstdint>

#include "app_link.h"
#include "app_topology.h"

enum SensorJob : std::uint16_t {
    SENSOR_JOB_BOARD_CMD_404 = 0,
    SENSOR_JOB_BOARD_CMD_405 = 1,
    SENSOR_JOB_BOARD_IDENTIFY = 2,
    SENSOR_JOB_BOARD_MODE_0 = 3,
    SENSOR_JOB_BOARD_MODE_1 = 4,
    SENSOR_JOB_BOARD_CMD_408 = 5,
    SENSOR_JOB_BOARD_EE_READ = 6,
    SENSOR_JOB_BOARD_EE_WRITE = 7,
    SENSOR_JOB_BOARD_CMD_411 = 8,
    SENSOR_JOB_BOARD_CMD_412 = 9,
    SENSOR_JOB_ANALOG_SETUP = 10,
    SENSOR_JOB_READ_ANALOG = 11,
    SENSOR_JOB_METER_SAVE = 12,
    SENSOR_JOB_METER_START = 13,
    SENSOR_JOB_METER_POINT = 14,
    SENSOR_JOB_METER_COMPUTE = 15,
    SENSOR_JOB_METER_READ = 16,
    SENSOR_JOB_METER_RESET = 17,
    SENSOR_JOB_ANALOG_DETECT = 18,
    SENSOR_JOB_ANALOG_START = 19,
    SENSOR_JOB_MARKER_1 = 20,
    SENSOR_JOB_MEM_FIRST_READ = 21,
    SENSOR_JOB_MEM_CYCLIC_READ = 22,
    SENSOR_JOB_MEM_EXTRA_READ = 23,
    SENSOR_JOB_MEM_HOURLY_READ = 24,
    SENSOR_JOB_MEM_DETECT = 25,
    SENSOR_JOB_MEM_READ_IDENTITY = 26,
    SENSOR_JOB_MEM_READ_ID_PAGES = 27,
    SENSOR_JOB_MEM_READ_OPTION_BLOCK = 28,
    SENSOR_JOB_MEM_READ_INSTALLATION = 29,
    SENSOR_JOB_MEM_READ_INST_PAGES = 30,
    SENSOR_JOB_MEM_DETECT_ONLY = 31,
    SENSOR_JOB_MEM_READ_ALL = 32,
    SENSOR_JOB_MEM_READ_LOG = 33,
    SENSOR_JOB_WRITE_PARAMS_MEM = 34,
    SENSOR_JOB_MEM_PLAIN_READ = 35,
    SENSOR_JOB_O3_START = 36,
    SENSOR_JOB_O3_STATE_READ = 37,
    SENSOR_JOB_MEM_STEP_DONE = 38,
    SENSOR_JOB_WRITE_CAL_MEM = 39,
    SENSOR_JOB_WRITE_STATS_MEM = 40,
    SENSOR_JOB_WRITE_VALUES_MEM = 41,
    SENSOR_JOB_MARKER_2 = 42,
    SENSOR_JOB_CMD_FIRST_READ = 43,
    SENSOR_JOB_CMD_CYCLIC_READ = 44,
    SENSOR_JOB_CMD_IDENTIFY = 45,
    SENSOR_JOB_CMD_VERSION = 46,
    SENSOR_JOB_CMD_IDENTIFY_ONLY = 47,
    SENSOR_JOB_CMD_READ_SETTINGS = 48,
    SENSOR_JOB_CMD_READ_CALDATA = 49,
    SENSOR_JOB_CMD_FIRST_VALUES = 50,
    SENSOR_JOB_WRITE_PARAMS_CMD = 51,
    SENSOR_JOB_CMD_PLAIN_READ = 52,
    SENSOR_JOB_CMD_STEP_DONE = 53,
    SENSOR_JOB_COND_SAVE_ELCAL = 54,
    SENSOR_JOB_WRITE_CAL_CMD = 55,
    SENSOR_JOB_CMD_CAL_COMPUTE = 56,
    SENSOR_JOB_CMD_READ_CALINFO = 57,
    SENSOR_JOB_CMD_RESET_STATS = 58,
    SENSOR_JOB_CMD_READ_STATS = 59,
    SENSOR_JOB_MARKER_0 = 60,
    SENSOR_JOB_COND_READ_G098 = 61,
    SENSOR_JOB_TDL_FILE_OPEN = 62,
    SENSOR_JOB_TDL_FILE_STEP2 = 63,
    SENSOR_JOB_TDL_FILE_STEP3 = 64,
    SENSOR_JOB_TDL_FILE_CHUNK = 65,
    SENSOR_JOB_TDL_FILE_CLOSE = 66,
    SENSOR_JOB_COUNT = 67,
    // The names other parts of the firmware use for the same codes.
    SENSOR_JOB_WRITE_ELEC_CAL_CMD = SENSOR_JOB_COND_SAVE_ELCAL,
    SENSOR_JOB_SERVICE_CODE = SENSOR_JOB_COND_READ_G098,
    SENSOR_JOB_TDL_FILE_CREATE = SENSOR_JOB_TDL_FILE_OPEN,
    SENSOR_JOB_TDL_FILE_STATUS = SENSOR_JOB_TDL_FILE_STEP2,
    SENSOR_JOB_TDL_FILE_LIST = SENSOR_JOB_TDL_FILE_STEP3,
    SENSOR_JOB_TDL_FILE_ABORT = SENSOR_JOB_TDL_FILE_CLOSE,
};
static_assert(SENSOR_JOB_COUNT == APP_LINK_JOB_COUNT);

// Builder of every job, indexed by job code: jobs 0-41 (21-41 in sensor_job_mem.h), 43-66
// (sensor_job_cmd.h) and the shared builders of 42, 53 and 60.
extern const LinkJobBuilderTable SensorJobBuilderTable;

// SensorRefreshPending: per channel, 1 while a screen waits for the channel's digital sensor to
// take its new settings or data (set together with a marker-job request); the marker job clears it
// when the board port reaches it. Screens wait until every channel's byte is 0.
extern std::uint8_t SensorRefreshPending[APP_CHANNEL_CHANNEL_MAX];

// ElecCalActiveFlags: per channel, two bytes that the calibration screens hold at 1 while an
// electrical calibration of the channel runs: [0] the calibration wizards, [1] the meter
// calibration screen. While either is set, a reading of an open temperature input (message 101)
// does not mark the conductivity values invalid.
inline constexpr std::uint8_t SENSOR_ELCAL_FLAG_WIZARD = 0;
inline constexpr std::uint8_t SENSOR_ELCAL_FLAG_METER = 1;
extern std::uint8_t ElecCalActiveFlags[APP_CHANNEL_CHANNEL_MAX][2];
// PharmaVerifyActive: per channel, 1 while the pharma waters verification checks the channel's
// inputs against reference resistors; it spares the conductivity values from an open
// temperature input as ElecCalActiveFlags do. The UI step clears it on a sensor change.
extern std::uint8_t PharmaVerifyActive[APP_CHANNEL_CHANNEL_MAX];

// ---- Builders ---------------------------------------------------------------------------------
// (key, kind, out count, items: APP_LINK_BUILD_MAX zeroed slots, out hold-off) -> 1.

// The builder of jobs 0-19: the job's items from its row (no hold-off). Job 18 first sets the
// channel's analog sensor type (block-1 byte item 13) to 255, so that message 100 selects the
// no-sensor input class for the probe.
std::uint8_t SENSOR_JOB_BuildBoardOrAnalog(std::uint16_t job, std::uint8_t key,
                                           std::uint8_t* item_count, LinkJobItem* items,
                                           std::uint16_t* hold_off);
// Marker jobs 20, 42 and 60: clear SensorRefreshPending of the key's channel; no item.
std::uint8_t SENSOR_JOB_BuildMarker(std::uint8_t key, std::uint8_t kind, std::uint8_t* item_count,
                                    LinkJobItem* items, std::uint16_t* hold_off);
// Step-done jobs 38 and 53: post CHANNEL_EVENT_STEP_DONE to the key's channel; no item.
std::uint8_t SENSOR_JOB_BuildStepDone(std::uint8_t key, std::uint8_t kind, std::uint8_t* item_count,
                                      LinkJobItem* items, std::uint16_t* hold_off);

// ---- Completions (key, LinkOutcome) -------------------------------------------------------------

// The CalCommandStatus of a calibration command that reports a LinkOutcome as it is: accepted ->
// CAL_STATUS_DONE, rejected -> CAL_STATUS_REJECTED, any other outcome -> CAL_STATUS_NO_ANSWER.
std::uint32_t SENSOR_JOB_CalStatusOf(std::uint8_t outcome);

// Job 11: outcome 0 marks the channel's data ready.
void SENSOR_JOB_AnalogReadDone(std::uint8_t key, std::uint8_t outcome);
// Electrical calibration of the meter: each posts one command of CAL_CLASS_METER_ELECTRICAL. An
// outcome other than 0 gives CAL_STATUS_NO_ANSWER; outcome 0 takes the status from the state that
// the reply stored in block-2 byte item 9:
// - MeterSaveDone (job 12, CAL_CMD_SAVECAL): 0 -> done, 1 -> rejected;
// - MeterStartDone (job 13, CAL_CMD_START): done;
// - MeterPointDone (job 14, CAL_CMD_RECORDPOINT): 2 -> done;
// - MeterComputeDone (job 15, CAL_CMD_DOCAL): 0 -> rejected, 1 -> done.
// Any other state gives CAL_STATUS_REJECTED.
void SENSOR_JOB_MeterSaveDone(std::uint8_t key, std::uint8_t outcome);
void SENSOR_JOB_MeterStartDone(std::uint8_t key, std::uint8_t outcome);
void SENSOR_JOB_MeterPointDone(std::uint8_t key, std::uint8_t outcome);
void SENSOR_JOB_MeterComputeDone(std::uint8_t key, std::uint8_t outcome);
// Job 18, outcome 0: CHANNEL_EVENT_PROBE_RESULT with 1 (no sensor) when block-1 float item 1 (the
// temperature input's resistance, ohms) is above 350000, else 3 (sensor identified).
void SENSOR_JOB_AnalogDetectDone(std::uint8_t key, std::uint8_t outcome);
// Job 19, outcome 0: CHANNEL_EVENT_STEP_DONE.
void SENSOR_JOB_StepDoneOnSuccess(std::uint8_t key, std::uint8_t outcome);

// Start values: SensorRefreshPending, ElecCalActiveFlags and PharmaVerifyActive zero, and those of
// the memory-page and command-sensor jobs (SENSOR_JOB_InitializeMem, SENSOR_JOB_InitializeCmd).
// Start-up; tests.
void SENSOR_JOB_Initialize();
