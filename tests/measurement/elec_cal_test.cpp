// The electrical calibration: table selection and board check, the states' answers by class and
// status, the board meter's steps and jobs, the cell electronics fits, and the local input and
// output calibrations with their wait for the parameter-store commit.
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "app_ain.h"
#include "app_aout.h"
#include "app_filter.h"
#include "app_main.h"
#include "app_settings_output.h"
#include "cal_test_support.h"
#include "elec_cal_context.h"
#include "sensor_job.h"
#include "ui_codes.h"

namespace {

using cal_test::Event;

// Link requests captured by RecordRequest since the last call to Requests(). Requests() empties
// the list when it reads it.
std::vector<LinkRequest> g_requests;
// When set, RecordRequest refuses every request. This mimics a link that will not take a job.
// SetUp clears it for each test.
bool g_refuse = false;

std::uint8_t RecordRequest(LinkRequest request) {
    if (g_refuse) {
        return 0;
    }
    g_requests.push_back(request);
    return 1;
}

// Fixture for the electrical calibration tests. SetUp resets the calibration globals, routes link
// requests into the RecordRequest stub and clears the capture. TearDown resets the records that
// the input and output tests write, so no test sees another test's leftovers.
class ElecCal : public cal_test::CalFixture {
  protected:
    void SetUp() override {
        CalFixture::SetUp();
        ELEC_CAL_ResetGlobals_i();
        CAL_SetLinkQueue_i(RecordRequest);
        g_requests.clear();
        g_refuse = false;
        // Empties every C filter ring, so samples added by an earlier test cannot reach the
        // prepare or measure steps checked here.
        for (std::uint8_t slot = 0; slot < FILTER_C_SLOTS; ++slot) {
            APP_FILTER_ResetRing(APP_FILTER_GetRingC(slot));
        }
        // Sensor index of channel 0. Meter() uses it to build the requests a test expects.
        index_ = APP_CHANNEL_GetSensorIndex(0);
    }
    void TearDown() override {
        ELEC_CAL_ResetGlobals_i();
        *APP_AIN_GetCalibration(0) = AinCalRecord{};
        *APP_AOUT_GetCalibration(2, 1) = AoutCalRecord{};
        // Puts the simulated input current back to 0, so the current-input tests start from a
        // known reading.
        APP_AIN_SetInputCurrent(0.0f);
        CalFixture::TearDown();
    }

    // Builds the command event and passes it straight to ELEC_CAL_Handle, without going through
    // the command queue. By default it sends a running command of the meter class on channel 0. A
    // completion is the same code sent again with another status.
    static void Elec(std::uint32_t code, std::uint32_t status = CAL_STATUS_RUN,
                     std::uint32_t cal_class = CAL_CLASS_METER_ELECTRICAL,
                     std::uint8_t channel = 0) {
        const AppEvent command{code, channel, status, cal_class};
        ELEC_CAL_Handle(&command);
    }
    // Sets both calibration bytes the handler selects by: the electrical source and the points
    // mode. The default mode is two-point.
    static void Source(std::uint8_t source, std::uint8_t points_mode = CAL_MODE_TWO_POINT) {
        CalByte(CAL_ITEM_ELEC_SOURCE, source);
        CalByte(CAL_ITEM_POINTS_MODE, points_mode);
    }
    // Writes float slot n of the calibration-context block. The one-argument overload reads it
    // back. Tests address the slots by number only.
    static void C(std::uint16_t n, float value) {
        SetItem<float>(APP_DATA_ItemId(DD_BLOCK_CALCONTEXT, DD_TYPE_FLOAT, n), value);
    }
    static float C(std::uint16_t n) {
        return Item<float>(APP_DATA_ItemId(DD_BLOCK_CALCONTEXT, DD_TYPE_FLOAT, n));
    }
    // Byte slots of the same block. The setter goes through CalByte, as Source() does.
    static std::uint8_t CB(std::uint16_t n) {
        return Item<std::uint8_t>(APP_DATA_ItemId(DD_BLOCK_CALCONTEXT, DD_TYPE_BYTE, n));
    }
    static void CB(std::uint16_t n, std::uint8_t value) {
        CalByte(APP_DATA_ItemId(DD_BLOCK_CALCONTEXT, DD_TYPE_BYTE, n), value);
    }
    // Expected request for a board meter job on channel 0's sensor. It is always of the analog
    // link kind.
    LinkRequest Meter(std::uint16_t job) const {
        return APP_LINK_MakeRequest(job, LINK_KIND_ANALOG, index_);
    }
    // Swaps the captured list out, so the next call returns only the requests made after this one.
    static std::vector<LinkRequest> Requests() {
        std::vector<LinkRequest> requests;
        requests.swap(g_requests);
        return requests;
    }
    // Reads a single-element float parameter from the configuration data. The test fails if the
    // read does not return 1, and 0 is returned in that case.
    static float Param(std::uint16_t id) {
        float value = 0.0f;
        EXPECT_EQ(APP_CONFDATA_GetParam(id, APP_CONFDATA_ELEMENT_SINGLE, &value, sizeof value), 1);
        return value;
    }
    // One second of soft-timer ticks, then the main loop's run of the step timer (id 47).
    static void OneSecond() {
        // The ticks only count time down. Any step-timer callback that became due runs only when
        // timer 47 is run explicitly after the ticks.
        for (int tick = 0; tick < 100; ++tick) {
            APP_TIMER_Tick();
        }
        APP_TIMER_RunExpired(47, 47);
    }

