// The channel's sensor requests, value synchronisation and start-up steps 1-4 on the sensor
// board's topology (board 0: port 1 analog, key 0; port 2 memory-page sensor, key 1; port 3
// command sensor, key 2; all on channel 0). The channel's state is set directly; the requested
// jobs are read from the link's request rings.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "app_board.h"
#include "app_channel.h"
#include "app_channel_machine.h"
#include "app_channel_sensor.h"
#include "app_clock.h"
#include "app_confdata.h"
#include "app_data.h"
#include "app_diag.h"
#include "app_hold.h"
#include "app_link.h"
#include "app_queue.h"
#include "app_relay.h"
#include "app_services.h"
#include "app_setpoint.h"
#include "app_settings.h"
#include "app_settings_channel.h"
#include "app_settings_sensor.h"
#include "app_temp.h"
#include "app_timer.h"
#include "app_topology.h"
#include "vt_datetime.h"
#include "vt_rtc.h"
#include "vt_timer.h"

namespace {

// Record keys index APP_CHANNEL_GetPositionRecord; ports index the link's request rings of board
// 0.
constexpr std::uint8_t kChannel = 0;
constexpr std::uint8_t kBoard = 0;
constexpr std::uint8_t kAnalogPort = 1;
constexpr std::uint8_t kMemoryPort = 2;
constexpr std::uint8_t kCommandPort = 3;
constexpr std::uint8_t kAnalogKey = 0;
constexpr std::uint8_t kMemoryKey = 1;
constexpr std::uint8_t kCommandKey = 2;

using Jobs = std::vector<std::uint16_t>;

// Returns the jobs waiting on one port of board 0 in the link's order, at most
// APP_LINK_REQUEST_SLOTS of them; an empty ring gives an empty vector.
Jobs Waiting(std::uint8_t port) {
    std::uint16_t jobs[APP_LINK_REQUEST_SLOTS] = {};
    const std::size_t count = APP_LINK_GetWaitingJobs_i(kBoard, port, jobs, std::size(jobs));
    return {jobs, jobs + count};
}

float SensorF(std::uint16_t index) {
    float value = 0;
    APP_DATA_Get(APP_DATA_ItemId(DD_BLOCK_SENSOR, DD_TYPE_FLOAT, index), kChannel, &value,
                 sizeof value);
    return value;
}
void SetSensorF(std::uint16_t index, float value) {
    APP_DATA_Set(APP_DATA_ItemId(DD_BLOCK_SENSOR, DD_TYPE_FLOAT, index), kChannel, &value,
                 sizeof value);
}
float ConfigF(std::uint16_t index) {
    float value = 0;
    APP_DATA_Get(APP_DATA_ItemId(DD_BLOCK_CONFIG, DD_TYPE_FLOAT, index), kChannel, &value,
                 sizeof value);
    return value;
}
// The size passed is sizeof T, so T must match the item's width, as in std::uint16_t{7} for a U16
// item.
template <typename T>
T Item(DataItemId id) {
    T value{};
    APP_DATA_Get(id, kChannel, &value, sizeof value);
    return value;
}
template <typename T>
void SetItem(DataItemId id, T value) {
    APP_DATA_Set(id, kChannel, &value, sizeof value);
}
// A per-channel parameter of the channel.
template <typename T>
T Param(std::uint32_t id) {
    T value{};
    APP_CONFDATA_GetParam(id, kChannel, &value, sizeof value);
    return value;
}
constexpr DataItemId SensorU16(std::uint16_t index) {
    return APP_DATA_ItemId(DD_BLOCK_SENSOR, DD_TYPE_U16, index);
}

std::int64_t Wall2007() {
    return 1180699200000;  // 2007-06-01 12:00 UTC, before the clock's plausible dates
}

// TearDown clears the event handler, the start-up flag, the wall clock and the timers, which
// outlive a single test as globals.
class AppChannelStartup : public ::testing::Test {
  protected:
    void SetUp() override { Start(1); }
    void TearDown() override {
        APP_CHANNEL_SetEventHandler(nullptr);
        APP_CHANNEL_SetStartupDone(0);
        VT_RTC_SetWallClock_i(nullptr);
        VT_TIMER_ResetForTest_i();
    }

