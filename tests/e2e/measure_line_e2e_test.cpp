// A measurement line of the channel set-up, by touch: the line's popup from its row, the range
// factor and the resolution chosen from their lists, back to the channel set-up and "Save
// Changes ?" answered. Saved, the measurement screen shows the line's value with the chosen
// resolution and unit prefix; discarded, as before.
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

#include "gui_display.h"
#include "gui_element.h"
#include "gui_widget.h"
#include "ph_two_point_s1.h"
#include "ui_codes.h"
#include "ui_main.h"
#include "ui_screen_channel_setup.h"
#include "ui_screen_measure_setup.h"
#include "ui_value_field.h"

namespace measure_line_e2e {
namespace {

constexpr std::size_t kMeasurementRow = 0;      // in ConfigMenuItems
constexpr std::uint16_t kFirstMenuRowArea = 6;  // Channel Setup, the measurement menu's first row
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

}  // namespace
}  // namespace measure_line_e2e
