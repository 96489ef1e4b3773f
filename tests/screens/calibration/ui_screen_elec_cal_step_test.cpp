// The electronics calibration step screen driven as the engine would drive it: the test reads the
// class-1 commands the screen posts into CalCommandQueue, answers with the engine's events, runs
// the virtual soft-timer tick and hands the screen what the UI step makes of expired timers and
// the UI events the screen put for itself.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app_filter.h"
#include "app_hold.h"
#include "app_timer.h"
#include "cal_answer_wait.h"
#include "cal_screen_test_support.h"
#include "elec_cal_context.h"
#include "elec_cal_state.h"
#include "gui_icon.h"
#include "gui_touch.h"
#include "screen_test.h"
#include "sensor_job.h"
#include "ui_db_variables.h"
#include "ui_key_links.h"
#include "ui_screen_cal_procedure.h"
#include "ui_screen_elec_cal_step.h"
#include "vt_timer.h"

namespace {

using cal_screen_test::DrivenScreenFixture;

constexpr std::uint32_t kStart1 = CAL_CMD_START;
constexpr std::uint32_t kStart2 = CAL_CMD_START + 1;
constexpr std::uint32_t kStart3 = CAL_CMD_START + 2;
constexpr std::uint8_t kOhm = 32;

const DataItemId kRangeItem = APP_DATA_ItemId(DD_BLOCK_CALCONTEXT, DD_TYPE_BYTE, 0x0A);
const DataItemId kMethodItem = APP_DATA_ItemId(DD_BLOCK_CALCONTEXT, DD_TYPE_BYTE, 0x03);
const DataItemId kStatusItem = APP_DATA_ItemId(DD_BLOCK_CALCONTEXT, DD_TYPE_BYTE, 0x08);
const DataItemId kSwitchItem = APP_DATA_ItemId(DD_BLOCK_SENSOR, DD_TYPE_BYTE, 0x2F);

DataItemId ContextFloat(std::uint16_t n) {
    return APP_DATA_ItemId(DD_BLOCK_CALCONTEXT, DD_TYPE_FLOAT, n);
}

class ElecCalStep : public DrivenScreenFixture {
  protected:
    void SetUp() override {
        DrivenScreenFixture::SetUp();
        ElecCal_State_Reset_i();
        UI_ScreensCalibration_Register();
    }
    void TearDown() override {
        ElecCal_State_Reset_i();
        DrivenScreenFixture::TearDown();
    }

    // Opens 0xA032 as the channel screen leaves it: both channels eligible, the chosen one with
    // the sensor type, its calibrate key pressed (CalChannel, ElecCalRunning), unit Ω.
    ScreenWidget* Start(std::uint8_t type, std::uint8_t channel = 0) {
        Channel(channel, type, 1, CHANNEL_STATE_RUNNING);
        ElecCalContext& context = ElecCalContextRecord;
        context.channels[0] = 0;
        context.channels[1] = 1;
        context.channelCount = 2;
        context.channelIndex = channel;
        CalChannel = channel;
        ElecCalRunning[channel] = 1;
        Put(APP_DATA_ItemId(DD_BLOCK_CALCONTEXT, DD_TYPE_BYTE, 0x06), 0, kOhm);
        Put(kSwitchItem, channel, std::uint8_t{1});
        return OpenScreen(SCREEN_ELEC_CAL_STEP);
    }

    // Every waiting command, taken; each must be a class-1 request for the context channel.
    std::vector<std::uint32_t> Sent() const {
        std::vector<std::uint32_t> codes;
        AppEvent event{};
        while (APP_QUEUE_Take(&CalCommandQueue, &event) == 1) {
            EXPECT_EQ(event.argument1, ElecCal_ContextChannel(ElecCalContextRecord));
            EXPECT_EQ(event.argument2, 0u);
            EXPECT_EQ(event.argument3, 1u);
            codes.push_back(event.code);
        }
        return codes;
    }
    using Codes = std::vector<std::uint32_t>;

    static bool Waiting() {
        return APP_TIMER_IsUsed(CAL_WAIT_BOX_SLOT) != 0 &&
               APP_TIMER_IsUsed(CAL_WAIT_LIMIT_SLOT) != 0;
    }

    std::uint8_t PageKind() const { return ElecCalContextRecord.pageKind; }
    std::uint8_t State() const { return ElecCalContextRecord.state; }
    std::u16string Message() const { return LabelText(WID_ELEC_CAL_MESSAGE); }
    std::u16string Title() const { return LabelText(WID_ELEC_CAL_TITLE); }
    static std::uint8_t RangeItem() { return Read<std::uint8_t>(kRangeItem, 0); }
    std::size_t Jobs() const { return WaitingJobs().size(); }

