// Saving a calibration: the analog routines into the parameter store with their mirrors and
// stamps, the wait for the commit, and the digital save through the sensor jobs.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "app_alarm.h"
#include "app_channel_machine.h"
#include "cal_save.h"
#include "cal_test_support.h"
#include "sensor_job.h"
#include "ui_codes.h"
#include "vt_datetime.h"
#include "vt_rtc.h"

namespace {

using cal_test::Event;
using mea_test::g_alarms;

// Fixed wall-clock source in milliseconds, so every run sees the same instant; SetUp installs it
// and TearDown removes it.
std::int64_t FixedWall() {
    return 1'700'000'000'000;
}

// Each request handed to the link queue hook during a test, in order, for the digital save tests
// to compare against the expected jobs.
std::vector<LinkRequest> g_requests;
// What the link queue hook answers: 1 accepts a request and 0 makes the queue refuse it. SetUp
// puts it back to 1 for each test.
std::uint8_t g_link_answer = 1;

class CalSave : public cal_test::CalFixture {
  protected:
    // The wall clock is installed before the RTC is set to 2024-03-01 10:15, the instant the stamp
    // assertions (9556, 615) are computed from. The hook records each request and returns
    // g_link_answer.
    void SetUp() override {
        CalFixture::SetUp();
        VT_RTC_SetWallClock_i(FixedWall);
        Clock(2024, 3, 1, 10, 15);
        g_requests.clear();
        g_link_answer = 1;
        CAL_SetLinkQueue_i([](LinkRequest request) -> std::uint8_t {
            g_requests.push_back(request);
            return g_link_answer;
        });
    }
    void TearDown() override {
        // Clearing the wall-clock hook before the base teardown keeps the fixed instant from
        // reaching later tests.
        VT_RTC_SetWallClock_i(nullptr);
        CalFixture::TearDown();
    }
    // Seconds and hundredths are zero, since the stamps compared in the tests resolve only to the
    // minute.
    static void Clock(std::uint16_t year, std::uint8_t month, std::uint8_t day, std::uint8_t hour,
                      std::uint8_t minute) {
        VtDateTime record{.date = {.day = day, .month = month, .year = year},
                          .time = {.hour = hour, .minute = minute, .second = 0, .hundredths = 0}};
        VT_RTC_SetClock(&record);
    }
    // T must match the stored width, because sizeof value tells the store how many bytes to copy;
    // a value-initialised T is returned if nothing is copied.
    template <typename T>
    static T Param(std::uint16_t id, std::uint8_t element = 0) {
        T value{};
        APP_CONFDATA_GetParam(id, element, &value, sizeof value);
        return value;
    }
    // The ASSERT in a void helper returns only from this helper, not from the test; the streamed
    // id names the parameter that was refused.
    template <typename T>
    static void SetParam(std::uint16_t id, T value, std::uint8_t element = 0) {
        ASSERT_EQ(APP_CONFDATA_SetParam(id, element, &value, sizeof value), 1) << id;
    }
    // Float n of the sensor-info block, the mirror the save writes next to each stored parameter.
    static float Info(std::uint16_t n) {
        return Read<float>(APP_DATA_ItemId(DD_BLOCK_SENSORINFO, DD_TYPE_FLOAT, n), 0);
    }
    // Word n of the sensor-info block, where the save mirrors the date and time stamps.
    static std::uint16_t InfoWord(std::uint16_t n) {
        return Read<std::uint16_t>(APP_DATA_ItemId(DD_BLOCK_SENSORINFO, DD_TYPE_U16, n), 0);
    }
    // Context float n, one of the values the save reads as its input.
    static void CalFloat(std::uint16_t n, float value) {
        Put(APP_DATA_ItemId(DD_BLOCK_CALCONTEXT, DD_TYPE_FLOAT, n), 0, value);
    }
    // An analog pH calibration of channel 0 ready to be saved.
    void AnalogPh(std::uint8_t mode) {
        // Channel 0 is running with third argument 0, the analog case; the digital tests below
        // pass 1.
        Channel(0, 0, 0, CHANNEL_STATE_RUNNING);
        CalByte(CAL_ITEM_UNIT, CAL_UNIT_PH);
        CalByte(CAL_ITEM_POINTS_MODE, mode);
        // Slope -58 in context 17, offset 2.9 in 16, buffers 4.01/9.21 in 10/11, values 11/12 in
        // 28/29. Parameter 89 is the base the zero point is computed from.
        CalFloat(17, -58.0f);
        CalFloat(16, 2.9f);
        CalFloat(10, 4.01f);
        CalFloat(11, 9.21f);
        CalFloat(28, 11.0f);
        CalFloat(29, 12.0f);
        SetParam<float>(89, 7.2f);
    }
};

TEST_F(CalSave, AnalogPhStoresSlopeOffsetBuffersAndStampsWithTheirMirrors) {
    AnalogPh(CAL_MODE_TWO_POINT);
    Command(CAL_CMD_SAVECAL);
    // Slope and offset land in parameters 147/148, their info mirrors 49/51 and the sensor values
    // 57/55 in use.
    EXPECT_EQ(Param<float>(147), -58.0f);
    EXPECT_EQ(Param<float>(148), 2.9f);
    EXPECT_EQ(Info(49), -58.0f);
    EXPECT_EQ(Info(51), 2.9f);
    EXPECT_EQ(SensorValue(57), -58.0f);
    EXPECT_EQ(SensorValue(55), 2.9f);
    EXPECT_EQ(Info(56), 7.2f);
    EXPECT_EQ(Read<float>(mea::ConfigF(0), 0), 7.2f);
    // Info 50 is -58 / -59.16 × 100 = 98.0392.
    EXPECT_NEAR(Info(50), 98.0392f, 1e-3f);
    // The zero point is base minus offset over slope: 7.2 − 2.9 / (−58) = 7.25. The sensor value
    // in use gets the same number.
    EXPECT_NEAR(Info(52), 7.25f, 1e-4f);
    EXPECT_NEAR(SensorValue(56), 7.25f, 1e-4f);
    EXPECT_EQ(Param<float>(149), 4.01f);
    EXPECT_EQ(Param<float>(150), 9.21f);
    // 615 is 10 × 60 + 15, the minutes of 10:15. 9556 and the 4018 stamped for 2009-01-01 in the
    // next test both count days from 1998-01-01.
    EXPECT_EQ(Param<std::uint16_t>(151), 9556);
    EXPECT_EQ(Param<std::uint16_t>(152), 615);
    EXPECT_EQ(InfoWord(0), 9556);
    EXPECT_EQ(InfoWord(1), 615);
    EXPECT_EQ(Param<float>(155), 11.0f);
    EXPECT_EQ(Param<float>(156), 12.0f);
    // Nine zeroed bytes leave a terminator after the eight-character user field.
    char user[9] = {};
    APP_CONFDATA_GetParam(146, 0, user, sizeof user);
    EXPECT_STREQ(user, "---     ");
    char text[9] = {};
    APP_DATA_GetString(cal::InfoText(1, 0), 0, text, sizeof text);
    EXPECT_STREQ(text, "---     ");

    // The save only marks the settings dirty and re-queues itself as WAIT_COMMIT with the sensor
    // class. No event comes until a commit finishes, as the commit test below shows.
    EXPECT_EQ(APP_CONFDATA_GetSettingsDirty(), 1u);
    const std::vector<AppEvent> commands = Commands();
    ASSERT_EQ(commands.size(), 1u);
    EXPECT_EQ(commands[0].code, CAL_CMD_SAVECAL);
    EXPECT_EQ(commands[0].argument2, CAL_STATUS_WAIT_COMMIT);
    EXPECT_EQ(commands[0].argument3, CAL_CLASS_SENSOR);
    EXPECT_TRUE(Events().empty());
}

TEST_F(CalSave, StampsZeroSlopeProcessModeAndOrp) {
    // An invalid clock stamps 2009-01-01 00:00.
    Clock(2007, 6, 1, 10, 15);
    AnalogPh(CAL_MODE_TWO_POINT);
    // -0.0f compares equal to zero, so the zero-slope branch is taken and the zero point is stored
    // as -9999 instead of being divided out.
    CalFloat(17, -0.0f);
    Command(CAL_CMD_SAVECAL);
    // 4018 is the day count of the 2009-01-01 default stamped for the 2007 clock.
    EXPECT_EQ(Param<std::uint16_t>(151), 4018);
    EXPECT_EQ(Param<std::uint16_t>(152), 0);
    EXPECT_EQ(Info(52), -9999.0f) << "the zero point of a zero slope";
    EXPECT_EQ(SensorValue(56), -9999.0f);

    // Process mode leaves the buffers.
    Clock(2024, 3, 1, 10, 15);
    // Buffers and info 42 preset to values a process-mode save must leave alone; the stamp is
    // still written.
    SetParam<float>(149, 1.5f);
    SetParam<float>(150, 2.5f);
    SetInfo(42, 1.5f);
    AnalogPh(CAL_MODE_PROCESS);
    Command(CAL_CMD_SAVECAL);
    EXPECT_EQ(Param<float>(149), 1.5f);
    EXPECT_EQ(Param<float>(150), 2.5f);
    EXPECT_EQ(Info(42), 1.5f);
    EXPECT_EQ(Param<std::uint16_t>(151), 9556);

    // ORP: its two values, no stamp.
    SetParam<std::uint16_t>(151, 1);
    // The mV unit takes the ORP branch: context 9 and 8 go to parameters 153/154 and info 48/0.
    // Parameter 151 was set to 1 beforehand, so seeing it unchanged proves no stamp was written.
    CalByte(CAL_ITEM_UNIT, CAL_UNIT_MV);
    CalByte(CAL_ITEM_POINTS_MODE, CAL_MODE_ONE_POINT);
    CalFloat(9, 15.0f);
    CalFloat(8, 210.0f);
    Command(CAL_CMD_SAVECAL);
    EXPECT_EQ(Param<float>(153), 15.0f);
    EXPECT_EQ(Param<float>(154), 210.0f);
    EXPECT_EQ(Info(48), 15.0f);
    EXPECT_EQ(Info(0), 210.0f);
    EXPECT_EQ(Param<std::uint16_t>(151), 1);
}

TEST_F(CalSave, TemperatureIsStoredInCelsius) {
    Channel(0, 0, 0, CHANNEL_STATE_RUNNING);
    CalByte(CAL_ITEM_UNIT, CAL_UNIT_DEGF);
    CalByte(CAL_ITEM_TEMP_LEVEL, 3);
    // With unit degF and level 3, 212 is stored as (212 − 32) × 5 / 9 = 100 in parameter 176 and
    // info 3. Context 21 goes to 175 unconverted, and the date stamp goes to word 2.
    CalFloat(7, 212.0f);
    CalFloat(21, 1.25f);
    Command(CAL_CMD_SAVECAL);
    EXPECT_NEAR(Param<float>(176), 100.0f, 1e-4f);
    EXPECT_NEAR(Info(3), 100.0f, 1e-4f);
    EXPECT_EQ(Param<float>(175), 1.25f);
    EXPECT_EQ(InfoWord(2), 9556);

    // Level 1 in degC writes parameters 183/184 without conversion and puts its time stamp in word
    // 5.
    CalByte(CAL_ITEM_UNIT, CAL_UNIT_DEGC);
    CalByte(CAL_ITEM_TEMP_LEVEL, 1);
    CalByte(CAL_ITEM_POINTS_MODE, CAL_MODE_TWO_POINT);
    CalFloat(8, 80.0f);
    Command(CAL_CMD_SAVECAL);
    EXPECT_EQ(Param<float>(183), 212.0f) << "a degC calibration is not converted";
    EXPECT_EQ(Param<float>(184), 80.0f);
    EXPECT_EQ(InfoWord(5), 615);
}

TEST_F(CalSave, TheOtherFamiliesWriteTheirGroups) {
    struct Case {
        std::uint8_t type;
        std::uint16_t base;
    };
    // Each type maps to the base id of its parameter group: slope/zero at base+1/+2, date/time at
    // base+5/+6, all mirrored into info 39/38. The values add the type so one case cannot pass on
    // another's leftovers.
    for (const Case c : {Case{1, 232}, Case{3, 246}, Case{13, 253}, Case{7, 187}, Case{8, 194}}) {
        SCOPED_TRACE(c.type);
        Channel(0, c.type, 0, CHANNEL_STATE_RUNNING);
        CalByte(CAL_ITEM_UNIT, 2);
        CalFloat(0, 0.5f + c.type);
        CalFloat(2, 1.5f + c.type);
        Command(CAL_CMD_SAVECAL);
        EXPECT_EQ(Param<float>(c.base + 1), 0.5f + c.type);
        EXPECT_EQ(Param<float>(c.base + 2), 1.5f + c.type);
        EXPECT_EQ(Info(39), 0.5f + c.type);
        EXPECT_EQ(Info(38), 1.5f + c.type);
        EXPECT_EQ(Param<std::uint16_t>(c.base + 5), 9556);
        EXPECT_EQ(Param<std::uint16_t>(c.base + 6), 615);
        EXPECT_EQ(Events(), std::vector<Event>{});
        EXPECT_EQ(Commands().size(), 1u);
    }
    // Type 16 writes its slope to 158. With offset 0 the zero point equals the base in info 56,
    // 7.0.
    Channel(0, 16, 0, CHANNEL_STATE_RUNNING);
    CalFloat(17, -59.16f);
    CalFloat(16, 0.0f);
    Command(CAL_CMD_SAVECAL);
    EXPECT_EQ(Param<float>(158), -59.16f);
    EXPECT_EQ(Info(56), 7.0f);
    EXPECT_NEAR(Info(52), 7.0f, 1e-6f);
}

TEST_F(CalSave, ACalibrationWithoutARoutineFailsAtOnceInsteadOfReportingSaved) {
    // The wait timer is started only so the test can see the failure path release it.
    APP_TIMER_Start(UI_WaitTimer, 100, 0, nullptr, 0);
    // Type 5 with unit 2 has no save routine. The save reports failure at once, queues nothing and
    // leaves the settings clean.
    Channel(0, 5, 0, CHANNEL_STATE_RUNNING);
    CalByte(CAL_ITEM_UNIT, 2);
    Command(CAL_CMD_SAVECAL);
    EXPECT_EQ(Events(), (std::vector<Event>{{EVT_CAL_SAVE_FAILED, 0}}));
    EXPECT_TRUE(Commands().empty());
    EXPECT_EQ(APP_CONFDATA_GetSettingsDirty(), 0u);
    EXPECT_EQ(APP_TIMER_IsUsed(UI_WaitTimer), 0);

    AnalogPh(CAL_MODE_TWO_POINT);
    // A known value in 147 shows that the rejected pH save wrote nothing.
    SetParam<float>(147, -59.16f);
    CalByte(CAL_ITEM_UNIT, 2);  // a pH-channel unit other than pH and mV
    Command(CAL_CMD_SAVECAL);
    EXPECT_EQ(Events(), (std::vector<Event>{{EVT_CAL_SAVE_FAILED, 0}}));
    EXPECT_TRUE(Commands().empty());
    EXPECT_EQ(Param<float>(147), -59.16f) << "nothing written";
}

TEST_F(CalSave, TheSavedReportWaitsForACommitThatStoredEveryPage) {
    AnalogPh(CAL_MODE_TWO_POINT);
    APP_TIMER_Start(UI_WaitTimer, 100, 0, nullptr, 0);
    Command(CAL_CMD_SAVECAL);
    // One pass takes the queued commands and dispatches each again, as the command loop would,
    // then returns the events raised.
    auto pass = [] {
        std::vector<AppEvent> waiting = Commands();
        EXPECT_EQ(waiting.size(), 1u);
        for (const AppEvent& command : waiting) {
            Command(command.code, static_cast<std::uint8_t>(command.argument1), command.argument2);
        }
        return Events();
    };
    // Commit requested, not finished: the command circulates once per pass.
    EXPECT_TRUE(pass().empty());
    EXPECT_TRUE(pass().empty());
    // An older commit finished, but this save's pages are still dirty.
    APP_CONFDATA_SetCommitState_i(APP_CONFDATA_STATUS_FINISHED, 1);
    EXPECT_TRUE(pass().empty());
    EXPECT_TRUE(g_alarms.empty());
    // Once no page is dirty, the next pass reports saved, drops the command, releases the wait and
    // raises exactly one CHECK_VALUES alarm.
    APP_CONFDATA_SetSettingsDirty(0);
    EXPECT_EQ(pass(), (std::vector<Event>{{EVT_CAL_SAVED, 0}}));
    EXPECT_TRUE(Commands().empty());
    EXPECT_EQ(APP_TIMER_IsUsed(UI_WaitTimer), 0);
    EXPECT_EQ(g_alarms,
              (std::vector<std::pair<std::uint32_t, std::uintptr_t>>{{ALARM_CMD_CHECK_VALUES, 0}}));

    // A failed commit is reported as such; the value checks still run.
    g_alarms.clear();
    // A new commit is requested, the save is queued, and then the commit is reported finished with
    // argument 0, which the save reports as a failure. The value-check alarm is still raised.
    APP_CONFDATA_SetCommitState_i(APP_CONFDATA_STATUS_REQUESTED, 0);
    Command(CAL_CMD_SAVECAL);
    APP_CONFDATA_SetCommitState_i(APP_CONFDATA_STATUS_FINISHED, 0);
    EXPECT_EQ(pass(), (std::vector<Event>{{EVT_CAL_SAVE_FAILED, 0}}));
    EXPECT_EQ(g_alarms.size(), 1u);
}

// A save whose commit fails puts back everything it wrote: the channel measures on with the
// calibration it had (parameters, their mirrors and the sensor values in use), as a restart from
// the stored image would give it.
TEST_F(CalSave, AFailedCommitPutsThePreviousCalibrationBack) {
    AnalogPh(CAL_MODE_TWO_POINT);
    Command(CAL_CMD_SAVECAL);  // the calibration in use
    // Draining the first save's WAIT_COMMIT command leaves only the second save pending when the
    // failed commit is dispatched.
    Commands();
    // Every value the save writes: parameters, info mirrors, sensor values in use, the config
    // float, stamps and user texts.
    struct Snapshot {
        std::vector<float> floats;
        std::vector<std::uint16_t> words;
        std::string user;
        std::string user_text;
        bool operator==(const Snapshot&) const = default;
    };
    auto snapshot = [] {
        Snapshot taken;
        for (std::uint16_t id : {147, 148, 149, 150, 155, 156}) {
            taken.floats.push_back(Param<float>(id));
        }
        for (std::uint16_t n : {42, 45, 49, 50, 51, 52, 56, 60, 61}) {
            taken.floats.push_back(Info(n));
        }
        for (std::uint16_t n : {55, 56, 57, 58}) {
            taken.floats.push_back(SensorValue(n));
        }
        taken.floats.push_back(Read<float>(mea::ConfigF(0), 0));
        taken.words = {Param<std::uint16_t>(151), Param<std::uint16_t>(152), InfoWord(0),
                       InfoWord(1)};
        char user[9] = {};
        APP_CONFDATA_GetParam(146, 0, user, sizeof user);
        taken.user = user;
        char text[9] = {};
        APP_DATA_GetString(cal::InfoText(1, 0), 0, text, sizeof text);
        taken.user_text = text;
        return taken;
    };
    const Snapshot before = snapshot();

    // The new clock and every new value differ from the first save, so ASSERT_NE proves the second
    // save changed the store before the rollback.
    Clock(2025, 7, 9, 16, 40);
    CalFloat(17, -52.0f);
    CalFloat(16, -7.5f);
    CalFloat(10, 7.0f);
    CalFloat(11, 4.01f);
    CalFloat(28, 300.0f);
    CalFloat(29, 40.0f);
    SetParam<float>(89, 6.8f);
    Command(CAL_CMD_SAVECAL);
    ASSERT_NE(snapshot(), before) << "the save wrote nothing";
    // A finished commit with argument 0 fails the pending save, which must restore every snapshot
    // field.
    APP_CONFDATA_SetCommitState_i(APP_CONFDATA_STATUS_FINISHED, 0);
    for (const AppEvent& command : Commands()) {
        Command(command.code, static_cast<std::uint8_t>(command.argument1), command.argument2);
    }
    EXPECT_EQ(Events(), (std::vector<Event>{{EVT_CAL_SAVE_FAILED, 0}}));
    const Snapshot after = snapshot();
    EXPECT_EQ(after.floats, before.floats);
    EXPECT_EQ(after.words, before.words);
    EXPECT_EQ(after.user, before.user);
    EXPECT_EQ(after.user_text, before.user_text);
}

TEST_F(CalSave, AFullCommandRingLosesItsOldestCommand) {
    AnalogPh(CAL_MODE_TWO_POINT);
    // Six CALMEA commands carrying argument2 0 to 5 fill the ring; the size check below shows its
    // capacity is six.
    for (std::uint32_t i = 0; i < 6; ++i) {
        ASSERT_EQ(APP_QUEUE_Put(&CalCommandQueue, AppEvent{CAL_CMD_CALMEA, 0, i, 0}), 1);
    }
    // Putting the save into the full ring drops the entry with argument2 0 and keeps the save
    // last.
    Command(CAL_CMD_SAVECAL);
    const std::vector<AppEvent> commands = Commands();
    ASSERT_EQ(commands.size(), 6u);
    EXPECT_EQ(commands.front().argument2, 1u) << "the oldest went";
    EXPECT_EQ(commands.back().code, CAL_CMD_SAVECAL);
}

TEST_F(CalSave, DigitalSaveQueuesTheJobOfTheProtocolKind) {
    // Third argument 1 makes the channel digital. The sensor index must be below 6 for a request
    // to be built.
    Channel(0, 0, 1, CHANNEL_STATE_RUNNING);
    const std::uint8_t index = APP_CHANNEL_GetSensorIndex(0);
    ASSERT_LT(index, 6);
    // A memory sensor queues WRITE_CAL_MEM and a command sensor queues WRITE_CAL_CMD, each with
    // its own kind and the channel's sensor index.
    sensor_->protocol_kind = LINK_KIND_MEMORY_SENSOR;
    Command(CAL_CMD_SAVECAL);
    sensor_->protocol_kind = LINK_KIND_COMMAND_SENSOR;
    Command(CAL_CMD_SAVECAL);
    EXPECT_EQ(
        g_requests,
        (std::vector<LinkRequest>{
            APP_LINK_MakeRequest(SENSOR_JOB_WRITE_CAL_MEM, LINK_KIND_MEMORY_SENSOR, index),
            APP_LINK_MakeRequest(SENSOR_JOB_WRITE_CAL_CMD, LINK_KIND_COMMAND_SENSOR, index)}));
    EXPECT_TRUE(Events().empty()) << "the job's completion reports";
    // A digital save writes nothing to the parameter store and queues no command; only the job's
    // completion reports.
    EXPECT_EQ(APP_CONFDATA_GetSettingsDirty(), 0u);
    EXPECT_TRUE(Commands().empty());
}

TEST_F(CalSave, ADigitalSaveThatQueuesNothingFailsAtOnce) {
    Channel(0, 0, 1, CHANNEL_STATE_RUNNING);
    // Each attempt restarts the wait timer, so finding it released shows that the failure path
    // ran.
    auto failed = [] {
        APP_TIMER_Start(UI_WaitTimer, 100, 0, nullptr, 0);
        Command(CAL_CMD_SAVECAL);
        return Events() == std::vector<Event>{{EVT_CAL_SAVE_FAILED, 0}} &&
               APP_TIMER_IsUsed(UI_WaitTimer) == 0;
    };
    sensor_->protocol_kind = LINK_KIND_ANALOG;
    EXPECT_TRUE(failed()) << "another protocol kind";
    sensor_->protocol_kind = LINK_KIND_MEMORY_SENSOR;
    g_link_answer = 0;
    EXPECT_TRUE(failed()) << "refused by the link";
    g_link_answer = 1;
    // Connection state 0 leaves no sensor index, so the save fails before anything reaches the
    // link.
    APP_CHANNEL_GetRuntime(0)->connection_state = 0;
    g_requests.clear();
    EXPECT_TRUE(failed()) << "no sensor index";
    EXPECT_TRUE(g_requests.empty());
}

TEST_F(CalSave, CompletionsReportTheJobsOutcomeAndReleaseTheWait) {
    struct Case {
        std::uint32_t status;
        Event expected;
    };
    Channel(0, 0, 1, CHANNEL_STATE_RUNNING);
    // Each completion status maps to one event: DONE to saved, REJECTED to save failed, NO_ANSWER
    // to a board communication error. Every one releases the wait timer.
    for (const Case& c : {Case{CAL_STATUS_DONE, {EVT_CAL_SAVED, 0}},
                          Case{CAL_STATUS_REJECTED, {EVT_CAL_SAVE_FAILED, 0}},
                          Case{CAL_STATUS_NO_ANSWER, {EVT_BOARD_COMM_ERROR, 0}}}) {
        SCOPED_TRACE(c.status);
        APP_TIMER_Start(UI_WaitTimer, 100, 0, nullptr, 0);
        Command(CAL_CMD_SAVECAL, 0, c.status);
        EXPECT_EQ(Events(), std::vector<Event>{c.expected});
        EXPECT_EQ(APP_TIMER_IsUsed(UI_WaitTimer), 0);
    }
    // WAIT_COMMIT arriving on a digital channel raises nothing and re-queues nothing.
    Command(CAL_CMD_SAVECAL, 0, CAL_STATUS_WAIT_COMMIT);
    EXPECT_TRUE(Events().empty());
    EXPECT_TRUE(Commands().empty());
}

}  // namespace
