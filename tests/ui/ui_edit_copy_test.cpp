// The menus' edit copies on the real settings and parameter store (a fresh MAIN.bin in a folder of
// its own), two channels, six set points and a soft-timer table driven by the test's own tick.
#include "ui_edit_copy.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <iterator>
#include <vector>

#include "app_channel.h"
#include "app_channel_machine.h"
#include "app_channel_sensor.h"
#include "app_confdata.h"
#include "app_data.h"
#include "app_diag.h"
#include "app_digin.h"
#include "app_link.h"
#include "app_queue.h"
#include "app_relay.h"
#include "app_settings.h"
#include "app_settings_output.h"
#include "app_timer.h"
#include "confdata_test_support.h"
#include "settings_test_support.h"
#include "ui_display_line.h"
#include "ui_relay_sources.h"
#include "ui_value_field.h"

namespace {

// Unit codes the tests write into measurement entries. The default rules below treat Celsius, 8,
// pH and volt one way (set-point hysteresis 0) and 3 and 9 another (hysteresis 5), so each code is
// picked for the rule branch it drives.
constexpr std::uint32_t kUnitCelsius = 7;
constexpr std::uint32_t kUnitPh = 21;
constexpr std::uint32_t kUnitVolt = 22;
constexpr std::uint32_t kUnitOther = 3;

// Counts calls of the config-menu hook. Reset to 0 in SetUp, so a test sees only the refreshes its
// own apply caused.
std::uint8_t g_menu_refreshes = 0;
// The last argument the hook received. 0xFF means the hook has not run since SetUp.
std::uint8_t g_menu_digital_setup = 0xFF;

// Runs the edit-copy code on the real settings store held in a file. SetUp builds the two-channel
// topology and the data, queue, timer, digital-input and diagnostic modules. It then installs the
// recording services and the menu hook, loads the factory defaults, and clears every side effect
// of that load, so each test starts from a clean store.
class EditCopy : public confdata_test::StoreOnFile {
  protected:
    void SetUp() override {
        // Static, so the topology handed over by address outlives SetUp.
        static const BoardTopology kTwoChannels = settings_test::TwoChannels();
        // The topology must be accepted before the store and settings come up, because the loads
        // below size their work by its channels.
        ASSERT_EQ(APP_CHANNEL_SetupTopology(&kTwoChannels, 0), 1);
        StoreOnFile::SetUp();
        APP_DATA_Initialize();
        APP_QUEUE_Initialize();
        APP_QUEUE_Reset(&HoldUpdateQueue);
        // Every channel's event ring is emptied, so type and mode events seen later come from the
        // test alone.
        for (EventRing& ring : ChannelEventRing) {
            APP_QUEUE_Reset(&ring);
        }
        APP_TIMER_Initialize();
        APP_DIGIN_Initialize();
        APP_DIAG_Initialize();
        const AppSettingsServices services = settings_test::RecordingServices();
        APP_SETTINGS_SetServices(&services);
        UI_EditCopy_RegisterServices();
        // A captureless lambda: its only way back to the test is through the two globals above.
        const UiEditCopyHooks hooks{.refresh_config_menu = [](std::uint8_t digital_setup) {
            ++g_menu_refreshes;
            g_menu_digital_setup = digital_setup;
        }};
        UI_EditCopy_SetHooks(&hooks);
        g_menu_refreshes = 0;
        g_menu_digital_setup = 0xFF;
        // Channel states and calibration flags are reset before loading. Several tests then set
        // CHANNEL_STATE or CalRunningFlags to pick a branch of the apply.
        CHANNEL_STATE[0] = CHANNEL_STATE[1] = CHANNEL_STATE_RESET;
        CalRunningFlags[0] = CalRunningFlags[1] = 0;
        ASSERT_EQ(APP_SETTINGS_InitDefaults(), 1);
        // The load fills the edit copies through the registered services. Everything after it
        // undoes the load's side effects.
        APP_SETTINGS_LoadAll();  // ends with the edit copies (service)
        UI_DisplayLine_Initialize();
        // Cleared after the load, so a dirty flag of 1 in a test proves that its apply wrote to
        // the store.
        APP_CONFDATA_SetSettingsDirty(0);
        APP_QUEUE_Reset(&ControllerConfigQueue);
        APP_QUEUE_Reset(&HoldUpdateQueue);
        // Dropped here so the recorded service calls are only those of the test's own applies.
        settings_test::g_calls.clear();
    }
    // Tests write runtime and position records directly (configured_type, candidate,
    // installation). These are zeroed for every channel and position so nothing leaks into the
    // next test.
    void TearDown() override {
        for (std::uint8_t channel = 0; channel < APP_CHANNEL_CHANNEL_MAX; ++channel) {
            *APP_CHANNEL_GetRuntime(channel) = ChannelRuntime{};
        }
        for (std::uint8_t key = 0; key < APP_CHANNEL_POSITION_MAX; ++key) {
            *APP_CHANNEL_GetPositionRecord(key) = SensorRecord{};
        }
        // The hook and the services are removed before the store goes, so no late call reaches a
        // dead lambda table or file.
        UI_EditCopy_SetHooks(nullptr);
        APP_SETTINGS_SetServices(nullptr);
        StoreOnFile::TearDown();
    }

