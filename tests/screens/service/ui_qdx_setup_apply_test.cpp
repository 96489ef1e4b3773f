// Applying the digital-sensor set-up on the sensor board's topology (channel 0 digital with the
// memory-page position, key 1): the saved copy, parameters and configuration items, and per
// sensor type the sensor items written and the jobs left in the position's request ring (34 the
// parameter write, 40 statistics). Also the shared channel tests of the set-up screens.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <functional>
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
#include "app_services.h"
#include "app_settings.h"
#include "app_timer.h"
#include "app_topology.h"
#include "sensor_mem.h"
#include "ui_edit_copy.h"
#include "ui_qdx_common.h"
#include "ui_qdx_setup.h"
#include "vt_timer.h"

namespace {

constexpr std::uint8_t kChannel = 0;
constexpr std::uint8_t kBoard = 0;
// Port of board 0 whose request ring Waiting reads.
constexpr std::uint8_t kMemoryPort = 2;
constexpr std::uint8_t kMemoryKey = 1;
constexpr std::uint16_t kWrite = 34;
constexpr std::uint16_t kStatistics = 40;

// Returns the job codes waiting at board 0, port 2, in ring order, at most APP_LINK_REQUEST_SLOTS
// of them.
std::vector<std::uint16_t> Waiting() {
    std::uint16_t jobs[APP_LINK_REQUEST_SLOTS] = {};
    const std::size_t count = APP_LINK_GetWaitingJobs_i(kBoard, kMemoryPort, jobs, std::size(jobs));
    return {jobs, jobs + count};
}

// Typed accessors for channel 0 items in the sensor or config block. The DD type passed in must
// match T.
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
std::uint8_t SensorByte(std::uint16_t index) {
    return Sensor<std::uint8_t>(DD_TYPE_BYTE, index);
}
std::uint16_t Sensor16(std::uint16_t index) {
    return Sensor<std::uint16_t>(DD_TYPE_U16, index);
}

class QdxSetupApply : public ::testing::Test {
  protected:
    void SetUp() override { APP_SERVICES_RegisterSettings(); }
    // Removing the settings services and resetting the virtual timer keeps this fixture's state
    // from reaching later tests.
    void TearDown() override {
        APP_SETTINGS_SetServices(nullptr);
        VT_TIMER_ResetForTest_i();
    }

