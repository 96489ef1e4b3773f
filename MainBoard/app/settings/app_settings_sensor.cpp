/*
 * Saves, loads and defaults the per-channel sensor parameter groups, the concentration curve
 * table, the sensor-monitoring records and the stored calibration records, returning the AND of
 * the store results. Each group is a table of FieldRow entries. SaveRecord and LoadRecord move a
 * record between those rows and store elements, and ApplyRecord and FetchRecord move the same
 * record to and from per-channel data items. Per-mode groups use element channel × 2 + mode; the
 * others use element channel. Loaders read the store, correct values where needed and push them
 * into items, while defaults store factory records and rebuild the module copies. Three module
 * copies persist between calls: the group-205 records, the concentration table and the corrected
 * monitoring records.
 */
#include "app_settings_sensor.h"

#include <algorithm>
#include <array>
#include <span>

#include "app_channel_setup.h"
#include "app_confdata.h"
#include "app_data.h"
#include "app_settings_channel.h"
#include "app_settings_private.h"
#include "app_settings_services.h"
#include "app_topology.h"
#include "sensor_type.h"

namespace {

using settings::Field;
using settings::FieldRow;
using settings::kNoItem;

// Config-block item identifiers by value type and index. The tables pair each row's parameter with
// the item that shows its value, so CfgF(34) receives the measuring polarization of the O2 table.
constexpr DataItemId CfgF(std::uint16_t index) {
    return APP_DATA_ItemId(DD_BLOCK_CONFIG, DD_TYPE_FLOAT, index);
}
constexpr DataItemId CfgB(std::uint16_t index) {
    return APP_DATA_ItemId(DD_BLOCK_CONFIG, DD_TYPE_BYTE, index);
}
constexpr DataItemId CfgH(std::uint16_t index) {
    return APP_DATA_ItemId(DD_BLOCK_CONFIG, DD_TYPE_U16, index);
}
// Sensor-information items that receive loaded calibration values. InfoText addresses a string by
// table and string index instead of a numbered item.
constexpr DataItemId InfoF(std::uint16_t index) {
    return APP_DATA_ItemId(DD_BLOCK_SENSORINFO, DD_TYPE_FLOAT, index);
}
constexpr DataItemId InfoH(std::uint16_t index) {
    return APP_DATA_ItemId(DD_BLOCK_SENSORINFO, DD_TYPE_U16, index);
}
constexpr DataItemId InfoText(std::uint8_t table, std::uint8_t string) {
    return APP_DATA_StringId(DD_BLOCK_SENSORINFO, table, string);
}

// Parameters used outside the field tables. kParamPhBufferTable and kParamPhZero are the same
// parameters as the first and third rows of kPhRows, so LoadPhParams can rewrite or read one
// element of them directly.
constexpr std::uint16_t kParamPhBufferTable = 87;
constexpr std::uint16_t kParamPhZero = 89;
constexpr std::uint16_t kParam104 = 104;
constexpr std::uint16_t kParam110 = 110;
constexpr std::uint16_t kParam112 = 112;
constexpr std::uint16_t kParam123 = 123;
// Same parameter as the p136 row of kMonitorRows; LoadSensorMonitor reads it a second time to
// learn whether the store refused the value.
constexpr std::uint16_t kParamDliStress = 136;
constexpr std::uint16_t kParamConcName = 137;
constexpr std::uint16_t kParamConcTemperatures = 138;
constexpr std::uint16_t kParamConcPoints = 139;
constexpr std::uint16_t kParamConcValues = 140;
constexpr std::uint16_t kParam155 = 155;
constexpr std::uint16_t kParam205 = 205;
constexpr std::uint16_t kParam206 = 206;
constexpr std::uint16_t kParam207 = 207;
constexpr std::uint16_t kParam213 = 213;
constexpr std::uint16_t kParam214 = 214;
// Also the last two rows of kO2Rows; DefaultPolarization writes them directly at the analog
// element.
constexpr std::uint16_t kParamPolarizationMeasuring = 273;
constexpr std::uint16_t kParamPolarizationCalibration = 274;

constexpr std::uint8_t kPhBufferTablePna = 10;  // forced for pH/pNa, replaced by 1 for pH
constexpr std::uint8_t kPhBufferTableDefault = 1;
// The 123 row of kMonitorRows has no item, so GetMeasConfig and SetMeasConfig move it by hand
// between the float member and this 16-bit item.
constexpr DataItemId kItem123 = CfgH(23);
// Sensor-block float items for p213 and p214. LoadChannelParams writes them only for an analog
// channel, because these two members have no row in kGroup209Rows.
constexpr DataItemId kItemSensor213 = APP_DATA_ItemId(DD_BLOCK_SENSOR, DD_TYPE_FLOAT, 65);
constexpr DataItemId kItemSensor214 = APP_DATA_ItemId(DD_BLOCK_SENSOR, DD_TYPE_FLOAT, 66);
// SENSOR_TYPE_O2_HI takes kPolarizationType1 for measuring and the other amperometric dissolved-O2
// types take kPolarizationTypes23. The calibration value is the same for all of them.
constexpr float kPolarizationType1 = -675.0f;
constexpr float kPolarizationTypes23 = -500.0f;
constexpr float kPolarizationCalibration = -675.0f;
// Count of stored calibration records. The endpoint of DefaultCalData and the channel of
// LoadCalData must be below it, because the record index is the store element.
constexpr std::uint8_t kCalRecordsInStore = 2;
// Default table name; ConcTableDefaults copies it with CopyText, which keeps at most the name
// member's size minus one characters.
constexpr char kConcName[] = "%Conc.";

// ---- Field tables (record order) ---------------------------------------------------------------

constexpr FieldRow kPhRows[] = {
    Field<&PhParams::buffer_table>(87), Field<&PhParams::stability>(88),
    Field<&PhParams::zero_point>(89),   Field<&PhParams::p90>(90),
    Field<&PhParams::p91>(91),          Field<&PhParams::orp_stability>(128),
};

// Stored at element channel × 2 + mode. p213 and p214 have no row: SaveGroup209 and
// LoadChannelParams store them at element channel, and only for the analog mode.
constexpr FieldRow kGroup209Rows[] = {
    Field<&Group209Params::co2_buffer_table>(209, 0, CfgB(4)),
    Field<&Group209Params::co2_stability>(210, 0, CfgB(5)),
    Field<&Group209Params::p211>(211, 0, CfgF(9)),
    Field<&Group209Params::p212>(212, 0, CfgB(6)),
};

// The two polarization rows must stay last. kO2RowsNoPol is this table minus its final two rows,
// so moving them would make the no-polarization save drop other fields instead.
constexpr FieldRow kO2Rows[] = {
    Field<&O2Params::cal_pressure>(260, 0, CfgF(28)),
    Field<&O2Params::cal_pressure_unit>(261, 0, CfgB(19)),
    Field<&O2Params::process_pressure>(262, 0, CfgF(29)),
    Field<&O2Params::process_pressure_unit>(263, 0, CfgB(20)),
    Field<&O2Params::salinity>(264, 0, CfgF(30)),
    Field<&O2Params::humidity>(265, 0, CfgF(31)),
    Field<&O2Params::pressure_choice>(266, 0, CfgB(16)),
    Field<&O2Params::pressure_input>(267, 0, CfgB(18)),
    Field<&O2Params::input_low>(268, 0, CfgF(32)),
    Field<&O2Params::p269>(269, 0, CfgB(21)),
    Field<&O2Params::input_high>(270, 0, CfgF(33)),
    Field<&O2Params::p271>(271, 0, CfgB(22)),
    Field<&O2Params::stability>(272, 0, CfgB(17)),
    Field<&O2Params::polarization_measuring>(kParamPolarizationMeasuring, 0, CfgF(34)),
    Field<&O2Params::polarization_calibration>(kParamPolarizationCalibration, 0, CfgF(41)),
};
// ChannelSensorDefaults uses this span with kind 1, so a defaults pass leaves the stored
// polarization values of 273 and 274 as they were.
constexpr std::span<const FieldRow> kO2RowsNoPol{kO2Rows, std::size(kO2Rows) - 2};

// One element per channel, not per mode. With kind 1 and scope 1, ChannelSensorDefaults resets
// only 104, 110 and 112 of this table in the store.
constexpr FieldRow kOptO2Rows[] = {
    Field<&OptO2Params::cal_pressure>(101, 0, CfgF(46)),
    Field<&OptO2Params::cal_pressure_unit>(102, 0, CfgB(28)),
    Field<&OptO2Params::process_pressure>(103, 0, CfgF(47)),
    Field<&OptO2Params::process_pressure_unit>(kParam104, 0, CfgB(29)),
    Field<&OptO2Params::salinity>(105, 0, CfgF(48)),
    Field<&OptO2Params::humidity>(106, 0, CfgF(49)),
    Field<&OptO2Params::pressure_choice>(107, 0, CfgB(25)),
    Field<&OptO2Params::pressure_input>(108, 0, CfgB(27)),
    Field<&OptO2Params::input_low>(109, 0, CfgF(50)),
    Field<&OptO2Params::p110>(kParam110, 0, CfgB(30)),
    Field<&OptO2Params::input_high>(111, 0, CfgF(51)),
    Field<&OptO2Params::p112>(kParam112, 0, CfgB(31)),
    Field<&OptO2Params::stability>(113, 0, CfgB(26)),
    Field<&OptO2Params::p116>(116, 0, CfgB(32)),
    Field<&OptO2Params::p114>(114, 0, CfgB(33)),
    Field<&OptO2Params::p115>(115, 0, CfgF(53)),
    Field<&OptO2Params::process_cal_mode>(117, 0, CfgB(34)),
};

// Groups 92 and 124 are saved at element channel; group 287 uses channel × 2 + mode like the pH
// table.
constexpr FieldRow kGroup92Rows[] = {
    Field<&Group92Params::p92>(92, 0, CfgB(35)),
    Field<&Group92Params::p93>(93, 0, CfgB(36)),
    Field<&Group92Params::p94>(94, 0, CfgF(56)),
    Field<&Group92Params::p95>(95, 0, CfgF(57)),
};

constexpr FieldRow kGroup124Rows[] = {
    Field<&Group124Params::p124>(124, 0, CfgB(37)),
    Field<&Group124Params::p125>(125, 0, CfgB(38)),
    Field<&Group124Params::p126>(126, 0, CfgB(39)),
};

constexpr FieldRow kGroup287Rows[] = {
    Field<&Group287Params::p287>(287, 0, CfgB(24)),
    Field<&Group287Params::p288>(288, 0, CfgF(44)),
    Field<&Group287Params::p289>(289, 0, CfgF(45)),
};

// Monitoring: 142, 143, 230, 231, 282 and 283 (the fixed defaults) first, so that the rows that
// come from a sensor are the rest of the table.
using M = SensorMonitorRecord;
// Rows without an item (141, 216, 218-224 and 123) are stored and loaded, but ApplyRecord and
// FetchRecord skip them. Member 123 reaches its item through kItem123 instead.
constexpr FieldRow kMonitorRows[] = {
    Field<&M::p142>(142, 0, CfgH(3)),
    Field<&M::p143>(143, 0, CfgH(4)),
    Field<&M::p230>(230, 0, CfgH(10)),
    Field<&M::p231>(231, 0, CfgH(11)),
    Field<&M::p282>(282, 0, CfgH(15)),
    Field<&M::p283>(283, 0, CfgH(16)),
    Field<&M::p129>(129, 0, CfgH(0)),
    Field<&M::p130>(130, 0, CfgF(3)),
    Field<&M::p131>(131, 0, CfgH(1)),
    Field<&M::p132>(132, 0, CfgF(5)),
    Field<&M::p133>(133, 0, CfgH(2)),
    Field<&M::p134>(134, 0, CfgF(7)),
    Field<&M::p135>(135, 0, CfgF(8)),
    Field<&M::p136>(136, 0, CfgB(3)),
    Field<&M::p141>(141),
    Field<&M::p215>(215, 0, CfgH(6)),
    Field<&M::p216>(216),
    Field<&M::p217>(217, 0, CfgH(8)),
    Field<&M::p218>(218),
    Field<&M::p219>(219),
    Field<&M::p220>(220),
    Field<&M::p221>(221),
    Field<&M::p222>(222),
    Field<&M::p223>(223),
    Field<&M::p224>(224),
    Field<&M::p225>(225, 0, CfgH(9)),  // the item keeps the low 16 bits
    Field<&M::p226>(226, 0, CfgH(5)),
    Field<&M::p227>(227, 0, CfgF(22)),
    Field<&M::p228>(228, 0, CfgH(7)),
    Field<&M::p229>(229, 0, CfgF(24)),
    Field<&M::p275>(275, 0, CfgH(12)),
    Field<&M::p276>(276, 0, CfgF(35)),
    Field<&M::p277>(277, 0, CfgH(13)),
    Field<&M::p278>(278, 0, CfgF(37)),
    Field<&M::p279>(279, 0, CfgH(14)),
    Field<&M::p280>(280, 0, CfgF(39)),
    Field<&M::p281>(281, 0, CfgF(40)),
    Field<&M::p284>(284, 0, CfgB(23)),
    Field<&M::p285>(285, 0, CfgF(42)),
    Field<&M::p286>(286, 0, CfgF(43)),
    Field<&M::p290>(290, 0, CfgH(17)),
    Field<&M::p291>(291, 0, CfgH(18)),
    Field<&M::p292>(292, 0, CfgH(19)),
    Field<&M::p96>(96, 0, CfgH(24)),
    Field<&M::p97>(97, 0, CfgH(25)),
    Field<&M::p98>(98, 0, CfgH(26)),
    Field<&M::p99>(99, 0, CfgF(58)),
    Field<&M::p100>(100, 0, CfgF(59)),
    Field<&M::p118>(118, 0, CfgH(20)),
    Field<&M::p119>(119, 0, CfgH(21)),
    Field<&M::p120>(120, 0, CfgF(54)),
    Field<&M::p121>(121, 0, CfgF(55)),
    Field<&M::p122>(122, 0, CfgH(22)),
    Field<&M::p123>(kParam123),
    Field<&M::p127>(127, 0, CfgH(27)),
};
// Must equal the number of fixed-default rows at the head of kMonitorRows. The from-sensor span
// starts right after them, so adding a fixed row means raising this count.
constexpr std::size_t kMonitorFixedRows = 6;
constexpr std::span<const FieldRow> kMonitorFromSensorRows{
    kMonitorRows + kMonitorFixedRows, std::size(kMonitorRows) - kMonitorFixedRows};

// ---- Stored calibration data
// ---------------------------------------------------------------------

// One value of a calibration record: its parameter, factory value and sensor-information item.
// Byte-string parameters take the date text "----" and a string item.
struct CalDataRow {
    std::uint16_t param;
    // The factory value WriteCalDefaults stores for a numeric parameter; a text parameter ignores
    // it.
    float value;
    // kNoItem: the value is stored and loaded but shown in no item.
    DataItemId item;
};

// Loaded for every channel that has a stored record, and defaulted for every endpoint, whatever
// the sensor type.
constexpr CalDataRow kCalCommon[] = {
    {173, 0.0f, InfoText(0, 0)}, {174, 1.0f, InfoF(1)},       {175, 0.0f, InfoF(2)},
    {176, 0.0f, InfoF(3)},       {177, 50.0f, InfoF(4)},      {178, 0.0f, InfoH(2)},
    {179, 0.0f, InfoH(3)},       {180, 0.0f, InfoText(0, 1)}, {181, 1.0f, InfoF(5)},
    {182, 0.0f, InfoF(6)},       {183, 0.0f, InfoF(7)},       {184, 50.0f, InfoF(8)},
    {185, 0.0f, InfoH(4)},       {186, 0.0f, InfoH(5)},
};
// The pH record. Its 155 row feeds InfoF(60), the same item that LoadCalData fills from 155 for a
// CO2 sensor.
constexpr CalDataRow kCalPh[] = {
    {146, 0.0f, InfoText(1, 0)}, {147, -59.16f, InfoF(49)}, {148, 0.0f, InfoF(51)},
    {149, 4.0f, InfoF(42)},      {150, 7.0f, InfoF(45)},    {151, 0.0f, InfoH(0)},
    {152, 0.0f, InfoH(1)},       {153, 0.0f, InfoF(48)},    {154, 0.0f, InfoF(0)},
    {155, 100.0f, InfoF(60)},    {156, 80.0f, InfoF(61)},   {201, 19.0f, InfoH(6)},
    {202, 21.0f, InfoH(7)},
};
// Uses the same items as the pH record for slope, zero, both buffers and the two 16-bit values.
// LoadCalData loads only the set whose type matches, so these items show one record's values at a
// time.
constexpr CalDataRow kCalCo2[] = {
    {157, 0.0f, InfoText(1, 0)}, {158, -59.16f, InfoF(49)}, {159, 0.0f, InfoF(51)},
    {160, 4.0f, InfoF(42)},      {161, 7.0f, InfoF(45)},    {162, 0.0f, InfoH(0)},
    {163, 0.0f, InfoH(1)},       {203, 19.0f, InfoH(8)},    {204, 21.0f, InfoH(9)},
};
// The amperometric records: date text, slope, zero, two spare floats, two 16-bit values.
constexpr std::array<CalDataRow, 7> AmpRows(std::uint16_t first, float slope) {
    // Builds seven rows with consecutive parameters starting at first; only the row with k == 1
    // takes slope and the rest take 0.0. For example, AmpRows(232, -70.0f) gives parameters
    // 232-238, where 233 holds -70.0 shown in InfoF(39), and 235 and 236 have no item.
    constexpr DataItemId kItems[] = {InfoText(4, 1), InfoF(39), InfoF(38), kNoItem,
                                     kNoItem,        InfoH(0),  InfoH(1)};
    std::array<CalDataRow, 7> rows{};
    for (std::uint16_t k = 0; k < rows.size(); ++k) {
        rows[k] = {static_cast<std::uint16_t>(first + k), k == 1 ? slope : 0.0f, kItems[k]};
    }
    return rows;
}
// Three amperometric O2 records at 232, 239 and 246. Each is seven parameters wide, so their
// ranges follow one another without overlap.
constexpr auto kCalO2Hi = AmpRows(232, -70.0f);
constexpr auto kCalO2Lo = AmpRows(239, -350.0f);
constexpr auto kCalO2Trace = AmpRows(246, -4000.0f);
// The two conductivity records differ only in their parameters (187-193 and 194-200); both show in
// the same items.
constexpr CalDataRow kCalCond7[] = {
    {187, 0.0f, InfoText(3, 0)}, {188, 0.1f, InfoF(39)},     {189, 0.0f, InfoF(38)},
    {190, 1413.0f, InfoF(40)},   {191, 12880.0f, InfoF(43)}, {192, 0.0f, InfoH(0)},
    {193, 0.0f, InfoH(1)},
};
constexpr CalDataRow kCalCond8[] = {
    {194, 0.0f, InfoText(3, 0)}, {195, 0.1f, InfoF(39)},     {196, 0.0f, InfoF(38)},
    {197, 1413.0f, InfoF(40)},   {198, 12880.0f, InfoF(43)}, {199, 0.0f, InfoH(0)},
    {200, 0.0f, InfoH(1)},
};
// 256 and 257 are stored with factory value 0.0 but have no item.
constexpr CalDataRow kCalO3[] = {
    {253, 0.0f, InfoText(5, 0)}, {254, -0.1f, InfoF(39)}, {255, 0.0f, InfoF(38)},
    {256, 0.0f, kNoItem},        {257, 0.0f, kNoItem},    {258, 0.0f, InfoH(0)},
    {259, 0.0f, InfoH(1)},
};

// The calibration record of each analog sensor type that keeps one.
struct CalDataSet {
    // Compared with the channel's analog sensor type by LoadCalData. A type with no entry loads
    // only kCalCommon.
    std::uint8_t sensor_type;
    std::span<const CalDataRow> rows;
};
// DefaultCalData writes every set whatever sensor is fitted. LoadCalData scans the whole array, so
// a type listed twice would load both sets.
constexpr CalDataSet kCalDataSets[] = {
    {.sensor_type = 0, .rows = kCalPh},      {.sensor_type = 16, .rows = kCalCo2},
    {.sensor_type = 1, .rows = kCalO2Hi},    {.sensor_type = 2, .rows = kCalO2Lo},
    {.sensor_type = 3, .rows = kCalO2Trace}, {.sensor_type = 7, .rows = kCalCond7},
    {.sensor_type = 8, .rows = kCalCond8},   {.sensor_type = 13, .rows = kCalO3},
};

// ---- Defaults ----------------------------------------------------------------------------------

constexpr PhParams kPhDefaults = {.buffer_table = 1,
                                  .stability = 2,
                                  .zero_point = 7.0f,
                                  .p90 = 0.0f,
                                  .p91 = 25.0f,
                                  .orp_stability = 0};
// p213 and p214 reach the store only when ChannelSensorDefaults passes the analog mode; the
// digital pass stores the table rows alone.
constexpr Group209Params kGroup209Defaults = {.co2_buffer_table = 1,
                                              .co2_stability = 2,
                                              .p211 = 1000.0f,
                                              .p212 = 0,
                                              .p213 = 28.0f,
                                              .p214 = 0.05f};
// The 0.0 polarization is stored only by a kind other than 1. SensorDefaults then replaces it for
// analog amperometric dissolved-O2 channels through DefaultPolarization.
constexpr O2Params kO2Defaults = {.cal_pressure = 1013.0f,
                                  .cal_pressure_unit = 0,
                                  .process_pressure = 1013.0f,
                                  .process_pressure_unit = 0,
                                  .salinity = 0.0f,
                                  .humidity = 0.5f,
                                  .pressure_choice = 1,
                                  .pressure_input = 0,
                                  .input_low = 0.0f,
                                  .p269 = 0,
                                  .input_high = 2000.0f,
                                  .p271 = 0,
                                  .stability = 1,
                                  .polarization_measuring = 0.0f,
                                  .polarization_calibration = 0.0f};
// Saved to the store. With kind 1, scope 1 and a connected digital optical O2 sensor, it is
// instead applied only to that channel's items.
constexpr OptO2Params kOptO2Defaults = {.cal_pressure = 1013.0f,
                                        .cal_pressure_unit = 0,
                                        .process_pressure = 1013.0f,
                                        .process_pressure_unit = 0,
                                        .salinity = 0.0f,
                                        .humidity = 0.5f,
                                        .pressure_choice = 1,
                                        .pressure_input = 0,
                                        .input_low = 0.0f,
                                        .p110 = 0,
                                        .input_high = 2000.0f,
                                        .p112 = 0,
                                        .stability = 1,
                                        .p116 = 1,
                                        .p114 = 0,
                                        .p115 = 40.0f,
                                        .process_cal_mode = 0};
constexpr Group92Params kGroup92Defaults = {.p92 = 1, .p93 = 0, .p94 = 1.4202f, .p95 = 2485.0f};
constexpr Group124Params kGroup124Defaults = {.p124 = 3, .p125 = 3, .p126 = 3};
constexpr Group287Params kGroup287Defaults = {.p287 = 1, .p288 = 350.0f, .p289 = 350.0f};
// Every point of group 205 takes the byte default in p205 and the float default in both p206 and
// p207.
constexpr std::uint8_t kGroup205ByteDefault = 1;
constexpr float kGroup205FloatDefault = 2.0f;

// Filled by LoadChannelParams and handed out by APP_SETTINGS_GetGroup205; no data items are
// written from it.
Group205Params g_group205[APP_SETTINGS_CHANNELS];
// Filled by LoadConcTable and replaced by ConcTableDefaults before it saves.
ConcCurveTable g_conc_table;
// The corrected monitoring records as LoadSensorMonitor leaves them, one per channel.
SensorMonitorRecord g_monitor_saved[APP_SETTINGS_CHANNELS];

// The monitoring corrections: cycles, ACT initial values, temperatures.
constexpr std::uint8_t kDliStressMax = 2;
constexpr std::uint8_t kDliStressCorrected = 1;
// A cycle count above 254 becomes 100, except p122, which becomes 0. The ACT and TTM limits
// likewise reset the field to 0.
constexpr std::uint16_t kCyclesMax = 254;
constexpr std::uint16_t kCyclesCorrected = 100;
constexpr float kOptO2ActMax = 170.0f;
constexpr std::uint16_t kCo2HiActMax = 175;
constexpr std::uint16_t kTdlTtmMax = 1825;
// The CIP and SIP windows are closed ranges compared in double. The upper bounds sit just above
// 100 and 130, so a float holding exactly 100.0 or 130.0 is kept.
constexpr double kCipLow = 30.0;
constexpr double kCipHigh = 100.001;
constexpr float kCipCorrected = 55.0f;
constexpr double kSipLow = 90.0;
constexpr double kSipHigh = 130.001;
constexpr float kSipCorrected = 115.0f;

// Helpers defined at the end of the file.
std::uint8_t ChannelCount();
std::uint8_t ModeOf(std::uint8_t channel);
std::uint8_t ConnectedDigitalType(std::uint8_t channel, std::uint8_t type);
std::uint8_t ChannelSensorDefaults(std::uint8_t channel, std::uint8_t kind, std::uint8_t scope);
std::uint8_t LoadChannelParams(std::uint8_t channel);
std::uint8_t WriteCalDefaults(std::span<const CalDataRow> rows, std::uint8_t endpoint);
std::uint8_t LoadCalRows(std::span<const CalDataRow> rows, std::uint8_t channel);

}  // namespace

