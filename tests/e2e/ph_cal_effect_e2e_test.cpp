// What a saved pH calibration changes in what the instrument measures with: scenario S1
// (ph_two_point_s1.h) up to the result page, then one of its save keys, or a cancel at any step.
// "Adjust" makes the new calibration the one in use (Calibration Data's actual entry, the
// channel's slope and offset); "Calibrate" records it in the sensor's history and the instrument
// measures on with the calibration it had. Either way the sensor's newest history entry is the new
// calibration. A cancel changes nothing.
//
// S1's sensor computes a pH of its own, which the channel shows while the sensor reports it; the
// value after is therefore taken as the channel computes a pH from the electrode potential with
// the calibration in use (PhInUse, the formula stated there).
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "app_aout.h"
#include "app_channel.h"
#include "app_data.h"
#include "cal_state.h"
#include "cal_wizard.h"
#include "gui_display.h"
#include "gui_icon.h"
#include "gui_softkey.h"
#include "gui_widget.h"
#include "ph_two_point_s1.h"
#include "screen_test.h"
#include "sensor_image.h"
#include "sensor_map.h"
#include "ui_codes.h"
#include "ui_main.h"
#include "ui_screen_cal_sensor.h"
#include "wizard_pattern.h"

namespace {

using e2e::kS1Celsius;
using e2e::kS1MvAtPh401;
using e2e::kS1MvAtPh700;
using e2e::kS1Offset;
using e2e::kS1Slope;

constexpr float kNoSlope = 0.0F;
constexpr std::uint16_t kActualSlope = 49;
constexpr std::uint16_t kActualOffset = 51;
constexpr std::uint16_t kNewestHistorySlope = 133;
constexpr std::uint16_t kSlopeInUse = 57;
constexpr std::uint16_t kOffsetInUse = 55;
constexpr std::uint16_t kRedoxOffsetInUse = 48;

class PhCalEffectE2e : public e2e::PhTwoPointWizardE2e {
  protected:
    // No calibration in use and none in the history, as S1's sensor comes.
    void ExpectNoCalibration() {
        EXPECT_NEAR(Info(kActualSlope), kNoSlope, 1e-6F);
        EXPECT_NEAR(Info(kNewestHistorySlope), kNoSlope, 1e-6F);
        EXPECT_NEAR(SensorFloat(kSlopeInUse), kNoSlope, 1e-6F);
        EXPECT_TRUE(std::isnan(PhInUse(kS1MvAtPh401, kS1Celsius)));
    }
};

// Value before: no calibration in use, so no pH from the potential. Value after, worked by hand
// with PhInUse's formula at 25 degC: 7.00 + (176.9 - 0.0) / -59.164 = 4.010 in the second buffer,
// 7.00 + (0.0 - 0.0) / -59.164 = 7.00 in the first.
TEST_F(PhCalEffectE2e, AdjustPutsTheNewCalibrationInUse) {
    ASSERT_NO_FATAL_FAILURE(SaveWith(WID_CAL_WIZARD_ADJUST));
    EXPECT_NEAR(Info(kActualSlope), kS1Slope, 0.01F);
    EXPECT_NEAR(Info(kActualOffset), kS1Offset, 0.05F);
    EXPECT_NEAR(SensorFloat(kSlopeInUse), kS1Slope, 0.01F);
    EXPECT_NEAR(SensorFloat(kOffsetInUse), kS1Offset, 0.05F);
    EXPECT_NEAR(PhInUse(kS1MvAtPh401, kS1Celsius), 4.01F, 0.005F);
    EXPECT_NEAR(PhInUse(kS1MvAtPh700, kS1Celsius), 7.00F, 0.005F);
    Restart();
    RunMs(6000);
    EXPECT_NEAR(SensorFloat(kSlopeInUse), kS1Slope, 0.01F)
        << "read from the sensor after a restart";
    EXPECT_NEAR(PhInUse(kS1MvAtPh401, kS1Celsius), 4.01F, 0.005F);
}

TEST_F(PhCalEffectE2e, CalibrateRecordsTheCalibrationAndKeepsTheOneInUse) {
    ASSERT_NO_FATAL_FAILURE(SaveWith(WID_CAL_WIZARD_CALIBRATE));
    EXPECT_NEAR(Info(kActualSlope), kNoSlope, 1e-6F);
    EXPECT_NEAR(SensorFloat(kSlopeInUse), kNoSlope, 1e-6F);
    EXPECT_TRUE(std::isnan(PhInUse(kS1MvAtPh401, kS1Celsius)));
}

// Cancel on each page of the run: the wizard ends without a calibration, the history and the
// calibration in use are as before. One fresh system per page.
enum class CancelPage { kBuffer1Prompt, kPoint1, kBuffer2Prompt, kPoint2, kResult };
struct CancelCase {
    CancelPage page;
    const char* name;
};
constexpr CancelCase kCancelCases[] = {
    {CancelPage::kBuffer1Prompt, "PromptOfBuffer1"},
    {CancelPage::kPoint1, "Point1"},
    {CancelPage::kBuffer2Prompt, "PromptOfBuffer2"},
    {CancelPage::kPoint2, "Point2"},
    {CancelPage::kResult, "ResultPage"},
};

class PhCalCancelE2e : public PhCalEffectE2e, public ::testing::WithParamInterface<CancelCase> {};

TEST_P(PhCalCancelE2e, CancelOnThePageChangesNothing) {
    const CancelPage page = GetParam().page;
    ASSERT_NO_FATAL_FAILURE(OpenWizardInBuffer7());
    ASSERT_NO_FATAL_FAILURE(ExpectNoCalibration());
    if (page >= CancelPage::kPoint2) {
        ASSERT_NO_FATAL_FAILURE(RunBothPoints());
    } else if (page >= CancelPage::kPoint1) {
        ASSERT_TRUE(Touch(WID_CAL_WIZARD_NEXT));
        ASSERT_NO_FATAL_FAILURE(ExpectPoint(u"Point1", u"7.00"));
    }
    if (page == CancelPage::kBuffer2Prompt) {
        ASSERT_TRUE(Touch(WID_CAL_WIZARD_NEXT));
        ASSERT_TRUE(RunUntil(
            [this] {
                return ElementText(WID_WIZ_MESSAGE) == u"Press 'Next' when sensor is in buffer 2.";
            },
            500));
    }
    if (page == CancelPage::kResult) {
        ASSERT_TRUE(Touch(WID_CAL_WIZARD_NEXT));
        ASSERT_TRUE(RunUntil([this] { return ItemShown(WID_CAL_WIZARD_ADJUST); }, 1000));
    }
    ASSERT_TRUE(Touch(WID_CAL_WIZARD_CANCEL));
    ASSERT_TRUE(RunUntil([this] { return ItemText(WID_CAL_WIZARD_CANCEL) == u"Exit"; }, 500))
        << Ascii(ElementText(WID_WIZ_MESSAGE));
    EXPECT_EQ(ElementText(WID_WIZ_MESSAGE), u"Calibration not performed. Re-install sensor.");
    ASSERT_TRUE(Touch(WID_CAL_WIZARD_CANCEL));
    ASSERT_TRUE(RunUntil([this] { return Top() == SCREEN_CAL_SENSOR; }, 500));
    RunMs(2000);
    ExpectNoCalibration();
}

INSTANTIATE_TEST_SUITE_P(Pages, PhCalCancelE2e, ::testing::ValuesIn(kCancelCases),
                         [](const ::testing::TestParamInfo<CancelCase>& param_info) {
                             return std::string(param_info.param.name);
                         });
// ORP offset on a plain digital pH sensor, whose redox the channel corrects by the offset of
// the calibration in use: ORP = E_redox + offset. Worked by hand: the sensor at 250.0 mV with an
// offset of 10.0 mV reads 0.260 V before; the one-point calibration against a 240.0 mV reference
// takes offset = 240.0 - 250.0 = -10.0 mV, so after it reads 250.0 - 10.0 = 0.240 V, the
// reference; and so after a restart, read back from the sensor.
TEST_F(PhCalEffectE2e, OrpOffsetMovesTheMeasuredOrpToTheReference) {
    ASSERT_NO_FATAL_FAILURE(StartDigitalPh(e2e::PlainPhImage(250.0F, 10.0F)));
    MeasureOrpInSlot2();
    ASSERT_TRUE(RunUntil([] { return std::fabs(SlotValue(2) - 0.260F) < 1e-4F; }, 300))
        << "value before: " << SlotValue(2);
    ASSERT_NO_FATAL_FAILURE(RunOrpOnePointAdjusted(u"240"));
    EXPECT_NEAR(Info(kRedoxOffsetInUse), -10.0F, 1e-3F);
    EXPECT_TRUE(RunUntil([] { return std::fabs(SlotValue(2) - 0.240F) < 1e-4F; }, 300))
        << "value after: " << SlotValue(2);
    Restart();
    RunMs(8000);  // the channel identifies the sensor again and reads its calibration log
    ASSERT_EQ(CHANNEL_STATE[0], CHANNEL_STATE_RUNNING);
    MeasureOrpInSlot2();
    EXPECT_TRUE(RunUntil([] { return std::fabs(SlotValue(2) - 0.240F) < 1e-4F; }, 300))
        << "value after a restart: " << SlotValue(2);
    EXPECT_NEAR(Info(kRedoxOffsetInUse), -10.0F, 1e-3F) << "read from the sensor after a restart";
}

// The ORP one-point calibration keeps the redox offset within -200..200 mV. The plain sensor at
// 250.0 mV (offset in use 10.0 mV, reading 0.260 V): the proposed reference 0 mV asks for an
// offset of 0 - 250.0 = -250.0 mV and 40 mV for -210.0 mV, both refused ("Calibration not
// performed", Exit back to Calibrate Sensor, the offset in use unchanged); 60 mV gives -190.0 mV,
// which the limits page lets the user accept with Next, and Adjust puts it in use: the reading
// becomes 250.0 - 190.0 = 0.060 V.
TEST_F(PhCalEffectE2e, OrpOffsetBeyondItsLimitIsNotPerformed) {
    struct Case {
        const char16_t* reference_mv;
        bool taken;
        float offset_after;  // mV
        float orp_after;     // V
    };
    constexpr Case kCases[] = {{u"0", false, 10.0F, 0.260F},
                               {u"40", false, 10.0F, 0.260F},
                               {u"60", true, -190.0F, 0.060F}};
    ASSERT_NO_FATAL_FAILURE(StartDigitalPh(e2e::PlainPhImage(250.0F, 10.0F)));
    MeasureOrpInSlot2();
    ASSERT_TRUE(RunUntil([] { return std::fabs(SlotValue(2) - 0.260F) < 1e-4F; }, 300))
        << "value before: " << SlotValue(2);
    for (const Case& c : kCases) {
        SCOPED_TRACE(Ascii(c.reference_mv));
        ASSERT_NO_FATAL_FAILURE(RunOrpOnePoint(c.reference_mv));
        if (c.taken) {
            ASSERT_TRUE(RunUntil([this] { return ItemShown(WID_CAL_WIZARD_RECAL); }, 1000));
            ASSERT_TRUE(Touch(WID_CAL_WIZARD_NEXT));
            ASSERT_TRUE(RunUntil([this] { return ItemShown(WID_CAL_WIZARD_ADJUST); }, 1000));
            ASSERT_TRUE(Touch(WID_CAL_WIZARD_ADJUST));
            ASSERT_TRUE(
                RunUntil([this] { return ItemText(WID_CAL_WIZARD_CANCEL) == u"Done"; }, 3000));
        } else {
            ASSERT_TRUE(RunUntil(
                [this] {
                    return ElementText(WID_WIZ_MESSAGE) ==
                           u"Calibration not performed. Re-install sensor.";
                },
                1000))
                << Ascii(ElementText(WID_WIZ_MESSAGE));
            EXPECT_FALSE(ItemShown(WID_CAL_WIZARD_ADJUST));
        }
        ASSERT_TRUE(Touch(WID_CAL_WIZARD_CANCEL));
        ASSERT_TRUE(RunUntil([this] { return Top() == SCREEN_CAL_SENSOR; }, 500));
        EXPECT_NEAR(Info(kRedoxOffsetInUse), c.offset_after, 1e-3F);
        EXPECT_TRUE(RunUntil([&c] { return std::fabs(SlotValue(2) - c.orp_after) < 1e-4F; }, 300))
            << "value after: " << SlotValue(2);
    }
}

// The plain sensor (PlainPhImage) with its isothermal pH 7.00 in its log and no calibration in
// use, in the pH 7.00 buffer: its electrode potential lives in its calibration record on page 16,
// kept up to date by the sensor.
class PlainPhCalEffectE2e : public e2e::PhTwoPointWizardE2e {
  protected:
    void PutPotential(float millivolts) {
        Image page = Sensor().GetImage();
        ASSERT_EQ(SENSOR_IMAGE_PutFloat(page.data(), page.size(), SensorMapPhCalA[kPotentialRow],
                                        millivolts),
                  1);
        SENSOR_IMAGE_Seal(page.data(), page.size());
        const std::size_t at = SensorMapPhCalA[kPotentialRow].page * kPageBytes;
        Sensor().SetLiveBytes(
            at, e2e::E2eSensorBoard::Bytes(page.begin() + at, page.begin() + at + kPageBytes));
        RunMs(kSettleMs);  // the averages of the last ten one-second samples
    }
    void StartInBuffer7() {
        Image image = e2e::PlainPhImage(250.0F, 10.0F);
        ASSERT_EQ(SENSOR_IMAGE_PutFloat(image.data(), image.size(),
                                        SensorMapPhLog[kLogHeaderRows + kLogIsoPhField], 7.0F),
                  1);
        ASSERT_EQ(SENSOR_IMAGE_PutFloat(image.data(), image.size(), SensorMapPhCalA[kPotentialRow],
                                        kS1MvAtPh700),
                  1);
        ASSERT_NO_FATAL_FAILURE(StartDigitalPh(image));
        RunMs(3000);
    }
    // Calibrate Sensor by touch, Method chosen, Buffer Tab "HV-9" and manual stability, Cal: the
    // wizard on the prompt of buffer 1.
    void OpenWizard(const char16_t* method) {
        Post({EVT_OPEN_SCREEN, SCREEN_CAL_SENSOR, 0, 0});
        RunMs(100);
        ASSERT_EQ(Top(), SCREEN_CAL_SENSOR);
        ASSERT_TRUE(Touch(WID_CAL_METHOD_ROW));
        ASSERT_TRUE(Choose(method));
        ASSERT_NO_FATAL_FAILURE(ChooseBufferTable(u"HV-9"));
        ASSERT_NO_FATAL_FAILURE(UseManualStability());
        ASSERT_TRUE(Touch(WID_CAL_CAL_KEY));
        RunMs(200);
        ASSERT_EQ(Top(), SCREEN_CAL_WIZARD);
    }
    // From the last point's page: the result page, Adjust, Done, back on Calibrate Sensor, and
    // the measurement settled.
    void AdjustOnResultPage() {
        ASSERT_TRUE(Touch(WID_CAL_WIZARD_NEXT));
        ASSERT_TRUE(RunUntil([this] { return ItemShown(WID_CAL_WIZARD_ADJUST); }, 1000));
        ASSERT_TRUE(Touch(WID_CAL_WIZARD_ADJUST));
        ASSERT_TRUE(RunUntil([this] { return ItemText(WID_CAL_WIZARD_CANCEL) == u"Done"; }, 3000));
        ASSERT_TRUE(Touch(WID_CAL_WIZARD_CANCEL));
        ASSERT_TRUE(RunUntil([this] { return Top() == SCREEN_CAL_SENSOR; }, 500));
        ASSERT_TRUE(RunUntil([] { return SlotStatus(0) == MEA_STATUS_OK; }, 300));
        RunMs(kSettleMs);
    }
    // S1's two points by touch on the plain sensor, Adjust.
    void TwoPointAdjusted() {
        ASSERT_NO_FATAL_FAILURE(OpenWizard(u"2-Point"));
        ASSERT_TRUE(Touch(WID_CAL_WIZARD_NEXT));
        ASSERT_NO_FATAL_FAILURE(ExpectPoint(u"Point1", u"7.00"));
        ASSERT_TRUE(Touch(WID_CAL_WIZARD_NEXT));
        ASSERT_TRUE(RunUntil(
            [this] {
                return ElementText(WID_WIZ_MESSAGE) == u"Press 'Next' when sensor is in buffer 2.";
            },
            500));
        ASSERT_NO_FATAL_FAILURE(PutPotential(kS1MvAtPh401));
        ASSERT_TRUE(Touch(WID_CAL_WIZARD_NEXT));
        ASSERT_NO_FATAL_FAILURE(ExpectPoint(u"Point2", u"4.01"));
        ASSERT_NO_FATAL_FAILURE(AdjustOnResultPage());
    }
    static std::uint8_t SlotStatus(std::uint8_t slot) {
        std::uint8_t status = 0;
        APP_DATA_Get(MEA_ITEM_STATUS | slot, 0, &status, sizeof status);
        return status;
    }

