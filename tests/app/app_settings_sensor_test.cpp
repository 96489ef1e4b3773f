// Sensor parameters and stored calibration data: polarization defaults, the pH buffer table rule,
// the calibration data in the sensor-information block (with the shared string area), the
// monitoring record's items and the optical O2 reset.
#include "app_settings_sensor.h"

#include <gtest/gtest.h>

#include <cstring>
#include <limits>
#include <string>

#include "app_settings.h"
#include "app_settings_channel.h"
#include "settings_test_support.h"

namespace {

// Static helpers shared by the sensor tests; they act on the fixture's channel records, store
// parameters and data items.
class AppSettingsSensor : public settings_test::SettingsFixture {
  protected:
    // The change goes to both the channel module and the store, so code that reads the channel
    // set-up from either sees the same mode and type. Mode 0 sets the analog type field; any other
    // mode sets the digital one.
    static void Configure(std::uint8_t channel, std::uint8_t mode, std::uint8_t type) {
        ChannelConfig config{};
        APP_CHANNEL_GetConfig(channel, &config);
        config.sensor_mode = mode;
        (mode == 0 ? config.sensor_type_analog : config.sensor_type_digital) = type;
        ASSERT_EQ(APP_CHANNEL_SetConfig(channel, config), 1);
        ASSERT_EQ(APP_SETTINGS_SaveChannelSetup(config, channel), 1);
    }
    // The zeroed 16-byte buffer makes a string the data module leaves unfilled read back as empty;
    // longer strings are cut to 15 characters.
    static std::string InfoString(std::uint8_t table, std::uint8_t string, std::uint8_t channel) {
        char text[16] = {};
        APP_DATA_GetString(APP_DATA_StringId(DD_BLOCK_SENSORINFO, table, string), channel, text,
                           sizeof text);
        return text;
    }
    // Reads one float item of the configuration block, by index, for one channel.
    static float ConfigFloat(std::uint16_t index, std::uint8_t channel) {
        return Item<float>(APP_DATA_ItemId(DD_BLOCK_CONFIG, DD_TYPE_FLOAT, index), channel);
    }
};

TEST_F(AppSettingsSensor, PolarizationDefaultsOnlyForAnalogAmperometricChannels) {
    struct Case {
        std::uint8_t mode;
        std::uint8_t type;
        float measuring;
        float calibration;
    };
    // Only analog mode with types 1 to 3 gets polarizations. Type 1 gets -675 for both; types 2
    // and 3 get -500 for measuring and -675 for calibration. Every other case reads 0.
    const Case cases[] = {
        {0, 1, -675.0f, -675.0f}, {0, 2, -500.0f, -675.0f}, {0, 3, -500.0f, -675.0f},
        {1, 1, 0.0f, 0.0f},       {0, 0, 0.0f, 0.0f},       {0, 13, 0.0f, 0.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.mode) + "/" + std::to_string(c.type));
        Configure(0, c.mode, c.type);
        ASSERT_EQ(APP_SETTINGS_SensorDefaults(0, 0), 1);
        // Parameters 273 and 274 hold two elements per channel, element = 2 × channel + mode.
        // Channel 0 in analog mode is element 0, and its digital element 1 must stay 0.
        EXPECT_EQ(Get<float>(273, 0), c.measuring);
        EXPECT_EQ(Get<float>(274, 0), c.calibration);
        EXPECT_EQ(Get<float>(273, 1), 0.0f) << "the digital mode's element";
        // Configuration items 34 and 41 are checked only in the cases where defaults are written.
        if (c.mode == 0 && c.type >= 1 && c.type <= 3) {
            EXPECT_EQ(ConfigFloat(34, 0), c.measuring);
            EXPECT_EQ(ConfigFloat(41, 0), c.calibration);
        }
    }
    // The reset (kind 1) keeps the stored polarizations.
    Configure(1, 1, 1);
    // Channel 1 in digital mode is element 2 × 1 + 1 = 3.
    Set<float>(273, 3, -800.0f);
    ASSERT_EQ(APP_SETTINGS_SensorDefaults(1, 0), 1);
    EXPECT_EQ(Get<float>(273, 3), -800.0f);
}