    // A fresh system with channel 0 in mode (1 digital), reset, then taken as connected with
    // the memory-page sensor (digital) or the analog position.
    static void Start(std::uint8_t mode) {
        // Timers, board, records, configuration image, data, queues, holds and set points are
        // rebuilt before the channel is configured and its machine initialised, so no state of a
        // previous case leaks in.
        VT_TIMER_ResetForTest_i();
        APP_TIMER_Initialize();
        ASSERT_EQ(APP_CHANNEL_SetBoardType(BOARD_TYPE_SENSOR, 0), 1);
        ASSERT_EQ(APP_CHANNEL_SetupBoard(), 1);
        APP_BOARD_ClearRecords();
        ASSERT_EQ(APP_CONFDATA_InitImage(), 1);
        APP_DATA_Initialize();
        APP_QUEUE_Initialize();
        APP_QUEUE_Reset(&GuiNotifyQueue);
        APP_HOLD_Initialize(1);
        APP_SETPOINT_Initialize();
        ChannelConfig config{.label = "CH1",
                             .sensor_type_analog = 0,
                             .sensor_type_digital = 0,
                             .sensor_mode = mode,
                             .option = 0};
        ASSERT_EQ(APP_CHANNEL_SetConfig(kChannel, config), 1);
        APP_CHANNEL_InitMachine();
        APP_CHANNEL_Reset(kChannel);
        APP_CHANNEL_InitStartupState();
        APP_QUEUE_Reset(&ChannelEventRing[kChannel]);
        APP_LINK_Initialize();
        // The channel skips identification: its state and an accepted connection are set directly,
        // which is what the request functions check.
        CHANNEL_STATE[kChannel] = CHANNEL_STATE_STARTING;
        Runtime().connection_state = CHANNEL_CONNECTION_ACCEPTED;
        // Clearing the dirty flag lets a test see that a step marks the settings dirty.
        APP_CONFDATA_SetSettingsDirty(0);
    }
    static ChannelRuntime& Runtime() { return *APP_CHANNEL_GetRuntime(kChannel); }
    static SensorRecord& Record(std::uint8_t key) { return *APP_CHANNEL_GetPositionRecord(key); }
    static ChannelSensorState& State() { return *APP_CHANNEL_GetSensorState(kChannel); }
    // The channel's sensor of detected (and configured) type.
    static void SetType(std::uint8_t type) {
        // Detected and configured types agree and the memory-page record reports the same type, so
        // no comparison sees a differing sensor.
        Runtime().detected_type = type;
        Runtime().configured_type = type;
        Record(kMemoryKey).sensor_type = type;
    }
    // Takes the channel's next event; 0 when the ring is empty.
    static std::uint32_t NextEvent() {
        AppEvent event{};
        return APP_QUEUE_Take(&ChannelEventRing[kChannel], &event) == 1 ? event.code : 0;
    }
    // Unlike the main-loop test's screen, this drain does not mark prompts as shown; it only
    // returns their numbers relative to APP_CHANNEL_PROMPT_FIRST.
    static std::vector<std::uint32_t> Prompts() {
        std::vector<std::uint32_t> prompts;
        AppEvent note{};
        while (APP_QUEUE_Take(&GuiNotifyQueue, &note) == 1) {
            prompts.push_back(note.code - APP_CHANNEL_PROMPT_FIRST);
        }
        return prompts;
    }
    // One simulated second is APP_TIMER_DIVIDER ticks followed by one run of the expired timers.
    static void Seconds(std::uint32_t seconds) {
        for (std::uint32_t second = 0; second < seconds; ++second) {
            for (std::uint32_t step = 0; step < APP_TIMER_DIVIDER; ++step) {
                APP_TIMER_Tick();
            }
            APP_TIMER_RunExpired(39, 46);
        }
    }
    // Hands the event straight to the step callback, bypassing the channel's event ring.
    static void Answer(std::uint32_t code) {
        APP_CHANNEL_StepCallback(kChannel, AppEvent{.code = code});
    }
};

TEST_F(AppChannelStartup, RequestsTakeTheJobOfTheConnectedPositionsKind) {
    using Request = std::uint8_t (*)(std::uint8_t);
    struct Case {
        const char* name;
        Request request;
        std::uint16_t memory;  // 0: nothing
        std::uint16_t command;
        std::uint16_t analog;
    };
    // Each row gives the job expected on the memory-page, command and analog position; 0 means the
    // request queues nothing there, as for a parameter write on the analog port.
    const Case cases[] = {
        {"update", APP_CHANNEL_RequestUpdateJob, 41, 59, 10},
        {"parameter write", APP_CHANNEL_RequestParamsWrite, 34, 51, 0},
        {"statistics", APP_CHANNEL_RequestStatisticsJob, 40, 58, 0},
        {"job 56", APP_CHANNEL_RequestJob56, 0, 56, 0},
        {"job 57", APP_CHANNEL_RequestJob57, 0, 57, 0},
        {"marker", APP_CHANNEL_RequestMarkerJob, 42, 60, 20},
        {"step 2",
         [](std::uint8_t channel) -> std::uint8_t {
             APP_CHANNEL_StartupStep2(channel);
             return 1;
         },
         21, 43, 0},
    };
    // The member pointer picks the column of Case that holds the expected job for this position's
    // port.
    struct Position {
        std::uint8_t mode;
        std::uint8_t port;
        std::uint16_t Case::*job;
    };
    const Position positions[] = {{1, kMemoryPort, &Case::memory},
                                  {1, kCommandPort, &Case::command},
                                  {0, kAnalogPort, &Case::analog}};
    for (const Position& position : positions) {
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(c.name) + " on port " + std::to_string(position.port));
            // Each case starts a fresh system, so the rings hold only this request's job.
            Start(position.mode);
            if (position.port == kCommandPort) {
                Record(kMemoryKey).candidate = 0;  // the command sensor is the one found
            }
            const std::uint16_t job = c.*position.job;
            EXPECT_EQ(c.request(kChannel), 1);
            // A request queues at most one job on the connected position's port, none when its
            // column is 0.
            EXPECT_EQ(Waiting(position.port), job == 0 ? Jobs{} : Jobs{job});

            // Not connected: nothing anywhere.
            APP_LINK_Initialize();
            // With the connection marked as a differing type, the request still returns 1 but no
            // port receives a job.
            Runtime().connection_state = CHANNEL_CONNECTION_TYPE_DIFFERS;
            EXPECT_EQ(c.request(kChannel), 1);
            for (const std::uint8_t port : {kAnalogPort, kMemoryPort, kCommandPort}) {
                EXPECT_TRUE(Waiting(port).empty());
            }
        }
    }
}