// ---- Records -----------------------------------------------------------------------------------

Group205Params* APP_SETTINGS_GetGroup205(std::uint8_t channel) {
    // nullptr for a channel at or beyond APP_SETTINGS_CHANNELS. The record returned is the module
    // copy that LoadChannelParams fills.
    return channel < APP_SETTINGS_CHANNELS ? &g_group205[channel] : nullptr;
}

ConcCurveTable* APP_SETTINGS_GetConcTable() {
    // Always the module table; it holds stored values once LoadConcTable or ConcTableDefaults has
    // run.
    return &g_conc_table;
}

SensorMonitorRecord* APP_SETTINGS_GetSensorMonitorSaved(std::uint8_t channel) {
    return channel < APP_SETTINGS_CHANNELS ? &g_monitor_saved[channel] : nullptr;
}

void APP_SETTINGS_CorrectSensorMonitor(SensorMonitorRecord* record) {
    if (record == nullptr) {
        return;
    }
    // Replaces a field above max with corrected and keeps a value at the limit: p118 = 254 stays,
    // while 255 becomes 100.
    const auto cap = [](auto& field, auto max, auto corrected) {
        if (field > max) {
            field = corrected;
        }
    };
    // Written so that a NaN fails the test and is replaced.
    const auto keep_within = [](float& field, double low, double high, float corrected) {
        if (!(field >= low && field <= high)) {
            field = corrected;
        }
    };
    // The level is capped at 2 and corrected to 1. LoadSensorMonitor sets 3 when the store's read
    // failed, so that this line replaces it.
    cap(record->p136, kDliStressMax, kDliStressCorrected);
    cap(record->p118, kCyclesMax, kCyclesCorrected);
    cap(record->p119, kCyclesMax, kCyclesCorrected);
    cap(record->p122, kCyclesMax, std::uint16_t{0});
    // p123 outside 0 to 170 becomes 0.0. p120 = 25.0 is below the CIP window and becomes 55.0, and
    // p121 = 140.0 is above the SIP window and becomes 115.0.
    keep_within(record->p123, 0.0, kOptO2ActMax, 0.0f);
    keep_within(record->p120, kCipLow, kCipHigh, kCipCorrected);
    keep_within(record->p121, kSipLow, kSipHigh, kSipCorrected);
    cap(record->p97, kCyclesMax, kCyclesCorrected);
    cap(record->p98, kCyclesMax, kCyclesCorrected);
    cap(record->p96, kCo2HiActMax, std::uint16_t{0});
    keep_within(record->p99, kCipLow, kCipHigh, kCipCorrected);
    keep_within(record->p100, kSipLow, kSipHigh, kSipCorrected);
    cap(record->p127, kTdlTtmMax, std::uint16_t{0});
}