TEST_F(AppSettingsSensor, PhBufferTableFollowsTheSensorType) {
    struct Case {
        std::uint8_t type;
        std::uint8_t stored;
        std::uint8_t loaded;
    };
    // Type 14 turns a stored 3 into 10. Type 0 turns 10 into 1 but keeps 4. Type 5 keeps 10.
    const Case cases[] = {{14, 3, 10}, {0, 10, 1}, {0, 4, 4}, {5, 10, 10}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.type) + "/" + std::to_string(c.stored));
        Configure(0, 1, c.type);
        // Channel 0 in digital mode is element 1 of parameter 87.
        Set<std::uint8_t>(87, 1, c.stored);
        // Cleared so the check below shows whether this load alone wrote the store, which it
        // should only when the table value changed.
        APP_CONFDATA_SetSettingsDirty(0);
        ASSERT_EQ(APP_SETTINGS_LoadPhParams(0), 1);
        EXPECT_EQ(Get<std::uint8_t>(87, 1), c.loaded);
        EXPECT_EQ(Item<std::uint8_t>(APP_DATA_ItemId(DD_BLOCK_CONFIG, DD_TYPE_BYTE, 1), 0),
                  c.loaded);
        EXPECT_EQ(APP_CONFDATA_GetSettingsDirty(), c.loaded != c.stored ? 1u : 0u);
    }
}

TEST_F(AppSettingsSensor, CalibrationDataLandsInTheSensorInformationBlock) {
    // Elements 0 and 1 are the two calibration records the store keeps, so record 2 is refused.
    ASSERT_EQ(APP_SETTINGS_DefaultCalData(0), 1);
    ASSERT_EQ(APP_SETTINGS_DefaultCalData(1), 1);
    EXPECT_EQ(APP_SETTINGS_DefaultCalData(2), 0) << "the store keeps two records";
    EXPECT_EQ(Text(146, 0), "----");
    EXPECT_EQ(Get<float>(147, 1), -59.16f);
    EXPECT_EQ(Get<std::uint8_t>(201, 0), 19);
    EXPECT_EQ(Get<float>(247, 0), -4000.0f);
    EXPECT_EQ(Get<float>(190, 1), 1413.0f);

    Configure(0, 0, 0);  // analog pH
    // Parameter 89 of record 0 shows up in sensor-information float 52 after the load.
    Set<float>(89, 0, 6.9f);
    ASSERT_EQ(APP_SETTINGS_LoadCalData(0), 1);
    // The load copies the stored record into sensor-information items: floats 49, 60, 52 and 4
    // here, and string table 1.
    EXPECT_EQ(Item<float>(APP_DATA_ItemId(DD_BLOCK_SENSORINFO, DD_TYPE_FLOAT, 49), 0), -59.16f);
    EXPECT_EQ(Item<float>(APP_DATA_ItemId(DD_BLOCK_SENSORINFO, DD_TYPE_FLOAT, 60), 0), 100.0f);
    EXPECT_EQ(Item<float>(APP_DATA_ItemId(DD_BLOCK_SENSORINFO, DD_TYPE_FLOAT, 52), 0), 6.9f);
    EXPECT_EQ(Item<float>(APP_DATA_ItemId(DD_BLOCK_SENSORINFO, DD_TYPE_FLOAT, 4), 0), 50.0f);
    EXPECT_EQ(InfoString(1, 0, 0), "----");

    // The lists of string lengths all start at the beginning of the string area: a pH record's
    // date replaces the first common date, an amperometric record's the second.
    struct Case {
        std::uint8_t type;
        std::uint16_t type_date;
        std::string first;
        std::string second;
    };
    // Types 0 and 13 have their own date at 146 and 253 and it fills string 0. Types 1 and 3 have
    // theirs at 232 and 246 and it fills string 1. Type 5 has none, so both common dates show.
    const Case cases[] = {{0, 146, "TYPE", "COMMON2"},
                          {13, 253, "TYPE", "COMMON2"},
                          {1, 232, "COMMON1", "TYPE"},
                          {3, 246, "COMMON1", "TYPE"},
                          {5, 0, "COMMON1", "COMMON2"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.type));
        Configure(1, 0, c.type);
        // Nine-byte buffers, so the terminator is stored along with the text.
        char common1[9] = "COMMON1";
        char common2[9] = "COMMON2";
        char type_date[9] = "TYPE";
        APP_CONFDATA_SetParam(173, 1, common1, 9);
        APP_CONFDATA_SetParam(180, 1, common2, 9);
        // Type 5 has no date parameter of its own, so nothing extra is stored.
        if (c.type_date != 0) {
            APP_CONFDATA_SetParam(c.type_date, 1, type_date, 9);
        }
        ASSERT_EQ(APP_SETTINGS_LoadCalData(1), 1);
        // Strings 0 and 1 of table 0 for channel 1 are the two dates the record shows.
        EXPECT_EQ(InfoString(0, 0, 1), c.first);
        EXPECT_EQ(InfoString(0, 1, 1), c.second);
    }
}

