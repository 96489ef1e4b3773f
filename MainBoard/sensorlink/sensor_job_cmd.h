// Jobs 43-66 of the command sensors (types 5, 6, 12, 17, 21), except the step-done job 53 and the
// marker job 60 (sensor_job.h): identification and version check, first and cyclic reads, the
// reads of settings and calibration data, parameter and calibration writes, the conductivity
// electrical-calibration save, statistics, the "G098" read and the steps of the TDL file
// download. Builders and completions follow the rules of sensor_job.h.
//
// Every item is a board message 300 whose argument is a request word (sensor_cmd.h) with retry
// budget 3 unless the request list says otherwise (sensor_req.h). Most builders and completions
// go by the channel's detected sensor type; job 46, the identification and version completions
// and the TDL record choice of job 49 go by the type byte of the position's SensorRecord, which
// the identification has just written. A builder whose type does not fit, or whose list is empty,
// queues nothing and the request is used up. No job sets a hold-off.
//
// Calibration writes and computes report every failing item at once (CAL_CMD_SAVECAL or
// CAL_CMD_DOCAL, status 2 for a rejected answer, else 1) and the remaining items still run; the
// calibration engine acts on the first status it receives.
//
// Thread: the application task, inside the board-link step; the TDL file screens read and set
// TdlFileJobState from the same task. No lock.
#pragma once

#include <cstdint>

#include "app_link.h"

// Step byte of the TDL file-transfer screens: the screens set their waiting values (7, 4, 6), the
// completions of jobs 62, 63, 64 and 66 set 1, 2, 3 and 5 when the job's item was accepted. 0 at
// the start.
extern std::uint8_t TdlFileJobState;

// UI event of a finished "G098" read (GuiEventQueue, arguments 0); the UI knows the same code as
// EVT_COND_G098_DONE.
inline constexpr std::uint32_t SENSOR_EVT_COND_G098_DONE = 0x100003B;

// Start values: TdlFileJobState 0. Start-up; tests.
void SENSOR_JOB_InitializeCmd();

// ---- Builders (LinkJobBuilder) -----------------------------------------------------------------

// 43: the measurement list four times; the completion on the first item of the fourth round.
std::uint8_t SENSOR_JOB_BuildCmdFirstRead(std::uint8_t key, std::uint8_t kind,
                                          std::uint8_t* item_count, LinkJobItem* items,
                                          std::uint16_t* hold_off);
// 44: the measurement list once, the completion on its first item.
std::uint8_t SENSOR_JOB_BuildCmdCyclicRead(std::uint8_t key, std::uint8_t kind,
                                           std::uint8_t* item_count, LinkJobItem* items,
                                           std::uint16_t* hold_off);
// 45: "G124" with the identification completion; 47: the same without completion.
std::uint8_t SENSOR_JOB_BuildCmdIdentify(std::uint8_t key, std::uint8_t kind,
                                         std::uint8_t* item_count, LinkJobItem* items,
                                         std::uint16_t* hold_off);
std::uint8_t SENSOR_JOB_BuildCmdIdentifyOnly(std::uint8_t key, std::uint8_t kind,
                                             std::uint8_t* item_count, LinkJobItem* items,
                                             std::uint16_t* hold_off);
// 46: "G500" for a SensorRecord of type 5, 6 or 12.
std::uint8_t SENSOR_JOB_BuildCmdVersion(std::uint8_t key, std::uint8_t kind,
                                        std::uint8_t* item_count, LinkJobItem* items,
                                        std::uint16_t* hold_off);
// 48: "G124", then the settings reads of the detected type.
std::uint8_t SENSOR_JOB_BuildCmdReadSettings(std::uint8_t key, std::uint8_t kind,
                                             std::uint8_t* item_count, LinkJobItem* items,
                                             std::uint16_t* hold_off);
// 49: the calibration-data reads of the detected type; the completion on the last.
std::uint8_t SENSOR_JOB_BuildCmdReadCalData(std::uint8_t key, std::uint8_t kind,
                                            std::uint8_t* item_count, LinkJobItem* items,
                                            std::uint16_t* hold_off);
// 50: types 17 and 21: the measurement list, data ready on its first item.
std::uint8_t SENSOR_JOB_BuildCmdFirstValues(std::uint8_t key, std::uint8_t kind,
                                            std::uint8_t* item_count, LinkJobItem* items,
                                            std::uint16_t* hold_off);
// 51: the parameter-write list, then for types 12 and 17 a calibration read-back that carries
// the completion (also when the list is empty).
std::uint8_t SENSOR_JOB_BuildWriteParamsCmd(std::uint8_t key, std::uint8_t kind,
                                            std::uint8_t* item_count, LinkJobItem* items,
                                            std::uint16_t* hold_off);
// 52: the measurement list without completion.
std::uint8_t SENSOR_JOB_BuildCmdPlainRead(std::uint8_t key, std::uint8_t kind,
                                          std::uint8_t* item_count, LinkJobItem* items,
                                          std::uint16_t* hold_off);
// 54: types 5/6: "S142", then "G140" with retry budget 5.
std::uint8_t SENSOR_JOB_BuildCondSaveElCal(std::uint8_t key, std::uint8_t kind,
                                           std::uint8_t* item_count, LinkJobItem* items,
                                           std::uint16_t* hold_off);
// 55: the calibration-write list of the detected type; 56: the same for types 12, 17 and 21.
std::uint8_t SENSOR_JOB_BuildWriteCalCmd(std::uint8_t key, std::uint8_t kind,
                                         std::uint8_t* item_count, LinkJobItem* items,
                                         std::uint16_t* hold_off);