TEST_F(AppChannelStartup, SyncSensorPairTakesAMissingValueAndWritesADifferentOne) {
    struct Case {
        float configured;
        float sensor;
        std::uint8_t result;
        float configured_after;
        float sensor_after;
        Jobs jobs;
    };
    const Case cases[] = {
        {0.0f, 5.5f, 0, 5.5f, 5.5f, {}},    // nothing configured: the sensor's value
        {5.5f, 6.0f, 1, 5.5f, 5.5f, {34}},  // configured value wins, written
        {5.5f, 5.5f, 0, 5.5f, 5.5f, {}},    // equal: nothing
        {-2.0f, 3.0f, 0, 3.0f, 3.0f, {}},   // below 1e-9 counts as missing
    };
    // The link is reset per case so each case sees only its own write job; items 12 and 13 are the
    // configured and sensor values of the pair.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.configured);
        APP_LINK_Initialize();
        SetSensorF(12, c.configured);
        SetSensorF(13, c.sensor);
        EXPECT_EQ(APP_CHANNEL_SyncSensorPair(kChannel, 12, 13), c.result);
        EXPECT_FLOAT_EQ(SensorF(12), c.configured_after);
        EXPECT_FLOAT_EQ(SensorF(13), c.sensor_after);
        EXPECT_EQ(Waiting(kMemoryPort), c.jobs);
    }
    // CompareValues gives the sign of the first value against the second: 24 against 30 gives -1,
    // equal values 0.
    EXPECT_EQ(APP_CHANNEL_CompareValues(1.0f, 1.0f), 0);
    EXPECT_EQ(APP_CHANNEL_CompareValues(24.0f, 30.0f), -1);
    EXPECT_EQ(APP_CHANNEL_CompareValues(30.0f, 24.0f), 1);
}

TEST_F(AppChannelStartup, AmpDeltaAndO3ParametersFollowTheConfiguration) {
    SetType(2);
    // Amp delta is config float 34 minus sensor float 47: 10 - 2.5 gives 7.5 in sensor float 48.
    SetItem(APP_DATA_ItemId(DD_BLOCK_CONFIG, DD_TYPE_FLOAT, 34), 10.0f);
    SetSensorF(47, 2.5f);
    APP_CHANNEL_UpdateAmpDelta(kChannel);
    EXPECT_FLOAT_EQ(SensorF(48), 7.5f);
    EXPECT_FLOAT_EQ(SensorF(8), 0.0f);  // digital: item 8 untouched

    // Ozone type 13: config U16 17 is 0, so it takes sensor U16 13 (4); sensor U16 14 (8) is
    // overwritten by config U16 18 (7); sensor U16 15 already equals config U16 19 (9); sensor U16
    // 12 takes config byte 23 (3). The one change sent to the sensor queues a single job 34.
    SetType(13);
    SetItem(APP_DATA_ItemId(DD_BLOCK_CONFIG, DD_TYPE_U16, 17), std::uint16_t{0});
    SetItem(APP_DATA_ItemId(DD_BLOCK_CONFIG, DD_TYPE_U16, 18), std::uint16_t{7});
    SetItem(APP_DATA_ItemId(DD_BLOCK_CONFIG, DD_TYPE_U16, 19), std::uint16_t{9});
    SetItem(APP_DATA_ItemId(DD_BLOCK_CONFIG, DD_TYPE_BYTE, 23), std::uint8_t{3});
    SetItem(SensorU16(13), std::uint16_t{4});
    SetItem(SensorU16(14), std::uint16_t{8});
    SetItem(SensorU16(15), std::uint16_t{9});
    APP_CHANNEL_SyncO3Params(kChannel);
    EXPECT_EQ(Item<std::uint16_t>(APP_DATA_ItemId(DD_BLOCK_CONFIG, DD_TYPE_U16, 17)), 4);
    EXPECT_EQ(Item<std::uint16_t>(SensorU16(14)), 7);
    EXPECT_EQ(Item<std::uint16_t>(SensorU16(15)), 9);
    EXPECT_EQ(Item<std::uint16_t>(SensorU16(12)), 3);
    EXPECT_EQ(Waiting(kMemoryPort), Jobs{34});
}

