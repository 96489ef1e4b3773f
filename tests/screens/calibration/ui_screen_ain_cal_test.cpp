// The analog input calibration (0xA02D, 0xA02E): the input choice, a whole calibration against
// the electrical calibration engine (class 2) down to the stored calibration record, the timers,
// the formats and the reference images.
#include <gtest/gtest.h>

#include "app_ain.h"
#include "app_confdata.h"
#include "app_settings_output.h"
#include "elec_cal_context.h"
#include "gui_widget.h"
#include "mea_units_test_support.h"
#include "ui_db_variables.h"
#include "ui_screen_ain_cal.h"
#include "ui_screen_cal_procedure.h"
#include "wizard_screen_test_support.h"

namespace {

using wizard_test::Command;
using wizard_test::CommandList;

class AinCal : public wizard_test::WizardFixture {
  protected:
    void SetUp() override {
        WizardFixture::SetUp();
        UI_ScreenAinCal_Reset_i();
        ELEC_CAL_ResetGlobals_i();
        *APP_AIN_GetCalibration(0) = APP_AIN_FACTORY_CAL;
    }
    void TearDown() override {
        ELEC_CAL_ResetGlobals_i();
        UI_ScreenAinCal_Reset_i();
        *APP_AIN_GetCalibration(0) = AinCalRecord{};
        APP_AIN_SetInputCurrent(0.0f);
        WizardFixture::TearDown();
    }
    // The choice screen, then "#1" (or "#2") pressed and the step screen opened as the UI step
    // opens it.
    void Open(std::uint32_t input_key = WID_AIN_CAL_INPUT1) {
        ASSERT_NE(OpenScreen(SCREEN_AIN_CAL, 0), nullptr);
        choice_ = screen_;
        Press(input_key);
        const std::vector<AppEvent> events = Events();
        ASSERT_EQ(events.size(), 1u);
        EXPECT_EQ(events[0].code, EVT_OPEN_SCREEN);
        EXPECT_EQ(events[0].argument1, SCREEN_AIN_CAL_STEP);
        ASSERT_NE(OpenScreen(SCREEN_AIN_CAL_STEP, events[0].argument3), nullptr);
    }
    static std::uint8_t Page() { return AinCalContextRecord.page; }
    static std::uint8_t State() { return AinCalContextRecord.state; }
    static Command C(std::uint32_t code, std::uint32_t input = 0) { return {code, input, 2}; }
    void TypeReference(const char16_t* text) {
        MenuItemWidget* field = Item(WID_WIZ_REFERENCE);
        ASSERT_NE(field, nullptr);
        GUI_CopyText16(field->text, ITEM_TEXT_UNITS, text);
        const AppEvent set{EVT_SET_VALUE, WID_WIZ_REFERENCE, 0, 0};
        field->header.handler(&field->header, &set);
    }
    // Commands to the engine as the main loop hands them over, its answers to the screen, until
    // both are quiet.
    void RunEngine() {
        for (int pass = 0; pass < 20; ++pass) {
            AppEvent command{};
            bool any = false;
            while (APP_QUEUE_Take(&CalCommandQueue, &command) == 1) {
                EXPECT_EQ(command.argument3, CAL_CLASS_METER_ELECTRICAL);
                ELEC_CAL_Handle(&command);
                any = true;
            }
            const std::vector<AppEvent> events = Events();
            for (const AppEvent& event : events) {
                screen_->header.handler(&screen_->header, &event);
            }
            if (!any && events.empty()) {
                return;
            }
        }
        ADD_FAILURE() << "the engine and the screen did not settle";
    }
    // One second of soft timers and the main loop's run of the engine's step timer (id 47).
    void OneSecond() {
        RunMs(1000);
        APP_TIMER_RunExpired(47, 47);
    }
    static float Param(std::uint16_t id) {
        float value = 0.0f;
        EXPECT_EQ(APP_CONFDATA_GetParam(id, APP_CONFDATA_ELEMENT_SINGLE, &value, sizeof value), 1);
        return value;
    }
    // From page 0 to the results of 4.1 mA (reference 4) and 19.9 mA (reference 20).
    void CalibrateAgainstEngine() {
        RunEngine();
        ASSERT_EQ(Page(), AIN_CAL_PAGE_PROMPT1);
        Key(WID_WIZ_NEXT);
        RunEngine();
        ASSERT_EQ(Page(), AIN_CAL_PAGE_POINT1);
        APP_AIN_SetInputCurrent(4.1f);
        TypeReference(u"4");
        Answer(EVT_TICK);
        RunEngine();
        EXPECT_EQ(LabelText(WID_WIZ_E82), u"4.10");
        EXPECT_EQ(Text(WID_WIZ_REFERENCE), u"4.00");
        Key(WID_WIZ_NEXT);
        RunEngine();
        ASSERT_EQ(Page(), AIN_CAL_PAGE_PROMPT2);
        Key(WID_WIZ_NEXT);
        RunEngine();
        ASSERT_EQ(Page(), AIN_CAL_PAGE_POINT2);
        APP_AIN_SetInputCurrent(19.9f);
        TypeReference(u"20");
        Answer(EVT_TICK);
        RunEngine();
        EXPECT_EQ(LabelText(WID_WIZ_E82), u"19.90");
        Key(WID_WIZ_NEXT);
        RunEngine();
        ASSERT_EQ(Page(), AIN_CAL_PAGE_RESULT);
    }

