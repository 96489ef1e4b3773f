// Sensor parameters and stored calibration data: each channel's sensor-specific parameters (pH,
// amperometric and optical O2, the further groups, the conductivity concentration table, the
// digital-sensor monitoring limits) and, for analog sensors, the data of the last calibration.
// Loaded into the channel's configuration block (DD_BLOCK_CONFIG) and sensor-information block
// (DD_BLOCK_SENSORINFO), where the measurement engine and the sensor link read them; the screens
// edit them through the records below.
//
// Elements: groups kept per mode use channel x 2 + mode (mode 0 analog, 1 digital), the others the
// channel. Fields named pNNN store parameter NNN; their meanings belong to the screens and the
// measurement engine.
//
// Threads: application task and start-up; no lock. Results as in app_settings.h.
#pragma once

#include <cstdint>

// pH (87, 88, 89, 90, 91, 128; per mode).
struct PhParams {
    std::uint8_t buffer_table;  // 87: 0-10
    std::uint8_t stability;     // 88: 0-4
    float zero_point;           // 89
    float p90;
    float p91;
    std::uint8_t orp_stability;  // 128: 0-4, digital mode
};

// Parameters 209-214 (per mode; 213 and 214 analog mode only, element = channel).
struct Group209Params {
    std::uint8_t co2_buffer_table;  // 209: 0-10
    std::uint8_t co2_stability;     // 210: 0-4
    float p211;
    std::uint8_t p212;
    float p213;  // 0-60
    float p214;  // 0-0.255
};

// Amperometric O2 (260-274, per mode), record order.
struct O2Params {
    float cal_pressure;                  // 260
    std::uint8_t cal_pressure_unit;      // 261
    float process_pressure;              // 262
    std::uint8_t process_pressure_unit;  // 263
    float salinity;                      // 264
    float humidity;                      // 265
    std::uint8_t pressure_choice;        // 266
    std::uint8_t pressure_input;         // 267: current input used, 0 none
    float input_low;                     // 268: value at 4 mA
    std::uint8_t p269;
    float input_high;  // 270: value at 20 mA
    std::uint8_t p271;
    std::uint8_t stability;          // 272
    float polarization_measuring;    // 273: mV, -1652..1669
    float polarization_calibration;  // 274: mV, -1652..1669
};

// Optical O2 (101-117, per channel), record order (116 before 114).
struct OptO2Params {
    float cal_pressure;                  // 101
    std::uint8_t cal_pressure_unit;      // 102
    float process_pressure;              // 103
    std::uint8_t process_pressure_unit;  // 104
    float salinity;                      // 105
    float humidity;                      // 106
    std::uint8_t pressure_choice;        // 107: 0-1
    std::uint8_t pressure_input;         // 108
    float input_low;                     // 109
    std::uint8_t p110;
    float input_high;  // 111
    std::uint8_t p112;
    std::uint8_t stability;  // 113: 0-1
    std::uint8_t p116;       // 1-60
    std::uint8_t p114;       // 0-2
    float p115;
    std::uint8_t process_cal_mode;  // 117: 0-1
};

// Parameters 92-95 (per channel).
struct Group92Params {
    std::uint8_t p92;  // 0-1
    std::uint8_t p93;  // 0-3
    float p94;
    float p95;
};

// Parameters 124-126 (per channel; the store has one element per channel).
struct Group124Params {
    std::uint8_t p124;
    std::uint8_t p125;
    std::uint8_t p126;
};

// Parameters 287-289 (per mode).
struct Group287Params {
    std::uint8_t p287;  // 0-1
    float p288;         // -1652..1669
    float p289;
};

// Parameters 205-207: eight points per channel (element channel x 8 + point). Kept in RAM.
inline constexpr std::uint8_t APP_SETTINGS_GROUP205_POINTS = 8;
struct Group205Params {
    std::uint8_t p205[APP_SETTINGS_GROUP205_POINTS];
    float p206[APP_SETTINGS_GROUP205_POINTS];
    float p207[APP_SETTINGS_GROUP205_POINTS];
};

// ConcCurveTable: the conductivity concentration table (137-140).
inline constexpr std::uint8_t APP_SETTINGS_CONC_VALUES = 35;
struct ConcCurveTable {
    char name[8];                            // 137: 7 characters
    std::uint8_t temperature_points;         // 138: 2-5
    std::uint8_t concentration_points;       // 139: 2-5
    float values[APP_SETTINGS_CONC_VALUES];  // 140
};