// ---- Savers ------------------------------------------------------------------------------------

std::uint8_t APP_SETTINGS_SavePhParams(const PhParams* record, std::uint8_t channel,
                                       std::uint8_t mode) {
    // Per-mode records keep two elements per channel under each parameter, so channel 3 in mode 1
    // uses element 7. A null record, an out-of-range channel or a mode above 1 returns 0 with
    // nothing stored.
    if (record == nullptr || channel >= APP_SETTINGS_CHANNELS || mode > 1) {
        return 0;
    }
    return settings::SaveRecord(record, kPhRows, channel * 2u + mode);
}

std::uint8_t APP_SETTINGS_SaveGroup209(const Group209Params* record, std::uint8_t channel,
                                       std::uint8_t mode) {
    if (record == nullptr || channel >= APP_SETTINGS_CHANNELS || mode > 1) {
        return 0;
    }
    // p213 and p214 follow the rows at element channel and only for the analog mode, so a digital
    // save leaves them as they were.
    std::uint8_t result = settings::SaveRecord(record, kGroup209Rows, channel * 2u + mode);
    if (mode == APP_SETTINGS_MODE_ANALOG) {
        result &= settings::Set(kParam213, channel, record->p213);
        result &= settings::Set(kParam214, channel, record->p214);
    }
    return result;
}

