// The calibration state shared by the calibration screens and the home screen's CAL key: the
// channel of the calibration, its set-up record, and the run state of the calibration that the
// procedure, wizard and TDL screens carry out.
//
// One record per shared name. The calibration wizard's names for the same state are:
// CalPageStep = CalStepIndex, CalRunMarker = CalRunState, SensorCalActiveFlags = CalActive,
// CalAutoAdvanceDone = CalAutoAdvanced; it uses these globals, not copies of its own. CalActive
// is the application core's CalRunningFlags (the optical O2 mode check and the temperature
// sources read it while a calibration runs).
//
// Threads: application task, inside the UI step (no lock).
#pragma once

#include <cstdint>

#include "app_channel_sensor.h"
#include "app_timer.h"
#include "ui_main.h"

// The set-up of the coming sensor calibration, loaded from the channel's configuration items
// (CAL_Setup_LoadForType) and changed on the Calibrate Sensor screen and its settings popup. It
// is never written back to the configuration. Pressures in mbar.
struct CalSetup {
    std::uint8_t sensorType;          // sensor type of CalChannel for its mode
    std::uint8_t procPressureSource;  // oxygen: 0 fixed value, 1 or 3 current input
    std::uint16_t method;             // text id: 1403 1-Point, 1404 2-Point, 1405 Process, ...
    std::uint16_t adjust;             // 0 Slope, 1 Offset
    std::uint8_t pressureChoice;      // oxygen, Process: 0 calibration, 1 process pressure
    std::uint8_t procCalMode;         // optical oxygen: 0 Calibration, 1 Scaling
    std::uint16_t pathLength;         // TDL: mm
    float tdlTemperature;             // TDL: degC
    float relHumidity;                // oxygen: fraction 0-1
    float compCoefficient;            // conductivity: %/degC
    std::uint8_t compMode;            // conductivity: option list 23 code
    float salinity;                   // amperometric oxygen: g/kg
    std::uint8_t calPressureUnit;     // 0 mbar, 1 mmHg, 2 kPa, 3 hPa, 4 psi
    std::uint8_t bufferTable;         // pH types: option list 8 code
    std::uint8_t procPressureUnit;    // as calPressureUnit
    float procPressure;               // mbar
    float calPressure;                // mbar
    float fixedTemperature;           // analog pH with a fixed temperature: degC
    std::uint8_t stability;           // pH types: 0-3 (Manual-Strict); others 0 Manual, 1 Auto
    std::uint8_t defaultsPending;     // 1: the next start writes the default reference value
    std::uint8_t capChangeAsked;      // 1: the cap-change question was answered for this start
};

// The record the UI step reads and clears on a sensor change (UI_Main_Calibration): its channel
// is CalChannel, its sensor state CalRunState, and its verification flags the sensor link's
// PharmaVerifyActive (sensor_job.h). The calibration screens' registration hands it
// to the UI.
extern UiCalibrationState CalUiState;

// The channel of the calibration (0-1): the Calibrate Sensor screen's choice, read by every
// screen it opens.
extern std::uint8_t& CalChannel;
extern CalSetup CalSetupRecord;

// Run state of the sensor calibration screens.
extern std::int32_t CalStepIndex;   // current step; 0 when built, -1 between restart and start
extern std::uint32_t& CalRunState;  // background run: 0 none, 1 started, 2 captured, 3 resumed,
                                    // 4 In-Situ point recorded at an odd count
extern std::uint8_t CalRunChannel;  // channel recorded with CalRunState
// Per channel: 1 while a sensor calibration screen runs for it.
inline std::uint8_t (&CalActive)[APP_CHANNEL_CHANNEL_MAX] = CalRunningFlags;
// Per channel: 1 while the channel's electronics calibration runs (set by the channel screen's
// calibrate key; cleared by the step screen's exit and by the UI step on a sensor change).
inline std::uint8_t (&ElecCalRunning)[UI_CHANNELS] = CalUiState.elec_cal_running;
// The same flags under the name the meter, analog input and temperature input calibrations use:
// 1 while a calibration of the channel's inputs runs.
inline std::uint8_t (&CalActiveFlags)[UI_CHANNELS] = CalUiState.elec_cal_running;
// Set to 1 when the meter calibration opens the meter verification; read by that screen's back.
extern std::uint8_t CalVerifyFlag;
extern std::uint8_t CalAutoAdvanced;      // 1 once the stability check advanced on its own
extern std::uint8_t CalInSituPointCount;  // In-Situ recordings; never reset, wraps at 256

// The sensor calibration procedure's own state.
extern std::uint8_t CalSensorType;              // sensor type of CalChannel, taken at the build
extern std::uint8_t CalMethod;                  // calibration method, taken at the build
extern std::uint8_t CalCo2Ready;                // 1 once a CO2 hi sensor is ready for the point
extern std::uint32_t CalPolarizationCountdown;  // seconds left of the polarization wait
extern std::uint8_t CalStabilityDots;           // 0-5: frame of the stability dots
// Set when the board-communication-error page has been shown; cleared when the procedure screen
// is built, so that every calibration can show it once.
extern std::uint8_t CalCommErrorShown;

// The calibration wizard's own state (cal_wizard.h).
inline constexpr std::uint8_t CAL_WIZARD_NO_VARIANT = 0xFF;
extern std::uint8_t CalWizardVariant;     // 0-11, CAL_WIZARD_NO_VARIANT for no run
extern std::uint8_t CalSaveState;         // 0 none, 1 save posted, 2 saved, sensor to confirm
extern std::uint8_t CalSavePercent;       // save progress shown, 0-100
extern std::uint8_t CalSaveConfirmCount;  // ticks counted in save state 2
extern std::uint8_t CalOutOfLimits;       // 1: the last computation failed the limit check

// The calibration verify popup (SCREEN_CAL_VERIFY): its page kind, written by the page build,
// and its channel, written by the builder and read by the back key. Both keep their values after
// the popup closes. CalVerifyFromElecCal (ui_screen_cal_sensor.h) tells where it was opened.
extern std::uint8_t CalVerifyPageKind;
extern std::uint8_t CalVerifyChannel;

// The procedure's soft timers (one-second class).
inline constexpr std::uint8_t CAL_CO2_TIME_LIMIT_SLOT = APP_TIMER_SLOT_CAL_STABILITY;  // 300 s
inline constexpr std::uint8_t CAL_OPT_O2_MIN_SLOT = APP_TIMER_SLOT_CAL_OPT_O2_MIN;     // 20 s
// The hold release of channel c is slot CAL_HOLD_RELEASE_SLOT + c.
inline constexpr std::uint8_t CAL_HOLD_RELEASE_SLOT = APP_TIMER_SLOT_UI_A;

// Test back door: every value above to zero (CalActive included).
void CAL_State_Reset_i();