// The digital-sensor monitoring record (per channel), parameters in record order.
struct SensorMonitorRecord {
    std::uint16_t p129;
    float p130;
    std::uint16_t p131;
    float p132;
    std::uint16_t p133;
    float p134;
    float p135;
    std::uint8_t p136;
    std::uint8_t p141;
    std::uint16_t p142;  // 5-120
    std::uint16_t p143;  // 5-120
    std::uint16_t p215;
    float p216;
    std::uint16_t p217;
    float p218, p219, p220, p221;
    std::uint8_t p222, p223, p224;
    std::uint32_t p225;
    std::uint16_t p226;
    float p227;
    std::uint16_t p228;
    float p229;
    std::uint16_t p230;  // 5-120
    std::uint16_t p231;  // 5-120
    std::uint16_t p275;
    float p276;
    std::uint16_t p277;
    float p278;
    std::uint16_t p279;
    float p280, p281;
    std::uint16_t p282;  // 5-120
    std::uint16_t p283;  // 5-120
    std::uint8_t p284;
    float p285, p286;
    std::uint16_t p290, p291, p292;
    std::uint16_t p96, p97, p98;
    float p99, p100;
    std::uint16_t p118, p119;
    float p120, p121;
    std::uint16_t p122;
    float p123;  // stored as 16 bits; the data item takes the value + 0.5, cut
    std::uint16_t p127;
};

// The fixed monitoring default of 142, 143, 230, 231, 282 and 283.
inline constexpr std::uint16_t APP_SETTINGS_MONITOR_INTERVAL_DEFAULT = 5;

// Stored calibration data kinds, by the analog sensor type they serve.
inline constexpr char APP_SETTINGS_CAL_DATE_NONE[] = "----";

// ---- Records --------------------------------------------------------------------------------

Group205Params* APP_SETTINGS_GetGroup205(std::uint8_t channel);  // none for a channel above 1
ConcCurveTable* APP_SETTINGS_GetConcTable();
// The saved copy of channel's monitoring record: what APP_SETTINGS_LoadSensorMonitor loaded
// (corrected) and what the digital-sensor set-up applied last. None for a channel above 1.
SensorMonitorRecord* APP_SETTINGS_GetSensorMonitorSaved(std::uint8_t channel);
// Puts the monitoring values that may come from outside (the store, a sensor) back into their
// ranges: DLI stress level 136 above 2 -> 1; optical O2 cycles 118, 119 and CO2 hi cycles 97, 98
// above 254 -> 100; optical O2 autoclave cycles 122 above 254 -> 0; optical O2 ACT initial 123
// above 170 -> 0; CO2 hi ACT initial 96 above 175 -> 0; CIP temperatures 120, 99 outside
// 30..100.001 -> 55 and SIP temperatures 121, 100 outside 90..130.001 -> 115 (degrees C); TDL TTM
// initial 127 above 1825 -> 0. A float that is not a number counts as outside. Nothing for none.
void APP_SETTINGS_CorrectSensorMonitor(SensorMonitorRecord* record);

// ---- Savers (the AND of the writes; 0 with nothing written for a channel or mode above 1 or
// none) -------------------------------------------------------------------------------------

std::uint8_t APP_SETTINGS_SavePhParams(const PhParams* record, std::uint8_t channel,
                                       std::uint8_t mode);
// 213 and 214 only for mode 0.
std::uint8_t APP_SETTINGS_SaveGroup209(const Group209Params* record, std::uint8_t channel,
                                       std::uint8_t mode);
std::uint8_t APP_SETTINGS_SaveO2Params(const O2Params* record, std::uint8_t channel,
                                       std::uint8_t mode);
// Without the polarizations 273 and 274.
std::uint8_t APP_SETTINGS_SaveO2ParamsNoPol(const O2Params* record, std::uint8_t channel,
                                            std::uint8_t mode);
std::uint8_t APP_SETTINGS_SaveOptO2Params(const OptO2Params* record, std::uint8_t channel);
std::uint8_t APP_SETTINGS_SaveGroup92(const Group92Params* record, std::uint8_t channel);
std::uint8_t APP_SETTINGS_SaveGroup124(const Group124Params* record, std::uint8_t channel);
std::uint8_t APP_SETTINGS_SaveGroup287(const Group287Params* record, std::uint8_t channel,
                                       std::uint8_t mode);
std::uint8_t APP_SETTINGS_SaveGroup205(const Group205Params* record, std::uint8_t channel);
// Every parameter of the monitoring record.
std::uint8_t APP_SETTINGS_SaveSensorMonitor(const SensorMonitorRecord* record,
                                            std::uint8_t channel);
// The parameters whose defaults come from a connected sensor: all but 142, 143, 230, 231, 282 and
// 283.
std::uint8_t APP_SETTINGS_SaveSensorMonitorFromSensor(const SensorMonitorRecord* record,
                                                      std::uint8_t channel);
// 138, 139, 137, then the 35 values of 140.
std::uint8_t APP_SETTINGS_SaveGroup138(const ConcCurveTable* record);

// ---- Defaults -----------------------------------------------------------------------------------