// The monitoring defaults with a connected sensor, through the application core's registration:
// each sensor family the settings name gives its values to its parameters; the fixed intervals
// stay 5 and the other families' parameters 0. Values chosen by hand, distinct per item.
TEST_F(AppChannelStartup, MonitoringDefaultsComeFromTheConnectedSensor) {
    struct Case {
        std::uint8_t type;
        std::uint32_t first;  // parameter of sensor item 12 (the next one takes item 14)
    };
    // Types 0, 14 and 16 fill parameters 134 and 135, types 1, 3 and 15 fill 280 and 281, type 13
    // fills 285 and 286, and types 5 and 12 fill none.
    constexpr Case kCases[] = {{0, 134},  {14, 134}, {16, 134}, {1, 280}, {3, 280},
                               {15, 280}, {13, 285}, {5, 0},    {12, 0}};
    // Registration replaces the settings services, so the previous ones are restored after the
    // loop.
    const AppSettingsServices saved = APP_SETTINGS_GetServices();
    APP_SERVICES_RegisterSettings();
    for (const Case& c : kCases) {
        SCOPED_TRACE(static_cast<int>(c.type));
        Start(1);
        SetType(c.type);
        SetSensorF(12, 3.25f);
        SetSensorF(14, 8.5f);
        SetItem(APP_DATA_ItemId(DD_BLOCK_CONFIG, DD_TYPE_U16, 17), std::uint16_t{21});
        SetItem(APP_DATA_ItemId(DD_BLOCK_CONFIG, DD_TYPE_U16, 18), std::uint16_t{22});
        SetItem(APP_DATA_ItemId(DD_BLOCK_CONFIG, DD_TYPE_U16, 19), std::uint16_t{23});
        ASSERT_EQ(APP_CHANNEL_IsSensorConnected(kChannel), 1);
        ASSERT_EQ(APP_SETTINGS_MonitorDefaults(1), 1);
        for (const std::uint32_t param : {134u, 280u, 285u}) {
            EXPECT_EQ(Param<float>(param), param == c.first ? 3.25f : 0.0f) << param;
            EXPECT_EQ(Param<float>(param + 1), param == c.first ? 8.5f : 0.0f) << param + 1;
        }
        for (std::uint32_t k = 0; k < 3; ++k) {
            // Parameters 290 to 292 take config U16 items 17 to 19 (21, 22, 23) only for type 13;
            // every other type leaves them 0.
            EXPECT_EQ(Param<std::uint16_t>(290 + k), c.type == 13 ? 21 + k : 0) << 290 + k;
        }
        EXPECT_EQ(Param<std::uint16_t>(142), 5);
        // Kind 0 (first start) takes nothing from the sensor.
        ASSERT_EQ(APP_SETTINGS_MonitorDefaults(0), 1);
        EXPECT_EQ(Param<float>(134), 0.0f);
    }
    APP_SETTINGS_SetServices(&saved);
}

TEST_F(AppChannelStartup, GasO2SensorsAreKnownByTypeOrModelMark) {
    struct Case {
        std::uint8_t type;
        const char* model;
        bool gas;
    };
    // The table expects type 15 whatever its model, types 2 and 1 with a model ending in G or g,
    // and neither type 3 ending in A nor type 0 ending in G.
    const Case cases[] = {{15, "X", true},
                          {2, "OXY-4000-12G", true},
                          {1, "OXY-4000-12g", true},
                          {3, "OXY-4000-12A", false},
                          {0, "OXY-4000-12G", false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.model);
        SetType(c.type);
        // At most size - 1 bytes are copied, leaving the model field's last byte as it was.
        std::strncpy(Record(kMemoryKey).model, c.model, sizeof Record(kMemoryKey).model - 1);
        EXPECT_EQ(APP_CHANNEL_IsGasO2Sensor(kChannel), c.gas);
    }
}

