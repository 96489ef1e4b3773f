// The electronics calibration of a digital conductivity sensor by touch (Calibrate Electronics:
// the channel screen, then the step screen), with the sensor-board library carrying the simulated
// sensor Kondrix (type 5). The simulated sensor reports all its stored cell curves, line and
// bounds as 0 and does not offer the temperature calibration, so a resistance calibration walks
// every point page and ends "Cal failed-beyond limits." (the stored curve cannot be inverted for
// a reading) and the kind list holds "Resistance" alone: that is what a user meets with it.
//
// Threads: the test's thread; the library's worker behind the board (sondrix_e2e_board.h).
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

#include "app_data.h"
#include "app_hold.h"
#include "cal_state.h"
#include "gui_display.h"
#include "gui_widget.h"
#include "sensor_catalogue_e2e.h"
#include "ui_codes.h"
#include "ui_main.h"
#include "ui_screen_elec_cal.h"
#include "ui_screen_elec_cal_step.h"
#include "ui_screen_sensor_ident.h"

namespace {

using e2e::kChannel;

// The sensor information floats of the electronics calibration: bounds 115-138, the cell curves
// 139-147, their default references 148-156, the line 157-158 and its references 159-160.
constexpr std::uint16_t kFirstElecInfo = 115;
constexpr std::uint16_t kLastElecInfo = 160;
constexpr std::string_view kElecCalWrite = "S142";  // the calibration written into the sensor
constexpr int kHoldReleasePasses = 2000 + 200;      // the hold ends 20 s after the step screen

class ElecCalE2e : public e2e::SensorCatalogueE2e {
  protected:
    // Kondrix attached as the window attaches it, answered Yes, running.
    void Attach() {
        ASSERT_NO_FATAL_FAILURE(StartDigital());
        Choose("Kondrix");
        ASSERT_TRUE(RunTicking(
            [this] { return Top() == SCREEN_SENSOR_IDENT && ItemShown(ITEM_PROMPT_YES); }, 3000))
            << Message();
        ASSERT_TRUE(Touch(ITEM_PROMPT_YES));
        ASSERT_TRUE(
            RunTicking([] { return CHANNEL_STATE[kChannel] == CHANNEL_STATE_RUNNING; }, 3000));
    }
    // Calibrate Electronics with the resistance kind, Cal: the step screen's start page.
    void OpenStartPage() {
        Post({EVT_OPEN_SCREEN, SCREEN_ELEC_CAL, 0, 0});
        RunTicking([] { return false; }, 10);
        ASSERT_EQ(Top(), SCREEN_ELEC_CAL);
        ASSERT_EQ(ItemText(WID_ELEC_CAL_KIND_FIELD), u"Resistance");
        ASSERT_TRUE(Touch(WID_ELEC_CAL_CAL_KEY));
        RunTicking([] { return false; }, 20);
        ASSERT_EQ(Top(), SCREEN_ELEC_CAL_STEP);
        ExpectStartPage();
    }
    void ExpectStartPage() {
        EXPECT_EQ(ElementText(WID_ELEC_CAL_MESSAGE), u"Press \"Next\" to start calibration.");
        EXPECT_EQ(ElementText(WID_ELEC_CAL_E76), u"Resistance1");
        EXPECT_EQ(ItemText(WID_ELEC_CAL_EXIT), u"Exit");
    }
    // A key of the step screen, then the point page named point ("R1".."R3") on top.
    bool KeyTo(std::uint32_t key, const std::u16string& point) {
        return Touch(key) && RunTicking(
                                 [this, &point] {
                                     return ElementText(WID_ELEC_CAL_E76) == point &&
                                            Touchable(WID_ELEC_CAL_NEXT);
                                 },
                                 300);
    }
    static std::vector<float> ElecInfo() {
        std::vector<float> values;
        for (std::uint16_t n = kFirstElecInfo; n <= kLastElecInfo; ++n) {
            values.push_back(
                APP_DATA_GetItem<float>(DD_BLOCK_SENSORINFO, DD_TYPE_FLOAT, n, kChannel));
        }
        return values;
    }
    std::size_t ElecCalWrites() const {
        std::size_t writes = 0;
        for (const auto& bytes : board_->Requests()) {
            writes += std::search(bytes.begin(), bytes.end(), kElecCalWrite.begin(),
                                  kElecCalWrite.end()) != bytes.end();
        }
        return writes;
    }
    static bool ListOpen() {
        std::lock_guard lock(GUI_DisplayLock());
        const auto* list = UiTopScreen != nullptr
                               ? reinterpret_cast<const DropDownWidget*>(
                                     UI_Widget_FindById(&UiTopScreen->header, WID_DROPDOWN))
                               : nullptr;
        return list != nullptr && list->target != 0;
    }
    static bool HeldForCalibration() {
        return (APP_HOLD_GetCategoryMask(HOLD_CALIBRATION) & (1u << kChannel)) != 0;
    }
};

// "Resistance1" by touch: Next starts it; point R1 shows the sensor's 1000 ohm reading as
// "1.0000" k ohm and takes the reference typed as 1500 ohm ("1.5000" k). Next moves on to R2,
// whose Back starts point 1 again: R1 shows the reference typed there, not R2's. Next, Next, R3,
// Back gives R2; then Next through R3 computes, which the sensor's zero curves cannot give: "Cal
// failed-beyond limits.", Exit returns to the start page, Exit there leaves for the channel
// screen and the channel's calibration hold ends 20 s later. Nothing was written into the sensor
// and its stored figures are as before.
TEST_F(ElecCalE2e, ResistanceNotPerformedKeepsTheSensorsFiguresAndBackRedoesThePoint) {
    ASSERT_NO_FATAL_FAILURE(Attach());
    const std::vector<float> figures_before = ElecInfo();
    const std::size_t writes_before = ElecCalWrites();
    ASSERT_NO_FATAL_FAILURE(OpenStartPage());
    EXPECT_TRUE(HeldForCalibration());

    ASSERT_TRUE(KeyTo(WID_ELEC_CAL_NEXT, u"R1"));
    EXPECT_EQ(ElementText(WID_ELEC_CAL_E82), u"1.0000");
    EXPECT_EQ(ElementText(WID_ELEC_CAL_E80), u"k");
    ASSERT_TRUE(Touch(WID_ELEC_CAL_REFERENCE));
    ASSERT_TRUE(TypeNumber(u"1500"));
    RunTicking([] { return false; }, 30);
    ASSERT_EQ(Top(), SCREEN_ELEC_CAL_STEP);
    EXPECT_EQ(ItemText(WID_ELEC_CAL_REFERENCE), u"1.5000");
    EXPECT_EQ(ElementText(WID_ELEC_CAL_E77), u"k");
    ASSERT_TRUE(KeyTo(WID_ELEC_CAL_NEXT, u"R2"));
    EXPECT_EQ(ItemText(WID_ELEC_CAL_REFERENCE), u"0.0000");
    ASSERT_TRUE(KeyTo(WID_ELEC_CAL_BACK, u"R1"));
    EXPECT_EQ(ItemText(WID_ELEC_CAL_REFERENCE), u"1.5000") << "the point's own reference";
    ASSERT_TRUE(KeyTo(WID_ELEC_CAL_NEXT, u"R2"));
    ASSERT_TRUE(KeyTo(WID_ELEC_CAL_NEXT, u"R3"));
    ASSERT_TRUE(KeyTo(WID_ELEC_CAL_BACK, u"R2"));
    ASSERT_TRUE(KeyTo(WID_ELEC_CAL_NEXT, u"R3"));

    ASSERT_TRUE(Touch(WID_ELEC_CAL_NEXT));
    ASSERT_TRUE(RunTicking(
        [this] { return ElementText(WID_ELEC_CAL_MESSAGE) == u"Cal failed-beyond limits."; }, 300));
    EXPECT_EQ(ItemText(WID_ELEC_CAL_EXIT), u"Exit");
    EXPECT_FALSE(ItemShown(WID_ELEC_CAL_SAVE));
    ASSERT_TRUE(Touch(WID_ELEC_CAL_EXIT));
    RunTicking([] { return false; }, 20);
    ASSERT_EQ(Top(), SCREEN_ELEC_CAL_STEP);
    ExpectStartPage();
    ASSERT_TRUE(Touch(WID_ELEC_CAL_EXIT));
    RunTicking([] { return false; }, 20);
    EXPECT_EQ(Top(), SCREEN_ELEC_CAL);
    EXPECT_TRUE(HeldForCalibration()) << "the hold ends 20 s later";
    EXPECT_TRUE(RunTicking([] { return !HeldForCalibration(); }, kHoldReleasePasses));

    EXPECT_EQ(ElecCalWrites(), writes_before) << "a calibration was written into the sensor";
    EXPECT_EQ(ElecInfo(), figures_before);
}

// Cancel on a point page ends the run on the start page (the next Next starts point 1 afresh);
// the kind field of a sensor that does not offer the temperature calibration opens no list:
// "Resistance" is the only kind.
TEST_F(ElecCalE2e, CancelReturnsToTheStartPageAndResistanceIsTheOnlyKind) {
    ASSERT_NO_FATAL_FAILURE(Attach());
    ASSERT_NO_FATAL_FAILURE(OpenStartPage());
    ASSERT_TRUE(KeyTo(WID_ELEC_CAL_NEXT, u"R1"));
    ASSERT_TRUE(KeyTo(WID_ELEC_CAL_NEXT, u"R2"));
    EXPECT_EQ(ItemText(WID_ELEC_CAL_EXIT), u"Cancel");
    ASSERT_TRUE(Touch(WID_ELEC_CAL_EXIT));
    RunTicking([] { return false; }, 20);
    ExpectStartPage();
    ASSERT_TRUE(KeyTo(WID_ELEC_CAL_NEXT, u"R1"));
    ASSERT_TRUE(Touch(WID_ELEC_CAL_EXIT));
    RunTicking([] { return false; }, 20);
    ASSERT_TRUE(Touch(WID_ELEC_CAL_EXIT));
    RunTicking([] { return false; }, 20);
    ASSERT_EQ(Top(), SCREEN_ELEC_CAL);
    ASSERT_TRUE(Touch(WID_ELEC_CAL_KIND_FIELD));
    EXPECT_FALSE(ListOpen());
    EXPECT_EQ(ItemText(WID_ELEC_CAL_KIND_FIELD), u"Resistance");
}

}  // namespace
