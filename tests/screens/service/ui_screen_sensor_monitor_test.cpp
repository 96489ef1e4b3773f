// The sensor monitor: row kinds by sensor type, the life rows while a pH sensor starts up, the
// counters against their limits, the calibration timer on an injected clock, days in operation,
// the resistance and electrolyte rows with their message symbols, paging through the channels,
// stale rows of a channel without a row set, and the screen against its references.
#include "ui_screen_sensor_monitor.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <ctime>
#include <string>
#include <vector>

#include "app_clock.h"
#include "qdx_screen_fixture.h"
#include "screen_test.h"
#include "ui_codes.h"
#include "ui_db_variables.h"
#include "vt_rtc.h"

namespace {

using qdx_test::Narrow;

constexpr std::uint8_t kNo = SENSOR_MONITOR_NO_ROW;

// The wall clock the tests set (milliseconds since 1970 UTC; TZ=UTC).
std::int64_t g_wall_ms = 0;
std::int64_t WallClock() {
    return g_wall_ms;
}

class SensorMonitor : public qdx_test::QdxScreenFixture {
  protected:
    void SetUp() override {
        QdxScreenFixture::SetUp();
        VT_RTC_SetWallClock_i(WallClock);
        SetClock(2024, 3, 10, 12, 0);
    }
    void TearDown() override {
        VT_RTC_SetWallClock_i(nullptr);
        QdxScreenFixture::TearDown();
    }
    // The RTC reads wall clock + its stored offset: the wall clock is set so that the RTC shows
    // the given local (UTC) time.
    static void SetClock(int year, int month, int day, int hour, int minute) {
        std::tm tm{};
        tm.tm_year = year - 1900;
        tm.tm_mon = month - 1;
        tm.tm_mday = day;
        tm.tm_hour = hour;
        tm.tm_min = minute;
        g_wall_ms = (static_cast<std::int64_t>(timegm(&tm)) - VT_RTC_GetOffset_i()) * 1000;
    }
    ScreenWidget* Open() {
        GUI_InitializePools();
        screen_ = UI_ScreenTable_Builder(SCREEN_SENSOR_MONITOR)(nullptr, 0);
        UiTopScreen = screen_;
        return screen_;
    }
    static std::vector<int> Rows() {
        std::vector<int> rows;
        for (std::uint16_t r = 0; r < SENSOR_MONITOR_ROWS; ++r) {
            rows.push_back(Var(static_cast<std::uint16_t>(516 + r)));
        }
        return rows;
    }
    static void Page(ScreenWidget* screen, std::uint32_t code) {
        const AppEvent event{code, 0, 0, 0};
        screen->header.handler(&screen->header, &event);
    }
    std::uint8_t PageItemState(std::uint32_t id) const {
        auto* item = reinterpret_cast<MenuItemWidget*>(UI_Widget_FindById(&screen_->header, id));
        return item != nullptr ? *item->state : 0xEE;
    }

