// A measurement line of the channel set-up, by touch: the line's popup from its row, the range
// factor and the resolution chosen from their lists, back to the channel set-up and "Save
// Changes ?" answered. Saved, the measurement screen shows the line's value with the chosen
// resolution and unit prefix; discarded, as before. A line set to the calibration timer (ACT)
// shows the days to the next calibration, and a calibration saved by touch restarts it.
//
// The simulated instrument has one channel on a sensor board: the popup's rows of computed lines
// (A and B sources, B channel) and of the two-channel calculations (other channel) never show
// there: a one-channel instrument's measurement list leaves the two-channel calculations out, and
// the computed lines are offered on every board type but the sensor board, the only one with a
// channel.
#include <gtest/gtest.h>

#include <cstdint>
#include <mutex>
#include <string>
#include <tuple>

#include "cal_wizard.h"
#include "gui_display.h"
#include "gui_element.h"
#include "gui_widget.h"
#include "ph_two_point_s1.h"
#include "sensor_image.h"
#include "sensor_map.h"
#include "ui_codes.h"
#include "ui_main.h"
#include "ui_menus.h"
#include "ui_screen_channel_setup.h"
#include "ui_screen_dli_act.h"
#include "ui_screen_measure_setup.h"
#include "ui_value_field.h"

namespace measure_line_e2e {
namespace {

constexpr std::size_t kMeasurementRow = 0;  // in ConfigMenuItems
using e2e::kFirstMenuRowArea;
constexpr std::uint32_t kPopupBackKey = 12506;
constexpr std::uint32_t kHomeKey = 12353;
constexpr int kConfigKey = 4;  // front key of SCREEN_HOME_MENU

// The extended pH sensor in the pH 7.00 buffer at 25 degC (0 mV): the measurement screen shows
// pH (no value: no calibration in use), degC, Volts and DLI on lines M1-M4.
class MeasureLineE2e : public e2e::PhTwoPointWizardE2e {
  protected:
    void StartMeasuring() {
        ASSERT_NO_FATAL_FAILURE(StartInBuffer7());
        RunMs(2000);
        ASSERT_EQ(Top(), SCREEN_HOME);
    }
    // CONFIG > Measurement > Channel Setup, from the measurement screen or the measurement menu.
    void OpenChannelSetup() {
        if (Top() == SCREEN_HOME) {
            ASSERT_EQ(MenuKey(), SCREEN_HOME_MENU);
            ASSERT_TRUE(FrontKey(kConfigKey));
            RunMs(100);
            ASSERT_EQ(Top(), SCREEN_CONFIG_MENU);
            ASSERT_NO_FATAL_FAILURE(TouchConfigRow(kMeasurementRow));
        }
        ASSERT_EQ(Top(), SCREEN_MEASURE_MENU);
        ASSERT_TRUE(TouchAt(kFirstMenuRowArea));
        RunMs(100);
        ASSERT_EQ(Top(), SCREEN_CHANNEL_SETUP);
    }
    void OpenLine(std::uint8_t line) {
        ASSERT_TRUE(Touch(WID_CHS_LINES[line]));
        ASSERT_TRUE(RunUntil([this] { return Top() == SCREEN_MEASURE_SETUP; }, 50));
    }
    // The popup's row that shows label (its item), 0 none.
    std::uint32_t RowWithLabel(const std::u16string& label) const {
        for (std::uint8_t r = 0; r < 4; ++r) {
            if (ElementShown(WID_MSS_LABELS[r]) && ElementText(WID_MSS_LABELS[r]) == label) {
                return WID_MSS_ROWS[r];
            }
        }
        return 0;
    }
    // The popup's back key, then the channel set-up's back key and "Save Changes ?" answered;
    // the measurement menu again once the question has let go. must_ask false: the question may
    // come or not (a line opened and closed unchanged).
    void CloseAndLeave(bool save, bool must_ask = true) {
        ASSERT_TRUE(TouchKey(kPopupBackKey));
        ASSERT_TRUE(RunUntil([this] { return Top() == SCREEN_CHANNEL_SETUP; }, 50));
        ASSERT_TRUE(Touch(WID_BACK_KEY));
        ASSERT_TRUE(RunUntil(
            [this] { return Top() == SCREEN_QUESTION || Top() == SCREEN_MEASURE_MENU; }, 50));
        ASSERT_TRUE(Top() == SCREEN_QUESTION || !must_ask);
        if (Top() == SCREEN_QUESTION) {
            ASSERT_TRUE(Touch(save ? ITEM_YES : ITEM_NO));
            ASSERT_TRUE(RunUntil([this] { return Top() != SCREEN_QUESTION; }, 4000));
        }
        ASSERT_TRUE(RunUntil([this] { return Top() == SCREEN_MEASURE_MENU; }, 100));
    }
    // From the measurement menu to the menu screen over the measurement screen.
    void BackHome() {
        ASSERT_TRUE(TouchKey(kHomeKey));
        ASSERT_TRUE(
            RunUntil([this] { return Top() == SCREEN_HOME_MENU || Top() == SCREEN_HOME; }, 100));
        RunMs(2000);
    }
    // What value field slot of the top screen shows: value, prefix and unit.
    static std::u16string Field(std::uint8_t slot) {
        std::lock_guard lock(GUI_DisplayLock());
        auto* field = reinterpret_cast<ValueFieldWidget*>(
            UI_Widget_FindById(&UiTopScreen->header, WID_VALUE_FIELD_1 + slot));
        if (field == nullptr || field->vars == nullptr) {
            return u"(none)";
        }
        return std::u16string(field->vars->value_text) + u"|" + field->vars->prefix_text + u"|" +
               field->vars->unit_text;
    }
};

struct LineCase {
    const char* what;
    std::uint8_t line;      // M1-M4: 0-3, shown in value field slot line
    const char16_t* label;  // the popup's row
    const char16_t* choice;
    const char16_t* label2;  // a second row chosen too (none: only the first)
    const char16_t* choice2;
    const char16_t* shown;  // the value field afterwards: value|prefix|unit
};

class MeasureLineRowsE2e : public MeasureLineE2e,
                           public ::testing::WithParamInterface<std::tuple<LineCase, bool>> {};

// The line's rows chosen in the popup, then saved or discarded: saved, the measurement screen's
// field of the line shows the value with the chosen resolution and prefix; discarded, as before;
// and the popup opens again on what is stored.
TEST_P(MeasureLineRowsE2e, ChosenRowsShowOnTheMeasurementScreenOnceSaved) {
    const auto& [c, save] = GetParam();
    ASSERT_NO_FATAL_FAILURE(StartMeasuring());
    const std::u16string before = Field(c.line);
    ASSERT_NO_FATAL_FAILURE(OpenChannelSetup());
    ASSERT_NO_FATAL_FAILURE(OpenLine(c.line));
    std::u16string shown_before[2];
    const char16_t* labels[2] = {c.label, c.label2};
    const char16_t* choices[2] = {c.choice, c.choice2};
    for (int k = 0; k < 2 && labels[k] != nullptr; ++k) {
        const std::uint32_t row = RowWithLabel(labels[k]);
        ASSERT_NE(row, 0U) << Ascii(labels[k]);
        shown_before[k] = ItemText(row);
        ASSERT_TRUE(Touch(row));
        ASSERT_TRUE(Choose(choices[k]));
        EXPECT_EQ(ItemText(row), choices[k]);
    }
    ASSERT_NO_FATAL_FAILURE(CloseAndLeave(save));
    ASSERT_NO_FATAL_FAILURE(OpenChannelSetup());
    ASSERT_NO_FATAL_FAILURE(OpenLine(c.line));
    for (int k = 0; k < 2 && labels[k] != nullptr; ++k) {
        EXPECT_EQ(ItemText(RowWithLabel(labels[k])), save ? choices[k] : shown_before[k]);
    }
    ASSERT_NO_FATAL_FAILURE(CloseAndLeave(false, false));
    ASSERT_NO_FATAL_FAILURE(BackHome());
    EXPECT_EQ(Ascii(Field(c.line)), Ascii(save ? std::u16string(c.shown) : before));
}

const LineCase kLineCases[] = {
    {"TemperatureResolutionWhole", 1, u"Resolution", u"1", nullptr, nullptr, u"25||\u00b0C"},
    {"TemperatureResolutionHundredth", 1, u"Resolution", u"0.01", nullptr, nullptr,
     u"25.00||\u00b0C"},
    {"VoltsRangeFactorUnit", 2, u"Range factor", u"Unit", u"Resolution", u"0.001", u"0.000||V"},
};

INSTANTIATE_TEST_SUITE_P(Rows, MeasureLineRowsE2e,
                         ::testing::Combine(::testing::ValuesIn(kLineCases), ::testing::Bool()),
                         [](const auto& param_info) {
                             return std::string(std::get<0>(param_info.param).what) +
                                    (std::get<1>(param_info.param) ? "Saved" : "Discarded");
                         });

// A sensor whose lifetime indicators run (a lifetime left in hours, given per case), a calibration
// interval of 30 days (720 h) of which 100 h are left, and 1000 h since the indicators started.
// Line M4 shows the ACT instead of the DLI, chosen in its popup. The line's bar and its percentage
// count the share of the interval used: 0 % right after a calibration, 100 % when one is due.
class MeasureLineActE2e : public MeasureLineE2e {
  protected:
    static Image RunningIndicators(float lifetime_hours) {
        Image image = e2e::S1Image();
        const auto put = [&image](std::size_t row, float value) {
            EXPECT_EQ(
                SENSOR_IMAGE_PutFloat(image.data(), image.size(), SensorMapPhCalData[row], value),
                1);
        };
        put(kRemainingLifetimeRow, lifetime_hours);
        put(kTimerLeftRow, 100.0F);
        put(kIndicatorHoursRow, 1000.0F);
        EXPECT_EQ(SENSOR_IMAGE_PutInteger(image.data(), image.size(),
                                          SensorMapPhCalData[kIntervalRow], kIntervalHours),
                  1);
        return image;
    }
    // Line M4 set to "ACT" in its popup: the note on the ACT, Done, back and saved.
    void ShowActOnM4() {
        ASSERT_NO_FATAL_FAILURE(OpenChannelSetup());
        ASSERT_NO_FATAL_FAILURE(OpenLine(3));
        const std::uint32_t row = RowWithLabel(u"Measurement");
        ASSERT_NE(row, 0U);
        ASSERT_TRUE(Touch(row));
        ASSERT_TRUE(Choose(u"ACT (i)"));
        ASSERT_TRUE(RunUntil([this] { return Top() == SCREEN_UNIT_INFO; }, 100));
        ASSERT_TRUE(Touch(WID_UNIT_INFO_DONE));
        ASSERT_TRUE(RunUntil([this] { return Top() == SCREEN_MEASURE_SETUP; }, 100));
        EXPECT_EQ(ItemText(row), u"ACT");
        ASSERT_NO_FATAL_FAILURE(CloseAndLeave(true));
        ASSERT_NO_FATAL_FAILURE(BackHome());
    }
    // The ACT popup from the measurement menu: INFO, the "DLI / ACT Info" row and the ACT's info
    // key; value|unit as it shows them. Back to the measurement menu.
    std::u16string ActPopup() {
        EXPECT_EQ(Top(), SCREEN_HOME_MENU);
        EXPECT_TRUE(FrontKey(kInfoKey));
        EXPECT_TRUE(RunUntil([this] { return Top() == SCREEN_INFO_MENU; }, 100));
        EXPECT_NE(InfoMenuItems[kDliActInfoRecord].visible & 0xFF, 0U) << "the row is hidden";
        std::uint16_t shown_above = 0;
        for (std::size_t k = 0; k < kDliActInfoRecord; ++k) {
            shown_above += (InfoMenuItems[k].visible & 0xFF) != 0 ? 1 : 0;
        }
        // Five rows a page (touch areas 6-10): the row's page by the pager's lower key.
        for (; shown_above >= kMenuRows; shown_above -= kMenuRows) {
            EXPECT_TRUE(TouchAt(kPagerDownArea));
        }
        EXPECT_TRUE(TouchAt(static_cast<std::uint16_t>(kFirstMenuRowArea + shown_above)));
        EXPECT_TRUE(RunUntil([this] { return Top() == SCREEN_DLI_ACT_INFO; }, 100));
        EXPECT_TRUE(Touch(WID_DLI_ACT_INFO_ACT));
        EXPECT_TRUE(RunUntil([this] { return Top() == SCREEN_DLI_ACT; }, 100));
        const std::u16string shown =
            ElementText(WID_DLI_ACT_VALUE) + u"|" + ElementText(WID_DLI_ACT_UNIT);
        EXPECT_TRUE(TouchKey(kPopupBackKey));
        EXPECT_TRUE(RunUntil([this] { return Top() == SCREEN_DLI_ACT_INFO; }, 100));
        EXPECT_TRUE(Touch(WID_BACK_KEY));
        EXPECT_TRUE(RunUntil([this] { return Top() == SCREEN_INFO_MENU; }, 100));
        EXPECT_TRUE(FrontKey(kInfoMenuBackKey));
        EXPECT_TRUE(RunUntil([this] { return Top() == SCREEN_HOME_MENU; }, 100));
        RunMs(1000);
        return shown;
    }
    // The bar of the line in field slot: its variable keeps 100 - the used share in percent.
    static int Bar(std::uint8_t slot) {
        std::lock_guard lock(GUI_DisplayLock());
        auto* field = reinterpret_cast<ValueFieldWidget*>(
            UI_Widget_FindById(&UiTopScreen->header, WID_VALUE_FIELD_1 + slot));
        return field == nullptr || field->vars == nullptr ? -1 : *field->vars->bar;
    }
    static constexpr std::size_t kRemainingLifetimeRow = 0;
    static constexpr std::size_t kTimerLeftRow = 7;
    static constexpr std::size_t kIntervalRow = 8;
    static constexpr std::size_t kIndicatorHoursRow = 12;
    static constexpr std::uint16_t kIntervalHours = 720;
    static constexpr int kInfoKey = 1;                   // front key of SCREEN_HOME_MENU
    static constexpr int kInfoMenuBackKey = 3;           // front key of SCREEN_INFO_MENU
    static constexpr std::size_t kDliActInfoRecord = 6;  // InfoMenuItems
    static constexpr std::uint16_t kMenuRows = 5;
    static constexpr std::uint16_t kPagerDownArea = 11;
};

struct ActCase {
    const char* what;
    float lifetime_hours;
    const char16_t* line_after;   // M4 after the calibration
    const char16_t* popup_after;  // the ACT popup after it: value|unit
};

class MeasureLineActRestartE2e : public MeasureLineActE2e,
                                 public ::testing::WithParamInterface<ActCase> {};

// Before: 100 h of the 30 days left, 4 days with the bar at 14 % (86 % used). A two-point
// calibration saved by touch restarts the timer: the full interval, or the remaining lifetime
// when that is shorter, none of it used (the bar full); the popup says the same days.
TEST_P(MeasureLineActRestartE2e, SavedCalibrationRestartsTheTimerOnTheLine) {
    const ActCase& c = GetParam();
    ASSERT_NO_FATAL_FAILURE(StartInBuffer7(RunningIndicators(c.lifetime_hours)));
    RunMs(2000);
    ASSERT_NO_FATAL_FAILURE(ShowActOnM4());
    EXPECT_EQ(Ascii(Field(3)), "4 days||ACT");
    EXPECT_EQ(Bar(3), 14);
    EXPECT_EQ(Ascii(ActPopup()), "4|days");

    ASSERT_NO_FATAL_FAILURE(OpenWizardOnTheRunningSensor());
    ASSERT_NO_FATAL_FAILURE(RunBothPoints());
    ASSERT_TRUE(Touch(WID_CAL_WIZARD_NEXT));
    ASSERT_TRUE(RunUntil([this] { return ItemShown(WID_CAL_WIZARD_ADJUST); }, 1000));
    ASSERT_TRUE(Touch(WID_CAL_WIZARD_ADJUST));
    ASSERT_TRUE(RunUntil([this] { return ItemText(WID_CAL_WIZARD_CANCEL) == u"Done"; }, 3000));
    ASSERT_TRUE(Touch(WID_CAL_WIZARD_CANCEL));
    ASSERT_TRUE(RunUntil([this] { return Top() == SCREEN_CAL_SENSOR; }, 500));
    ASSERT_TRUE(Touch(WID_BACK_KEY));
    ASSERT_TRUE(RunUntil([this] { return Top() == SCREEN_HOME_MENU; }, 100));
    RunMs(1000);

    EXPECT_EQ(Ascii(ActPopup()), Ascii(c.popup_after));
    RunMs(2000);
    EXPECT_EQ(Ascii(Field(3)), Ascii(c.line_after));
    EXPECT_EQ(Bar(3), 100) << "the restarted timer shows a share used";
}

const ActCase kActCases[] = {
    {"FullInterval", 9600.0F, u"30 days||ACT", u"30|days"},
    {"LimitedByTheLifetime", 480.0F, u"20 days||ACT", u"20|days"},
};

INSTANTIATE_TEST_SUITE_P(Act, MeasureLineActRestartE2e, ::testing::ValuesIn(kActCases),
                         [](const auto& param_info) { return std::string(param_info.param.what); });

}  // namespace
}  // namespace measure_line_e2e