std::uint8_t SENSOR_JOB_BuildCmdCalCompute(std::uint8_t key, std::uint8_t kind,
                                           std::uint8_t* item_count, LinkJobItem* items,
                                           std::uint16_t* hold_off);
// 57: the calibration-information list; the completion on the last.
std::uint8_t SENSOR_JOB_BuildCmdReadCalInfo(std::uint8_t key, std::uint8_t kind,
                                            std::uint8_t* item_count, LinkJobItem* items,
                                            std::uint16_t* hold_off);
// 58: the statistics reset (types 5/6; type 12 by block-1 byte item 67: 1 "S127", 2 "S126").
std::uint8_t SENSOR_JOB_BuildCmdResetStats(std::uint8_t key, std::uint8_t kind,
                                           std::uint8_t* item_count, LinkJobItem* items,
                                           std::uint16_t* hold_off);
// 59: the statistics list.
std::uint8_t SENSOR_JOB_BuildCmdReadStats(std::uint8_t key, std::uint8_t kind,
                                          std::uint8_t* item_count, LinkJobItem* items,
                                          std::uint16_t* hold_off);
// 61: types 5/6: "G098".
std::uint8_t SENSOR_JOB_BuildCondReadG098(std::uint8_t key, std::uint8_t kind,
                                          std::uint8_t* item_count, LinkJobItem* items,
                                          std::uint16_t* hold_off);
// 62-66, detected type 21 only: "G150", "G151", "G152", "G153" (one file chunk), "S150".
std::uint8_t SENSOR_JOB_BuildTdlFileOpen(std::uint8_t key, std::uint8_t kind,
                                         std::uint8_t* item_count, LinkJobItem* items,
                                         std::uint16_t* hold_off);
std::uint8_t SENSOR_JOB_BuildTdlFileStep2(std::uint8_t key, std::uint8_t kind,
                                          std::uint8_t* item_count, LinkJobItem* items,
                                          std::uint16_t* hold_off);
std::uint8_t SENSOR_JOB_BuildTdlFileStep3(std::uint8_t key, std::uint8_t kind,
                                          std::uint8_t* item_count, LinkJobItem* items,
                                          std::uint16_t* hold_off);
std::uint8_t SENSOR_JOB_BuildTdlFileChunk(std::uint8_t key, std::uint8_t kind,
                                          std::uint8_t* item_count, LinkJobItem* items,
                                          std::uint16_t* hold_off);
std::uint8_t SENSOR_JOB_BuildTdlFileClose(std::uint8_t key, std::uint8_t kind,
                                          std::uint8_t* item_count, LinkJobItem* items,
                                          std::uint16_t* hold_off);

// ---- Completions (key, LinkOutcome); all act on outcome 0 only unless stated ----------------

// Job 43: data ready, then CHANNEL_EVENT_STEP_DONE. Jobs 44 and 50: data ready.
void SENSOR_JOB_CmdFirstReadDone(std::uint8_t key, std::uint8_t outcome);
void SENSOR_JOB_CmdReadDone(std::uint8_t key, std::uint8_t outcome);
void SENSOR_JOB_CmdDataReady(std::uint8_t key, std::uint8_t outcome);
// Job 45, by the SensorRecord type: 5, 6, 12: CHANNEL_EVENT_PROBE_RESULT 2 and job 46 for the same
// key (kind 0); any other: CHANNEL_EVENT_PROBE_RESULT 3.
void SENSOR_JOB_CmdIdentifyDone(std::uint8_t key, std::uint8_t outcome);
// Job 46: CHANNEL_EVENT_PROBE_RESULT 3 when the SensorRecord type (after the version check) is
// 5, 6, 12, 224 or 241; else nothing.
void SENSOR_JOB_CmdVersionDone(std::uint8_t key, std::uint8_t outcome);
// Jobs 49, 51, 57: CAL_CMD_GETCALINFO {channel, 0, class 0} for detected types 5, 6, 17 and 21.
void SENSOR_JOB_CmdCalInfoDone(std::uint8_t key, std::uint8_t outcome);
// Job 54, class 1: the first item on outcomes 1-3 only; the second on every outcome (the standard
// status: 3 done, 2 rejected, 1 otherwise).
void SENSOR_JOB_CondSaveStepFailed(std::uint8_t key, std::uint8_t outcome);
void SENSOR_JOB_CondSaveDone(std::uint8_t key, std::uint8_t outcome);
// Job 55, class 0: CAL_CMD_SAVECAL for a failing item (outcomes 1-3); the last item posts it on
// every outcome with the standard status, then acts as SENSOR_JOB_CmdCalInfoDone.
void SENSOR_JOB_CmdCalWriteStepFailed(std::uint8_t key, std::uint8_t outcome);
void SENSOR_JOB_CmdCalWriteDone(std::uint8_t key, std::uint8_t outcome);
// Job 56, class 0: as job 55 with CAL_CMD_DOCAL and no calibration-information request.
void SENSOR_JOB_CmdCalComputeStepFailed(std::uint8_t key, std::uint8_t outcome);
void SENSOR_JOB_CmdCalComputeDone(std::uint8_t key, std::uint8_t outcome);
// Job 61: detected types 5 and 6 put SENSOR_EVT_COND_G098_DONE into GuiEventQueue (a full ring
// drops it).
void SENSOR_JOB_CondG098Done(std::uint8_t key, std::uint8_t outcome);
// Jobs 62-64 and 66: detected type 21 sets TdlFileJobState to state.
void SENSOR_JOB_TdlFileStepDone(std::uint8_t key, std::uint8_t outcome, std::uint8_t state);
// Job 65: detected type 21 hands the channel and the file block of the "G153" reply to
// APP_USBLOG_OnChunk.
void SENSOR_JOB_TdlFileChunkDone(std::uint8_t key, std::uint8_t outcome);