    ScreenWidget* screen_ = nullptr;
};

// Row kinds, one table: type, sensor bytes and hours -> the seven rows and the row layout.
TEST_F(SensorMonitor, RowKindsFollowTheSensorType) {
    struct Case {
        const char* what;
        std::uint8_t type;
        float hours;
        const char* model;
        std::uint8_t sub_kind;
        std::vector<int> rows;
        std::uint8_t layout;
    };
    const Case cases[] = {
        {"pH at 10 h", 0, 10.0f, "", 0, {23, kNo, 24, 3, 5, 6, 7}, 2},
        {"pH at 30 h", 0, 30.0f, "", 0, {0, kNo, 2, 3, 5, 6, 7}, 2},
        {"O2 gas sensor", 1, 0.0f, "ABCDEFGHIJKG", 0, {0, 1, 2, 3, 5, 8, kNo}, 0},
        {"O2 liquid", 1, 0.0f, "ABCDEFGHIJKL", 0, {0, 1, 2, 3, 5, kNo, kNo}, 0},
        {"O2 in gas", 15, 0.0f, "", 0, {0, 1, 2, 3, 5, 8, kNo}, 0},
        {"digital conductivity", 5, 0.0f, "", 0, {11, 3, 4, kNo, kNo, kNo, kNo}, 0},
        {"conductivity", 8, 0.0f, "", 0, {10, 3, 4, kNo, kNo, kNo, kNo}, 0},
        {"optical O2 19", 12, 0.0f, "", 19, {0, 2, kNo, kNo, kNo, kNo, kNo}, 0},
        {"optical O2", 12, 0.0f, "", 0, {0, 2, 3, 5, kNo, kNo, kNo}, 0},
        {"O3", 13, 0.0f, "", 0, {0, 1, 2, 9, kNo, kNo, kNo}, 0},
        {"pH/pNa", 14, 0.0f, "", 0, {0, 1, 2, 3, 5, 17, 18}, 0},
        {"CO2", 16, 0.0f, "", 0, {0, 1, 2, 3, 5, kNo, kNo}, 0},
        {"CO2 hi", 17, 0.0f, "", 0, {0, 2, 3, 4, kNo, kNo, kNo}, 0},
        {"TDL", 21, 0.0f, "", 0, {0, 1, kNo, kNo, kNo, kNo, kNo}, 0},
        {"turbidity", 19, 0.0f, "", 0, {kNo, kNo, kNo, kNo, kNo, kNo, kNo}, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Setup(0, c.type);
        Setup(1, 0);
        SetFloat(9, c.hours);
        SetFloat(9, 30.0f, 1);
        std::memset(Sensor(0)->model, 0, sizeof Sensor(0)->model);
        std::memcpy(Sensor(0)->model, c.model, std::strlen(c.model));
        Sensor(0)->sub_kind = c.sub_kind;
        // Fill with the second channel first, so every row of the case must be written anew.
        ASSERT_NE(Open(), nullptr);
        Page(screen_, EVT_PAGE_UP);
        ASSERT_EQ(SensorMonitorChannels.shown, 1);
        Page(screen_, EVT_PAGE_UP);
        ASSERT_EQ(SensorMonitorChannels.shown, 0);
        EXPECT_EQ(Rows(), c.rows);
        EXPECT_EQ(Var(471), c.layout);
    }
}

// A pH channel starting up: DLI and ACT read the hours left; from 24 hours the days and bars.
TEST_F(SensorMonitor, LifeRowsOfAStartingPhSensor) {
    SetFloat(9, 10.0f);
    SetFloat(59, 1.0f);
    SetFloat(60, 85.0f);
    SetFloat(63, 40.4f);
    SetFloat(64, 95.0f);
    ASSERT_NE(Open(), nullptr);
    EXPECT_EQ(Narrow(UiVar_monitor_header), "Ch1 -- pH/ORP");
    EXPECT_EQ(std::string(UI_ScreenSensorMonitor_Row(23).value), "14 hours left - initialising");
    EXPECT_EQ(std::string(UI_ScreenSensorMonitor_Row(24).value), "14 hours left - initialising");
    EXPECT_EQ(Var(167), 0);
    EXPECT_EQ(Var(542), 0);

    SetFloat(9, 24.0f);
    const AppEvent tick{EVT_TICK, 0, 0, 0};
    screen_->header.handler(&screen_->header, &tick);
    EXPECT_EQ(Rows()[0], 0);
    EXPECT_EQ(std::string(UI_ScreenSensorMonitor_Row(0).value), "1");
    EXPECT_EQ(std::string(UI_ScreenSensorMonitor_Row(0).unit), "day");
    EXPECT_EQ(std::string(UI_ScreenSensorMonitor_Row(2).value), "40");
    EXPECT_EQ(std::string(UI_ScreenSensorMonitor_Row(2).unit), "days");
    EXPECT_EQ(Var(167), 15);
    EXPECT_EQ(Var(883), 1);
    EXPECT_EQ(Var(543), 5);
    EXPECT_EQ(Var(886), 2);
}

// Counters: count x 100 / limit below 80 in order, below 90 warning, else alarm; a limit of 0
// hides the value; with the autoclave and SIP limits 0 the autoclave row is shown empty.
TEST_F(SensorMonitor, CountersAgainstTheirLimits) {
    struct Case {
        std::uint16_t count;
        std::uint16_t limit;
        const char* value;
        std::uint8_t symbol;
    };
    const Case cases[] = {
        {45, 50, "45", MONITOR_SYMBOL_ALARM}, {40, 50, "40", MONITOR_SYMBOL_WARNING},
        {39, 50, "39", MONITOR_SYMBOL_OK},    {44, 50, "44", MONITOR_SYMBOL_WARNING},
        {12, 0, "", MONITOR_SYMBOL_NONE},     {65535, 65535, "65535", MONITOR_SYMBOL_ALARM},
    };
    Setup(0, 1);
    ASSERT_NE(Open(), nullptr);
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.count << " of " << c.limit);
        Set16(0, c.count);
        Set16(3, c.limit);
        UI_ScreenSensorMonitor_Fill();
        const SensorMonitorRow row = UI_ScreenSensorMonitor_Row(MONITOR_KIND_CIP);
        EXPECT_EQ(std::string(row.value), c.value);
        EXPECT_EQ(std::string(row.unit), c.limit == 0 ? "" : "cycles");
        EXPECT_EQ(row.symbol, c.symbol);
    }
    // Autoclave or SIP into row 5.
    Set16(1, 9);   // SIP count
    Set16(4, 10);  // SIP limit
    Set16(5, 0);   // autoclave limit
    UI_ScreenSensorMonitor_Fill();
    EXPECT_EQ(Rows()[4], MONITOR_KIND_SIP);
    EXPECT_EQ(UI_ScreenSensorMonitor_Row(MONITOR_KIND_SIP).symbol, MONITOR_SYMBOL_ALARM);
    Set16(4, 0);
    UI_ScreenSensorMonitor_Fill();
    EXPECT_EQ(Rows()[4], MONITOR_KIND_AUTOCLAVE);
    EXPECT_EQ(std::string(UI_ScreenSensorMonitor_Row(MONITOR_KIND_AUTOCLAVE).value), "");
    EXPECT_EQ(UI_ScreenSensorMonitor_Row(MONITOR_KIND_AUTOCLAVE).symbol, MONITOR_SYMBOL_NONE);
    Set16(2, 3);
    Set16(5, 100);
    UI_ScreenSensorMonitor_Fill();
    EXPECT_EQ(Rows()[4], MONITOR_KIND_AUTOCLAVE);
    EXPECT_EQ(std::string(UI_ScreenSensorMonitor_Row(MONITOR_KIND_AUTOCLAVE).value), "3");
    // SAN against the configuration's 8-bit limit.
    Setup(0, 13);
    Set16(11, 12);
    APP_DATA_SetItem<std::uint8_t>(DD_BLOCK_CONFIG, DD_TYPE_BYTE, 23, 0, 50);
    UI_ScreenSensorMonitor_Fill();
    EXPECT_EQ(std::string(UI_ScreenSensorMonitor_Row(MONITOR_KIND_SAN).value), "12");
    EXPECT_EQ(UI_ScreenSensorMonitor_Row(MONITOR_KIND_SAN).symbol, MONITOR_SYMBOL_OK);
}