std::uint8_t APP_SETTINGS_SaveO2Params(const O2Params* record, std::uint8_t channel,
                                       std::uint8_t mode) {
    if (record == nullptr || channel >= APP_SETTINGS_CHANNELS || mode > 1) {
        return 0;
    }
    return settings::SaveRecord(record, kO2Rows, channel * 2u + mode);
}

std::uint8_t APP_SETTINGS_SaveO2ParamsNoPol(const O2Params* record, std::uint8_t channel,
                                            std::uint8_t mode) {
    if (record == nullptr || channel >= APP_SETTINGS_CHANNELS || mode > 1) {
        return 0;
    }
    // Stores every O2 field except the two polarization parameters.
    return settings::SaveRecord(record, kO2RowsNoPol, channel * 2u + mode);
}

std::uint8_t APP_SETTINGS_SaveOptO2Params(const OptO2Params* record, std::uint8_t channel) {
    if (record == nullptr || channel >= APP_SETTINGS_CHANNELS) {
        return 0;
    }
    // The element is the channel itself, because optical O2 keeps one record per channel rather
    // than one per mode.
    return settings::SaveRecord(record, kOptO2Rows, channel);
}

std::uint8_t APP_SETTINGS_SaveGroup92(const Group92Params* record, std::uint8_t channel) {
    if (record == nullptr || channel >= APP_SETTINGS_CHANNELS) {
        return 0;
    }
    return settings::SaveRecord(record, kGroup92Rows, channel);
}