    ScreenWidget* choice_ = nullptr;
};

// The choice screen offers "#2" only with a second current input: the boards have at most one
// (APP_CHANNEL_CURRENT_INPUT_MAX), so "#2" is never listed; its action addresses input 1.
TEST_F(AinCal, ChoiceOffersTheInputsOfTheTopology) {
    for (std::uint8_t inputs : {0, 1}) {
        SCOPED_TRACE(static_cast<int>(inputs));
        BoardTopology topology = mea_test::TwoChannels();
        topology.counts.CurrentInputCount = inputs;
        topology.variants_without_current_input = 0;
        ASSERT_EQ(APP_CHANNEL_SetupTopology(&topology, 0), 1);
        ASSERT_NE(OpenScreen(SCREEN_AIN_CAL, 0), nullptr);
        EXPECT_EQ(screen_->layout, 82u);
        EXPECT_EQ(Text(WID_AIN_CAL_INPUT1), u"#1");
        EXPECT_EQ(LabelText(WID_AIN_CAL_LABEL), u"Analog Inputs");
        EXPECT_EQ(Item(WID_AIN_CAL_INPUT2), nullptr);
    }
    ExpectPage("ain_cal_choice", {WID_AIN_CAL_INPUT1, WID_BACK_KEY});
    MenuItemWidget input2{};
    input2.value = AIN_CAL_ITEM_INPUT2;
    UI_ScreenAinCal_OnItem(&input2);
    EXPECT_EQ(Sent(), CommandList{C(CAL_CMD_PREPARECAL, 1)});
    EXPECT_EQ(Read<std::uint8_t>(DD_CAL_METHOD, 0), 7);
    EXPECT_EQ(Read<std::uint8_t>(DD_CAL_KIND, 0), 1);
    EXPECT_EQ(AinCalContextRecord.input, 1);
    const std::vector<AppEvent> events = Events();
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0].argument1, SCREEN_AIN_CAL_STEP);
}

// A whole calibration of input 0 with the engine: results, save, the record stored where the
// start-up loads it; a failed commit shows the failure page.
TEST_F(AinCal, CalibratesInputAgainstTheEngine) {
    Open();
    EXPECT_EQ(Title(), u"Analog Input1");
    EXPECT_EQ(Message(), u"Connect 4mA source to Analog Input terminals and then press \"Next\".");
    CalibrateAgainstEngine();
    // Worked by hand: slope 16 / 15.8, offset 4 - 4.1 x 16 / 15.8.
    EXPECT_EQ(LabelText(WID_WIZ_E77), u"1.0127");
    EXPECT_EQ(LabelText(WID_WIZ_E80), u"-0.1519");

    Press(WID_WIZ_SAVE);
    EXPECT_EQ(State(), 4);
    RunEngine();
    APP_CONFDATA_SetCommitState_i(APP_CONFDATA_STATUS_FINISHED, 1);
    APP_CONFDATA_SetSettingsDirty(0);  // what the commit of the store task leaves
    OneSecond();
    RunEngine();
    EXPECT_EQ(Page(), AIN_CAL_PAGE_SAVED);
    EXPECT_EQ(Message(), u"Calibration Saved Successfully!");
    EXPECT_NEAR(Param(22), 1.0126582f, 1e-6f);
    EXPECT_NEAR(Param(23), -0.1518987f, 1e-6f);
    EXPECT_EQ(Param(24), 4.0f);
    EXPECT_EQ(Param(25), 20.0f);
    *APP_AIN_GetCalibration(0) = AinCalRecord{};
    ASSERT_EQ(APP_SETTINGS_LoadAinCal(), 1);
    EXPECT_NEAR(APP_AIN_GetCalibration(0)->gain, 1.0126582f, 1e-6f);
    Press(WID_WIZ_EXIT);  // "Done"
    EXPECT_EQ(UiEvents(), (CommandList{{EVT_BACK, 1, 3}}));
    EXPECT_TRUE(Sent().empty());

    *APP_AIN_GetCalibration(0) = APP_AIN_FACTORY_CAL;
    ELEC_CAL_ResetGlobals_i();
    Open();
    CalibrateAgainstEngine();
    Press(WID_WIZ_SAVE);
    RunEngine();
    APP_CONFDATA_SetCommitState_i(APP_CONFDATA_STATUS_FINISHED, 0);
    OneSecond();
    RunEngine();
    EXPECT_EQ(Page(), AIN_CAL_PAGE_SAVE_FAILED);
    EXPECT_EQ(Message(), u"Calibration Failed.  Unable to save.");
    APP_CONFDATA_SetCommitState_i(APP_CONFDATA_STATUS_FINISHED, 1);
}

