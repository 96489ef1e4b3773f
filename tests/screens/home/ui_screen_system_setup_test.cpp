// The System set-up screen and its date and time popups, opened by id on the real UI step with
// an injected wall clock (TZ=UTC).
#include "ui_screen_system_setup.h"

#include <gtest/gtest.h>

#include <vector>

#include "app_board.h"
#include "app_channel_machine.h"
#include "app_channel_sensor.h"
#include "app_link.h"
#include "app_settings_output.h"
#include "gui_dynamic_text.h"
#include "ui_db_variables.h"
#include "ui_setup_test_support.h"

namespace {

using setup_test::g_wall_ms;
using setup_test::UtcMs;

constexpr std::uint16_t kDeutsch = 1812;
constexpr std::uint32_t kMonthNext = 12339;
constexpr std::uint32_t kYearPrevious = 12336;
constexpr std::uint32_t kYearNext = 12337;

class SystemSetup : public setup_test::SetupScreenFixture {
  protected:
    void SetUp() override {
        SetupScreenFixture::SetUp();
        *APP_CLOCK_GetSettings() = APP_CLOCK_FACTORY_SETTINGS;
        ASSERT_EQ(APP_SETTINGS_SaveClock(APP_CLOCK_GetSettings()), 1);
        SetParam<std::uint8_t>(PARAM_DST_FLAGS, 0);
    }
    void OpenSystem() {
        Open(SCREEN_SYSTEM_SETUP);
        ASSERT_EQ(Top(), SCREEN_SYSTEM_SETUP);
    }
    // Answers the question that leaving raises: ITEM_YES or ITEM_NO.
    void LeaveAnswering(std::uint32_t answer) {
        Back();
        ASSERT_EQ(Top(), SCREEN_QUESTION);
        Tap(answer);
    }
    // Enters a date through the date popup: the row's text is set as the popup will read it.
    void EnterDate(const char* text) {
        Tap(WID_SYSTEM_DATE);
        ASSERT_EQ(Top(), SCREEN_DATE_SETUP);
        // The popup was positioned on the row's date; a new date is written into the row and the
        // popup confirmed from its selectors, so set them to the wanted date.
        DateTime date{};
        APP_CLOCK_ParseDateTime(APP_CLOCK_FORMAT_DD_MMM_YYYY, text, &date);
        SetSelector(WID_DATE_YEAR, static_cast<std::uint8_t>(date.year - UI_DATE_FIRST_YEAR), 0);
        SetSelector(WID_DATE_MONTH, static_cast<std::uint8_t>(date.month - 1), 0);
        SetSelector(WID_DATE_DAY, static_cast<std::uint8_t>(date.day - 1), 0);
        Tap(ITEM_POPUP_BACK);
        ASSERT_EQ(Top(), SCREEN_SYSTEM_SETUP);
    }
    void EnterTime(int hour, int minute) {
        Tap(WID_SYSTEM_TIME);
        ASSERT_EQ(Top(), SCREEN_TIME_SETUP);
        Find<NumberEditWidget>(WID_TIME_HOUR)->value = static_cast<float>(hour);
        Find<NumberEditWidget>(WID_TIME_MINUTE)->value = static_cast<float>(minute);
        Tap(ITEM_POPUP_BACK);
        ASSERT_EQ(Top(), SCREEN_SYSTEM_SETUP);
    }
    static void SetSelector(std::uint32_t id, std::uint8_t value, std::uint8_t count) {
        auto* selector = Find<OptionSelectorWidget>(id);
        ASSERT_NE(selector, nullptr);
        const AppEvent set{EVT_OPTION_SET, value, count, 0};
        std::lock_guard lock(GUI_DisplayLock());  // as the UI step holds it
        selector->header.handler(&selector->header, &set);
    }
    // The row's text as a popup's answer leaves it.
    static void SetRowText(std::uint32_t id, const char* text) {
        MenuItemWidget* row = Find(id);
        ASSERT_NE(row, nullptr);
        GUI_WidenText(row->text, ITEM_TEXT_UNITS, text);
    }
    // Back to the start screen without a question (the question of a Yes waits for the store).
    static void LeaveToStart() { Post({EVT_BACK, SCREEN_STARTUP, 5, 0}); }
    // Jobs waiting in the link ring of channel 0's sensor position.
    static std::vector<std::uint16_t> WaitingJobs() {
        std::uint8_t key = APP_CHANNEL_RECORD_KEY_NONE;
        APP_CHANNEL_GetSensorRecord(0, &key);
        std::uint8_t board = 0xFF;
        std::uint8_t port = 0xFF;
        APP_CHANNEL_GetBoardPort(2, key, &board, &port);
        std::uint16_t jobs[16] = {};
        const std::size_t count = APP_LINK_GetWaitingJobs_i(board, port, jobs, std::size(jobs));
        return {jobs, jobs + count};
    }
    // Channel 0 a connected TDL channel with its sensor position (a memory-page sensor).
    void TdlOnChannel0() {
        APP_BOARD_ClearRecords();
        APP_CHANNEL_InitMachine();
        APP_CHANNEL_Reset(0);
        Channel(0, 21, 1, CHANNEL_STATE_RUNNING);
        std::uint8_t key = APP_CHANNEL_RECORD_KEY_NONE;
        SensorRecord* sensor = APP_CHANNEL_GetSensorRecord(0, &key);
        ASSERT_NE(key, APP_CHANNEL_RECORD_KEY_NONE);
        sensor->protocol_kind = 2;
        APP_LINK_Initialize();
        Put(APP_DATA_ItemId(DD_BLOCK_SENSOR, DD_TYPE_BYTE, 49), 0, std::uint8_t{7});
        Put(APP_DATA_ItemId(DD_BLOCK_SENSOR, DD_TYPE_BYTE, 48), 0, std::uint8_t{0});
    }
    static std::uint8_t DayCount() { return Find<OptionSelectorWidget>(WID_DATE_DAY)->count; }
};

// The language changes the display at once; No brings the live language back, Yes stores it
// with the rule's parameters.
TEST_F(SystemSetup, LanguageSwitchesAtOnceAndYesStoresIt) {
    OpenSystem();
    EXPECT_EQ(Text(WID_SYSTEM_LANGUAGE), "English");
    Tap(WID_SYSTEM_LANGUAGE);
    Choose(WID_SYSTEM_LANGUAGE, kDeutsch, 3);
    EXPECT_EQ(UiLanguage, 3);
    EXPECT_EQ(*Find(WID_SYSTEM_LANGUAGE)->text_id, kDeutsch);
    LeaveAnswering(ITEM_NO);
    EXPECT_EQ(UiLanguage, 0);
    EXPECT_EQ(Param<std::uint8_t>(335), 0);
    EXPECT_EQ(APP_CLOCK_GetSettings()->format, 0);

    OpenSystem();
    EXPECT_EQ(Text(WID_SYSTEM_LANGUAGE), "English");  // the edit copy was taken afresh
    Tap(WID_SYSTEM_LANGUAGE);
    Choose(WID_SYSTEM_LANGUAGE, kDeutsch, 3);
    Tap(WID_SYSTEM_DST_SHIFT);
    Choose(WID_SYSTEM_DST_SHIFT, 1821, 2);
    LeaveAnswering(ITEM_YES);
    EXPECT_EQ(UiLanguage, 3);
    EXPECT_EQ(Param<std::uint8_t>(335), 3);
    EXPECT_EQ(Param<std::uint8_t>(337), 3);
    EXPECT_EQ(Param<std::uint8_t>(338), 25);
    EXPECT_EQ(Param<std::uint8_t>(339), 10);
    EXPECT_EQ(Param<std::uint8_t>(340), 25);
    EXPECT_EQ(Param<std::uint8_t>(341), 2);
    EXPECT_EQ(APP_CLOCK_GetSettings()->format, 3);
    EXPECT_EQ(UiBusyFlag, 1);
    EXPECT_EQ(APP_TIMER_IsActive(UI_WaitTimer), 1);
}

// The rows show the clock read at opening (seconds 0) and the rule; an untouched screen closes
// without a question and sets nothing.
TEST_F(SystemSetup, RowsShowTheClockAndAnUntouchedScreenClosesQuietly) {
    OpenSystem();
    EXPECT_EQ(Text(WID_SYSTEM_DATE), "01/May/2024");
    EXPECT_EQ(Text(WID_SYSTEM_TIME), "10:00");
    EXPECT_EQ(Text(WID_SYSTEM_DST_START), "25/Mar");
    EXPECT_EQ(Text(WID_SYSTEM_DST_END), "25/Oct");
    EXPECT_EQ(Text(WID_SYSTEM_DST_SHIFT), "0-h");
    EXPECT_EQ(UiVar_title_path_key_2, 7);
    Back();
    EXPECT_NE(Top(), SCREEN_SYSTEM_SETUP);
    EXPECT_NE(Top(), SCREEN_QUESTION);
    EXPECT_EQ(UiBusyFlag, 0);
}

// An invalid clock shows the default date.
TEST_F(SystemSetup, InvalidClockShowsTheDefaultDate) {
    g_wall_ms = UtcMs(2024, 5, 1);
    SetClock(2024, 5, 1, 0, 0);
    g_wall_ms += UtcMs(2100, 1, 1) - UtcMs(2024, 5, 1);  // the clock runs past 2099
    OpenSystem();
    EXPECT_EQ(Text(WID_SYSTEM_DATE), "01/Jan/2009");
    EXPECT_EQ(Text(WID_SYSTEM_TIME), "00:00");
}

// The day list follows the month's length and the year's leap day; the index is clamped.
TEST_F(SystemSetup, DatePopupDayListFollowsMonthAndYear) {
    struct Case {
        const char* name;
        const char* date;
        std::uint32_t key;  // month next or year previous
        std::uint8_t days;
        std::uint8_t day;
    };
    const Case cases[] = {
        {"31 Jan 2024 to February", "31/Jan/2024", kMonthNext, 29, 29},
        {"31 Jan 2023 to February", "31/Jan/2023", kMonthNext, 28, 28},
        {"29 Feb 2024 to 2023", "29/Feb/2024", kYearPrevious, 28, 28},
        {"29 Feb 2024 to 2025", "29/Feb/2024", kYearNext, 28, 28},
        {"15 Jan 2024 to February", "15/Jan/2024", kMonthNext, 29, 15},
    };
    OpenSystem();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SetRowText(WID_SYSTEM_DATE, c.date);
        Tap(WID_SYSTEM_DATE);
        ASSERT_EQ(Top(), SCREEN_DATE_SETUP);
        EXPECT_EQ(UiVar_date_year_shown, ITEM_STATE_SHOWN);
        Tap(c.key);
        EXPECT_EQ(DayCount(), c.days);
        EXPECT_EQ(UiVar_date_day_value + 1, c.day);
        EXPECT_EQ(std::stoi(Narrow(UiVar_date_day_text)), c.day);
        EXPECT_EQ(Narrow(UiVar_date_month_text), "Feb");  // every case ends in February
        Tap(ITEM_POPUP_BACK);
        ASSERT_EQ(Top(), SCREEN_SYSTEM_SETUP);
    }
}