// The calibration timer on the injected clock: (due day - today) + (due minute - now) / 1440,
// truncated toward zero; per cent of the interval limited to 0-100; an invalid clock counts from
// 2009-01-01 00:00 (day 4018).
TEST_F(SensorMonitor, CalibrationTimer) {
    Setup(0, 5);
    DateTime now{};
    ASSERT_EQ(APP_CLOCK_GetNow(&now), 1);
    ASSERT_EQ(now.hour, 12);
    const std::uint16_t today = APP_CLOCK_DateToDayNumber(&now);
    struct Case {
        const char* what;
        int due_day;  // relative to today
        std::uint16_t due_minute;
        std::uint16_t interval;
        std::int32_t days;
        std::uint8_t percent;
        const char* value;
        std::uint8_t stage;
    };
    const Case cases[] = {
        {"2 days 12 hours", 3, 0, 10, 2, 20, "2", 1},
        {"interval 0", 3, 0, 0, 0, 0, "0", 2},
        {"1.5 days ago", -1, 0, 10, -1, 0, "-1", 2},
        {"due in 30 days of 10", 30, 720, 10, 30, 100, "30", 0},
        {"due in 1 day", 1, 720, 10, 1, 10, "1", 2},
    };
    ASSERT_NE(Open(), nullptr);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Set16(13, static_cast<std::uint16_t>(today + c.due_day));
        Set16(14, c.due_minute);
        Set16(22, c.interval);
        const SensorMonitorRemaining remaining = UI_ScreenSensorMonitor_RemainingDays(0);
        EXPECT_EQ(remaining.days, c.days);
        EXPECT_EQ(remaining.percent, c.percent);
        UI_ScreenSensorMonitor_Fill();
        EXPECT_EQ(Rows()[0], MONITOR_KIND_CAL_TIMER);
        EXPECT_EQ(std::string(UI_ScreenSensorMonitor_Row(MONITOR_KIND_CAL_TIMER).value), c.value);
        EXPECT_EQ(std::string(UI_ScreenSensorMonitor_Row(MONITOR_KIND_CAL_TIMER).unit),
                  c.days == 1 ? "day" : "days");
        EXPECT_EQ(Var(167), c.percent);
        EXPECT_EQ(Var(883), c.stage);
    }
    // A clock in 2005 is not valid: 2009-01-01 00:00 stands in.
    SetClock(2005, 6, 1, 8, 0);
    Set16(13, 4020);
    Set16(14, 720);
    Set16(22, 10);
    const SensorMonitorRemaining remaining = UI_ScreenSensorMonitor_RemainingDays(0);
    EXPECT_EQ(remaining.days, 2);
    EXPECT_EQ(remaining.percent, 20);
}