// The sensor parameter defaults of every channel (both modes where per mode): pH {1, 2, 7.0, 0.0,
// 25.0, 0}; 209-214 {1, 2, 1000.0, 0, 28.0, 0.05}; O2 {1013.0, 0, 1013.0, 0, 0.0, 0.5, 1, 0, 0.0,
// 0, 2000.0, 0, 1} (kind 1: saved without the polarizations); optical O2 {1013.0, 0, 1013.0, 0,
// 0.0, 0.5, 1, 0, 0.0, 0, 2000.0, 0, 1, 1, 0, 40.0, 0} (kind 1 with scope 1: only 104, 110 and 112
// reset to 0, and for a connected optical O2 sensor of a digital channel the defaults written
// into its configuration items); 92-95 {1, 0, 1.4202, 2485.0}; 124-126 {3, 3, 3}; 205-207 {1,
// 2.0, 2.0}; 287-289 {1, 350.0, 350.0}. Then APP_SETTINGS_DefaultPolarization per channel and
// the display-mode defaults. Returns the AND of the saves.
std::uint8_t APP_SETTINGS_SensorDefaults(std::uint8_t kind, std::uint8_t scope);
// Analog channel of analog type 1, 2 or 3 only: measuring polarization 273 = -675.0 (type 1) or
// -500.0 (types 2, 3), calibration polarization 274 = -675.0 (element channel x 2), both also into
// configuration floats 34 and 41. Returns the AND; 1 when nothing applies.
std::uint8_t APP_SETTINGS_DefaultPolarization(std::uint8_t channel);
// Monitoring defaults of every channel: 142, 143, 230, 231, 282, 283 = 5, the others 0 or, with
// kind 1 for a connected sensor, what it reports (service); saved with the two savers. Returns the
// AND.
std::uint8_t APP_SETTINGS_MonitorDefaults(std::uint8_t kind);
// "%Conc.", 2, 2, all values 0.0; saved and taken as the RAM table. Returns the AND.
std::uint8_t APP_SETTINGS_ConcTableDefaults();
// The factory calibration data of board endpoint 0-1 (the store keeps two records): for every
// analog sensor type its date text "----" and values. Returns the AND; 0 with nothing written for
// an endpoint above 1.
std::uint8_t APP_SETTINGS_DefaultCalData(std::uint8_t endpoint);

// ---- Loaders ------------------------------------------------------------------------------------

// pH of channel's active mode into configuration items (87 bytes 1, 88 byte 2, 128 byte 7 for a
// digital type 0, 89 float 0 in analog mode, 90 float 1, 91 float 2); 87 is forced to 10 for type
// 14 and a 10 becomes 1 for type 0 (saved, SettingsDirty). Returns the AND of the reads.
std::uint8_t APP_SETTINGS_LoadPhParams(std::uint8_t channel);
// Every group into each channel's configuration items (active mode), 213 and 214 into sensor
// floats 65 and 66 in analog mode, 205-207 into RAM; then the stored calibration data and the
// amperometric delta update (service). Returns the AND of the reads.
std::uint8_t APP_SETTINGS_LoadSensorParams();
// Stored calibration data of channel's analog sensor type into its sensor-information items: the
// common part (173-186), then the type's part (0, 1, 2, 3, 7, 8, 13, 16). Returns the AND.
std::uint8_t APP_SETTINGS_LoadCalData(std::uint8_t channel);
// Each channel's monitoring record from the store into the saved copy, corrected
// (APP_SETTINGS_CorrectSensorMonitor; a stored 136 out of its range counts as above 2), then into
// its configuration items (APP_SETTINGS_SetMeasConfig). Returns the AND of the reads (0 when a
// stored value was out of its range).
std::uint8_t APP_SETTINGS_LoadSensorMonitor();
// 137-140 into the RAM table. Returns the AND.
std::uint8_t APP_SETTINGS_LoadConcTable();

// ---- Edit records of the screens ------------------------------------------------------------
// Each copies field by field between a record and channel's configuration items; fields without
// an item are left as they are by Get. Nothing for a channel above 1 or none. The monitoring
// record's calibration interval 225 travels as the low 16 bits of configuration 16-bit item 9.

void APP_SETTINGS_GetMeasConfig(SensorMonitorRecord* record, std::uint8_t channel);
// Also copies the dependent values into the sensor block (service).
void APP_SETTINGS_SetMeasConfig(const SensorMonitorRecord* record, std::uint8_t channel);
void APP_SETTINGS_GetO2CalConfig(O2Params* record, std::uint8_t channel);
void APP_SETTINGS_SetO2CalConfig(const O2Params* record, std::uint8_t channel);
void APP_SETTINGS_GetOptO2CalConfig(OptO2Params* record, std::uint8_t channel);
void APP_SETTINGS_SetOptO2CalConfig(const OptO2Params* record, std::uint8_t channel);
