// The trend screens: the chart drawn whenever the screen draws itself, the set-up popup's choices
// stored for the line on return, the shown line's own settings loaded on the next tick, and the
// view item's log-out.
#include "ui_screen_trend.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <mutex>

#include "app_pid.h"
#include "app_queue.h"
#include "app_settings_channel.h"
#include "app_settings_users.h"
#include "fmt_number.h"
#include "gui_display.h"
#include "gui_draw.h"
#include "gui_trend_chart.h"
#include "gui_widget.h"
#include "settings_test_support.h"
#include "ui_main.h"
#include "ui_trend.h"
#include "ui_value_field.h"

namespace {

class TrendScreenTest : public settings_test::SettingsFixture {
  protected:
    void SetUp() override {
        SettingsFixture::SetUp();
        GUI_Initialize();
        GUI_InitializePools();
        UI_DisplayLine_Initialize();
        APP_PID_Initialize();
        APP_PID_GetSettings()->source = 0xFF;
        TREND_Reset();
        UiHomeLines = HomeLineSelection{};
        UiLogin = {1, 0};
        APP_SETTINGS_GetUserTable()->header = 0;
        home_ = GUI_CreateScreen(SCREEN_HOME, 2520, nullptr, nullptr, 0, nullptr, nullptr);
    }
    void TearDown() override {
        UiLogin = {0, UI_USER_ANONYMOUS};
        APP_SETTINGS_GetUserTable()->header = 0;
        UiTopScreen = nullptr;
        GUI_InitializePools();
        SettingsFixture::TearDown();
    }
    static void SetUnit(std::uint8_t entry, std::uint32_t unit) {
        const auto channel = static_cast<std::uint8_t>(entry / 4);
        APP_SETTINGS_GetMeasurementEntry(channel, entry % 4)->unit_code = unit;
        APP_SETTINGS_GetMeasurementEntry(channel, 4 + entry % 4)->unit_code = unit;
        APP_SETTINGS_RefreshActiveRecords(channel);
        DisplayLineTable[entry].entry = APP_SETTINGS_GetActiveMeasurement(channel, entry % 4);
    }
    static void SetValue(WidgetHeader* screen, std::uint32_t item, std::uint32_t text_id) {
        WidgetHeader* w = UI_Widget_FindById(screen, item);
        ASSERT_NE(w, nullptr) << item;
        const AppEvent set{EVT_SET_VALUE, item, text_id, 0};
        w->handler(w, &set);
    }
    static std::uint8_t Pixel(int x, int y) {
        const std::uint8_t byte = GUI_GetFrameBuffer()[y * GUI_STRIDE + x / 2];
        return (x & 1) == 0 ? byte >> 4 : byte & 0x0F;
    }
    std::lock_guard<GuiDisplayMutex> lock_{GUI_DisplayLock()};
    ScreenWidget* home_ = nullptr;
};

// Every way the UI step makes a trend screen draw itself (opened, refreshed, a child closed over
// it) draws the chart over the page: its value axis, time axis and last grid line.
TEST_F(TrendScreenTest, ScreenDrawsItsChartOnEveryDraw) {
    using BuildFn = ScreenWidget* (*)(ScreenWidget*, std::uint32_t);
    struct Case {
        const char* what;
        BuildFn build;
        AppEvent event;
    };
    const Case cases[] = {
        {"trend opened", UI_ScreenTrend_Build, {EVT_OPEN_SCREEN, SCREEN_TREND, 0, 0}},
        {"trend refreshed", UI_ScreenTrend_Build, {EVT_REFRESH, 0, 0, 0}},
        {"trend after the set-up",
         UI_ScreenTrend_Build,
         {EVT_BACK, SCREEN_TREND, 4, SCREEN_TREND_SETUP}},
        {"trend after messages",
         UI_ScreenTrend_Build,
         {EVT_BACK, SCREEN_TREND, 4, SCREEN_MESSAGES}},
        {"trend returned", UI_ScreenTrend_Build, {EVT_RETURNED, 0, 0, 0}},
        {"view opened", UI_ScreenTrendView_Build, {EVT_OPEN_SCREEN, SCREEN_TREND_VIEW, 0, 0}},
        {"view refreshed", UI_ScreenTrendView_Build, {EVT_REFRESH, 0, 0, 0}},
    };
    SetUnit(0, 21);
    TREND_Tick();
    for (const Case& c : cases) {
        ScreenWidget* trend = c.build(home_, 0);
        UI_Main_SetTopScreen(trend);
        const auto* chart = reinterpret_cast<const TrendChartWidget*>(
            UI_Widget_FindById(&trend->header, WID_TREND_CHART));
        ASSERT_NE(chart, nullptr) << c.what;
        GUI_FillRect(0, 0, GUI_WIDTH - 1, GUI_HEIGHT - 1, 15);
        trend->header.handler(&trend->header, &c.event);
        for (int y = chart->top - 15; y <= chart->bottom; ++y) {
            ASSERT_NE(Pixel(chart->left, y), 15) << c.what << ": value axis, y " << y;
            ASSERT_EQ(Pixel(chart->right, y), 5) << c.what << ": grid line, y " << y;
        }
        for (int x = chart->left; x <= chart->right; ++x) {
            ASSERT_NE(Pixel(x, chart->bottom), 15) << c.what << ": time axis, x " << x;
        }
        UiTopScreen = nullptr;
        GUI_DestroyChildren(&trend->header);
        GUI_ReleaseTree(&trend->header);
    }
}

// "individual" with maximum 14 and minimum 2 and the day period, chosen for a pH line, are the
// line's settings once the set-up returns; the chart takes them.
TEST_F(TrendScreenTest, SetupChoicesAreStoredForTheLineOnReturn) {
    SetUnit(1, 21);
    TREND_Tick();  // the unit change resets the line to pH's limits
    UiHomeLines.trend_line = 1;
    ScreenWidget* trend = UI_ScreenTrend_Build(home_, 0);
    EXPECT_EQ(TrendCurrentLine, 1);
    EXPECT_EQ(TrendChartDescriptors[0].maximum, 20.0f);
    ASSERT_NE(UI_Widget_FindById(&trend->header, WID_TREND_CHART), nullptr);

    ScreenWidget* setup = UI_ScreenTrendSetup_Build(trend, 0);
    SetValue(&setup->header, WID_TREND_PERIOD, TEXT_TREND_DAY);
    SetValue(&setup->header, WID_TREND_SCALE, TEXT_TREND_INDIVIDUAL);
    std::copy_n(u"14", 3, UiTrendEntryText[0]);
    std::copy_n(u"2", 2, UiTrendEntryText[1]);
    UiTrendEntryPrefix[0] = UiTrendEntryPrefix[1] = UNIT_PREFIX_NONE;
    SetValue(&setup->header, WID_TREND_MAXIMUM, 0);
    SetValue(&setup->header, WID_TREND_MINIMUM, 0);
    GUI_ReleaseTree(&setup->header);

    const AppEvent back{EVT_BACK, SCREEN_TREND, 4, SCREEN_TREND_SETUP};
    UI_ScreenTrend_Handler(&trend->header, &back);
    const TrendLineSettings& s = TrendLineSettingsTable[1];
    EXPECT_EQ(s.rate, TREND_RATE_DAY);
    EXPECT_EQ(s.manual, 1);
    EXPECT_EQ(s.maximum, 14.0f);
    EXPECT_EQ(s.minimum, 2.0f);
    EXPECT_EQ(TrendView.rate, TREND_RATE_DAY);
    const auto* chart =
        reinterpret_cast<TrendChartWidget*>(UI_Widget_FindById(&trend->header, WID_TREND_CHART));
    EXPECT_EQ(chart->maximum, 14.0f);
    EXPECT_EQ(chart->minimum, 2.0f);
    EXPECT_EQ(TrendLineSettingsTable[0].manual, 0) << "another line keeps its settings";

    // The tick after the shown line changes loads that line's own settings.
    TrendLineSettingsTable[2] = {TREND_RATE_HOUR, 1, {0, 0}, 8.0f, 4.0f};
    SetUnit(2, 21);
    UiHomeLines.trend_line = 2;
    auto* field =
        reinterpret_cast<ValueFieldWidget*>(UI_Widget_FindById(&trend->header, WID_VALUE_FIELD_1));
    field->change = 1;
    const AppEvent tick{EVT_TICK, 0, 0, 0};
    UI_ScreenTrend_Handler(&trend->header, &tick);
    EXPECT_EQ(TrendCurrentLine, 2);
    EXPECT_EQ(TrendCurrentSettings.maximum, 8.0f);
    EXPECT_EQ(chart->maximum, 8.0f);
    EXPECT_EQ(TrendView.rate, TREND_RATE_HOUR);
}

// The view item logs the user out and opens the view; the view's menu item logs the anonymous
// user in again without protection, or asks by the protection mode.
TEST_F(TrendScreenTest, ViewLogsOutAndMenuAsksByProtection) {
    APP_QUEUE_Reset(&GuiEventQueue);
    UI_ScreenTrend_OnView(nullptr);
    EXPECT_EQ(UiLogin.logged_in, 0);
    EXPECT_EQ(UiLogin.user, UI_USER_ANONYMOUS);
    AppEvent event{};
    ASSERT_EQ(APP_QUEUE_Take(&GuiEventQueue, &event), 1);
    EXPECT_EQ(event.code, EVT_OPEN_SCREEN);
    EXPECT_EQ(event.argument1, SCREEN_TREND_VIEW);

    struct Case {
        std::uint8_t protection;
        std::uint32_t code;
        std::uint32_t a;
    };
    for (const Case& c : {Case{0, EVT_BACK, SCREEN_TREND}, Case{1, EVT_OPEN_SCREEN, 0xA004},
                          Case{2, EVT_OPEN_SCREEN, SCREEN_LOGIN}}) {
        UiLogin = {0, UI_USER_ANONYMOUS};
        APP_SETTINGS_GetUserTable()->header = c.protection;
        UI_ScreenTrendView_OnMenu(nullptr);
        ASSERT_EQ(APP_QUEUE_Take(&GuiEventQueue, &event), 1) << int(c.protection);
        EXPECT_EQ(event.code, c.code);
        EXPECT_EQ(event.argument1, c.a);
        EXPECT_EQ(UiLogin.logged_in, c.protection == 0 ? 1 : 0);
    }
    APP_SETTINGS_GetUserTable()->header = 7;
    UI_ScreenTrendView_OnMenu(nullptr);
    EXPECT_EQ(APP_QUEUE_Take(&GuiEventQueue, &event), 0) << "another mode posts nothing";
}

}  // namespace