    static constexpr std::uint32_t kSettleMs = 15000;
    static constexpr std::size_t kPotentialRow = 4;
    static constexpr std::size_t kPageBytes = 32;
    static constexpr std::size_t kLogHeaderRows = 4;
    static constexpr std::size_t kLogIsoPhField = 15;
};

// The pH the channel computes itself and the home screen shows (slot 0). Before: no calibration
// in use, no pH (status invalid). The two-point run of S1 by touch (buffers 7.00 at 0.0 mV and
// 4.01 at 176.9 mV, 25 degC) and Adjust; after, worked by hand with PhInUse's formula: slope
// -59.164 mV/pH, offset at the isothermal pH 7.0002 (as the log stores 7.00) -0.012 mV, so at
// 176.9 mV pH = 7.0002 + (176.9 + 0.012) / -59.164 = 4.010, and 7.000 at 0.0 mV.
TEST_F(PlainPhCalEffectE2e, TwoPointAdjustMovesTheMeasuredPh) {
    ASSERT_NO_FATAL_FAILURE(StartInBuffer7());
    EXPECT_EQ(SlotStatus(0), MEA_STATUS_INVALID) << "a pH without calibration: " << SlotValue(0);
    ASSERT_NO_FATAL_FAILURE(TwoPointAdjusted());
    EXPECT_NEAR(SensorFloat(kSlopeInUse), kS1Slope, 0.01F);
    EXPECT_NEAR(PhInUse(kS1MvAtPh401, kS1Celsius), 4.010F, 0.002F);
    EXPECT_NEAR(SlotValue(0), 4.010F, 0.002F) << "at 176.9 mV";
    ASSERT_NO_FATAL_FAILURE(PutPotential(kS1MvAtPh700));
    EXPECT_NEAR(SlotValue(0), 7.000F, 0.002F) << "at 0.0 mV";
}

// A one-point calibration after it moves the offset only. In the pH 7.00 buffer at 12.0 mV: before,
// pH = 7.0002 + (12.0 + 0.012) / -59.164 = 6.797; the one-point calibration keeps the slope and
// takes the offset at the buffer: offset = E - slope x (pH_buffer - isoPh) = 12.0 mV, as the
// sensor's log stores the buffer pH like the isothermal pH, 7.0002 (steps of 0.0011 from -2), and
// the calibration in use is read back from the log. After: pH = 7.000 at 12.0 mV and
// 7.0002 + (176.9 - 12.0) / -59.164 = 4.213 at 176.9 mV.
TEST_F(PlainPhCalEffectE2e, OnePointAdjustMovesOnlyTheOffset) {
    ASSERT_NO_FATAL_FAILURE(StartInBuffer7());
    ASSERT_NO_FATAL_FAILURE(TwoPointAdjusted());
    ASSERT_NO_FATAL_FAILURE(PutPotential(12.0F));
    EXPECT_NEAR(SlotValue(0), 6.797F, 0.002F) << "value before";

    ASSERT_NO_FATAL_FAILURE(OpenWizard(u"1-Point"));
    ASSERT_TRUE(Touch(WID_CAL_WIZARD_NEXT));
    ASSERT_NO_FATAL_FAILURE(ExpectPoint(u"Point1", u"7.00"));
    ASSERT_NO_FATAL_FAILURE(AdjustOnResultPage());
    EXPECT_NEAR(SensorFloat(kSlopeInUse), kS1Slope, 0.01F) << "the slope is kept";
    EXPECT_NEAR(SensorFloat(kOffsetInUse), 12.0F, 0.01F);
    EXPECT_NEAR(SlotValue(0), 7.000F, 0.002F) << "value after at 12.0 mV";
    ASSERT_NO_FATAL_FAILURE(PutPotential(kS1MvAtPh401));
    EXPECT_NEAR(SlotValue(0), 4.213F, 0.002F) << "value after at 176.9 mV";
}

}  // namespace