std::uint8_t APP_SETTINGS_SaveGroup124(const Group124Params* record, std::uint8_t channel) {
    if (record == nullptr || channel >= APP_SETTINGS_CHANNELS) {
        return 0;
    }
    return settings::SaveRecord(record, kGroup124Rows, channel);
}

std::uint8_t APP_SETTINGS_SaveGroup287(const Group287Params* record, std::uint8_t channel,
                                       std::uint8_t mode) {
    if (record == nullptr || channel >= APP_SETTINGS_CHANNELS || mode > 1) {
        return 0;
    }
    return settings::SaveRecord(record, kGroup287Rows, channel * 2u + mode);
}

std::uint8_t APP_SETTINGS_SaveGroup205(const Group205Params* record, std::uint8_t channel) {
    if (record == nullptr || channel >= APP_SETTINGS_CHANNELS) {
        return 0;
    }
    std::uint8_t result = 1;
    // Each point writes three parameters. With P points per channel, point 1 of channel 2 is
    // element 2P + 1.
    for (std::uint8_t point = 0; point < APP_SETTINGS_GROUP205_POINTS; ++point) {
        const std::uint32_t element = channel * APP_SETTINGS_GROUP205_POINTS + point;
        result &= settings::Set(kParam205, element, record->p205[point]);
        result &= settings::Set(kParam206, element, record->p206[point]);
        result &= settings::Set(kParam207, element, record->p207[point]);
    }
    return result;
}

std::uint8_t APP_SETTINGS_SaveSensorMonitor(const SensorMonitorRecord* record,
                                            std::uint8_t channel) {
    if (record == nullptr || channel >= APP_SETTINGS_CHANNELS) {
        return 0;
    }
    // All rows, including the six fixed-default ones.
    return settings::SaveRecord(record, kMonitorRows, channel);
}

std::uint8_t APP_SETTINGS_SaveSensorMonitorFromSensor(const SensorMonitorRecord* record,
                                                      std::uint8_t channel) {
    if (record == nullptr || channel >= APP_SETTINGS_CHANNELS) {
        return 0;
    }
    // Only the rows after the first six, so the stored fixed-default intervals keep their values.
    return settings::SaveRecord(record, kMonitorFromSensorRows, channel);
}

std::uint8_t APP_SETTINGS_SaveGroup138(const ConcCurveTable* record) {
    if (record == nullptr) {
        return 0;
    }
    // One byte longer than the name and zeroed, so a name that fills its member still reaches
    // SetText terminated.
    char name[sizeof record->name + 1] = {};
    std::copy(std::begin(record->name), std::end(record->name), name);
    // The counts, the name and every value element are written even after a refusal; the AND only
    // reports that one of them failed.
    std::uint8_t result = settings::Set(kParamConcTemperatures, APP_CONFDATA_ELEMENT_SINGLE,
                                        record->temperature_points);
    result &=
        settings::Set(kParamConcPoints, APP_CONFDATA_ELEMENT_SINGLE, record->concentration_points);
    result &= settings::SetText(kParamConcName, APP_CONFDATA_ELEMENT_SINGLE, name);
    for (std::uint8_t i = 0; i < APP_SETTINGS_CONC_VALUES; ++i) {
        result &= settings::Set(kParamConcValues, i, record->values[i]);
    }
    return result;
}

// ---- Defaults -----------------------------------------------------------------------------------

