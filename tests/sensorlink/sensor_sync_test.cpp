// The step-1 parameter set-ups and the screens' apply operations on the sensor board's topology
// (board 0; channel 0 digital with the memory-page position, key 1, connected): what they write
// into the sensor, configuration and parameter store, and whether they ask for the parameter
// write (job 34 in the position's request ring).
#include "sensor_sync.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "app_board.h"
#include "app_channel.h"
#include "app_channel_machine.h"
#include "app_channel_sensor.h"
#include "app_confdata.h"
#include "app_data.h"
#include "app_hold.h"
#include "app_link.h"
#include "app_queue.h"
#include "app_timer.h"
#include "app_topology.h"
#include "sensor_mem.h"
#include "sensor_seq.h"
#include "vt_timer.h"

namespace {

// All checks use channel 0, board 0 and the memory-page port. kParamsWriteJob is the job
// WriteRequested looks for.
constexpr std::uint8_t kChannel = 0;
constexpr std::uint8_t kBoard = 0;
constexpr std::uint8_t kMemoryPort = 2;
constexpr std::uint8_t kMemoryKey = 1;
constexpr std::uint16_t kParamsWriteJob = 34;

// These values are stored in runtime.comparison by Start. The pH cases also pass 1 and 3 directly,
// and 3 gives the same outcome there as kNewModel.
enum : std::uint8_t { kKnown = 0, kNewModel = 2 };

// Reads only the memory-page port's ring; jobs queued at other ports are not seen.
std::vector<std::uint16_t> Waiting() {
    std::uint16_t jobs[APP_LINK_REQUEST_SLOTS] = {};
    const std::size_t count = APP_LINK_GetWaitingJobs_i(kBoard, kMemoryPort, jobs, std::size(jobs));
    return {jobs, jobs + count};
}
// True when job 34 is anywhere in the ring, whatever else is waiting there.
bool WriteRequested() {
    for (const std::uint16_t job : Waiting()) {
        if (job == kParamsWriteJob) {
            return true;
        }
    }
    return false;
}

// The template argument sets the width read or written. SetSensor<std::uint16_t> converts its
// literal to 16 bits before the store.
template <typename T>
T Sensor(std::uint8_t type, std::uint16_t index) {
    return APP_DATA_GetItem<T>(DD_BLOCK_SENSOR, type, index, kChannel);
}
template <typename T>
void SetSensor(std::uint8_t type, std::uint16_t index, T value) {
    APP_DATA_SetItem(DD_BLOCK_SENSOR, type, index, kChannel, value);
}
template <typename T>
T Config(std::uint8_t type, std::uint16_t index) {
    return APP_DATA_GetItem<T>(DD_BLOCK_CONFIG, type, index, kChannel);
}
template <typename T>
void SetConfig(std::uint8_t type, std::uint16_t index, T value) {
    APP_DATA_SetItem(DD_BLOCK_CONFIG, type, index, kChannel, value);
}
// sizeof(T) bytes are requested into a zeroed T, so T selects how much of the parameter is read.
template <typename T>
T Param(std::uint32_t id) {
    T value{};
    APP_CONFDATA_GetParam(id, kChannel, &value, sizeof value);
    return value;
}
// Shorthand for a byte item of the sensor block, used for the flag items the tests check.
std::uint8_t Flag(std::uint16_t index) {
    return Sensor<std::uint8_t>(DD_TYPE_BYTE, index);
}

class SensorSync : public ::testing::Test {
  protected:
    // There is no SetUp: each test calls Start, some of them several times. The sequence handlers
    // are cleared here because the step-1 cases register them.
    void TearDown() override {
        APP_CHANNEL_SetSequenceHandlers(nullptr);
        VT_TIMER_ResetForTest_i();
    }