TEST_F(AppSettingsSensor, MonitoringRecordFillsItsItemsAndRoundsParameter123) {
    SensorMonitorRecord record{};
    record.p143 = record.p230 = record.p231 = record.p282 = record.p283 = 5;
    record.p129 = 11;
    record.p130 = 1.5f;
    record.p136 = 2;
    record.p142 = 60;
    record.p141 = 9;  // no item: stays in the record
    // SetMeasConfig rounds this by adding 0.5 and cutting, so the item holds 7.
    record.p123 = 6.6f;
    record.p127 = 1825;
    // Copies the record fields that have items into channel 1's configuration items; fields
    // without an item, such as p141, go nowhere.
    APP_SETTINGS_SetMeasConfig(&record, 1);
    EXPECT_EQ(Item<std::uint16_t>(APP_DATA_ItemId(DD_BLOCK_CONFIG, DD_TYPE_U16, 0), 1), 11);
    EXPECT_EQ(Item<float>(APP_DATA_ItemId(DD_BLOCK_CONFIG, DD_TYPE_FLOAT, 3), 1), 1.5f);
    EXPECT_EQ(Item<std::uint8_t>(APP_DATA_ItemId(DD_BLOCK_CONFIG, DD_TYPE_BYTE, 3), 1), 2);
    EXPECT_EQ(Item<std::uint16_t>(APP_DATA_ItemId(DD_BLOCK_CONFIG, DD_TYPE_U16, 3), 1), 60);
    EXPECT_EQ(Item<std::uint16_t>(APP_DATA_ItemId(DD_BLOCK_CONFIG, DD_TYPE_U16, 23), 1), 7)
        << "6.6 + 0.5, cut";
    EXPECT_EQ(Item<std::uint16_t>(APP_DATA_ItemId(DD_BLOCK_CONFIG, DD_TYPE_U16, 27), 1), 1825);

    // p141 starts at 3, to show that GetMeasConfig leaves fields without an item alone.
    SensorMonitorRecord back{};
    back.p141 = 3;
    APP_SETTINGS_GetMeasConfig(&back, 1);
    EXPECT_EQ(back.p129, 11);
    EXPECT_EQ(back.p130, 1.5f);
    EXPECT_EQ(back.p127, 1825);
    // The record reads the rounded item back, so 6.6 returns as 7.
    EXPECT_EQ(back.p123, 7.0f);
    EXPECT_EQ(back.p141, 3) << "fields without an item are left";

    // Save and load through the store: the fixed defaults and the sensor's share.
    ASSERT_EQ(APP_SETTINGS_MonitorDefaults(0), 1);
    EXPECT_EQ(Get<std::uint16_t>(231, 0), 5);
    EXPECT_EQ(Get<std::uint16_t>(283, 1), 5);
    EXPECT_EQ(Get<std::uint16_t>(129, 1), 0);
    // Channel 0's record goes to element 0 of each parameter.
    ASSERT_EQ(APP_SETTINGS_SaveSensorMonitor(&record, 0), 1);
    // The save already cut 6.6 to 6 in the 16-bit parameter, so adding 0.5 at the load no longer
    // rounds it up.
    ASSERT_EQ(APP_SETTINGS_LoadSensorMonitor(), 1);
    EXPECT_EQ(Item<std::uint16_t>(APP_DATA_ItemId(DD_BLOCK_CONFIG, DD_TYPE_U16, 0), 0), 11);
    EXPECT_EQ(Item<std::uint16_t>(APP_DATA_ItemId(DD_BLOCK_CONFIG, DD_TYPE_U16, 23), 0), 6)
        << "123 is stored as 16 bits";
    record.p142 = 200;
    EXPECT_EQ(APP_SETTINGS_SaveSensorMonitor(&record, 0), 0) << "out of 5..120: refused";
    // The refused save wrote no field: 142 still holds the 60 saved before.
    EXPECT_EQ(Get<std::uint16_t>(142, 0), 60);
}