std::uint8_t APP_SETTINGS_SensorDefaults(std::uint8_t kind, std::uint8_t scope) {
    // Sensor defaults for every channel come first, and polarization must follow. SaveO2Params
    // with a kind other than 1 stores the record's 0.0 polarization, which DefaultPolarization
    // then replaces. The display-mode defaults close the pass.
    std::uint8_t result = 1;
    for (std::uint8_t channel = 0; channel < ChannelCount(); ++channel) {
        result &= ChannelSensorDefaults(channel, kind, scope);
    }
    for (std::uint8_t channel = 0; channel < ChannelCount(); ++channel) {
        result &= APP_SETTINGS_DefaultPolarization(channel);
    }
    result &= APP_SETTINGS_DisplayModeDefaults();
    return result;
}

std::uint8_t APP_SETTINGS_DefaultPolarization(std::uint8_t channel) {
    ChannelConfig config{};
    // Returns 1, not 0, for a channel it does not apply to (no config, digital mode, or not an
    // amperometric dissolved-O2 type), so the AND in SensorDefaults is not lowered.
    if (APP_CHANNEL_GetConfig(channel, &config) == 0 ||
        config.sensor_mode != APP_SETTINGS_MODE_ANALOG ||
        !IsAmperometricO2Dissolved(config.sensor_type_analog)) {
        return 1;
    }
    // O2_HI takes -675.0 for measuring and the other types take -500.0; calibration is -675.0 in
    // both cases.
    const float measuring =
        config.sensor_type_analog == SENSOR_TYPE_O2_HI ? kPolarizationType1 : kPolarizationTypes23;
    const std::uint32_t element = channel * 2u + APP_SETTINGS_MODE_ANALOG;
    std::uint8_t result = settings::Set(kParamPolarizationMeasuring, element, measuring);
    result &= settings::Set(kParamPolarizationCalibration, element, kPolarizationCalibration);
    // CfgF(34) and CfgF(41) are the items of the polarization rows in kO2Rows, so the shown values
    // match the store without a reload. The results of these item writes are not part of the
    // return.
    settings::SetItem(CfgF(34), channel, measuring);
    settings::SetItem(CfgF(41), channel, kPolarizationCalibration);
    return result;
}

std::uint8_t APP_SETTINGS_MonitorDefaults(std::uint8_t kind) {
    std::uint8_t result = 1;
    const AppSettingsServices& services = APP_SETTINGS_GetServices();
    for (std::uint8_t channel = 0; channel < ChannelCount(); ++channel) {
        SensorMonitorRecord record{};
        // These intervals are set before monitor_from_sensor, which runs only for kind 1, with
        // both services present and the channel connected. Otherwise the record stays zero apart
        // from these six fields.
        record.p142 = record.p143 = APP_SETTINGS_MONITOR_INTERVAL_DEFAULT;
        record.p230 = record.p231 = APP_SETTINGS_MONITOR_INTERVAL_DEFAULT;
        record.p282 = record.p283 = APP_SETTINGS_MONITOR_INTERVAL_DEFAULT;
        if (kind == 1 && services.monitor_from_sensor != nullptr &&
            services.is_connected != nullptr && services.is_connected(channel) != 0) {
            services.monitor_from_sensor(channel, &record);
        }
        // The from-sensor rows are saved first and then every row, so the store ends up holding
        // the whole record, intervals included.
        result &= APP_SETTINGS_SaveSensorMonitorFromSensor(&record, channel);
        result &= APP_SETTINGS_SaveSensorMonitor(&record, channel);
    }
    return result;
}

std::uint8_t APP_SETTINGS_ConcTableDefaults() {
    // Two temperature points and two concentration points, with the values zero-initialized. The
    // module copy is replaced before the save, so it holds the defaults even when the store
    // refuses them.
    ConcCurveTable table{.temperature_points = 2, .concentration_points = 2};
    settings::CopyText(table.name, sizeof table.name, kConcName);
    g_conc_table = table;
    return APP_SETTINGS_SaveGroup138(&table);
}

std::uint8_t APP_SETTINGS_DefaultCalData(std::uint8_t endpoint) {
    // The endpoint is the store element of a calibration record, so only 0 and 1 are accepted.
    if (endpoint >= kCalRecordsInStore) {
        return 0;
    }
    // Every set is written whatever sensor is fitted, so each endpoint holds the factory values of
    // all types.
    std::uint8_t result = WriteCalDefaults(kCalCommon, endpoint);
    for (const CalDataSet& set : kCalDataSets) {
        result &= WriteCalDefaults(set.rows, endpoint);
    }
    return result;
}

// ---- Loaders ------------------------------------------------------------------------------------

std::uint8_t APP_SETTINGS_LoadPhParams(std::uint8_t channel) {
    if (channel >= APP_SETTINGS_CHANNELS) {
        return 0;
    }
    // The channel's current mode selects the element. Mode and configured type decide which buffer
    // table is kept and which items are written.
    const std::uint8_t mode = ModeOf(channel);
    const std::uint8_t type = APP_CHANNEL_GetConfiguredType(channel);
    const std::uint32_t element = channel * 2u + mode;
    PhParams record{};
    const std::uint8_t result = settings::LoadRecord(&record, kPhRows, element);
    // A pH/pNa sensor always takes table 10, and a pH/ORP sensor found with table 10 falls back to
    // table 1. Stored 3 with pH/pNa becomes 10 and is written back; stored 3 with pH/ORP stays 3.
    std::uint8_t buffer_table = record.buffer_table;
    if (type == SENSOR_TYPE_PH_PNA) {
        buffer_table = kPhBufferTablePna;
    } else if (type == SENSOR_TYPE_PH_ORP && buffer_table == kPhBufferTablePna) {
        buffer_table = kPhBufferTableDefault;
    }
    // Only a changed table is written back and flags the settings dirty; the write's result does
    // not enter the return value.
    if (buffer_table != record.buffer_table) {
        record.buffer_table = buffer_table;
        settings::Set(kParamPhBufferTable, element, buffer_table);
        APP_CONFDATA_SetSettingsDirty(1);
    }
    settings::SetItem(CfgB(1), channel, record.buffer_table);
    settings::SetItem(CfgB(2), channel, record.stability);
    // ORP stability reaches its item only for a digital pH/ORP channel, and the zero point only in
    // the analog mode. The remaining fields go to their items in both modes.
    if (mode == APP_SETTINGS_MODE_DIGITAL && type == SENSOR_TYPE_PH_ORP) {
        settings::SetItem(CfgB(7), channel, record.orp_stability);
    }
    if (mode == APP_SETTINGS_MODE_ANALOG) {
        settings::SetItem(CfgF(0), channel, record.zero_point);
    }
    settings::SetItem(CfgF(1), channel, record.p90);
    settings::SetItem(CfgF(2), channel, record.p91);
    return result;
}

std::uint8_t APP_SETTINGS_LoadSensorParams() {
    std::uint8_t result = 1;
    const AppSettingsServices& services = APP_SETTINGS_GetServices();
    // For each channel: parameters, then the calibration record, then the optional amp-delta
    // service, which is called after both loads have written their items.
    for (std::uint8_t channel = 0; channel < ChannelCount(); ++channel) {
        result &= LoadChannelParams(channel);
        result &= APP_SETTINGS_LoadCalData(channel);
        if (services.update_amp_delta != nullptr) {
            services.update_amp_delta(channel);
        }
    }
    return result;
}