    // A fresh system with channel 0 digital, running a connected sensor of type at the
    // memory-page position, with the given comparison result; SettingsDirty cleared.
    static void Start(std::uint8_t type, std::uint8_t comparison) {
        VT_TIMER_ResetForTest_i();
        APP_TIMER_Initialize();
        ASSERT_EQ(APP_CHANNEL_SetBoardType(BOARD_TYPE_SENSOR, 0), 1);
        ASSERT_EQ(APP_CHANNEL_SetupBoard(), 1);
        APP_BOARD_ClearRecords();
        ASSERT_EQ(APP_CONFDATA_InitImage(), 1);
        APP_DATA_Initialize();
        APP_QUEUE_Initialize();
        APP_HOLD_Initialize(1);
        SENSOR_MEM_Initialize();
        ChannelConfig config{.label = "CH1",
                             .sensor_type_analog = type,
                             .sensor_type_digital = type,
                             .sensor_mode = 1,
                             .option = 0};
        ASSERT_EQ(APP_CHANNEL_SetConfig(kChannel, config), 1);
        APP_CHANNEL_InitMachine();
        APP_CHANNEL_Reset(kChannel);
        APP_CHANNEL_InitStartupState();
        APP_QUEUE_Reset(&ChannelEventRing[kChannel]);
        APP_LINK_Initialize();
        CHANNEL_STATE[kChannel] = CHANNEL_STATE_RUNNING;
        ChannelRuntime& runtime = *APP_CHANNEL_GetRuntime(kChannel);
        runtime.connection_state = CHANNEL_CONNECTION_ACCEPTED;
        runtime.detected_type = type;
        runtime.configured_type = type;
        // This is the value the set-ups branch on to treat the sensor as a new model or a known
        // one.
        runtime.comparison = comparison;
        SensorRecord* record = APP_CHANNEL_GetPositionRecord(kMemoryKey);
        record->sensor_type = type;
        // Zeroed so no text from an earlier case remains, and so SetVersion's strncpy always
        // leaves a terminator in the last byte.
        std::memset(record->version1, 0, sizeof record->version1);
        // Cleared after all the set-up writes, so any dirty flag seen later was set by the code
        // under test.
        APP_CONFDATA_SetSettingsDirty(0);
    }
    static void SetVersion(const char* text) {
        SensorRecord* record = APP_CHANNEL_GetPositionRecord(kMemoryKey);
        // Copies at most size-1 characters. The last byte keeps the 0 from Start's memset, so
        // longer text is cut short but still terminated.
        std::strncpy(record->version1, text, sizeof record->version1 - 1);
    }
};

// ---- Optical O2 ---------------------------------------------------------------------------------

// Sensor and configuration holding the same optical O2 values.
void EqualOptO2Values() {
    // Each sensor item matches its configuration item. Where the configuration item is a float,
    // the sensor's integer is its rounded value: 1013.2 + 0.5 truncates to 1013, and 34.6 + 0.5 to
    // 35.
    SetSensor<std::uint16_t>(DD_TYPE_U16, 12, 30);
    SetConfig<std::uint16_t>(DD_TYPE_U16, 23, 30);
    SetSensor<std::uint16_t>(DD_TYPE_U16, 10, 1013);
    SetConfig<float>(DD_TYPE_FLOAT, 47, 1013.2f);
    SetSensor<std::uint16_t>(DD_TYPE_U16, 14, 35);
    SetConfig<float>(DD_TYPE_FLOAT, 48, 34.6f);
    for (std::uint16_t i = 0; i < 3; ++i) {
        SetSensor<std::uint16_t>(DD_TYPE_U16, static_cast<std::uint16_t>(3 + i), 100 + i);
        SetConfig<std::uint16_t>(DD_TYPE_U16, static_cast<std::uint16_t>(20 + i), 100 + i);
    }
    SetSensor<std::uint8_t>(DD_TYPE_BYTE, 63, 2);
    SetConfig<std::uint8_t>(DD_TYPE_BYTE, 32, 2);
    SetSensor<float>(DD_TYPE_FLOAT, 16, 1.5f);
    SetConfig<float>(DD_TYPE_FLOAT, 54, 1.5f);
    SetSensor<float>(DD_TYPE_FLOAT, 17, 2.5f);
    SetConfig<float>(DD_TYPE_FLOAT, 55, 2.5f);
}

TEST_F(SensorSync, KnownOpticalO2SensorAlwaysGetsTheStoredSettings) {
    struct Case {
        const char* name;
        void (*differ)();
        std::uint8_t flag57;
    };
    const Case cases[] = {
        {"all equal", [] {}, 0},
        {"rounded pressure", [] { SetConfig<float>(DD_TYPE_FLOAT, 47, 1013.5f); }, 1},
        {"limit 21", [] { SetConfig<std::uint16_t>(DD_TYPE_U16, 21, 7); }, 1},
        {"float 55", [] { SetConfig<float>(DD_TYPE_FLOAT, 55, 2.75f); }, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Start(12, kKnown);
        EqualOptO2Values();
        // Byte 57 is preset to 1 so the all-equal case shows the set-up writing 0.
        SetSensor<std::uint8_t>(DD_TYPE_BYTE, 57, 1);
        c.differ();
        EXPECT_EQ(SENSOR_SEQ_InitOptO2Params(kChannel), 1);
        // For a known sensor, every case ends with bytes 62 and 61 set, a write requested and
        // settings dirty; only byte 57 depends on a difference.
        EXPECT_EQ(Flag(62), 1);
        EXPECT_EQ(Flag(61), 1);  // the configured cycle count goes to the sensor
        EXPECT_EQ(Flag(57), c.flag57);
        EXPECT_TRUE(WriteRequested());
        // The sensor's U16 10 becomes the configured float plus 0.5, truncated. 1013.2 gives 1013,
        // equal to the sensor's value; 1013.5 gives 1014, which differs and sets byte 57.
        EXPECT_EQ(Sensor<std::uint16_t>(DD_TYPE_U16, 10),
                  static_cast<std::uint16_t>(Config<float>(DD_TYPE_FLOAT, 47) + 0.5f));
        EXPECT_EQ(Sensor<std::uint16_t>(DD_TYPE_U16, 4), Config<std::uint16_t>(DD_TYPE_U16, 21));
        EXPECT_FLOAT_EQ(Sensor<float>(DD_TYPE_FLOAT, 17), Config<float>(DD_TYPE_FLOAT, 55));
        EXPECT_EQ(APP_CONFDATA_GetSettingsDirty(), 1u);
    }
}

TEST_F(SensorSync, KnownOpticalO2WithoutCycleCountTakesTheSensors) {
    Start(12, kKnown);
    EqualOptO2Values();
    // With configured U16 23 at 0, no cycle count is sent: byte 61 stays 0, and the configuration
    // and param 123 take the sensor's 30.
    SetConfig<std::uint16_t>(DD_TYPE_U16, 23, 0);
    SENSOR_SEQ_InitOptO2Params(kChannel);
    EXPECT_EQ(Flag(61), 0);
    EXPECT_EQ(Config<std::uint16_t>(DD_TYPE_U16, 23), 30);
    EXPECT_EQ(Param<std::uint16_t>(123), 30);
}

// A new model's values flow from the sensor into the parameter and configuration store. Byte 62 is
// cleared and nothing is written back to the sensor.
TEST_F(SensorSync, NewOpticalO2SensorGivesItsValuesToTheStore) {
    Start(12, kNewModel);
    SetSensor<std::uint8_t>(DD_TYPE_BYTE, 62, 1);
    SetSensor<float>(DD_TYPE_FLOAT, 54, 42.5f);
    SetSensor<std::uint16_t>(DD_TYPE_U16, 12, 17);
    SetSensor<std::uint16_t>(DD_TYPE_U16, 10, 980);
    SetSensor<std::uint16_t>(DD_TYPE_U16, 5, 9);
    SetSensor<std::uint8_t>(DD_TYPE_BYTE, 63, 1);
    SetSensor<float>(DD_TYPE_FLOAT, 17, 3.25f);
    SetSensor<std::uint16_t>(DD_TYPE_U16, 11, 1000);
    // The sensor-info byte 50 is expected to come out as 0.5 in configuration float 49 and in
    // param 106.
    APP_DATA_SetItem(DD_BLOCK_SENSORINFO, DD_TYPE_BYTE, 4, kChannel, std::uint8_t{50});
    EXPECT_EQ(SENSOR_SEQ_InitOptO2Params(kChannel), 1);
    EXPECT_EQ(Flag(62), 0);
    EXPECT_FALSE(WriteRequested());
    EXPECT_FLOAT_EQ(Param<float>(115), 42.5f);
    EXPECT_EQ(Param<std::uint16_t>(123), 17);
    EXPECT_FLOAT_EQ(Config<float>(DD_TYPE_FLOAT, 47), 980.0f);
    // The U16 980 is stored as the float 980.0 in both configuration float 47 and param 103.
    EXPECT_FLOAT_EQ(Param<float>(103), 980.0f);
    EXPECT_EQ(Param<std::uint16_t>(122), 9);
    EXPECT_EQ(Param<std::uint8_t>(116), 1);
    EXPECT_FLOAT_EQ(Param<float>(121), 3.25f);
    EXPECT_FLOAT_EQ(Param<float>(101), 1000.0f);
    EXPECT_FLOAT_EQ(Config<float>(DD_TYPE_FLOAT, 49), 0.5f);
    EXPECT_FLOAT_EQ(Param<float>(106), 0.5f);
    EXPECT_EQ(APP_CONFDATA_GetSettingsDirty(), 1u);
}

// ---- pH -----------------------------------------------------------------------------------------

TEST_F(SensorSync, PhKindFollowsTheComparisonFromVersionSeven) {
    struct Case {
        const char* name;
        std::uint8_t comparison;
        const char* version;
        std::uint8_t sensor71;
        std::uint8_t config3;
        std::uint8_t result;
        std::uint8_t want_config3;
        std::uint8_t want71;
        std::uint8_t want_flag72;
        bool write;
        bool dirty;
    };
    // For kNewModel from version 7 on, sensor byte 71 decides configuration byte 3 and marks
    // settings dirty: 12 gives 2, 4 gives 0, and any other value gives 1. For kKnown the
    // configuration drives the sensor, with byte 72 set and a write requested: 0 writes 4 to byte
    // 71, and 5 is written as 5. Versions below 7, or text without a leading number, change
    // nothing.
    const Case cases[] = {
        {"new, old version", kNewModel, "6.5", 12, 1, 0, 1, 12, 0, false, false},
        {"new, no number", kNewModel, "x7.0", 12, 1, 0, 1, 12, 0, false, false},
        {"new 12", kNewModel, "7.0", 12, 1, 0, 2, 12, 0, false, true},
        // Read as the set-up screens read it: the float 6.99999905, above 6.999999.
        {"new, 6.999999", kNewModel, "6.999999", 12, 1, 0, 2, 12, 0, false, true},
        {"new, 6.99999", kNewModel, "6.99999", 12, 1, 0, 1, 12, 0, false, false},
        {"new 4", 3, " 7.10", 4, 1, 0, 0, 4, 0, false, true},
        {"new other", kNewModel, "7.0", 9, 0, 0, 1, 9, 0, false, true},
        {"known differs", kKnown, "7.0", 8, 0, 1, 0, 4, 1, true, false},
        {"known same", 1, "7.0", 8, 1, 0, 1, 8, 0, false, false},
        {"known other kind", kKnown, "7.0", 8, 5, 1, 5, 5, 1, true, false},
        {"known, old version", kKnown, "6.9", 8, 0, 0, 0, 8, 0, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Start(0, c.comparison);
        SetVersion(c.version);
        SetSensor<std::uint8_t>(DD_TYPE_BYTE, 71, c.sensor71);
        // Byte 21 starts at 1; a case that requests the write ends with it at 0.
        SetSensor<std::uint8_t>(DD_TYPE_BYTE, 21, 1);
        SetConfig<std::uint8_t>(DD_TYPE_BYTE, 3, c.config3);
        std::uint8_t stored = c.config3;
        // Param 136 mirrors configuration byte 3 before the call. The dirty flag is cleared after
        // this SetParam, so only the set-up's own changes count.
        APP_CONFDATA_SetParam(136, kChannel, &stored, sizeof stored);
        APP_CONFDATA_SetSettingsDirty(0);
        EXPECT_EQ(SENSOR_SEQ_InitPhParams(kChannel), c.result);
        EXPECT_EQ(Config<std::uint8_t>(DD_TYPE_BYTE, 3), c.want_config3);
        if (c.want_config3 <= 2) {  // the parameter's range
            EXPECT_EQ(Param<std::uint8_t>(136), c.want_config3);
        }
        EXPECT_EQ(Flag(71), c.want71);
        EXPECT_EQ(Flag(72), c.want_flag72);
        EXPECT_EQ(Flag(21), c.write ? 0 : 1);
        EXPECT_EQ(WriteRequested(), c.write);
        EXPECT_EQ(APP_CONFDATA_GetSettingsDirty() != 0, c.dirty);
    }
}

// ---- CO2 high range -----------------------------------------------------------------------------

TEST_F(SensorSync, Co2HiStartUpLoadsTheRangeAndSyncsBySensor) {
    struct Case {
        const char* name;
        std::uint8_t comparison;
        std::uint16_t config24;
        std::uint16_t config25;
        std::uint8_t flag31;
        std::uint8_t flag35;
        std::uint16_t want_sensor11;
        std::uint16_t want_sensor3;
        std::uint16_t want_config25;
    };
    // In every case params 94 and 95 go into sensor floats 43 and 44 and configuration float 57,
    // byte 30 is set and a write is requested. A new model copies sensor U16 11 and 3 into params
    // 96 and 97 and configuration U16 25. A known sensor takes a nonzero configured U16 24 into
    // sensor U16 11, setting bytes 31 and 35; a differing configured U16 25 goes into sensor U16
    // 3, setting byte 31.
    const Case cases[] = {
        {"new", kNewModel, 60, 5, 0, 0, 20, 3, 3},
        {"known, all equal", kKnown, 0, 3, 0, 0, 20, 3, 3},
        {"known interval", kKnown, 60, 3, 1, 1, 60, 3, 3},
        {"known limit", kKnown, 0, 5, 1, 0, 20, 5, 5},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Start(17, c.comparison);
        float low = 0.5f;
        float high = 9.5f;
        APP_CONFDATA_SetParam(94, kChannel, &low, sizeof low);
        APP_CONFDATA_SetParam(95, kChannel, &high, sizeof high);
        SetSensor<std::uint16_t>(DD_TYPE_U16, 11, 20);
        SetSensor<std::uint16_t>(DD_TYPE_U16, 3, 3);
        SetSensor<float>(DD_TYPE_FLOAT, 36, 1.0f);
        SetConfig<float>(DD_TYPE_FLOAT, 58, 1.0f);
        SetConfig<std::uint16_t>(DD_TYPE_U16, 24, c.config24);
        SetConfig<std::uint16_t>(DD_TYPE_U16, 25, c.config25);
        // Byte 33 is preset to 1: a known sensor's set-up clears it, while a new model's leaves
        // it.
        SetSensor<std::uint8_t>(DD_TYPE_BYTE, 33, 1);
        EXPECT_EQ(SENSOR_SEQ_InitCo2HiParams(kChannel), 1);
        EXPECT_FLOAT_EQ(Sensor<float>(DD_TYPE_FLOAT, 43), 0.5f);
        EXPECT_FLOAT_EQ(Config<float>(DD_TYPE_FLOAT, 57), 9.5f);
        EXPECT_FLOAT_EQ(Sensor<float>(DD_TYPE_FLOAT, 44), 9.5f);
        EXPECT_EQ(Flag(30), 1);
        EXPECT_TRUE(WriteRequested());
        EXPECT_EQ(Flag(31), c.flag31);
        EXPECT_EQ(Flag(35), c.flag35);
        EXPECT_EQ(Flag(33), c.comparison == kKnown ? 0 : 1);
        EXPECT_EQ(Sensor<std::uint16_t>(DD_TYPE_U16, 11), c.want_sensor11);
        EXPECT_EQ(Sensor<std::uint16_t>(DD_TYPE_U16, 3), c.want_sensor3);
        EXPECT_EQ(Config<std::uint16_t>(DD_TYPE_U16, 25), c.want_config25);
        if (c.comparison != kKnown) {
            EXPECT_EQ(Param<std::uint16_t>(96), 20);
            EXPECT_EQ(Param<std::uint16_t>(97), 3);
        }
    }
}

TEST_F(SensorSync, Co2HiSetupCountsOnlyRealChanges) {
    struct Case {
        const char* name;
        float item36;
        SensorCo2HiSetup extra;  // flags and item 11 of the record
        bool write;
        float want36;
        std::uint8_t flag35;
    };
    // A float 36 only 1e-10 from the sensor's 0 is not a change, so the sensor keeps 0 and nothing
    // is written; 2e-9 is stored and requests the write. flag_b at 1 requests a write and lands in
    // byte 33. flag_c at 2 is stored in byte 34 without a write. A new item 11 (45 against 30)
    // requests the write and sets byte 35.
    const Case cases[] = {
        {"1e-10 apart", 1e-10f, {}, false, 0.0f, 0},
        {"2e-9 apart", 2e-9f, {}, true, 2e-9f, 0},
        {"flag B", 0.0f, {.flag_b = 1}, true, 0.0f, 0},
        {"flag of 2", 0.0f, {.flag_c = 2}, false, 0.0f, 0},
        {"item 11", 0.0f, {.item11 = 45}, true, 0.0f, 1},
        {"item 11 same", 0.0f, {.item11 = 30}, false, 0.0f, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Start(17, kKnown);
        SetSensor<float>(DD_TYPE_FLOAT, 36, 0.0f);
        SetSensor<float>(DD_TYPE_FLOAT, 37, 4.0f);
        SetSensor<std::uint16_t>(DD_TYPE_U16, 3, 7);
        SetSensor<std::uint16_t>(DD_TYPE_U16, 4, 8);
        SetSensor<std::uint16_t>(DD_TYPE_U16, 11, 30);
        // Bytes 30 and 35 start at 1. The apply always clears 30, and 35 ends at 1 only when item
        // 11 changes.
        SetSensor<std::uint8_t>(DD_TYPE_BYTE, 30, 1);
        SetSensor<std::uint8_t>(DD_TYPE_BYTE, 35, 1);
        // Items 3, 4 and 37 are made equal to the sensor's, so only the case's own field can
        // differ.
        SensorCo2HiSetup setup = c.extra;
        setup.item3 = 7;
        setup.item4 = 8;
        setup.item36 = c.item36;
        setup.item37 = 4.0f;
        SENSOR_SEQ_ApplyCo2HiSetup(kChannel, &setup);
        EXPECT_EQ(WriteRequested(), c.write);
        EXPECT_EQ(Flag(31), c.write ? 1 : 0);
        EXPECT_EQ(Flag(30), 0);
        EXPECT_EQ(Flag(35), c.flag35);
        EXPECT_EQ(Flag(33), setup.flag_b);
        EXPECT_EQ(Flag(34), setup.flag_c);
        EXPECT_EQ(Sensor<float>(DD_TYPE_FLOAT, 36), c.want36);
    }
}

// ---- TDL ----------------------------------------------------------------------------------------

TEST_F(SensorSync, TdlStartUpSyncsTheInterval) {
    struct Case {
        const char* name;
        std::uint8_t comparison;
        std::uint16_t config27;
        std::uint16_t want27;
        std::uint16_t want_sensor14;
        bool write;
    };
    // A new model, and a known sensor with 0 configured, both take the sensor's interval 12 into
    // configuration U16 27. A known sensor with another configured value sends it to sensor U16
    // 14, sets byte 45 and requests a write; equal values change nothing. Byte 46 is cleared every
    // time.
    const Case cases[] = {
        {"new", kNewModel, 50, 12, 12, false},
        {"known, none configured", kKnown, 0, 12, 12, false},
        {"known, other", kKnown, 50, 50, 50, true},
        {"known, same", kKnown, 12, 12, 12, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Start(21, c.comparison);
        SetSensor<std::uint16_t>(DD_TYPE_U16, 14, 12);
        SetConfig<std::uint16_t>(DD_TYPE_U16, 27, c.config27);
        SetSensor<std::uint8_t>(DD_TYPE_BYTE, 46, 1);
        EXPECT_EQ(SENSOR_SEQ_InitTdlParams(kChannel), 1);
        EXPECT_EQ(Config<std::uint16_t>(DD_TYPE_U16, 27), c.want27);
        EXPECT_EQ(Sensor<std::uint16_t>(DD_TYPE_U16, 14), c.want_sensor14);
        EXPECT_EQ(Flag(45), c.write ? 1 : 0);
        EXPECT_EQ(Flag(46), 0);
        EXPECT_EQ(WriteRequested(), c.write);
    }
}

TEST_F(SensorSync, TdlSetupRequestsAWriteOnlyForASetFlag) {
    struct Case {
        const char* name;
        SensorTdlSetup setup;
        std::uint8_t flags[3];  // 45, 46, 47
        std::uint16_t want14;
    };
    // The third member carries the value for sensor U16 14. A new value sets byte 45, the first
    // member sets byte 46 and the second sets byte 47; any set byte requests the write. Byte 44 is
    // preset and always ends at 0.
    const Case cases[] = {
        {"nothing", {0, 0, 0}, {0, 0, 0}, 12}, {"same value", {0, 0, 12}, {0, 0, 0}, 12},
        {"value", {0, 0, 40}, {1, 0, 0}, 40},  {"flag A", {1, 0, 0}, {0, 1, 0}, 12},
        {"flag B", {0, 1, 0}, {0, 0, 1}, 12},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Start(21, kKnown);
        SetSensor<std::uint16_t>(DD_TYPE_U16, 14, 12);
        SetSensor<std::uint8_t>(DD_TYPE_BYTE, 44, 1);
        SENSOR_SEQ_ApplyTdlSetup(kChannel, &c.setup);
        EXPECT_EQ(Flag(44), 0);
        EXPECT_EQ(Flag(45), c.flags[0]);
        EXPECT_EQ(Flag(46), c.flags[1]);
        EXPECT_EQ(Flag(47), c.flags[2]);
        EXPECT_EQ(Sensor<std::uint16_t>(DD_TYPE_U16, 14), c.want14);
        EXPECT_EQ(WriteRequested(), c.flags[0] + c.flags[1] + c.flags[2] != 0);
    }
}

TEST_F(SensorSync, TdlParamsWriteEachChangedValue) {
    // The sensor is loaded with exactly these values, so only the member a case alters differs.
    const SensorTdlParams same{.item41 = 1,
                               .item32 = 2.0f,
                               .item33 = 3.0f,
                               .item42 = 4,
                               .item34 = 5.0f,
                               .item35 = 6.0f,
                               .item12 = 7};
    struct Case {
        const char* name;
        void (*change)(SensorTdlParams&);
        bool write;
    };
    // A changed float, byte or 16-bit item is written to the sensor, sets byte 44 and requests the
    // write; with nothing changed, byte 44 ends at 0. Byte 47 is cleared in every case.
    const Case cases[] = {
        {"none", [](SensorTdlParams&) {}, false},
        {"float 34", [](SensorTdlParams& p) { p.item34 = 5.5f; }, true},
        {"byte 42", [](SensorTdlParams& p) { p.item42 = 0; }, true},
        {"16-bit 12", [](SensorTdlParams& p) { p.item12 = 70; }, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Start(21, kKnown);
        SetSensor<std::uint8_t>(DD_TYPE_BYTE, 41, same.item41);
        SetSensor<float>(DD_TYPE_FLOAT, 32, same.item32);
        SetSensor<float>(DD_TYPE_FLOAT, 33, same.item33);
        SetSensor<std::uint8_t>(DD_TYPE_BYTE, 42, same.item42);
        SetSensor<float>(DD_TYPE_FLOAT, 34, same.item34);
        SetSensor<float>(DD_TYPE_FLOAT, 35, same.item35);
        SetSensor<std::uint16_t>(DD_TYPE_U16, 12, same.item12);
        SetSensor<std::uint8_t>(DD_TYPE_BYTE, 47, 1);
        SensorTdlParams params = same;
        c.change(params);
        SENSOR_SEQ_ApplyTdlParams(kChannel, &params);
        EXPECT_EQ(Flag(44), c.write ? 1 : 0);
        EXPECT_EQ(Flag(47), 0);
        EXPECT_EQ(WriteRequested(), c.write);
        EXPECT_FLOAT_EQ(Sensor<float>(DD_TYPE_FLOAT, 34), params.item34);
        EXPECT_EQ(Flag(42), params.item42);
        EXPECT_EQ(Sensor<std::uint16_t>(DD_TYPE_U16, 12), params.item12);
    }
}

// ---- Step 1 -------------------------------------------------------------------------------------

TEST_F(SensorSync, StartupStepOneRunsTheRegisteredSetUpOfEachType) {
    struct Case {
        std::uint8_t type;
        void (*prepare)();
        bool (*done)();
    };
    // Types 0 and 14 expect the outcome of the known pH case, 12 the optical O2 one, 17 the CO2
    // high-range one and 21 the TDL one. Each done() checks values that type's set-up writes.
    const Case cases[] = {
        {0,
         [] {
             SetVersion("7.0");
             SetSensor<std::uint8_t>(DD_TYPE_BYTE, 71, 8);
         },
         [] { return Flag(71) == 4 && Flag(72) == 1; }},
        {14,
         [] {
             SetVersion("7.0");
             SetSensor<std::uint8_t>(DD_TYPE_BYTE, 71, 8);
         },
         [] { return Flag(71) == 4 && Flag(72) == 1; }},
        {12, [] {}, [] { return Flag(62) == 1; }},
        {17, [] {}, [] { return Flag(30) == 1; }},
        {21,
         [] {
             SetSensor<std::uint16_t>(DD_TYPE_U16, 14, 12);
             SetConfig<std::uint16_t>(DD_TYPE_U16, 27, 50);
         },
         [] { return Sensor<std::uint16_t>(DD_TYPE_U16, 14) == 50 && Flag(45) == 1; }},
    };
    for (const Case& c : cases) {
        // Each type runs once with the handlers registered and once without. Without them,
        // StartupStep1 must leave those values untouched and request no write.
        for (const bool registered : {true, false}) {
            SCOPED_TRACE(testing::Message()
                         << "type " << int{c.type} << ", registered " << registered);
            // Cleared before Start because TearDown runs only once per test, and the previous
            // iteration may have registered the handlers.
            APP_CHANNEL_SetSequenceHandlers(nullptr);
            Start(c.type, kKnown);
            if (registered) {
                SENSOR_SEQ_RegisterHandlers();
            }
            c.prepare();
            APP_CHANNEL_StartupStep1(kChannel);
            EXPECT_EQ(c.done(), registered);
            EXPECT_EQ(WriteRequested(), registered);
        }
    }
}

}  // namespace
