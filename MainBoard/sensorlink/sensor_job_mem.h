// Jobs 21-41 of the memory-page sensors (except the step-done job 38, sensor_job.h): detection
// and identification, the calibration-page reads that feed the measurement, the hourly counter
// read, and the write-backs of parameters, calibrations, counters and single values. Builders and
// completions follow the rules of sensor_job.h; every item has retry budget 2.
//
// Terms:
// - calibration page: page 64 for extended pH sensors (installation block 2, 1, 1 or 2, 1, 4),
//   else page 16;
// - block sensor: installation block 1, 1, 4 with the word at bytes 4-5 (low byte first) equal to
//   1 and SensorRecord type 0; its calibration comes as data block 1 instead of a page, and only
//   while the channel's detected type is 0;
// - write jobs (34, 36, 39, 40, 41) queue one write-page per dirty page of the cache after their
//   writer ran (sensor_mem_write.h) and set a hold-off of 3 ticks only when they queue anything;
//   a writer that fails or writes nothing leaves the job without items.
// - the identification chain: 25 (detect) -> 26 (pages 0-15) -> 27 (the identity's further
//   pages), 28 (option block) or 29 (installation page) -> 30 (the installation's pages) ->
//   read-all -> CHANNEL_EVENT_PROBE_RESULT 3.
//
// Thread: the application task, inside the board-link step; no lock.
#pragma once

#include <cstdint>

#include "app_link.h"

// Save progress of a calibration written to an extended pH sensor: pages written and pages to
// write, for the calibration wizard's progress display. One for the device.
struct CalSaveProgressRecord {
    std::uint8_t pages_done;
    std::uint8_t pages_total;
};
extern CalSaveProgressRecord CalSaveProgress;

// The ozone start-up countdown of channel (set to 253 by job 36, counted down by each job-37
// read); 0 for a channel above 1.
std::uint16_t SENSOR_JOB_GetOzoneCountdown(std::uint8_t channel);
void SENSOR_JOB_SetOzoneCountdown(std::uint8_t channel, std::uint16_t value);

// Start values: save progress and countdowns 0. Start-up; tests.
void SENSOR_JOB_InitializeMem();

// ---- Builders (LinkJobBuilder) -----------------------------------------------------------------

std::uint8_t SENSOR_JOB_BuildMemFirstRead(std::uint8_t key, std::uint8_t kind,
                                          std::uint8_t* item_count, LinkJobItem* items,
                                          std::uint16_t* hold_off);  // 21
std::uint8_t SENSOR_JOB_BuildMemCyclicRead(std::uint8_t key, std::uint8_t kind,
                                           std::uint8_t* item_count, LinkJobItem* items,
                                           std::uint16_t* hold_off);  // 22
std::uint8_t SENSOR_JOB_BuildMemExtraRead(std::uint8_t key, std::uint8_t kind,
                                          std::uint8_t* item_count, LinkJobItem* items,
                                          std::uint16_t* hold_off);  // 23
std::uint8_t SENSOR_JOB_BuildMemHourlyRead(std::uint8_t key, std::uint8_t kind,
                                           std::uint8_t* item_count, LinkJobItem* items,
                                           std::uint16_t* hold_off);  // 24
std::uint8_t SENSOR_JOB_BuildMemDetect(std::uint8_t key, std::uint8_t kind,
                                       std::uint8_t* item_count, LinkJobItem* items,
                                       std::uint16_t* hold_off);  // 25
std::uint8_t SENSOR_JOB_BuildMemReadIdentity(std::uint8_t key, std::uint8_t kind,
                                             std::uint8_t* item_count, LinkJobItem* items,
                                             std::uint16_t* hold_off);  // 26
std::uint8_t SENSOR_JOB_BuildMemReadIdPages(std::uint8_t key, std::uint8_t kind,
                                            std::uint8_t* item_count, LinkJobItem* items,
                                            std::uint16_t* hold_off);  // 27
std::uint8_t SENSOR_JOB_BuildMemReadOptionBlock(std::uint8_t key, std::uint8_t kind,
                                                std::uint8_t* item_count, LinkJobItem* items,
                                                std::uint16_t* hold_off);  // 28
std::uint8_t SENSOR_JOB_BuildMemReadInstallation(std::uint8_t key, std::uint8_t kind,
                                                 std::uint8_t* item_count, LinkJobItem* items,
                                                 std::uint16_t* hold_off);  // 29
std::uint8_t SENSOR_JOB_BuildMemReadInstPages(std::uint8_t key, std::uint8_t kind,
                                              std::uint8_t* item_count, LinkJobItem* items,
                                              std::uint16_t* hold_off);  // 30
std::uint8_t SENSOR_JOB_BuildMemDetectOnly(std::uint8_t key, std::uint8_t kind,
                                           std::uint8_t* item_count, LinkJobItem* items,
                                           std::uint16_t* hold_off);  // 31
std::uint8_t SENSOR_JOB_BuildMemReadAll(std::uint8_t key, std::uint8_t kind,
                                        std::uint8_t* item_count, LinkJobItem* items,
                                        std::uint16_t* hold_off);  // 32
std::uint8_t SENSOR_JOB_BuildMemReadLog(std::uint8_t key, std::uint8_t kind,
                                        std::uint8_t* item_count, LinkJobItem* items,
                                        std::uint16_t* hold_off);  // 33