TEST_F(AppSettingsSensor, FactoryResetOfAConnectedOpticalO2SensorKeepsItsOwnSetup) {
    ASSERT_EQ(APP_SETTINGS_InitDefaults(), 1);
    Configure(0, 1, 12);
    // Marks channel 0's sensor as connected for the recording services.
    settings_test::g_connected[0] = 1;
    Set<float>(101, 0, 900.0f);
    Set<std::uint8_t>(104, 0, 3);
    // Kind 1 on a connected optical O2 sensor keeps parameter 101 and resets 104.
    ASSERT_EQ(APP_SETTINGS_SensorDefaults(1, 1), 1);
    EXPECT_EQ(Get<float>(101, 0), 900.0f) << "kept";
    EXPECT_EQ(Get<std::uint8_t>(104, 0), 0) << "reset";
    EXPECT_EQ(ConfigFloat(46, 0), 1013.0f) << "the defaults go to the channel's items";
    // Kind 0 writes the default into 101 as well.
    ASSERT_EQ(APP_SETTINGS_SensorDefaults(0, 0), 1);
    EXPECT_EQ(Get<float>(101, 0), 1013.0f);
}

TEST_F(AppSettingsSensor, ConcentrationTableDefaultsAndRoundTrip) {
    // Writes the table defaults: the name at 137 and 2 temperature points at 138.
    ASSERT_EQ(APP_SETTINGS_ConcTableDefaults(), 1);
    EXPECT_EQ(Text(137, 0), "%Conc.");
    EXPECT_EQ(Get<std::uint8_t>(138, 0), 2);
    ConcCurveTable table = *APP_SETTINGS_GetConcTable();
    table.concentration_points = 5;
    // values holds 35 floats, the elements of parameter 140; index 34 is the last one.
    table.values[34] = 12.5f;
    ASSERT_EQ(APP_SETTINGS_SaveGroup138(&table), 1);
    // Zeroing the module's table shows that only the load put the values back.
    std::memset(APP_SETTINGS_GetConcTable(), 0, sizeof(ConcCurveTable));
    ASSERT_EQ(APP_SETTINGS_LoadConcTable(), 1);
    EXPECT_STREQ(APP_SETTINGS_GetConcTable()->name, "%Conc.");
    EXPECT_EQ(APP_SETTINGS_GetConcTable()->concentration_points, 5);
    EXPECT_EQ(APP_SETTINGS_GetConcTable()->values[34], 12.5f);
    table.temperature_points = 6;
    EXPECT_EQ(APP_SETTINGS_SaveGroup138(&table), 0) << "2..5";
}

}  // namespace