TEST_F(SensorMonitor, DaysInOperation) {
    Setup(0, 7);
    ASSERT_NE(Open(), nullptr);
    struct Case {
        float hours;
        const char* value;
        const char* unit;
    };
    const Case cases[] = {{24.0f, "1.00", "day"}, {36.0f, "1.50", "days"}, {0.0f, "0.00", "days"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.hours);
        SetFloat(9, c.hours);
        UI_ScreenSensorMonitor_Fill();
        const SensorMonitorRow row = UI_ScreenSensorMonitor_Row(MONITOR_KIND_DAYS_IN_OPERATION);
        EXPECT_EQ(std::string(row.value), c.value);
        EXPECT_EQ(std::string(row.unit), c.unit);
    }
}

// Resistance rows: shown only with the channel's Rg event; status placeholders; the symbol from
// the message records channel x 164 + 1/2 (warning) and + 7/8 (alarm).
TEST_F(SensorMonitor, ResistanceRowsAndTheirMessages) {
    Setup(1, 0);
    SetFloat(9, 30.0f, 1);
    SetFloat(41, 123.4f, 1);
    ASSERT_NE(Open(), nullptr);
    Page(screen_, EVT_PAGE_UP);
    ASSERT_EQ(SensorMonitorChannels.shown, 1);
    EXPECT_EQ(Rows()[5], MONITOR_KIND_RG);
    EXPECT_EQ(std::string(UI_ScreenSensorMonitor_Row(MONITOR_KIND_RG).value), "");
    EXPECT_EQ(UI_ScreenSensorMonitor_Row(MONITOR_KIND_RG).symbol, MONITOR_SYMBOL_NONE);

    SetEvent(1, 7);
    struct Status {
        std::uint8_t status;
        const char* value;
    };
    for (const Status& s : {Status{1, "****"}, Status{2, "____"}, Status{3, "----"},
                            Status{9, "----"}, Status{0, "123"}}) {
        SCOPED_TRACE(int(s.status));
        SetByte(48, s.status, 1);
        UI_ScreenSensorMonitor_Fill();
        EXPECT_EQ(std::string(UI_ScreenSensorMonitor_Row(MONITOR_KIND_RG).value), s.value);
    }
    EXPECT_EQ(UI_ScreenSensorMonitor_Row(MONITOR_KIND_RG).unit, std::string("M?"));

    struct Message {
        std::uint16_t local;  // 0: none
        std::uint8_t symbol;
    };
    for (const Message& m : {Message{1, MONITOR_SYMBOL_WARNING}, Message{2, MONITOR_SYMBOL_WARNING},
                             Message{7, MONITOR_SYMBOL_ALARM}, Message{8, MONITOR_SYMBOL_ALARM},
                             Message{0, MONITOR_SYMBOL_OK}}) {
        SCOPED_TRACE(m.local);
        RaiseRgMessage(1, m.local);
        UI_ScreenSensorMonitor_Fill();
        EXPECT_EQ(UI_ScreenSensorMonitor_Row(MONITOR_KIND_RG).symbol, m.symbol);
        EXPECT_EQ(UI_ScreenSensorMonitor_MessageIcon(1, 1, 7), m.symbol);
    }
    // Channel 0's records are not channel 1's.
    RaiseRgMessage(0, 7);
    EXPECT_EQ(UI_ScreenSensorMonitor_MessageIcon(1, 1, 7), MONITOR_SYMBOL_OK);
    EXPECT_EQ(UI_ScreenSensorMonitor_MessageIcon(0, 1, 7), MONITOR_SYMBOL_ALARM);
    // Rref needs its own event (bit 8).
    EXPECT_EQ(UI_ScreenSensorMonitor_Row(MONITOR_KIND_RREF).symbol, MONITOR_SYMBOL_NONE);
}