// The wait page only after 300 ms without an answer; the 60-s time-out leaves the engine and a
// late answer is still handled; Back and Cancel.
TEST_F(AinCal, WaitsTimeOutsAndBack) {
    Open();
    Sent();
    Key(WID_WIZ_NEXT);
    EXPECT_EQ(Sent(), CommandList{C(CAL_CMD_START)});
    RunMs(250);
    Answer(EVT_CAL_STARTED);
    EXPECT_EQ(Page(), AIN_CAL_PAGE_POINT1);
    RunMs(1000);
    EXPECT_EQ(Page(), AIN_CAL_PAGE_POINT1) << "answered within 300 ms";

    // Ticks measure in states 1 and 3, also while a record is pending; not drawn on page 8.
    Key(WID_WIZ_NEXT);
    EXPECT_EQ(Sent(), CommandList{C(CAL_CMD_RECORDPOINT)});
    RunMs(310);
    EXPECT_EQ(Page(), AIN_CAL_PAGE_WAIT);
    EXPECT_EQ(Message(), u"Please wait...");
    Answer(EVT_TICK);
    EXPECT_EQ(Sent(), CommandList{C(CAL_CMD_CALMEA)});
    Deliver();
    EXPECT_EQ(Page(), AIN_CAL_PAGE_WAIT);
    Answer(EVT_CAL_POINT_RECORDED);
    EXPECT_EQ(Page(), AIN_CAL_PAGE_PROMPT2);

    // Back on page 2 restarts point 1.
    Key(WID_WIZ_BACK);
    EXPECT_EQ(Sent(), CommandList{C(CAL_CMD_START)});
    Answer(EVT_CAL_STARTED);
    EXPECT_EQ(Page(), AIN_CAL_PAGE_POINT1);
    Key(WID_WIZ_BACK);
    EXPECT_EQ(Page(), AIN_CAL_PAGE_PROMPT1) << "Back on a measuring page";
    EXPECT_TRUE(Sent().empty());

    // To the results, Back there restarts point 2.
    Key(WID_WIZ_NEXT);
    Answer(EVT_CAL_STARTED);
    Key(WID_WIZ_NEXT);
    Answer(EVT_CAL_POINT_RECORDED);
    Key(WID_WIZ_NEXT);
    Answer(EVT_CAL_STARTED);
    Key(WID_WIZ_NEXT);
    Answer(EVT_CAL_COMPUTED);
    ASSERT_EQ(Page(), AIN_CAL_PAGE_RESULT);
    Sent();
    Key(WID_WIZ_BACK);
    EXPECT_EQ(Sent(), CommandList{C(CAL_CMD_START + 1)});
    EXPECT_EQ(State(), 2);
    Answer(EVT_CAL_STARTED);
    Key(WID_WIZ_NEXT);
    Answer(EVT_CAL_COMPUTED);
    Sent();

    // SaveCal unanswered for 60 s: CAL_CMD_LEAVE and page 5; the late answer of state 4 counts.
    Press(WID_WIZ_SAVE);
    EXPECT_EQ(Sent(), CommandList{C(CAL_CMD_SAVECAL)});
    RunMs(59000);
    EXPECT_EQ(Page(), AIN_CAL_PAGE_WAIT);
    RunMs(1000);
    EXPECT_EQ(Sent(), CommandList{C(CAL_CMD_LEAVE)});
    EXPECT_EQ(Page(), AIN_CAL_PAGE_NOT_PERFORMED);
    EXPECT_EQ(Message(), u"Calibration was not performed!");
    EXPECT_EQ(State(), 4);
    Answer(EVT_CAL_SAVED);
    EXPECT_EQ(Page(), AIN_CAL_PAGE_SAVED);

    // Cancel leaves the engine and stops the timers.
    Open();
    Sent();
    Key(WID_WIZ_NEXT);
    Sent();
    Press(WID_WIZ_EXIT);
    EXPECT_EQ(UiEvents(), (CommandList{{EVT_BACK, 1, 3}}));
    EXPECT_EQ(Sent(), CommandList{C(CAL_CMD_LEAVE)});
    EXPECT_FALSE(StepTimeoutArmed());
    EXPECT_EQ(State(), 0);
}