    static ChannelConfig Config(std::uint8_t channel) {
        // Zero-initialised, so a failed GetConfig yields a blank config rather than garbage.
        ChannelConfig config{};
        APP_CHANNEL_GetConfig(channel, &config);
        return config;
    }
    // The channel's live mode and types, taken into the copy as well.
    static void Configure(std::uint8_t channel, std::uint8_t mode, std::uint8_t type,
                          std::uint8_t option = 1) {
        // Both sensor types get the same value, so the test holds whichever interface the mode
        // selects. The edit copy is reloaded afterwards. Without that reload, the next apply would
        // write the stale copy back over this live change.
        ChannelConfig config = Config(channel);
        config.sensor_mode = mode;
        config.sensor_type_analog = config.sensor_type_digital = type;
        config.option = option;
        ASSERT_EQ(APP_CHANNEL_SetConfig(channel, config), 1);
        UI_EditCopy_LoadChannels();
    }
    // Unit of measurement slot of channel in its active records.
    static void SetUnit(std::uint8_t channel, std::uint8_t slot, std::uint32_t unit) {
        // Entries come in blocks of four per mode, so slot 2 in mode 1 is entry 1 * 4 + 2 = 6. The
        // refresh is needed so that GetActiveMeasurement, which the default rules read, sees the
        // new unit.
        const std::uint8_t index = Config(channel).sensor_mode * 4 + slot;
        APP_SETTINGS_GetMeasurementEntry(channel, index)->unit_code = unit;
        APP_SETTINGS_RefreshActiveRecords(channel);
    }
    // Takes events until Take stops returning 1, leaving the ring empty. It returns the codes in
    // the order they were taken, so a test can compare the exact sequence.
    static std::vector<std::uint32_t> Drain(EventRing* ring) {
        std::vector<std::uint32_t> codes;
        AppEvent event{};
        while (APP_QUEUE_Take(ring, &event) == 1) {
            codes.push_back(event.code);
        }
        return codes;
    }
    static bool Contains(const std::vector<std::uint32_t>& codes, std::uint32_t code) {
        return std::find(codes.begin(), codes.end(), code) != codes.end();
    }
    // Returns the position record of the first channel record that belongs to the channel, or
    // nullptr if the channel has none.
    static SensorRecord* FirstPosition(std::uint8_t channel) {
        for (const ChannelRecord& record : APP_CHANNEL_GetChannelRecords()) {
            if (record.channel == channel) {
                return APP_CHANNEL_GetPositionRecord(record.key);
            }
        }
        return nullptr;
    }
    // Reads a data item into a zero-initialised T of sizeof T bytes, so T must match the item's
    // stored type.
    template <typename T>
    static T CItem(DataItemId id, std::uint8_t channel) {
        T value{};
        APP_DATA_Get(id, channel, &value, sizeof value);
        return value;
    }
};

// Builds a float item id in the config block. CfgB and SnsF below do the same for config bytes and
// sensor floats.
constexpr DataItemId CfgF(std::uint16_t index) {
    return APP_DATA_ItemId(DD_BLOCK_CONFIG, DD_TYPE_FLOAT, index);
}
constexpr DataItemId CfgB(std::uint16_t index) {
    return APP_DATA_ItemId(DD_BLOCK_CONFIG, DD_TYPE_BYTE, index);
}
constexpr DataItemId SnsF(std::uint16_t index) {
    return APP_DATA_ItemId(DD_BLOCK_SENSOR, DD_TYPE_FLOAT, index);
}

// ---- Loading ----------------------------------------------------------------------------------

TEST_F(EditCopy, LoadAllCopiesTheGroupsAndTheirRelaySources) {
    // Relays 3, 2 and 4 go to output 2, channel hold 2 and PID 2. LoadAll must carry each relay
    // into the high byte of its source-table entry.
    APP_RELAY_SetAssignment(RELAY_SLOT_AOUT + 1, 3);
    APP_RELAY_SetAssignment(RELAY_SLOT_CHANNEL_HOLD + 1, 2);
    APP_RELAY_SetAssignment(RELAY_SLOT_PID + 1, 4);
    APP_AOUT_GetConfig(2)->max = 77.0f;
    APP_SETPOINT_GetConfig(5)->hysteresis = 1.5f;
    // Stored parameter 369 is set to 3. The load must take it into the copy, into the shown value
    // and into the live alarm settings.
    Set<std::uint8_t>(369, 0, 3);
    UI_EditCopy_LoadAll();

    struct SourceCase {
        std::uint8_t slot;
        std::uint16_t entry;
    };
    // Each entry is a source code in the low byte with the relay in the high byte. For example, 42
    // | 3 << 8 = 810 is source 42 on relay 3. Entries such as 3 or 49 have relay 0.
    const SourceCase sources[] = {
        {RELAY_SLOT_GENERAL_ALARM, 1 | 1 << 8},  // the factory general alarm relay is 1
        {RELAY_SLOT_CHANNEL_ALARM + 1, 3},
        {RELAY_SLOT_AOUT + 1, 42 | 3 << 8},
        {RELAY_SLOT_CLEAN, 49},
        {RELAY_SLOT_SETPOINT + 5, 26},
        {RELAY_SLOT_PID + 1, 51 | 4 << 8},
        {RELAY_SLOT_CHANNEL_HOLD + 1, 62 | 2 << 8},
    };
    for (const SourceCase& c : sources) {
        EXPECT_EQ(RelaySourceTable[c.slot], c.entry) << "slot " << int{c.slot};
    }
    EXPECT_EQ(UiEditCopies.aout[2].max, 77.0f);
    EXPECT_EQ(UiEditCopies.setpoints[5].hysteresis, 1.5f);
    EXPECT_EQ(UiEditCopies.custom_key, 3);
    EXPECT_EQ(UiEditCopies.custom_key_shown, 3);
    EXPECT_EQ(APP_RELAY_GetAlarmSettings()->custom_key_function, 3);
    EXPECT_STREQ(UiEditCopies.conc.name, "%Conc.");
    // aout_unit remembers the unit of each output's assigned measurement when loaded. The
    // default-range rule compares against it later.
    EXPECT_EQ(UiEditCopies.aout_unit[0], APP_SETTINGS_GetActiveMeasurement(0, 0)->unit_code)
        << "remembered unit of output 1 (measurement 0)";
    EXPECT_EQ(UiEditCopies.aout_unit[3], UI_EDIT_COPY_UNIT_NONE) << "output 4 is unassigned";
}

// Edits in the copies and a stale conflict mark must all be overwritten by a reload. The dirty
// flag must stay 0, because loading only reads.
TEST_F(EditCopy, LeavingWithoutApplyReloadsTheLiveValues) {
    const float max = APP_AOUT_GetConfig(0)->max;
    UiEditCopies.aout[0].max = max + 10.0f;
    UiEditCopies.channels[1].config.sensor_type_digital = 5;
    UiEditCopies.aout_conflict[1] = 7;
    UI_EditCopy_LoadAll();
    EXPECT_EQ(UiEditCopies.aout[0].max, max);
    EXPECT_EQ(UiEditCopies.channels[1].config.sensor_type_digital, Config(1).sensor_type_digital);
    EXPECT_EQ(UiEditCopies.aout_conflict[1], 0);
    EXPECT_EQ(APP_CONFDATA_GetSettingsDirty(), 0u) << "a load writes nothing";
}

// ---- Measurement set-up -----------------------------------------------------------------------

TEST_F(EditCopy, AModeChangeArmsTheOneSecondTimerInsteadOfConfigChanged) {
    struct Case {
        std::uint8_t state;
        bool type_event;
    };
    // Only a channel still in reset or checking gets CHANNEL_EVENT_TYPE_CHANGED from the apply.
    // Starting and running channels do not.
    const Case cases[] = {{CHANNEL_STATE_RESET, true},
                          {CHANNEL_STATE_CHECKING, true},
                          {CHANNEL_STATE_STARTING, false},
                          {CHANNEL_STATE_RUNNING, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(int{c.state});
        // Starts each case in digital mode, so the edit to analog below is a real mode change.
        Configure(0, APP_SETTINGS_MODE_DIGITAL, 0);
        // Re-initialising clears the mode-changed slot left armed by the previous case.
        APP_TIMER_Initialize();  // the second steps start with the apply
        CHANNEL_STATE[0] = c.state;
        // A request waiting for the channel's position in the new mode is dropped.
        const ChannelRecord& position = APP_CHANNEL_GetChannelRecords()[0];
        ASSERT_EQ(position.channel, 0);
        const std::uint8_t kind = APP_CHANNEL_GetSensorKind(position.key);
        std::uint8_t board = 0xFF;
        std::uint8_t port = 0xFF;
        APP_CHANNEL_GetBoardPort(kind, position.key, &board, &port);
        APP_LINK_Initialize();
        ASSERT_EQ(APP_LINK_QueueRequest(APP_LINK_MakeRequest(12, kind, position.key)), 1);
        ASSERT_EQ(APP_LINK_GetWaitingJobs_i(board, port, nullptr, 0), 1u);

        UiEditCopies.channels[0].config.sensor_mode = APP_SETTINGS_MODE_ANALOG;
        UI_EditCopy_ApplyMeasurementSetup();
        EXPECT_EQ(APP_LINK_GetWaitingJobs_i(board, port, nullptr, 0), 0u);

        EXPECT_EQ(Config(0).sensor_mode, APP_SETTINGS_MODE_ANALOG);
        // Stored parameter 77 element 0 holds channel 0's mode.
        EXPECT_EQ(Get<std::uint8_t>(77, 0), APP_SETTINGS_MODE_ANALOG);
        EXPECT_EQ(APP_TIMER_IsActive(APP_TIMER_SLOT_MODE_CHANGED), 1);
        EXPECT_TRUE(Drain(&ControllerConfigQueue).empty()) << "no CONFIG_CHANGED";
        EXPECT_EQ(Contains(Drain(&ChannelEventRing[0]), CHANNEL_EVENT_TYPE_CHANGED), c.type_event);
        EXPECT_GE(APP_QUEUE_Count(&HoldUpdateQueue), 1);
        EXPECT_EQ(APP_CONFDATA_GetSettingsDirty(), 1u);

        // One second of ticks later the timer posts the mode change itself.
        for (int tick = 0; tick < 99; ++tick) {
            APP_TIMER_Tick();
        }
        EXPECT_TRUE(APP_QUEUE_IsEmpty(&ChannelEventRing[0]));
        for (int tick = 0; tick < 100; ++tick) {
            APP_TIMER_Tick();
        }
        EXPECT_EQ(Drain(&ChannelEventRing[0]),
                  (std::vector<std::uint32_t>{CHANNEL_EVENT_MODE_CHANGED}));
        EXPECT_EQ(APP_TIMER_IsActive(APP_TIMER_SLOT_MODE_CHANGED), 0);
        // Emptied so the next case's check of at least one hold update counts only its own posts.
        APP_QUEUE_Reset(&HoldUpdateQueue);
    }
}

TEST_F(EditCopy, AnApplyWithoutModeChangePostsConfigChangedAndRefreshesTheMenu) {
    // A label-only edit: no mode, type or interface change, so the apply takes the CONFIG_CHANGED
    // path.
    std::strcpy(UiEditCopies.channels[1].config.label, "TANK");
    UI_EditCopy_ApplyMeasurementSetup();
    EXPECT_EQ(Drain(&ControllerConfigQueue), (std::vector<std::uint32_t>{CONFIG_CHANGED}));
    EXPECT_TRUE(APP_QUEUE_IsEmpty(&ChannelEventRing[1])) << "type and interface unchanged";
    EXPECT_EQ(APP_TIMER_IsActive(APP_TIMER_SLOT_MODE_CHANGED), 0);
    EXPECT_STREQ(Config(1).label, "TANK");
    EXPECT_NE(
        std::find(settings_test::g_calls.begin(), settings_test::g_calls.end(), "label 1 TANK"),
        settings_test::g_calls.end());
    // Zeroed and sized for "TANK" plus its terminator, so the string comparison reads a terminated
    // value.
    char stored[8] = {};
    APP_CONFDATA_GetParam(78, 1, stored, sizeof stored);
    EXPECT_STREQ(stored, "TANK");
    EXPECT_EQ(g_menu_refreshes, 1);
    // The hook receives 0 because neither channel is a ready digital one.
    EXPECT_EQ(g_menu_digital_setup, 0) << "no digital channel is ready";
}

TEST_F(EditCopy, ATypeEditOfADigitalSensorIsDroppedAndTheCurrentTypeReapplied) {
    // Channel 1 is set to digital with option 1, and element 3 of parameter 79 is set to 0. With
    // these, an edit of the digital type is reverted in both the live config and the copy.
    // TYPE_CHANGED is still posted.
    Configure(1, APP_SETTINGS_MODE_DIGITAL, 0, 1);
    Set<std::uint8_t>(79, 3, 0);
    UiEditCopies.channels[1].config.sensor_type_digital = 5;
    UI_EditCopy_ApplyMeasurementSetup();
    EXPECT_EQ(Config(1).sensor_type_digital, 0);
    EXPECT_EQ(UiEditCopies.channels[1].config.sensor_type_digital, 0) << "the edit is reverted";
    EXPECT_EQ(Get<std::uint8_t>(79, 3), 0);
    EXPECT_TRUE(Contains(Drain(&ChannelEventRing[1]), CHANNEL_EVENT_TYPE_CHANGED));
    EXPECT_EQ(Drain(&ControllerConfigQueue), (std::vector<std::uint32_t>{CONFIG_CHANGED}));

    // With another interface byte the edited type is taken.
    Configure(1, APP_SETTINGS_MODE_DIGITAL, 0, 0);
    UiEditCopies.channels[1].config.sensor_type_digital = 5;
    UI_EditCopy_ApplyMeasurementSetup();
    EXPECT_EQ(Config(1).sensor_type_digital, 5);
    EXPECT_EQ(Get<std::uint8_t>(79, 3), 5);
    EXPECT_TRUE(Contains(Drain(&ChannelEventRing[1]), CHANNEL_EVENT_TYPE_CHANGED));
}

TEST_F(EditCopy, ThePhBufferTableFollowsTheSensorType) {
    Configure(0, APP_SETTINGS_MODE_ANALOG, 0);
    // Element is channel * 2 + mode, here channel 0 in analog mode.
    const std::uint32_t element = 0 * 2 + APP_SETTINGS_MODE_ANALOG;
    // Table 10 is stored for a type-0 sensor. The apply replaces it with table 1, live and in
    // config byte 1. With type 14 it is put back to 10.
    ASSERT_EQ(Set<std::uint8_t>(87, element, 10), 1);
    UI_EditCopy_ApplyMeasurementSetup();
    EXPECT_EQ(Get<std::uint8_t>(87, element), 1) << "pH keeps no table 10";
    EXPECT_EQ(CItem<std::uint8_t>(CfgB(1), 0), 1);

    UiEditCopies.channels[0].config.sensor_type_analog = 14;
    UI_EditCopy_ApplyMeasurementSetup();
    EXPECT_EQ(Get<std::uint8_t>(87, element), 10) << "pH/pNa always uses table 10";
    EXPECT_EQ(CItem<std::uint8_t>(CfgB(1), 0), 10);
}

TEST_F(EditCopy, AMeasurementOfAnotherUnitDefaultsTheOutputAndSavesIt) {
    // Output 0 starts assigned to measurement 0 of analog channel 0.
    Configure(0, APP_SETTINGS_MODE_ANALOG, 0);
    UI_EditCopy_LoadAll();
    ASSERT_EQ(UiEditCopies.aout[0].source, 0);
    ASSERT_NE(UiEditCopies.channels[0].entries[0].unit_code, kUnitVolt);
    // Switching entry 0 to volt makes the apply reset output 0's range to 0..1.5. It writes
    // parameters 299 to 302 and the live max1, and remembers volt as the output's unit.
    UiEditCopies.channels[0].entries[0].unit_code = kUnitVolt;
    UI_EditCopy_ApplyMeasurementSetup();
    EXPECT_EQ(Get<float>(299, 0), 0.0f);
    EXPECT_EQ(Get<float>(300, 0), 1.5f);
    EXPECT_EQ(Get<float>(301, 0), 0.0f);
    EXPECT_EQ(Get<float>(302, 0), 1.5f);
    EXPECT_EQ(APP_AOUT_GetConfig(0)->max1, 1.5f);
    EXPECT_EQ(UiEditCopies.aout_unit[0], kUnitVolt);
    EXPECT_EQ(APP_SETTINGS_GetActiveMeasurement(0, 0)->unit_code, kUnitVolt);
    EXPECT_EQ(Get<std::uint8_t>(70, 0), kUnitVolt) << "the entry is saved";
}

TEST_F(EditCopy, AnOpticalO2InputGoesWhenTheTypeIsNoLongerOpticalO2) {
    // Input 2 is set as channel 0's mode switch, live and stored. Channel 0's default type is not
    // optical O2, so the apply clears it in the live settings, the copy and parameter 347.
    APP_DIGIN_GetSettings()->channels[0].mode_switch_input = 2;
    Set<std::uint8_t>(347, 0, 2);
    UI_EditCopy_LoadAll();
    UI_EditCopy_ApplyMeasurementSetup();
    EXPECT_EQ(APP_DIGIN_GetSettings()->channels[0].mode_switch_input, 0);
    EXPECT_EQ(UiEditCopies.digin_actions[0].mode_switch_input, 0);
    EXPECT_EQ(Get<std::uint8_t>(347, 0), 0);
}

// ---- Default rules ----------------------------------------------------------------------------

TEST_F(EditCopy, OutputRangesFollowTheUnitOfTheAssignedMeasurement) {
    // Slots 0 and 1 get Celsius and slot 2 gets pH. The load then records Celsius as output 0's
    // unit, since output 0 is on source 0.
    SetUnit(0, 0, kUnitCelsius);
    SetUnit(0, 1, kUnitCelsius);
    SetUnit(0, 2, kUnitPh);
    UI_EditCopy_LoadAout();
    AoutConfig& output = UiEditCopies.aout[0];
    // A user range of 3..33, used to see whether a step keeps or replaces it.
    output.min = output.mid = 3.0f;
    output.max = output.max1 = 33.0f;

    struct Step {
        std::uint8_t source;
        std::uint8_t result;
        float lower;
        float upper;
    };
    // Result 1 means the defaults were written. Source 1 shares Celsius, so 3..33 stays. pH sets
    // 2..12 once, and repeating it returns 0 with the range kept. Unassigned rewrites 0..100 on
    // each call.
    const Step steps[] = {
        {1, 0, 3.0f, 33.0f},  // the same unit keeps the user's range
        {2, 1, 2.0f, 12.0f},  // pH
        {2, 0, 2.0f, 12.0f},  // once per change of unit
        {APP_AOUT_SOURCE_NONE, 1, 0.0f, 100.0f},
        {APP_AOUT_SOURCE_NONE, 1, 0.0f, 100.0f},  // unassigned: every time
    };
    for (const Step& s : steps) {
        SCOPED_TRACE(int{s.source});
        output.source = s.source;
        EXPECT_EQ(UI_EditCopy_SetAoutDefaultRange(0), s.result);
        EXPECT_EQ(output.min, s.lower);
        EXPECT_EQ(output.mid, s.lower);
        EXPECT_EQ(output.max, s.upper);
        EXPECT_EQ(output.max1, s.upper);
    }
    // Output index 4 is past the four outputs, so nothing is done and the call returns 0.
    EXPECT_EQ(UI_EditCopy_SetAoutDefaultRange(4), 0);
}

TEST_F(EditCopy, SetPointsGetTheHysteresisOfTheirUnitAndAResetRecord) {
    struct Case {
        std::uint32_t unit;
        float hysteresis;
    };
    const Case cases[] = {{kUnitCelsius, 0.0f}, {8, 0.0f},          {kUnitPh, 0.0f},
                          {kUnitVolt, 0.0f},    {kUnitOther, 5.0f}, {9, 5.0f}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.unit);
        SetUnit(0, 1, c.unit);
        SetpointConfig& setpoint = UiEditCopies.setpoints[0];
        // Every field set to a non-default value, so the check below shows which fields the reset
        // clears and which it keeps.
        setpoint = SetpointConfig{.source = 1,
                                  .type = SETPOINT_TYPE_HIGH,
                                  .high_limit = 4.0f,
                                  .low_limit = 3.0f,
                                  .upper_bound = 9.0f,
                                  .lower_bound = 2.0f,
                                  .margin_percent = 1.0f,
                                  .out_of_range = 1,
                                  .hysteresis = 2.0f};
        // Unit 0 matches none of the cases, so each call sees a change of unit and resets the
        // record.
        UiEditCopies.setpoint_unit[0] = 0;
        EXPECT_EQ(UI_EditCopy_SetSetpointDefaults(), 1);
        EXPECT_EQ(setpoint.hysteresis, c.hysteresis);
        // After the reset, upper_bound holds the factor 1 rather than a bound.
        EXPECT_EQ(setpoint.upper_bound, 1.0f) << "factor";
        EXPECT_EQ(setpoint.type, SETPOINT_TYPE_OFF);
        EXPECT_EQ(setpoint.high_limit, 0.0f);
        EXPECT_EQ(setpoint.low_limit, 0.0f);
        EXPECT_EQ(setpoint.lower_bound, 0.0f);
        EXPECT_EQ(setpoint.margin_percent, 0.0f);
        EXPECT_EQ(setpoint.out_of_range, 1) << "kept";
        EXPECT_EQ(setpoint.source, 1) << "kept";
        EXPECT_EQ(UiEditCopies.setpoint_unit[0], c.unit);
    }
    // An unchanged unit leaves the record alone.
    UiEditCopies.setpoints[0].high_limit = 4.0f;
    UI_EditCopy_SetSetpointDefaults();
    EXPECT_EQ(UiEditCopies.setpoints[0].high_limit, 4.0f);
}

TEST_F(EditCopy, APidOnPhGetsThePhDefaultsOncePerChangeOfUnit) {
    // Source 0 is pH and source 1 is Celsius. pid_unit is set to 0 so the first call counts as a
    // change of unit.
    SetUnit(0, 0, kUnitPh);
    SetUnit(0, 1, kUnitCelsius);
    PidSettings& pid = UiEditCopies.pid;
    pid.source = 0;
    UiEditCopies.pid_unit = 0;
    pid.dead_band = 0.5f;
    // On pH the defaults are set point 7, limits and corners 0..14, and output 100% down to -100%.
    ASSERT_EQ(UI_EditCopy_SetPidDefaults(), 1);
    EXPECT_EQ(pid.set_point, 7.0f);
    EXPECT_EQ(pid.dead_band, 0.0f);
    EXPECT_EQ(pid.low_limit, 0.0f);
    EXPECT_EQ(pid.high_limit, 14.0f);
    EXPECT_EQ(pid.low_corner, 0.0f);
    EXPECT_EQ(pid.high_corner, 14.0f);
    EXPECT_EQ(pid.low_output_percent, 100.0f);
    EXPECT_EQ(pid.high_output_percent, -100.0f);

    pid.set_point = 6.5f;
    EXPECT_EQ(UI_EditCopy_SetPidDefaults(), 0) << "same unit";
    EXPECT_EQ(pid.set_point, 6.5f);

    // Switching to Celsius zeroes the set point and limits, but high_output_percent stays -100.
    pid.source = 1;
    EXPECT_EQ(UI_EditCopy_SetPidDefaults(), 1);
    EXPECT_EQ(pid.set_point, 0.0f);
    EXPECT_EQ(pid.high_limit, 0.0f);
    EXPECT_EQ(pid.high_output_percent, -100.0f);

    pid.source = APP_AOUT_SOURCE_NONE;
    EXPECT_EQ(UI_EditCopy_SetPidDefaults(), 1);
    EXPECT_EQ(UI_EditCopy_SetPidDefaults(), 1) << "unassigned: every time";
}

// ---- Output applies ---------------------------------------------------------------------------

TEST_F(EditCopy, OutputAppliesWriteRecordRelayStoreAndPosts) {
    UiEditCopies.aout[1].max = 55.0f;
    // Output 1's table entry selects relay 2 (42 | 2 << 8). The apply must take that relay into
    // the live assignment and into parameter 304 element 1.
    RelaySourceTable[RELAY_SLOT_AOUT + 1] = 42 | 2 << 8;
    UI_EditCopy_ApplyAout();
    EXPECT_EQ(APP_AOUT_GetConfig(1)->max, 55.0f);
    EXPECT_EQ(Get<float>(300, 1), 55.0f);
    EXPECT_EQ(APP_RELAY_GetAssignment(RELAY_SLOT_AOUT + 1), 2);
    EXPECT_EQ(Get<std::uint8_t>(304, 1), 2);

    UiEditCopies.setpoints[3].hysteresis = 2.5f;
    // Entry 24 | 4 << 8 puts set point 4 on relay 4.
    RelaySourceTable[RELAY_SLOT_SETPOINT + 3] = 24 | 4 << 8;
    UI_EditCopy_ApplySetpoints();
    EXPECT_EQ(APP_SETPOINT_GetConfig(3)->hysteresis, 2.5f);
    EXPECT_EQ(Get<float>(314, 3), 2.5f);
    EXPECT_EQ(APP_RELAY_GetAssignment(RELAY_SLOT_SETPOINT + 3), 4);
    EXPECT_EQ(Get<std::uint8_t>(312, 3), 4);

    UiEditCopies.pid.gain = 2.5f;
    // The relay written into the copy is overridden. The PID relays come from the high bytes of
    // its two table entries: 3 and 1.
    UiEditCopies.pid.relay[0] = 4;  // the relays come from the source table
    RelaySourceTable[RELAY_SLOT_PID] = 50 | 3 << 8;
    RelaySourceTable[RELAY_SLOT_PID + 1] = 51 | 1 << 8;
    UI_EditCopy_ApplyPid();
    EXPECT_EQ(APP_PID_GetSettings()->gain, 2.5f);
    EXPECT_EQ(Get<float>(360, 0), 2.5f);
    EXPECT_EQ(APP_PID_GetSettings()->relay[0], 3);
    EXPECT_EQ(APP_PID_GetSettings()->relay[1], 1);
    EXPECT_EQ(APP_RELAY_GetAssignment(RELAY_SLOT_PID), 3);
    EXPECT_EQ(Get<std::uint8_t>(354, 0), 3);
    EXPECT_EQ(Get<std::uint8_t>(354, 1), 1);

    // Each of the three applies marks the settings dirty and posts to the hold-update queue.
    EXPECT_EQ(APP_CONFDATA_GetSettingsDirty(), 1u);
    EXPECT_FALSE(APP_QUEUE_IsEmpty(&HoldUpdateQueue));
}

TEST_F(EditCopy, AnOutOfRangeEditStillMarksTheSettingsDirty) {
    // The store keeps a value of at most 22.0001 for parameter 297, yet the apply still marks the
    // settings dirty.
    UiEditCopies.aout[0].hold_current = 50.0f;  // above 22.0001 mA
    UI_EditCopy_ApplyAout();
    EXPECT_EQ(APP_CONFDATA_GetSettingsDirty(), 1u);
    EXPECT_LE(Get<float>(297, 0), 22.0001f) << "the store keeps a value in range";
}

TEST_F(EditCopy, ThePidDisplayLineIsRestoredOnlyWhileTheOutputIsShown) {
    PidSettings& pid = *APP_PID_GetSettings();
    struct Case {
        std::uint8_t line;
        std::uint8_t source;
        std::uint8_t output_type;
        std::uint8_t relay;
        std::uint8_t analog_output;
        bool restored;
    };
    const Case cases[] = {
        {2, 4, 0, 1, 0, true},    {2, 4, 1, 0, 0, false}, {0, 4, 0, 1, 0, false},
        {2, 255, 0, 1, 0, false}, {2, 4, 2, 0, 3, true},  {2, 4, 2, 1, 0, false},
    };
    for (const Case& c : cases) {
        // The trace encodes line, type, relay and output as digits, so case {2, 4, 2, 0, 3} shows
        // as 2203.
        SCOPED_TRACE(int{c.line} * 1000 + c.output_type * 100 + c.relay * 10 + c.analog_output);
        pid.display_line = c.line;
        pid.source = c.source;
        pid.output_type = c.output_type;
        pid.relay[0] = c.relay;
        pid.relay[1] = 0;
        pid.analog_output[0] = 0;
        pid.analog_output[1] = c.analog_output;
        // The slot is preset to the PID output entry in every case. A restore replaces it with
        // channel 1's active measurement 1.
        DisplayLineTable[5].entry = &PidOutputEntry;  // channel 2, line 2
        UI_Pid_RestoreDisplayLine();
        EXPECT_EQ(DisplayLineTable[5].entry == APP_SETTINGS_GetActiveMeasurement(1, 1), c.restored);
    }
}

// ---- Sensor parameters ------------------------------------------------------------------------

TEST_F(EditCopy, AnO3PolarizationMovedByMoreThanOneHundredthUpdatesTheDelta) {
    // Channel 0 is set up as analog type 13 in both config and runtime, so the O3 branch of the
    // apply runs.
    Configure(0, APP_SETTINGS_MODE_ANALOG, 13);
    APP_CHANNEL_GetRuntime(0)->configured_type = 13;  // the channel runs an O3 sensor
    struct Case {
        float step;
        bool updated;
    };
    // Steps of 0.02 and -0.02 move the value by more than 0.01 and rewrite sensor item 60. A step
    // of 0.005 leaves it alone. Config float 44 and parameter 288 take the new value in every
    // case.
    const Case cases[] = {{0.02f, true}, {0.005f, false}, {-0.02f, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.step);
        UI_EditCopy_LoadSensorParams();
        const float old_value = UiEditCopies.sensor[0].o3.p288;
        const float zero = 0.0f;
        APP_DATA_Set(SnsF(59), 0, &zero, sizeof zero);
        const float marker = -12345.0f;
        // A marker in sensor item 60 shows whether the apply wrote the delta.
        APP_DATA_Set(SnsF(60), 0, &marker, sizeof marker);
        UiEditCopies.sensor[0].o3.p288 = old_value + c.step;
        UI_EditCopy_ApplySensorParams();
        EXPECT_EQ(CItem<float>(CfgF(44), 0), old_value + c.step);
        EXPECT_EQ(Get<float>(288, 0), old_value + c.step);
        EXPECT_EQ(CItem<float>(SnsF(60), 0) != marker, c.updated);
    }
    EXPECT_EQ(APP_CONFDATA_GetSettingsDirty(), 1u);
    EXPECT_FALSE(APP_QUEUE_IsEmpty(&HoldUpdateQueue));
}

TEST_F(EditCopy, TheCo2HiKindChoosesItsConstants) {
    Configure(1, APP_SETTINGS_MODE_ANALOG, 17);
    struct Case {
        std::uint8_t kind;
        float e;
        float f;
    };
    // Kinds 0 to 2 replace the edited constants with fixed ones in parameters 94 and 95 and config
    // floats 56 and 57. Kind 3 keeps the user's 1.5 and 2400.
    const Case cases[] = {
        {0, 1.4202f, 2485.0f}, {1, 1.471f, 2491.0f}, {2, 1.3454f, 2370.0f}, {3, 1.5f, 2400.0f}};
    for (const Case& c : cases) {
        SCOPED_TRACE(int{c.kind});
        UI_EditCopy_LoadSensorParams();
        Group92Params& record = UiEditCopies.sensor[1].co2_hi;
        record.p93 = c.kind;
        record.p94 = 1.5f;
        record.p95 = 2400.0f;
        UI_EditCopy_ApplySensorParams();
        EXPECT_EQ(Get<std::uint8_t>(93, 1), c.kind);
        EXPECT_EQ(Get<float>(94, 1), c.e);
        EXPECT_EQ(Get<float>(95, 1), c.f);
        EXPECT_EQ(CItem<float>(CfgF(56), 1), c.e);
        EXPECT_EQ(CItem<float>(CfgF(57), 1), c.f);
    }
}

TEST_F(EditCopy, APhZeroPointShiftsTheOffsetOfASensorThatKeepsItsOwn) {
    struct Case {
        std::uint8_t kind[3];
        float expected_offset;
    };
    // An installation starting with kind 2 gets the 0.5 zero-point shift added to the offset, so
    // 1.0 becomes 1.5, whatever the third kind. Kind 3 leaves the offset at 1.0.
    const Case cases[] = {{{2, 1, 1}, 1.5f}, {{2, 1, 4}, 1.5f}, {{3, 1, 1}, 1.0f}};
    for (const Case& c : cases) {
        Configure(0, APP_SETTINGS_MODE_ANALOG, 0);
        SensorRecord* record = FirstPosition(0);
        ASSERT_NE(record, nullptr);
        // The position is marked as an analog candidate, so the apply looks at its installation
        // kinds.
        record->candidate = 1;
        record->mode = APP_SETTINGS_MODE_ANALOG;
        std::copy(std::begin(c.kind), std::end(c.kind), record->installation);
        const DataItemId offset = APP_DATA_ItemId(DD_BLOCK_SENSORINFO, DD_TYPE_FLOAT, 155);
        const float start = 1.0f;
        APP_DATA_Set(offset, 0, &start, sizeof start);
        UI_EditCopy_LoadSensorParams();
        // Raising the zero point 0.5 above channel 0's config float 0 makes the shift exactly 0.5.
        UiEditCopies.sensor[0].ph.zero_point = CItem<float>(CfgF(0), 0) + 0.5f;
        UI_EditCopy_ApplySensorParams();
        EXPECT_EQ(CItem<float>(offset, 0), c.expected_offset) << int{c.kind[0]};
        EXPECT_EQ(Get<float>(89, 0), UiEditCopies.sensor[0].ph.zero_point);
    }
}

TEST_F(EditCopy, ConductivitySettingsGoToTheElementsOfTheChannelsMode) {
    Configure(1, APP_SETTINGS_MODE_DIGITAL, 6);
    UI_EditCopy_LoadSensorParams();
    CondSettingsCopy& cond = UiEditCopies.sensor[1].cond;
    cond.setting[2] = 0;
    cond.value_a[2] = 12.5f;
    cond.value_b[2] = 3.25f;
    UI_EditCopy_ApplySensorParams();
    // Element 4 * (2 * 1 + 1) + 2 = 14 addresses setting 2 in the block of four for channel 1's
    // pair in the configured mode.
    const std::uint32_t element = 4 * (2 * 1 + 1) + 2;
    EXPECT_EQ(Get<std::uint8_t>(205, element), 0);
    EXPECT_EQ(Get<float>(206, element), 12.5f);
    EXPECT_EQ(Get<float>(207, element), 3.25f);
    EXPECT_EQ(CItem<float>(CfgF(18), 1), 12.5f);
    EXPECT_EQ(CItem<float>(CfgF(12), 1), 3.25f);
    // The sensor-type-indexed table p206 also takes the value at index 6, the channel's type.
    EXPECT_EQ(APP_SETTINGS_GetGroup205(1)->p206[6], 12.5f);
}

}  // namespace