std::uint8_t APP_SETTINGS_LoadCalData(std::uint8_t channel) {
    ChannelConfig config{};
    // Only channels below kCalRecordsInStore have a record, stored at element channel. Any other
    // channel, or one whose config cannot be read, returns 0 with nothing loaded.
    if (channel >= kCalRecordsInStore || APP_CHANNEL_GetConfig(channel, &config) == 0) {
        return 0;
    }
    // kCalCommon is loaded for every sensor type; the matching set adds the rows of the channel's
    // analog sensor type.
    std::uint8_t result = LoadCalRows(kCalCommon, channel);
    for (const CalDataSet& set : kCalDataSets) {
        if (set.sensor_type == config.sensor_type_analog) {
            result &= LoadCalRows(set.rows, channel);
        }
    }
    // The pH zero point of the analog mode completes the pH and CO2 records.
    float zero_point = 0.0f;
    const std::uint32_t analog_element = channel * 2u + APP_SETTINGS_MODE_ANALOG;
    // For pH/ORP, the analog pH zero goes to InfoF(52). For CO2, 155 goes to InfoF(60) and the
    // zero to InfoF(56). Other types load no zero point here.
    if (config.sensor_type_analog == SENSOR_TYPE_PH_ORP) {
        result &= settings::Get(kParamPhZero, analog_element, &zero_point);
        settings::SetItem(InfoF(52), channel, zero_point);
    } else if (config.sensor_type_analog == SENSOR_TYPE_CO2) {
        float p155 = 0.0f;
        result &= settings::Get(kParam155, channel, &p155);
        result &= settings::Get(kParamPhZero, analog_element, &zero_point);
        settings::SetItem(InfoF(60), channel, p155);
        settings::SetItem(InfoF(56), channel, zero_point);
    }
    return result;
}

std::uint8_t APP_SETTINGS_LoadSensorMonitor() {
    std::uint8_t result = 1;
    for (std::uint8_t channel = 0; channel < ChannelCount(); ++channel) {
        // Cleared so that every field starts from zero before the rows fill it.
        SensorMonitorRecord& record = g_monitor_saved[channel];
        record = SensorMonitorRecord{};
        result &= settings::LoadRecord(&record, kMonitorRows, channel);
        // The store hands back the bound 2 for a stored level above it; the correction wants
        // the stored value's side.
        std::uint8_t level = 0;
        // A refused read, where 0 arrives, takes the same path. For example, a stored 5 reads back
        // as 2 with result 0, so p136 becomes 3 and the correction turns it into 1; left at 2 it
        // would have passed the cap.
        if (settings::Get(kParamDliStress, channel, &level) == 0) {
            record.p136 = kDliStressMax + 1;
        }
        // Corrected values reach the items through SetMeasConfig. The store keeps the values as
        // read until the record is saved.
        APP_SETTINGS_CorrectSensorMonitor(&record);
        APP_SETTINGS_SetMeasConfig(&record, channel);
    }
    return result;
}

std::uint8_t APP_SETTINGS_LoadConcTable() {
    ConcCurveTable& table = g_conc_table;
    // Reads straight into the module table. A refused element keeps whatever the read handed back,
    // and only the result reports it.
    std::uint8_t result = settings::GetText(kParamConcName, APP_CONFDATA_ELEMENT_SINGLE, table.name,
                                            sizeof table.name);
    result &= settings::Get(kParamConcTemperatures, APP_CONFDATA_ELEMENT_SINGLE,
                            &table.temperature_points);
    result &=
        settings::Get(kParamConcPoints, APP_CONFDATA_ELEMENT_SINGLE, &table.concentration_points);
    for (std::uint8_t i = 0; i < APP_SETTINGS_CONC_VALUES; ++i) {
        result &= settings::Get(kParamConcValues, i, &table.values[i]);
    }
    return result;
}

// ---- Edit records -------------------------------------------------------------------------------

void APP_SETTINGS_GetMeasConfig(SensorMonitorRecord* record, std::uint8_t channel) {
    if (record == nullptr || channel >= APP_SETTINGS_CHANNELS) {
        return;
    }
    // Every row with an item is fetched. 123 has no item of its own and is read from its 16-bit
    // item as a float.
    settings::FetchRecord(record, kMonitorRows, channel);
    record->p123 = static_cast<float>(settings::GetItem(kItem123, channel));
}

void APP_SETTINGS_SetMeasConfig(const SensorMonitorRecord* record, std::uint8_t channel) {
    if (record == nullptr || channel >= APP_SETTINGS_CHANNELS) {
        return;
    }
    settings::ApplyRecord(record, kMonitorRows, channel);
    // The record keeps 123 as a float; the item is its nearest whole value.
    const float rounded = record->p123 + 0.5f;
    settings::SetItem(kItem123, channel, rounded > 0.0f ? rounded : 0.0f);
    const AppSettingsServices& services = APP_SETTINGS_GetServices();
    // The optional copy service is called only after every item has been written.
    if (services.copy_sensor_values != nullptr) {
        services.copy_sensor_values(channel);
    }
}

void APP_SETTINGS_GetO2CalConfig(O2Params* record, std::uint8_t channel) {
    // These getters and setters touch only data items, never the store; a null record or an
    // out-of-range channel does nothing.
    if (record != nullptr && channel < APP_SETTINGS_CHANNELS) {
        settings::FetchRecord(record, kO2Rows, channel);
    }
}

void APP_SETTINGS_SetO2CalConfig(const O2Params* record, std::uint8_t channel) {
    if (record != nullptr && channel < APP_SETTINGS_CHANNELS) {
        settings::ApplyRecord(record, kO2Rows, channel);
    }
}

void APP_SETTINGS_GetOptO2CalConfig(OptO2Params* record, std::uint8_t channel) {
    if (record != nullptr && channel < APP_SETTINGS_CHANNELS) {
        settings::FetchRecord(record, kOptO2Rows, channel);
    }
}

void APP_SETTINGS_SetOptO2CalConfig(const OptO2Params* record, std::uint8_t channel) {
    if (record != nullptr && channel < APP_SETTINGS_CHANNELS) {
        settings::ApplyRecord(record, kOptO2Rows, channel);
    }
}

