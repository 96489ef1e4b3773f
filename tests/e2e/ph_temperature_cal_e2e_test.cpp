// The temperature calibration of the extended pH sensor zOZOR97 through the calibration wizard,
// as a user runs it: Calibrate Sensor by touch with Unit degC (1-Point), Cal, Next in the
// calibration solution. The wizard first shows the live temperature alone ("Checking Stability",
// one sample a second, 60 samples) and moves on by itself once it is stable; the next page takes
// the reference. The sensor reads 25.0 degC; the reference typed is 30.0 degC, so the new offset
// is the stored 0.0 + 30.0 - 25.0 = 5.0 degC (by hand). Adjust saves it into the sensor's user
// data (the reference and the offset on page 33, information floats 147 and 148); the sensor adds
// that offset to the temperature it measures, so 25.0 + 5.0 then reads 30.0 degC, and still does
// after it is unplugged and plugged again (its memory keeps the user data).
//
// Threads: the test's thread; the library's worker behind the board (sondrix_e2e_board.h).
#include <gtest/gtest.h>

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <mutex>
#include <optional>
#include <set>
#include <string>

#include "app_data.h"
#include "cal_state.h"
#include "cal_wizard.h"
#include "gui_display.h"
#include "sensor_catalogue_e2e.h"
#include "sim_editors.h"
#include "ui_codes.h"
#include "ui_db_variables.h"
#include "ui_main.h"
#include "ui_screen_cal_procedure.h"
#include "ui_screen_cal_sensor.h"
#include "ui_screen_sensor_ident.h"
#include "wizard_pattern.h"