namespace {

TEST_F(EditCopy, AnOpticalO2ApplyWritesTheSensorsSettings) {
    // Channel 0 is set up as digital type 12, the type whose optical O2 record the apply writes.
    Configure(0, APP_SETTINGS_MODE_DIGITAL, 12);
    struct Case {
        std::uint8_t measuring_mode;
        std::uint8_t calibrating;
        std::uint16_t mode_item;  // sensor 16-bit item 17
    };
    // Measuring modes 1, 2 and 0 write 6, 7 and 5 into sensor item 17. During calibration the item
    // keeps the marker 99.
    const Case cases[] = {{1, 0, 6}, {2, 0, 7}, {0, 0, 5}, {2, 1, 99}};
    for (const Case& c : cases) {
        SCOPED_TRACE(int{c.measuring_mode} * 10 + c.calibrating);
        const std::uint16_t marker = 99;
        // Marker for item 17 and a set byte 59 are written before each apply. The checks can then
        // tell what the apply wrote and that it cleared byte 59.
        APP_DATA_Set(APP_DATA_ItemId(DD_BLOCK_SENSOR, DD_TYPE_U16, 17), 0, &marker, sizeof marker);
        const std::uint8_t dirty = 1;
        APP_DATA_Set(APP_DATA_ItemId(DD_BLOCK_SENSOR, DD_TYPE_BYTE, 59), 0, &dirty, sizeof dirty);
        CalRunningFlags[0] = c.calibrating;
        UI_EditCopy_LoadSensorParams();
        OptO2Params& record = UiEditCopies.sensor[0].opt_o2;
        record.p114 = c.measuring_mode;
        record.process_pressure = 1012.6f;
        record.salinity = 3.4f;
        UI_EditCopy_ApplySensorParams();
        EXPECT_EQ(Get<float>(103, 0), 1012.6f);
        EXPECT_EQ(CItem<std::uint16_t>(APP_DATA_ItemId(DD_BLOCK_SENSOR, DD_TYPE_U16, 17), 0),
                  c.mode_item);
        // The pressure 1012.6 is stored as the 16-bit 1013, and the salinity 3.4 as 3.
        EXPECT_EQ(CItem<std::uint16_t>(APP_DATA_ItemId(DD_BLOCK_SENSOR, DD_TYPE_U16, 10), 0), 1013);
        EXPECT_EQ(CItem<std::uint16_t>(APP_DATA_ItemId(DD_BLOCK_SENSOR, DD_TYPE_U16, 14), 0), 3);
        EXPECT_EQ(CItem<std::uint8_t>(APP_DATA_ItemId(DD_BLOCK_SENSOR, DD_TYPE_BYTE, 57), 0), 1);
        EXPECT_EQ(CItem<std::uint8_t>(APP_DATA_ItemId(DD_BLOCK_SENSOR, DD_TYPE_BYTE, 59), 0), 0);
        EXPECT_EQ(CItem<std::uint8_t>(APP_DATA_ItemId(DD_BLOCK_SENSOR, DD_TYPE_BYTE, 62), 0), 1);
    }
}

}  // namespace
