// Loaders, savers and defaults of the settings groups whose records belong to the process-control
// and display modules: analog outputs and their calibration, the current input's calibration,
// set points, clean cycle, relays and relay sources, print and data-logger output, display,
// clock, digital inputs, PID and the touch calibration corners. The records are those of the
// owning modules (app_aout.h, app_ain.h, app_setpoint.h, app_clean.h, app_relay.h, app_log.h,
// app_backlight.h, app_clock.h, app_digin.h, app_pid.h, app_touch.h).
//
// Threads: application task and start-up; no lock. Results as in app_settings.h.
#pragma once

#include <cstdint>

#include "app_ain.h"
#include "app_aout.h"
#include "app_backlight.h"
#include "app_clean.h"
#include "app_clock.h"
#include "app_log.h"
#include "app_pid.h"
#include "app_setpoint.h"

// ---- Analog outputs and calibrations ----------------------------------------------------------

// Outputs 0-3: 293, 295, 298, 294, 303, 296, 297, 299, 300, 301, 302 into AoutConfig, and 304
// (the output's relay) into relay slot 7 + output. Returns the AND.
std::uint8_t APP_SETTINGS_LoadAouts();
// Saves config as output (0-3): 293, 295, 298, 294, 303, 296, 297, 299-302 (304, the relay, is
// stored by the relay settings). Returns the AND; 0 for another output or none.
std::uint8_t APP_SETTINGS_SaveAout(const AoutConfig* config, std::uint8_t output);
// The factory output record: alarm current off, linear, 4-20 mA, decades 0, hold keeping the last
// current, hold current 4.0 mA, min 2.0, max 12.0, mid 2.0, max1 12.0 (source left to the
// caller).
AoutConfig APP_SETTINGS_DefaultAout();
// The default range of a UnitCode (lower, upper) for an output following it: 0 to 100 unless the
// unit has its own (pH 2 to 12, temperature 0 to 100 or 0 to 200 degrees F, volts 0 to 1.5,
// resistivity 1e7 to 2e7, conductivity 1e-7 to 1e-5, sensor current -100 to 0).
void APP_SETTINGS_AoutDefaultRange(std::uint32_t unit_code, float* lower, float* upper);
// Every output: source 4 x output when that measurement exists (MeasurementCount) else none,
// relay none (304 = 0); with by_unit the record's range is the default range of the source's
// stored unit code (min = mid = lower, max = max1 = upper), else the factory record. Saved and
// taken into the records. Returns the AND.
std::uint8_t APP_SETTINGS_AoutDefaults(bool by_unit);
// Output calibration of output (0-3) for range (0-1): four floats from parameter 30 + 16 x range +
// 4 x output. Returns the AND; 0 for a bad argument.
std::uint8_t APP_SETTINGS_SaveAoutCal(const AoutCalRecord* record, std::uint8_t output,
                                      std::uint8_t range);
// Input calibration record index (0-1): four floats from parameter 22 + 4 x index, element 0,
// where APP_SETTINGS_LoadAinCal reads them. Returns the AND; 0 for a bad argument.
std::uint8_t APP_SETTINGS_SaveAinCal(const AinCalRecord* record, std::uint8_t index);
// Both ranges of all four outputs (30-61) into their records; the two input calibration records
// (22-25, 26-29) likewise. Return the AND.
std::uint8_t APP_SETTINGS_LoadAoutCal();
std::uint8_t APP_SETTINGS_LoadAinCal();

// ---- Set points ---------------------------------------------------------------------------------

// Every set point (SetPointCount): 305-311, 313, 314 into SetpointConfig; 312 (its relay) into
// relay slot 16 + set point. Returns the AND.
std::uint8_t APP_SETTINGS_LoadSetpoints();
// Saves config as set point (0-5): 305-311, 313, 314. Returns the AND; 0 for a bad argument.
std::uint8_t APP_SETTINGS_SaveSetpoint(const SetpointConfig* config, std::uint8_t setpoint);
// Every set point i: source 4i when that measurement exists else none, type 0, limits 0.0, upper
// bound 1.0, the rest 0; relay (312) 3 for set point 0, none for the others; hysteresis (314) 5.0,
// or 0.0 when the source's unit code is 7, 8, 21 or 22 or there is no source. The unit code is
// that of the channel's default entry (kind 1) or of the measurement block (kind 0). Saved and
// loaded. Returns the AND.
std::uint8_t APP_SETTINGS_SetpointDefaults(std::uint8_t kind);

// ---- Clean cycle --------------------------------------------------------------------------------

// 317, 316, 321, 329 into CleanConfig; 315 into relay slot 15. Returns the AND.
std::uint8_t APP_SETTINGS_LoadCleanCycle();
// Saves 315 = relay (0-4), 316, 317, 321, 329. Returns the AND; 0 for none.
std::uint8_t APP_SETTINGS_SaveCleanCycle(const CleanConfig* config, std::uint8_t relay);
// Relay 0, interval 0.0 h, clean time 0, channel mask 0, recovery 20 s; saved and loaded.
std::uint8_t APP_SETTINGS_CleanCycleDefaults();

