// The meter calibration (Calibrate Meter: the channel and source screen, then the step screen) of
// an analog channel by touch, with the sensor-board library as the board that measures the
// points and computes the calibration, and the window's analog page as the source the user
// connects (its millivolt and temperature-element ohm editors).
//
// Threads: the test's thread; the library's worker behind the board (sondrix_e2e_board.h).
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>

#include "app_channel.h"
#include "cal_state.h"
#include "gui_display.h"
#include "gui_page.h"
#include "gui_screen.h"
#include "sensor_catalogue_e2e.h"
#include "sensor_msg.h"
#include "sim_editors.h"
#include "ui_codes.h"
#include "ui_main.h"
#include "ui_screen_meter_cal.h"
#include "wizard_pattern.h"

namespace {

using e2e::kChannel;
using e2e::kUnitVolts;

constexpr std::uint8_t kTypePh = 0;  // analog pH
// The analog page's editors: the electrode's millivolts and the temperature element's ohms.
constexpr int kMillivoltsEditor = 1;
constexpr int kOhmsEditor = 2;

class MeterCalE2e : public e2e::SensorCatalogueE2e {
  protected:
    // The firmware with channel 0 switched to analog pH on Channel Setup, measuring the analog
    // page's start values.
    void StartAnalogPh() { ASSERT_NO_FATAL_FAILURE(StartAnalogByTouch(u"pH/ORP", kTypePh)); }
    // The source on the input: the analog page's editor as the user types it.
    void Connect(std::string_view value, int editor = kMillivoltsEditor) {
        for (int page = 0; page < SIM_PAGE_MAX; ++page) {
            if (SimEditorCount(page, EDITOR_KIND_EDIT) > 0) {
                ASSERT_TRUE(SimSetEditorText(page, editor, value));
            }
        }
        RunTicking([] { return false; }, 300);
    }
    // Calibrate Meter with source kind, Cal: the step screen's first prompt.
    void OpenSteps(const std::u16string& kind) {
        Post({EVT_OPEN_SCREEN, SCREEN_METER_CAL, 0, 0});
        RunTicking([] { return false; }, 10);
        ASSERT_EQ(Top(), SCREEN_METER_CAL);
        ASSERT_TRUE(Touch(WID_METER_CAL_SOURCE));
        ASSERT_TRUE(E2eSystem::Choose(kind));
        ASSERT_TRUE(Touch(WID_METER_CAL_CAL_KEY));
        ASSERT_TRUE(RunTicking([this] { return Top() == SCREEN_METER_CAL_STEP; }, 20));
        ASSERT_EQ(Page(), METER_CAL_PAGE_PROMPT1);
    }
    static bool ShowsVolts(float volts) {
        const std::optional<float> value = LineValue(kUnitVolts);
        return value && std::fabs(*value - volts) < 0.00002F;
    }
    static std::uint8_t Page() { return MeterCalContextRecord.page; }
    // A key of the step screen, then page on top with its keys up (the board answers between).
    bool KeyTo(std::uint32_t key, std::uint8_t page) {
        return Touch(key) &&
               RunTicking([this, page] { return Page() == page && Touchable(WID_WIZ_EXIT); }, 500);
    }
    std::size_t MeterSaves() const {
        std::size_t saves = 0;
        for (const auto& request : board_->Requests()) {
            saves += request.size() > 2 && (request[1] << 8 | request[2]) == LINK_MSG_ELCAL_SAVE;
        }
        return saves;
    }
};

// Voltage, Back from every step: from point 1 to its prompt; from the second prompt to point 1,
// measured again; from point 2 to its prompt; from the results to point 2, whose Next computes
// the same results again (the library's board answers slope 1.2300, offset 0.1230). Cancel on
// point 2 leaves for Calibrate Meter: nothing was saved on the board and the channel measures
// the 400.00 mV source as 0.400 V as before.
TEST_F(MeterCalE2e, VoltageBackFromEveryStepSavesNothing) {
    ASSERT_NO_FATAL_FAILURE(StartAnalogPh());
    ASSERT_NO_FATAL_FAILURE(Connect("400.00"));
    ASSERT_TRUE(RunTicking([] { return ShowsVolts(0.400F); }, 1000)) << "lines:" << Lines();
    ASSERT_NO_FATAL_FAILURE(Connect("200.00"));
    const std::size_t saves_before = MeterSaves();
    ASSERT_NO_FATAL_FAILURE(OpenSteps(u"Voltage"));

    ASSERT_TRUE(KeyTo(WID_WIZ_NEXT, METER_CAL_PAGE_POINT1));
    ASSERT_TRUE(KeyTo(WID_WIZ_BACK, METER_CAL_PAGE_PROMPT1));
    EXPECT_EQ(ElementText(WID_WIZ_MESSAGE),
              u"Connect source 1 to input terminals and then press \"Next\".");
    ASSERT_TRUE(KeyTo(WID_WIZ_NEXT, METER_CAL_PAGE_POINT1));
    ASSERT_TRUE(KeyTo(WID_WIZ_NEXT, METER_CAL_PAGE_PROMPT2));
    ASSERT_TRUE(KeyTo(WID_WIZ_BACK, METER_CAL_PAGE_POINT1));
    EXPECT_EQ(ElementText(WID_WIZ_E76), u"Point1");
    EXPECT_EQ(ElementText(WID_WIZ_E82), u"200.00");
    ASSERT_TRUE(KeyTo(WID_WIZ_NEXT, METER_CAL_PAGE_PROMPT2));
    ASSERT_NO_FATAL_FAILURE(Connect("400.00"));
    ASSERT_TRUE(KeyTo(WID_WIZ_NEXT, METER_CAL_PAGE_POINT2));
    EXPECT_EQ(ElementText(WID_WIZ_E82), u"400.00");
    ASSERT_TRUE(KeyTo(WID_WIZ_BACK, METER_CAL_PAGE_PROMPT2));
    EXPECT_EQ(ElementText(WID_WIZ_MESSAGE),
              u"Connect source 2 to input terminals and then press \"Next\".");
    ASSERT_TRUE(KeyTo(WID_WIZ_NEXT, METER_CAL_PAGE_POINT2));
    for (int run = 0; run < 2; ++run) {
        SCOPED_TRACE(run == 0 ? "results" : "results after Back");
        ASSERT_TRUE(KeyTo(WID_WIZ_NEXT, METER_CAL_PAGE_RESULT));
        EXPECT_EQ(ElementText(WID_WIZ_E77), u"1.2300");
        EXPECT_EQ(ElementText(WID_WIZ_E80), u"0.1230");
        ASSERT_TRUE(KeyTo(WID_WIZ_BACK, METER_CAL_PAGE_POINT2));
        EXPECT_EQ(ElementText(WID_WIZ_E76), u"Point2");
    }
    EXPECT_EQ(ItemText(WID_WIZ_EXIT), u"Cancel");
    ASSERT_TRUE(Touch(WID_WIZ_EXIT));
    ASSERT_TRUE(RunTicking([this] { return Top() == SCREEN_METER_CAL; }, 100));
    EXPECT_EQ(MeterSaves(), saves_before) << "a meter calibration was saved on the board";
    Post({EVT_OPEN_SCREEN, SCREEN_HOME, 0, 0});
    EXPECT_TRUE(RunTicking([] { return ShowsVolts(0.400F); }, 1000)) << "lines:" << Lines();
}

// Temperature takes three points (the element at 1000, 2000 and 3000 ohm): Back from the third
// prompt measures point 2 again (2.0000 k ohm), Back from point 3 returns to its prompt, Back
// from the results (a, b, c; the library's board answers a = 1.2300) to point 3, and Next gives
// the same results again. Cancel leaves without a save on the board.
TEST_F(MeterCalE2e, TemperatureBackFromTheThirdPointSteps) {
    ASSERT_NO_FATAL_FAILURE(StartAnalogPh());
    ASSERT_NO_FATAL_FAILURE(Connect("1000.0", kOhmsEditor));
    const std::size_t saves_before = MeterSaves();
    ASSERT_NO_FATAL_FAILURE(OpenSteps(u"Temperature"));
    ASSERT_TRUE(KeyTo(WID_WIZ_NEXT, METER_CAL_PAGE_POINT1));
    ASSERT_TRUE(KeyTo(WID_WIZ_NEXT, METER_CAL_PAGE_PROMPT2));
    ASSERT_NO_FATAL_FAILURE(Connect("2000.0", kOhmsEditor));
    ASSERT_TRUE(KeyTo(WID_WIZ_NEXT, METER_CAL_PAGE_POINT2));
    ASSERT_TRUE(KeyTo(WID_WIZ_NEXT, METER_CAL_PAGE_PROMPT3));
    EXPECT_EQ(ElementText(WID_WIZ_MESSAGE),
              u"Connect source 3 to input terminals and then press \"Next\".");
    ASSERT_TRUE(KeyTo(WID_WIZ_BACK, METER_CAL_PAGE_POINT2));
    EXPECT_EQ(ElementText(WID_WIZ_E76), u"Point2");
    EXPECT_EQ(ElementText(WID_WIZ_E82), u"2.0000");
    ASSERT_TRUE(KeyTo(WID_WIZ_NEXT, METER_CAL_PAGE_PROMPT3));
    ASSERT_NO_FATAL_FAILURE(Connect("3000.0", kOhmsEditor));
    ASSERT_TRUE(KeyTo(WID_WIZ_NEXT, METER_CAL_PAGE_POINT3));
    EXPECT_EQ(ElementText(WID_WIZ_E82), u"3.0000");
    ASSERT_TRUE(KeyTo(WID_WIZ_BACK, METER_CAL_PAGE_PROMPT3));
    ASSERT_TRUE(KeyTo(WID_WIZ_NEXT, METER_CAL_PAGE_POINT3));
    for (int run = 0; run < 2; ++run) {
        SCOPED_TRACE(run == 0 ? "results" : "results after Back");
        ASSERT_TRUE(KeyTo(WID_WIZ_NEXT, METER_CAL_PAGE_RESULT));
        EXPECT_EQ(ElementText(WID_WIZ_E76), u"a");
        EXPECT_EQ(ElementText(WID_WIZ_E77), u"1.2300");
        ASSERT_TRUE(KeyTo(WID_WIZ_BACK, METER_CAL_PAGE_POINT3));
        EXPECT_EQ(ElementText(WID_WIZ_E76), u"Point3");
    }
    ASSERT_TRUE(Touch(WID_WIZ_EXIT));
    ASSERT_TRUE(RunTicking([this] { return Top() == SCREEN_METER_CAL; }, 100));
    EXPECT_EQ(MeterSaves(), saves_before) << "a meter calibration was saved on the board";
}

}  // namespace