TEST_F(SensorMonitor, ElectrolyteRowOfAGasSensor) {
    Setup(0, 15);
    ASSERT_NE(Open(), nullptr);
    EXPECT_EQ(Rows()[5], MONITOR_KIND_ELECTROLYTE);
    EXPECT_EQ(UI_ScreenSensorMonitor_Row(MONITOR_KIND_ELECTROLYTE).symbol, MONITOR_SYMBOL_NONE);
    SetEvent(0, 11);
    UI_ScreenSensorMonitor_Fill();
    EXPECT_EQ(UI_ScreenSensorMonitor_Row(MONITOR_KIND_ELECTROLYTE).symbol, MONITOR_SYMBOL_OK);
}

// Paging: round in both directions (three channels through the step; the board has two); one
// channel hides the page items.
TEST_F(SensorMonitor, PagingStepsRoundTheChannels) {
    EXPECT_EQ(UI_ScreenSensorMonitor_Step(2, 3, EVT_PAGE_UP), 0);
    EXPECT_EQ(UI_ScreenSensorMonitor_Step(0, 3, EVT_PAGE_UP), 1);
    EXPECT_EQ(UI_ScreenSensorMonitor_Step(0, 3, EVT_PAGE_DOWN), 2);
    EXPECT_EQ(UI_ScreenSensorMonitor_Step(2, 3, EVT_PAGE_DOWN), 1);
    EXPECT_EQ(UI_ScreenSensorMonitor_Step(0, 0, EVT_PAGE_UP), 0);
    EXPECT_EQ(UI_ScreenSensorMonitor_Step(1, 3, EVT_TICK), 1);

    ASSERT_NE(Open(), nullptr);
    EXPECT_EQ(SensorMonitorChannels.count, 1);
    EXPECT_EQ(PageItemState(12356), 255);
    EXPECT_EQ(PageItemState(12357), 255);

    Setup(1, 21);
    ASSERT_NE(Open(), nullptr);
    EXPECT_EQ(SensorMonitorChannels.count, 2);
    EXPECT_EQ(PageItemState(12356), 0);
    EXPECT_EQ(PageItemState(12357), 0);
    Page(screen_, EVT_PAGE_DOWN);
    EXPECT_EQ(SensorMonitorChannels.shown, 1);
    EXPECT_EQ(Narrow(UiVar_monitor_header), "Ch2 -- TDL");
    Page(screen_, EVT_PAGE_UP);
    EXPECT_EQ(SensorMonitorChannels.shown, 0);
}