// Live values and results by their rules; a board error is not the wizard's.
TEST_F(AinCal, ValueFormats) {
    Open();
    Answer(EVT_CAL_STARTED);
    struct Live {
        float value;
        std::uint8_t status;
        const char16_t* text;
    };
    constexpr Live kLive[] = {
        {4.1f, 0, u"4.10"},      {-0.004f, 0, u"0.00"}, {99999.5f, 0, u"*****"},
        {-9999.5f, 0, u"_____"}, {12.0f, 2, u"_____"},  {12.0f, 3, u"-----"},
    };
    for (const Live& c : kLive) {
        SCOPED_TRACE(c.value);
        Put(DD_CAL_LIVE_VALUE, 0, c.value);
        Put(DD_CAL_VALUE_STATUS, 0, c.status);
        Answer(EVT_CAL_MEASURE_REQUESTED);
        EXPECT_EQ(LabelText(WID_WIZ_E82), c.text);
    }
    EXPECT_EQ(LabelText(WID_WIZ_E78), u"mA");
    Press(WID_WIZ_REFERENCE);
    Events();
    EXPECT_EQ(CalPointKeyboardRequest.unit, UNIT_CODE_MILLIAMPERE);
    EXPECT_EQ(CalPointKeyboardRequest.maximum, 22.0);
    EXPECT_EQ(CalPointKeyboardRequest.minimum, 0.0);

    struct Result {
        float slope;
        float offset;
        const char16_t* slope_text;
        const char16_t* offset_text;
    };
    // Worked by hand: 4 decimals less one per power of ten reached, the slope one fewer when
    // negative.
    constexpr Result kResults[] = {
        {-12.5f, -12.5f, u"-12.50", u"-12.500"},
        {1.0127f, -0.1519f, u"1.0127", u"-0.1519"},
        {99999.5f, -9999.5f, u"*****", u"_____"},
        {-0.5f, 12345.0f, u"-0.500", u"12345"},
    };
    for (const Result& c : kResults) {
        SCOPED_TRACE(c.slope);
        Put(DD_CAL_RESULT_1, 0, c.slope);
        Put(DD_CAL_RESULT_2, 0, c.offset);
        UI_ScreenAinCal_ShowPage(AIN_CAL_PAGE_RESULT);
        EXPECT_EQ(LabelText(WID_WIZ_E77), c.slope_text);
        EXPECT_EQ(LabelText(WID_WIZ_E80), c.offset_text);
    }
    Answer(EVT_BOARD_COMM_ERROR, 0);
    EXPECT_EQ(Page(), AIN_CAL_PAGE_RESULT);
}

TEST_F(AinCal, PagesMatchTheirReferences) {
    // A calibration procedure closed on its capture page leaves the message box layout's capture
    // key shown; the pages here are built on that layout and must not show it.
    UiVar_cal_proc_capture_key = 1;
    Open();
    ExpectPage("ain_cal_prompt1", {WID_WIZ_EXIT, WID_WIZ_NEXT});
    Put(DD_CAL_REFERENCE, 0, 4.0f);
    Put(DD_CAL_LIVE_VALUE, 0, 4.1f);
    UI_ScreenAinCal_ShowPage(AIN_CAL_PAGE_POINT1);
    ExpectPage("ain_cal_point1", {WID_WIZ_EXIT, WID_WIZ_BACK, WID_WIZ_NEXT, WID_WIZ_REFERENCE});
    Put(DD_CAL_RESULT_1, 0, 1.0127f);
    Put(DD_CAL_RESULT_2, 0, -0.1519f);
    UI_ScreenAinCal_ShowPage(AIN_CAL_PAGE_RESULT);
    ExpectPage("ain_cal_result", {WID_WIZ_EXIT, WID_WIZ_SAVE, WID_WIZ_BACK});
}

}  // namespace