namespace {

constexpr std::uint8_t kTypeCond2e = 7;
constexpr int kFocusFrontKey = 1;
constexpr int kEnterFrontKey = 4;

struct Drawn {
    std::uint32_t focused;
    std::uint32_t highlighted;  // the item drawn in the focused look, 0 none
};
Drawn FocusNow() {
    std::lock_guard lock(GUI_DisplayLock());
    ScreenWidget* top = UiTopScreen;
    if (top == nullptr || UiPageState.highlighted < 0) {
        return {top != nullptr ? top->focused_item : 0, 0};
    }
    return {top->focused_item,
            GUI_ItemDrawnAt(top, static_cast<std::uint32_t>(UiPageState.highlighted))};
}

// An analog 2-electrode conductivity channel, Calibrate Meter, Cal, and Next on the range page
// by the keys alone: the connect page that opens draws its own first focus (Cancel) and key 4
// presses that Cancel, back to the range page as a touch of Cancel goes. The focus used to stay on
// the Next that turned the page, drawn plain, so key 4 went on while the frame showed Cancel
// highlighted.
TEST_F(MeterCalE2e, ConnectPageKey4PressesWhatItHighlights) {
    ASSERT_NO_FATAL_FAILURE(StartAnalogByTouch(u"Cond2e", kTypeCond2e));
    Post({EVT_OPEN_SCREEN, SCREEN_METER_CAL, 0, 0});
    RunTicking([] { return false; }, 10);
    ASSERT_EQ(Top(), SCREEN_METER_CAL);
    ASSERT_TRUE(Touch(WID_METER_CAL_CAL_KEY));
    ASSERT_TRUE(RunTicking([this] { return Top() == SCREEN_METER_CAL_STEP; }, 20));
    ASSERT_EQ(MeterCalContextRecord.page, METER_CAL_PAGE_RANGE);
    for (int n = 0; n < 8 && FocusNow().focused != WID_WIZ_NEXT; ++n) {
        ASSERT_TRUE(FrontKey(kFocusFrontKey));
    }
    ASSERT_EQ(FocusNow().highlighted, WID_WIZ_NEXT) << "key 1 does not reach Next";
    ASSERT_TRUE(FrontKey(kEnterFrontKey));
    ASSERT_TRUE(
        RunTicking([] { return MeterCalContextRecord.page == METER_CAL_PAGE_PROMPT1; }, 200));
    RunTicking([] { return false; }, 20);
    EXPECT_EQ(ElementText(WID_WIZ_MESSAGE),
              u"Connect source 1 to input terminals and then press \"Next\".");
    const Drawn drawn = FocusNow();
    EXPECT_EQ(drawn.highlighted, WID_WIZ_EXIT) << "the connect page opens on another item";
    EXPECT_EQ(drawn.focused, drawn.highlighted) << "key 4 acts on an item drawn plain";
    ASSERT_TRUE(FrontKey(kEnterFrontKey));
    EXPECT_TRUE(RunTicking([] { return MeterCalContextRecord.page == METER_CAL_PAGE_RANGE; }, 200))
        << "key 4 did not do the highlighted Cancel; page " << MeterCalContextRecord.page;
}

}  // namespace
