// The TDL calibration screen driven as the engine would drive it: the test reads what the screen
// posts into CalCommandQueue and answers with the engine's events, runs the virtual soft-timer
// tick and hands the screen what the UI step makes of expired timers (EVT_WAIT_TIMEOUT,
// EVT_TIMER2_TIMEOUT) and the UI events the screen put for itself.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "app_hold.h"
#include "app_timer.h"
#include "cal_answer_wait.h"
#include "cal_proc_sequence.h"
#include "cal_screen_test_support.h"
#include "fmt_number.h"
#include "gui_icon.h"
#include "gui_touch.h"
#include "screen_test.h"
#include "ui_db_variables.h"
#include "ui_screen_cal_procedure.h"
#include "ui_screen_tdl_cal.h"
#include "vt_timer.h"

namespace {

using cal_screen_test::DrivenScreenFixture;

// Unit codes written into calibration-context byte 6, as the Calibrate Sensor screen leaves them.
// The screen's clamping and selector restore depend on the unit: a percent unit clamps a typed 150
// to 100 and -3 to 0, while a ppm unit clamps 12000 to 9999.
constexpr std::uint8_t kPpmGas1 = 75;
constexpr std::uint8_t kPpmGas2 = 76;
constexpr std::uint8_t kPercentGas1 = 77;
constexpr std::uint8_t kPercentGas2 = 78;

// Id of byte n in the calibration-context block. CtxF builds float ids and SensorItem builds
// sensor-block byte ids, so Put and the ContextB, ContextF and SensorB readers all address the
// same items the screen uses.
DataItemId CtxB(std::uint16_t n) {
    return APP_DATA_ItemId(DD_BLOCK_CALCONTEXT, DD_TYPE_BYTE, n);
}
DataItemId CtxF(std::uint16_t n) {
    return APP_DATA_ItemId(DD_BLOCK_CALCONTEXT, DD_TYPE_FLOAT, n);
}
DataItemId SensorItem(std::uint16_t n) {
    return APP_DATA_ItemId(DD_BLOCK_SENSOR, DD_TYPE_BYTE, n);
}

class TdlCal : public DrivenScreenFixture {
  protected:
    void SetUp() override {
        DrivenScreenFixture::SetUp();
        // Registration must follow the base setup, or OpenScreen in Start cannot find
        // SCREEN_TDL_CAL.
        UI_ScreensCalibration_Register();
    }

    // Opens 0xA08D for channel 0 with the method and unit the Calibrate Sensor screen left.
    ScreenWidget* Start(std::uint8_t method, std::uint8_t unit) {
        // Channel 0 is made a running TDL sensor, and CalChannel points at it before opening. That
        // is why every title reads "Ch1".
        Channel(0, TDL_CAL_SENSOR_TYPE, 1, CHANNEL_STATE_RUNNING);
        Put(CtxB(3), 0, method);
        Put(CtxB(6), 0, unit);
        CalChannel = 0;
        return OpenScreen(SCREEN_TDL_CAL);
    }
    // Hands the screen the UI events it put for itself; returns the others.
    std::vector<AppEvent> Deliver() {
        // Only these five self-addressed codes go back to the screen. Anything else, such as
        // EVT_BACK, is returned so a test can check it or drop it.
        return DeliverOwn({EVT_WIZARD_BACK, EVT_WIZARD_NEXT, EVT_CAL_COMPUTED, EVT_CAL_STARTED,
                           EVT_CAL_MEASURE_REQUESTED});
    }
    std::u16string Message() const { return LabelText(WID_CAL_PROC_MESSAGE); }
    // The deviation row lives in a shared UI variable rather than a label, so it can be read
    // without drawing.
    static std::u16string Line() { return std::u16string(UiVar_relay_conflict_row_3); }
    // On message pages the screen keeps the shown text id in value. Tests compare it with ids such
    // as TDL_CAL_TEXT_PROMPT or CAL_TEXT_SAVED.
    std::uint32_t Page() const { return screen_->value; }

