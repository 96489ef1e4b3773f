// Keeping a digital sensor's own settings and the channel's stored settings in step: the
// per-type parameter set-ups of the channel's start-up step 1, and the apply operations of the
// set-up screens.
//
// A sensor the channel already knew (comparison result 0 or 1 of APP_CHANNEL_CompareSensor) gets
// the stored settings written into it; a new one (2 or 3) gives its own settings to the store.
// Items: configuration n is block 0, sensor n block 1, information n block 3 of the data
// dictionary, typed as named; parameters are the channel's elements of the parameter store.
// Sensor bytes 30-36, 44-47, 57-62 and 72 are the write flags that the parameter-write job
// (34 or 51, requested with APP_CHANNEL_RequestParamsWrite) reads when it is built, on a later
// main-loop pass. Floats differ when they are more than 1e-9 apart (APP_CHANNEL_CompareValues).
//
// Threads: application task (the channel's start-up steps and the screens' events); no lock.
#pragma once

#include <cstddef>
#include <cstdint>

// CO2 high-range set-up of the screens: write flags A-C (sensor bytes 32-34) and the values of
// sensor 16-bit items 3, 4, 11 and floats 36, 37.
struct SensorCo2HiSetup {
    std::uint8_t flag_a;
    std::uint8_t flag_b;
    std::uint8_t flag_c;
    std::uint16_t item3;
    std::uint16_t item4;
    std::uint16_t item11;
    float item36;
    float item37;
};

// TDL parameters of the screens: the values of sensor byte 41, floats 32, 33, byte 42, floats
// 34, 35 and 16-bit item 12.
struct SensorTdlParams {
    std::uint8_t item41;
    float item32;
    float item33;
    std::uint8_t item42;
    float item34;
    float item35;
    std::uint16_t item12;
};

// TDL set-up of the screens: write flags A and B (sensor bytes 46, 47) and the value of sensor
// 16-bit item 14 (0: keep the sensor's).
struct SensorTdlSetup {
    std::uint8_t flag_a;
    std::uint8_t flag_b;
    std::uint16_t item14;
};

// Optical O2 (type 12). Clears flags 57-60. New sensor: its values (float 54, 16-bit 12, 10, 14,
// 3-5, byte 63, floats 16, 17) become configuration and parameters. Known sensor: flag 62 and a
// parameter write always; the configured values overwrite differing sensor values (flag 57 when
// any did; 16-bit 12 through flag 61). Both: sensor 16-bit 11 and information byte 4 / 100 are
// stored; settings dirty. Result 1.
std::uint8_t SENSOR_SEQ_InitOptO2Params(std::uint8_t channel);
// The version number of a sensor's version text (at most size characters, up to its zero): the
// longest leading decimal number after spaces and one '+', without the locale, as single
// precision; 0 when the text does not start with a number (or is null).
float SENSOR_SEQ_VersionNumber(const char* text, std::size_t size);
// 1 when the version-1 text of channel's sensor (APP_CHANNEL_GetSensorRecord) reads as a number
// above 6.999999, compared in double: "6.999999" reads as the float 6.99999905 and counts. 0 for
// a channel above 1 or without a sensor record. The start-up and the set-up screens decide with it.
std::uint8_t SENSOR_SEQ_FirmwareAbove7(std::uint8_t channel);

// pH (types 0, 14), only for a sensor whose firmware is 7 or later (SENSOR_SEQ_FirmwareAbove7).
// New sensor: the sensor's kind in byte 71
// (4, 8, 12) becomes configuration byte 3 and parameter 136 (0, 1, 2; anything else 1), settings
// dirty, result 0. Known sensor: a configured kind that differs from byte 71 is written into it
// with flag 72, sensor byte 21 = 0 and a parameter write: result 1; otherwise 0.
std::uint8_t SENSOR_SEQ_InitPhParams(std::uint8_t channel);
// CO2 high range (type 17). Parameters 94 and 95 go to configuration floats 56, 57 and sensor
// floats 43, 44; flags 30 = 1, 31 = 36 = 0 and a parameter write. New sensor: its values (16-bit
// 11, 3, 4, floats 36, 37) become configuration and parameters. Known sensor: the configured
// values overwrite differing sensor values (flag 31; 16-bit 11 with flags 31 and 35). Result: the
// AND of the two parameter reads.
std::uint8_t SENSOR_SEQ_InitCo2HiParams(std::uint8_t channel);
// TDL (type 21). Clears flags 44-47. A new sensor, or a known one with configuration 16-bit 27 at
// 0, gives 16-bit 14 to configuration 27 and parameter 127; a known one with another configured
// value gets it written (flag 45, parameter write). Result 1.
std::uint8_t SENSOR_SEQ_InitTdlParams(std::uint8_t channel);
// Step 1's dispatch by detected type (0 and 14, 12, 17, 21; others nothing, result 1): the
// ChannelSequenceTable::step1_params entry.
std::uint8_t SENSOR_SEQ_InitStep1Params(std::uint8_t channel, std::uint8_t type);

// The screens' apply operations: each differing value is written into its sensor item, the
// record's flags set, and when anything changed flag 31 (CO2) or 44 (TDL parameters) is set and
// a parameter write is requested. The TDL set-up requests one when it set flag 45, 46 or 47.
// None for a null record or a channel above 1.
void SENSOR_SEQ_ApplyCo2HiSetup(std::uint8_t channel, const SensorCo2HiSetup* setup);
void SENSOR_SEQ_ApplyTdlParams(std::uint8_t channel, const SensorTdlParams* params);
void SENSOR_SEQ_ApplyTdlSetup(std::uint8_t channel, const SensorTdlSetup* setup);