TEST_F(AppChannelStartup, StepOneStampsAFirstInstallationAndSyncsOxygenValues) {
    // The wall clock and the RTC are both set to the 2007 instant before step 1 runs.
    VT_RTC_SetWallClock_i(Wall2007);
    VtDateTime record{};
    VT_DATETIME_SecondsTo(static_cast<std::uint32_t>(Wall2007() / 1000), &record);
    VT_RTC_SetClock(&record);

    SetType(0);
    const std::uint8_t install[] = {2, 1, 1};
    std::memcpy(Record(kMemoryKey).installation, install, sizeof install);
    // Byte item 77 starts at 9 so its clearing by step 1 shows.
    SetItem(APP_DATA_ItemId(DD_BLOCK_SENSOR, DD_TYPE_BYTE, 77), std::uint8_t{9});
    APP_CHANNEL_StartupStep1(kChannel);
    EXPECT_EQ(Item<std::uint8_t>(APP_DATA_ItemId(DD_BLOCK_SENSOR, DD_TYPE_BYTE, 77)), 0);
    EXPECT_EQ(Item<std::uint16_t>(0x3020020), 4018);  // 1 January 2009
    char designation[16] = {};
    APP_DATA_GetString(APP_DATA_StringId(DD_BLOCK_SENSORINFO, 1, 6), kChannel, designation,
                       sizeof designation);
    EXPECT_STREQ(designation, "K720-4T1");  // the text the selection writer sends the sensor
    // Step 1 queues job 41 and then job 38 on the memory-page port, in that order.
    EXPECT_EQ(Waiting(kMemoryPort), (Jobs{41, 38}));

    struct Case {
        std::uint8_t type;
        float slope;
    };
    // With comparison 2, types 1 and 15 copy sensor float 47 into config float 34 and set config
    // float 41 to the type's value; both land in parameters 273 and 274 at index 2 * channel + 1
    // and mark the settings dirty.
    for (const Case& c : {Case{1, -674.0f}, Case{15, -800.0f}}) {
        SCOPED_TRACE(static_cast<int>(c.type));
        Start(1);
        SetType(c.type);
        Runtime().comparison = 2;
        SetSensorF(47, 12.5f);
        APP_CHANNEL_StartupStep1(kChannel);
        EXPECT_FLOAT_EQ(ConfigF(34), 12.5f);
        EXPECT_FLOAT_EQ(ConfigF(41), c.slope);
        float stored = 0;
        APP_CONFDATA_GetParam(273, 2 * kChannel + 1, &stored, sizeof stored);
        EXPECT_FLOAT_EQ(stored, 12.5f);
        APP_CONFDATA_GetParam(274, 2 * kChannel + 1, &stored, sizeof stored);
        EXPECT_FLOAT_EQ(stored, c.slope);
        EXPECT_EQ(APP_CONFDATA_GetSettingsDirty(), 1u);
        EXPECT_EQ(Waiting(kMemoryPort), (Jobs{41, 38}));
    }
}

// A memory-page pH sensor of a family without redox potential takes the pH defaults back when a
// redox measurement is left on its channel; other installation blocks keep the user's choice.
TEST_F(AppChannelStartup, StepOneGivesAPhSensorWithoutRedoxItsDefaultMeasurements) {
    struct Case {
        std::uint8_t install[9];
        std::uint8_t reported_type;
        bool redefaulted;
    };
    // By the table, installation blocks starting with 2 redefault unless the ninth byte has bit 2;
    // blocks starting with 1 redefault only with the fifth byte 1 and a reported type 0, not 16; a
    // block starting with 3 keeps the user's choice.
    const Case cases[] = {
        {{2, 1, 4, 0, 0, 0, 0, 0, 0}, 0, true},
        {{2, 1, 1, 0, 0, 0, 0, 0, 0x04}, 0, false},  // ninth byte bit 2: redox present
        {{1, 1, 4, 0, 1, 0, 0, 0, 0}, 0, true},
        {{1, 1, 4, 0, 1, 0, 0, 0, 0}, 16, false},
        {{1, 1, 4, 0, 0, 0, 0, 0, 0}, 0, false},
        {{3, 1, 4, 0, 1, 0, 0, 0, 0}, 0, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::PrintToString(std::vector<int>(c.install, c.install + 9)));
        Start(1);
        SetType(0);
        Record(kMemoryKey).sensor_type = c.reported_type;
        std::memcpy(Record(kMemoryKey).installation, c.install, sizeof c.install);
        // Slot 2 of the digital mode is entry 4 + 2; after the refresh the active measurement
        // holds unit 23, and a redefault puts back 22.
        APP_SETTINGS_SetMeasurementDefaults(kChannel, 0);
        APP_SETTINGS_GetMeasurementEntry(kChannel, 4 + 2)->unit_code = 23;  // digital mode, slot 2
        APP_SETTINGS_RefreshActiveRecords(kChannel);
        APP_CHANNEL_StartupStep1(kChannel);
        EXPECT_EQ(APP_SETTINGS_GetActiveMeasurement(kChannel, 2)->unit_code,
                  c.redefaulted ? 22u : 23u);
    }
}