    std::uint8_t index_ = 0;
};

// ---- Selection ----------------------------------------------------------------------------------

TEST_F(ElecCal, SelectionByClassSourceAndSensorType) {
    // Expected outcome for one (class, source, sensor type) triple. row false means
    // ELEC_CAL_Select returns null. row true with a null table means a row exists but has no step
    // table. board_check tells whether that row needs a connected board.
    struct Case {
        std::uint8_t cal_class;
        std::uint8_t source;
        std::uint8_t type;
        const ElecCalStepTable* table;  // expected; none with a row or without one
        bool row;
        bool board_check;
    };
    // Examples: class 2 source 5 has a row with no table and no board check. Class 2 sources 0, 13
    // and 16, and class 0, have no row at all. The cell-linear source has a table only for sensor
    // type 5.
    const Case cases[] = {
        {1, 0, 4, &ElecCalTableCell, true, true},
        {1, 0, 6, &ElecCalTableCell, true, true},
        {1, 0, 7, nullptr, true, true},
        {1, 1, 5, &ElecCalTableCellLinear, true, true},
        {1, 1, 4, nullptr, true, true},
        {1, 1, 7, nullptr, true, true},
        {1, 9, 5, nullptr, true, true},
        {2, 0, 0, nullptr, false, false},
        {2, 1, 0, &ElecCalTableVoltage, true, true},
        {2, 2, 0, &ElecCalTableCurrent, true, true},
        {2, 3, 0, &ElecCalTableCurrent, true, true},
        {2, 4, 0, &ElecCalTableTemperature, true, true},
        {2, 5, 0, nullptr, true, false},
        {2, 6, 0, &ElecCalTableAout, true, false},
        {2, 7, 0, &ElecCalTableAin, true, false},
        {2, 8, 0, &ElecCalTableResistance, true, true},
        {2, 12, 0, &ElecCalTableResistance, true, true},
        {2, 13, 0, nullptr, false, false},
        {2, 14, 0, &ElecCalTableRg, true, true},
        {2, 15, 0, &ElecCalTableRr, true, true},
        {2, 16, 0, nullptr, false, false},
        {0, 1, 0, nullptr, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message()
                     << int{c.cal_class} << "/" << int{c.source} << "/" << int{c.type});
        const ElecCalSelectionRow* row = ELEC_CAL_Select(c.cal_class, c.source, c.type);
        // ASSERT, so a case that fails the existence check does not go on to dereference a missing
        // row; it ends the whole test.
        ASSERT_EQ(row != nullptr, c.row);
        if (row != nullptr) {
            EXPECT_EQ(row->table, c.table);
            EXPECT_EQ(row->board_check, c.board_check);
        }
    }
}

TEST_F(ElecCal, BoardCheckOnlyWhereTheBoardWorksAndNoTableRunsNothing) {
    // Channel 0 with sensor type 7, which has no linear cell table. The board is then marked
    // disconnected.
    Channel(0, 7, 1, CHANNEL_STATE_RUNNING);
    APP_BOARD_SetConnected(APP_CHANNEL_GetBoardIndex(0), 0);

    // The current-input row does not check the board, so it starts even with the board
    // disconnected.
    Source(ELEC_SOURCE_AIN);
    Elec(CAL_CMD_START);
    EXPECT_EQ(Events(), (std::vector<Event>{{EVT_CAL_STARTED, 0}}))
        << "the current input runs without the board";

    // The voltage row checks the board. The start is therefore refused with a communication error
    // before any job is queued.
    Source(ELEC_SOURCE_VOLTAGE);
    Elec(CAL_CMD_START);
    EXPECT_EQ(Events(), (std::vector<Event>{{EVT_BOARD_COMM_ERROR, 0}}));
    EXPECT_TRUE(Requests().empty());

    APP_BOARD_SetConnected(APP_CHANNEL_GetBoardIndex(0), 1);
    const std::uint32_t codes[] = {CAL_CMD_START,     CAL_CMD_START + 1,   CAL_CMD_CALMEA,
                                   CAL_CMD_DOCAL,     CAL_CMD_RECORDPOINT, CAL_CMD_SAVECAL,
                                   CAL_CMD_PREPARECAL};
    // With the board connected again, each code is sent through a row without a table (cell-linear
    // on type 7) and through the frequency source, including statuses 1 to 3. None of them may
    // produce an event, a command or a request.
    for (std::uint32_t code : codes) {
        SCOPED_TRACE(code);
        Source(ELEC_SOURCE_CELL_LINEAR);  // type 7 has no linear cell table
        Elec(code, CAL_STATUS_RUN, CAL_CLASS_COND_ELECTRICAL);
        Source(ELEC_SOURCE_FREQUENCY);
        Elec(code);
        for (std::uint32_t status : {1u, 2u, 3u}) {
            Elec(code, status);
        }
        EXPECT_TRUE(Events().empty());
        EXPECT_TRUE(Commands().empty());
        EXPECT_TRUE(Requests().empty());
    }
    Source(ELEC_SOURCE_VOLTAGE);
    // Point 0's start copies the reference in slot 7 into slot 6, as the voltage path test shows.
    // So if slot 6 stays 0, none of these codes ran a start entry.
    C(7, 1.0f);
    for (std::uint32_t code :
         {CAL_CMD_START + 3, CAL_CMD_START + 4, CAL_CMD_GETCALINFO, CAL_CMD_LEAVE}) {
        Elec(code);
    }
    EXPECT_TRUE(Events().empty());
    EXPECT_TRUE(Requests().empty());
    EXPECT_EQ(C(6), 0.0f) << "no start entry ran";
}

TEST_F(ElecCal, TheMainLoopHandsClassesOneAndTwoToTheRegisteredHandle) {
    // Clears the installed services and registers the measurement ones. A class-1 command queued
    // on CalCommandQueue then reaches the calibration handler within one main-loop cycle, and
    // START + 1 selects point 1.
    APP_MAIN_SetServices(nullptr);
    MEA_RegisterServices();
    Source(ELEC_SOURCE_AIN);
    ASSERT_EQ(APP_QUEUE_Put(&CalCommandQueue,
                            AppEvent{CAL_CMD_START + 1, 0, 0, CAL_CLASS_METER_ELECTRICAL}),
              1);
    APP_MAIN_Cycle();
    EXPECT_EQ(Events(), (std::vector<Event>{{EVT_CAL_STARTED, 0}}));
    EXPECT_EQ(ElecCalPointIndex, 1);
    // Removes the services again, so later tests do not run with the registrations made here.
    APP_MAIN_SetServices(nullptr);
    SENSOR_LINK_SetServices(nullptr);
}

// ---- Board meter
// ----------------------------------------------------------------------------------

TEST_F(ElecCal, VoltagePathQueuesBoardJobsAndAnswersTheirCompletions) {
    // Slots 7 and 8 hold the two references in volts. Each start copies its point's reference into
    // slot 6.
    Source(ELEC_SOURCE_VOLTAGE);
    C(7, -1.5f);
    C(8, 1.5f);
    Elec(CAL_CMD_START);
    EXPECT_TRUE(Events().empty()) << "point 0 waits for the board";
    EXPECT_EQ(Requests(), (std::vector<LinkRequest>{Meter(SENSOR_JOB_METER_START)}));
    EXPECT_EQ(C(6), -1.5f);
    // The same code sent back with a completion status. DONE reports started, REJECTED reports
    // start failed, and NO_ANSWER reports a board communication error.
    Elec(CAL_CMD_START, CAL_STATUS_DONE);
    EXPECT_EQ(Events(), (std::vector<Event>{{EVT_CAL_STARTED, 0}}));
    Elec(CAL_CMD_START, CAL_STATUS_REJECTED);
    EXPECT_EQ(Events(), (std::vector<Event>{{EVT_CAL_START_FAILED, 0}}));
    Elec(CAL_CMD_START, CAL_STATUS_NO_ANSWER);
    EXPECT_EQ(Events(), (std::vector<Event>{{EVT_BOARD_COMM_ERROR, 0}}));
    Elec(CAL_CMD_START + 1);
    EXPECT_EQ(Events(), (std::vector<Event>{{EVT_CAL_STARTED, 0}}));
    EXPECT_TRUE(Requests().empty()) << "only point 0 starts the board";
    EXPECT_EQ(C(6), 1.5f);

    // Record: an unusable reading fails, else the reference in mV goes to the board.
    CB(9, ELEC_CAL_UNUSABLE);
    Elec(CAL_CMD_RECORDPOINT);
    EXPECT_EQ(Events(), (std::vector<Event>{{EVT_CAL_POINT_FAILED, 0}}));
    CB(9, 0);
    // A valid reading of 1.25 reaches the board as 1250. The request goes out, and the recorded
    // event waits for the DONE completion.
    C(5, 1.25f);
    Elec(CAL_CMD_RECORDPOINT);
    EXPECT_TRUE(Events().empty());
    EXPECT_EQ(C(5), 1250.0f);
    EXPECT_EQ(CB(17), 1);
    EXPECT_EQ(Requests(), (std::vector<LinkRequest>{Meter(SENSOR_JOB_METER_POINT)}));
    Elec(CAL_CMD_RECORDPOINT, CAL_STATUS_DONE);
    EXPECT_EQ(Events(), (std::vector<Event>{{EVT_CAL_POINT_RECORDED, 0}}));

    // Calculation: equal references fail at once, else the board computes.
    C(8, -1.5f + 1e-10f);
    // Distinct readings, so the only possible reason for the failure is the equal references.
    C(10, 1.0f);
    C(11, 2.0f);
    Elec(CAL_CMD_DOCAL);
    EXPECT_EQ(Events(), (std::vector<Event>{{EVT_CAL_NOT_PERFORMED, 0}}));
    C(8, 1.5f);
    Elec(CAL_CMD_DOCAL);
    EXPECT_TRUE(Events().empty());
    EXPECT_EQ(Requests(), (std::vector<LinkRequest>{Meter(SENSOR_JOB_METER_COMPUTE)}));
    Elec(CAL_CMD_DOCAL, CAL_STATUS_DONE);
    EXPECT_EQ(Events(), (std::vector<Event>{{EVT_CAL_COMPUTED, 0}}));

    // The save writes both references in millivolts (-1.5 V becomes -1500) before queuing the save
    // job. It then waits for the completion.
    Elec(CAL_CMD_SAVECAL);
    EXPECT_EQ(C(7), -1500.0f);
    EXPECT_EQ(C(8), 1500.0f);
    EXPECT_EQ(Requests(), (std::vector<LinkRequest>{Meter(SENSOR_JOB_METER_SAVE)}));
    EXPECT_TRUE(Events().empty());
    Elec(CAL_CMD_SAVECAL, CAL_STATUS_NO_ANSWER);
    EXPECT_EQ(Events(), (std::vector<Event>{{EVT_BOARD_COMM_ERROR, 0}}));
    Elec(CAL_CMD_SAVECAL, CAL_STATUS_DONE);
    EXPECT_EQ(Events(), (std::vector<Event>{{EVT_CAL_SAVED, 0}}));
}

TEST_F(ElecCal, CalculationAnswersByStatusAndReleasesTheWaitTimer) {
    Source(ELEC_SOURCE_RESISTANCE_FIRST + 2);
    struct Case {
        std::uint32_t status;
        std::vector<Event> events;
    };
    // Completion statuses of a calculation and the event each gives. A WAIT_COMMIT completion
    // counts as not performed.
    const Case cases[] = {
        {CAL_STATUS_NO_ANSWER, {{EVT_BOARD_COMM_ERROR, 0}}},
        {CAL_STATUS_REJECTED, {{EVT_CAL_NOT_PERFORMED, 0}}},
        {CAL_STATUS_DONE, {{EVT_CAL_COMPUTED, 0}}},
        {CAL_STATUS_WAIT_COMMIT, {{EVT_CAL_NOT_PERFORMED, 0}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.status);
        // The wait timer is started before each completion. After the completion only NO_ANSWER
        // may leave it in use; every other status must release it.
        APP_TIMER_Start(UI_WaitTimer, 50, 0, nullptr, 0);
        Elec(CAL_CMD_DOCAL, c.status);
        EXPECT_EQ(Events(), c.events);
        EXPECT_EQ(APP_TIMER_IsUsed(UI_WaitTimer), c.status == CAL_STATUS_NO_ANSWER ? 1 : 0);
    }
    // A link that refuses the job must not leave the screen waiting for a completion.
    C(7, 1e4f);
    C(8, 1e5f);
    C(10, 1.0f);
    C(11, 2.0f);
    g_refuse = true;
    Elec(CAL_CMD_DOCAL);
    EXPECT_EQ(Events(), (std::vector<Event>{{EVT_CAL_NOT_PERFORMED, 0}}));
    Elec(CAL_CMD_RECORDPOINT);
    EXPECT_EQ(Events(), (std::vector<Event>{{EVT_CAL_POINT_FAILED, 0}}));
}

TEST_F(ElecCal, PointsModeWithoutComputeEntryIsNotPerformedAndCallsNoPrepare) {
    // In multi-point mode the voltage table has no compute entry. The calculation is reported not
    // performed, the wait timer is released, and no job is queued.
    Source(ELEC_SOURCE_VOLTAGE, CAL_MODE_MULTI);
    C(7, 5.0f);
    C(8, 6.0f);
    C(10, 1.0f);
    C(11, 2.0f);
    APP_TIMER_Start(UI_WaitTimer, 50, 0, nullptr, 0);
    Elec(CAL_CMD_DOCAL);
    EXPECT_EQ(Events(), (std::vector<Event>{{EVT_CAL_NOT_PERFORMED, 0}}));
    EXPECT_EQ(APP_TIMER_IsUsed(UI_WaitTimer), 0);
    // Slot 7 keeps 5.0, which shows that no prepare step ran before the missing compute entry was
    // detected.
    EXPECT_EQ(C(7), 5.0f) << "the prepare step would have written the defaults";
    EXPECT_TRUE(Requests().empty());
    // One-point mode has a compute entry, but it does nothing. It is also reported not performed.
    Source(ELEC_SOURCE_VOLTAGE, CAL_MODE_ONE_POINT);  // an empty compute entry
    Elec(CAL_CMD_DOCAL);
    EXPECT_EQ(Events(), (std::vector<Event>{{EVT_CAL_NOT_PERFORMED, 0}}));
}

TEST_F(ElecCal, BoardMeasureTakesTheNewestSampleTimesTheFactor) {
    Source(ELEC_SOURCE_VOLTAGE);
    // Slot 6 holds the value being edited. At point 1, measuring copies it into slots 8 and 5.
    C(6, 0.75f);
    ElecCalPointIndex = 1;
    SetSensorValue(0, 900.0f);
    SetSensorStatus(0, 0);
    Elec(CAL_CMD_CALMEA);
    // Two measurements; only the newest sample counts. 1500 from the sensor becomes 1.5 in slot 4
    // and in point 1's reading slot 11, which matches the factor 1/1000.
    SetSensorValue(0, 1500.0f);
    Elec(CAL_CMD_CALMEA);
    EXPECT_FLOAT_EQ(C(4), 1.5f);
    EXPECT_FLOAT_EQ(C(11), 1.5f);
    EXPECT_EQ(C(8), 0.75f);
    EXPECT_EQ(C(5), 0.75f);
    EXPECT_EQ(CB(8), 0);
    EXPECT_EQ(CB(9), 0);
    EXPECT_TRUE(Events().empty());

    // Sensor status 3 is copied into bytes 8 and 9 and marks the reading as unusable.
    SetSensorStatus(0, 3);
    C(4, -1.0f);
    Elec(CAL_CMD_CALMEA);
    EXPECT_EQ(CB(8), 3);
    EXPECT_EQ(CB(9), 3);
    EXPECT_EQ(C(4), -1.0f) << "an unusable reading leaves the last one";
}

TEST_F(ElecCal, PrepareClearsTheRingsAndWritesTheDefaultReferences) {
    struct Case {
        std::uint8_t source;
        float refs[3];
    };
    // Default references for slots 7, 8 and 9 for each source. Slot 9 is preset to -7 and keeps
    // that value for every source except temperature, which writes 66000.
    const Case cases[] = {
        {ELEC_SOURCE_RG, {30.0f, 500.0f, -7.0f}},
        {ELEC_SOURCE_RR, {30.0f, 200.0f, -7.0f}},
        {ELEC_SOURCE_VOLTAGE, {-1.5f, 1.5f, -7.0f}},
        {2, {0.0f, -750.0f, -7.0f}},
        {3, {-750.0f, -7500.0f, -7.0f}},
        {8, {1e6f, 1e7f, -7.0f}},
        {10, {1e4f, 1e5f, -7.0f}},
        {12, {100.0f, 1e3f, -7.0f}},
        {ELEC_SOURCE_TEMPERATURE, {1000.0f, 3000.0f, 66000.0f}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(int{c.source});
        Source(c.source);
        C(9, -7.0f);
        SetSensorValue(c.source == ELEC_SOURCE_TEMPERATURE ? 1 : 0, 1.0f);
        // A sample is put into C ring 1 so the test can show that the prepare step empties the
        // ring.
        const FilterSample sample{1.0f, 2.0f, 1, 0};
        APP_FILTER_AddSample(APP_FILTER_GetRingC(1), &sample);
        Elec(CAL_CMD_PREPARECAL);
        for (std::uint16_t k = 0; k < 3; ++k) {
            EXPECT_EQ(C(7 + k), c.refs[k]) << k;
        }
        EXPECT_EQ(APP_FILTER_GetRingC(1)->count, 0u);
    }
}

TEST_F(ElecCal, TemperatureRecordAndCalculationRejectEqualPoints) {
    // Temperature in three-point mode at point 1. When the references in slots 7 and 8 are equal,
    // recording the point fails before any job is queued.
    Source(ELEC_SOURCE_TEMPERATURE, CAL_MODE_THREE_POINT);
    C(7, 1000.0f);
    C(8, 1000.0f);
    C(10, 1.0f);
    C(11, 2.0f);
    ElecCalPointIndex = 1;
    Elec(CAL_CMD_RECORDPOINT);
    EXPECT_EQ(Events(), (std::vector<Event>{{EVT_CAL_POINT_FAILED, 0}}));
    EXPECT_TRUE(Requests().empty());
    C(8, 3000.0f);
    Elec(CAL_CMD_RECORDPOINT);
    EXPECT_TRUE(Events().empty());
    EXPECT_EQ(Requests(), (std::vector<LinkRequest>{Meter(SENSOR_JOB_METER_POINT)}));

    // The third reference is set, then the third reading (slot 12) equal to the second (slot 11).
    // The calculation rejects these equal readings; once the reading differs, the compute job is
    // queued.
    C(9, 66000.0f);
    C(12, 2.0f);  // equal to the second reading
    Elec(CAL_CMD_DOCAL);
    EXPECT_EQ(Events(), (std::vector<Event>{{EVT_CAL_NOT_PERFORMED, 0}}));
    C(12, 3.0f);
    Elec(CAL_CMD_DOCAL);
    EXPECT_TRUE(Events().empty());
    EXPECT_EQ(CB(17), 2);
    EXPECT_EQ(Requests(), (std::vector<LinkRequest>{Meter(SENSOR_JOB_METER_COMPUTE)}));
}

// ---- Cell electronics
// -----------------------------------------------------------------------------

class ElecCalCell : public ElecCal {
  protected:
    // Channel 0 becomes sensor type 5, which has a cell table. Info items 115 to 160 are zeroed,
    // so every bound is 0 (not applied) and every stored curve starts cleared.
    void SetUp() override {
        ElecCal::SetUp();
        Channel(0, 5, 1, CHANNEL_STATE_RUNNING);
        for (std::uint16_t n = 115; n <= 160; ++n) {
            SetInfo(static_cast<std::uint8_t>(n), 0.0f);
        }
    }
    // Stored curve of set n: square, linear, offset.
    static void Curve(std::uint8_t n, float square, float linear, float offset) {
        // For each group, set n sits at the group's base plus n, with n from 0 to 2.
        SetInfo(static_cast<std::uint8_t>(139 + n), square);
        SetInfo(static_cast<std::uint8_t>(142 + n), linear);
        SetInfo(static_cast<std::uint8_t>(145 + n), offset);
    }
    // Readings go to slots 7 onward and references to slots 11 onward, one per point in the order
    // given.
    static void Points(std::initializer_list<float> readings, std::initializer_list<float> refs) {
        std::uint16_t k = 0;
        for (float r : readings) {
            C(7 + k++, r);
        }
        k = 0;
        for (float r : refs) {
            C(11 + k++, r);
        }
    }
    // Sends the command in the conductivity electrical class, which selects the cell tables.
    static void Cell(std::uint32_t code, std::uint32_t status = CAL_STATUS_RUN) {
        Elec(code, status, CAL_CLASS_COND_ELECTRICAL);
    }
};

// The stored curve is the identity (linear 1, others 0), so each raw value equals its reading.
// Results come back with linear in slot 0, square in slot 1 and offset in slot 2.
TEST_F(ElecCalCell, QuadraticAndLinearFitsThroughTheStoredCurve) {
    struct Case {
        std::uint8_t set;
        std::vector<float> readings;
        std::vector<float> refs;
        float linear;
        float square;
        float offset;
    };
    // Worked by hand: r = x^2 + 1 through (1, 2), (2, 5), (3, 10); the line through (1, 3), (2, 5).
    const Case cases[] = {
        {0, {1.0f, 2.0f, 3.0f}, {2.0f, 5.0f, 10.0f}, 0.0f, 1.0f, 1.0f},
        {1, {1.0f, 2.0f, 3.0f}, {2.0f, 5.0f, 10.0f}, 0.0f, 1.0f, 1.0f},
        {2, {1.0f, 2.0f}, {3.0f, 5.0f}, 2.0f, 0.0f, 1.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(int{c.set});
        Source(ELEC_SOURCE_CELL, c.set == 2 ? CAL_MODE_TWO_POINT : CAL_MODE_THREE_POINT);
        CB(10, c.set);
        Curve(c.set, 0.0f, 1.0f, 0.0f);
        for (std::size_t k = 0; k < c.readings.size(); ++k) {
            C(static_cast<std::uint16_t>(7 + k), c.readings[k]);
            C(static_cast<std::uint16_t>(11 + k), c.refs[k]);
        }
        // Slot 1 is preset to 9. For set 2's linear fit it must come back as 0, which shows that
        // the two-point fit clears the square term.
        C(1, 9.0f);
        Cell(CAL_CMD_DOCAL);
        EXPECT_EQ(Events(), (std::vector<Event>{{EVT_CAL_COMPUTED, 0}}))
            << "all bounds 0: the verify accepts";
        EXPECT_NEAR(C(0), c.linear, 1e-5);
        EXPECT_NEAR(C(1), c.square, 1e-5);
        EXPECT_NEAR(C(2), c.offset, 1e-5);
    }
}

TEST_F(ElecCalCell, FailedFitsAndBounds) {
    Source(ELEC_SOURCE_CELL, CAL_MODE_TWO_POINT);
    CB(10, 2);
    Curve(2, 0.0f, 1.0f, 0.0f);
    // Two equal readings cannot define a line. The calculation and a direct compute both fail.
    Points({2.0f, 2.0f}, {3.0f, 5.0f});
    Cell(CAL_CMD_DOCAL);
    EXPECT_EQ(Events(), (std::vector<Event>{{EVT_CAL_NOT_PERFORMED, 0}})) << "equal readings";
    EXPECT_EQ(CAL_ElecCellCompute(0, 3), ELEC_CAL_COMPUTE_FAILED);

    // A reading of 1e9 is above the 1e8 raw limit. The compute fails and marks byte 9 as unusable.
    Points({1e9f, 2.0f}, {3.0f, 5.0f});
    EXPECT_EQ(CAL_ElecCellCompute(0, 3), ELEC_CAL_COMPUTE_FAILED) << "raw value above 1e8";
    EXPECT_EQ(CB(9), ELEC_CAL_UNUSABLE);

    // A bound that the result breaks; a bound of 0 is not applied.
    CB(9, 0);
    // The line through (1, 3) and (2, 5) has linear 2 and offset 1. A minimum linear of 2.5
    // rejects it; a minimum of 1.5 passes. A maximum offset of 0.5 rejects it; a maximum of 1.5
    // passes.
    Points({1.0f, 2.0f}, {3.0f, 5.0f});
    Cell(CAL_CMD_DOCAL);
    EXPECT_EQ(Events(), (std::vector<Event>{{EVT_CAL_COMPUTED, 0}}));
    SetInfo(121 + 2, 2.5f);  // linear coefficient at least 2.5
    Cell(CAL_CMD_DOCAL);
    EXPECT_EQ(Events(), (std::vector<Event>{{EVT_CAL_NOT_PERFORMED, 0}}));
    SetInfo(121 + 2, 1.5f);
    SetInfo(130 + 2, 0.5f);  // offset at most 0.5
    Cell(CAL_CMD_DOCAL);
    EXPECT_EQ(Events(), (std::vector<Event>{{EVT_CAL_NOT_PERFORMED, 0}}));
    SetInfo(130 + 2, 1.5f);
    Cell(CAL_CMD_DOCAL);
    EXPECT_EQ(Events(), (std::vector<Event>{{EVT_CAL_COMPUTED, 0}}));

    CB(10, 3);  // the screens' "no set"
    // With set 3 the compute fails, as there is no stored curve for it.
    EXPECT_EQ(CAL_ElecCellCompute(0, 3), ELEC_CAL_COMPUTE_FAILED);
}

TEST_F(ElecCalCell, LinearCellFitsThroughTheStoredLine) {
    Source(ELEC_SOURCE_CELL_LINEAR, CAL_MODE_TWO_POINT);
    SetInfo(157, 2.0f);  // slope
    SetInfo(158, 1.0f);  // offset: raw = (reading - 1) / 2
    // Readings 3 and 5 become raws 1 and 2, and references 10 and 20 give slope 10 and offset 0.
    Points({3.0f, 5.0f}, {10.0f, 20.0f});
    // Slots 9 and 13 are preset to 7. The linear fit must clear them, and slot 1, to 0.
    C(9, 7.0f);
    C(13, 7.0f);
    Cell(CAL_CMD_DOCAL);
    EXPECT_EQ(Events(), (std::vector<Event>{{EVT_CAL_COMPUTED, 0}}));
    EXPECT_FLOAT_EQ(C(0), 10.0f);  // raws 1 and 2
    EXPECT_FLOAT_EQ(C(2), 0.0f);
    EXPECT_EQ(C(1), 0.0f);
    EXPECT_EQ(C(9), 0.0f);
    EXPECT_EQ(C(13), 0.0f);

    // A maximum slope of 5 rejects the fitted slope of 10.
    SetInfo(136, 5.0f);  // slope at most 5
    Cell(CAL_CMD_DOCAL);
    EXPECT_EQ(Events(), (std::vector<Event>{{EVT_CAL_NOT_PERFORMED, 0}}));

    // A stored slope of 0 cannot be inverted into raw values. The compute fails and marks the
    // reading unusable.
    SetInfo(157, 0.0f);
    Cell(CAL_CMD_DOCAL);
    EXPECT_EQ(Events(), (std::vector<Event>{{EVT_CAL_NOT_PERFORMED, 0}}));
    EXPECT_EQ(CB(9), ELEC_CAL_UNUSABLE);
}

TEST_F(ElecCalCell, MeasureStartPrepareAndSave) {
    Source(ELEC_SOURCE_CELL, CAL_MODE_THREE_POINT);
    CB(10, 1);
    // Set 1's three references are stored in info items 149, 152 and 155. The prepare step copies
    // them into slots 11 to 13.
    SetInfo(148 + 1, 100.0f);
    SetInfo(151 + 1, 200.0f);
    SetInfo(154 + 1, 300.0f);
    Cell(CAL_CMD_PREPARECAL);
    EXPECT_EQ(C(11), 100.0f);
    EXPECT_EQ(C(12), 200.0f);
    EXPECT_EQ(C(13), 300.0f);

    // The newest sample of filter ring B(0, 2) supplies point 2's reading, 42. Sensor 24's status
    // decides whether that reading is usable.
    FilterRing* ring = APP_FILTER_GetRingB(0, 2);
    APP_FILTER_ResetRing(ring);
    const FilterSample sample{1.0f, 42.0f, 1, 0};
    APP_FILTER_AddSample(ring, &sample);
    SetSensorStatus(24, 0);
    Cell(CAL_CMD_START + 2);
    EXPECT_EQ(Events(), (std::vector<Event>{{EVT_CAL_STARTED, 0}}));
    EXPECT_EQ(C(6), 300.0f) << "the point's reference becomes the value to edit";
    EXPECT_EQ(C(9), 42.0f);
    EXPECT_EQ(C(4), 42.0f);
    EXPECT_EQ(C(10), 300.0f);
    EXPECT_EQ(CB(9), 0);
    Cell(CAL_CMD_RECORDPOINT);
    EXPECT_EQ(Events(), (std::vector<Event>{{EVT_CAL_POINT_RECORDED, 0}}));
    SetSensorStatus(24, 3);
    Cell(CAL_CMD_CALMEA);
    EXPECT_EQ(CB(9), ELEC_CAL_UNUSABLE);
    Cell(CAL_CMD_RECORDPOINT);
    EXPECT_EQ(Events(), (std::vector<Event>{{EVT_CAL_POINT_FAILED, 0}}));

    // With a command-sensor protocol, the save queues the command-sensor write job instead of a
    // board job. A REJECTED completion reports that the save failed.
    sensor_->protocol_kind = LINK_KIND_COMMAND_SENSOR;
    Cell(CAL_CMD_SAVECAL);
    EXPECT_EQ(Requests(), (std::vector<LinkRequest>{APP_LINK_MakeRequest(
                              SENSOR_JOB_WRITE_ELEC_CAL_CMD, LINK_KIND_COMMAND_SENSOR, index_)}));
    EXPECT_TRUE(Events().empty());
    Cell(CAL_CMD_SAVECAL, CAL_STATUS_REJECTED);
    EXPECT_EQ(Events(), (std::vector<Event>{{EVT_CAL_SAVE_FAILED, 0}}));
}

// ---- Current input and outputs
// --------------------------------------------------------------------

TEST_F(ElecCal, InputCalibrationIsStoredWhereTheStartUpLoadsIt) {
    Source(ELEC_SOURCE_AIN);
    *APP_AIN_GetCalibration(0) = AinCalRecord{1.0f, 0.0f, 4.0f, 20.0f};
    Elec(CAL_CMD_PREPARECAL);
    EXPECT_EQ(C(7), 4.0f);
    EXPECT_EQ(C(8), 20.0f);
    // Each start reads the simulated input current into its point's reading slot: 4.1 for point 0
    // and 19.9 for point 1.
    APP_AIN_SetInputCurrent(4.1f);
    Elec(CAL_CMD_START);
    EXPECT_EQ(Events(), (std::vector<Event>{{EVT_CAL_STARTED, 0}}));
    APP_AIN_SetInputCurrent(19.9f);
    Elec(CAL_CMD_START + 1);
    Events();
    Elec(CAL_CMD_RECORDPOINT);
    EXPECT_EQ(Events(), (std::vector<Event>{{EVT_CAL_POINT_RECORDED, 0}}));
    EXPECT_FLOAT_EQ(C(10), 4.1f);
    EXPECT_FLOAT_EQ(C(11), 19.9f);
    Elec(CAL_CMD_DOCAL);
    EXPECT_EQ(Events(), (std::vector<Event>{{EVT_CAL_COMPUTED, 0}}));
    EXPECT_NEAR(C(0), 1.0126582, 1e-6);   // 16 / 15.8
    EXPECT_NEAR(C(2), -0.1518987, 1e-6);  // 4 - 4.1 x 16 / 15.8

    // A local save marks the settings dirty and starts the step timer to wait for the commit. It
    // also writes gain, offset and the two currents to parameters 22 to 25.
    Elec(CAL_CMD_SAVECAL);
    EXPECT_EQ(APP_CONFDATA_GetSettingsDirty(), 1u);
    EXPECT_EQ(APP_TIMER_IsActive(APP_TIMER_SLOT_ELEC_CAL_STEP), 1);
    EXPECT_FLOAT_EQ(Param(22), C(0));
    EXPECT_FLOAT_EQ(Param(23), C(2));
    EXPECT_EQ(Param(24), 4.0f);
    EXPECT_EQ(Param(25), 20.0f);
    *APP_AIN_GetCalibration(0) = AinCalRecord{};
    ASSERT_EQ(APP_SETTINGS_LoadAinCal(), 1);
    EXPECT_FLOAT_EQ(APP_AIN_GetCalibration(0)->gain, C(0));
    EXPECT_EQ(APP_AIN_GetCalibration(0)->current_high, 20.0f);

    APP_AIN_SetInputCurrent(4.15f);
    Elec(CAL_CMD_START + 1);
    Events();
    Elec(CAL_CMD_DOCAL);
    EXPECT_EQ(Events(), (std::vector<Event>{{EVT_CAL_NOT_PERFORMED, 0}})) << "readings 0.05 apart";
}

TEST_F(ElecCal, LocalSavesWaitForTheCommitAndReportItsResult) {
    struct Case {
        std::uint8_t result;
        std::uint32_t dirty;
        std::uint32_t status;  // of the re-posted save; 0: none yet
        std::uint32_t event;
    };
    // Each case gives the commit result, the settings-dirty flag and the status of the save the
    // step timer re-posts. A zero status means the timer re-posts nothing and keeps polling.
    const Case cases[] = {
        {1, 0, CAL_STATUS_DONE, EVT_CAL_SAVED},
        {0, 1, CAL_STATUS_REJECTED, EVT_CAL_SAVE_FAILED},
        {1, 1, 0, 0},  // committed, but a later change is not stored yet
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(int{c.result});
        Source(ELEC_SOURCE_AOUT);
        C(0, 0.5f);
        Elec(CAL_CMD_SAVECAL, CAL_STATUS_RUN, CAL_CLASS_METER_ELECTRICAL, 2);
        // While the commit is only requested, the step timer re-posts nothing and stays active.
        APP_CONFDATA_SetCommitState_i(APP_CONFDATA_STATUS_REQUESTED, 0);
        OneSecond();
        EXPECT_TRUE(Commands().empty()) << "no commit finished yet";
        EXPECT_EQ(APP_TIMER_IsActive(APP_TIMER_SLOT_ELEC_CAL_STEP), 1);
        APP_CONFDATA_SetCommitState_i(APP_CONFDATA_STATUS_FINISHED, c.result);
        APP_CONFDATA_SetSettingsDirty(c.dirty);
        OneSecond();
        const std::vector<AppEvent> commands = Commands();
        if (c.status == 0) {
            EXPECT_TRUE(commands.empty());
            EXPECT_EQ(APP_TIMER_IsActive(APP_TIMER_SLOT_ELEC_CAL_STEP), 1);
            // The commit reported success, but the settings are still dirty, so no answer is ready
            // yet. The timer is stopped here so it does not carry over into the next case.
            APP_TIMER_Stop(APP_TIMER_SLOT_ELEC_CAL_STEP);
            continue;
        }
        ASSERT_EQ(commands.size(), 1u);
        const AppEvent expected{CAL_CMD_SAVECAL, 2, c.status, CAL_CLASS_METER_ELECTRICAL};
        EXPECT_TRUE(cal_test::operator==(commands[0], expected));
        EXPECT_EQ(APP_TIMER_IsActive(APP_TIMER_SLOT_ELEC_CAL_STEP), 0);
        // The re-posted save is handled with the wait timer running. It reports saved or failed
        // and releases the timer.
        APP_TIMER_Start(UI_WaitTimer, 50, 0, nullptr, 0);
        ELEC_CAL_Handle(&commands[0]);
        EXPECT_EQ(Events(), (std::vector<Event>{{c.event, 0}}));
        EXPECT_EQ(APP_TIMER_IsUsed(UI_WaitTimer), 0);
    }
}

// A failed commit leaves the input or output on its old calibration, in memory and in the
// parameters a later commit would store; a successful one keeps the new record.
TEST_F(ElecCal, AFailedCommitKeepsTheOldCalibration) {
    struct Case {
        std::uint8_t source;
        std::uint8_t index;
        std::uint16_t first_param;  // gain; offset follows
        std::uint8_t result;
    };
    const Case cases[] = {
        {ELEC_SOURCE_AIN, 0, 22, 0},
        {ELEC_SOURCE_AOUT, 2, 54, 0},
        {ELEC_SOURCE_AIN, 0, 22, 1},
        {ELEC_SOURCE_AOUT, 2, 54, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message()
                     << "source " << int{c.source} << " result " << int{c.result});
        float* gain = nullptr;
        float* offset = nullptr;
        if (c.source == ELEC_SOURCE_AIN) {
            AinCalRecord* record = APP_AIN_GetCalibration(c.index);
            *record = AinCalRecord{1.0f, 0.0f, 4.0f, 20.0f};
            ASSERT_EQ(APP_SETTINGS_SaveAinCal(record, c.index), 1);
            gain = &record->gain;
            offset = &record->offset;
        } else {
            AoutCalRecord* record = APP_AOUT_GetCalibration(c.index, APP_AOUT_DUTY_RANGE);
            *record = AoutCalRecord{0.04295053f, 0.0f, 8000.0f, 45000.0f};
            ASSERT_EQ(APP_SETTINGS_SaveAoutCal(record, c.index, APP_AOUT_DUTY_RANGE), 1);
            gain = &record->gain;
            offset = &record->offset;
        }
        const float old_gain = *gain;
        Source(c.source);
        C(0, 0.5f);
        C(2, 0.25f);
        C(7, 4.0f);
        C(8, 20.0f);
        Elec(CAL_CMD_SAVECAL, CAL_STATUS_RUN, CAL_CLASS_METER_ELECTRICAL, c.index);
        // The new gain takes effect in memory at once, before the commit has finished.
        EXPECT_EQ(*gain, 0.5f) << "the new record while the commit runs";
        APP_CONFDATA_SetCommitState_i(APP_CONFDATA_STATUS_FINISHED, c.result);
        // A failed commit leaves the settings dirty. A successful one clears them.
        APP_CONFDATA_SetSettingsDirty(c.result == 1 ? 0u : 1u);
        OneSecond();
        const std::vector<AppEvent> commands = Commands();
        ASSERT_EQ(commands.size(), 1u);
        ELEC_CAL_Handle(&commands[0]);
        const bool saved = c.result == 1;
        EXPECT_EQ(Events(), (std::vector<Event>{{saved ? EVT_CAL_SAVED : EVT_CAL_SAVE_FAILED, 0}}));
        // When the commit fails, both the in-memory record and the parameters go back to the old
        // gain and offset.
        EXPECT_EQ(*gain, saved ? 0.5f : old_gain);
        EXPECT_EQ(*offset, saved ? 0.25f : 0.0f);
        EXPECT_EQ(Param(c.first_param), saved ? 0.5f : old_gain);
        EXPECT_EQ(Param(static_cast<std::uint16_t>(c.first_param + 1)), saved ? 0.25f : 0.0f);
    }
}

TEST_F(ElecCal, OutputCalibrationGoesToTheDutyRangeRecord) {
    struct Case {
        float low;
        float high;
        float gain;
        float offset;
    };
    // Worked by hand: gain = (high - low) / 800000, offset = low / 50000 - 4 gain.
    const Case cases[] = {{200000.0f, 1000000.0f, 1.0f, 0.0f},
                          {8900.0f, 43200.0f, 0.042875f, 0.0065f}};
    Source(ELEC_SOURCE_AOUT);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.low);
        C(10, c.low);
        C(11, c.high);
        Elec(CAL_CMD_DOCAL, CAL_STATUS_RUN, CAL_CLASS_METER_ELECTRICAL, 2);
        EXPECT_EQ(Events(), (std::vector<Event>{{EVT_CAL_COMPUTED, 0}}));
        EXPECT_NEAR(C(0), c.gain, 1e-7);
        EXPECT_NEAR(C(2), c.offset, 1e-7);
    }
    C(7, 4.0f);
    C(8, 20.0f);
    // The save uses the last computed values, from the second case. They go to the duty-range
    // record of output 2 and to parameters 54 (gain) and 57 (high point).
    Elec(CAL_CMD_SAVECAL, CAL_STATUS_RUN, CAL_CLASS_METER_ELECTRICAL, 2);
    const AoutCalRecord& record = *APP_AOUT_GetCalibration(2, 1);
    EXPECT_FLOAT_EQ(record.gain, 0.042875f);
    EXPECT_FLOAT_EQ(record.offset, C(2));
    EXPECT_EQ(record.point_high, 20.0f);
    EXPECT_FLOAT_EQ(Param(54), 0.042875f);
    EXPECT_EQ(Param(57), 20.0f);
    EXPECT_EQ(APP_TIMER_IsActive(APP_TIMER_SLOT_ELEC_CAL_STEP), 1);
    // The step timer is stopped so its commit polling does not run into the next check.
    APP_TIMER_Stop(APP_TIMER_SLOT_ELEC_CAL_STEP);

    APP_TIMER_Start(UI_WaitTimer, 50, 0, nullptr, 0);
    // A save for output 4 fails at once and releases the wait timer.
    Elec(CAL_CMD_SAVECAL, CAL_STATUS_RUN, CAL_CLASS_METER_ELECTRICAL, 4);
    EXPECT_EQ(Events(), (std::vector<Event>{{EVT_CAL_SAVE_FAILED, 0}})) << "no output 4";
    EXPECT_EQ(APP_TIMER_IsUsed(UI_WaitTimer), 0);
}

}  // namespace
