// The electronics calibration of a digital conductivity sensor by touch (Calibrate Electronics:
// the channel screen, then the step screen), with the sensor-board library carrying the simulated
// sensor Kondrix (type 5). The sensor's stored curve passes its raw resistance through (square 0,
// linear 1, offset 0) and proposes the references 1000, 1500 and 2000 ohm; its bounds are 0 (not
// applied). It does not offer the temperature calibration, so the kind list holds "Resistance"
// alone. A calibration whose readings are all the same cannot be computed and ends "Cal
// failed-beyond limits."; one with two different readings on "Resistance3" (the straight line)
// computes, saves into the sensor and moves what the sensor measures from then on.
//
// Threads: the test's thread; the library's worker behind the board (sondrix_e2e_board.h).
#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <cmath>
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
#include "sim_editors.h"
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
        ASSERT_NO_FATAL_FAILURE(Plug());
    }
    void Plug() { ASSERT_NO_FATAL_FAILURE(AttachSensor("Kondrix", 0)); }
    // Disconnected on the sensor page (the sensor-change popup closed) and Kondrix chosen again;
    // the known sensor may start without the identity prompt.
    void Replug() {
        Choose(SIM_DISCONNECT_ITEM);
        RunTicking([this] { return Top() == SCREEN_SENSOR_IDENT || Top() == SCREEN_HOME; }, 500);
        if (Top() == SCREEN_SENSOR_IDENT && ItemShown(ITEM_POPUP_BACK)) {
            ASSERT_TRUE(Touch(ITEM_POPUP_BACK));
        }
        RunTicking([] { return false; }, 300);
        ASSERT_NE(CHANNEL_STATE[kChannel], CHANNEL_STATE_RUNNING);
        Choose("Kondrix");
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
        RunTicking([] { return false; }, 300);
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
    std::size_t ElecCalWrites() const { return ElecCalRequests().size(); }
    // The board requests that carry "S142", oldest first.
    std::vector<std::vector<std::uint8_t>> ElecCalRequests() const {
        std::vector<std::vector<std::uint8_t>> found;
        for (const auto& bytes : board_->Requests()) {
            if (std::search(bytes.begin(), bytes.end(), kElecCalWrite.begin(),
                            kElecCalWrite.end()) != bytes.end()) {
                found.emplace_back(bytes.begin(), bytes.end());
            }
        }
        return found;
    }
    // Whether request holds value as a big-endian float, as the sensor protocol carries it.
    static bool CarriesFloat(const std::vector<std::uint8_t>& request, float value) {
        const auto bits = std::bit_cast<std::uint32_t>(value);
        const std::uint8_t bytes[4] = {
            static_cast<std::uint8_t>(bits >> 24), static_cast<std::uint8_t>(bits >> 16),
            static_cast<std::uint8_t>(bits >> 8), static_cast<std::uint8_t>(bits)};
        return std::search(request.begin(), request.end(), std::begin(bytes), std::end(bytes)) !=
               request.end();
    }
    // The raw resistance (ohm) the sensor page's "Res(ohm)" editor gives the sensor, typed as the
    // user types it in the window.
    static void TypeRawResistance(std::string_view ohm) {
        for (int page = 0; page < SIM_PAGE_MAX; ++page) {
            if (SimEditorCount(page, EDITOR_KIND_EDIT) > 0) {
                ASSERT_EQ(SimEditorCell(page, EDITOR_KIND_EDIT, 1)->name, "Res(ohm)");
                ASSERT_TRUE(SimSetEditorText(page, 1, ohm));
            }
        }
    }
    // The point page's live reading (k ohm) once it shows text.
    bool ReadingShows(const std::u16string& text) {
        return RunTicking([this, &text] { return ElementText(WID_ELEC_CAL_E82) == text; }, 3000);
    }
    static float Number(const std::u16string& text) {
        return std::stof(std::string(text.begin(), text.end()));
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
// "1.0000" k ohm and takes the reference typed as 1.2 k ohm (the keyboard takes the prefix the
// field shows, the sensor's proposed 1000 ohm in k). Next moves on to R2,
// which proposes the sensor's 1500 ohm, and whose Back starts point 1 again: R1 shows the
// reference typed there, not R2's. Next, Next, R3, Back gives R2; then Next through R3 computes,
// which three equal readings cannot give: "Cal failed-beyond limits.", Exit returns to the start
// page, Exit there leaves for the channel screen and the channel's calibration hold ends 20 s
// later. Nothing was written into the sensor and its stored figures are as before.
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
    ASSERT_TRUE(TypeNumber(u"1.2"));
    RunTicking([] { return false; }, 30);
    ASSERT_EQ(Top(), SCREEN_ELEC_CAL_STEP);
    EXPECT_EQ(ItemText(WID_ELEC_CAL_REFERENCE), u"1.2000");
    EXPECT_EQ(ElementText(WID_ELEC_CAL_E77), u"k");
    ASSERT_TRUE(KeyTo(WID_ELEC_CAL_NEXT, u"R2"));
    EXPECT_EQ(ItemText(WID_ELEC_CAL_REFERENCE), u"1.5000") << "the sensor's proposed reference";
    ASSERT_TRUE(KeyTo(WID_ELEC_CAL_BACK, u"R1"));
    EXPECT_EQ(ItemText(WID_ELEC_CAL_REFERENCE), u"1.2000") << "the point's own reference";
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

// "Resistance3" (the straight line, two points) by touch, as a user calibrates with two reference
// resistors: the range key down from "Resistance1" wraps to it; at R1 the sensor reads its raw
// 1000 ohm and the resistor is typed as 1050 ohm; at R2 the page's raw resistance is set to 2000
// ohm, the live reading follows ("2.0000" k) and the resistor is typed as 2150 ohm (both typed in
// k, the prefix the field shows). Next computes
// the line through them, slope 1.1 and offset -50 ohm, shown on the result page; Save writes it
// into the sensor ("S142" with the two figures), "Calibration Saved Successfully!" follows, the
// instrument keeps the figures as the sensor's curve, and the sensor measures through them from
// then on: the home screen's conductivity (cell 0.1001 per cm) is 0.1001 / 2150 ohm, no longer
// 0.1001 / 2000 ohm, also after the sensor is unplugged and plugged again.
TEST_F(ElecCalE2e, StraightLineIsComputedSavedIntoTheSensorAndMeasuredWith) {
    constexpr float kSlope = 1.1f;
    constexpr float kOffset = -50.0f;
    constexpr float kCell = 0.1001f;
    ASSERT_NO_FATAL_FAILURE(Attach());
    const std::size_t writes_before = ElecCalWrites();
    ASSERT_NO_FATAL_FAILURE(OpenStartPage());
    ASSERT_TRUE(Touch(WID_ELEC_CAL_RANGE_DOWN));
    RunTicking([] { return false; }, 20);
    ASSERT_EQ(ElementText(WID_ELEC_CAL_E76), u"Resistance3");

    ASSERT_TRUE(KeyTo(WID_ELEC_CAL_NEXT, u"R1"));
    ASSERT_TRUE(ReadingShows(u"1.0000"));
    ASSERT_TRUE(Touch(WID_ELEC_CAL_REFERENCE));
    ASSERT_TRUE(TypeNumber(u"1.05"));
    RunTicking([] { return false; }, 30);
    EXPECT_EQ(ItemText(WID_ELEC_CAL_REFERENCE), u"1.0500");
    ASSERT_TRUE(KeyTo(WID_ELEC_CAL_NEXT, u"R2"));
    ASSERT_NO_FATAL_FAILURE(TypeRawResistance("2000"));
    ASSERT_TRUE(ReadingShows(u"2.0000")) << "R2 reads " << Narrow(ElementText(WID_ELEC_CAL_E82));
    ASSERT_TRUE(Touch(WID_ELEC_CAL_REFERENCE));
    ASSERT_TRUE(TypeNumber(u"2.15"));
    RunTicking([] { return false; }, 30);
    EXPECT_EQ(ItemText(WID_ELEC_CAL_REFERENCE), u"2.1500");

    ASSERT_TRUE(Touch(WID_ELEC_CAL_NEXT));
    ASSERT_TRUE(RunTicking([this] { return ItemShown(WID_ELEC_CAL_SAVE); }, 300))
        << Narrow(ElementText(WID_ELEC_CAL_MESSAGE));
    EXPECT_NEAR(Number(ElementText(WID_ELEC_CAL_E77)), kSlope, 1e-3f);
    EXPECT_NEAR(Number(ElementText(WID_ELEC_CAL_E80)), kOffset, 0.01f);

    ASSERT_TRUE(Touch(WID_ELEC_CAL_SAVE));
    ASSERT_TRUE(RunTicking(
        [this] { return ElementText(WID_ELEC_CAL_MESSAGE) == u"Calibration Saved Successfully!"; },
        3000))
        << Narrow(ElementText(WID_ELEC_CAL_MESSAGE));
    const std::vector<std::vector<std::uint8_t>> writes = ElecCalRequests();
    ASSERT_EQ(writes.size(), writes_before + 1);
    EXPECT_TRUE(CarriesFloat(writes.back(), kSlope) && CarriesFloat(writes.back(), kOffset))
        << "the line is not in the sensor write";
    // The curve of set 2 (square, linear, offset at 139 + 2, 142 + 2, 145 + 2).
    const std::vector<float> figures = ElecInfo();
    EXPECT_EQ(figures[141 - kFirstElecInfo], 0.0f);
    EXPECT_NEAR(figures[144 - kFirstElecInfo], kSlope, 1e-5f);
    EXPECT_NEAR(figures[147 - kFirstElecInfo], kOffset, 1e-3f);

    ASSERT_TRUE(Touch(WID_ELEC_CAL_EXIT));
    RunTicking([] { return false; }, 20);
    ASSERT_TRUE(Touch(WID_ELEC_CAL_EXIT));
    RunTicking([] { return false; }, 20);
    Post({EVT_OPEN_SCREEN, SCREEN_HOME, 0, 0});
    const float expected = kCell / (kSlope * 2000.0f + kOffset);
    EXPECT_TRUE(RunTicking(
        [expected] {
            const std::optional<float> value =
                e2e::SensorCatalogueE2e::LineValue(e2e::kUnitSiemensPerCm);
            return value && std::fabs(*value - expected) < 0.05e-6f;
        },
        3000))
        << "the sensor measures without its new curve:" << Lines() << " expected " << expected;

    // Unplugged and plugged again through the sensor page, the sensor still measures through the
    // curve written into it, and the instrument reads that curve back from it.
    ASSERT_NO_FATAL_FAILURE(Replug());
    ASSERT_NO_FATAL_FAILURE(TypeRawResistance("2000"));
    Post({EVT_OPEN_SCREEN, SCREEN_HOME, 0, 0});
    EXPECT_TRUE(RunTicking(
        [expected] {
            const std::optional<float> value = LineValue(e2e::kUnitSiemensPerCm);
            return value && std::fabs(*value - expected) < 0.05e-6f;
        },
        3000))
        << "after a re-plug:" << Lines() << " expected " << expected;
    const std::vector<float> read_back = ElecInfo();
    EXPECT_NEAR(read_back[144 - kFirstElecInfo], kSlope, 1e-5f);
    EXPECT_NEAR(read_back[147 - kFirstElecInfo], kOffset, 1e-3f);
}

// Back on the result page of "Resistance3" takes the user to its last point, R2, to measure it
// again: the sensor's live reading shows, a new reference typed (2250 ohm instead of 2150) and
// Next compute the line afresh (slope (2250 - 1050) / (2000 - 1000) = 1.2, offset
// 1050 - 1.2 x 1000 = -150 ohm), and nothing was written into the sensor on the way.
TEST_F(ElecCalE2e, BackOnTheResultPageRedoesTheLastPoint) {
    ASSERT_NO_FATAL_FAILURE(Attach());
    const std::size_t writes_before = ElecCalWrites();
    ASSERT_NO_FATAL_FAILURE(OpenStartPage());
    ASSERT_TRUE(Touch(WID_ELEC_CAL_RANGE_DOWN));
    RunTicking([] { return false; }, 20);
    ASSERT_EQ(ElementText(WID_ELEC_CAL_E76), u"Resistance3");
    ASSERT_TRUE(KeyTo(WID_ELEC_CAL_NEXT, u"R1"));
    ASSERT_TRUE(ReadingShows(u"1.0000"));
    ASSERT_TRUE(Touch(WID_ELEC_CAL_REFERENCE));
    ASSERT_TRUE(TypeNumber(u"1.05"));
    RunTicking([] { return false; }, 30);
    ASSERT_TRUE(KeyTo(WID_ELEC_CAL_NEXT, u"R2"));
    ASSERT_NO_FATAL_FAILURE(TypeRawResistance("2000"));
    ASSERT_TRUE(ReadingShows(u"2.0000"));
    ASSERT_TRUE(Touch(WID_ELEC_CAL_REFERENCE));
    ASSERT_TRUE(TypeNumber(u"2.15"));
    RunTicking([] { return false; }, 30);
    ASSERT_TRUE(Touch(WID_ELEC_CAL_NEXT));
    ASSERT_TRUE(RunTicking([this] { return ItemShown(WID_ELEC_CAL_SAVE); }, 300))
        << Narrow(ElementText(WID_ELEC_CAL_MESSAGE));
    ASSERT_NEAR(Number(ElementText(WID_ELEC_CAL_E77)), 1.1f, 1e-3f);
    ASSERT_TRUE(Touchable(WID_ELEC_CAL_BACK));

    ASSERT_TRUE(KeyTo(WID_ELEC_CAL_BACK, u"R2"));
    EXPECT_FALSE(ItemShown(WID_ELEC_CAL_SAVE));
    EXPECT_TRUE(ReadingShows(u"2.0000")) << "R2 reads " << Narrow(ElementText(WID_ELEC_CAL_E82));
    ASSERT_TRUE(Touch(WID_ELEC_CAL_REFERENCE));
    ASSERT_TRUE(TypeNumber(u"\b\b\b\b\b\b2.25"));
    RunTicking([] { return false; }, 30);
    EXPECT_EQ(ItemText(WID_ELEC_CAL_REFERENCE), u"2.2500");
    ASSERT_TRUE(Touch(WID_ELEC_CAL_NEXT));
    ASSERT_TRUE(RunTicking([this] { return ItemShown(WID_ELEC_CAL_SAVE); }, 300))
        << Narrow(ElementText(WID_ELEC_CAL_MESSAGE));
    EXPECT_NEAR(Number(ElementText(WID_ELEC_CAL_E77)), 1.2f, 1e-3f);
    EXPECT_NEAR(Number(ElementText(WID_ELEC_CAL_E80)), -150.0f, 0.01f);
    EXPECT_EQ(ElecCalWrites(), writes_before) << "Back wrote into the sensor";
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