std::uint8_t SENSOR_JOB_BuildWriteParamsMem(std::uint8_t key, std::uint8_t kind,
                                            std::uint8_t* item_count, LinkJobItem* items,
                                            std::uint16_t* hold_off);  // 34
std::uint8_t SENSOR_JOB_BuildMemPlainRead(std::uint8_t key, std::uint8_t kind,
                                          std::uint8_t* item_count, LinkJobItem* items,
                                          std::uint16_t* hold_off);  // 35
std::uint8_t SENSOR_JOB_BuildO3Start(std::uint8_t key, std::uint8_t kind, std::uint8_t* item_count,
                                     LinkJobItem* items,
                                     std::uint16_t* hold_off);  // 36
std::uint8_t SENSOR_JOB_BuildO3StateRead(std::uint8_t key, std::uint8_t kind,
                                         std::uint8_t* item_count, LinkJobItem* items,
                                         std::uint16_t* hold_off);  // 37
std::uint8_t SENSOR_JOB_BuildWriteCalMem(std::uint8_t key, std::uint8_t kind,
                                         std::uint8_t* item_count, LinkJobItem* items,
                                         std::uint16_t* hold_off);  // 39
std::uint8_t SENSOR_JOB_BuildWriteStatsMem(std::uint8_t key, std::uint8_t kind,
                                           std::uint8_t* item_count, LinkJobItem* items,
                                           std::uint16_t* hold_off);  // 40
std::uint8_t SENSOR_JOB_BuildWriteValuesMem(std::uint8_t key, std::uint8_t kind,
                                            std::uint8_t* item_count, LinkJobItem* items,
                                            std::uint16_t* hold_off);  // 41

// ---- Completions (key, LinkOutcome); all act on outcome 0 only unless stated ----------------

// Calibration load by detected type; an extended pH sensor whose byte item 42 has bit 0 or item 41
// bit 7 set asks for job 23 instead (bit 7 of item 41 also sets the page-13 pending flag of the
// PhPollRecord); else the diagnostics set-up (types 0-3, 13-16) and data ready.
void SENSOR_JOB_MemCalReadDone(std::uint8_t key, std::uint8_t outcome);
// Job 21: MemCalReadDone, then CHANNEL_EVENT_STEP_DONE.
void SENSOR_JOB_MemFirstReadDone(std::uint8_t key, std::uint8_t outcome);
// Job 23: the page-65 tail of an extended type-0 pH sensor into byte items 43-47 / the calibration
// load with the page-13 pending flag handled (high-temperature seconds 86400, both refresh flags
// set, flag cleared); then diagnostics and data ready.
void SENSOR_JOB_MemPage65Done(std::uint8_t key, std::uint8_t outcome);
void SENSOR_JOB_MemPage13Done(std::uint8_t key, std::uint8_t outcome);
// Job 24: the four page-30 values of an extended type-0 pH sensor into items 67-70 (all or none).
void SENSOR_JOB_MemPage30Done(std::uint8_t key, std::uint8_t outcome);
// The identification chain (see above).
void SENSOR_JOB_MemDetectDone(std::uint8_t key, std::uint8_t outcome);
void SENSOR_JOB_MemIdentityDone(std::uint8_t key, std::uint8_t outcome);
void SENSOR_JOB_MemIdPagesDone(std::uint8_t key, std::uint8_t outcome);
void SENSOR_JOB_MemOptionBlockDone(std::uint8_t key, std::uint8_t outcome);
void SENSOR_JOB_MemInstallationDone(std::uint8_t key, std::uint8_t outcome);
void SENSOR_JOB_MemInstPagesDone(std::uint8_t key, std::uint8_t outcome);
// Job 32: read-all, then the sensor-data reader of the detected type.
void SENSOR_JOB_MemReadAllDone(std::uint8_t key, std::uint8_t outcome);
// Job 34's last page: CAL_CMD_GETCALINFO {channel, 0, class 0}.
void SENSOR_JOB_MemParamsWritten(std::uint8_t key, std::uint8_t outcome);
// Job 36: the channel's start-up state becomes 3.
void SENSOR_JOB_O3StartWritten(std::uint8_t key, std::uint8_t outcome);
// Job 37 on a class-18 ozone sensor: the start-up state and block-1 16-bit item 10 follow the
// countdown (state 3 -> 4 at 250, 4 -> 0 at 0; item 10 the countdown, 255 while state 3 waits,
// 15 at 250); the countdown goes down by one unless 0.
void SENSOR_JOB_O3StateRead(std::uint8_t key, std::uint8_t outcome);
// Job 39. Every outcome: a failure posts CAL_CMD_SAVECAL with the standard status (outcome 1 or
// 2 -> 1, 3 -> 2). Outcome 0 counts the save progress of an extended type-0 pH sensor; the last
// page then posts CAL_CMD_SAVECAL {channel, 3}, clears information item 155 of block and extended
// pH sensors and posts CAL_CMD_GETCALINFO {channel, 3}.
void SENSOR_JOB_WriteCalMemPageDone(std::uint8_t key, std::uint8_t outcome);
void SENSOR_JOB_WriteCalMemDone(std::uint8_t key, std::uint8_t outcome);