    // From the start page (range already chosen) to point 1.
    void ToPoint1() {
        Key(WID_ELEC_CAL_NEXT);
        ASSERT_EQ(Sent(), Codes{kStart1});
        Answer(EVT_CAL_STARTED);
        ASSERT_EQ(PageKind(), ELEC_CAL_PAGE_POINT1);
    }
    // Next on a point page, the engine recording it and starting the next point.
    void RecordAndStartNext(std::uint32_t next_start, std::uint8_t next_page) {
        Key(WID_ELEC_CAL_NEXT);
        ASSERT_EQ(Sent(), Codes{CAL_CMD_RECORDPOINT});
        Answer(EVT_CAL_POINT_RECORDED);
        ASSERT_EQ(Sent(), Codes{next_start});
        Answer(EVT_CAL_STARTED);
        ASSERT_EQ(PageKind(), next_page);
    }
};

// The start page, and the range keys cycling through the three ranges.
TEST_F(ElecCalStep, StartPageAndRangeKeys) {
    ASSERT_NE(Start(5), nullptr);
    EXPECT_EQ(screen_->header.id, SCREEN_ELEC_CAL_STEP);
    EXPECT_EQ(screen_->layout, PAGE_ELEC_CAL_START);
    EXPECT_EQ(ElecCalContextRecord.stepScreen, screen_);
    EXPECT_EQ(screen_->full_screen, 0);
    EXPECT_EQ(PageKind(), ELEC_CAL_PAGE_START);
    EXPECT_EQ(LabelText(WID_ELEC_CAL_E76), u"Resistance1");
    EXPECT_EQ(Title(), u"Ch1 Cal -- Resistance1");
    EXPECT_EQ(Message(), u"Press \"Next\" to start calibration.");
    EXPECT_EQ(Text(WID_ELEC_CAL_EXIT), u"Exit");
    EXPECT_EQ(Text(WID_ELEC_CAL_NEXT), u"Next");
    EXPECT_EQ(StatusIconSlots[0].state, ICON_SHOWN);
    EXPECT_TRUE(Held());
    EXPECT_TRUE(Sent().empty());

    struct Case {
        std::uint32_t key;
        const char16_t* name;
        std::uint8_t range;
    };
    constexpr Case kCases[] = {
        {WID_ELEC_CAL_RANGE_UP, u"Resistance2", 1},   {WID_ELEC_CAL_RANGE_UP, u"Resistance3", 2},
        {WID_ELEC_CAL_RANGE_UP, u"Resistance1", 0},   {WID_ELEC_CAL_RANGE_DOWN, u"Resistance3", 2},
        {WID_ELEC_CAL_RANGE_DOWN, u"Resistance2", 1},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(std::string(c.name, c.name + 11));
        Press(c.key);
        EXPECT_EQ(ElecCalContextRecord.range, c.range);
        EXPECT_EQ(LabelText(WID_ELEC_CAL_E76), c.name);
        EXPECT_EQ(Title(), std::u16string(u"Ch1 Cal -- ") + c.name);
        EXPECT_EQ(RangeItem(), c.range);
        EXPECT_EQ(Sent(), Codes{CAL_CMD_PREPARECAL});
        EXPECT_EQ(PageKind(), ELEC_CAL_PAGE_START);
    }
    // The second channel's commands name channel 1 (checked by Sent) and its title "Ch2".
    GUI_InitializePools();
    ASSERT_NE(Start(6, 1), nullptr);
    EXPECT_EQ(Title(), u"Ch2 Cal -- Resistance1");
    Press(WID_ELEC_CAL_RANGE_UP);
    EXPECT_EQ(Sent(), Codes{CAL_CMD_PREPARECAL});
}

// "Resistance3" is the two-point calibration: from Next on the start page to the saved page.
TEST_F(ElecCalStep, Resistance3RunsTwoPointsToTheSavedPage) {
    ASSERT_NE(Start(5), nullptr);
    Press(WID_ELEC_CAL_RANGE_DOWN);
    ASSERT_EQ(Sent(), Codes{CAL_CMD_PREPARECAL});
    const std::size_t jobs = Jobs();

    Key(WID_ELEC_CAL_NEXT);
    EXPECT_EQ(RangeItem(), 2);
    EXPECT_EQ(SensorB(0x2F), 0);
    EXPECT_GT(Jobs(), jobs);  // the update job that sends the switch
    EXPECT_EQ(Read<std::uint8_t>(kMethodItem, 0), 1);
    EXPECT_EQ(Sent(), Codes{kStart1});
    EXPECT_TRUE(Waiting());
    EXPECT_EQ(State(), ELEC_CAL_STATE_IDLE);

    Answer(EVT_CAL_STARTED);
    EXPECT_EQ(PageKind(), ELEC_CAL_PAGE_POINT1);
    EXPECT_EQ(screen_->layout, PAGE_ELEC_CAL_POINT);
    EXPECT_EQ(State(), ELEC_CAL_STATE_POINT1);
    EXPECT_FALSE(Waiting());
    EXPECT_EQ(LabelText(WID_ELEC_CAL_E76), u"R1");
    EXPECT_EQ(Text(WID_ELEC_CAL_EXIT), u"Cancel");
    EXPECT_EQ(Text(WID_ELEC_CAL_BACK), u"Back");
    EXPECT_EQ(Title(), u"Ch1 Cal -- Resistance3");

    // Each UI tick asks for a measurement and puts its refresh.
    for (int k = 0; k < 2; ++k) {
        Answer(EVT_TICK);
        EXPECT_EQ(Sent(), Codes{CAL_CMD_CALMEA});
        const std::vector<AppEvent> events = Events();
        ASSERT_EQ(events.size(), 1u);
        EXPECT_EQ(events[0].code, EVT_CAL_MEASURE_REQUESTED);
    }

    RecordAndStartNext(kStart2, ELEC_CAL_PAGE_POINT2);
    EXPECT_EQ(LabelText(WID_ELEC_CAL_E76), u"R2");
    EXPECT_EQ(State(), ELEC_CAL_STATE_POINT2);

    Put(ContextFloat(0x00), 0, 1.02345f);
    Put(ContextFloat(0x02), 0, -12.5f);
    Key(WID_ELEC_CAL_NEXT);
    EXPECT_EQ(Sent(), Codes{CAL_CMD_DOCAL});
    EXPECT_TRUE(Waiting());
    Answer(EVT_CAL_COMPUTED);
    EXPECT_EQ(PageKind(), ELEC_CAL_PAGE_RESULT_2POINT);
    EXPECT_EQ(screen_->layout, PAGE_ELEC_CAL_RESULT);
    EXPECT_EQ(State(), ELEC_CAL_STATE_RESULT);
    EXPECT_EQ(LabelText(WID_ELEC_CAL_E76), u"Slope");
    EXPECT_EQ(LabelText(WID_ELEC_CAL_E79), u"Offset");
    EXPECT_EQ(LabelText(WID_ELEC_CAL_E77), u"1.0235");  // 4 decimals within width 6
    EXPECT_EQ(LabelText(WID_ELEC_CAL_E80), u"-12.500");
    EXPECT_FALSE(LabelShown(WID_ELEC_CAL_E83));
    EXPECT_EQ(Text(WID_ELEC_CAL_SAVE), u"SaveCal");

    Press(WID_ELEC_CAL_SAVE);
    EXPECT_EQ(Sent(), Codes{CAL_CMD_SAVECAL});
    EXPECT_EQ(UiBusyFlag, 1);
    EXPECT_TRUE(Waiting());
    Answer(EVT_CAL_SAVED);
    EXPECT_EQ(PageKind(), ELEC_CAL_PAGE_SAVED);
    EXPECT_EQ(Message(), u"Calibration Saved Successfully!");
    EXPECT_EQ(Text(WID_ELEC_CAL_EXIT), u"Done");
    EXPECT_EQ(ElecCalContextRecord.range, 2);  // the last range stays
    EXPECT_EQ(UiBusyFlag, 0);
    EXPECT_EQ(State(), ELEC_CAL_STATE_IDLE);
    EXPECT_FALSE(Waiting());

    Put(kSwitchItem, 0, std::uint8_t{1});
    Press(WID_ELEC_CAL_EXIT);
    EXPECT_EQ(PageKind(), ELEC_CAL_PAGE_START);
    EXPECT_EQ(LabelText(WID_ELEC_CAL_E76), u"Resistance3");
    EXPECT_EQ(RangeItem(), 3);
    EXPECT_EQ(SensorB(0x2F), 0);
    EXPECT_TRUE(Sent().empty());
}

// "Resistance1" takes three points and shows Slope2 in n beside Slope1 and Offset; the save moves
// on to "Resistance2". A TOC sensor (type 4) keeps its switch.
TEST_F(ElecCalStep, Resistance1RunsThreePointsAndMovesOnToResistance2) {
    ASSERT_NE(Start(4), nullptr);
    ToPoint1();
    EXPECT_EQ(Read<std::uint8_t>(kMethodItem, 0), 4);
    EXPECT_EQ(SensorB(0x2F), 1);  // TOC: never written
    RecordAndStartNext(kStart2, ELEC_CAL_PAGE_POINT2);
    RecordAndStartNext(kStart3, ELEC_CAL_PAGE_POINT3);
    EXPECT_EQ(LabelText(WID_ELEC_CAL_E76), u"R3");
    EXPECT_EQ(State(), ELEC_CAL_STATE_POINT3);

    Put(ContextFloat(0x00), 0, 1.5f);
    Put(ContextFloat(0x01), 0, 2.5e-9f);
    Put(ContextFloat(0x02), 0, 99999.5f);
    Key(WID_ELEC_CAL_NEXT);
    EXPECT_EQ(Sent(), Codes{CAL_CMD_DOCAL});
    Answer(EVT_CAL_COMPUTED);
    EXPECT_EQ(PageKind(), ELEC_CAL_PAGE_RESULT_3POINT);
    EXPECT_EQ(LabelText(WID_ELEC_CAL_E76), u"Slope2");
    EXPECT_EQ(LabelText(WID_ELEC_CAL_E77), u"2.5000");
    EXPECT_EQ(LabelText(WID_ELEC_CAL_E78), u"n");
    EXPECT_EQ(LabelText(WID_ELEC_CAL_E79), u"Slope1");
    EXPECT_EQ(LabelText(WID_ELEC_CAL_E80), u"1.5000");
    EXPECT_EQ(LabelText(WID_ELEC_CAL_E82), u"Offset");
    EXPECT_EQ(LabelText(WID_ELEC_CAL_E83), u"*****");

    Press(WID_ELEC_CAL_SAVE);
    EXPECT_EQ(Sent(), Codes{CAL_CMD_SAVECAL});
    Answer(EVT_CAL_SAVED);
    Press(WID_ELEC_CAL_EXIT);
    EXPECT_EQ(LabelText(WID_ELEC_CAL_E76), u"Resistance2");
    EXPECT_EQ(SensorB(0x2F), 1);
}

// Back re-posts the start of the previous point; answers the screen did not ask for change no
// page; a failed point leaves the calibration.
TEST_F(ElecCalStep, AnswersOutOfTurnAndBackKeys) {
    ASSERT_NE(Start(5), nullptr);
    ToPoint1();
    // A started answer in state 1 without a request of the screen only marks it answered.
    Answer(EVT_CAL_STARTED);
    EXPECT_EQ(PageKind(), ELEC_CAL_PAGE_POINT1);
    EXPECT_EQ(State(), ELEC_CAL_STATE_POINT1);
    EXPECT_EQ(ElecCalContextRecord.startAnswered, 1);

    RecordAndStartNext(kStart2, ELEC_CAL_PAGE_POINT2);
    Key(WID_ELEC_CAL_BACK);
    EXPECT_EQ(Sent(), Codes{kStart1});
    EXPECT_EQ(State(), ELEC_CAL_STATE_IDLE);
    EXPECT_EQ(PageKind(), ELEC_CAL_PAGE_POINT2);
    Answer(EVT_CAL_STARTED);
    EXPECT_EQ(PageKind(), ELEC_CAL_PAGE_POINT1);

    // Back on point 1 returns to the start page without a command.
    Key(WID_ELEC_CAL_BACK);
    EXPECT_EQ(PageKind(), ELEC_CAL_PAGE_START);
    EXPECT_EQ(RangeItem(), 3);
    EXPECT_TRUE(Sent().empty());

    // A failed first start changes nothing; the 20-s wait abandons it.
    Key(WID_ELEC_CAL_NEXT);
    EXPECT_EQ(Sent(), Codes{kStart1});
    Answer(EVT_CAL_START_FAILED);
    EXPECT_EQ(PageKind(), ELEC_CAL_PAGE_START);
    EXPECT_TRUE(Waiting());

    Answer(EVT_CAL_STARTED);
    Key(WID_ELEC_CAL_NEXT);
    EXPECT_EQ(Sent(), Codes{CAL_CMD_RECORDPOINT});
    Answer(EVT_CAL_POINT_FAILED);
    EXPECT_EQ(Sent(), Codes{CAL_CMD_LEAVE});
    EXPECT_EQ(PageKind(), ELEC_CAL_PAGE_FAILED);
    EXPECT_EQ(Message(), u"Cal failed-beyond limits.");
    EXPECT_EQ(Text(WID_ELEC_CAL_EXIT), u"Exit");
    EXPECT_FALSE(Waiting());
    // Exit off the start page only returns to it.
    Press(WID_ELEC_CAL_EXIT);
    EXPECT_EQ(PageKind(), ELEC_CAL_PAGE_START);
    EXPECT_TRUE(Events().empty());

    // Cancel on a point page leaves the calibration.
    ToPoint1();
    Press(WID_ELEC_CAL_EXIT);
    EXPECT_EQ(Sent(), Codes{CAL_CMD_LEAVE});
    EXPECT_EQ(PageKind(), ELEC_CAL_PAGE_START);
    EXPECT_EQ(State(), ELEC_CAL_STATE_IDLE);

    // An event with no row goes to the toolkit; a state outside the table runs nothing.
    Answer(EVT_REFRESH);
    EXPECT_EQ(ElecCalContextRecord.eventRow, ELEC_CAL_NO_ROW);
    ElecCalContextRecord.state = 7;
    EXPECT_EQ(Answer(EVT_WIZARD_NEXT), 1u);
    EXPECT_TRUE(Sent().empty());
}

// The answer wait: "Please wait..." only after 200 ms, the abandon after 20 s; save and board
// failures.
TEST_F(ElecCalStep, WaitsAndFailures) {
    ASSERT_NE(Start(5), nullptr);
    Key(WID_ELEC_CAL_NEXT);
    Sent();
    RunMs(150);
    Answer(EVT_CAL_STARTED);
    EXPECT_EQ(PageKind(), ELEC_CAL_PAGE_POINT1);
    RunMs(1000);
    EXPECT_EQ(PageKind(), ELEC_CAL_PAGE_POINT1);

    Key(WID_ELEC_CAL_NEXT);
    EXPECT_EQ(Sent(), Codes{CAL_CMD_RECORDPOINT});
    RunMs(250);
    EXPECT_EQ(PageKind(), ELEC_CAL_PAGE_WAIT);
    EXPECT_EQ(Message(), u"Please wait...");
    EXPECT_EQ(Item(WID_ELEC_CAL_EXIT), nullptr);
    Answer(EVT_CAL_POINT_RECORDED);
    EXPECT_EQ(Sent(), Codes{kStart2});
    EXPECT_EQ(PageKind(), ELEC_CAL_PAGE_WAIT);
    Answer(EVT_CAL_STARTED);
    EXPECT_EQ(PageKind(), ELEC_CAL_PAGE_POINT2);

    // No answer within 20 s: left, failure page, channel notifications free again.
    Key(WID_ELEC_CAL_NEXT);
    EXPECT_EQ(Sent(), Codes{CAL_CMD_RECORDPOINT});
    UiBusyFlag = 1;
    RunMs(18900);  // the 1-s class counts whole seconds
    EXPECT_TRUE(Sent().empty());
    EXPECT_EQ(PageKind(), ELEC_CAL_PAGE_WAIT);
    RunMs(1200);
    EXPECT_EQ(Sent(), Codes{CAL_CMD_LEAVE});
    EXPECT_EQ(PageKind(), ELEC_CAL_PAGE_FAILED);
    EXPECT_EQ(UiBusyFlag, 0);

    // Save failed, then a board error of each channel during a save.
    const auto to_result = [this] {
        Press(WID_ELEC_CAL_EXIT);
        ElecCalContextRecord.range = 2;
        ToPoint1();
        RecordAndStartNext(kStart2, ELEC_CAL_PAGE_POINT2);
        Key(WID_ELEC_CAL_NEXT);
        Answer(EVT_CAL_COMPUTED);
        ASSERT_EQ(PageKind(), ELEC_CAL_PAGE_RESULT_2POINT);
        Press(WID_ELEC_CAL_SAVE);
        Sent();
    };
    to_result();
    Answer(EVT_CAL_SAVE_FAILED);
    EXPECT_EQ(PageKind(), ELEC_CAL_PAGE_SAVE_FAILED);
    EXPECT_EQ(Message(), u"Calibration Failed.  Unable to save.");
    EXPECT_EQ(UiBusyFlag, 0);
    EXPECT_EQ(State(), ELEC_CAL_STATE_IDLE);

    to_result();
    Answer(EVT_BOARD_COMM_ERROR, 1);
    EXPECT_EQ(PageKind(), ELEC_CAL_PAGE_RESULT_2POINT);
    EXPECT_EQ(UiBusyFlag, 1);
    Answer(EVT_BOARD_COMM_ERROR, 0);
    EXPECT_EQ(PageKind(), ELEC_CAL_PAGE_COMM_ERROR);
    EXPECT_EQ(Message(), u"Board communication error!");
    EXPECT_EQ(UiBusyFlag, 0);
    EXPECT_FALSE(Waiting());
}

// Cancel while an answer is awaited ends the wait: no later time-out abandons the calibration
// the user already left, and a save's busy flag does not hold the notifications.
TEST_F(ElecCalStep, CancelEndsTheWait) {
    ASSERT_NE(Start(5), nullptr);
    ToPoint1();
    Key(WID_ELEC_CAL_NEXT);
    Sent();
    Press(WID_ELEC_CAL_EXIT);
    EXPECT_EQ(Sent(), Codes{CAL_CMD_LEAVE});
    EXPECT_FALSE(Waiting());
    RunMs(21000);
    EXPECT_EQ(PageKind(), ELEC_CAL_PAGE_START);
    EXPECT_TRUE(Sent().empty());
}

// The measured value, the reference and its entry by the keyboard, the result limits.
TEST_F(ElecCalStep, ValuesAndReferenceEntry) {
    ASSERT_NE(Start(5), nullptr);
    ToPoint1();
    struct Measured {
        float value;
        std::uint8_t status;
        const char16_t* text;
        const char16_t* prefix;  // nullptr: hidden
    };
    // Worked by hand from the auto-range rule (kind 130) and the decimals for width 6.
    const Measured kMeasured[] = {
        {100000.0f, 0, u"100.00", u"k"},   {-5.0f, 0, u"0.0000", nullptr},
        {12.3456f, 0, u"12.346", nullptr}, {2.5e6f, 0, u"2.5000", u"M"},
        {5.0f, 3, u"-----", nullptr},      {2e11f, 1, u"*****", u"M"},
        {2e11f, 0, u"-----", u"M"},        {999.96f, 2, u"1.0000", u"k"},
    };
    for (const Measured& m : kMeasured) {
        SCOPED_TRACE(m.value);
        Put(ContextFloat(0x04), 0, m.value);
        Put(kStatusItem, 0, m.status);
        Answer(EVT_CAL_MEASURE_REQUESTED);
        EXPECT_EQ(LabelText(WID_ELEC_CAL_E82), m.text);
        if (m.status != 3) {
            EXPECT_EQ(LabelShown(WID_ELEC_CAL_E80), m.prefix != nullptr);
            if (m.prefix != nullptr) {
                EXPECT_EQ(LabelText(WID_ELEC_CAL_E80), m.prefix);
            }
        }
        EXPECT_EQ(LabelText(WID_ELEC_CAL_E81), u"Ω");
        EXPECT_EQ(LabelText(WID_ELEC_CAL_E78), u"Ω");
    }

    // The keyboard request of the reference field.
    Press(WID_ELEC_CAL_REFERENCE);
    const std::vector<AppEvent> opened = Events();
    ASSERT_EQ(opened.size(), 1u);
    EXPECT_EQ(opened[0].code, EVT_OPEN_SCREEN);
    EXPECT_EQ(opened[0].argument1, SCREEN_KEYBOARD);
    EXPECT_EQ(UI_Handle_Resolve(opened[0].argument3),
              reinterpret_cast<std::uintptr_t>(&CalPointKeyboardRequest));
    EXPECT_EQ(CalPointKeyboardRequest.item, WID_ELEC_CAL_REFERENCE);
    EXPECT_EQ(CalPointKeyboardRequest.title, 1860);
    EXPECT_EQ(CalPointKeyboardRequest.max_length, 8);
    EXPECT_EQ(CalPointKeyboardRequest.unit, UNIT_CODE_OHM);
    EXPECT_EQ(CalPointKeyboardRequest.selector, 0);
    EXPECT_EQ(CalPointKeyboardRequest.maximum, 9998999552.0);
    EXPECT_EQ(CalPointKeyboardRequest.minimum, 0.0);
    EXPECT_EQ(CalPointKeyboardRequest.prefix, 3);  // the reference 0 shows without prefix
    EXPECT_EQ(CalPointKeyboardRequest.value, Item(WID_ELEC_CAL_REFERENCE)->text);

    // The keyboard leaves "100" and prefix k: 100 kΩ stored, shown in k.
    const auto enter = [this](const char16_t* typed, std::uint8_t prefix) {
        MenuItemWidget* field = Item(WID_ELEC_CAL_REFERENCE);
        GUI_CopyText16(field->text, ITEM_TEXT_UNITS, typed);
        UiVar_keyboard_prefix = prefix;
        const AppEvent set{EVT_SET_VALUE, WID_ELEC_CAL_REFERENCE, 0, 0};
        field->header.handler(&field->header, &set);
    };
    enter(u"100", 2);
    EXPECT_EQ(ContextF(0x06), 100000.0f);
    EXPECT_EQ(Text(WID_ELEC_CAL_REFERENCE), u"100.00");
    EXPECT_EQ(LabelText(WID_ELEC_CAL_E77), u"k");
    Press(WID_ELEC_CAL_REFERENCE);
    Events();
    EXPECT_EQ(CalPointKeyboardRequest.prefix, 2);
    enter(u"4.7", 1);
    EXPECT_EQ(ContextF(0x06), 4.7e6f);
    EXPECT_EQ(Text(WID_ELEC_CAL_REFERENCE), u"4.7000");
    EXPECT_EQ(LabelText(WID_ELEC_CAL_E77), u"M");
    // Not a number: the stored reference stays and shows again.
    enter(u"-", 3);
    EXPECT_EQ(ContextF(0x06), 4.7e6f);
    EXPECT_EQ(Text(WID_ELEC_CAL_REFERENCE), u"4.7000");
    // A negative reference shows as 0.
    Put(ContextFloat(0x06), 0, -3.0f);
    ASSERT_NO_FATAL_FAILURE(RecordAndStartNext(kStart2, ELEC_CAL_PAGE_POINT2));
    EXPECT_EQ(Text(WID_ELEC_CAL_REFERENCE), u"0.0000");

    // Result values at their limits.
    struct Result {
        float value;
        const char16_t* text;
    };
    const Result kResults[] = {
        {99999.5f, u"*****"},   {99999.4f, u"99999"},   {-9999.5f, u"_____"},
        {-9999.4f, u"-9999.4"}, {0.000123f, u"0.0001"},
    };
    ElecCalContextRecord.range = 2;
    for (const Result& r : kResults) {
        SCOPED_TRACE(r.value);
        Put(ContextFloat(0x00), 0, r.value);
        UI_ScreenElecCal_ShowPage(screen_, ELEC_CAL_PAGE_RESULT_2POINT);
        EXPECT_EQ(LabelText(WID_ELEC_CAL_E77), r.text);
    }
}

// Exit on the start page leaves the screen; a sensor change instead ends the calibration through
// the UI step. Either way the hold ends 20 s later.
TEST_F(ElecCalStep, ExitAndSensorChangeEndTheCalibration) {
    ASSERT_NE(Start(5), nullptr);
    Press(WID_ELEC_CAL_EXIT);
    const std::vector<AppEvent> events = Events();
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0].code, EVT_BACK);
    EXPECT_EQ(events[0].argument1, 1u);
    EXPECT_EQ(events[0].argument2, 3u);
    EXPECT_EQ(events[0].argument3, 0u);
    EXPECT_EQ(StatusIconSlots[0].state, ICON_HIDDEN);
    EXPECT_EQ(ElecCalRunning[0], 0);
    EXPECT_TRUE(Held());
    for (int s = 0; s < 19; ++s) {
        RunMs(1000);
        RunHoldRelease();
    }
    EXPECT_TRUE(Held());
    RunMs(1000);
    RunHoldRelease();
    EXPECT_FALSE(Held());

    GUI_InitializePools();
    GUI_ResetIcons();
    ASSERT_NE(Start(5), nullptr);
    ASSERT_TRUE(Held());
    Press(WID_ELEC_CAL_RANGE_UP);
    ASSERT_EQ(Sent(), Codes{CAL_CMD_PREPARECAL});
    ToPoint1();  // range item 1, switch 47 written 0
    Put(kSwitchItem, 0, std::uint8_t{1});
    // Both boards have given their first prompt: the UI step takes the change at once.
    ui_keys::SetPromptShown(0);
    ui_keys::SetPromptShown(1);
    APP_QUEUE_Reset(&GuiNotifyQueue);
    APP_QUEUE_TryPut(&GuiNotifyQueue, {EVT_SENSOR_CHANGED, 0, 0, 0});
    GUI_DisplayLock().unlock();  // the UI step takes the display lock itself
    UI_Main_Process();
    GUI_DisplayLock().lock();
    EXPECT_EQ(ElecCalRunning[0], 0);
    EXPECT_EQ(StatusIconSlots[0].state, ICON_HIDDEN);
    // A resistance calibration (electronics method 0): no range, switch 47 off.
    EXPECT_EQ(RangeItem(), 3);
    EXPECT_EQ(SensorB(0x2F), 0);
    RunMs(20000);
    RunHoldRelease();
    EXPECT_FALSE(Held());
}