// Stale rows: a channel without a row set, or no channel at all, keeps nothing of the channel
// shown before (all seven rows 255, bars cleared, empty header).
TEST_F(SensorMonitor, NoRowSetLeavesNothingOfThePreviousChannel) {
    Setup(0, 0);
    Setup(1, 19);
    SetFloat(9, 30.0f);
    SetFloat(60, 50.0f);
    ASSERT_NE(Open(), nullptr);
    EXPECT_EQ(Rows()[0], 0);
    EXPECT_EQ(Var(167), 50);
    Page(screen_, EVT_PAGE_UP);
    EXPECT_EQ(Rows(), std::vector<int>(7, kNo));
    EXPECT_EQ(Var(167), 0);
    EXPECT_EQ(Narrow(UiVar_monitor_header), "Ch2 -- Turb. Dig");

    Setup(0, 0, false);
    Setup(1, 19, false);
    ASSERT_NE(Open(), nullptr);
    EXPECT_EQ(SensorMonitorChannels.count, 0);
    EXPECT_EQ(Rows(), std::vector<int>(7, kNo));
    EXPECT_EQ(Narrow(UiVar_monitor_header), "");
    EXPECT_EQ(PageItemState(12356), 255);
}

TEST_F(SensorMonitor, LayoutsMatchTheirReferences) {
    // An O2 gas sensor with its electrolyte (the first channel: the test board keeps a sensor
    // record only there), and a pH sensor with Rg and Rref diagnostics.
    Setup(0, 1);
    Setup(1, 0);
    std::memcpy(Sensor(0)->model, "ABCDEFGHIJKG", 12);
    SetFloat(9, 100.0f);
    SetFloat(39, 500.0f);
    SetFloat(40, 20.0f);
    SetFloat(41, 90.0f);
    SetFloat(42, 70.0f);
    SetFloat(43, 30.0f);
    SetFloat(44, 92.0f);
    Set16(0, 5);
    Set16(3, 50);
    SetEvent(0, 11);
    SetFloat(9, 800.0f, 1);
    SetFloat(59, 300.0f, 1);
    SetFloat(60, 45.0f, 1);
    SetFloat(63, 25.0f, 1);
    SetFloat(64, 84.0f, 1);
    Set16(0, 12, 1);
    Set16(3, 50, 1);
    Set16(2, 46, 1);
    Set16(5, 50, 1);
    SetFloat(41, 350.0f, 1);
    SetFloat(44, 12.0f, 1);
    SetEvent(1, 7);
    SetEvent(1, 8);
    RaiseRgMessage(1, 1);
    ASSERT_NE(Open(), nullptr);
    ASSERT_EQ(Rows()[5], MONITOR_KIND_ELECTROLYTE);
    GUI_DrawScreen(&screen_->header);
    test_support::ExpectFrame("sensor_monitor_o2");
    Page(screen_, EVT_PAGE_UP);
    GUI_DrawScreen(&screen_->header);
    test_support::ExpectFrame("sensor_monitor_ph");
}

// Through the UI step: the screen opens by id, its page item steps to the other channel, a tick
// refills the rows.
class SensorMonitorMainLoop : public qdx_test::QdxScreenBase {
  protected:
    static void Post(const AppEvent& event) {
        APP_QUEUE_TryPut(&GuiEventQueue, event);
        UI_Main_Process();
    }
    static void Tap(std::uint32_t item) {
        Post({EVT_KEY, item, UI_PHASE_SHORT_RELEASE, 0});
        for (int k = 0; k < 4; ++k) {
            UI_Main_Process();
        }
    }
    static std::uint32_t Top() { return UiCurrentScreenId.load(); }
};

TEST_F(SensorMonitorMainLoop, PageItemStepsAndTicksRefill) {
    Setup(1, 21);
    SetFloat(28, 10.0f, 1);
    UI_Main_Initialize();
    const std::uint32_t start = Top();
    Post({EVT_OPEN_SCREEN, SCREEN_SENSOR_MONITOR, 0, 0});
    ASSERT_EQ(Top(), SCREEN_SENSOR_MONITOR);
    EXPECT_EQ(SensorMonitorChannels.shown, 0);
    Tap(12357);
    EXPECT_EQ(SensorMonitorChannels.shown, 1);
    EXPECT_EQ(std::string(UI_ScreenSensorMonitor_Row(MONITOR_KIND_DLI).value), "10");
    SetFloat(28, 11.0f, 1);
    Post({EVT_TICK, 0, 0, 0});
    EXPECT_EQ(std::string(UI_ScreenSensorMonitor_Row(MONITOR_KIND_DLI).value), "11");
    Tap(12332);
    EXPECT_EQ(Top(), start);
}

}  // namespace