TEST_F(AppChannelStartup, StepThreeAsksForTheCycleCounterAndCountsBelowTheLimit) {
    struct Case {
        std::uint16_t counter;
        std::uint16_t after;
        Jobs jobs;
    };
    // A counter of 254 stays at 254 and queues nothing; a counter of 10 becomes 11 and queues job
    // 40.
    for (const Case& c : {Case{254, 254, {}}, Case{10, 11, {40}}}) {
        SCOPED_TRACE(c.counter);
        Start(1);
        SetType(0);
        Runtime().comparison = 1;
        SetItem(SensorU16(5), std::uint16_t{3});
        SetItem(SensorU16(2), c.counter);
        APP_CHANNEL_StartupStep3(kChannel);
        // Step 3 posts prompt 4 and no event; while the question is open, each second queues job
        // 35, and the link is reset so each second's request shows alone.
        EXPECT_EQ(Prompts(), std::vector<std::uint32_t>{4});
        EXPECT_EQ(NextEvent(), 0u);
        Seconds(1);
        EXPECT_EQ(Waiting(kMemoryPort), Jobs{35});
        APP_LINK_Initialize();
        Seconds(1);
        EXPECT_EQ(Waiting(kMemoryPort), Jobs{35});
        APP_LINK_Initialize();

        // Answering prompt 4 counts the cycle, posts STEP_DONE and stops the question's timer, so
        // no further job 35 follows.
        Answer(CHANNEL_EVENT_P4_A);
        EXPECT_EQ(Item<std::uint16_t>(SensorU16(2)), c.after);
        EXPECT_EQ(Waiting(kMemoryPort), c.jobs);
        EXPECT_EQ(NextEvent(), CHANNEL_EVENT_STEP_DONE);
        APP_LINK_Initialize();
        Seconds(2);  // the question's timer stopped
        EXPECT_TRUE(Waiting(kMemoryPort).empty());
    }
}

TEST_F(AppChannelStartup, StepThreeGoesOnForTheSameSensorAtItsFirstStart) {
    SetType(0);
    SetItem(SensorU16(5), std::uint16_t{3});
    // At the sensor's first start step 3 posts STEP_DONE with no prompt; the second call asks the
    // question.
    APP_CHANNEL_StartupStep3(kChannel);  // first start, same sensor
    EXPECT_TRUE(Prompts().empty());
    EXPECT_EQ(NextEvent(), CHANNEL_EVENT_STEP_DONE);
    APP_CHANNEL_StartupStep3(kChannel);  // again: the first-start word is used up
    EXPECT_EQ(Prompts(), std::vector<std::uint32_t>{4});

    // Leaving state 4 stops the question's timer.
    CHANNEL_STATE[kChannel] = CHANNEL_STATE_RESET;
    Seconds(2);
    EXPECT_TRUE(Waiting(kMemoryPort).empty());
    EXPECT_EQ(APP_TIMER_IsUsed(APP_TIMER_SLOT_STARTUP_STEP + kChannel), 0);
}

