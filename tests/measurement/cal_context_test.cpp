// The sensor calibration context: the board check, the start and measuring passes with their
// stability decisions, point recording, the calculation state, the information refresh and the
// preparation.
#include <gtest/gtest.h>

#include <cstdint>
#include <utility>
#include <vector>

#include "app_alarm.h"
#include "app_main.h"
#include "cal_strategy.h"
#include "cal_test_support.h"
#include "ui_codes.h"

namespace {

using cal_test::Event;
using mea_test::g_alarms;

// CalContext adds nothing to cal_test::CalFixture. Every helper called unqualified below (Channel,
// CalByte, CalWord, Command, Events, Pass, PassCount, Ready and the rest) comes from that fixture.
class CalContext : public cal_test::CalFixture {};

// Channel 0's board is marked disconnected. Each listed code must then produce exactly one board
// comm-error event for channel 0, send no command and raise no alarm. The list holds the known
// commands and one code outside them.
TEST_F(CalContext, ADisconnectedBoardAnswersEveryCommandWithOneCommErrorAndRunsNothing) {
    // The board index must name a real board, below the none marker. Otherwise disconnecting it
    // would say nothing about channel 0.
    ASSERT_LT(APP_CHANNEL_GetBoardIndex(0), APP_CHANNEL_BOARD_NONE);
    APP_BOARD_SetConnected(APP_CHANNEL_GetBoardIndex(0), 0);
    Channel(0, 7, 1, CHANNEL_STATE_RUNNING);
    // A pass count of 9 is preset so the final check can show that no command, the start included,
    // reset it.
    CalWord(CAL_ITEM_PASS_COUNT, 9);
    for (std::uint32_t code :
         {CAL_CMD_START + 0, CAL_CMD_CALMEA, CAL_CMD_RECORDPOINT, CAL_CMD_DOCAL, CAL_CMD_SAVECAL,
          CAL_CMD_GETCALINFO, CAL_CMD_LEAVE, CAL_CMD_PREPARECAL, 0x4000Cu}) {
        SCOPED_TRACE(code);
        // Alarms are cleared for each code, so an alarm left by one command cannot hide or fake
        // the next one's result.
        g_alarms.clear();
        Command(code, 0);
        EXPECT_EQ(Events(), (std::vector<Event>{{EVT_BOARD_COMM_ERROR, 0}}));
        EXPECT_TRUE(Commands().empty());
        EXPECT_TRUE(g_alarms.empty());
    }
    // After the loop the count is still 9 and the seconds counter's timer slot was never claimed,
    // so the start command did not run.
    EXPECT_EQ(PassCount(), 9);
    EXPECT_EQ(APP_TIMER_IsUsed(APP_TIMER_SLOT_CAL_COUNT), 0);
}

// The channel is running and its board is connected. The leave command and two codes outside the
// command set are then taken but produce no events, no commands and no alarms.
TEST_F(CalContext, LeaveAndUnknownCodesAreTakenWithoutEffect) {
    Channel(0, 0, 0, CHANNEL_STATE_RUNNING);
    for (std::uint32_t code : {CAL_CMD_LEAVE, 0x4000Cu, 0x3FFFFu}) {
        Command(code);
    }
    EXPECT_TRUE(Events().empty());
    EXPECT_TRUE(Commands().empty());
    EXPECT_TRUE(g_alarms.empty());
}

// The command goes through the main loop rather than straight to the handler. The steps are:
// register the services, queue an event of class CAL_CLASS_SENSOR, then run one cycle.
TEST_F(CalContext, TheMainLoopHandsAClassZeroCommandToTheRegisteredController) {
    Channel(0, 7, 1, CHANNEL_STATE_RUNNING);
    // Services are cleared before registering and again at the end, so no registration carries
    // over between tests.
    APP_MAIN_SetServices(nullptr);
    MEA_RegisterServices();
    // The queue returns 1 when it took the event; the assertion stops here rather than run a cycle
    // with nothing to do.
    ASSERT_EQ(APP_QUEUE_Put(&CalCommandQueue, AppEvent{CAL_CMD_START + 1, 0, 0, CAL_CLASS_SENSOR}),
              1);
    APP_MAIN_Cycle();
    EXPECT_EQ(Events(), (std::vector<Event>{{EVT_CAL_STARTED, 0}}));
    // The start code's offset from CAL_CMD_START selects the point. START + 1 gives point index 1
    // here, and START + 2 gives 2 in the next test.
    EXPECT_EQ(CalPointIndex, 1);
    APP_MAIN_SetServices(nullptr);
    SENSOR_LINK_SetServices(nullptr);
}

// Start resets the pass count to 1, the ready flag to 0 and the seconds counter to 0, and it arms
// the seconds timer. The presets of 77, 40 and 1 make each reset visible.
TEST_F(CalContext, StartArmsTheSecondsCounterAndTakesTheFirstReading) {
    Channel(0, 7, 1, CHANNEL_STATE_RUNNING);
    CalElapsedSeconds = 77;
    CalWord(CAL_ITEM_PASS_COUNT, 40);
    CalByte(CAL_ITEM_POINT_READY, 1);
    Command(CAL_CMD_START + 2);
    EXPECT_EQ(Events(), (std::vector<Event>{{EVT_CAL_STARTED, 0}}));
    EXPECT_EQ(PassCount(), 1);
    EXPECT_EQ(Ready(), 0);
    EXPECT_EQ(CalElapsedSeconds, 0);
    EXPECT_EQ(CalPointIndex, 2);
    EXPECT_EQ(CalStartPass, 1u);
    EXPECT_EQ(APP_TIMER_IsUsed(APP_TIMER_SLOT_CAL_COUNT), 1);
    EXPECT_EQ(APP_TIMER_IsActive(APP_TIMER_SLOT_CAL_COUNT), 1);

    // The counter's callback runs from the main loop's expired-timer run once a second.
    for (int second = 0; second < 3; ++second) {
        // 100 ticks make one second. After each second the expired-timer run calls the counter's
        // callback, so three rounds take the counter from 0 to 3.
        for (int tick = 0; tick < 100; ++tick) {
            APP_TIMER_Tick();
        }
        APP_TIMER_RunExpired(APP_TIMER_SLOT_CAL_COUNT - 1, APP_TIMER_SLOT_CAL_COUNT - 1);
    }
    EXPECT_EQ(CalElapsedSeconds, 3);
    // The counter is preset at the 16-bit maximum, so one more tick wraps it to 0 instead of
    // holding it there.
    CalElapsedSeconds = 0xFFFF;
    APP_CAL_CountTick();
    EXPECT_EQ(CalElapsedSeconds, 0) << "the counter wraps at 16 bits";
}

// Two measuring commands follow the start: one with no data-ready event queued, and one after a
// queued event of another kind. Both leave the pass count at 1 and report nothing.
TEST_F(CalContext, AMeasuringPassWithoutFreshDataDoesNothing) {
    Channel(0, 7, 1, CHANNEL_STATE_RUNNING);
    CalByte(CAL_ITEM_STABILITY, 1);
    CalByte(CAL_ITEM_STABILITY_WINDOW, 2);
    Command(CAL_CMD_START);
    // Reading the events here drains the start's event, so the later empty check covers only the
    // measuring commands.
    Events();
    Command(CAL_CMD_CALMEA);
    APP_QUEUE_PutDataReady(AppEvent{0x50002, 0, 0, 0}, 0);  // not a data-ready event
    Command(CAL_CMD_CALMEA);
    EXPECT_TRUE(Events().empty());
    EXPECT_EQ(PassCount(), 1);
    EXPECT_EQ(CalStartPass, 0u);
}

// Stability setting 1 uses a window of 5. Each pass adds one to the count until it reaches 5; that
// pass sets ready, and later passes no longer count. Setting 0 never counts and never sets ready.
TEST_F(CalContext, AutomaticStabilityCountsPassesUntilTheWindowManualNeverCounts) {
    Channel(0, 7, 1, CHANNEL_STATE_RUNNING);
    CalByte(CAL_ITEM_STABILITY, 1);
    CalByte(CAL_ITEM_STABILITY_WINDOW, 5);
    Command(CAL_CMD_START);
    Events();
    // Trace: the start leaves the count at 1, then the passes take it to 2, 3, 4 and 5. Ready is
    // still 0 before each of these passes.
    for (std::uint16_t count = 2; count <= 5; ++count) {
        EXPECT_EQ(Ready(), 0) << count;
        Pass();
        EXPECT_EQ(PassCount(), count);
    }
    EXPECT_EQ(Ready(), 1) << "ready on the pass whose count reaches the window";
    Pass();
    EXPECT_EQ(PassCount(), 5) << "a ready point is no longer counted";
    EXPECT_TRUE(Events().empty());

    CalByte(CAL_ITEM_STABILITY, 0);
    // Restarting resets the count to 1 under the new setting, so the eight passes that follow
    // start from a known value.
    Command(CAL_CMD_START);
    for (int pass = 0; pass < 8; ++pass) {
        Pass();
    }
    EXPECT_EQ(PassCount(), 1);
    EXPECT_EQ(Ready(), 0);
}

TEST_F(CalContext, SensorJudgedTypesUseTheirStatusBitsAndThePassLimit) {
    // Optical oxygen, point 0: ready when the status bits read 2.
    Channel(0, 12, 1, CHANNEL_STATE_RUNNING);
    // Type 12 decides readiness from the sensor's status word 8 instead of the pass window. It
    // still ends the point when the count reaches the pass limit.
    CalByte(CAL_ITEM_STABILITY, 1);
    // The limit is 3 and the start leaves the count at 1, so the second pass reaches 3. Only that
    // pass reports not performed; the first reports nothing.
    CalWord(CAL_ITEM_PASS_LIMIT, 3);
    SetSensorWord(8, 0x0006);
    Command(CAL_CMD_START);
    Events();
    Pass();
    EXPECT_EQ(Ready(), 1);
    EXPECT_TRUE(Events().empty());

    // Never ready: not performed on the pass whose count reaches the limit.
    SetSensorWord(8, 0x0001);
    Command(CAL_CMD_START);
    Events();
    Pass();
    EXPECT_TRUE(Events().empty());
    Pass();
    EXPECT_EQ(PassCount(), 3);
    EXPECT_EQ(Events(), (std::vector<Event>{{EVT_CAL_NOT_PERFORMED, 0}}));

    // CO2 high range at its limit also releases the screens' measuring time-out.
    Channel(0, 17, 1, CHANNEL_STATE_RUNNING);
    CalByte(CAL_ITEM_STABILITY_WINDOW, 1);
    CalWord(CAL_ITEM_PASS_LIMIT, 2);
    // The stability timer is started by hand so the next checks can show type 17's limit pass
    // releasing it. With the limit at 2, the first pass already reaches it.
    ASSERT_EQ(APP_TIMER_Start(APP_TIMER_SLOT_CAL_STABILITY, 300, 0, nullptr, 0), 1);
    Command(CAL_CMD_START);
    Events();
    Pass();
    EXPECT_EQ(APP_TIMER_IsUsed(APP_TIMER_SLOT_CAL_STABILITY), 0);
    EXPECT_EQ(Events(), (std::vector<Event>{{EVT_CAL_NOT_PERFORMED, 0}}));
}

// Each case sets the sensor kind, points mode, input status and unit, then records a point at 42
// elapsed seconds and expects one event. A recorded point stores 42 as point 1's seconds; a failed
// one leaves 0.
TEST_F(CalContext, RecordAcceptsOrRejectsByPointsModeAndInputStatus) {
    struct Case {
        std::uint8_t mode;
        std::uint8_t input_status;
        std::uint8_t unit;
        bool class1_ph;
        std::uint32_t expected;
    };
    // Mode 0 with input status 3 behaves three ways here. It fails for the class-1 pH sensor in
    // unit 3, is recorded for that sensor in unit 1, and is recorded for kind 0/0/0 in unit 3.
    // Modes 7 and 9 fail; modes 6 and 8 record.
    const Case kCases[] = {
        {7, 0, 1, false, EVT_CAL_POINT_FAILED},   {9, 0, 1, false, EVT_CAL_POINT_FAILED},
        {1, 3, 1, false, EVT_CAL_POINT_FAILED},   {8, 0, 1, false, EVT_CAL_POINT_RECORDED},
        {0, 3, 3, true, EVT_CAL_POINT_FAILED},    {0, 3, 1, true, EVT_CAL_POINT_RECORDED},
        {0, 3, 3, false, EVT_CAL_POINT_RECORDED}, {6, 0, 1, false, EVT_CAL_POINT_RECORDED},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(testing::Message() << "mode " << int{c.mode} << " status "
                                        << int{c.input_status} << " unit " << int{c.unit});
        c.class1_ph ? Class1() : Kind(0, 0, 0);
        CalByte(CAL_ITEM_POINTS_MODE, c.mode);
        CalByte(CAL_ITEM_INPUT_STATUS, c.input_status);
        CalByte(CAL_ITEM_UNIT, c.unit);
        // Point 1's seconds are cleared before each case, so a leftover 42 from the previous case
        // cannot pass as a recording.
        CalWord(CAL_ITEM_POINT1_SECONDS, 0);
        CalElapsedSeconds = 42;
        Command(CAL_CMD_RECORDPOINT);
        EXPECT_EQ(Events(), (std::vector<Event>{{c.expected, 0}}));
        EXPECT_EQ(Item<std::uint16_t>(CAL_ITEM_POINT1_SECONDS),
                  c.expected == EVT_CAL_POINT_RECORDED ? 42 : 0);
    }
}

// On type 7 the calculation runs here. Modes 0 to 3 report computed and release the screens' wait
// timer, and input status 3 turns mode 0 into not performed. Mode 6 reports nothing and keeps the
// wait, and type 9 reports nothing at all.
TEST_F(CalContext, CalculationHereReleasesTheWaitAndReportsByModeAndInputStatus) {
    Channel(0, 7, 1, CHANNEL_STATE_RUNNING);
    // Two conductivity points in Ohm-cm that every mode can calculate from.
    CalByte(CAL_ITEM_UNIT, 28);
    for (const auto& [item, value] :
         {std::pair{6, 1e6f}, {8, 1e6f}, {9, 2e6f}, {16, 1e5f}, {17, 2e5f}}) {
        SetItem<float>(APP_DATA_ItemId(DD_BLOCK_CALCONTEXT, DD_TYPE_FLOAT, item), value);
    }
    CalElapsedSeconds = 120;
    // Each calculation restarts the wait timer first, so any release seen afterwards belongs to
    // that command.
    auto calculate = [&](std::uint8_t mode, std::uint8_t input_status) {
        APP_TIMER_Start(UI_WaitTimer, 100, 0, nullptr, 0);
        CalByte(CAL_ITEM_POINTS_MODE, mode);
        CalByte(CAL_ITEM_INPUT_STATUS, input_status);
        Command(CAL_CMD_DOCAL);
        return Events();
    };
    EXPECT_EQ(calculate(3, 0), (std::vector<Event>{{EVT_CAL_COMPUTED, 0}}));
    EXPECT_EQ(APP_TIMER_IsUsed(UI_WaitTimer), 0);
    EXPECT_EQ(calculate(1, 0), (std::vector<Event>{{EVT_CAL_COMPUTED, 0}}));
    // Mode 1 writes the elapsed 120 seconds to point 2's seconds. Mode 0 then writes them to point
    // 1 and clears point 2, and mode 2 clears point 1.
    EXPECT_EQ(Item<std::uint16_t>(CAL_ITEM_POINT2_SECONDS), 120);
    EXPECT_EQ(calculate(0, 3), (std::vector<Event>{{EVT_CAL_NOT_PERFORMED, 0}}));
    EXPECT_EQ(APP_TIMER_IsUsed(UI_WaitTimer), 0);
    EXPECT_EQ(calculate(0, 0), (std::vector<Event>{{EVT_CAL_COMPUTED, 0}}));
    EXPECT_EQ(Item<std::uint16_t>(CAL_ITEM_POINT1_SECONDS), 120);
    EXPECT_EQ(Item<std::uint16_t>(CAL_ITEM_POINT2_SECONDS), 0) << "only type 0 keeps all three";
    EXPECT_EQ(calculate(2, 3), (std::vector<Event>{{EVT_CAL_COMPUTED, 0}}))
        << "a process calibration does not test the inputs";
    EXPECT_EQ(Item<std::uint16_t>(CAL_ITEM_POINT1_SECONDS), 0);
    EXPECT_TRUE(calculate(6, 0).empty());
    EXPECT_EQ(APP_TIMER_IsUsed(UI_WaitTimer), 1) << "mode 6 leaves the wait running";

    // Type 9 has no calculation on this path, so not even an event comes back.
    Channel(0, 9, 1, CHANNEL_STATE_RUNNING);
    EXPECT_TRUE(calculate(0, 0).empty());
}

// On type 12 the sensor calculates, so the result follows the status sent with the command: DONE
// gives computed, and WAIT_COMMIT gives nothing. Input status 1 is refused before that, and the
// wait timer stays running throughout.
TEST_F(CalContext, CalculationByTheSensorFollowsTheCommandStatusAndKeepsTheWait) {
    Channel(0, 12, 1, CHANNEL_STATE_RUNNING);
    APP_TIMER_Start(UI_WaitTimer, 100, 0, nullptr, 0);
    CalByte(CAL_ITEM_POINTS_MODE, 0);
    CalByte(CAL_ITEM_INPUT_STATUS, 1);
    Command(CAL_CMD_DOCAL);
    EXPECT_EQ(Events(), (std::vector<Event>{{EVT_CAL_NOT_PERFORMED, 0}}));
    CalByte(CAL_ITEM_INPUT_STATUS, 0);
    // The fixture's answer for the optical calibration is set before the command that carries
    // DONE.
    AnswerOpticalCalibration(0);
    Command(CAL_CMD_DOCAL, 0, CAL_STATUS_DONE);
    EXPECT_EQ(Events(), (std::vector<Event>{{EVT_CAL_COMPUTED, 0}}));
    // Events are not read between this command and the mode 4 one, so the empty check covers both.
    Command(CAL_CMD_DOCAL, 0, CAL_STATUS_WAIT_COMMIT);
    CalByte(CAL_ITEM_POINTS_MODE, 4);
    Command(CAL_CMD_DOCAL);
    EXPECT_TRUE(Events().empty());
    Channel(0, 17, 1, CHANNEL_STATE_RUNNING);
    CalByte(CAL_ITEM_POINTS_MODE, 1);
    Command(CAL_CMD_DOCAL);
    EXPECT_EQ(Events(), (std::vector<Event>{{EVT_CAL_NOT_PERFORMED, 0}}))
        << "only optical oxygen calculates two points";
    EXPECT_EQ(APP_TIMER_IsUsed(UI_WaitTimer), 1);
}

// The pH information of the last calibration and of one history entry.
class CalInfo : public cal_test::CalFixture {
  protected:
    // Writes one pH entry: the isothermal point 7.0 at iso, and the triples pH, mV, temperature at
    // p1 and p2. Those triples are 4.01/177/25 and 9.21/-130/25.
    static void Entry(std::uint16_t iso, std::uint16_t p1, std::uint16_t p2) {
        SetInfo(iso, 7.0f);
        SetInfo(p1, 4.01f);
        SetInfo(p1 + 1, 177.0f);
        SetInfo(p1 + 2, 25.0f);
        SetInfo(p2, 9.21f);
        SetInfo(p2 + 1, -130.0f);
        SetInfo(p2 + 2, 25.0f);
    }
    // Reads float n of channel 0's sensor-information block.
    static float Info(std::uint16_t n) {
        return Read<float>(APP_DATA_ItemId(DD_BLOCK_SENSORINFO, DD_TYPE_FLOAT, n), 0);
    }
};

// Both filled entries give the same results. Slope: (-130 - 177) / (9.21 - 4.01) = -59.0385 mV/pH,
// which is 99.79 % of 59.16. Offset at pH 7: 177 - 59.0385 * 2.99 = 0.475 mV. Zero point: 7 +
// 0.475 / 59.0385 = 7.008.
TEST_F(CalInfo, TwoPointEntriesGiveSlopeOffsetAndZeroPoint) {
    Channel(0, 0, 0, CHANNEL_STATE_RUNNING);
    Entry(56, 42, 45);
    Entry(77, 63, 66);
    Put(APP_DATA_ItemId(DD_BLOCK_SENSORINFO, DD_TYPE_BYTE, 0), 0, std::uint8_t{1});
    Put(APP_DATA_ItemId(DD_BLOCK_SENSORINFO, DD_TYPE_BYTE, 1), 0, std::uint8_t{0});
    SetInfo(91, 123.0f);
    Command(CAL_CMD_GETCALINFO);
    const float expected[4] = {-59.0385f, 99.7946f, 0.4750f, 7.0080f};
    const std::uint16_t last[4] = {49, 50, 51, 52};
    const std::uint16_t history1[4] = {70, 71, 72, 73};
    // The same four results also land in sensor values 57, 58, 55 and 56, in the order slope,
    // percentage, offset, zero point.
    const std::uint8_t mirror[4] = {57, 58, 55, 56};
    for (std::size_t i = 0; i < 4; ++i) {
        EXPECT_NEAR(Info(last[i]), expected[i], 5e-4f) << last[i];
        EXPECT_NEAR(Info(history1[i]), expected[i], 5e-4f) << history1[i];
        EXPECT_NEAR(SensorValue(mirror[i]), expected[i], 5e-4f) << int{mirror[i]};
    }
    EXPECT_EQ(Info(91), 123.0f) << "an absent history entry is left alone";
    // The isothermal point of the entry, 7.0, is copied to configuration float 0.
    EXPECT_EQ(Read<float>(mea::ConfigF(0), 0), 7.0f);
    EXPECT_EQ(g_alarms,
              (std::vector<std::pair<std::uint32_t, std::uintptr_t>>{{ALARM_CMD_CHECK_VALUES, 0}}));

    // A zero slope shows zero point 0 and 0 %.
    SetInfo(45, 4.01f);
    // Point 2 now equals point 1, so both the mV and the pH differences are 0.
    SetInfo(46, 177.0f);
    Command(CAL_CMD_GETCALINFO);
    EXPECT_EQ(Info(49), 0.0f);
    EXPECT_EQ(Info(50), 0.0f);
    EXPECT_EQ(Info(52), 0.0f);
}

// Byte 11 at 2 selects the three-point method. The expected offset is the 0.4750 written at item
// 54, while the slope is still the two-point -59.0385.
TEST_F(CalInfo, ThreePointMethodTakesTheOffsetFromTheFitsSums) {
    Channel(0, 0, 0, CHANNEL_STATE_RUNNING);
    Entry(56, 42, 45);
    SetInfo(53, 7.0f);
    SetInfo(54, 0.4750f);
    SetInfo(55, 25.0f);
    Put(APP_DATA_ItemId(DD_BLOCK_SENSORINFO, DD_TYPE_BYTE, 11), 0, std::uint8_t{2});
    Command(CAL_CMD_GETCALINFO);
    EXPECT_NEAR(Info(49), -59.0385f, 1e-3f);
    EXPECT_NEAR(Info(51), 0.4750f, 1e-3f);
}

// Each case sets a channel type and the sensor kind bytes, then expects one value-check alarm or
// none. On type 0, kinds 2/1/1, 2/1/4 and 1/1/4 with word 1 skip the check. Type 7 still checks
// 1/1/4 with word 1.
TEST_F(CalInfo, ValueChecksRunExceptForSelfCompensatingDigitalPh) {
    struct Case {
        std::uint8_t type;
        std::uint8_t a, b, c, word;
        bool checks;
    };
    const Case kCases[] = {
        {0, 0, 0, 0, 0, true},  {0, 2, 1, 1, 0, false}, {0, 2, 1, 4, 0, false},
        {0, 1, 1, 4, 1, false}, {7, 1, 1, 4, 1, true},  {7, 2, 1, 1, 0, false},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(testing::Message() << int{c.type} << ": " << int{c.a} << int{c.b} << int{c.c});
        Channel(0, c.type, 1, CHANNEL_STATE_RUNNING);
        Kind(c.a, c.b, c.c, c.word);
        g_alarms.clear();
        Command(CAL_CMD_GETCALINFO);
        EXPECT_EQ(g_alarms.size(), c.checks ? 1u : 0u);
    }
}

// Type 1 leaves calibration float 10 at 0. Type 16 copies last-calibration floats 42 and 45 into
// calibration floats 10 and 11. Neither reports an event.
TEST_F(CalInfo, PreparationCopiesTheLastBuffersForThePhFamilyOnly) {
    SetInfo(42, 4.01f);
    SetInfo(45, 9.21f);
    Channel(0, 1, 1, CHANNEL_STATE_RUNNING);
    Command(CAL_CMD_PREPARECAL);
    EXPECT_EQ(Read<float>(cal::CalF(10), 0), 0.0f);
    Channel(0, 16, 1, CHANNEL_STATE_RUNNING);
    Command(CAL_CMD_PREPARECAL);
    EXPECT_EQ(Read<float>(cal::CalF(10), 0), 4.01f);
    EXPECT_EQ(Read<float>(cal::CalF(11), 0), 9.21f);
    EXPECT_TRUE(Events().empty());
}

}  // namespace