    // 1-Point from the prompt to the measure page.
    void ToMeasure() {
        Press(WID_CAL_PROC_NEXT);
        // Next only posts the command; the layout changes once the engine's EVT_CAL_STARTED
        // arrives.
        ASSERT_EQ(Commands(), std::vector<std::uint32_t>{CAL_CMD_START});
        Answer(EVT_CAL_STARTED);
        ASSERT_EQ(screen_->layout, PAGE_TDL_CAL_MEASURE);
    }
    // 1-Point up to the result page.
    void ToResult() {
        // Method 0 with a percent unit is the 1-Point path shared by several tests. It ends on the
        // result page after DOCAL is answered with EVT_CAL_COMPUTED.
        ASSERT_NE(Start(0, kPercentGas1), nullptr);
        ToMeasure();
        Press(WID_CAL_PROC_NEXT);
        ASSERT_EQ(Commands(), std::vector<std::uint32_t>{CAL_CMD_DOCAL});
        Answer(EVT_CAL_COMPUTED);
        ASSERT_EQ(screen_->layout, PAGE_TDL_CAL_RESULT);
    }
};

TEST_F(TdlCal, OnePointRunsFromPromptToDone) {
    ASSERT_NE(Start(0, kPercentGas1), nullptr);
    EXPECT_EQ(screen_->header.id, SCREEN_TDL_CAL);
    EXPECT_EQ(screen_->layout, PAGE_TDL_CAL_MESSAGE);
    EXPECT_EQ(Page(), TDL_CAL_TEXT_PROMPT);
    EXPECT_EQ(Message(), u"Press \"Next\" when Sensor is in Gas");
    EXPECT_EQ(Text(WID_CAL_PROC_NEXT), u"Next");
    EXPECT_EQ(Text(WID_CAL_PROC_CANCEL), u"Cancel");
    // Opening a 1-Point calibration sets the hold, shows the status icon and marks channel 0
    // active, but sends the engine nothing until Next.
    EXPECT_TRUE(Held());
    EXPECT_EQ(StatusIconSlots[0].state, ICON_SHOWN);
    EXPECT_EQ(CalActive[0], 1);
    EXPECT_TRUE(Commands().empty());

    Press(WID_CAL_PROC_NEXT);
    AppEvent start{};
    ASSERT_EQ(APP_QUEUE_Take(&CalCommandQueue, &start), 1U);
    EXPECT_EQ(start.code, CAL_CMD_START);
    // START carries three zero arguments. Starting also writes 300 into context word 4, and a
    // restart from the result page writes the same value.
    EXPECT_EQ(start.argument1, 0U);
    EXPECT_EQ(start.argument2, 0U);
    EXPECT_EQ(start.argument3, 0U);
    EXPECT_EQ(ContextW(4), 300);
    Answer(EVT_CAL_STARTED);
    EXPECT_EQ(screen_->layout, PAGE_TDL_CAL_MEASURE);
    EXPECT_EQ(CalStepIndex, 1);

    // Every tick asks the engine for a measurement and refreshes the page.
    for (int tick = 0; tick < 2; ++tick) {
        // On the measure page each tick posts CALMEA to the engine and a self-addressed
        // EVT_CAL_MEASURE_REQUESTED. Events() collects that event here instead of delivering it.
        Answer(EVT_TICK);
        EXPECT_EQ(Commands(), std::vector<std::uint32_t>{CAL_CMD_CALMEA});
        const std::vector<AppEvent> events = Events();
        ASSERT_EQ(events.size(), 1U);
        EXPECT_EQ(events[0].code, EVT_CAL_MEASURE_REQUESTED);
    }

    Press(WID_CAL_PROC_NEXT);
    EXPECT_EQ(Commands(), std::vector<std::uint32_t>{CAL_CMD_DOCAL});
    // The wait message is delayed: after 190 ms of waiting on DOCAL it is not shown, and by 200 ms
    // it is.
    RunMs(190);
    EXPECT_NE(TemplateText(WID_MSG_TEXT), u"Please wait...");
    RunMs(10);
    EXPECT_EQ(TemplateText(WID_MSG_TEXT), u"Please wait...");
    EXPECT_EQ(TemplateText(WID_MSG_TITLE), u"Ch1 TDL 1-Point");

    // The engine leaves the measured value in float 4 and the reference in float 5. On
    // EVT_CAL_COMPUTED the screen copies them to context floats 2 and 0 and the wait-limit timer
    // is freed.
    Put(CtxF(4), 0, 20.5f);
    Put(CtxF(5), 0, 21.0f);
    Answer(EVT_CAL_COMPUTED);
    EXPECT_EQ(screen_->layout, PAGE_TDL_CAL_RESULT);
    EXPECT_EQ(CalStepIndex, 2);
    EXPECT_EQ(APP_TIMER_IsUsed(CAL_WAIT_LIMIT_SLOT), 0);
    EXPECT_EQ(ContextF(0), 21.0f);
    EXPECT_EQ(ContextF(2), 20.5f);
    EXPECT_EQ(LabelText(WID_CAL_PROC_REFERENCE_PREFIX), u"21.000");
    EXPECT_EQ(LabelText(WID_CAL_PROC_MEASURED_PREFIX), u"20.500");
    EXPECT_EQ(Text(WID_CAL_PROC_ADJUST), u"Adjust");
    EXPECT_EQ(Text(WID_CAL_PROC_CALIBRATE), u"Calibrate");

    // Calibrate stores 5 in context byte 0x0B and raises UiBusyFlag. While the flag is up, a
    // second Calibrate and an Adjust post nothing.
    Press(WID_CAL_PROC_CALIBRATE);
    EXPECT_EQ(ContextB(0x0B), 5);
    EXPECT_EQ(Commands(), std::vector<std::uint32_t>{CAL_CMD_SAVECAL});
    EXPECT_EQ(UiBusyFlag, 1);
    Press(WID_CAL_PROC_CALIBRATE);
    Press(WID_CAL_PROC_ADJUST);
    EXPECT_TRUE(Commands().empty());

    // The save answer lowers the busy flag and turns Cancel into Done.
    Answer(EVT_CAL_SAVED);
    EXPECT_EQ(UiBusyFlag, 0);
    EXPECT_EQ(Page(), CAL_TEXT_SAVED);
    EXPECT_EQ(Message(), u"Calibration Saved Successfully! Re-install sensor.");
    EXPECT_EQ(Text(WID_CAL_PROC_CANCEL), u"Done");

    // Sensor byte 39 is set so the test can see Done clear it along with CalActive and the icon.
    Put(SensorItem(39), 0, std::uint8_t{1});
    Press(WID_CAL_PROC_CANCEL);
    EXPECT_EQ(Commands(), std::vector<std::uint32_t>{CAL_CMD_LEAVE});
    EXPECT_EQ(CalActive[0], 0);
    EXPECT_EQ(SensorB(39), 0);
    EXPECT_EQ(StatusIconSlots[0].state, ICON_HIDDEN);
    const std::vector<AppEvent> events = Events();
    ASSERT_EQ(events.size(), 1U);
    EXPECT_EQ(events[0].code, EVT_BACK);
    // The hold outlives the screen: still held 19 s after leaving, released once 20 s have passed.
    RunMs(19000);
    RunHoldRelease();
    EXPECT_TRUE(Held());
    RunMs(1000);
    RunHoldRelease();
    EXPECT_FALSE(Held());
}

// The save message follows the save choice and the method.
TEST_F(TdlCal, SavedMessageFollowsChoiceAndMethod) {
    // Each case pairs a method and the key pressed with the text id expected after EVT_CAL_SAVED.
    struct Case {
        std::uint8_t method;
        std::uint32_t key;
        std::uint32_t text;
    };
    const Case cases[] = {
        {0, WID_CAL_PROC_ADJUST, TDL_CAL_TEXT_ADJUSTED},
        {0, WID_CAL_PROC_CALIBRATE, CAL_TEXT_SAVED},
        {2, WID_CAL_PROC_ADJUST, TDL_CAL_TEXT_ADJUSTED_BG},
        {2, WID_CAL_PROC_CALIBRATE, CAL_TEXT_SAVED_BACKGROUND},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        // Pools and calibration state are reset so each case starts from a fresh screen.
        GUI_InitializePools();
        CAL_State_Reset_i();
        if (c.method == 0) {
            ToResult();
        } else {
            // With CalRunState preset to 2, the method-2 screen opens on the measure page. There,
            // Next sends DOCAL directly, with no START step.
            CalRunState = 2;
            ASSERT_NE(Start(2, kPpmGas1), nullptr);
            Deliver();
            Press(WID_CAL_PROC_NEXT);
            ASSERT_EQ(Commands(), std::vector<std::uint32_t>{CAL_CMD_DOCAL});
            Answer(EVT_CAL_COMPUTED);
        }
        Press(c.key);
        EXPECT_EQ(Commands(), std::vector<std::uint32_t>{CAL_CMD_SAVECAL});
        Answer(EVT_CAL_SAVED);
        EXPECT_EQ(Page(), c.text);
        EXPECT_EQ(Text(WID_CAL_PROC_CANCEL), u"Done");
        // Leftover events are dropped so the next case starts with an empty queue.
        Events();
    }
}

TEST_F(TdlCal, NavigationAndRefusedComputation) {
    ToResult();
    // Back on the result page restarts the point.
    Press(WID_CAL_PROC_BACK);
    // Restarting rewrites the same 300 into context word 4.
    EXPECT_EQ(Commands(), std::vector<std::uint32_t>{CAL_CMD_START});
    EXPECT_EQ(ContextW(4), 300);
    Answer(EVT_CAL_STARTED);
    EXPECT_EQ(screen_->layout, PAGE_TDL_CAL_MEASURE);
    EXPECT_EQ(CalStepIndex, 1);
    // Back on the measure page shows the prompt again.
    Press(WID_CAL_PROC_BACK);
    // Back from the measure page posts no command. The prompt appears only after Deliver hands the
    // screen its own events, and only then does the step index return to 0.
    EXPECT_TRUE(Commands().empty());
    Deliver();
    EXPECT_EQ(CalStepIndex, 0);
    EXPECT_EQ(Page(), TDL_CAL_TEXT_PROMPT);

    ToMeasure();
    Press(WID_CAL_PROC_NEXT);
    EXPECT_EQ(Commands(), std::vector<std::uint32_t>{CAL_CMD_DOCAL});
    // A refused computation (last word 0) asks whether to go on; the step stays.
    Answer(EVT_CAL_NOT_PERFORMED, 0, 0, 0);
    EXPECT_EQ(Page(), CAL_TEXT_OUT_OF_LIMIT);
    EXPECT_EQ(Message(), u"Cal out of limit , continue?");
    EXPECT_EQ(CalStepIndex, 1);
    // The refusal frees the wait-limit timer, and ticks on this question page ask for nothing.
    EXPECT_EQ(APP_TIMER_IsUsed(CAL_WAIT_LIMIT_SLOT), 0);
    Answer(EVT_TICK);
    EXPECT_TRUE(Commands().empty());
    EXPECT_TRUE(Events().empty());
    // Next accepts: the screen sends itself EVT_CAL_COMPUTED, no command.
    Press(WID_CAL_PROC_NEXT);
    EXPECT_TRUE(Commands().empty());
    EXPECT_EQ(CalStepIndex, 1);
    // An empty return shows that everything the screen posted was addressed to itself.
    EXPECT_TRUE(Deliver().empty());
    EXPECT_EQ(screen_->layout, PAGE_TDL_CAL_RESULT);
    EXPECT_EQ(CalStepIndex, 2);

    // A failed point: the failure page with Exit.
    Answer(EVT_CAL_POINT_FAILED);
    // Step 9 marks the terminal message page that later answers cannot leave.
    EXPECT_EQ(CalStepIndex, 9);
    EXPECT_EQ(screen_->layout, PAGE_TDL_CAL_MESSAGE);
    EXPECT_EQ(Message(), u"Calibration aborted!   5 minutes timeout ellapsed");
    EXPECT_EQ(LabelText(WID_CAL_PROC_NOTICE), u"Repeat Calibration or Reinstall Sensor.");
    EXPECT_EQ(Text(WID_CAL_PROC_CANCEL), u"Exit");
    EXPECT_EQ(LabelText(WID_CAL_PROC_TITLE), u"Ch1 TDL 1-Point");
    // A late answer on the failure page asks for no step past the sequence.
    Answer(EVT_CAL_COMPUTED);
    Answer(EVT_CAL_POINT_RECORDED);
    EXPECT_EQ(CalStepIndex, 9);
    EXPECT_EQ(Message(), u"Calibration aborted!   5 minutes timeout ellapsed");
}

// The reference key and the measured value on the measure page.
TEST_F(TdlCal, ReferenceAndMeasuredTexts) {
    ASSERT_NE(Start(0, kPpmGas1), nullptr);
    ToMeasure();
    // The lambda mimics the keyboard: it writes the typed text into the reference key and calls
    // the key's handler with EVT_SET_VALUE, as the keyboard's closing event would.
    const auto enter = [this](const char16_t* text) {
        MenuItemWidget* key = Item(WID_CAL_PROC_REFERENCE);
        GUI_CopyText16(key->text, ITEM_TEXT_UNITS, text);
        // As the keyboard leaves it: the gas units' request offers no prefix.
        UiVar_keyboard_prefix = UNIT_PREFIX_NONE;
        const AppEvent set{EVT_SET_VALUE, WID_CAL_PROC_REFERENCE, 0, 0};
        key->header.handler(&key->header, &set);
    };
    struct Entry {
        const char16_t* typed;
        std::uint8_t unit;
        float stored;
        const char16_t* shown;
    };
    // Traces: "12.3456" in ppm is stored unchanged and shown as 12.35. "150" in percent is clamped
    // to 100 and shown as 100.0. "-3" becomes 0 with three decimals. "12000" in ppm is clamped to
    // 9999 with no decimals.
    const Entry entries[] = {
        {u"12.3456", kPpmGas1, 12.3456f, u"12.35"}, {u"1234.5", kPpmGas2, 1234.5f, u"1234"},
        {u"150", kPercentGas1, 100.0f, u"100.0"},   {u"-3", kPercentGas2, 0.0f, u"0.000"},
        {u"12000", kPpmGas1, 9999.0f, u"9999"},
    };
    for (const Entry& e : entries) {
        SCOPED_TRACE(std::string(e.typed, e.typed + std::char_traits<char16_t>::length(e.typed)));
        Put(CtxB(6), 0, e.unit);
        enter(e.typed);
        EXPECT_EQ(ContextF(6), e.stored);
        EXPECT_EQ(Text(WID_CAL_PROC_REFERENCE), e.shown);
    }
    // Decimals: one fewer per integer digit, one fewer again below zero, none above the bound.
    EXPECT_EQ(UI_ScreenTdlCal_Decimals(CAL_DECIMALS_REFERENCE, -12.3456f), 1);
    EXPECT_EQ(UI_ScreenTdlCal_Decimals(CAL_DECIMALS_REFERENCE, -0.0f), 3);
    EXPECT_EQ(UI_ScreenTdlCal_Decimals(CAL_DECIMALS_REFERENCE, -1e-13f), 3);
    EXPECT_EQ(UI_ScreenTdlCal_Decimals(CAL_DECIMALS_REFERENCE, -1e-10f), 2);
    EXPECT_EQ(UI_ScreenTdlCal_Decimals(CAL_DECIMALS_MEASURED, -5000.0f), 0);

    struct Measured {
        std::uint8_t status;
        float value;
        const char16_t* shown;
    };
    // A nonzero status in byte 8 overrides the value. Status 1, 2 and 3 show the over, under and
    // invalid marks. With status 0, values past ±9999 show the over or under mark, and NaN shows
    // dashes.
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const Measured measured[] = {
        {0, 20.9f, u"20.900"}, {1, 20.9f, u"*****"},   {2, 20.9f, u"_____"},
        {3, 20.9f, u"-----"},  {0, 9999.5f, u"*****"}, {0, -9999.5f, u"_____"},
        {0, nan, u"-----"},    {0, -20.9f, u"-20.90"},
    };
    Put(CtxB(6), 0, kPercentGas1);
    for (const Measured& m : measured) {
        SCOPED_TRACE(m.value);
        Put(CtxB(8), 0, m.status);
        Put(CtxF(4), 0, m.value);
        // The self-addressed event alone refreshes the measured label, without a tick or a
        // command.
        Answer(EVT_CAL_MEASURE_REQUESTED);
        EXPECT_EQ(LabelText(WID_CAL_PROC_MEASURED), m.shown);
    }
}

// The deviation line and the Next key, one case per engine state.
TEST_F(TdlCal, DeviationLineDecidesNext) {
    struct Case {
        const char* name;
        std::uint8_t stable;
        std::uint8_t deviation_class;
        std::uint8_t collected;
        std::uint8_t status;
        const char16_t* line;
        bool next;
    };
    // Next is enabled in only two cases: stable with deviation class 0, or stability check off
    // (255) with status 0. Collecting shows the sample count instead of the deviation.
    const Case cases[] = {
        {"stable", 1, 0, 0, 0, u"Rel. Deviation:5.00%", true},
        {"stable, out of range", 1, 1, 0, 0, u"Rel. Deviation:Out of range", false},
        {"collecting", 0, 0, 7, 0, u"collecting cal data[7]", false},
        {"not stable, nothing collected", 0, 0, 0, 0, u"Rel. Deviation:5.00%", false},
        {"no stability check", 255, 9, 0, 0, u"Rel. Deviation:5.00%", true},
        {"no stability check, under range", 255, 0, 0, 2, u"Rel. Deviation:Out of range", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        GUI_InitializePools();
        CAL_State_Reset_i();
        ASSERT_NE(Start(0, kPercentGas1), nullptr);
        ToMeasure();
        Put(CtxB(0x0F), 0, c.stable);
        Put(CtxB(0x14), 0, c.deviation_class);
        Put(SensorItem(0x26), 0, c.collected);
        Put(CtxB(8), 0, c.status);
        Put(CtxF(4), 0, 20.0f);
        Put(CtxF(6), 0, 21.0f);
        // With the check off, the stored 123 is ignored. The row instead shows (21-20)/20 = 5.00%,
        // computed from reference 21 and measured 20.
        Put(CtxF(0x0A), 0, c.stable == 255 ? 123.0f : 5.0f);
        UI_ScreenTdlCal_FillMeasure(screen_);
        EXPECT_EQ(Line(), c.line);
        EXPECT_EQ(Enabled(WID_CAL_PROC_NEXT), c.next);
        // In the no-check branch the fill writes back the reference to float 5, the deviation (or
        // 0 when status is nonzero) to float 0x0A, and the status to byte 0x14.
        if (c.stable == 255) {
            EXPECT_EQ(ContextF(5), 21.0f);
            EXPECT_EQ(ContextF(0x0A), c.status == 0 ? 5.0f : 0.0f);
            EXPECT_EQ(ContextB(0x14), c.status);
        }
        // The queues are drained so nothing carries over to the next case.
        Commands();
        Events();
    }
}

TEST_F(TdlCal, ProcessCapturesThenResumes) {
    // Byte 0x0B starts at 0, so the capture's write of 1 can be seen.
    Put(CtxB(0x0B), 0, std::uint8_t{0});
    ASSERT_NE(Start(2, kPpmGas2), nullptr);
    // Method 2 opens on a capture message page without setting the hold. It sends START at once
    // and sets CalRunState to 1.
    EXPECT_EQ(screen_->layout, PAGE_CAL_PROC_MESSAGE);
    EXPECT_EQ(Message(), u"Press \"Done\" to capture the measured value");
    EXPECT_FALSE(Held());
    EXPECT_EQ(CalRunState, 1U);
    EXPECT_EQ(Commands(), std::vector<std::uint32_t>{CAL_CMD_START});
    // The live value on the capture page.
    Put(CtxF(4), 0, 150.0f);
    Answer(EVT_TICK);
    EXPECT_EQ(Commands(), std::vector<std::uint32_t>{CAL_CMD_CALMEA});
    Deliver();
    // The live value is shown with two decimals for this ppm unit.
    EXPECT_EQ(LabelText(WID_CAL_PROC_MEASURED), u"150.00");

    Press(WID_CAL_PROC_CAPTURE);
    // Capture moves the run state to 2 and sets save choice 1, concentration 1 and selector 18.
    EXPECT_EQ(Commands(), std::vector<std::uint32_t>{CAL_CMD_RECORDPOINT});
    EXPECT_EQ(CalRunState, 2U);
    EXPECT_EQ(ContextB(0x0B), 1);
    EXPECT_EQ(ContextB(0x13), 1);
    EXPECT_EQ(ContextB(0x12), 18);
    EXPECT_EQ(SensorB(48), 0);
    EXPECT_EQ(SensorB(49), 1);
    Answer(EVT_CAL_POINT_RECORDED, 0);
    const std::vector<AppEvent> back = Events();
    ASSERT_EQ(back.size(), 1U);
    EXPECT_EQ(back[0].code, EVT_BACK);
    // After a recorded point the screen leaves for the home menu, with 4 in the second argument.
    EXPECT_EQ(back[0].argument1, SCREEN_HOME_MENU);
    EXPECT_EQ(back[0].argument2, 4U);

    // The home CAL key reopens the screen on the measure page.
    GUI_InitializePools();
    ASSERT_NE(Start(2, kPpmGas2), nullptr);
    // Reopening in run state 2 resumes on the measure page in state 3. It shows no Back key, sends
    // no command, and its ticks post no CALMEA.
    EXPECT_EQ(screen_->layout, PAGE_TDL_CAL_MEASURE);
    EXPECT_EQ(CalRunState, 3U);
    EXPECT_FALSE(Shown(WID_CAL_PROC_BACK));
    EXPECT_TRUE(Commands().empty());
    Deliver();
    EXPECT_EQ(CalStepIndex, 0);
    Answer(EVT_TICK);
    EXPECT_TRUE(Commands().empty());

    Press(WID_CAL_PROC_CANCEL);
    // Cancel turns the pending choice 1 into 3 and keeps the selectors. It also sends LEAVE and
    // resets the run state and the channel's active flag.
    EXPECT_EQ(ContextB(0x0B), 3);
    EXPECT_EQ(ContextB(0x13), 1);
    EXPECT_EQ(ContextB(0x12), 18);
    EXPECT_EQ(Commands(), std::vector<std::uint32_t>{CAL_CMD_LEAVE});
    EXPECT_EQ(CalRunState, 0U);
    EXPECT_EQ(CalActive[0], 0);
}

// Abandoned save choices put the selectors of each gas unit back.
TEST_F(TdlCal, RestoreSensorSelectorsByUnit) {
    struct Case {
        std::uint8_t unit;
        std::uint8_t method;
        std::uint8_t choice;
        std::uint8_t selector;  // 0: untouched
        std::uint8_t concentration;
    };
    // Example: kPpmGas2 with method 0 and choice 1 sets selector 19 and concentration 1. Choice 5
    // is not pending and leaves everything untouched. Unit 40 is no gas unit, so its selectors
    // stay 0, but its pending choice still becomes 3.
    const Case cases[] = {
        {kPpmGas1, 0, 1, 3, 1},      {kPpmGas1, 2, 2, 2, 1},
        {kPpmGas2, 0, 1, 19, 1},     {kPercentGas1, 0, 2, 3, 2},
        {kPercentGas2, 0, 1, 19, 2}, {kPercentGas2, 2, 1, 18, 2},
        {kPercentGas1, 0, 5, 0, 0},  {40, 0, 1, 0, 0},
    };
    for (const Case& c : cases) {
        // The trace number packs unit, method and choice; kPercentGas1, method 0, choice 2 gives
        // 7702.
        SCOPED_TRACE(static_cast<int>(c.unit) * 100 + c.method * 10 + c.choice);
        Put(CtxB(6), 0, c.unit);
        Put(CtxB(0x0B), 0, c.choice);
        Put(CtxB(0x12), 0, std::uint8_t{0});
        Put(CtxB(0x13), 0, std::uint8_t{0});
        Put(SensorItem(49), 0, std::uint8_t{0});
        // The first argument is the flag: 1 restores the selectors, and 0 only clears sensor byte
        // 39.
        UI_ScreenTdlCal_RestoreSensor(1, 0, c.method);
        EXPECT_EQ(ContextB(0x12), c.selector);
        EXPECT_EQ(ContextB(0x13), c.concentration);
        const bool pending = c.choice == 1 || c.choice == 2;
        EXPECT_EQ(ContextB(0x0B), pending ? 3 : c.choice);
        EXPECT_EQ(SensorB(49), pending ? 1 : 0);
    }
    // Flag 0 only ends the sensor's calibration state.
    Put(CtxB(0x0B), 0, std::uint8_t{1});
    Put(SensorItem(39), 0, std::uint8_t{1});
    UI_ScreenTdlCal_RestoreSensor(0, 0, 0);
    EXPECT_EQ(ContextB(0x0B), 1);
    EXPECT_EQ(SensorB(39), 0);
}

// A sensor change during a TDL calibration ends it through the procedure's end.
TEST_F(TdlCal, SensorChangeRestoresTheSensor) {
    ToResult();
    // Choice 2 with the percent unit and method 0 restores selector 3, as in the restore table.
    Put(CtxB(0x0B), 0, std::uint8_t{2});
    Put(SensorItem(39), 0, std::uint8_t{1});
    UI_ScreenCalProcedure_EndOnSensorChange();
    EXPECT_EQ(ContextB(0x0B), 3);
    EXPECT_EQ(ContextB(0x12), 3);
    EXPECT_EQ(SensorB(39), 0);
    EXPECT_EQ(CalActive[0], 0);
    EXPECT_EQ(StatusIconSlots[0].state, ICON_HIDDEN);
}

TEST_F(TdlCal, UnansweredWaitsEndAfter20Seconds) {
    for (std::uint8_t method : {std::uint8_t{0}, std::uint8_t{2}}) {
        SCOPED_TRACE(method);
        GUI_InitializePools();
        CAL_State_Reset_i();
        if (method == 0) {
            ASSERT_NE(Start(0, kPercentGas1), nullptr);
            ToMeasure();
        } else {
            CalRunState = 2;
            ASSERT_NE(Start(2, kPercentGas1), nullptr);
            Deliver();
        }
        Press(WID_CAL_PROC_NEXT);
        EXPECT_EQ(Commands(), std::vector<std::uint32_t>{CAL_CMD_DOCAL});
        // DOCAL waits up to 20 s for an answer: at 19990 ms the measure page is still up, and at
        // 20000 ms step 9 reports that nothing was performed.
        RunMs(19990);
        EXPECT_EQ(screen_->layout, PAGE_TDL_CAL_MEASURE);
        RunMs(10);
        EXPECT_EQ(CalStepIndex, 9);
        EXPECT_EQ(Message(), u"Calibration was not performed!");
        EXPECT_EQ(Text(WID_CAL_PROC_CANCEL), u"Exit");
        Press(WID_CAL_PROC_CANCEL);
        EXPECT_EQ(Commands(), std::vector<std::uint32_t>{CAL_CMD_LEAVE});
        Events();
    }

    // A lost save answer: "Unable to save." with Exit and the keys alive; a late answer still
    // shows the save.
    GUI_InitializePools();
    CAL_State_Reset_i();
    ToResult();
    Press(WID_CAL_PROC_ADJUST);
    EXPECT_EQ(Commands(), std::vector<std::uint32_t>{CAL_CMD_SAVECAL});
    // A save waits under the same 20 s limit. When it expires, the busy flag drops so Exit works.
    RunMs(20000);
    EXPECT_EQ(UiBusyFlag, 0);
    EXPECT_EQ(Page(), CAL_TEXT_SAVE_FAILED);
    EXPECT_EQ(Text(WID_CAL_PROC_CANCEL), u"Exit");
    // A late save answer still counts. Adjust was pressed, so the adjusted text replaces the
    // failure, and the timer stays free.
    Answer(EVT_CAL_SAVED);
    EXPECT_EQ(Page(), TDL_CAL_TEXT_ADJUSTED);
    EXPECT_EQ(Text(WID_CAL_PROC_CANCEL), u"Done");
    EXPECT_EQ(APP_TIMER_IsUsed(CAL_WAIT_LIMIT_SLOT), 0);
}

// Every calibration may show the board error page once; it always frees the keys.
TEST_F(TdlCal, BoardErrorPageOncePerCalibration) {
    for (int run = 0; run < 2; ++run) {
        SCOPED_TRACE(run);
        GUI_InitializePools();
        // No CAL_State_Reset_i is called here, so the second run shows the error page again only
        // because a new calibration started.
        ToResult();
        Press(WID_CAL_PROC_CALIBRATE);
        EXPECT_EQ(Commands(), std::vector<std::uint32_t>{CAL_CMD_SAVECAL});
        // An error with argument 1 changes nothing visible. Only argument 0 frees the keys and
        // shows the page.
        Answer(EVT_BOARD_COMM_ERROR, 1);
        EXPECT_EQ(UiBusyFlag, 1);
        EXPECT_EQ(screen_->layout, PAGE_TDL_CAL_RESULT);
        Answer(EVT_BOARD_COMM_ERROR, 0);
        EXPECT_EQ(UiBusyFlag, 0);
        EXPECT_EQ(APP_TIMER_IsUsed(CAL_WAIT_LIMIT_SLOT), 0);
        EXPECT_EQ(Page(), CAL_TEXT_BOARD_ERROR);
        EXPECT_EQ(Message(), u"Board communication error!");
        EXPECT_EQ(Text(WID_CAL_PROC_CANCEL), u"Exit");
        // A late computation and a second error change nothing.
        Answer(EVT_CAL_COMPUTED);
        Answer(EVT_BOARD_COMM_ERROR, 0);
        EXPECT_EQ(CalStepIndex, 9);
        EXPECT_EQ(Message(), u"Board communication error!");
        Press(WID_CAL_PROC_CANCEL);
        EXPECT_EQ(Commands(), std::vector<std::uint32_t>{CAL_CMD_LEAVE});
        Events();
    }
}

// The pages against their reference images; every key a page shows is a touch area of it.
TEST_F(TdlCal, PagesMatchTheirReferences) {
    // The gas unit's name is a run-time text that the TDL settings publish.
    GUI_CopyText16(GUI_GetDynamicText(0xFFE4), GUI_DYNAMIC_TEXT_UNITS, u"%V O2");
    // Fixed values are set before opening so the images are reproducible. Stability 255 gives the
    // measure page a 5.00% row and an enabled Next.
    Put(CtxF(6), 0, 21.0f);
    Put(CtxF(4), 0, 20.0f);
    Put(CtxB(0x0F), 0, std::uint8_t{255});
    ASSERT_NE(Start(0, kPercentGas1), nullptr);
    ExpectPage("tdl_cal_prompt", {WID_CAL_PROC_CANCEL, WID_CAL_PROC_NEXT});
    ToMeasure();
    ExpectPage("tdl_cal_measure",
               {WID_CAL_PROC_CANCEL, WID_CAL_PROC_BACK, WID_CAL_PROC_NEXT, WID_CAL_PROC_REFERENCE});
    Press(WID_CAL_PROC_NEXT);
    Answer(EVT_CAL_COMPUTED);
    ExpectPage("tdl_cal_result", {WID_CAL_PROC_ADJUST, WID_CAL_PROC_CALIBRATE, WID_CAL_PROC_CANCEL,
                                  WID_CAL_PROC_BACK});

    GUI_InitializePools();
    CAL_State_Reset_i();
    ASSERT_NE(Start(2, kPercentGas1), nullptr);
    // The capture page gets its live value through the same self-addressed event the ticks
    // produce.
    Answer(EVT_CAL_MEASURE_REQUESTED);  // the live value the ticks keep up to date
    GUI_DrawScreen(&screen_->header);
    bool capture = false;
    // The capture key is confirmed by its touch id among the drawn touch areas, rather than
    // through ExpectPage's widget list.
    for (std::uint32_t k = 0; k < GUI_TouchAreaCount(); ++k) {
        capture = capture || GUI_TouchAreas()[k].touch_id == 81;
    }
    EXPECT_TRUE(capture);
    test_support::ExpectFrame("tdl_cal_capture");
}

}  // namespace