TEST_F(AppChannelStartup, StepFourPolarizesAnOzoneSensorUnderAStartupHold) {
    // An ozone sensor of sub-kind 2 shows prompt 18; its answer shows prompt 19 and sets
    // startup_flag to 2, after which each second queues job 36.
    SetType(13);
    Record(kMemoryKey).sub_kind = 2;
    APP_CHANNEL_StartupStep4(kChannel);
    EXPECT_EQ(Prompts(), std::vector<std::uint32_t>{18});
    Answer(CHANNEL_EVENT_P18_A);
    EXPECT_EQ(Prompts(), std::vector<std::uint32_t>{19});
    EXPECT_EQ(State().startup_flag, 2);
    Seconds(1);
    EXPECT_EQ(Waiting(kMemoryPort), Jobs{36});

    // While the flag is set, the periodic checks hold channel 0 (bit 0 of the start-up hold mask).
    APP_CHANNEL_PeriodicChecks();
    EXPECT_NE(APP_HOLD_GetCategoryMask(HOLD_SENSOR_STARTUP) & 1, 0);

    // With the flag at 0, the next second queues nothing, posts STEP_DONE, and the checks release
    // the hold.
    State().startup_flag = 0;  // the polarisation is over
    APP_LINK_Initialize();
    Seconds(1);
    EXPECT_TRUE(Waiting(kMemoryPort).empty());
    EXPECT_EQ(NextEvent(), CHANNEL_EVENT_STEP_DONE);
    APP_CHANNEL_PeriodicChecks();
    EXPECT_EQ(APP_HOLD_GetCategoryMask(HOLD_SENSOR_STARTUP) & 1, 0);

    // Another sensor goes on at once; a lost connection ends the flag.
    Record(kMemoryKey).sub_kind = 1;
    APP_CHANNEL_StartupStep4(kChannel);
    EXPECT_EQ(NextEvent(), CHANNEL_EVENT_STEP_DONE);
    State().startup_flag = 5;
    Runtime().connection_state = CHANNEL_CONNECTION_NONE;
    APP_CHANNEL_PeriodicChecks();
    EXPECT_EQ(State().startup_flag, 0);
}

TEST_F(AppChannelStartup, AnOpticalO2SensorGetsEachNewModeRequestOnce) {
    // Type 12 on the command sensor in the running state: request 1 writes 6 to sensor U16 17 and
    // queues job 59; the next check finds it sent and queues nothing.
    Record(kMemoryKey).candidate = 0;  // the command sensor is the one found
    SetType(12);
    CHANNEL_STATE[kChannel] = CHANNEL_STATE_RUNNING;
    State().opt_o2_mode_request = 1;
    APP_CHANNEL_PeriodicChecks();
    EXPECT_EQ(Item<std::uint16_t>(SensorU16(17)), 6);
    EXPECT_EQ(Waiting(kCommandPort), Jobs{59});
    APP_LINK_Initialize();
    APP_CHANNEL_PeriodicChecks();
    EXPECT_TRUE(Waiting(kCommandPort).empty());  // sent already

    // The settings' reset of the mode byte sends it again; mode 0 asks for 5.
    APP_SETTINGS_SetServices(nullptr);
    APP_SERVICES_RegisterSettings();
    State().opt_o2_mode_request = 0;
    State().opt_o2_mode_sent = 1;
    APP_SETTINGS_GetServices().reset_opt_o2_mode(kChannel);
    State().opt_o2_mode_request = 2;
    APP_CHANNEL_PeriodicChecks();
    EXPECT_EQ(Item<std::uint16_t>(SensorU16(17)), 5);
    EXPECT_EQ(Waiting(kCommandPort), Jobs{59});
    APP_SETTINGS_SetServices(nullptr);

    // A configured fixed mode (byte item 33) leaves the sensor alone.
    APP_LINK_Initialize();
    SetItem(APP_DATA_ItemId(DD_BLOCK_CONFIG, DD_TYPE_BYTE, 33), std::uint8_t{1});
    State().opt_o2_mode_request = 1;
    APP_CHANNEL_PeriodicChecks();
    EXPECT_TRUE(Waiting(kCommandPort).empty());
}

// While a calibration of the channel runs, the sensor keeps its mode; when the calibration ends,
// the mode requested last goes out again even though it was sent before the calibration.
TEST_F(AppChannelStartup, AnOpticalO2SensorKeepsItsModeWhileACalibrationRuns) {
    Record(kMemoryKey).candidate = 0;
    SetType(12);
    CHANNEL_STATE[kChannel] = CHANNEL_STATE_RUNNING;
    State().opt_o2_mode_request = 1;
    State().opt_o2_mode_sent = 1;
    // While a calibration runs, the checks send nothing and set opt_o2_mode_sent to 2, so the
    // request counts as unsent once the calibration ends.
    CalRunningFlags[kChannel] = 1;
    APP_CHANNEL_PeriodicChecks();
    EXPECT_TRUE(Waiting(kCommandPort).empty());
    EXPECT_EQ(State().opt_o2_mode_sent, 2);

    CalRunningFlags[kChannel] = 0;
    APP_CHANNEL_PeriodicChecks();
    EXPECT_EQ(Item<std::uint16_t>(SensorU16(17)), 6);
    EXPECT_EQ(Waiting(kCommandPort), Jobs{59});
}