namespace {

using e2e::kChannel;
using e2e::kUnitCelsius;

constexpr std::uint16_t kMsgWritePage = 201;  // the board message that writes a sensor page
constexpr std::size_t kRequestPageAt = 5;
constexpr std::uint8_t kUserDataPage = 33;
constexpr int kLiveStep = 1;            // the wizard step that shows the live temperature alone
constexpr int kStabilityPasses = 9000;  // 90 s: the 60 one-second samples with room to spare

class PhTemperatureCalE2e : public e2e::SensorCatalogueE2e {
  protected:
    // zOZOR97 attached and measuring 25.0 degC; Calibrate Sensor with Unit unit, Cal, Next at the
    // prompt: the live-temperature step is up, showing live (25.0 degC in that unit).
    void OpenLiveStep(const std::u16string& unit = u"\u00B0C",
                      const std::u16string& live = u"25.0") {
        ASSERT_NO_FATAL_FAILURE(StartDigital());
        ASSERT_NO_FATAL_FAILURE(PlugAndAccept("zOZOR97"));
        ASSERT_TRUE(ReadsCelsius(25.0F)) << "value before:" << Lines();
        Post({EVT_OPEN_SCREEN, SCREEN_CAL_SENSOR, 0, 0});
        RunTicking([] { return false; }, 10);
        ASSERT_EQ(Top(), SCREEN_CAL_SENSOR);
        ASSERT_TRUE(Touch(WID_CAL_UNIT_ROW));
        ASSERT_TRUE(E2eSystem::Choose(unit));
        RunTicking([] { return false; }, 10);
        EXPECT_EQ(ItemText(WID_CAL_METHOD_ROW), u"1-Point");
        ASSERT_TRUE(Touch(WID_CAL_CAL_KEY));
        RunTicking([] { return false; }, 20);
        ASSERT_EQ(Top(), SCREEN_CAL_WIZARD);
        EXPECT_EQ(ElementText(WID_WIZ_TITLE), u"Ch1 Temperature 1-Point");
        ASSERT_TRUE(Touch(WID_CAL_WIZARD_NEXT));
        ASSERT_TRUE(RunTicking([] { return CalStepIndex == kLiveStep; }, 100));
        ASSERT_TRUE(RunTicking([this, &live] { return ElementText(WID_WIZ_E82) == live; }, 300))
            << "live: " << Narrow(ElementText(WID_WIZ_E82));
    }
    // The measurement screen's temperature line reaches celsius (within 0.05) in time.
    bool ReadsCelsius(float celsius) {
        return RunTicking(
            [celsius] {
                const std::optional<float> shown = LineValue(kUnitCelsius);
                return shown && std::fabs(*shown - celsius) < 0.05F;
            },
            3000);
    }
    // Disconnected on the sensor page (a sensor-change popup closed) and zOZOR97 chosen again,
    // the identity prompt answered Yes if it comes: the channel runs again.
    void Replug() {
        Choose(SIM_DISCONNECT_ITEM);
        RunTicking([this] { return Top() == SCREEN_SENSOR_IDENT || Top() == SCREEN_HOME; }, 500);
        if (Top() == SCREEN_SENSOR_IDENT && ItemShown(ITEM_POPUP_BACK)) {
            ASSERT_TRUE(Touch(ITEM_POPUP_BACK));
        }
        RunTicking([] { return false; }, 300);
        ASSERT_NE(CHANNEL_STATE[kChannel], CHANNEL_STATE_RUNNING);
        Choose("zOZOR97");
        const auto prompted = [this] {
            return Top() == SCREEN_SENSOR_IDENT && ItemShown(ITEM_PROMPT_YES);
        };
        RunTicking([&] { return prompted() || CHANNEL_STATE[kChannel] == CHANNEL_STATE_RUNNING; },
                   3000);
        if (prompted()) {
            ASSERT_TRUE(Touch(ITEM_PROMPT_YES));
        }
        ASSERT_TRUE(
            RunTicking([] { return CHANNEL_STATE[kChannel] == CHANNEL_STATE_RUNNING; }, 3000))
            << Message();
    }
    static std::uint32_t FocusedItem() {
        std::lock_guard lock(GUI_DisplayLock());
        return UiTopScreen != nullptr ? UiTopScreen->focused_item : 0;
    }
    std::set<std::size_t> PagesWrittenSince(std::size_t first) const {
        std::set<std::size_t> pages;
        const auto requests = board_->Requests();
        for (std::size_t k = first; k < requests.size(); ++k) {
            const auto& request = requests[k];
            if (request.size() > kRequestPageAt &&
                (request[1] << 8 | request[2]) == kMsgWritePage) {
                pages.insert(request[kRequestPageAt]);
            }
        }
        return pages;
    }
    static float InfoFloat(std::uint16_t n) {
        return APP_DATA_GetItem<float>(DD_BLOCK_SENSORINFO, DD_TYPE_FLOAT, n, kChannel);
    }
};

// The whole calibration by touch. The live step draws no reference field, and neither a touch nor
// the front keys reach one there: key 1 (walking the keys the page shows) moves the focus from
// Cancel to Back, not to a field nobody sees whose keyboard (key 4) would refuse any reference.
// After the live step the reference page shows the field with the live 25.0, the keyboard it opens
// reads "°C", 30.0 typed and Enter put 30.0 in the field, Next gives the offset 5.0 degC, Adjust
// saves it into the sensor (page 33 written, the reference and offset in its user data), Done
// returns to Calibrate Sensor.
TEST_F(PhTemperatureCalE2e, ReferenceTypedByTouchIsSavedIntoTheSensorsUserData) {
    ASSERT_NO_FATAL_FAILURE(OpenLiveStep());
    EXPECT_FALSE(Touchable(WID_CAL_PROC_REFERENCE));
    EXPECT_FALSE(ItemShown(WID_CAL_PROC_REFERENCE));
    // The focus is where the page draws its highlight (Cancel); key 1 walks the keys it shows.
    ASSERT_EQ(FocusedItem(), WID_CAL_WIZARD_CANCEL);
    ASSERT_TRUE(FrontKey(1));
    RunTicking([] { return false; }, 10);
    EXPECT_EQ(FocusedItem(), WID_CAL_WIZARD_BACK);

    ASSERT_TRUE(RunTicking([] { return CalStepIndex != kLiveStep; }, kStabilityPasses))
        << "the live step never moved on";
    ASSERT_TRUE(RunTicking([this] { return Touchable(WID_CAL_PROC_REFERENCE); }, 100));
    EXPECT_EQ(ItemText(WID_CAL_PROC_REFERENCE), u"25.0");
    EXPECT_EQ(ElementText(WID_WIZ_E76), u"Point1");
    ASSERT_TRUE(Touch(WID_CAL_PROC_REFERENCE));
    ASSERT_EQ(Top(), SCREEN_KEYBOARD);
    EXPECT_EQ(std::u16string(UiVar_keyboard_unit_text), u"\u00B0C");
    ASSERT_TRUE(TypeNumber(u"30.0"));
    RunTicking([] { return false; }, 30);
    ASSERT_EQ(Top(), SCREEN_CAL_WIZARD) << "the keyboard refused 30.0";
    EXPECT_EQ(ItemText(WID_CAL_PROC_REFERENCE), u"30.0");

    const std::size_t first = board_->Requests().size();
    ASSERT_TRUE(Touch(WID_CAL_WIZARD_NEXT));
    ASSERT_TRUE(RunTicking([this] { return ItemShown(WID_CAL_WIZARD_ADJUST); }, 500));
    EXPECT_FALSE(ItemShown(WID_CAL_WIZARD_CALIBRATE));
    EXPECT_EQ(ElementText(WID_WIZ_E80), u"5.0") << "offset, degC";
    ASSERT_TRUE(Touch(WID_CAL_WIZARD_ADJUST));
    ASSERT_TRUE(RunTicking([this] { return ItemText(WID_CAL_WIZARD_CANCEL) == u"Done"; }, 3000))
        << Narrow(ElementText(WID_WIZ_MESSAGE));
    EXPECT_EQ(ElementText(WID_WIZ_MESSAGE), u"Calibration Saved Successfully! Re-install sensor.");
    ASSERT_TRUE(Touch(WID_CAL_WIZARD_CANCEL));
    ASSERT_TRUE(RunTicking([this] { return Top() == SCREEN_CAL_SENSOR; }, 100));

    EXPECT_EQ(PagesWrittenSince(first).count(kUserDataPage), 1U) << "user data not written";
    EXPECT_NEAR(InfoFloat(147), 30.0F, 0.01F) << "the reference in the user data";
    EXPECT_NEAR(InfoFloat(148), 5.0F, 0.01F) << "the offset in the user data";
    // The sensor measures with its new offset: the same 25.0 degC in the solution reads the
    // reference on the measurement screen.
    Post({EVT_OPEN_SCREEN, SCREEN_HOME, 0, 0});
    EXPECT_TRUE(ReadsCelsius(30.0F)) << "value after:" << Lines();
    // "Re-install sensor": unplugged and plugged again, it still measures with its offset.
    ASSERT_NO_FATAL_FAILURE(Replug());
    Post({EVT_OPEN_SCREEN, SCREEN_HOME, 0, 0});
    EXPECT_TRUE(ReadsCelsius(30.0F)) << "value after the re-plug:" << Lines();
    EXPECT_NEAR(InfoFloat(148), 5.0F, 0.01F) << "the offset read back from the sensor";
}

// The same calibration in degrees Fahrenheit: the live 25.0 degC reads 77.0, the reference is
// typed as 86.0 degF (30.0 degC) and the offset is 9.0 degF. The sensor keeps its user data in
// degC whatever unit the user calibrated in: the reference 30.0 degC and the offset 5.0 degC, so
// the same 25.0 degC then reads 30.0 degC on the measurement screen (by hand: (86 - 32) / 1.8 =
// 30, 9 / 1.8 = 5).
TEST_F(PhTemperatureCalE2e, FahrenheitReferenceIsSavedInCelsius) {
    ASSERT_NO_FATAL_FAILURE(OpenLiveStep(u"\u00B0F", u"77.0"));
    ASSERT_TRUE(RunTicking([] { return CalStepIndex != kLiveStep; }, kStabilityPasses))
        << "the live step never moved on";
    ASSERT_TRUE(RunTicking([this] { return Touchable(WID_CAL_PROC_REFERENCE); }, 100));
    EXPECT_EQ(ItemText(WID_CAL_PROC_REFERENCE), u"77.0");
    ASSERT_TRUE(Touch(WID_CAL_PROC_REFERENCE));
    ASSERT_EQ(Top(), SCREEN_KEYBOARD);
    EXPECT_EQ(std::u16string(UiVar_keyboard_unit_text), u"\u00B0F");
    ASSERT_TRUE(TypeNumber(u"86.0"));
    RunTicking([] { return false; }, 30);
    ASSERT_EQ(Top(), SCREEN_CAL_WIZARD) << "the keyboard refused 86.0";

    ASSERT_TRUE(Touch(WID_CAL_WIZARD_NEXT));
    ASSERT_TRUE(RunTicking([this] { return ItemShown(WID_CAL_WIZARD_ADJUST); }, 500));
    EXPECT_EQ(ElementText(WID_WIZ_E80), u"9.0") << "offset, degF";
    ASSERT_TRUE(Touch(WID_CAL_WIZARD_ADJUST));
    ASSERT_TRUE(RunTicking([this] { return ItemText(WID_CAL_WIZARD_CANCEL) == u"Done"; }, 3000))
        << Narrow(ElementText(WID_WIZ_MESSAGE));
    EXPECT_EQ(ElementText(WID_WIZ_MESSAGE), u"Calibration Saved Successfully! Re-install sensor.");
    ASSERT_TRUE(Touch(WID_CAL_WIZARD_CANCEL));
    ASSERT_TRUE(RunTicking([this] { return Top() == SCREEN_CAL_SENSOR; }, 100));

    EXPECT_NEAR(InfoFloat(147), 30.0F, 0.01F) << "the reference in the user data, degC";
    EXPECT_NEAR(InfoFloat(148), 5.0F, 0.01F) << "the offset in the user data, degC";
    Post({EVT_OPEN_SCREEN, SCREEN_HOME, 0, 0});
    EXPECT_TRUE(ReadsCelsius(30.0F)) << "value after:" << Lines();
}

}  // namespace
