// The sensor calibration procedure screen driven as the engine would drive it: the test reads
// what the screen posts into CalCommandQueue and answers with the engine's events, runs the
// virtual soft-timer tick and hands the screen what the UI step makes of expired timers
// (EVT_WAIT_TIMEOUT, EVT_TIMER2_TIMEOUT) and the UI events the screen put for itself.
#include <gtest/gtest.h>

#include <limits>

#include <string>
#include <vector>

#include "app_hold.h"
#include "app_timer.h"
#include "cal_answer_wait.h"
#include "cal_items.h"
#include "cal_proc_sequence.h"
#include "cal_screen_test_support.h"
#include "gui_icon.h"
#include "gui_softkey.h"
#include "gui_touch.h"
#include "screen_test.h"
#include "ui_db_variables.h"
#include "ui_key_links.h"
#include "ui_screen_cal_procedure.h"
#include "vt_timer.h"

namespace {

using cal_screen_test::DrivenScreenFixture;

// Point 2's start is the code after CAL_CMD_START. It is posted when Next is pressed on the second
// prompt.
constexpr std::uint32_t kStartPoint2 = CAL_CMD_START + 1;

class CalProcedure : public DrivenScreenFixture {
  protected:
    void SetUp() override {
        DrivenScreenFixture::SetUp();
        // Registration must come before OpenScreen can build SCREEN_CAL_PROCEDURE.
        UI_ScreensCalibration_Register();
    }

    // The calibration context the Calibrate Sensor screen leaves: method, unit, slope or offset,
    // stability choice.
    static void Context(std::uint8_t method, std::uint8_t unit, std::uint8_t adjust = 0,
                        std::uint8_t stability = 0) {
        SetContext(3, method);
        SetContext(6, unit);
        SetContext(0x0E, adjust);
        SetContext(0, stability);
    }
    static void SetContext(std::uint16_t n, std::uint8_t value) {
        // Bytes written here are read by the screen at open. Adjust (0x0E) and stability (0) must
        // therefore be set before Start, which writes only method and unit.
        Put(APP_DATA_ItemId(DD_BLOCK_CALCONTEXT, DD_TYPE_BYTE, n), 0, value);
    }
    static void SetSensorWord(std::uint16_t n, std::uint16_t value) {
        // The tests use word 8 with bit 0x02 for a CO2 hi sensor that is not yet ready.
        Put(APP_DATA_ItemId(DD_BLOCK_SENSOR, DD_TYPE_U16, n), 0, value);
    }
    // Opens 0xA022 for channel 0 with the sensor type (digital unless analog).
    ScreenWidget* Start(std::uint8_t type, std::uint8_t method, std::uint8_t unit,
                        bool analog = false) {
        // Digital when the third argument is 1, which is the default here. Returns nullptr when
        // the screen refuses the type or method.
        Channel(0, type, analog ? 0 : 1, CHANNEL_STATE_RUNNING);
        SetContext(3, method);
        SetContext(6, unit);
        CalChannel = 0;
        return OpenScreen(SCREEN_CAL_PROCEDURE);
    }