namespace {

std::uint8_t ChannelCount() {
    // Capped at APP_SETTINGS_CHANNELS, so loops that index the per-channel arrays stay within
    // them.
    const std::uint8_t count = APP_CHANNEL_GetCounts().ChannelCount;
    return count < APP_SETTINGS_CHANNELS ? count : APP_SETTINGS_CHANNELS;
}

std::uint8_t ModeOf(std::uint8_t channel) {
    // The element offset of per-mode groups: element = channel × 2 + ModeOf(channel).
    return APP_CHANNEL_IsDigital(channel) != 0 ? APP_SETTINGS_MODE_DIGITAL
                                               : APP_SETTINGS_MODE_ANALOG;
}

// 1 when channel is a digital channel of type with its sensor connected.
std::uint8_t ConnectedDigitalType(std::uint8_t channel, std::uint8_t type) {
    const AppSettingsServices& services = APP_SETTINGS_GetServices();
    // All four conditions must hold: the channel is digital, its configured type equals type, the
    // connection service exists, and that service reports the channel connected.
    return APP_CHANNEL_IsDigital(channel) != 0 && APP_CHANNEL_GetConfiguredType(channel) == type &&
                   services.is_connected != nullptr && services.is_connected(channel) != 0
               ? 1
               : 0;
}

std::uint8_t ChannelSensorDefaults(std::uint8_t channel, std::uint8_t kind, std::uint8_t scope) {
    std::uint8_t result = 1;
    // Both modes of the per-mode groups get defaults, whatever mode the channel is in now.
    for (std::uint8_t mode = 0; mode <= APP_SETTINGS_MODE_DIGITAL; ++mode) {
        result &= APP_SETTINGS_SavePhParams(&kPhDefaults, channel, mode);
        result &= APP_SETTINGS_SaveGroup209(&kGroup209Defaults, channel, mode);
        // Kind 1 keeps the stored polarization; any other kind stores the record's 0.0.
        result &= kind == 1 ? APP_SETTINGS_SaveO2ParamsNoPol(&kO2Defaults, channel, mode)
                            : APP_SETTINGS_SaveO2Params(&kO2Defaults, channel, mode);
        result &= APP_SETTINGS_SaveGroup287(&kGroup287Defaults, channel, mode);
    }
    if (kind == 1 && scope == 1) {
        // The sensor keeps its own optical O2 set-up; only the choices of the transmitter reset.
        for (std::uint16_t param : {kParam104, kParam110, kParam112}) {
            result &= settings::Set(param, channel, 0);
        }
        if (ConnectedDigitalType(channel, SENSOR_TYPE_O2_OPT) != 0) {
            // Items only: the store keeps the sensor's own set-up apart from the three parameters
            // just reset.
            APP_SETTINGS_SetOptO2CalConfig(&kOptO2Defaults, channel);
        }
    } else {
        result &= APP_SETTINGS_SaveOptO2Params(&kOptO2Defaults, channel);
    }
    result &= APP_SETTINGS_SaveGroup92(&kGroup92Defaults, channel);
    result &= APP_SETTINGS_SaveGroup124(&kGroup124Defaults, channel);
    Group205Params group205{};
    for (std::uint8_t point = 0; point < APP_SETTINGS_GROUP205_POINTS; ++point) {
        group205.p205[point] = kGroup205ByteDefault;
        group205.p206[point] = kGroup205FloatDefault;
        group205.p207[point] = kGroup205FloatDefault;
    }
    result &= APP_SETTINGS_SaveGroup205(&group205, channel);
    return result;
}

std::uint8_t LoadChannelParams(std::uint8_t channel) {
    const std::uint8_t mode = ModeOf(channel);
    const std::uint32_t element = channel * 2u + mode;
    // LoadPhParams runs first and writes its own items; each group after it is loaded from the
    // store and then applied to its items.
    std::uint8_t result = APP_SETTINGS_LoadPhParams(channel);
    Group209Params group209{};
    result &= settings::LoadRecord(&group209, kGroup209Rows, element);
    settings::ApplyRecord(&group209, kGroup209Rows, channel);
    if (mode == APP_SETTINGS_MODE_ANALOG) {
        // Analog mode only: read at element channel and shown in the sensor-block items.
        result &= settings::Get(kParam213, channel, &group209.p213);
        result &= settings::Get(kParam214, channel, &group209.p214);
        settings::SetItem(kItemSensor213, channel, group209.p213);
        settings::SetItem(kItemSensor214, channel, group209.p214);
    }
    Group287Params group287{};
    result &= settings::LoadRecord(&group287, kGroup287Rows, element);
    settings::ApplyRecord(&group287, kGroup287Rows, channel);
    Group92Params group92{};
    result &= settings::LoadRecord(&group92, kGroup92Rows, channel);
    settings::ApplyRecord(&group92, kGroup92Rows, channel);
    Group124Params group124{};
    result &= settings::LoadRecord(&group124, kGroup124Rows, channel);
    settings::ApplyRecord(&group124, kGroup124Rows, channel);
    O2Params o2{};
    result &= settings::LoadRecord(&o2, kO2Rows, element);
    // O2 and optical O2 reach their items through SetO2CalConfig and SetOptO2CalConfig, which
    // apply every row that has an item.
    APP_SETTINGS_SetO2CalConfig(&o2, channel);
    OptO2Params opt_o2{};
    result &= settings::LoadRecord(&opt_o2, kOptO2Rows, channel);
    APP_SETTINGS_SetOptO2CalConfig(&opt_o2, channel);
    // Group 205 goes only to the module copy; no items are written for it.
    Group205Params& group205 = g_group205[channel];
    for (std::uint8_t point = 0; point < APP_SETTINGS_GROUP205_POINTS; ++point) {
        const std::uint32_t point_element = channel * APP_SETTINGS_GROUP205_POINTS + point;
        result &= settings::Get(kParam205, point_element, &group205.p205[point]);
        result &= settings::Get(kParam206, point_element, &group205.p206[point]);
        result &= settings::Get(kParam207, point_element, &group205.p207[point]);
    }
    return result;
}

bool IsTextParam(std::uint16_t param) {
    const ParamDescriptor* row = APP_CONFDATA_GetDescriptor(param);
    // A byte parameter with more than one byte per element is text; a single-byte parameter is
    // handled as a number.
    return row != nullptr && row->value_type == ParamValueType::kByte && row->element_size > 1;
}

std::uint8_t WriteCalDefaults(std::span<const CalDataRow> rows, std::uint8_t endpoint) {
    std::uint8_t result = 1;
    for (const CalDataRow& row : rows) {
        // Text parameters take APP_SETTINGS_CAL_DATE_NONE and the others take the row's factory
        // value, at element endpoint.
        result &= IsTextParam(row.param)
                      ? settings::SetText(row.param, endpoint, APP_SETTINGS_CAL_DATE_NONE)
                      : settings::Set(row.param, endpoint, row.value);
    }
    return result;
}

std::uint8_t LoadCalRows(std::span<const CalDataRow> rows, std::uint8_t channel) {
    std::uint8_t result = 1;
    for (const CalDataRow& row : rows) {
        if (IsTextParam(row.param)) {
            // GetText needs at least the element size plus one byte, so every text parameter in
            // these tables must be at most 15 bytes per element.
            char text[16] = {};
            result &= settings::GetText(row.param, channel, text, sizeof text);
            if (row.item != kNoItem) {
                APP_DATA_SetString(row.item, channel, text);
            }
        } else {
            double value = 0.0;
            // Read as double so any value type passes unchanged. A failed read still writes what
            // arrived (the bound or 0) into the item, and only the result records the failure.
            result &= settings::GetNumber(row.param, channel, &value);
            if (row.item != kNoItem) {
                settings::SetItem(row.item, channel, value);
            }
        }
    }
    return result;
}

}  // namespace
