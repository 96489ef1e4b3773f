// The trend chart: where samples plot, the scroll of a full chart when a sample arrives through
// the UI tick, the gap an out-of-scale sample leaves, the time labels of an unset clock and the
// look of a chart with a fixed sample set.
#include "gui_trend_chart.h"

#include <gtest/gtest.h>

#include <cmath>
#include <mutex>
#include <string>
#include <vector>

#include "app_data.h"
#include "app_pid.h"
#include "gui_display.h"
#include "gui_draw.h"
#include "gui_widget.h"
#include "screen_test.h"
#include "settings_test_support.h"
#include "ui_main.h"
#include "ui_value_field.h"
#include "vt_rtc.h"

namespace {

// 1 June 2024 10:00 UTC; the labels of the reference image print the local time of the test's
// time zone, which the test run fixes to UTC.
std::int64_t FixedWall() {
    return 1717236000000;
}
std::int64_t UnsetWall() {
    return 0;  // 1970: not a valid instrument date
}

class TrendChartTest : public settings_test::SettingsFixture {
  protected:
    void SetUp() override {
        SettingsFixture::SetUp();
        GUI_Initialize();
        GUI_InitializePools();
        UI_DisplayLine_Initialize();
        APP_PID_Initialize();
        APP_PID_GetSettings()->source = 0xFF;
        TREND_Reset();
        GUI_FillRect(0, 0, GUI_WIDTH - 1, GUI_HEIGHT - 1, 15);
        screen_ = GUI_CreateScreen(SCREEN_TREND, 2509, nullptr, nullptr, 0, nullptr, nullptr);
        VT_RTC_SetWallClock_i(UnsetWall);
    }
    void TearDown() override {
        VT_RTC_SetWallClock_i(nullptr);
        UiTopScreen = nullptr;
        GUI_InitializePools();
        SettingsFixture::TearDown();
    }
    // Line 0 of the hour buffer holds values; a chart of 0-20 shows it.
    TrendChartWidget* ChartOf(const std::vector<float>& values) {
        for (float v : values) {
            TREND_AddSample(0, TREND_RATE_HOUR, v, 0);
        }
        TrendCurrentLine = 0;
        TrendCurrentSettings.rate = TREND_RATE_HOUR;
        TrendChartDescriptors[0].maximum = 20.0f;
        TrendChartDescriptors[0].minimum = 0.0f;
        TREND_SelectView();
        TrendChartWidget* chart = GUI_TrendCreate(screen_, &TrendChartDescriptors[0]);
        GUI_TrendDraw(&chart->header);
        return chart;
    }
    static std::uint8_t Pixel(int x, int y) {
        const std::uint8_t byte = GUI_GetFrameBuffer()[y * GUI_STRIDE + x / 2];
        return (x & 1) == 0 ? byte >> 4 : byte & 0x0F;
    }
    static bool PlottedInColumn(const TrendChartWidget* c, int x) {
        for (int y = c->top; y <= c->bottom; ++y) {
            if (Pixel(x, y) == 0) {
                return true;
            }
        }
        return false;
    }
    std::lock_guard<GuiDisplayMutex> lock_{GUI_DisplayLock()};
    ScreenWidget* screen_ = nullptr;
};

// 100 samples plot at x 40-139, one pixel a sample, at the row of their value.
TEST_F(TrendChartTest, SamplesPlotOnePixelApart) {
    const TrendChartWidget* chart = ChartOf(std::vector<float>(100, 10.0f));
    EXPECT_EQ(chart->shown, 100u);
    EXPECT_EQ(chart->pixels_per_time_division, 40);
    EXPECT_EQ(chart->pixels_per_value_division, 29);
    const int row = 190 - 58;  // 10 of 0-20: 2 divisions of 29 pixels
    for (int x = 40; x <= 139; ++x) {
        EXPECT_EQ(Pixel(x, row), 0) << "x " << x;
    }
    EXPECT_FALSE(PlottedInColumn(chart, 141));
    EXPECT_EQ(GUI_TrendSampleX(chart, 240), 280);
}

// The scale maximum is 116 pixels above the bottom; a value just above it, a NaN or the invalid
// sample are outside, and a sample outside leaves a gap on both sides.
TEST_F(TrendChartTest, OutOfScaleSamplesLeaveAGap) {
    const TrendChartWidget* chart = ChartOf({10.0f, 10.0f, 20.5f, 10.0f, 10.0f});
    EXPECT_EQ(GUI_TrendRowOf(chart, 20.0f), 190 - 116);
    EXPECT_EQ(GUI_TrendRowOf(chart, 0.0f), 190);
    for (float v : {20.001f, -0.001f, TREND_INVALID_SAMPLE, NAN}) {
        EXPECT_EQ(GUI_TrendRowOf(chart, v), chart->top - 1) << v;
    }
    EXPECT_TRUE(PlottedInColumn(chart, 41));
    EXPECT_FALSE(PlottedInColumn(chart, 42)) << "the sample above the scale";
    EXPECT_TRUE(PlottedInColumn(chart, 43));
}

// A full chart: the 242nd sample, taken by the UI tick while the trend screen is on top, scrolls
// every plot row one pixel to the left and plots at x 280.
TEST_F(TrendChartTest, NewSampleScrollsAFullChart) {
    std::vector<float> values;
    for (int k = 0; k < 241; ++k) {
        values.push_back(static_cast<float>(k % 17));
    }
    TrendChartWidget* chart = ChartOf(values);
    EXPECT_EQ(chart->shown, 241u);
    std::vector<std::uint8_t> before(GUI_GetFrameBuffer(), GUI_GetFrameBuffer() + GUI_FRAME_BYTES);
    const auto was = [&before](int x, int y) {
        const std::uint8_t byte = before[y * GUI_STRIDE + x / 2];
        return (x & 1) == 0 ? byte >> 4 : byte & 0x0F;
    };

    UI_Main_SetTopScreen(screen_);
    const float newest = 19.0f;
    const std::uint8_t ok = 0;
    APP_DATA_Set(MEA_ITEM_STATUS, 0, &ok, sizeof ok);
    APP_DATA_Set(MEA_ITEM_VALUE, 0, &newest, sizeof newest);
    for (int t = 0; t < 15; ++t) {
        TREND_Tick();
    }
    EXPECT_EQ(TrendView.count, 241u);
    EXPECT_EQ(TREND_GetSample(240), newest);
    EXPECT_EQ(TREND_GetSample(0), 1.0f) << "the oldest sample is dropped";
    const int row = GUI_TrendRowOf(chart, newest);
    EXPECT_EQ(Pixel(280, row), 0);
    for (int y = chart->top + 1; y < chart->bottom; ++y) {
        for (int x = 41; x <= 277; ++x) {
            ASSERT_EQ(Pixel(x, y) == 0, was(x + 1, y) == 0) << "x " << x << " y " << y;
        }
    }
    // A grid column that loses the plot gets its grid colour back.
    for (int y = chart->top + 1; y < chart->bottom; ++y) {
        if (Pixel(80, y) != 0) {
            EXPECT_EQ(Pixel(80, y), 5) << "y " << y;
        }
    }
}

// With the clock unset and nothing stored the hour chart counts from 1 January 2009, 00:00.
TEST_F(TrendChartTest, TimeLabelsOfAnUnsetClock) {
    const TrendChartWidget* chart = ChartOf({});
    char labels[GUI_TREND_GRID_MAX][8]{};
    ASSERT_EQ(GUI_TrendFormatTimeLabels(chart, labels, GUI_TREND_GRID_MAX), 7u);
    const char* expected[] = {"00:00", "00:10", "00:20", "00:30", "00:40", "00:50", "01:00"};
    for (int l = 0; l < 7; ++l) {
        EXPECT_STREQ(labels[l], expected[l]) << l;
    }
}

// Without samples the chart still shows its frame: both axes, the grid, the scale labels and the
// time labels; nothing is plotted.
TEST_F(TrendChartTest, EmptyChartShowsAxesAndLabels) {
    VT_RTC_SetWallClock_i(FixedWall);
    const TrendChartWidget* chart = ChartOf({});
    EXPECT_EQ(chart->shown, 0u);
    for (int y = chart->top - 15; y <= chart->bottom; ++y) {
        ASSERT_NE(Pixel(chart->left, y), 15) << "value axis (grid, ticks on it), y " << y;
        ASSERT_EQ(Pixel(chart->right, y), 5) << "last grid line, y " << y;
    }
    for (int x = chart->left; x <= chart->right; ++x) {
        ASSERT_NE(Pixel(x, chart->bottom), 15) << "time axis, x " << x;
    }
    const auto inked = [](int x0, int y0, int x1, int y1) {
        for (int y = y0; y <= y1; ++y) {
            for (int x = x0; x <= x1; ++x) {
                if (Pixel(x, y) != 15) {
                    return true;
                }
            }
        }
        return false;
    };
    EXPECT_TRUE(inked(0, chart->top - 4, chart->left - 3, chart->bottom + 4)) << "scale labels";
    EXPECT_TRUE(inked(chart->left - 12, chart->bottom + 4, chart->right + 12, chart->bottom + 16))
        << "time labels";
    for (int x = chart->left + 1; x < chart->right; ++x) {
        ASSERT_FALSE(PlottedInColumn(chart, x)) << "x " << x;
    }
    test_support::ExpectFrame("trend_chart_empty");
}

// 60 known samples (a quarter of an hour): a sine around 10 with one invalid sample at 30.
TEST_F(TrendChartTest, SixtySamplesLookAsTheirReference) {
    VT_RTC_SetWallClock_i(FixedWall);
    const auto wave = [](int k) { return 10.0f + 8.0f * std::sin(static_cast<float>(k) * 0.2f); };
    std::vector<float> values;
    for (int k = 0; k < 60; ++k) {
        values.push_back(k == 30 ? TREND_INVALID_SAMPLE : wave(k));
    }
    const TrendChartWidget* chart = ChartOf(values);
    EXPECT_EQ(chart->shown, 60u);
    EXPECT_TRUE(PlottedInColumn(chart, 40));
    EXPECT_TRUE(PlottedInColumn(chart, 99));
    EXPECT_NE(Pixel(70, GUI_TrendRowOf(chart, wave(30))), 0) << "the invalid sample: a gap";
    EXPECT_FALSE(PlottedInColumn(chart, 101));
    test_support::ExpectFrame("trend_chart_60_samples");
}

// The chart of a fixed sample set and clock: a ramp with a gap, the axis labels of 0-20.
TEST_F(TrendChartTest, ChartLooksAsItsReference) {
    VT_RTC_SetWallClock_i(FixedWall);
    std::vector<float> values;
    for (int k = 0; k < 180; ++k) {
        // A ramp of 2 to 16.75 every 60 samples, above the scale for samples 90-99.
        values.push_back(k >= 90 && k < 100 ? 25.0f : 2.0f + static_cast<float>(k % 60) * 0.25f);
    }
    ChartOf(values);
    test_support::ExpectFrame("trend_chart_hour");
}

}  // namespace