// The Summer and Winter popups hide the year and answer day and month; the time popup hh:mm.
TEST_F(SystemSetup, DstAndTimePopupsAnswerTheirFormats) {
    OpenSystem();
    Tap(WID_SYSTEM_DST_START);
    ASSERT_EQ(Top(), SCREEN_DATE_SETUP);
    EXPECT_EQ(UiVar_date_year_shown, ITEM_STATE_HIDDEN);
    EXPECT_EQ(*Find<ElementWidget>(WID_DATE_YEAR_LABEL)->state, ITEM_STATE_HIDDEN);
    EXPECT_EQ(Narrow(Find<ElementWidget>(WID_MSG_TITLE)->text), "Edit --- Date");
    EXPECT_EQ(UiVar_date_month_value, 2);
    EXPECT_EQ(UiVar_date_day_value, 24);
    Tap(kMonthNext);
    Tap(ITEM_POPUP_BACK);
    ASSERT_EQ(Top(), SCREEN_SYSTEM_SETUP);
    EXPECT_EQ(Text(WID_SYSTEM_DST_START), "25/Apr");

    EnterTime(7, 45);
    EXPECT_EQ(Text(WID_SYSTEM_TIME), "07:45");
    Tap(WID_SYSTEM_TIME);
    EXPECT_EQ(Narrow(UiVar_time_hour_text), "07");
    EXPECT_EQ(Narrow(UiVar_time_minute_text), "45");
    Tap(ITEM_POPUP_BACK);

    LeaveAnswering(ITEM_YES);
    EXPECT_EQ(Param<std::uint8_t>(337), 4);
    EXPECT_EQ(Param<std::uint8_t>(338), 25);
}