TEST_F(AppChannelStartup, ACo2SensorIsHeldWhileItsStatusConditionHolds) {
    // Bit 8 of sensor U16 7 holds a type 17 sensor; 0x0080 alone releases it.
    SetType(17);
    const auto co2_held = [] { return (APP_HOLD_GetCategoryMask(HOLD_CO2_CONDITION) & 1) != 0; };
    SetItem(SensorU16(7), std::uint16_t{0x0100});  // bit 8: condition 35
    APP_CHANNEL_PeriodicChecks();
    EXPECT_TRUE(co2_held());
    SetItem(SensorU16(7), std::uint16_t{0x0080});
    APP_CHANNEL_PeriodicChecks();
    EXPECT_FALSE(co2_held());

    // Another type, or a sensor that is not connected, is never held for it.
    SetItem(SensorU16(7), std::uint16_t{0x0100});
    // The same status under type 16, or with the connection lost, gives no hold.
    SetType(16);
    APP_CHANNEL_PeriodicChecks();
    EXPECT_FALSE(co2_held());
    SetType(17);
    Runtime().connection_state = CHANNEL_CONNECTION_NONE;
    APP_CHANNEL_PeriodicChecks();
    EXPECT_FALSE(co2_held());
}

// The glass check of a digital pH sensor settles for 15 evaluations after start-up step 1.
TEST_F(AppChannelStartup, StepOneOfAPhSensorLetsItsGlassCheckSettleAgain) {
    APP_DIAG_Initialize();
    // Only bit 7 of the event mask is set, so glass resistance is the sole evaluated event; sensor
    // float 41 at 4.0 is the low error limit and float 10 is 20.0.
    std::memset(APP_RELAY_GetSensorEventMask(kChannel), 0, APP_RELAY_EVENT_MASK_BYTES);
    APP_RELAY_GetSensorEventMask(kChannel)[0] = 0x80;  // bit 7: glass resistance
    SetItem(APP_DATA_ItemId(DD_BLOCK_SENSOR, DD_TYPE_BYTE, 48), std::uint8_t{0});
    SetSensorF(41, 4.0f);  // error low
    SetSensorF(10, 20.0f);
    const auto evaluate = [] {
        return APP_DIAG_EvaluateChannel(APP_DIAG_GetObject(), kChannel + 1);
    };
    struct Case {
        std::uint8_t type;
        std::uint8_t after_step1;
    };
    for (const Case& c : {Case{0, 0}, Case{16, 1}}) {
        SCOPED_TRACE(static_cast<int>(c.type));
        SetType(c.type);
        // Sixteen evaluations let the check settle, so the next returns 1; after step 1, type 0
        // returns 0 again while type 16 still returns 1.
        for (int evaluation = 0; evaluation < 16; ++evaluation) {
            evaluate();
        }
        ASSERT_EQ(evaluate(), 1);
        APP_CHANNEL_StartupStep1(kChannel);
        EXPECT_EQ(evaluate(), c.after_step1);
    }
}

TEST_F(AppChannelStartup, CountedCyclesGoToTheSensorWithTheStatisticsJob) {
    SetType(0);
    APP_TEMP_Initialize();
    SetItem(APP_DATA_ItemId(DD_BLOCK_SENSOR, DD_TYPE_BYTE, 18), std::uint8_t{0});
    // A temperature of 130 lies above the SIP threshold of 120; 60 counts with a duration of 1 and
    // a limit of 50 finish one cycle.
    SetSensorF(10, 130.0f);
    const TempCycleSettings settings{.cip_threshold = 80.0f,
                                     .sip_threshold = 120.0f,
                                     .cip_hysteresis = 5.0f,
                                     .sip_hysteresis = 5.0f,
                                     .cip_limit = 50,
                                     .sip_limit = 50,
                                     .channel = kChannel,
                                     .cip_duration = 1,
                                     .sip_duration = 1};
    for (int step = 0; step < 60; ++step) {
        APP_TEMP_CountCycle(&settings);
    }
    // The counted cycle reaches sensor U16 1 as 1 and queues statistics job 40 on the memory-page
    // port.
    EXPECT_EQ(Item<std::uint16_t>(SensorU16(1)), 1);
    EXPECT_EQ(Waiting(kMemoryPort), Jobs{40});

    // Accepting a sensor starts its statistics afresh.
    ASSERT_NE(APP_TEMP_GetStatistics()->sip_locked[kChannel], 0u);
    APP_CHANNEL_AcceptSensor(kChannel);
    EXPECT_EQ(APP_TEMP_GetStatistics()->sip_locked[kChannel], 0u);
    EXPECT_EQ(APP_TEMP_GetStatistics()->cip_locked[kChannel], 0u);
}

}  // namespace