namespace {

// Each of the 256 selector values is counted over the table. Selectors 0 to 21 and
// CAL_SELECT_ANALOG_TEMP have exactly one row; all others have none.
TEST(CalStrategyChoice, EverySelectorHasOneRowAndOtherTypesNone) {
    for (unsigned selector = 0; selector < 256; ++selector) {
        int rows = 0;
        for (const CalStrategyRow& row : CalStrategyTable) {
            rows += row.selector == selector ? 1 : 0;
        }
        const bool expected = selector <= 21 || selector == CAL_SELECT_ANALOG_TEMP;
        EXPECT_EQ(rows, expected ? 1 : 0) << selector;
    }
    // A selector without a row, 22 here, still returns a row, and all four of its strategy
    // pointers are null.
    const CalStrategyRow& none = CAL_FindStrategies(22);
    EXPECT_EQ(none.info, nullptr);
    EXPECT_EQ(none.prepare, nullptr);
    EXPECT_EQ(none.measure, nullptr);
    EXPECT_EQ(none.calculate, nullptr);
    // Types 0, 14 and 16 each have an information strategy.
    for (std::uint8_t type : {0, 14, 16}) {
        EXPECT_NE(CAL_FindStrategies(type).info, nullptr) << int{type};
    }
}

}  // namespace