    // Hands the screen the UI events it put for itself; returns the others.
    std::vector<AppEvent> Deliver() {
        return DeliverOwn({EVT_WIZARD_BACK, EVT_WIZARD_NEXT, EVT_CAL_COMPUTED, EVT_CAL_STARTED,
                           EVT_CAL_NOT_PERFORMED, EVT_CAL_MEASURE_REQUESTED});
    }
    std::u16string Message() const { return LabelText(WID_CAL_PROC_MESSAGE); }
    // The screen's value, seen as 247 on the first prompt, 248 on the second, 6 and 7 on the
    // measure pages of points 1 and 2, and 0 on a result.
    std::uint32_t Page() const { return screen_->value; }
    // The keys of a message page, as shown.
    void ExpectKeys(std::initializer_list<std::uint32_t> ids) const {
        for (std::uint32_t id :
             {WID_CAL_PROC_CANCEL, WID_CAL_PROC_BACK, WID_CAL_PROC_NEXT, WID_CAL_PROC_CAPTURE}) {
            // Each of the four keys must be present exactly when listed; the id is printed on a
            // mismatch.
            const bool expected = std::find(ids.begin(), ids.end(), id) != ids.end();
            EXPECT_EQ(Has(id), expected) << id;
        }
    }
    // From the first prompt to the measure page of point 1.
    void ToFirstMeasure() {
        // Next on the first prompt posts only CAL_CMD_START, and the started answer moves to the
        // measure page.
        Press(WID_CAL_PROC_NEXT);
        ASSERT_EQ(Commands(), std::vector<std::uint32_t>{CAL_CMD_START});
        Answer(EVT_CAL_STARTED, 0);
        ASSERT_EQ(screen_->layout, PAGE_CAL_PROC_MEASURE);
    }
    // A 1-Point pH calibration up to its result page.
    void ToOnePointResult() {
        // pH, method 0, unit 1. Next on the measure page posts DOCAL, and the computed answer
        // leads to step 2, the result.
        ASSERT_NE(Start(0, 0, 1), nullptr);
        ToFirstMeasure();
        Press(WID_CAL_PROC_NEXT);
        ASSERT_EQ(Commands(), std::vector<std::uint32_t>{CAL_CMD_DOCAL});
        Answer(EVT_CAL_COMPUTED);
        ASSERT_EQ(CalStepIndex, 2);
    }
};

TEST_F(CalProcedure, OnePointPhRunsFromPromptToResult) {
    ASSERT_NE(Start(0, CAL_METHOD_ONE_POINT, 1), nullptr);
    EXPECT_EQ(screen_->header.id, SCREEN_CAL_PROCEDURE);
    EXPECT_EQ(screen_->layout, PAGE_CAL_PROC_MESSAGE);
    // The first prompt holds the outputs, shows the status icon and marks the channel active, yet
    // posts nothing until Next.
    EXPECT_EQ(Page(), 247U);
    EXPECT_EQ(Message(), u"Press 'Next' when sensor is in buffer 1.");
    EXPECT_EQ(Text(WID_CAL_PROC_NEXT), u"Next");
    EXPECT_EQ(Text(WID_CAL_PROC_CANCEL), u"Cancel");
    ExpectKeys({WID_CAL_PROC_CANCEL, WID_CAL_PROC_NEXT});
    EXPECT_TRUE(Held());
    EXPECT_EQ(StatusIconSlots[0].state, ICON_SHOWN);
    EXPECT_EQ(CalActive[0], 1);
    EXPECT_TRUE(Commands().empty());

    ToFirstMeasure();
    EXPECT_EQ(Page(), 6U);
    EXPECT_EQ(CalStepIndex, 1);
    // A second EVT_CAL_STARTED over the measure page only redraws it.
    Answer(EVT_CAL_STARTED);
    EXPECT_EQ(CalStepIndex, 1);

    Press(WID_CAL_PROC_NEXT);
    EXPECT_EQ(Commands(), std::vector<std::uint32_t>{CAL_CMD_DOCAL});
    EXPECT_EQ(UiBusyFlag, 1);
    // The keys are dead while the computation runs.
    Press(WID_CAL_PROC_NEXT);
    Press(WID_CAL_PROC_CANCEL);
    EXPECT_TRUE(Commands().empty());
    EXPECT_TRUE(Events().empty());

    // The wait box's text appears only once 200 ms have run: not at 190 ms, but by 200 ms.
    RunMs(190);
    EXPECT_NE(TemplateText(WID_MSG_TEXT), u"Please wait...");
    RunMs(10);
    EXPECT_EQ(TemplateText(WID_MSG_TEXT), u"Please wait...");
    EXPECT_EQ(TemplateText(WID_MSG_TITLE), u"Ch1 pH/ORP 1-Point");

    // The computed answer clears busy and frees both the wait-box and wait-limit timer slots.
    Answer(EVT_CAL_COMPUTED);
    EXPECT_EQ(CalStepIndex, 2);
    EXPECT_EQ(UiBusyFlag, 0);
    EXPECT_EQ(APP_TIMER_IsUsed(CAL_WAIT_BOX_SLOT), 0);
    EXPECT_EQ(APP_TIMER_IsUsed(CAL_WAIT_LIMIT_SLOT), 0);
    EXPECT_EQ(screen_->layout, PAGE_CAL_PROC_RESULT_PH);
    ExpectKeys({WID_CAL_PROC_CANCEL, WID_CAL_PROC_BACK});
}

TEST_F(CalProcedure, TitleNamesChannelSensorMethodAndAdjustment) {
    struct Case {
        std::uint8_t type;
        std::uint8_t method;
        std::uint8_t unit;
        std::uint8_t adjust;
        const char16_t* title;
    };
    // O2 adds Slope or Offset from context byte 0x0E; type 5 shows no adjustment word even with
    // adjust 1. The title is also published as dynamic text 0xFFFE.
    const Case cases[] = {
        {0, 1, 1, 0, u"Ch1 pH/ORP 2-Point"},
        {1, 0, 5, 0, u"Ch1 O₂ hi 1-Point Slope"},
        {1, 0, 5, 1, u"Ch1 O₂ hi 1-Point Offset"},
        {5, 0, 27, 1, u"Ch1 Kondrix 1-Point"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << int{c.type} << " adjust " << int{c.adjust});
        GUI_InitializePools();
        SetContext(0x0E, c.adjust);
        ASSERT_NE(Start(c.type, c.method, c.unit), nullptr);
        EXPECT_EQ(LabelText(WID_CAL_PROC_TITLE), c.title);
        EXPECT_EQ(std::u16string(GUI_GetDynamicText(0xFFFE)), c.title);
    }
}

TEST_F(CalProcedure, TwoPointNextAndBackFollowTheTables) {
    ASSERT_NE(Start(0, CAL_METHOD_TWO_POINT, 1), nullptr);
    ToFirstMeasure();
    Press(WID_CAL_PROC_NEXT);
    // In 2-Point, Next on point 1 records the point instead of computing it. The recorded answer
    // shows the second prompt.
    EXPECT_EQ(Commands(), std::vector<std::uint32_t>{CAL_CMD_RECORDPOINT});
    Answer(EVT_CAL_POINT_RECORDED);
    EXPECT_EQ(Page(), 248U);
    ExpectKeys({WID_CAL_PROC_CANCEL, WID_CAL_PROC_BACK, WID_CAL_PROC_NEXT});
    EXPECT_EQ(Text(WID_CAL_PROC_BACK), u"Back");

    // Back on the second prompt restarts point 1.
    Press(WID_CAL_PROC_BACK);
    EXPECT_EQ(Commands(), std::vector<std::uint32_t>{CAL_CMD_START});
    EXPECT_EQ(CalStepIndex, 0);
    Answer(EVT_CAL_STARTED);
    EXPECT_EQ(Page(), 6U);

    Press(WID_CAL_PROC_NEXT);
    Answer(EVT_CAL_POINT_RECORDED);
    Press(WID_CAL_PROC_NEXT);
    // Next on the second prompt posts point 2's start. Its started answer shows the measure page
    // of point 2 (value 7).
    EXPECT_EQ(Commands(), (std::vector<std::uint32_t>{CAL_CMD_RECORDPOINT, kStartPoint2}));
    Answer(EVT_CAL_STARTED);
    EXPECT_EQ(Page(), 7U);

    // Back on point 2 goes to its prompt without a command; with GuiEventQueue full its event
    // is dropped and the key says so.
    while (!APP_QUEUE_IsFull(&GuiEventQueue)) {
        APP_QUEUE_TryPut(&GuiEventQueue, AppEvent{EVT_REFRESH, 0, 0, 0});
    }
    // Press returns 0 when the event was dropped; after Events() drains the queue, the same press
    // returns 1.
    EXPECT_EQ(Press(WID_CAL_PROC_BACK), 0U);
    Events();
    EXPECT_EQ(Press(WID_CAL_PROC_BACK), 1U);
    EXPECT_TRUE(Commands().empty());
    // Back on point 2 goes through the screen's own event, not a command. Delivering it shows the
    // second prompt at step 2.
    Deliver();
    EXPECT_EQ(Page(), 248U);
    EXPECT_EQ(CalStepIndex, 2);
}

TEST_F(CalProcedure, BackOnAResultRestartsThePoint) {
    ToOnePointResult();
    Press(WID_CAL_PROC_BACK);
    EXPECT_EQ(Commands(), std::vector<std::uint32_t>{CAL_CMD_START});
    Answer(EVT_CAL_STARTED);
    EXPECT_EQ(screen_->layout, PAGE_CAL_PROC_MEASURE);
    EXPECT_EQ(Page(), 6U);
    EXPECT_EQ(CalStepIndex, 1);

    // ORP: measure page at once, the start posted; Back on the result waits at step -1.
    GUI_InitializePools();
    // ORP (unit 2) has no prompt: the measure page opens and START is posted at once, so its steps
    // run one lower than pH's.
    ASSERT_NE(Start(0, CAL_METHOD_ONE_POINT, 2), nullptr);
    EXPECT_EQ(screen_->layout, PAGE_CAL_PROC_MEASURE);
    EXPECT_EQ(Commands(), std::vector<std::uint32_t>{CAL_CMD_START});
    Answer(EVT_CAL_STARTED);
    EXPECT_EQ(CalStepIndex, 0);
    Press(WID_CAL_PROC_NEXT);
    EXPECT_EQ(Commands(), std::vector<std::uint32_t>{CAL_CMD_DOCAL});
    Answer(EVT_CAL_COMPUTED);
    EXPECT_EQ(CalStepIndex, 1);
    Press(WID_CAL_PROC_BACK);
    EXPECT_EQ(Commands(), std::vector<std::uint32_t>{CAL_CMD_START});
    // Back on the ORP result posts START and sets step -1 until the started answer arrives. A tick
    // meanwhile posts nothing.
    EXPECT_EQ(CalStepIndex, -1);
    // No page while the restart is pending: a tick does nothing.
    Answer(EVT_TICK);
    EXPECT_TRUE(Commands().empty());
    Answer(EVT_CAL_STARTED);
    EXPECT_EQ(CalStepIndex, 0);
    EXPECT_EQ(screen_->layout, PAGE_CAL_PROC_MEASURE);
}

TEST_F(CalProcedure, StartsWriteTheEnginesTimeLimit) {
    // Each start writes this u16 context item, the time limit.
    const DataItemId limit = APP_DATA_ItemId(DD_BLOCK_CALCONTEXT, DD_TYPE_U16, 4);
    // Optical O2, 2-Point: 600 with point 1, 3600 with point 2, also when Back restarts it.
    ASSERT_NE(Start(12, CAL_METHOD_TWO_POINT, 10), nullptr);
    ToFirstMeasure();
    EXPECT_EQ(Read<std::uint16_t>(limit, 0), 600);
    Press(WID_CAL_PROC_NEXT);
    Answer(EVT_CAL_POINT_RECORDED);
    Press(WID_CAL_PROC_NEXT);
    EXPECT_EQ(Read<std::uint16_t>(limit, 0), 3600);
    Answer(EVT_CAL_STARTED);
    Press(WID_CAL_PROC_NEXT);
    EXPECT_EQ(Commands().back(), CAL_CMD_DOCAL);
    Answer(EVT_CAL_COMPUTED);
    ASSERT_EQ(CalStepIndex, 4);
    // Zeroed before Back, so the restart of point 2 must write 3600 again itself.
    Put(limit, 0, std::uint16_t{0});
    Press(WID_CAL_PROC_BACK);
    EXPECT_EQ(Commands(), std::vector<std::uint32_t>{kStartPoint2});
    EXPECT_EQ(Read<std::uint16_t>(limit, 0), 3600);

    // CO2 hi: 300 with every start.
    GUI_InitializePools();
    // CO2 hi (type 17) writes 300 on the first start and again on the Back restart.
    ASSERT_NE(Start(17, CAL_METHOD_ONE_POINT, 35), nullptr);
    ToFirstMeasure();
    EXPECT_EQ(Read<std::uint16_t>(limit, 0), 300);
    Press(WID_CAL_PROC_NEXT);
    Answer(EVT_CAL_COMPUTED);
    Put(limit, 0, std::uint16_t{0});
    Press(WID_CAL_PROC_BACK);
    EXPECT_EQ(Commands().back(), CAL_CMD_START);
    EXPECT_EQ(Read<std::uint16_t>(limit, 0), 300);
}

TEST_F(CalProcedure, AutomaticStabilityAdvancesOnce) {
    const DataItemId stable = APP_DATA_ItemId(DD_BLOCK_CALCONTEXT, DD_TYPE_BYTE, 0x0F);
    struct Case {
        const char* name;
        std::uint8_t type;
        std::uint8_t unit;
    };
    for (const Case& c :
         {Case{"amperometric O2", 1, 5}, Case{"optical O2", 12, 10}, Case{"CO2 hi", 17, 35}}) {
        SCOPED_TRACE(c.name);
        GUI_InitializePools();
        // The previous case leaves a DOCAL wait pending and busy set, so both are cleared before
        // the next case.
        UiBusyFlag = 0;
        CAL_AnswerWait_Stop();
        SetContext(0, 1);  // automatic stability
        Put(stable, 0, std::uint8_t{0});
        // CO2 hi starts with bit 0x02 of sensor word 8 set, which holds it back even once stable.
        SetSensorWord(8, c.type == 17 ? 0x02 : 0);  // CO2 hi: not yet ready
        ASSERT_NE(Start(c.type, CAL_METHOD_ONE_POINT, c.unit), nullptr);
        ToFirstMeasure();
        // With automatic stability, Next is disabled and measure requests post nothing while the
        // stable byte (context 0x0F) is 0.
        EXPECT_FALSE(Enabled(WID_CAL_PROC_NEXT));
        Answer(EVT_CAL_MEASURE_REQUESTED);
        EXPECT_TRUE(Commands().empty());

        Put(stable, 0, std::uint8_t{1});
        if (c.type == 12) {
            // Stable, but the point has not been measured for 20 s yet.
            RunMs(19000);
            Answer(EVT_CAL_MEASURE_REQUESTED);
            EXPECT_TRUE(Commands().empty());
            RunMs(1000);
        }
        if (c.type == 17) {
            Answer(EVT_CAL_MEASURE_REQUESTED);
            EXPECT_TRUE(Commands().empty());
            SetSensorWord(8, 0);
        }
        // Once every condition holds, one request posts DOCAL and sets busy. A second request then
        // posts nothing.
        Answer(EVT_CAL_MEASURE_REQUESTED);
        EXPECT_EQ(Commands(), std::vector<std::uint32_t>{CAL_CMD_DOCAL});
        EXPECT_EQ(UiBusyFlag, 1);
        Answer(EVT_CAL_MEASURE_REQUESTED);
        EXPECT_TRUE(Commands().empty()) << "advanced twice";
    }
}

TEST_F(CalProcedure, PolarizationWaitBeforeTheStart) {
    struct Case {
        float calibration_voltage;
        bool waits;
    };
    for (const Case& c : {Case{0.02f, true}, Case{0.005f, false}}) {
        SCOPED_TRACE(c.calibration_voltage);
        GUI_InitializePools();
        // Timers and hold are reinitialised so each case counts its ticks and hold time from zero.
        VT_TIMER_ResetForTest_i();
        APP_TIMER_Initialize();
        APP_HOLD_Initialize(2);
        Channel(0, 1, 1, CHANNEL_STATE_RUNNING);
        SetConfig(0x22, 0.0f);
        // Config 0x29 decides the wait: 0.02 waits, while 0.005 shows Next at once.
        SetConfig(0x29, c.calibration_voltage);
        SetContext(0x0E, 0);  // slope
        ASSERT_NE(Start(1, CAL_METHOD_ONE_POINT, 5), nullptr);
        EXPECT_EQ(Shown(WID_CAL_PROC_NEXT), !c.waits);
        if (c.waits) {
            EXPECT_EQ(CalPolarizationCountdown, 120U);
            // 119 ticks post nothing. The 120th posts CAL_CMD_START, and the next tick posts it
            // again while no started answer has come.
            for (int second = 1; second < 120; ++second) {
                Answer(EVT_TICK);
            }
            EXPECT_TRUE(Commands().empty());
            Answer(EVT_TICK);
            EXPECT_EQ(Commands(), std::vector<std::uint32_t>{CAL_CMD_START});
            Answer(EVT_TICK);
            EXPECT_EQ(Commands(), std::vector<std::uint32_t>{CAL_CMD_START});
            // After the started answer, a tick posts CAL_CMD_CALMEA instead.
            Answer(EVT_CAL_STARTED);
            Answer(EVT_TICK);
            EXPECT_EQ(Commands(), std::vector<std::uint32_t>{CAL_CMD_CALMEA});
        }
        Press(WID_CAL_PROC_CANCEL);
        EXPECT_EQ(Commands(), std::vector<std::uint32_t>{CAL_CMD_LEAVE});
        // Cancel posts LEAVE, and the hold ends 120000 ms later after a polarization wait, 20000
        // ms otherwise. It is checked 1 s before and at the limit.
        const std::uint32_t hold_ms = c.waits ? 120000 : 20000;
        RunMs(hold_ms - 1000);
        RunHoldRelease();
        EXPECT_TRUE(Held());
        RunMs(1000);
        RunHoldRelease();
        EXPECT_FALSE(Held());
    }
}

TEST_F(CalProcedure, FailedPointsShowTheirPages) {
    struct Case {
        const char* name;
        std::uint8_t type;
        std::uint8_t method;
        std::uint8_t unit;
        std::uint32_t code;
        std::u16string message;
    };
    const Case cases[] = {
        {"pH not performed", 0, CAL_METHOD_ONE_POINT, 1, EVT_CAL_NOT_PERFORMED,
         u"Calibration not performed. Re-install sensor."},
        {"pH point failed", 0, CAL_METHOD_TWO_POINT, 1, EVT_CAL_POINT_FAILED,
         u"Calibration not performed. Re-install sensor."},
        {"Process not performed", 0, CAL_METHOD_PROCESS, 1, EVT_CAL_NOT_PERFORMED,
         u"Calibration was not performed!"},
        {"save failed", 0, CAL_METHOD_ONE_POINT, 1, EVT_CAL_SAVE_FAILED,
         u"Calibration Failed! Unable to save. Re-install sensor."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        GUI_InitializePools();
        // Process resumes with CalRunState 2, so Start opens the point directly and ToFirstMeasure
        // is skipped.
        CalRunState = c.method == CAL_METHOD_PROCESS ? 2 : 0;
        ASSERT_NE(Start(c.type, c.method, c.unit), nullptr);
        if (c.method != CAL_METHOD_PROCESS) {
            ToFirstMeasure();
        }
        Events();
        Press(WID_CAL_PROC_NEXT);
        // For the save failure, the computation is answered first and Adjust is called directly to
        // post the save the failure then answers.
        if (c.code == EVT_CAL_SAVE_FAILED) {
            Answer(EVT_CAL_COMPUTED);
            UI_ScreenCalProcedure_OnAdjust(Item(WID_CAL_PROC_CANCEL));
        }
        Commands();
        Answer(c.code, 0);
        // Every failure clears busy and leaves only the Exit key, and Exit posts LEAVE.
        EXPECT_EQ(UiBusyFlag, 0);
        EXPECT_EQ(Message(), c.message);
        ExpectKeys({WID_CAL_PROC_CANCEL});
        EXPECT_EQ(Text(WID_CAL_PROC_CANCEL), u"Exit");
        Press(WID_CAL_PROC_CANCEL);
        EXPECT_EQ(Commands(), std::vector<std::uint32_t>{CAL_CMD_LEAVE});
    }
}

TEST_F(CalProcedure, OutOfLimitPointAsksAndNextAcceptsIt) {
    // Optical O2 with a limit flag set, and a failed CO2 hi In-Situ point (whose Next pair
    // lies outside the Next table).
    struct Case {
        const char* name;
        std::uint8_t type;
        std::uint8_t method;
        std::uint8_t unit;
    };
    for (const Case& c : {Case{"optical O2", 12, CAL_METHOD_ONE_POINT, 10},
                          Case{"CO2 hi In-Situ", 17, CAL_METHOD_IN_SITU, 35}}) {
        SCOPED_TRACE(c.name);
        GUI_InitializePools();
        // Sensor byte 0x17 is given 0x04 in both cases before the screen opens.
        Put(APP_DATA_ItemId(DD_BLOCK_SENSOR, DD_TYPE_BYTE, 0x17), 0, std::uint8_t{0x04});
        CalRunState = c.method == CAL_METHOD_IN_SITU ? 2 : 0;
        ASSERT_NE(Start(c.type, c.method, c.unit), nullptr);
        if (c.method == CAL_METHOD_IN_SITU) {
            Deliver();  // the resumed point's EVT_CAL_STARTED
        } else {
            ToFirstMeasure();
        }
        const std::int32_t measure_step = CalStepIndex;
        Commands();
        // The not-performed report with last argument 0 asks whether to continue and keeps the
        // step, so Next can still accept the point.
        Answer(EVT_CAL_NOT_PERFORMED, 0, 0, 0);
        EXPECT_EQ(Page(), CAL_TEXT_OUT_OF_LIMIT);
        EXPECT_EQ(Message(), u"Cal out of limit , continue?");
        EXPECT_EQ(CalStepIndex, measure_step);
        // Its tick requests no measurement.
        Answer(EVT_TICK);
        EXPECT_TRUE(Commands().empty());
        // Next posts no command. Its own UI event, once delivered, moves one step on to the result
        // page (value 0).
        Press(WID_CAL_PROC_NEXT);
        EXPECT_TRUE(Commands().empty());
        Deliver();
        EXPECT_EQ(CalStepIndex, measure_step + 1);
        EXPECT_EQ(Page(), 0U);  // the result page
    }
    // The same report with d = 1 (the screen's own CO2 time limit) is a plain failure.
    GUI_InitializePools();
    CalRunState = 0;
    ASSERT_NE(Start(17, CAL_METHOD_ONE_POINT, 35), nullptr);
    ToFirstMeasure();
    // Last argument 1 makes the same report a plain failure at CAL_PROC_FAILURE_STEP.
    Answer(EVT_CAL_NOT_PERFORMED, 0, 0, 1);
    EXPECT_EQ(Page(), CAL_TEXT_NOT_PERFORMED);
    EXPECT_EQ(CalStepIndex, CAL_PROC_FAILURE_STEP);
}

TEST_F(CalProcedure, BoardErrorShowsOncePerCalibrationAndFreesTheKeys) {
    // Run twice to show that the once-per-calibration guard is reset by the next calibration.
    for (int run = 0; run < 2; ++run) {
        SCOPED_TRACE(run);
        GUI_InitializePools();
        ASSERT_NE(Start(0, CAL_METHOD_ONE_POINT, 1), nullptr);
        ToFirstMeasure();
        Press(WID_CAL_PROC_NEXT);
        ASSERT_EQ(UiBusyFlag, 1);
        Commands();
        // Another channel's error is not this calibration's.
        Answer(EVT_BOARD_COMM_ERROR, 1);
        EXPECT_EQ(UiBusyFlag, 1);
        // The error of the calibrated channel clears busy, frees the wait-limit timer and shows
        // the message with Exit.
        Answer(EVT_BOARD_COMM_ERROR, 0);
        EXPECT_EQ(UiBusyFlag, 0);
        EXPECT_EQ(APP_TIMER_IsUsed(CAL_WAIT_LIMIT_SLOT), 0);
        EXPECT_EQ(Message(), u"Board communication error!");
        EXPECT_EQ(Text(WID_CAL_PROC_CANCEL), u"Exit");
        // A second error changes nothing.
        Answer(EVT_BOARD_COMM_ERROR, 0);
        EXPECT_EQ(Message(), u"Board communication error!");
        // Exit after the error posts LEAVE and clears the channel's active mark.
        Press(WID_CAL_PROC_CANCEL);
        EXPECT_EQ(Commands(), std::vector<std::uint32_t>{CAL_CMD_LEAVE});
        EXPECT_EQ(CalActive[0], 0);
    }
}

TEST_F(CalProcedure, UnansweredWaitsEndAfter20Seconds) {
    // A computation: the failure page with Exit.
    ASSERT_NE(Start(0, CAL_METHOD_ONE_POINT, 1), nullptr);
    ToFirstMeasure();
    Press(WID_CAL_PROC_NEXT);
    Commands();
    // At 19990 ms the computation is still waited for; at 20000 ms it fails with the not-performed
    // message.
    RunMs(19990);
    EXPECT_EQ(UiBusyFlag, 1);
    RunMs(10);
    EXPECT_EQ(UiBusyFlag, 0);
    EXPECT_EQ(Message(), u"Calibration not performed. Re-install sensor.");
    ExpectKeys({WID_CAL_PROC_CANCEL});
    EXPECT_EQ(Text(WID_CAL_PROC_CANCEL), u"Exit");

    // A save: "Unable to save." with Exit; a late EVT_CAL_SAVED replaces it.
    GUI_InitializePools();
    ToOnePointResult();
    // Adjust posts SAVECAL, writes context byte 0x0B = 1, and disables Back and Cancel during the
    // save.
    UI_ScreenCalProcedure_OnAdjust(Item(WID_CAL_PROC_CANCEL));
    EXPECT_EQ(Commands(), std::vector<std::uint32_t>{CAL_CMD_SAVECAL});
    EXPECT_EQ(ContextB(0x0B), 1);
    EXPECT_FALSE(Enabled(WID_CAL_PROC_BACK));
    EXPECT_FALSE(Enabled(WID_CAL_PROC_CANCEL));
    RunMs(20000);
    EXPECT_EQ(UiBusyFlag, 0);
    EXPECT_EQ(Message(), u"Calibration Failed! Unable to save. Re-install sensor.");
    EXPECT_EQ(Text(WID_CAL_PROC_CANCEL), u"Exit");
    // A saved answer after the limit still replaces the failure with the success message and a
    // Done key.
    Answer(EVT_CAL_SAVED);
    EXPECT_EQ(Message(), u"Calibration Saved Successfully! Re-install sensor.");
    EXPECT_EQ(Text(WID_CAL_PROC_CANCEL), u"Done");

    // Done ends the calibration: the hold goes 20 s later.
    ASSERT_TRUE(Held());
    // Done posts LEAVE, hides the icon and posts one EVT_BACK. The hold ends 20 s later, checked
    // at 19 s and at 20 s.
    Press(WID_CAL_PROC_CANCEL);
    EXPECT_EQ(Commands(), std::vector<std::uint32_t>{CAL_CMD_LEAVE});
    EXPECT_EQ(StatusIconSlots[0].state, ICON_HIDDEN);
    const std::vector<AppEvent> events = Events();
    ASSERT_EQ(events.size(), 1U);
    EXPECT_EQ(events[0].code, EVT_BACK);
    RunMs(19000);
    RunHoldRelease();
    EXPECT_TRUE(Held());
    RunMs(1000);
    RunHoldRelease();
    EXPECT_FALSE(Held());
}

TEST_F(CalProcedure, ProcessCalibrationCapturesAndResumes) {
    Put(APP_DATA_ItemId(DD_BLOCK_CALCONTEXT, DD_TYPE_FLOAT, 4), 0, 6.5f);  // measured value
    ASSERT_NE(Start(0, CAL_METHOD_PROCESS, 1), nullptr);
    EXPECT_TRUE(Has(WID_CAL_PROC_CAPTURE));
    // Context float 4 is the measured value, shown with two decimals.
    EXPECT_EQ(LabelText(WID_CAL_PROC_MEASURED), u"6.50");  // the value Done captures
    // Process starts at once, sets CalRunState 1, and neither holds nor shows the icon.
    EXPECT_EQ(Commands(), std::vector<std::uint32_t>{CAL_CMD_START});
    EXPECT_EQ(CalRunState, 1U);
    EXPECT_FALSE(Held());
    EXPECT_EQ(StatusIconSlots[0].state, ICON_NONE);

    // Capture records the point and sets state 2. The recorded answer returns to the home menu
    // with argument 4, and the calibration stays active.
    Press(WID_CAL_PROC_CAPTURE);
    EXPECT_EQ(Commands(), std::vector<std::uint32_t>{CAL_CMD_RECORDPOINT});
    EXPECT_EQ(CalRunState, 2U);
    Answer(EVT_CAL_POINT_RECORDED);
    std::vector<AppEvent> events = Events();
    ASSERT_EQ(events.size(), 1U);
    EXPECT_EQ(events[0].code, EVT_BACK);
    EXPECT_EQ(events[0].argument1, SCREEN_HOME_MENU);
    EXPECT_EQ(events[0].argument2, 4U);
    EXPECT_EQ(CalActive[0], 1);

    // Reopened by the CAL key: the measure page, resumed, and its EVT_CAL_STARTED.
    GUI_InitializePools();
    ASSERT_NE(Start(0, CAL_METHOD_PROCESS, 1), nullptr);
    EXPECT_EQ(screen_->layout, PAGE_CAL_PROC_MEASURE);
    // Reopened with state 2, the screen resumes at the measure page, moves to state 3 and posts
    // its own EVT_CAL_STARTED.
    EXPECT_EQ(CalRunState, 3U);
    events = Events();
    ASSERT_EQ(events.size(), 1U);
    EXPECT_EQ(events[0].code, EVT_CAL_STARTED);
    // A resumed point requests no measurements.
    Answer(EVT_TICK);
    EXPECT_TRUE(Commands().empty());
}

TEST_F(CalProcedure, InSituPointsFollowTheRecordings) {
    struct Case {
        std::uint8_t count;
        std::uint32_t point;
        std::uint32_t state_after;
    };
    // The recorded-point count picks the page: 0 and 1 give 6, 2 gives 7, 8 and 9 give 24, and 10
    // and 11 give 6. After recording, an odd count leaves state 4, an even one state 2.
    const Case cases[] = {{0, 6, 2},  {1, 6, 4},  {2, 7, 2}, {8, 24, 2},
                          {9, 24, 4}, {10, 6, 2}, {11, 6, 4}};
    for (const Case& c : cases) {
        SCOPED_TRACE(int{c.count});
        GUI_InitializePools();
        CalInSituPointCount = c.count;
        CalRunState = 2;
        ASSERT_NE(Start(13, CAL_METHOD_IN_SITU, 5), nullptr);
        EXPECT_EQ(Page(), c.point);
        Events();
        // Start changes CalRunState, so it is set back to 2 before the recording is answered.
        CalRunState = 2;
        Answer(EVT_CAL_POINT_RECORDED);
        EXPECT_EQ(CalInSituPointCount, static_cast<std::uint8_t>(c.count + 1));
        EXPECT_EQ(CalRunState, c.state_after);
    }
}

TEST_F(CalProcedure, SensorChangeEndsTheCalibrationStateOnly) {
    // The UI step runs it on the channel layer's sensor change.
    EXPECT_EQ(UI_Main_GetScreenRegistration().cal_procedure_end_on_sensor_change,
              &UI_ScreenCalProcedure_EndOnSensorChange);
    // Nothing runs: nothing happens.
    UI_ScreenCalProcedure_EndOnSensorChange();
    // With no calibration running, the call starts no hold-release timer.
    EXPECT_EQ(APP_TIMER_IsUsed(CAL_HOLD_RELEASE_SLOT), 0);

    ASSERT_NE(Start(0, CAL_METHOD_ONE_POINT, 1), nullptr);
    ToFirstMeasure();
    Events();
    // While running, the call clears the active mark and run state, hides the icon and starts the
    // hold release. It posts nothing and leaves the page in place.
    UI_ScreenCalProcedure_EndOnSensorChange();
    EXPECT_EQ(CalActive[0], 0);
    EXPECT_EQ(CalRunState, 0U);
    EXPECT_EQ(StatusIconSlots[0].state, ICON_HIDDEN);
    EXPECT_EQ(APP_TIMER_IsActive(CAL_HOLD_RELEASE_SLOT), 1);
    EXPECT_TRUE(Commands().empty());
    EXPECT_TRUE(Events().empty());
    EXPECT_EQ(screen_->layout, PAGE_CAL_PROC_MEASURE);
}

TEST_F(CalProcedure, SensorsWithoutAProcedureOpenNothing) {
    for (std::uint8_t type : {4, 9, 11, 18, 21}) {
        SCOPED_TRACE(int{type});
        GUI_InitializePools();
        // Refused types leave no trace: no hold, no active mark, no icon, no command.
        EXPECT_EQ(Start(type, CAL_METHOD_ONE_POINT, 5), nullptr);
        EXPECT_FALSE(Held());
        EXPECT_EQ(CalActive[0], 0);
        EXPECT_EQ(StatusIconSlots[0].state, ICON_NONE);
        EXPECT_TRUE(Commands().empty());
    }
    // A method without a sequence here (Multi) is refused as well.
    EXPECT_EQ(Start(0, 3, 1), nullptr);
    EXPECT_FALSE(Held());
}

// The pages against their reference images; every key a page shows is a touch area of it.
TEST_F(CalProcedure, PagesMatchTheirReferences) {
    ASSERT_NE(Start(0, CAL_METHOD_TWO_POINT, 1), nullptr);
    // ExpectPage checks the frame and that each listed key is a touch area.
    ExpectPage("cal_proc_prompt", {WID_CAL_PROC_CANCEL, WID_CAL_PROC_NEXT});
    ToFirstMeasure();
    ExpectPage("cal_proc_measure",
               {WID_CAL_PROC_CANCEL, WID_CAL_PROC_BACK, WID_CAL_PROC_NEXT, WID_CAL_PROC_REFERENCE});
    Press(WID_CAL_PROC_NEXT);
    Answer(EVT_CAL_POINT_RECORDED);
    ExpectPage("cal_proc_second_prompt",
               {WID_CAL_PROC_CANCEL, WID_CAL_PROC_BACK, WID_CAL_PROC_NEXT});
    // A saved answer over the second prompt shows the saved page with only the Cancel key.
    Answer(EVT_CAL_SAVED);
    ExpectPage("cal_proc_saved", {WID_CAL_PROC_CANCEL});

    GUI_InitializePools();
    ASSERT_NE(Start(0, CAL_METHOD_PROCESS, 1), nullptr);
    GUI_DrawScreen(&screen_->header);
    bool capture = false;
    for (std::uint32_t k = 0; k < GUI_TouchAreaCount(); ++k) {
        // The capture key's touch id 81 must be among the touch areas of the drawn Process page.
        capture = capture || GUI_TouchAreas()[k].touch_id == 81;
    }
    EXPECT_TRUE(capture);
    test_support::ExpectFrame("cal_proc_capture");
}

// The first prompt's side effects: the optical O2 sensor's operating mode for the calibration and
// back for measuring at the end; the "Manual" notice of an amperometric O2 offset calibration.
TEST_F(CalProcedure, PromptAndEndSetTheSensorsMode) {
    const DataItemId mode = APP_DATA_ItemId(DD_BLOCK_SENSOR, DD_TYPE_U16, 0x11);
    struct Case {
        std::uint8_t stability;
        std::uint8_t configured;
        std::uint16_t calibrating;
        std::uint16_t measuring;
    };
    // Pairs seen on the sensor's mode word: stability 1 with configured 1 gives 9 while
    // calibrating and 6 after Cancel; stability 0 with 2 gives 8 then 7; stability 0 with 0 gives
    // 8 then 5.
    for (const Case& c : {Case{1, 1, 9, 6}, Case{0, 2, 8, 7}, Case{0, 0, 8, 5}}) {
        SCOPED_TRACE(testing::Message() << int{c.stability} << " " << int{c.configured});
        GUI_InitializePools();
        Channel(0, 12, 1, CHANNEL_STATE_RUNNING);
        SetConfigByte(0x21, c.configured);
        SetContext(0, c.stability);
        ASSERT_NE(Start(12, CAL_METHOD_ONE_POINT, 10), nullptr);
        EXPECT_EQ(Read<std::uint16_t>(mode, 0), c.calibrating);
        Press(WID_CAL_PROC_CANCEL);
        EXPECT_EQ(Read<std::uint16_t>(mode, 0), c.measuring);
    }

    GUI_InitializePools();
    SetContext(0, 0);
    SetContext(0x0E, 1);  // offset
    // An O2 offset calibration (adjust 1) with CalSetupRecord.stability 1 shows the Manual notice;
    // with 0 it shows none.
    CalSetupRecord.stability = 1;
    ASSERT_NE(Start(1, CAL_METHOD_ONE_POINT, 5), nullptr);
    EXPECT_TRUE(LabelShown(WID_CAL_PROC_NOTICE));
    EXPECT_EQ(LabelText(WID_CAL_PROC_NOTICE),
              u"Stability has been automatically set to \"Manual\" for this calibration");
    CalSetupRecord.stability = 0;
    GUI_InitializePools();
    ASSERT_NE(Start(1, CAL_METHOD_ONE_POINT, 5), nullptr);
    EXPECT_FALSE(LabelShown(WID_CAL_PROC_NOTICE));
}

// A pH calibration with a buffer table: the engine recognises the buffer; not recognised shows
// "-----" and keeps Next off, recognised but not stable shows the buffer's value, recognised and
// stable posts the step's command.
TEST_F(CalProcedure, BufferRecognitionDrivesTheMeasurePage) {
    const DataItemId reference = APP_DATA_ItemId(DD_BLOCK_CALCONTEXT, DD_TYPE_FLOAT, 6);
    SetContext(0x14, 1);  // a buffer table
    SetContext(0, 1);     // automatic stability
    Put(reference, 0, 7.0f);
    ASSERT_NE(Start(0, CAL_METHOD_ONE_POINT, 1), nullptr);
    ToFirstMeasure();
    const ElementTemplate* extra = UI_Element_FindTemplate(WID_CAL_PROC_EXTRA);
    // With a buffer table, the measure page's extra element starts in state 1.
    EXPECT_EQ(*extra->state, 1);

    // Context byte 0x15 = 1 marks the buffer as not recognised. Byte 0x0F is the stable flag.
    SetContext(0x15, 1);  // not recognised
    Answer(EVT_CAL_MEASURE_REQUESTED);
    EXPECT_EQ(LabelText(WID_CAL_PROC_REFERENCE_TEXT), u"-----");
    EXPECT_FALSE(Enabled(WID_CAL_PROC_NEXT));
    EXPECT_EQ(UI_ScreenCalProcedure_BufferState(), 1);

    SetContext(0x15, 0);
    SetContext(0x0F, 0);  // recognised, not yet stable
    Answer(EVT_CAL_MEASURE_REQUESTED);
    EXPECT_EQ(LabelText(WID_CAL_PROC_REFERENCE_TEXT), u"7.00");
    EXPECT_FALSE(Enabled(WID_CAL_PROC_NEXT));
    EXPECT_TRUE(Commands().empty());

    SetContext(0x0F, 1);
    Answer(EVT_CAL_MEASURE_REQUESTED);
    // Recognised and stable: the measure request posts DOCAL and sets busy like a Next press.
    EXPECT_EQ(Commands(), std::vector<std::uint32_t>{CAL_CMD_DOCAL});
    EXPECT_EQ(UiBusyFlag, 1);
    Answer(EVT_CAL_COMPUTED);

    // Cancel with a buffer not recognised also prepares the next calibration.
    GUI_InitializePools();
    SetContext(0x15, 1);
    ASSERT_NE(Start(0, CAL_METHOD_ONE_POINT, 1), nullptr);
    ToFirstMeasure();
    // With the buffer not recognised, Cancel posts LEAVE followed by PREPARECAL.
    Press(WID_CAL_PROC_CANCEL);
    EXPECT_EQ(Commands(), (std::vector<std::uint32_t>{CAL_CMD_LEAVE, CAL_CMD_PREPARECAL}));
}

}  // namespace

namespace {

// Each fill of the measure page puts the reference back into its limits; a NaN becomes the
// minimum before the engine could compute with it.
TEST_F(CalProcedure, MeasureFillClampsTheReference) {
    struct Case {
        std::uint8_t unit;
        std::uint16_t item;
        float stored;
        float clamped;
    };
    const float nan = std::numeric_limits<float>::quiet_NaN();
    // pH limits -2 to 16, the same range as the keyboard request: NaN and -3 give -2, 20 gives 16,
    // and 4.01 is kept.
    const Case cases[] = {
        {1, 6, nan, -2.0f},
        {1, 6, 20.0f, 16.0f},
        {1, 6, 4.01f, 4.01f},
        {1, 6, -3.0f, -2.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "unit " << int(c.unit) << " stored " << c.stored);
        GUI_InitializePools();
        APP_QUEUE_Reset(&CalCommandQueue);
        ASSERT_NE(Start(0, CAL_METHOD_ONE_POINT, c.unit), nullptr);
        Put(APP_DATA_ItemId(DD_BLOCK_CALCONTEXT, DD_TYPE_FLOAT, c.item), 0, c.stored);
        ToFirstMeasure();
        EXPECT_EQ(Read<float>(APP_DATA_ItemId(DD_BLOCK_CALCONTEXT, DD_TYPE_FLOAT, c.item), 0),
                  c.clamped);
    }
}

}  // namespace

namespace {

// Shorthands for float and byte items of the calibration context.
constexpr DataItemId CtxF(std::uint16_t n) {
    return APP_DATA_ItemId(DD_BLOCK_CALCONTEXT, DD_TYPE_FLOAT, n);
}
constexpr DataItemId CtxB(std::uint16_t n) {
    return APP_DATA_ItemId(DD_BLOCK_CALCONTEXT, DD_TYPE_BYTE, n);
}

// The measure and result pages opened straight over a started calibration.
class CalProcedurePages : public CalProcedure {
  protected:
    // The measure page of point (its build and fill, as a step shows it).
    void Measure(std::uint32_t point) {
        // The current children are destroyed first so repeated builds do not pile up widgets. The
        // fill follows the build as a step does it.
        GUI_DestroyChildren(&screen_->header);
        UI_ScreenCalProcedure_BuildMeasure(screen_, point);
        UI_ScreenCalProcedure_FillMeasure(screen_);
    }
    void Result() {
        GUI_DestroyChildren(&screen_->header);
        UI_ScreenCalProcedure_BuildResult(screen_, 0);
    }
    // The keyboard's answer to the reference key: its text and the chosen prefix.
    void Enter(const std::u16string& text, std::uint8_t prefix) {
        MenuItemWidget* key = Item(WID_CAL_PROC_REFERENCE);
        ASSERT_NE(key, nullptr);
        // The text goes into the reference key, as the keyboard leaves it, before EVT_SET_VALUE
        // makes the screen read it.
        GUI_CopyText16(key->text, ITEM_TEXT_UNITS, text.c_str());
        UiVar_keyboard_prefix = prefix;
        const AppEvent set{EVT_SET_VALUE, WID_CAL_PROC_REFERENCE, 0, 0};
        key->header.handler(&key->header, &set);
    }
    // 1 when the reference shows as plain text without entry, 0 when it is the key.
    std::uint8_t ExtraState() const { return *UI_Element_FindTemplate(WID_CAL_PROC_EXTRA)->state; }
    // The keys a result page offers (shown items among the save keys).
    std::vector<std::uint32_t> SaveKeys() const {
        // Keys are listed in fixed order, only those shown.
        std::vector<std::uint32_t> keys;
        for (std::uint32_t id :
             {WID_CAL_PROC_ADJUST, WID_CAL_PROC_CALIBRATE, WID_CAL_PROC_SAVE_CAL}) {
            if (Shown(id)) {
                keys.push_back(id);
            }
        }
        return keys;
    }
};

// The reference as stored and shown: decimals by magnitude, ppb per thousand, the limits of what
// is calibrated, S/cm with its prefix, and the second optical O2 point fixed at 0 without entry.
TEST_F(CalProcedurePages, ReferenceIsStoredAndShownInItsUnit) {
    struct Case {
        const char* what;
        std::uint8_t type;
        std::uint8_t method;
        std::uint8_t unit;
        std::uint8_t adjust;
        std::uint32_t point;
        float stored;           // before the page
        const char16_t* entry;  // typed, none: no entry
        std::uint8_t prefix;    // chosen on the keyboard
        std::uint16_t item;     // reference item
        float expected;         // stored afterwards
        const char16_t* shown;  // in the key, or in 12483 without entry
        const char16_t* prefix_shown;
        bool plain;  // no entry: 12427 state 1
    };
    // Worked decimals: 1e-9 gives "0.000", 12.3456 gives "12.35" and 1234.5678 gives "1235". An
    // entry of 50 ppb stores 0.05 for the offset, while the slope is raised to 0.5 and shows
    // "500.0". Entering 5 with the micro prefix stores 5e-6.
    const Case cases[] = {
        {"tiny pH reference", 0, 0, 1, 0, 6, 1e-9f, nullptr, 3, 6, 1e-9f, u"0.000", u"", false},
        {"pH reference", 0, 0, 1, 0, 6, 12.3456f, nullptr, 3, 6, 12.3456f, u"12.35", u"", false},
        {"ORP reference", 0, 0, 2, 0, 6, 1234.5678f, nullptr, 3, 8, 1234.5678f, u"1235", u"",
         false},
        {"ppb offset entry", 1, 0, 6, 1, 6, 0.0f, u"50", 3, 6, 0.05f, u"50.00", u"", false},
        {"ppb slope entry raised to the minimum", 1, 0, 6, 0, 6, 0.0f, u"50", 3, 6, 0.5f, u"500.0",
         u"", false},
        {"S/cm entered in micro", 5, 0, 27, 0, 6, 0.0f, u"5", 5, 6, 5e-6f, u"5.000", u"µ", false},
        {"second optical O2 point", 12, 1, 9, 0, 7, 20.0f, nullptr, 3, 6, 0.0f, u"0.000", u"",
         true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        GUI_InitializePools();
        APP_QUEUE_Reset(&CalCommandQueue);
        SetContext(0x0E, c.adjust);
        Put(CtxF(c.item), 0, c.stored);
        ASSERT_NE(Start(c.type, c.method, c.unit), nullptr);
        Measure(c.point);
        if (c.entry != nullptr) {
            Enter(c.entry, c.prefix);
            // The chosen prefix is also kept in byte variable 133.
            EXPECT_EQ(GUI_GetByteVariable(133), c.prefix);
        }
        EXPECT_FLOAT_EQ(Read<float>(CtxF(c.item), 0), c.expected);
        EXPECT_EQ(ExtraState(), c.plain ? 1 : 0);
        // The second optical O2 point stores 0 whatever was stored and shows it as plain text,
        // with the key left empty.
        if (c.plain) {
            EXPECT_EQ(LabelText(WID_CAL_PROC_REFERENCE_TEXT), c.shown);
            EXPECT_TRUE(LabelShown(WID_CAL_PROC_REFERENCE_TEXT));
            EXPECT_EQ(Text(WID_CAL_PROC_REFERENCE), u"");
        } else {
            EXPECT_EQ(Text(WID_CAL_PROC_REFERENCE), c.shown);
            EXPECT_FALSE(LabelShown(WID_CAL_PROC_REFERENCE_TEXT));
        }
        EXPECT_EQ(LabelText(WID_CAL_PROC_REFERENCE_PREFIX), c.prefix_shown);
    }
}

// An entry that is not a number leaves the reference as it was.
TEST_F(CalProcedurePages, EntryThatIsNoNumberKeepsTheReference) {
    Put(CtxF(6), 0, 4.01f);
    ASSERT_NE(Start(0, CAL_METHOD_ONE_POINT, 1), nullptr);
    Measure(6);
    Enter(u"-", 3);
    // "-" is not a number, so 4.01 stays and is shown with three decimals.
    EXPECT_EQ(Read<float>(CtxF(6), 0), 4.01f);
    EXPECT_EQ(Text(WID_CAL_PROC_REFERENCE), u"4.010");
}

// The measured value of the page's point with its unit; the ORP point reads its own item.
TEST_F(CalProcedurePages, MeasuredValueFollowsItsItemAndStatus) {
    struct Case {
        std::uint8_t unit;
        std::uint16_t item;
        std::uint16_t status_item;
        std::uint8_t status;
        float value;
        const char16_t* shown;
    };
    // pH reads float 4 with status byte 8. Status 1 and 9999.6 show "*****", -9999.6 shows
    // "_____", infinity shows "-----", and -0.0 shows without a sign. ORP reads float 7 with
    // status byte 0x0A.
    const Case cases[] = {
        {1, 4, 8, 0, 7.0049f, u"7.00"},
        {1, 4, 8, 0, -0.0f, u"0.00"},
        {1, 4, 8, 1, 7.0f, u"*****"},
        {1, 4, 8, 0, 9999.6f, u"*****"},
        {1, 4, 8, 0, -9999.6f, u"_____"},
        {1, 4, 8, 0, std::numeric_limits<float>::infinity(), u"-----"},
        {2, 7, 0x0A, 0, 123.4567f, u"123.46"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "unit " << int(c.unit) << " value " << c.value);
        GUI_InitializePools();
        ASSERT_NE(Start(0, CAL_METHOD_ONE_POINT, c.unit), nullptr);
        Measure(6);
        Put(CtxF(c.item), 0, c.value);
        Put(CtxB(c.status_item), 0, c.status);
        UI_ScreenCalProcedure_ShowMeasured(screen_);
        EXPECT_EQ(LabelText(WID_CAL_PROC_MEASURED), c.shown);
        EXPECT_EQ(LabelText(WID_CAL_PROC_MEASURED_UNIT), c.unit == CAL_UNIT_PH ? u"pH" : u"mV ORP");
        EXPECT_EQ(LabelText(WID_CAL_PROC_POINT_NAME), u"Point1");
    }
}

// Every measurement the engine reports refreshes the value.
TEST_F(CalProcedurePages, MeasureRequestRefreshesTheValue) {
    ASSERT_NE(Start(0, CAL_METHOD_ONE_POINT, 1), nullptr);
    ToFirstMeasure();
    // Each measure request re-reads float 4, so the label follows the changed value.
    Put(CtxF(4), 0, 6.5f);
    Answer(EVT_CAL_MEASURE_REQUESTED);
    EXPECT_EQ(LabelText(WID_CAL_PROC_MEASURED), u"6.50");
    Put(CtxF(4), 0, 6.25f);
    Answer(EVT_CAL_MEASURE_REQUESTED);
    EXPECT_EQ(LabelText(WID_CAL_PROC_MEASURED), u"6.25");
}

// What the keyboard accepts and offers for the reference.
TEST_F(CalProcedurePages, KeyboardRequestTakesLimitsUnitAndPrefix) {
    struct Case {
        const char* what;
        std::uint8_t type;
        std::uint8_t method;
        std::uint8_t unit;
        bool digital;
        double minimum;
        double maximum;
        std::uint8_t unit_byte;
        std::uint8_t selector;
        std::uint8_t prefix;
    };
    // Ozone slope limits depend on the interface: 0.002 to 4.5 on digital, 0.03 to 5.0 on analog.
    // S/cm is the only case with selector 0 and prefix 5.
    const Case cases[] = {
        {"pH", 0, 0, 1, true, -2.0, 16.0, 21, 255, 3},
        {"ozone slope on a digital channel", 13, 0, 5, true, 0.002f, 4.5f, 53, 255, 7},
        {"ozone slope on an analog channel", 13, 0, 7, false, 0.03f, 5.0f, 54, 255, 4},
        {"optical O2 in mmHg", 12, 0, 79, true, 0.0, 472.5388584f, 119, 255, 3},
        {"S/cm", 5, 0, 27, true, 0.0, 999.0, 3, 0, 5},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        GUI_InitializePools();
        SetContext(0x0E, 0);
        // A reference of 2e-6 is stored in every case, so the S/cm page ends showing the micro
        // prefix.
        Put(CtxF(6), 0, 2e-6f);
        // Sensor floats 0x25 and 0x27 are set the same in every case before the screen opens.
        Put(APP_DATA_ItemId(DD_BLOCK_SENSOR, DD_TYPE_FLOAT, 0x25), 0, 2.0f);
        Put(APP_DATA_ItemId(DD_BLOCK_SENSOR, DD_TYPE_FLOAT, 0x27), 0, 4500.0f);
        ASSERT_NE(Start(c.type, c.method, c.unit, !c.digital), nullptr);
        Measure(6);
        EXPECT_FLOAT_EQ(static_cast<float>(CalPointKeyboardRequest.minimum),
                        static_cast<float>(c.minimum));
        EXPECT_FLOAT_EQ(static_cast<float>(CalPointKeyboardRequest.maximum),
                        static_cast<float>(c.maximum));
        EXPECT_EQ(CalPointKeyboardRequest.unit, c.unit_byte);
        EXPECT_EQ(CalPointKeyboardRequest.selector, c.selector);
        EXPECT_EQ(CalPointKeyboardRequest.prefix, c.prefix);
    }
    // The S/cm reference 2e-6 shows in micro, the prefix the keyboard starts from.
    EXPECT_EQ(LabelText(WID_CAL_PROC_REFERENCE_PREFIX), u"µ");
}

// Save keys by channel kind and type, what they store, and the values CO2 hi takes from its sensor.
TEST_F(CalProcedurePages, ResultOffersTheSaveKeysOfItsChannel) {
    ASSERT_NE(Start(0, CAL_METHOD_TWO_POINT, 1), nullptr);
    Result();
    EXPECT_EQ(screen_->layout, PAGE_CAL_PROC_RESULT_PH);
    EXPECT_EQ(SaveKeys(),
              (std::vector<std::uint32_t>{WID_CAL_PROC_ADJUST, WID_CAL_PROC_CALIBRATE}));
    EXPECT_EQ(Text(WID_CAL_PROC_ADJUST), u"Adjust");
    EXPECT_EQ(Text(WID_CAL_PROC_CALIBRATE), u"Calibrate");
    EXPECT_TRUE(LabelShown(12486));
    // On the digital pH result, Cancel has value 2. Calibrate writes context byte 0x0B = 2 and
    // posts SAVECAL.
    EXPECT_EQ(Item(WID_CAL_PROC_CANCEL)->value, 2U);
    ExpectKeys({WID_CAL_PROC_CANCEL, WID_CAL_PROC_BACK});
    Press(WID_CAL_PROC_CALIBRATE);
    EXPECT_EQ(Read<std::uint8_t>(CtxB(0x0B), 0), 2);
    EXPECT_EQ(Commands(), std::vector<std::uint32_t>{CAL_CMD_SAVECAL});
    // Each save leaves a wait and the busy flag, which would block the next case's keys, so both
    // are cleared by hand.
    CAL_AnswerWait_Stop();
    UiBusyFlag = 0;

    GUI_InitializePools();
    ASSERT_NE(Start(0, CAL_METHOD_TWO_POINT, 1, true), nullptr);
    Result();
    EXPECT_EQ(SaveKeys(), std::vector<std::uint32_t>{WID_CAL_PROC_SAVE_CAL});
    EXPECT_EQ(Text(WID_CAL_PROC_SAVE_CAL), u"SaveCal");
    EXPECT_FALSE(LabelShown(12486));
    Press(WID_CAL_PROC_SAVE_CAL);
    // The analog pH result offers only SaveCal, which writes 1.
    EXPECT_EQ(Read<std::uint8_t>(CtxB(0x0B), 0), 1);
    CAL_AnswerWait_Stop();
    UiBusyFlag = 0;

    for (std::uint8_t type : {5, 6}) {
        SCOPED_TRACE(int{type});
        GUI_InitializePools();
        Put(CtxB(0x0B), 0, std::uint8_t{0});
        ASSERT_NE(Start(type, CAL_METHOD_ONE_POINT, 17), nullptr);
        Result();
        EXPECT_EQ(screen_->layout, PAGE_CAL_PROC_RESULT_PLAIN);
        EXPECT_EQ(SaveKeys(), std::vector<std::uint32_t>{WID_CAL_PROC_SAVE_CAL});
        Press(WID_CAL_PROC_SAVE_CAL);
        // Types 5 and 6 with unit 17 use the plain result layout, and their SaveCal writes 2.
        EXPECT_EQ(Read<std::uint8_t>(CtxB(0x0B), 0), 2);
        CAL_AnswerWait_Stop();
        UiBusyFlag = 0;
    }

    // Optical O2 by Process: context byte 0x19 = 1 leaves only Adjust.
    for (std::uint8_t hidden : {0, 1}) {
        GUI_InitializePools();
        Put(CtxB(0x19), 0, hidden);
        ASSERT_NE(Start(12, CAL_METHOD_PROCESS, 9), nullptr);
        Result();
        EXPECT_EQ(screen_->layout, PAGE_CAL_PROC_RESULT_UNITS);
        EXPECT_EQ(Has(WID_CAL_PROC_CALIBRATE), true);
        // Calibrate is always built on this page; context byte 0x19 = 1 only hides it.
        EXPECT_EQ(Shown(WID_CAL_PROC_CALIBRATE), hidden == 0);
    }

    // CO2 hi: the results come from the sensor and stay in the context.
    GUI_InitializePools();
    Put(APP_DATA_ItemId(DD_BLOCK_SENSOR, DD_TYPE_FLOAT, 0x1E), 0, 12.345f);
    Put(APP_DATA_ItemId(DD_BLOCK_SENSOR, DD_TYPE_FLOAT, 0x1F), 0, -250.4f);
    ASSERT_NE(Start(17, CAL_METHOD_ONE_POINT, 40), nullptr);
    Result();
    // CO2 hi copies sensor floats 0x1E and 0x1F into context floats 0 and 2, and shows them with
    // two and no decimals.
    EXPECT_EQ(LabelText(12477), u"12.35");
    EXPECT_EQ(LabelText(12480), u"-250");
    EXPECT_EQ(LabelText(12479), u"BaseLine");
    EXPECT_EQ(Read<float>(CtxF(0), 0), 12.345f);
    EXPECT_EQ(Read<float>(CtxF(2), 0), -250.4f);
}

// The failure page: Exit with item value 4, no Back.
TEST_F(CalProcedurePages, FailurePageHasOnlyExit) {
    ASSERT_NE(Start(0, CAL_METHOD_ONE_POINT, 1), nullptr);
    GUI_DestroyChildren(&screen_->header);
    UI_ScreenCalProcedure_BuildResult(screen_, CAL_TEXT_NOT_PERFORMED);
    ExpectKeys({WID_CAL_PROC_CANCEL});
    EXPECT_EQ(Text(WID_CAL_PROC_CANCEL), u"Exit");
    // A result built for CAL_TEXT_NOT_PERFORMED uses the message layout, with Exit of value 4 as
    // the only key.
    EXPECT_EQ(Item(WID_CAL_PROC_CANCEL)->value, 4U);
    EXPECT_EQ(screen_->layout, PAGE_CAL_PROC_MESSAGE);
}

TEST_F(CalProcedurePages, PagesMatchTheirReferences) {
    // pH with a buffer table and automatic stability: the buffer's value as plain text and the
    // stability line.
    SetContext(0x14, 1);
    SetContext(0, 1);
    Put(CtxF(6), 0, 7.0f);
    Put(CtxF(4), 0, 7.0123f);
    ASSERT_NE(Start(0, CAL_METHOD_TWO_POINT, 1), nullptr);
    Measure(6);
    GUI_DrawScreen(&screen_->header);
    test_support::ExpectFrame("cal_proc_measure_buffer");

    GUI_InitializePools();
    SetContext(0x14, 0);
    // The siemens page draws a micro-range reference and measured value.
    Put(CtxF(6), 0, 5e-6f);
    Put(CtxF(4), 0, 4.8e-6f);
    ASSERT_NE(Start(5, CAL_METHOD_ONE_POINT, 27), nullptr);
    Measure(6);
    GUI_DrawScreen(&screen_->header);
    test_support::ExpectFrame("cal_proc_measure_siemens");

    struct Page {
        const char* reference;
        std::uint8_t type;
        std::uint8_t unit;
        bool analog;
    };
    // Set once before the loop, these context floats are shared by all three result pages.
    Put(CtxF(0), 0, 98.7f);
    Put(CtxF(2), 0, 7.01f);
    Put(CtxF(0x10), 0, -0.6f);
    Put(CtxF(0x11), 0, -58.4f);
    for (const Page& p :
         {Page{"cal_proc_result_366", 5, 17, false}, Page{"cal_proc_result_371", 0, 1, false},
          Page{"cal_proc_result_372", 1, 5, true}}) {
        SCOPED_TRACE(p.reference);
        GUI_InitializePools();
        SetContext(0, 0);
        ASSERT_NE(Start(p.type, CAL_METHOD_ONE_POINT, p.unit, p.analog), nullptr);
        Result();
        GUI_DrawScreen(&screen_->header);
        test_support::ExpectFrame(p.reference);
    }
}

}  // namespace