    // A fresh system with channel 0 digital of type, its sensor connected and running (connected
    // 0: no sensor); the saved copy, the edit copy and the requests all zero, SettingsDirty 0.
    static void Start(std::uint8_t type, std::uint8_t connected = 1) {
        // Start brings up the timers, board, records, configuration image, data, queues, hold and
        // sensor memory before the channel configuration goes in.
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
        const ChannelConfig config{.label = "CH1",
                                   .sensor_type_analog = type,
                                   .sensor_type_digital = type,
                                   .sensor_mode = 1,
                                   .option = 0};
        ASSERT_EQ(APP_CHANNEL_SetConfig(kChannel, config), 1);
        APP_CHANNEL_InitMachine();
        APP_CHANNEL_Reset(kChannel);
        APP_CHANNEL_InitStartupState();
        // Channel reset and start-up may leave events in the channel's ring. The ring is emptied
        // because a pending event makes the channel count as not ready.
        APP_QUEUE_Reset(&ChannelEventRing[kChannel]);
        APP_LINK_Initialize();
        // Forcing the channel to running, with matching detected and configured types, makes it a
        // running digital sensor. Passing connected 0 leaves the connection at NONE.
        CHANNEL_STATE[kChannel] = CHANNEL_STATE_RUNNING;
        ChannelRuntime& runtime = *APP_CHANNEL_GetRuntime(kChannel);
        runtime.connection_state =
            connected != 0 ? CHANNEL_CONNECTION_ACCEPTED : CHANNEL_CONNECTION_NONE;
        runtime.detected_type = type;
        runtime.configured_type = type;
        // The key-1 position record gets the type and blank version and model texts, so the
        // firmware and gas checks start from empty strings.
        SensorRecord* record = APP_CHANNEL_GetPositionRecord(kMemoryKey);
        record->sensor_type = type;
        std::memset(record->version1, 0, sizeof record->version1);
        std::memset(record->model, 0, sizeof record->model);
        UiEditCopies.channels[kChannel].config = config;
        // Every channel's saved copy, edit copy and reset requests are zeroed, not only channel
        // 0's.
        for (std::uint8_t channel = 0; channel < APP_SETTINGS_CHANNELS; ++channel) {
            *APP_SETTINGS_GetSensorMonitorSaved(channel) = QdxSetupRecord{};
            UiEditCopies.qdx_setup[channel] = QdxSetupRecord{};
            for (auto& request : QdxResetFlags[channel]) {
                request = 0;
            }
        }
        // The zeroed edit copy is written to the items, and SettingsDirty is then set to 0 so a
        // test can see Apply raise it.
        APP_SETTINGS_SetMeasConfig(&Edit(), kChannel);
        APP_CONFDATA_SetSettingsDirty(0);
    }
    static QdxSetupRecord& Edit() { return UiEditCopies.qdx_setup[kChannel]; }
    // The settings in force before the edit: saved copy, items and edit copy alike.
    static void Before(const std::function<void(QdxSetupRecord&)>& set) {
        set(Edit());
        *APP_SETTINGS_GetSensorMonitorSaved(kChannel) = Edit();
        APP_SETTINGS_SetMeasConfig(&Edit(), kChannel);
    }
    static void SetVersion(const char* text) {
        SensorRecord* record = APP_CHANNEL_GetPositionRecord(kMemoryKey);
        // The copy stops one byte short of the field, and Start has zeroed the field, so the text
        // stays terminated.
        std::strncpy(record->version1, text, sizeof record->version1 - 1);
    }
};

// Each case starts fresh with its type, arranges its edits and item values, then applies. It then
// compares the waiting jobs, in order, and checks the sensor items.
TEST_F(QdxSetupApply, EachSensorTypeWritesItsItemsAndRequestsItsJobs) {
    using J = std::vector<std::uint16_t>;
    struct Case {
        const char* what;
        std::uint8_t type;
        std::function<void()> arrange;
        J jobs;
        std::function<void()> check;
    };
    const Case cases[] = {
        {"unchanged pH", 0,
         [] {
             SetVersion("7.1");
             SetSensor<std::uint8_t>(DD_TYPE_BYTE, 71, 4);
         },
         J{}, [] { EXPECT_EQ(SensorByte(72), 0); }},
        {"pH TTM initial 100 -> 120", 0,
         [] {
             // Raising the TTM initial value from 100 to 120 writes float item 13 and queues the
             // parameter write.
             Before([](QdxSetupRecord& r) { r.p134 = 100.0f; });
             SetSensor<float>(DD_TYPE_FLOAT, 13, 100.0f);
             Edit().p134 = 120.0f;
         },
         J{kWrite}, [] { EXPECT_EQ(Sensor<float>(DD_TYPE_FLOAT, 13), 120.0f); }},
        {"pH TTM initial 100 -> 0", 0,
         [] {
             // An edit to 0 queues nothing and leaves the sensor's 100 in place.
             Before([](QdxSetupRecord& r) { r.p134 = 100.0f; });
             SetSensor<float>(DD_TYPE_FLOAT, 13, 100.0f);
             Edit().p134 = 0.0f;
         },
         J{}, [] { EXPECT_EQ(Sensor<float>(DD_TYPE_FLOAT, 13), 100.0f); }},
        {"pH firmware 6.5", 0,
         [] {
             // With firmware 6.5 and reset request 1 at 2, byte 71 keeps 8, byte 72 goes from 1 to
             // 0, and no job is queued.
             SetVersion("6.5");
             QdxResetFlags[kChannel][1] = 2;
             SetSensor<std::uint8_t>(DD_TYPE_BYTE, 71, 8);
             SetSensor<std::uint8_t>(DD_TYPE_BYTE, 72, 1);
         },
         J{},
         [] {
             EXPECT_EQ(SensorByte(71), 8);
             EXPECT_EQ(SensorByte(72), 0);
         }},
        {"pH firmware 6.999999, High", 0,
         [] {
             // On firmware read as above 7, the same request raises byte 71 from 8 to 12, adding
             // 4. It also sets byte 72 to 1 and queues the write.
             SetVersion("6.999999");
             QdxResetFlags[kChannel][1] = 2;
             SetSensor<std::uint8_t>(DD_TYPE_BYTE, 71, 8);
         },
         J{kWrite},
         [] {
             EXPECT_EQ(SensorByte(71), 12);
             EXPECT_EQ(SensorByte(72), 1);
         }},
        {"pH TTM reset", 14, [] { QdxResetFlags[kChannel][0] = 1; }, J{kWrite},
         [] { EXPECT_EQ(SensorByte(21), 1); }},
        {"unchanged digital conductivity", 5,
         [] {
             // Even with nothing edited, digital conductivity clears bytes 30 and 31, sets byte
             // 33, and writes the low 16 bits of p225. For p225 = 70000 that is 70000 − 65536 =
             // 4464. A write job follows.
             Before([](QdxSetupRecord& r) { r.p225 = 70000; });
             SetSensor<std::uint8_t>(DD_TYPE_BYTE, 30, 1);
             SetSensor<std::uint8_t>(DD_TYPE_BYTE, 31, 1);
         },
         J{kWrite},
         [] {
             EXPECT_EQ(SensorByte(30), 0);
             EXPECT_EQ(SensorByte(31), 0);
             EXPECT_EQ(SensorByte(33), 1);
             EXPECT_EQ(Sensor16(22), 4464) << "70000's low 16 bits";
             EXPECT_EQ(SensorByte(28), 0);
         }},
        {"digital conductivity high temperature reset", 6, [] { Edit().p222 = 1; },
         J{kWrite, kStatistics}, [] { EXPECT_EQ(SensorByte(28), 1); }},
        {"unchanged optical O2", 12, [] { SetSensor<std::uint8_t>(DD_TYPE_BYTE, 62, 1); },
         J{kWrite},
         [] {
             EXPECT_EQ(SensorByte(57), 1);
             EXPECT_EQ(SensorByte(62), 0);
             EXPECT_EQ(SensorByte(61), 0);
         }},
        {"optical O2 values", 12,
         [] {
             // p118 goes to 16-bit item 3. An ACT initial value of 30 sets byte 61, and reset
             // request 12 sets byte 67; both jobs are queued.
             Edit().p118 = 40;
             Edit().p123 = 30.0f;
             QdxResetFlags[kChannel][12] = 1;
         },
         J{kWrite, kStatistics},
         [] {
             EXPECT_EQ(Sensor16(3), 40);
             EXPECT_EQ(SensorByte(61), 1) << "ACT initial differs from the sensor's";
             EXPECT_EQ(SensorByte(67), 1);
         }},
        {"O2 CIP reset", 1,
         [] {
             // The CIP reset clears 16-bit item 0 from 5 and queues only the statistics job.
             QdxResetFlags[kChannel][7] = 1;
             SetSensor<std::uint16_t>(DD_TYPE_U16, 0, 5);
         },
         J{kStatistics}, [] { EXPECT_EQ(Sensor16(0), 0); }},
        {"conductivity SIP reset", 8, [] { QdxResetFlags[kChannel][16] = 1; }, J{kStatistics},
         [] {}},
        {"O3 SAN cycle time 30 -> 31", 13,
         [] {
             // A cycle time changed from 30 to 31 queues a write, while the same value as before
             // queues nothing.
             Before([](QdxSetupRecord& r) { r.p292 = 30; });
             Edit().p292 = 31;
         },
         J{kWrite}, [] {}},
        {"O3 SAN cycle time back to 30", 13, [] { Before([](QdxSetupRecord& r) { r.p292 = 30; }); },
         J{}, [] {}},
        {"O3 TTM reset", 13,
         [] {
             // The O3 TTM reset sets byte 21, clears 16-bit item 11 from 7 and queues both jobs.
             QdxResetFlags[kChannel][6] = 1;
             SetSensor<std::uint16_t>(DD_TYPE_U16, 11, 7);
         },
         J{kWrite, kStatistics},
         [] {
             EXPECT_EQ(SensorByte(21), 1);
             EXPECT_EQ(Sensor16(11), 0);
         }},
        {"CO2 autoclave reset", 16,
         [] {
             // The CO2 autoclave reset clears byte 72 and queues statistics only.
             QdxResetFlags[kChannel][21] = 1;
             SetSensor<std::uint8_t>(DD_TYPE_BYTE, 72, 1);
         },
         J{kStatistics}, [] { EXPECT_EQ(SensorByte(72), 0); }},
        {"flow sensor", 9, [] { QdxResetFlags[kChannel][0] = 1; }, J{}, [] {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Start(c.type);
        c.arrange();
        UI_ScreenQdxSetup_Apply();
        EXPECT_EQ(Waiting(), c.jobs);
        c.check();
    }
}

// Without a connected sensor, the saved copy, parameter 134 and the config items all take the
// edit. Sensor items stay untouched, no job is queued, SettingsDirty becomes 1 and the reset
// requests remain set.
TEST_F(QdxSetupApply, ChannelWithoutSensorGetsSettingsButNoSensorWrites) {
    Start(0, 0);
    SetSensor<float>(DD_TYPE_FLOAT, 13, 100.0f);
    Edit().p134 = 120.0f;
    Edit().p129 = 33;
    QdxResetFlags[kChannel][0] = 1;
    UI_ScreenQdxSetup_Apply();

    EXPECT_EQ(APP_SETTINGS_GetSensorMonitorSaved(kChannel)->p134, 120.0f);
    float stored = 0.0f;
    APP_CONFDATA_GetParam(134, kChannel, &stored, sizeof stored);
    EXPECT_EQ(stored, 120.0f);
    EXPECT_EQ(Config<float>(DD_TYPE_FLOAT, 7), 120.0f);
    EXPECT_EQ(Config<std::uint16_t>(DD_TYPE_U16, 0), 33);
    EXPECT_EQ(Sensor<float>(DD_TYPE_FLOAT, 13), 100.0f);
    EXPECT_EQ(SensorByte(21), 0);
    EXPECT_TRUE(Waiting().empty());
    EXPECT_EQ(APP_CONFDATA_GetSettingsDirty(), 1u);
    // The event starts nonzero so that the zeros read back show it was overwritten by the one
    // queued hold update.
    AppEvent event{1, 1, 1, 1};
    ASSERT_EQ(APP_QUEUE_Take(&HoldUpdateQueue, &event), 1);
    EXPECT_EQ(event.code, 0u);
    EXPECT_EQ(event.argument1, 0u);
    EXPECT_EQ(event.argument2, 0u);
    EXPECT_EQ(event.argument3, 0u);
    EXPECT_EQ(APP_QUEUE_Take(&HoldUpdateQueue, &event), 0) << "one event";
    EXPECT_EQ(QdxResetFlags[kChannel][0], 1) << "the requests stay";
}

TEST_F(QdxSetupApply, FirmwareTestReadsTheVersionAsSinglePrecision) {
    struct Case {
        const char* version;
        std::uint8_t above;
    };
    // "6.999999" is the float 6.99999905, above the double 6.999999.
    const Case cases[] = {
        {"6.5", 0},   {"6.999999", 1}, {"6.99999", 0}, {"7.0", 1},
        {"7.02b", 1}, {"+8", 1},       {"", 0},        {"abc", 0},
    };
    // The version text is read as a leading number: "7.02b" and "+8" count as above, and texts
    // that do not start with a number count as not above.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.version);
        Start(0);
        SetVersion(c.version);
        EXPECT_EQ(UI_Qdx_FirmwareAbove7(kChannel), c.above);
    }
    // Channel 2, which Start does not set up, gives 0.
    EXPECT_EQ(UI_Qdx_FirmwareAbove7(2), 0);
}

TEST_F(QdxSetupApply, GasSensorAndChoosableChannels) {
    Start(1);
    SensorRecord* record = APP_CHANNEL_GetPositionRecord(kMemoryKey);
    // A model whose twelfth character is G in either case counts as a gas sensor; an L there does
    // not.
    for (const char* model : {"ABCDEFGHIJKG", "ABCDEFGHIJKg"}) {
        std::strncpy(record->model, model, sizeof record->model - 1);
        EXPECT_EQ(UI_Qdx_IsGasSensor(kChannel), 1) << model;
    }
    std::strncpy(record->model, "ABCDEFGHIJKL", sizeof record->model - 1);
    EXPECT_EQ(UI_Qdx_IsGasSensor(kChannel), 0);
    std::memset(record->model, 0, sizeof record->model);
    std::strncpy(record->model, "ABCG", sizeof record->model - 1);
    EXPECT_EQ(UI_Qdx_IsGasSensor(kChannel), 0) << "too short";

    // Only a ready, digital, non-flow channel is offered. Here channel 0 with type 1 is the one
    // choice.
    ASSERT_EQ(UI_Qdx_IsReady(kChannel), 1);
    ASSERT_EQ(UI_Qdx_CollectChannels(), 1);
    EXPECT_EQ(QdxChannelChoices.channels[0], kChannel);
    APP_CHANNEL_GetRuntime(kChannel)->detected_type = 10;
    EXPECT_EQ(UI_Qdx_CollectChannels(), 0) << "flow sensor";
    APP_CHANNEL_GetRuntime(kChannel)->detected_type = 1;
    // A single pending event in the channel's ring is enough to make it not ready.
    const AppEvent pending{1, 0, 0, 0};
    APP_QUEUE_TryPut(&ChannelEventRing[kChannel], pending);
    EXPECT_EQ(UI_Qdx_CollectChannels(), 0) << "not ready";
    APP_QUEUE_Reset(&ChannelEventRing[kChannel]);
    // Sensor mode 0 in the edit copy's channel configuration makes the channel analog, so it is no
    // longer offered.
    UiEditCopies.channels[kChannel].config.sensor_mode = 0;
    EXPECT_EQ(UI_Qdx_CollectChannels(), 0) << "analog";
}

}  // namespace

namespace {

// The edit copy starts from the saved copy; a digital channel's fields with an item come from it.
TEST_F(QdxSetupApply, EditCopyLoadsTheSavedCopyThenTheItems) {
    // p141 has no item, so it keeps the saved 20-then-1 value. p129 is read back from config
    // 16-bit item 0, the same item Apply wrote it to in the no-sensor test.
    Start(0);
    Before([](QdxSetupRecord& r) {
        r.p129 = 20;
        r.p141 = 1;
    });
    APP_DATA_SetItem<std::uint16_t>(DD_BLOCK_CONFIG, DD_TYPE_U16, 0, kChannel, 25);
    Edit() = QdxSetupRecord{};
    UI_EditCopy_LoadQdxSetup();
    EXPECT_EQ(Edit().p141, 1) << "no item: the saved value";
    EXPECT_EQ(Edit().p129, 25) << "from its item";
}

}  // namespace