// The real class-1 chain: every command the screen posts runs in the electronics calibration
// engine as the main loop would hand it over, and the engine's answers come back to the screen. The
// test gives what the sensor gives: the resistance readings, the coefficient set and its default
// references, and the completion of the save job.
TEST_F(ElecCalStep, Resistance3RunsAgainstTheEngine) {
    ELEC_CAL_ResetGlobals_i();
    ASSERT_NE(Start(5), nullptr);
    const auto run_engine = [this] {
        for (int pass = 0; pass < 20; ++pass) {
            AppEvent command{};
            bool any = false;
            while (APP_QUEUE_Take(&CalCommandQueue, &command) == 1) {
                EXPECT_EQ(command.argument3, CAL_CLASS_COND_ELECTRICAL);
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
    };
    const auto feed = [](float ohms) {
        FilterRing* ring = APP_FILTER_GetRingB(0, 2);
        APP_FILTER_ResetRing(ring);
        const FilterSample sample{1.0f, ohms, 1, 0};
        APP_FILTER_AddSample(ring, &sample);
        SetSensorStatus(24, 0);
    };
    // Coefficient set 2 (the "Resistance3" range): raw = reading, default references 1 and 5 kΩ.
    SetInfo(139 + 2, 0.0f);
    SetInfo(142 + 2, 1.0f);
    SetInfo(145 + 2, 0.0f);
    SetInfo(148 + 2, 1000.0f);
    SetInfo(151 + 2, 5000.0f);

    Press(WID_ELEC_CAL_RANGE_DOWN);
    run_engine();
    EXPECT_EQ(ContextF(11), 1000.0f);  // the engine's default reference of point 1

    feed(1002.0f);
    Key(WID_ELEC_CAL_NEXT);
    run_engine();
    ASSERT_EQ(PageKind(), ELEC_CAL_PAGE_POINT1);
    EXPECT_EQ(Text(WID_ELEC_CAL_REFERENCE), u"1.0000");
    EXPECT_EQ(LabelText(WID_ELEC_CAL_E77), u"k");
    Answer(EVT_TICK);
    run_engine();
    EXPECT_EQ(LabelText(WID_ELEC_CAL_E82), u"1.0020");
    EXPECT_EQ(LabelText(WID_ELEC_CAL_E80), u"k");

    Key(WID_ELEC_CAL_NEXT);
    run_engine();
    ASSERT_EQ(PageKind(), ELEC_CAL_PAGE_POINT2);
    feed(4990.0f);
    Answer(EVT_TICK);
    run_engine();
    EXPECT_EQ(LabelText(WID_ELEC_CAL_E82), u"4.9900");

    Key(WID_ELEC_CAL_NEXT);
    run_engine();
    ASSERT_EQ(PageKind(), ELEC_CAL_PAGE_RESULT_2POINT);
    // Worked by hand: the line through (1002, 1000) and (4990, 5000): slope 4000 / 3988, offset
    // 1000 - 1002 x slope.
    EXPECT_EQ(LabelText(WID_ELEC_CAL_E77), u"1.0030");
    EXPECT_EQ(LabelText(WID_ELEC_CAL_E80), u"-5.0150");

    Press(WID_ELEC_CAL_SAVE);
    run_engine();
    EXPECT_EQ(PageKind(), ELEC_CAL_PAGE_RESULT_2POINT);
    const std::vector<std::uint16_t> jobs = WaitingJobs();
    EXPECT_NE(std::find(jobs.begin(), jobs.end(), SENSOR_JOB_WRITE_ELEC_CAL_CMD), jobs.end());
    // The save job's completion posts the command again with its outcome.
    APP_QUEUE_Put(&CalCommandQueue, {CAL_CMD_SAVECAL, 0, CAL_STATUS_DONE, 1});
    run_engine();
    EXPECT_EQ(PageKind(), ELEC_CAL_PAGE_SAVED);
    EXPECT_EQ(UiBusyFlag, 0);
    EXPECT_FALSE(Waiting());
    ELEC_CAL_ResetGlobals_i();
}

// The pages on layouts of their own or of the toolkit against their reference images; every key
// a page shows is a touch area of it.
TEST_F(ElecCalStep, PagesMatchTheirReferences) {
    ASSERT_NE(Start(5), nullptr);
    ExpectPage("elec_cal_start", {WID_ELEC_CAL_EXIT, WID_ELEC_CAL_NEXT, WID_ELEC_CAL_RANGE_DOWN,
                                  WID_ELEC_CAL_RANGE_UP});
    Put(ContextFloat(0x06), 0, 100000.0f);
    Put(ContextFloat(0x04), 0, 99870.0f);
    UI_ScreenElecCal_ShowPage(screen_, ELEC_CAL_PAGE_POINT1);
    ExpectPage("elec_cal_point",
               {WID_ELEC_CAL_EXIT, WID_ELEC_CAL_BACK, WID_ELEC_CAL_NEXT, WID_ELEC_CAL_REFERENCE});
    Put(ContextFloat(0x00), 0, 1.0234f);
    Put(ContextFloat(0x01), 0, 2.5e-9f);
    Put(ContextFloat(0x02), 0, -5.015f);
    ElecCalContextRecord.range = 2;
    UI_ScreenElecCal_ShowPage(screen_, ELEC_CAL_PAGE_RESULT_2POINT);
    ExpectPage("elec_cal_result_2", {WID_ELEC_CAL_EXIT, WID_ELEC_CAL_BACK, WID_ELEC_CAL_SAVE});
    ElecCalContextRecord.range = 0;
    UI_ScreenElecCal_ShowPage(screen_, ELEC_CAL_PAGE_RESULT_3POINT);
    ExpectPage("elec_cal_result_3", {WID_ELEC_CAL_EXIT, WID_ELEC_CAL_BACK, WID_ELEC_CAL_SAVE});
    UI_ScreenElecCal_ShowPage(screen_, ELEC_CAL_PAGE_WAIT);
    ExpectPage("elec_cal_wait", {});
    UI_ScreenElecCal_ShowPage(screen_, ELEC_CAL_PAGE_SAVED);
    ExpectPage("elec_cal_saved", {WID_ELEC_CAL_EXIT});
}

}  // namespace