namespace {

constexpr std::size_t kRowBytes = 160;            // 320 pixels of 4 bits
constexpr std::uint16_t kHoldIconVariable = 467;  // the hold icon of panel 1 (0xFF hidden)
constexpr std::uint8_t kAout1 = 0;
constexpr float kHeldMa = 12.0F;  // AOut1's fixed current while its channel is held

std::uint8_t Pixel(const std::vector<std::uint8_t>& frame, std::size_t x, std::size_t y) {
    const std::uint8_t pair = frame[y * kRowBytes + x / 2];
    return x % 2 == 0 ? static_cast<std::uint8_t>(pair >> 4)
                      : static_cast<std::uint8_t>(pair & 0x0F);
}

// The smallest box {x0, y0, x1, y1} (inclusive) holding every pixel where a and b differ; none
// when they are equal.
std::optional<std::array<std::size_t, 4>> DifferingBox(const std::vector<std::uint8_t>& a,
                                                       const std::vector<std::uint8_t>& b) {
    std::optional<std::array<std::size_t, 4>> box;
    for (std::size_t y = 0; y < GUI_FRAME_BYTES / kRowBytes; ++y) {
        for (std::size_t x = 0; x < 2 * kRowBytes; ++x) {
            if (Pixel(a, x, y) == Pixel(b, x, y)) {
                continue;
            }
            if (!box) {
                box = std::array<std::size_t, 4>{x, y, x, y};
            }
            (*box)[0] = std::min((*box)[0], x);
            (*box)[1] = std::min((*box)[1], y);
            (*box)[2] = std::max((*box)[2], x);
            (*box)[3] = std::max((*box)[3], y);
        }
    }
    return box;
}

// The frame of each blink phase (IconBlinkPhase 0 and 1) and the hold icon's variable in it.
struct PhaseFrames {
    std::array<std::vector<std::uint8_t>, 2> frame;
    std::array<std::uint8_t, 2> hold_variable{};
};
constexpr std::uint32_t kSampleMs = 1500;

class PhCalHoldE2e : public PhCalEffectE2e {
  protected:
    // The frame of the top screen every 100 ms for 1.5 s, kept by blink phase.
    void SampleBothPhases(PhaseFrames& frames) {
        std::array<bool, 2> seen{};
        for (std::uint32_t ms = 0; ms < kSampleMs; ms += 100) {
            RunMs(100);
            const std::size_t phase = IconBlinkPhase & 1U;
            frames.frame[phase] = ShownFrame();
            frames.hold_variable[phase] = GUI_GetByteVariable(kHoldIconVariable);
            seen[phase] = true;
        }
        ASSERT_TRUE(seen[0] && seen[1]) << "no blinking";
    }
};

// The hold of a calibration on the measurement screen. AOut1 follows the pH of channel 0 (linear,
// 4-20 mA over 0-14 pH, a fixed 12.00 mA while held): I = 4 + 16 x pH / 14 mA; before the run
// S1's sensor has no calibration in use, so no pH, and AOut1 gives the invalid current 22.0 mA.
// S1 by touch and Adjust, Done, Back to the measurement screen: while the calibration's hold is
// in force (20 s from Done) the screen blinks the HOLD label of panel 1 (drawn as the layout's
// reference image draws it) and AOut1 gives 12.00 mA although the channel now reads 4.01 pH;
// after the release the screen is, pixel for pixel, a fresh measurement screen without a hold,
// and AOut1 gives 4 + 16 x 4.01 / 14 = 8.583 mA.
TEST_F(PhCalHoldE2e, HoldAndItsLabelEndTwentySecondsAfterDone) {
    ASSERT_NO_FATAL_FAILURE(StartInBuffer7());
    AoutConfig& aout = *APP_AOUT_GetConfig(kAout1);
    aout.source = 0;
    aout.range_type = AOUT_RANGE_LINEAR;
    aout.four_to_20 = 1;
    aout.hold_mode = 2;
    aout.hold_current = kHeldMa;
    aout.min = 0.0F;
    aout.max = 14.0F;
    const auto follows = [] { return 4.0F + 16.0F * SlotValue(0) / 14.0F; };
    ASSERT_TRUE(RunUntil([] { return APP_AOUT_GetCurrent(kAout1) == AOUT_INVALID_MA; }, 300))
        << "AOut1 before: " << APP_AOUT_GetCurrent(kAout1);
    ASSERT_NO_FATAL_FAILURE(OpenWizardOnTheRunningSensor());
    ASSERT_NO_FATAL_FAILURE(RunBothPoints());
    EXPECT_NEAR(APP_AOUT_GetCurrent(kAout1), kHeldMa, 1e-4F) << "held from the start of the run";
    ASSERT_TRUE(Touch(WID_CAL_WIZARD_NEXT));
    ASSERT_TRUE(RunUntil([this] { return ItemShown(WID_CAL_WIZARD_ADJUST); }, 1000));
    ASSERT_TRUE(Touch(WID_CAL_WIZARD_ADJUST));
    ASSERT_TRUE(RunUntil([this] { return ItemText(WID_CAL_WIZARD_CANCEL) == u"Done"; }, 3000));
    ASSERT_TRUE(Touch(WID_CAL_WIZARD_CANCEL));
    std::uint32_t since_done_ms = 200;  // Touch: press, 100 ms, release, 100 ms
    ASSERT_EQ(Top(), SCREEN_CAL_SENSOR);
    ASSERT_TRUE(Touch(WID_BACK_KEY));
    since_done_ms += 200;
    ASSERT_EQ(Top(), SCREEN_HOME);
    EXPECT_TRUE(HeldForCalibration());

    // Both blink phases while held, 100 ms apart for 1.5 s. The USB icon of the status line
    // blinks in the same phases, so frames are compared phase by phase.
    PhaseFrames held;
    ASSERT_NO_FATAL_FAILURE(SampleBothPhases(held));
    since_done_ms += kSampleMs;
    ASSERT_TRUE(HeldForCalibration());
    EXPECT_NE(held.hold_variable[0], held.hold_variable[1]) << "the HOLD label does not blink";
    EXPECT_NEAR(SlotValue(0), 4.01F, 0.005F);
    EXPECT_NEAR(APP_AOUT_GetCurrent(kAout1), kHeldMa, 1e-4F) << "AOut1 while held";

    RunMs(19000 - since_done_ms);
    EXPECT_TRUE(HeldForCalibration()) << "released before 20 s";
    RunMs(1000);
    EXPECT_FALSE(HeldForCalibration()) << "still held 20 s after Done";
    RunMs(1000);  // a blink step and its redraw
    ASSERT_EQ(Top(), SCREEN_HOME);
    EXPECT_NEAR(APP_AOUT_GetCurrent(kAout1), follows(), 0.01F) << "AOut1 after the release";
    EXPECT_NEAR(APP_AOUT_GetCurrent(kAout1), 8.583F, 0.01F);
    PhaseFrames after;
    ASSERT_NO_FATAL_FAILURE(SampleBothPhases(after));
    EXPECT_EQ(after.hold_variable, (std::array<std::uint8_t, 2>{0xFF, 0xFF}));

    // A fresh measurement screen over it, with no hold anywhere.
    Post({EVT_OPEN_SCREEN, SCREEN_HOME, 0, 0});
    RunMs(200);
    PhaseFrames fresh;
    ASSERT_NO_FATAL_FAILURE(SampleBothPhases(fresh));
    const std::vector<std::uint8_t> reference =
        test_support::ReadFramePng(test_support::ReferencePath("home_one_channel"));
    ASSERT_FALSE(reference.empty());
    for (std::size_t phase = 0; phase < 2; ++phase) {
        SCOPED_TRACE(phase);
        const std::string name = "e2e_home_after_cal_hold_phase" + std::to_string(phase);
        EXPECT_TRUE(
            test_support::FramesMatch(name, fresh.frame[phase].data(), after.frame[phase].data()));
        if (held.hold_variable[phase] == 0xFF) {
            EXPECT_TRUE(test_support::FramesMatch(name + "_hidden", fresh.frame[phase].data(),
                                                  held.frame[phase].data()));
            continue;
        }
        // What the held screen shows beyond the fresh one is the HOLD label of panel 1, as the
        // layout's reference image draws it.
        const std::vector<std::uint8_t>& shown = held.frame[phase];
        const auto box = DifferingBox(fresh.frame[phase], shown);
        ASSERT_TRUE(box.has_value()) << "the shown phase draws no label";
        const auto [x0, y0, x1, y1] = *box;
        EXPECT_LT(x1 - x0, 80U);
        EXPECT_LT(y1 - y0, 20U);
        for (std::size_t y = y0; y <= y1; ++y) {
            for (std::size_t x = x0; x <= x1; ++x) {
                ASSERT_EQ(Pixel(shown, x, y), Pixel(reference, x, y)) << "x " << x << " y " << y;
            }
        }
    }
}

}  // namespace
