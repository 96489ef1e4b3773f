// Trend buffers: sampling periods, the ring's wrap, invalid samples, the reset on a unit change,
// the PID output's line, the unit entry limits and the axis set-up of the shown line.
#include "ui_trend.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <mutex>

#include "app_data.h"
#include "app_pid.h"
#include "app_settings_channel.h"
#include "fmt_number.h"
#include "gui_display.h"
#include "settings_test_support.h"
#include "ui_option_list.h"
#include "ui_value_field.h"

namespace {

class TrendTest : public settings_test::SettingsFixture {
  protected:
    void SetUp() override {
        SettingsFixture::SetUp();
        // The unit changes below start from the units of a fresh program; an earlier test may
        // have left others in the measurement records.
        for (std::uint8_t channel = 0; channel < APP_SETTINGS_CHANNELS; ++channel) {
            for (std::uint8_t index = 0; index < 8; ++index) {
                if (MeasurementEntry* entry = APP_SETTINGS_GetMeasurementEntry(channel, index)) {
                    *entry = MeasurementEntry{};
                }
            }
            APP_SETTINGS_RefreshActiveRecords(channel);
        }
        UI_DisplayLine_Initialize();
        APP_PID_Initialize();
        *APP_PID_GetSettings() = PidSettings{};
        APP_PID_GetSettings()->source = 0xFF;
        TREND_Reset();
    }
    static void SetStatus(std::uint8_t entry, std::uint8_t status) {
        APP_DATA_Set(MEA_ITEM_STATUS | (entry % 4u), entry / 4, &status, sizeof status);
    }
    static void SetValue(std::uint8_t entry, float value) {
        SetStatus(entry, 0);
        APP_DATA_Set(MEA_ITEM_VALUE | (entry % 4u), entry / 4, &value, sizeof value);
    }
    // The active entry of measurement entry n (both modes) gets unit.
    static void SetUnit(std::uint8_t entry, std::uint32_t unit) {
        const auto channel = static_cast<std::uint8_t>(entry / 4);
        APP_SETTINGS_GetMeasurementEntry(channel, entry % 4)->unit_code = unit;
        APP_SETTINGS_GetMeasurementEntry(channel, 4 + entry % 4)->unit_code = unit;
        APP_SETTINGS_RefreshActiveRecords(channel);
        DisplayLineTable[entry].entry = APP_SETTINGS_GetActiveMeasurement(channel, entry % 4);
    }
    static void Ticks(int n) {
        for (int i = 0; i < n; ++i) {
            TREND_Tick();
        }
    }
    static std::uint32_t Count(std::uint8_t rate, std::uint8_t line) {
        return TrendBuffers.rates[rate].headers[line].count;
    }
    static void View(std::uint8_t line, std::uint8_t rate) {
        TrendCurrentLine = line;
        TrendCurrentSettings.rate = rate;
        TREND_SelectView();
    }
    std::lock_guard<GuiDisplayMutex> lock_{GUI_DisplayLock()};
};

// 15 ticks a sample for the hour buffer, 360 for the day buffer; every sampled line and the PID
// line fill together, lines 8-11 never.
TEST_F(TrendTest, SamplingPeriodsOfBothBuffers) {
    Ticks(45);
    for (std::uint8_t line = 0; line < 8; ++line) {
        EXPECT_EQ(Count(TREND_RATE_HOUR, line), 3u) << "line " << int(line);
        EXPECT_EQ(Count(TREND_RATE_DAY, line), 0u) << "line " << int(line);
    }
    EXPECT_EQ(Count(TREND_RATE_HOUR, TREND_LINE_PID), 3u);
    Ticks(360 - 45);
    EXPECT_EQ(Count(TREND_RATE_DAY, 0), 1u);
    EXPECT_EQ(Count(TREND_RATE_HOUR, 0), 24u);
    for (std::uint8_t line = 8; line < TREND_LINE_PID; ++line) {
        EXPECT_EQ(Count(TREND_RATE_HOUR, line), 0u);
    }
}

// The ring keeps the newest 241 samples: the 242nd overwrites the first, and index 0 then reads
// the second one stored. Invalid lines and rates are refused.
TEST_F(TrendTest, RingWrapsAfter241Samples) {
    for (int k = 1; k <= 242; ++k) {
        ASSERT_EQ(TREND_AddSample(3, TREND_RATE_DAY, static_cast<float>(k), 0), 1);
    }
    EXPECT_EQ(Count(TREND_RATE_DAY, 3), 241u);
    EXPECT_EQ(TrendBuffers.rates[1].headers[3].next, 1u);
    View(3, TREND_RATE_DAY);
    EXPECT_EQ(TREND_GetSampleAt(0), 2.0f);
    EXPECT_EQ(TREND_GetSampleAt(240), 242.0f);
    EXPECT_EQ(TrendChartDescriptors[TREND_RATE_DAY].shown, 241u);

    // Before the wrap, index i is slot i.
    TREND_AddSample(4, TREND_RATE_DAY, 7.0f, 0);
    View(4, TREND_RATE_DAY);
    EXPECT_EQ(TREND_GetSampleAt(0), 7.0f);
    EXPECT_EQ(TrendChartDescriptors[TREND_RATE_DAY].shown, 1u);

    EXPECT_EQ(TREND_AddSample(13, 0, 1.0f, 0), 0);
    EXPECT_EQ(TREND_AddSample(0, 2, 1.0f, 0), 0);
    // A current line of 13 keeps the line viewed before.
    View(13, TREND_RATE_DAY);
    EXPECT_EQ(TrendView.line, 4);
}

// The stored value and status of each measurement status; every status but 0 reads back as
// 2^126.
TEST_F(TrendTest, MeasurementStatusesAsStored) {
    struct Case {
        std::uint8_t status;
        float value;
        std::uint8_t stored_status;
        float stored_value;
    };
    const float inf = std::numeric_limits<float>::infinity();
    const Case cases[] = {
        {0, 7.5f, 0, 7.5f}, {2, 7.5f, 2, 0.0f}, {1, 7.5f, 1, 0.0f},
        {9, 7.5f, 3, 0.0f}, {0, inf, 1, inf},
    };
    for (const Case& c : cases) {
        TREND_Reset();
        SetValue(1, c.value);
        SetStatus(1, c.status);
        TREND_SampleAll(TREND_RATE_HOUR);
        const TrendRing& ring = TrendBuffers.rates[0].rings[1];
        EXPECT_EQ(ring.status[0], c.stored_status) << "status " << int(c.status);
        EXPECT_EQ(ring.values[0], c.stored_value) << "status " << int(c.status);
        View(1, TREND_RATE_HOUR);
        EXPECT_EQ(TREND_GetSampleAt(0), c.stored_status == 0 ? c.value : TREND_INVALID_SAMPLE);
    }
    EXPECT_EQ(TREND_INVALID_SAMPLE, std::ldexp(1.0f, 126));
    EXPECT_FLOAT_EQ(TREND_INVALID_SAMPLE, 8.50706e37f);

    TREND_Reset();
    SetValue(2, std::numeric_limits<float>::quiet_NaN());
    TREND_SampleAll(TREND_RATE_HOUR);
    EXPECT_EQ(TrendBuffers.rates[0].rings[2].status[0], 3) << "a NaN is invalid";
}

// A unit change empties the line in both buffers and resets its settings to the unit's entry
// limits with the hour period; the other lines keep theirs.
TEST_F(TrendTest, UnitChangeEmptiesTheLine) {
    Ticks(30);
    TrendLineSettingsTable[0] = {TREND_RATE_DAY, 1, {0, 0}, 14.0f, 2.0f};
    TrendLineSettingsTable[1] = {TREND_RATE_DAY, 1, {0, 0}, 5.0f, 1.0f};
    TrendBuffers.rates[1].headers[0] = {4, 4};
    SetUnit(0, 21);  // pH
    TREND_Tick();
    EXPECT_EQ(Count(TREND_RATE_HOUR, 0), 0u);
    EXPECT_EQ(Count(TREND_RATE_DAY, 0), 0u);
    EXPECT_EQ(TrendBuffers.rates[0].headers[0].next, 0u);
    EXPECT_EQ(Count(TREND_RATE_HOUR, 1), 2u);
    const TrendLineSettings& s = TrendLineSettingsTable[0];
    EXPECT_EQ(s.rate, TREND_RATE_HOUR);
    EXPECT_EQ(s.manual, 0);
    EXPECT_EQ(s.maximum, 20.0f);
    EXPECT_EQ(s.minimum, -2.0f);
    EXPECT_EQ(TrendLineSettingsTable[1].maximum, 5.0f) << "another line keeps its settings";

    // A line showing the PID output resets to 0-100.
    DisplayLineTable[1].entry = &PidOutputEntry;
    SetUnit(1, 7);
    DisplayLineTable[1].entry = &PidOutputEntry;
    TREND_Tick();
    EXPECT_EQ(TrendLineSettingsTable[1].maximum, 100.0f);
    EXPECT_EQ(TrendLineSettingsTable[1].minimum, 0.0f);
}

// Line 12: 0.0 with status 3 without a display line, a source or an output to drive; otherwise
// the output in percent, signed by the output that acts.
TEST_F(TrendTest, PidOutputLine) {
    PidSettings& s = *APP_PID_GetSettings();
    APP_PID_SetOutputValue(0, 0.25f);
    struct Case {
        const char* what;
        std::uint8_t display_line;
        std::uint8_t source;
        std::uint8_t kind;
        std::uint8_t relay1, relay2, analog1, analog2;
        std::uint8_t status;
        float value;
    };
    const Case cases[] = {
        {"no display line", 0, 0, 0, 1, 0, 0, 0, 3, 0.0f},
        {"no source", 1, 0xFF, 0, 1, 0, 0, 0, 3, 0.0f},
        {"no relay", 1, 0, 1, 0, 0, 1, 1, 3, 0.0f},
        {"relay of output 1", 1, 0, 0, 2, 0, 0, 0, 0, 25.0f},
        {"relay of output 2", 1, 0, 1, 0, 3, 0, 0, 0, -25.0f},
        {"analog flag 2", 2, 4, 2, 0, 0, 0, 1, 0, -25.0f},
        {"no analog flag", 2, 4, 2, 1, 1, 0, 0, 3, 0.0f},
        {"other kind, both buffers positive", 1, 0, 3, 0, 0, 0, 0, 0, 25.0f},
    };
    for (const Case& c : cases) {
        TREND_Reset();
        s.display_line = c.display_line;
        s.source = c.source;
        s.output_type = c.kind;
        s.relay[0] = c.relay1;
        s.relay[1] = c.relay2;
        s.analog_output[0] = c.analog1;
        s.analog_output[1] = c.analog2;
        for (std::uint8_t rate = 0; rate < TREND_RATES; ++rate) {
            TREND_SampleAll(rate);
            const TrendRing& ring = TrendBuffers.rates[rate].rings[TREND_LINE_PID];
            EXPECT_EQ(ring.status[0], c.status) << c.what << " rate " << int(rate);
            EXPECT_FLOAT_EQ(ring.values[0], c.value) << c.what << " rate " << int(rate);
        }
    }
}

// The examples of the unit table, and a code without a row.
TEST_F(TrendTest, UnitEntryLimits) {
    struct Case {
        std::uint32_t unit;
        float upper, lower;
    };
    const Case cases[] = {{7, 2000, -50}, {8, 3632, -58}, {21, 20, -2}, {22, 2, -2}, {37, 100, 0}};
    for (const Case& c : cases) {
        EXPECT_EQ(UNIT_ENTRY_UPPER(c.unit), c.upper) << c.unit;
        EXPECT_EQ(UNIT_ENTRY_LOWER(c.unit), c.lower) << c.unit;
    }
    EXPECT_EQ(UNIT_PREFIX_CLASS(3), 0) << "S/cm takes the metric prefixes";
    EXPECT_EQ(UNIT_PREFIX_CLASS(52), 2) << "mbar takes the pressure units";
    EXPECT_EQ(UNIT_PREFIX_CLASS(21), 255);
    EXPECT_EQ(UNIT_ENTRY_UPPER(1000), 0.0f);
    EXPECT_EQ(UNIT_PREFIX_CLASS(1000), 255);
}

// The axis of the shown line: PID outputs 0-100 without prefix on line 12, pH by its entry
// limits, manual limits as set; the resolution of a prefixed unit is the prefix's factor.
TEST_F(TrendTest, AxisSetupOfTheShownLine) {
    DisplayLineTable[2].entry = &PidOutputEntry;
    UI_Trend_LoadLineSettings(2, 0);
    EXPECT_EQ(TrendCurrentLine, TREND_LINE_PID);
    const TrendChartDescriptor& hour = TrendChartDescriptors[TREND_RATE_HOUR];
    EXPECT_EQ(hour.maximum, 100.0f);
    EXPECT_EQ(hour.minimum, 0.0f);
    EXPECT_EQ(hour.resolution, 1.0f);

    SetUnit(1, 21);
    TrendLineSettingsTable[1] = {TREND_RATE_DAY, 1, {0, 0}, 14.0f, 2.0f};
    UI_Trend_LoadLineSettings(1, 0);
    EXPECT_EQ(TrendCurrentLine, 1);
    const TrendChartDescriptor& day = TrendChartDescriptors[TREND_RATE_DAY];
    EXPECT_EQ(day.maximum, 14.0f);
    EXPECT_EQ(day.minimum, 2.0f);
    TrendLineSettingsTable[1].manual = 0;
    UI_Trend_LoadLineSettings(1, 0);
    EXPECT_EQ(day.maximum, 20.0f);
    EXPECT_EQ(day.minimum, -2.0f);

    // The channel difference is shown -9999 to 9999 whatever the line's unit.
    UI_Trend_LoadLineSettings(1, 156);
    EXPECT_EQ(day.maximum, 9999.0f);
    EXPECT_EQ(TrendCurrentSettings.code, 156);

    EXPECT_EQ(UI_Trend_Resolution(3, UNIT_PREFIX_MILLI), 1e-3f);
    EXPECT_EQ(UI_Trend_Resolution(33, UNIT_PREFIX_NONE), 1000.0f);
    EXPECT_EQ(UI_Trend_Resolution(32, UNIT_PREFIX_NONE), 1.0e9f);
}

// The scale step: a ten-thousandth of the shown value's decade, at most three decades up, half.
TEST_F(TrendTest, ScaleStep) {
    EXPECT_FLOAT_EQ(UI_Trend_ScaleStep(21, UNIT_PREFIX_NONE, 5.0f), 0.00005f);
    EXPECT_FLOAT_EQ(UI_Trend_ScaleStep(21, UNIT_PREFIX_NONE, 14.0f), 0.0005f);
    EXPECT_FLOAT_EQ(UI_Trend_ScaleStep(7, UNIT_PREFIX_NONE, 2000.0f), 0.05f);
    EXPECT_FLOAT_EQ(UI_Trend_ScaleStep(7, UNIT_PREFIX_NONE, -200000.0f), 0.05f);
    EXPECT_FLOAT_EQ(UI_Trend_ScaleStep(3, UNIT_PREFIX_MILLI, 0.005f), 0.5e-7f);
}

}  // namespace
