// The channel diagnostic pages on the real UI step: active messages from the sensor status words,
// paging and the step back when messages clear, the CO2 slope rows with their limit, and the TDL
// values' placeholders.
#include "ui_screen_diag.h"

#include <gtest/gtest.h>

#include <cmath>

#include "app_data.h"
#include "service_screen_test_support.h"

namespace {

using service_test::ServiceScreens;

// The 32-bit status word is split across two 16-bit sensor items.
constexpr DataItemId kStatusLow = 0x1020007;   // sensor u16 item 7
constexpr DataItemId kStatusHigh = 0x1020008;  // sensor u16 item 8

class DiagPages : public ServiceScreens {
  protected:
    void SetUp() override {
        ServiceScreens::SetUp();
        Open(SCREEN_SERVICE);
    }
    // Bits 0-15 go to item 7 and bits 16-31 to item 8. For example, 0x603C0000 writes 0 and
    // 0x603C.
    static void Status(std::uint32_t word) {
        const auto low = static_cast<std::uint16_t>(word & 0xFFFF);
        const auto high = static_cast<std::uint16_t>(word >> 16);
        ASSERT_EQ(APP_DATA_Set(kStatusLow, 0, &low, sizeof low), 1);
        ASSERT_EQ(APP_DATA_Set(kStatusHigh, 0, &high, sizeof high), 1);
    }
    // Writes a float into the sensor block at index 0, as the diagnostic pages read it.
    static void SensorFloat(std::uint16_t item, float value) {
        ASSERT_EQ(APP_DATA_Set(APP_DATA_ItemId(DD_BLOCK_SENSOR, DD_TYPE_FLOAT, item), 0, &value,
                               sizeof value),
                  1);
    }
    // Narrowed text of the given diagnostic row.
    static std::string Row(std::uint8_t row) { return Narrow(LabelText(WID_DIAG_ROW_TEXT + row)); }
};

// With no code active, the first row carries the empty-list text and the second row is hidden. The
// next tick picks up the new status.
TEST_F(DiagPages, TdlWithoutActiveCodeShowsNoMessage) {
    Channel(0, 21, 1, true);
    Status(0);
    UiServiceChannel = 0;
    Open(SCREEN_DIAG_TDL);
    ASSERT_EQ(Top(), SCREEN_DIAG_TDL);
    EXPECT_EQ(Row(0), "No Message Available");
    EXPECT_EQ(UiVar_diag_row_0, 0);
    EXPECT_EQ(UiVar_diag_row_1, UI_DIAG_ROW_HIDDEN);
    EXPECT_FALSE(LabelShown(WID_DIAG_ROW_TEXT + 1));
    Status(0x00000003);  // codes 60 and 61
    Tick();
    EXPECT_EQ(Row(0), "Signal Processing Failed [001]");
    EXPECT_EQ(UiVar_diag_row_1, 2);
}

// Six messages fill the four rows of page 1. Paging down shows only rows 0 and 1, the fifth and
// sixth messages.
TEST_F(DiagPages, SixOpticalO2MessagesPageAndStepBackWhenTwoClear) {
    Channel(0, 12, 1, true);
    UiServiceChannel = 0;
    // Codes 9, 10, 11, 12, 13, 14 (bits 29, 30, 18, 19, 20, 21).
    Status(0x603C0000);
    Open(SCREEN_DIAG_OPT_O2);
    ASSERT_EQ(Top(), SCREEN_DIAG_OPT_O2);
    EXPECT_EQ(UiDiagList.count, 6);
    EXPECT_EQ(Row(0), "O2 out of range");
    for (std::uint8_t row = 0; row < UI_DIAG_ROWS; ++row) {
        EXPECT_TRUE(LabelShown(WID_DIAG_ROW_TEXT + row)) << int{row};
    }
    Post({EVT_PAGE_DOWN, 0, 0, 0});
    EXPECT_TRUE(LabelShown(WID_DIAG_ROW_TEXT + 1));
    EXPECT_FALSE(LabelShown(WID_DIAG_ROW_TEXT + 2));
    EXPECT_EQ(UiVar_diag_row_0, 5);
    // Codes 13 and 14 clear: four remain, the next tick shows page 1 again.
    Status(0x600C0000);
    Tick();
    EXPECT_EQ(UiDiagList.count, 4);
    EXPECT_EQ(Row(0), "O2 out of range");
    EXPECT_TRUE(LabelShown(WID_DIAG_ROW_TEXT + 3));
    EXPECT_EQ(UiVar_popup_page_number, 1);
}

// A slope of 700 lies between the error low of 400 and the warning low of 1000. Only one row is
// shown, and its value is the 1000 limit.
TEST_F(DiagPages, Co2SlopeRowShowsItsLimit) {
    Channel(0, 17, 1, true);
    UiServiceChannel = 0;
    Status(0);
    SensorFloat(38, 400.0F);   // error low
    SensorFloat(40, 1000.0F);  // warning low
    SensorFloat(41, 2000.0F);  // warning high
    SensorFloat(39, 5000.0F);  // error high
    const float slope = 700.0F;
    ASSERT_EQ(APP_DATA_Set(APP_DATA_ItemId(DD_BLOCK_SENSORINFO, DD_TYPE_FLOAT, 38), 0, &slope,
                           sizeof slope),
              1);
    Open(SCREEN_DIAG_CO2);
    ASSERT_EQ(Top(), SCREEN_DIAG_CO2);
    EXPECT_EQ(LabelText(WID_DIAG_ROW_TEXT), u"Warning CO₂ hi Slope<");
    EXPECT_EQ(Narrow(LabelText(WID_DIAG_ROW_VALUE)), "1000.0");
    EXPECT_EQ(Narrow(LabelText(12486)), "mV");
    EXPECT_FALSE(LabelShown(WID_DIAG_ROW_VALUE + 1));
}

// Each field has three placeholders: asterisks for values beyond its width, dashes for NaN and
// underscores for a negative signal. In-range values are printed, with two decimals for the
// transmission and none for the signal.
TEST_F(DiagPages, TdlSignalShowsPlaceholdersOutsideItsRange) {
    struct Case {
        float transmission;
        float signal;
        const char* transmission_text;
        const char* signal_text;
    };
    const Case kCases[] = {
        {1234.5F, 12.4F, "*****", "12"},
        {NAN, 999.5F, "-----", "*****"},
        {12.345F, -1.0F, "12.35", "_____"},
    };
    Channel(0, 21, 1, true);
    UiServiceChannel = 0;
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.transmission_text);
        SensorFloat(20, c.transmission);
        SensorFloat(22, c.signal);
        Open(SCREEN_TDL_SIGNAL);
        ASSERT_EQ(Top(), SCREEN_TDL_SIGNAL);
        EXPECT_EQ(Narrow(LabelText(WID_TDL_TRANSMISSION)), c.transmission_text);
        EXPECT_EQ(Narrow(LabelText(WID_TDL_SIGNAL)), c.signal_text);
        // Leaving the page makes the next Open rebuild it from the new values.
        Back();
    }
}

}  // namespace
