// The channel's side of its digital or analog sensor: the requests that turn "update the sensor"
// into the link job of the sensor's protocol kind, the operations that keep the channel's
// configuration values and the sensor's own values in step, and the per-channel data that the
// start-up steps and the sensor link's polls share.
//
// Data items: a configuration item n is block 0, index n, a sensor item n block 1, index n, both
// floats unless a type is named.
//
// Threads: application task ("T_ApplMain") and the start-up before it; no lock.
#pragma once

#include <cstdint>

#include "app_topology.h"

struct SensorMonitorRecord;

// ---- Per-channel data shared with the sensor link ----------------------------------------------

// The pH sensor monitor of channels 0 and 1, also read by the page jobs and the diagnostics.
struct PhPollRecord {
    std::uint16_t poll_counter;       // seconds since the last hourly job
    std::uint8_t refresh[2];          // diagnostic refresh flags, set together
    std::uint32_t high_temp_seconds;  // seconds counted at 24 degrees or above
    std::uint8_t page13_pending;      // a page-13 read is due
};

// What the start-up steps and polls keep per channel besides the PhPollRecord.
struct ChannelSensorState {
    std::uint8_t startup_flag;         // 0 idle; ozone polarisation state 1-5 (held while not 0)
    std::uint32_t ozone_countdown;     // seconds left of the ozone start-up timeout
    std::uint16_t o2_poll_counter;     // seconds since the oxygen sensor's last hourly job
    std::uint16_t o3_poll_counter;     // seconds since the ozone sensor's last hourly job
    std::uint8_t opt_o2_mode_sent;     // optical-O2 mode last sent (2: send again)
    std::uint8_t opt_o2_mode_request;  // mode requested by the digital-input handling
    std::uint8_t first_start;          // 1 until the channel's first step 3 since start-up
};

// The records of channel (0..1); none for another channel. They live for the program.
PhPollRecord* APP_CHANNEL_GetPhPollRecord(std::uint8_t channel);
ChannelSensorState* APP_CHANNEL_GetSensorState(std::uint8_t channel);

// 1e-9 comparison of two floats widened to double: 0 when they differ by no more than 1e-9,
// else -1 (a below b) or 1.
int APP_CHANNEL_CompareValues(float a, float b);

// ---- Requests -----------------------------------------------------------------------------------
// Each posts one LinkRequest for the channel's connected position and returns its queue result,
// or 1 when nothing was requested. "Digital and connected": APP_CHANNEL_IsSensorConnected.

// Digital and connected: job 41 (memory-page sensor) or 59 (command sensor); analog: job 10 when a
// position is connected.
std::uint8_t APP_CHANNEL_RequestUpdateJob(std::uint8_t channel);
// Digital and connected: parameter write, job 34 or 51.
std::uint8_t APP_CHANNEL_RequestParamsWrite(std::uint8_t channel);
// Digital and connected: statistics, job 40 or 58.
std::uint8_t APP_CHANNEL_RequestStatisticsJob(std::uint8_t channel);
// Digital and connected command sensors only: jobs 56 and 57.
std::uint8_t APP_CHANNEL_RequestJob56(std::uint8_t channel);
std::uint8_t APP_CHANNEL_RequestJob57(std::uint8_t channel);
// A position connected: marker job 42 (memory-page), 60 (command) or 20 (analog).
std::uint8_t APP_CHANNEL_RequestMarkerJob(std::uint8_t channel);

// ---- Values -------------------------------------------------------------------------------------

// Amperometric O2 (configured types 1-3, 15) and O3 (13): sensor item 48 (O3: 60) = configuration
// item 34 (44) - sensor item 47 (59); an analog channel also copies configuration item 34 (44)
// into sensor item 8. Other types: nothing.
void APP_CHANNEL_UpdateAmpDelta(std::uint8_t channel);
// A configured value (sensor item configured_item) below 1e-9 is taken from the sensor value
// (sensor_item); one that differs from it by more than 1e-9 overwrites it and a parameter write is
// requested. 1 when a write was requested.
std::uint8_t APP_CHANNEL_SyncSensorPair(std::uint8_t channel, std::uint16_t configured_item,
                                        std::uint16_t sensor_item);
// The same rule for an O3 sensor's 16-bit sensor items 13-15 against 16-bit configuration items
// 17-19; 16-bit sensor item 12 follows configuration byte item 23 whenever they differ. One
// parameter write when anything was overwritten.
void APP_CHANNEL_SyncO3Params(std::uint8_t channel);
// Copies configuration values into the sensor block by detected type (pH, O2, conductivity,
// optical O2, O3; others nothing).
void APP_CHANNEL_CopySensorValues(std::uint8_t channel);
// Stores the sensor's values into the configuration and the parameter store by detected type and
// marks the settings dirty.
void APP_CHANNEL_StoreSensorSettings(std::uint8_t channel);
// The monitoring defaults a channel's sensor gives (the settings services' monitor_from_sensor
// entry), by detected type as APP_CHANNEL_StoreSensorSettings stores them: pH class (0, 14, 16)
// sensor items 12 and 14 into p134 and p135; amperometric O2 (1-3, 15) into p280 and p281; O3
// (13) into p285 and p286, and configuration 16-bit items 17-19 into p290-p292. Every other field
// and type is left as it is (no value of the sensor is named for them). Application task.
void APP_CHANNEL_MonitorFromSensor(std::uint8_t channel, SensorMonitorRecord* record);
// Detected type 15, or types 1-3 whose model text has 'G' or 'g' as 12th character.
bool APP_CHANNEL_IsGasO2Sensor(std::uint8_t channel);

// CalElapsedSeconds: seconds since the last calibration start, cleared by the start and counted
// by APP_CAL_CountTick, the callback of the start's soft timer (main loop), wrapping at 16 bits.
extern std::uint16_t CalElapsedSeconds;
// Soft-timer callback of the calibration start: adds 1 to CalElapsedSeconds.
void APP_CAL_CountTick();
std::uint32_t APP_CAL_GetTickCount();

// CalRunningFlags: per channel, 1 while a calibration of the channel runs. The calibration screens
// and wizards set it when a calibration starts and clear it when it ends or is left; the channel
// checks, the temperature sources and the diagnostics only read it. Main-loop and UI task (the
// kernel runs one task at a time); zero at start-up (APP_CHANNEL_InitStartupState).
extern std::uint8_t CalRunningFlags[APP_CHANNEL_CHANNEL_MAX];