// ---- Relays and relay sources -----------------------------------------------------------------

// Relays 1-4: 318, 319, 320 into RelayConfig (relay number set). Returns the AND.
std::uint8_t APP_SETTINGS_LoadRelays();
// The factory relays (inverted, delay, hold mode): (1, 1, 1), (0, 1, 1), (0, 10, 1), (0, 10, 1);
// saved and set in the records. Returns the AND.
std::uint8_t APP_SETTINGS_RelayDefaults();
// 368 (per channel) into relay slot 28 + channel (the channel's hold relay).
std::uint8_t APP_SETTINGS_LoadRelaySources();
// 369 and 371 (elements 0, 1) into AlarmRelaySettings; 370 into relay slot 0 (general alarm).
std::uint8_t APP_SETTINGS_LoadAlarmRelays();
// Per channel: 372 into relay slot 1 + channel (the channel's alarm relay); 373 (32 bytes) into
// its sensor-event mask.
std::uint8_t APP_SETTINGS_LoadSensorEventMasks();
// 368 = 0 per channel, 369 = 0, 370 = 1, 371 elements 0 and 1 = 0; per channel 372 = 0 and 373 =
// bytes 2-4 0x04, 0xA0, 0x42, the rest 0. Saved and loaded. Returns the AND.
std::uint8_t APP_SETTINGS_SensorEventDefaults();

// ---- Print and data-logger output ---------------------------------------------------------------

// 325, 322, 323, 326, 327 and 324 (eight codes) into LoggerSettings (CSV state 1 in CSV mode,
// else 0); 396 and 397 into LoggerCounters. Returns the AND.
std::uint8_t APP_SETTINGS_LoadPrintOutput();
// Saves 325, 322, 323, 326, 327 and 324 elements 0-7. Returns the AND; 0 for none.
std::uint8_t APP_SETTINGS_SavePrintOutput(const LoggerSettings* settings);
// Mode 0, count = MeasurementCount, print interval 60, CSV interval 60, unit 0, codes 0-7; saved
// and loaded. Returns the AND (0 when the count is outside 1..36, which the store refuses).
std::uint8_t APP_SETTINGS_PrintOutputDefaults();
// 396 = 0 and 397 = 0.
std::uint8_t APP_SETTINGS_LoggerCounterDefaults();

// ---- Display, clock, digital inputs, PID, touch ----------------------------------------------

std::uint8_t APP_SETTINGS_LoadDisplay();
// Saves 330 (13 bytes), 331, 332, 333, 334. Returns the AND; 0 for none.
std::uint8_t APP_SETTINGS_SaveDisplay(const DisplaySettings* settings);
// Tag " ", mode 0, 5 minutes, brightness 32, dim brightness 16; saved and loaded.
std::uint8_t APP_SETTINGS_DisplayDefaults();

std::uint8_t APP_SETTINGS_LoadClock();
// Saves 335, 337, 338, 339, 340, 341. Returns the AND; 0 for none.
std::uint8_t APP_SETTINGS_SaveClock(const ClockSettings* settings);
// The factory clock settings; saved and loaded.
std::uint8_t APP_SETTINGS_ClockDefaults();

// 344 (two inputs) into the polarities.
std::uint8_t APP_SETTINGS_LoadDiginPolarity();
// 345-348 of each channel into its DigitalInputAssignment.
std::uint8_t APP_SETTINGS_LoadDiginActions();
// Both polarities 1; saved and loaded.
std::uint8_t APP_SETTINGS_DiginPolarityDefaults();
// Every channel's assignments 0; saved and loaded.
std::uint8_t APP_SETTINGS_DiginActionDefaults();

// 349-353, 355-367 into PidSettings; 354 (two elements) into its relays and relay slots 24, 25.
std::uint8_t APP_SETTINGS_LoadPid();
// Saves 349-353, 355-367 (not the relays, 354). Returns the AND; 0 for none.
std::uint8_t APP_SETTINGS_SavePid(const PidSettings* settings);
// Source none, 350 = 2, 351-353 = 0, 355 = 1, 356 = 1, 357 = 0, 358 = 0, 0, 359 = 1, 1, 360 = 1.0,
// 361-367 = 0.0; 354 = 0, 0. Saved and loaded.
std::uint8_t APP_SETTINGS_PidDefaults();

// The default touch corners, raw (194, 202), (434, 202), (434, 382), (194, 382), into 62-69.
std::uint8_t APP_SETTINGS_DefaultTouchCal();
// 62-69 into TouchCalCorners. Returns the AND (0 when a corner is out of 0..1024).
std::uint8_t APP_SETTINGS_LoadTouchCal();