// Save of a date alone keeps the clock's time of day at Save; a changed time row sets the
// entered time with seconds 0; TDL channels are told and get their update job.
TEST_F(SystemSetup, SaveSetsTheClockWithoutLosingTheTimeSpentOnTheScreen) {
    struct Case {
        const char* name;
        bool set_time;
        DateTime expected;
    };
    const Case cases[] = {
        {"date only", false, {.year = 2024, .month = 6, .day = 15, .hour = 10, .minute = 2}},
        {"date and time", true, {.year = 2024, .month = 6, .day = 15, .hour = 8, .minute = 15}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        g_wall_ms = UtcMs(2024, 5, 1, 10, 0, 30);
        SetClock(2024, 5, 1, 10, 0, 30);
        TdlOnChannel0();
        ASSERT_TRUE(WaitingJobs().empty());
        OpenSystem();
        EnterDate("15/Jun/2024");
        EXPECT_EQ(Text(WID_SYSTEM_DATE), "15/Jun/2024");
        if (c.set_time) {
            EnterTime(8, 15);
        }
        g_wall_ms = UtcMs(2024, 5, 1, 10, 2, 0);
        LeaveAnswering(ITEM_YES);
        const DateTime now = Now();
        EXPECT_EQ(now.year, c.expected.year);
        EXPECT_EQ(now.month, c.expected.month);
        EXPECT_EQ(now.day, c.expected.day);
        EXPECT_EQ(now.hour, c.expected.hour);
        EXPECT_EQ(now.minute, c.expected.minute);
        EXPECT_EQ(now.second, 0);
        EXPECT_EQ(SensorStatus(49, 0), 0);
        EXPECT_EQ(SensorStatus(48, 0), 1);
        EXPECT_EQ(SensorStatus(48, 1), 0);                         // channel 1 is not a TDL channel
        EXPECT_EQ(WaitingJobs(), std::vector<std::uint16_t>{41});  // the update job
        LeaveToStart();
    }
}

// Nothing changed in the rows: the clock is not set and no sensor is told.
TEST_F(SystemSetup, UnchangedDateAndTimeLeaveTheClockAlone) {
    TdlOnChannel0();
    OpenSystem();
    EnterTime(10, 0);  // the same time as shown
    const std::int64_t offset = VT_RTC_GetOffset_i();
    g_wall_ms += 90'000;
    LeaveAnswering(ITEM_YES);
    EXPECT_EQ(VT_RTC_GetOffset_i(), offset);
    EXPECT_EQ(SensorStatus(48, 0), 0);
    EXPECT_TRUE(WaitingJobs().empty());
}

// The daylight-saving flags follow the rule for the date saved (25/Mar-25/Oct: the first
// Sundays on or after are 31 Mar and 27 Oct 2024, worked out with a calendar script).
TEST_F(SystemSetup, SaveReconcilesTheDaylightSavingFlags) {
    struct Case {
        const char* date;
        std::uint8_t flags;
    };
    const Case cases[] = {{"01/May/2024", 1},
                          {"30/Mar/2024", 0},
                          {"01/Nov/2024", 3},
                          {"31/Mar/2024", 1},
                          {"27/Oct/2024", 3}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.date);
        g_wall_ms = UtcMs(2024, 1, 10, 10, 0, 0);
        SetClock(2024, 1, 10, 10, 0);
        SetParam<std::uint8_t>(PARAM_DST_FLAGS, 2);
        OpenSystem();
        EnterDate(c.date);
        LeaveAnswering(ITEM_YES);
        EXPECT_EQ(Param<std::uint8_t>(PARAM_DST_FLAGS), c.flags);
        LeaveToStart();
    }
}

}  // namespace