namespace {

// Stored values outside their ranges come up corrected in the saved copy and its items; a value
// inside a range boundary stays. Stored through the image back door, as old or damaged images
// hold them. The limits are doubles: the float 100.001 (100.00099945) lies inside 30..100.001.
TEST_F(AppSettingsSensor, LoadedMonitoringRecordIsCorrectedIntoTheSavedCopy) {
    struct Case {
        std::uint16_t param;
        double stored;
        double saved;
    };
    // The cases probe both sides of the ranges. 136 is refused at 5 and kept at 2. 119 above 100
    // is clipped to 100. 122 and 123 fall back to 0. 121 at 140 or 89 becomes 115, and 120 at 29.5
    // becomes 55. 118, 100 and 225 keep their values.
    const Case cases[] = {
        {136, 5, 1},     {136, 2, 2},     {119, 300, 100},     {118, 254, 254},
        {122, 300, 0},   {123, 171, 0},   {123, 170, 170},     {96, 176, 0},
        {97, 255, 100},  {121, 140, 115}, {121, 89, 115},      {120, 100.001, 100.001},
        {120, 29.5, 55}, {99, 101, 55},   {100, 130.0, 130.0}, {225, 70000, 70000},
    };
    // Writes element 1 (channel 1) with the width its descriptor gives, past the range checks, so
    // the value reaches the image unchanged.
    const auto poke = [](std::uint16_t param, double value) {
        switch (ParamDescriptorTable[param].value_type) {
            case ParamValueType::kFloat: {
                const auto f = static_cast<float>(value);
                return APP_CONFDATA_PokeElement_i(param, 1, &f);
            }
            case ParamValueType::kU16: {
                const auto h = static_cast<std::uint16_t>(value);
                return APP_CONFDATA_PokeElement_i(param, 1, &h);
            }
            case ParamValueType::kU32: {
                const auto w = static_cast<std::uint32_t>(value);
                return APP_CONFDATA_PokeElement_i(param, 1, &w);
            }
            default: {
                const auto b = static_cast<std::uint8_t>(value);
                return APP_CONFDATA_PokeElement_i(param, 1, &b);
            }
        }
    };
    // Reads one field of channel 1's saved copy by parameter number; 225 takes the default branch.
    const auto saved = [](std::uint16_t param) -> double {
        const SensorMonitorRecord& r = *APP_SETTINGS_GetSensorMonitorSaved(1);
        switch (param) {
            case 136:
                return r.p136;
            case 119:
                return r.p119;
            case 118:
                return r.p118;
            case 122:
                return r.p122;
            case 123:
                return r.p123;
            case 96:
                return r.p96;
            case 97:
                return r.p97;
            case 121:
                return r.p121;
            case 120:
                return r.p120;
            case 99:
                return r.p99;
            case 100:
                return r.p100;
            default:
                return r.p225;
        }
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.param) + " = " + std::to_string(c.stored));
        // Defaults first, so a value poked by an earlier case cannot leak into the next one.
        ASSERT_EQ(APP_SETTINGS_MonitorDefaults(0), 1);
        ASSERT_EQ(poke(c.param, c.stored), 1);
        APP_SETTINGS_LoadSensorMonitor();
        // The expected value goes through float, as the record's fields hold it; as a float,
        // 100.001 is about 100.00099945.
        EXPECT_EQ(saved(c.param), static_cast<double>(static_cast<float>(c.saved)));
    }
    // 70000 is 65536 + 4464, so the 16-bit item keeps 4464 while the saved copy keeps 70000.
    EXPECT_EQ(Item<std::uint16_t>(APP_DATA_ItemId(DD_BLOCK_CONFIG, DD_TYPE_U16, 9), 1), 4464)
        << "70000: the item keeps the low 16 bits";
    // Poked again after the loop, whose last case left 225 changed, to see the item side of a
    // correction.
    ASSERT_EQ(poke(121, 140), 1);
    APP_SETTINGS_LoadSensorMonitor();
    EXPECT_EQ(Item<float>(APP_DATA_ItemId(DD_BLOCK_CONFIG, DD_TYPE_FLOAT, 55), 1), 115.0f)
        << "the corrected value reaches the item";
    // Only two channels have saved copies, so index 2 gives null.
    EXPECT_EQ(APP_SETTINGS_GetSensorMonitorSaved(2), nullptr);
}

// The correction of values copied from a sensor: NaN counts as out of range.
TEST_F(AppSettingsSensor, CorrectionReplacesNotANumberAndOutOfRangeSensorValues) {
    // Each field is either in range, NaN or past a bound: 175 at 96 and 254 at 98 are in range,
    // while 300 at 97 and 4000 at 127 are not.
    const float nan = std::numeric_limits<float>::quiet_NaN();
    SensorMonitorRecord record{};
    record.p120 = 60.0f;
    record.p121 = 120.0f;
    record.p99 = 60.0f;
    record.p100 = nan;
    record.p97 = 300;
    record.p98 = 254;
    record.p96 = 175;
    record.p123 = nan;
    record.p127 = 4000;
    APP_SETTINGS_CorrectSensorMonitor(&record);
    // NaN at 100 becomes 115, the same replacement that 121 got in the load above.
    EXPECT_EQ(record.p100, 115.0f);
    EXPECT_EQ(record.p97, 100);
    EXPECT_EQ(record.p98, 254);
    EXPECT_EQ(record.p96, 175);
    EXPECT_EQ(record.p123, 0.0f);
    EXPECT_EQ(record.p127, 0);
    EXPECT_EQ(record.p99, 60.0f);
    EXPECT_EQ(record.p120, 60.0f);
    EXPECT_EQ(record.p121, 120.0f);
    // 1825 is in range and is kept.
    record.p127 = 1825;
    APP_SETTINGS_CorrectSensorMonitor(&record);
    EXPECT_EQ(record.p127, 1825);
    // A null record is accepted and changes nothing.
    APP_SETTINGS_CorrectSensorMonitor(nullptr);
}

}  // namespace
