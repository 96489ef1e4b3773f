// Calibrations of digital sensors by touch on a board that accepts the sensor's type, each followed
// by the value the instrument shows afterwards, worked by hand.
//
// Threads: the test's thread; the library's worker behind the board (sondrix_e2e_board.h).
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "app_channel.h"
#include "app_channel_machine.h"
#include "app_data.h"
#include "cal_state.h"
#include "cal_wizard.h"
#include "sensor_catalogue_e2e.h"
#include "sensor_cmd_fields.h"
#include "sim_editors.h"
#include "ui_codes.h"
#include "ui_screen_cal_procedure.h"
#include "ui_screen_cal_sensor.h"
#include "ui_screen_cal_settings.h"
#include "ui_screen_cap_change.h"
#include "ui_screen_sensor_ident.h"
#include "wizard_pattern.h"

namespace {

using e2e::kChannel;
using e2e::kFullVariant;
using e2e::kUnitO2;
using e2e::kUnitO3;
using e2e::Shown;

// Variant 1 (board configuration "12") accepts optical oxygen and offers its 1-Point
// calibration; the full variant offers only 2-Point and Process for it.
constexpr std::uint8_t kOpticalVariant = 1;
constexpr int kPolarizingPasses = 60000;

// The optical oxygen sensor's calibration write ("S112", 54 data bytes) as the instrument sent
// it: the calibration kind (2: one point, 3: two points), the order (3: calculate the point,
// anything else: keep the calibration), points 1 and 2 as the sensor reported them (the seven
// context floats from 0x200000B; point 1's temperature is the sixth), the reference in the
// sensor's unit and that unit's code (0: % air); after the date and time texts the calibration
// pressure (hPa, a word) and the relative humidity (per cent, a byte) the sensor calculates with.
struct OpticalCalWrite {
    std::uint8_t kind = 0;
    std::uint8_t order = 0;
    std::array<float, 7> points{};
    float reference = 0.0F;
    std::uint8_t sensor_unit = 0xFF;
    std::uint16_t pressure_hpa = 0;
    std::uint8_t humidity_percent = 0;
};
constexpr std::size_t kPointOneTemperature = 5;
constexpr std::size_t kPointTwo[] = {0, 2, 4};  // cleared in a one-point calibration
constexpr std::size_t kOpticalCalWriteSize = 54;
constexpr std::size_t kDateAndTimeBytes = 13;  // the date and time texts before the pressure
constexpr std::string_view kCalWriteCode = "S112";
constexpr std::uint8_t kOrderCalculate = 3;

OpticalCalWrite DecodeOpticalCalWrite(const std::uint8_t* data) {
    SensorFieldReader reader(kChannel, data, kOpticalCalWriteSize);
    OpticalCalWrite write;
    write.kind = reader.U8();
    write.order = reader.U8();
    for (float& value : write.points) {
        value = reader.F32();
    }
    reader.U8();
    write.reference = reader.F32();
    write.sensor_unit = reader.U8();
    for (std::size_t n = 0; n < kDateAndTimeBytes; ++n) {
        reader.U8();
    }
    const std::uint8_t high = reader.U8();  // words go high byte first, as the floats do
    write.pressure_hpa = static_cast<std::uint16_t>(high << 8 | reader.U8());
    write.humidity_percent = reader.U8();
    return write;
}

class SensorCalEffectE2e : public e2e::SensorCatalogueE2e {
  protected:
    // The model attached on a board of variant, answered Yes, running.
    void Attach(std::string_view model, std::uint8_t variant, int passes = 3000) {
        ASSERT_NO_FATAL_FAILURE(StartDigital());
        // The factory board (variant 0, set again at every start) cannot present the ozone and
        // optical oxygen sensors and no user setting changes the variant: it is written in memory.
        ASSERT_EQ(APP_CHANNEL_SetBoardType(1, variant), 1);
        ASSERT_NO_FATAL_FAILURE(AttachSensor(model, 0, passes));
    }
    // The sensor page's first editor (the raw current of an ozone sensor) as the user types it.
    static void TypeRaw(std::string_view text) {
        for (int page = 0; page < SIM_PAGE_MAX; ++page) {
            if (SimEditorCount(page, EDITOR_KIND_EDIT) > 0) {
                ASSERT_TRUE(SimSetEditorText(page, 1, text));
            }
        }
    }
    bool Shows(const Shown& value, int passes) {
        return RunTicking(
            [value] {
                const std::optional<float> line = LineValue(value.unit);
                return line && std::fabs(*line - value.value) < value.tolerance;
            },
            passes);
    }
    static float ContextFloat(std::uint16_t n) {
        float value = 0.0F;
        APP_DATA_Get(APP_DATA_ItemId(DD_BLOCK_CALCONTEXT, DD_TYPE_FLOAT, n), 0, &value,
                     sizeof value);
        return value;
    }
    // The calibration writes among the board's requests from request first on: each request's
    // message carries the sensor command's code and then its data.
    std::vector<OpticalCalWrite> CalWritesSince(std::size_t first) const {
        std::vector<OpticalCalWrite> writes;
        const std::vector<e2e::E2eSensorBoard::Bytes> requests = board_->Requests();
        for (std::size_t k = first; k < requests.size(); ++k) {
            const auto& bytes = requests[k];
            const auto code =
                std::search(bytes.begin(), bytes.end(), kCalWriteCode.begin(), kCalWriteCode.end());
            const auto data = code - bytes.begin() + kCalWriteCode.size();
            if (code != bytes.end() && bytes.size() - data >= kOpticalCalWriteSize) {
                writes.push_back(DecodeOpticalCalWrite(bytes.data() + data));
            }
        }
        return writes;
    }
    // Calibrate Sensor with method, stability Manual, Cal: the procedure's first page.
    void OpenProcedure(const std::u16string& method) {
        Post({EVT_OPEN_SCREEN, SCREEN_CAL_SENSOR, 0, 0});
        RunTicking([] { return false; }, 10);
        ASSERT_EQ(Top(), SCREEN_CAL_SENSOR);
        if (ItemText(WID_CAL_METHOD_ROW) != method) {
            ASSERT_TRUE(Touch(WID_CAL_METHOD_ROW));
            ASSERT_TRUE(E2eSystem::Choose(method));
        }
        ASSERT_EQ(ItemText(WID_CAL_METHOD_ROW), method);
        ASSERT_NO_FATAL_FAILURE(UseManualStability());
        ASSERT_TRUE(Touch(WID_CAL_CAL_KEY));
        RunTicking([] { return false; }, 20);
        ASSERT_EQ(Top(), SCREEN_CAL_PROCEDURE);
    }
    // Adjust on the result page, then Done: the message the procedure ends with.
    std::u16string AdjustAndDone() {
        EXPECT_TRUE(Touch(WID_CAL_PROC_ADJUST));
        EXPECT_TRUE(RunTicking([this] { return ItemText(WID_CAL_PROC_CANCEL) == u"Done"; }, 3000));
        const std::u16string message = ElementText(WID_CAL_PROC_MESSAGE);
        EXPECT_TRUE(Touch(WID_CAL_PROC_CANCEL));
        RunTicking([] { return false; }, 100);
        Post({EVT_OPEN_SCREEN, SCREEN_HOME, 0, 0});
        return message;
    }
};

// The optical oxygen sensor (KWV) in air, 1-Point by touch: Cal, Next, the point (the sensor's
// reading 100.00 % air, the reference typed as 98.0 % air), Next, Adjust, Done. The sensor
// calculates the calibration itself: the instrument sends it the point ("S112" with order 3:
// one-point kind 2, the reference 98.0 in % air, sensor unit 0, point 1 at the page's 25 degC,
// point 2 cleared, and the calibration pressure and humidity the instrument took over from the
// sensor at its start, 1013 hPa and 50 %) and reads its answer, which reports no fault, so the
// procedure ends "Saved";
// Adjust then sends the same calibration again to be kept (an order other than 3). The simulated
// sensor reports the values its page pushes whatever it was told, so the value afterwards stays
// 8.26 mg/l (100 % air at 25 degC and 1013 hPa).
TEST_F(SensorCalEffectE2e, OpticalOxygenOnePointInAirIsSavedAndReadsOn) {
    ASSERT_NO_FATAL_FAILURE(Attach("KWV", kOpticalVariant));
    ASSERT_TRUE(Shows({kUnitO2, 8.26F, 0.005F}, 1000)) << "value before:" << Lines();
    ASSERT_TRUE(CalWritesSince(0).empty());
    ASSERT_NO_FATAL_FAILURE(OpenProcedure(u"1-Point"));
    EXPECT_EQ(ElementText(WID_CAL_PROC_MESSAGE),
              u"Remove sensor from process, put sensor in air or cal gas");
    ASSERT_TRUE(NextToPoint(u"Point1"));
    RunTicking([] { return false; }, 150);  // the point is read once a second
    EXPECT_EQ(ItemText(WID_CAL_PROC_REFERENCE), u"100.0");
    EXPECT_EQ(ElementText(WID_CAL_PROC_MEASURED), u"100.00");
    ASSERT_TRUE(Touch(WID_CAL_PROC_REFERENCE));
    ASSERT_TRUE(TypeOnKeyboard(u"98.0"));
    ASSERT_TRUE(KeyboardEnter(0));
    ASSERT_TRUE(RunTicking([this] { return Touchable(WID_CAL_PROC_NEXT); }, 50));
    EXPECT_EQ(ItemText(WID_CAL_PROC_REFERENCE), u"98.00");
    ASSERT_TRUE(Touch(WID_CAL_PROC_NEXT));
    ASSERT_TRUE(RunTicking([this] { return ItemShown(WID_CAL_PROC_ADJUST); }, 3000))
        << Narrow(ElementText(WID_CAL_PROC_MESSAGE));
    const std::size_t before_adjust = board_->Requests().size();
    EXPECT_EQ(AdjustAndDone(), u"Calibration Saved Successfully! Re-install sensor.");
    const std::vector<OpticalCalWrite> writes = CalWritesSince(0);
    ASSERT_EQ(writes.size(), 2U);
    ASSERT_EQ(CalWritesSince(before_adjust).size(), 1U) << "the calibration was not kept";
    for (const OpticalCalWrite& write : writes) {
        EXPECT_EQ(write.kind, 2);
        EXPECT_FLOAT_EQ(write.reference, 98.0F);
        EXPECT_EQ(write.sensor_unit, 0);
        EXPECT_FLOAT_EQ(write.points[kPointOneTemperature], 25.0F);
        for (const std::size_t n : kPointTwo) {
            EXPECT_EQ(write.points[n], 0.0F) << "point 2, float " << n;
        }
        EXPECT_EQ(write.pressure_hpa, 1013);
        EXPECT_EQ(write.humidity_percent, 50);
    }
    EXPECT_EQ(writes[0].order, kOrderCalculate);
    EXPECT_NE(writes[1].order, kOrderCalculate) << "the save asked for a calculation again";
    EXPECT_TRUE(Shows({kUnitO2, 8.26F, 0.005F}, 1000)) << "value after:" << Lines();
}

// The class-18 ozone sensor (clarO3; slope -0.15 nA per ug/l, i.e. -150 nA per mg/l, zero
// 0.002 nA, measuring referenced to 25 degC), polarised, its current typed as -0.60 nA in
// zero-ozone water: 1-Point (the zero calibration) by touch. The zero current becomes the
// reading, Z = -0.60 nA, the slope stays -0.15 (C:float:0), and the calibration records the
// sensor's 59 + 60 (-1022 + -630 = -1652) as C:float:12. Before it -0.60 nA reads
// (-0.60 - 0.002) / -150 = 0.004 mg/l; after it -150.00 nA reads (-150.00 + 0.60) / -150 =
// 0.996 mg/l (by hand, at 25 degC where the membrane factor is 1).
TEST_F(SensorCalEffectE2e, ClassEighteenOzoneZeroIsSavedAndUsedAfterwards) {
    ASSERT_NO_FATAL_FAILURE(Attach("clarO3", kFullVariant, kPolarizingPasses));
    TypeRaw("-0.60");
    ASSERT_TRUE(Shows({kUnitO3, 0.004F, 0.0005F}, 1000)) << "value before:" << Lines();
    ASSERT_NO_FATAL_FAILURE(OpenProcedure(u"1-Point"));
    EXPECT_EQ(ElementText(WID_CAL_PROC_MESSAGE), u"Place sensor in zero ozone concentration.");
    ASSERT_TRUE(RunTicking([this] { return ItemShown(WID_CAL_PROC_NEXT); }, 30000));
    ASSERT_TRUE(NextToPoint(u"Point1", 30000));
    RunTicking([] { return false; }, 150);
    ASSERT_TRUE(Touch(WID_CAL_PROC_NEXT));
    ASSERT_TRUE(RunTicking([this] { return ItemShown(WID_CAL_PROC_ADJUST); }, 1000))
        << Narrow(ElementText(WID_CAL_PROC_MESSAGE));
    EXPECT_NEAR(ContextFloat(0), -0.15F, 1e-6F);
    EXPECT_NEAR(ContextFloat(2), -0.60F, 0.01F);
    EXPECT_NEAR(ContextFloat(12), -1652.0F, 0.01F);
    EXPECT_EQ(AdjustAndDone(), u"Calibration Saved Successfully! Re-install sensor.");
    TypeRaw("-150.00");
    EXPECT_TRUE(Shows({kUnitO3, 0.996F, 0.0005F}, 2000)) << "value after:" << Lines();
}

// The optical oxygen sensor (KWV) on the full board, 2-Point by touch with the calibration
// pressure 950 mbar and the relative humidity 50 % typed in the settings popup (stability Manual):
// Cal, No to the cap-change question, Next, Point1 in air (100 % air), Next, the gas changed,
// Point2 (the zero), Next, Adjust, Done. The sensor calculates the calibration itself: both
// "S112" (the calculation and the save) carry kind 3, the reference 100 % air, 950 hPa and 50 %
// (1 mbar = 1 hPa), the figures the user set.
TEST_F(SensorCalEffectE2e, OpticalOxygenTwoPointSendsThePressureAndHumiditySet) {
    constexpr std::uint8_t kKindTwoPoint = 3;
    ASSERT_NO_FATAL_FAILURE(Attach("KWV", kFullVariant));
    ASSERT_TRUE(Shows({kUnitO2, 8.26F, 0.005F}, 1000)) << "value before:" << Lines();
    Post({EVT_OPEN_SCREEN, SCREEN_CAL_SENSOR, 0, 0});
    RunTicking([] { return false; }, 10);
    ASSERT_EQ(Top(), SCREEN_CAL_SENSOR);
    if (ItemText(WID_CAL_METHOD_ROW) != u"2-Point") {
        ASSERT_TRUE(Touch(WID_CAL_METHOD_ROW));
        ASSERT_TRUE(E2eSystem::Choose(u"2-Point"));
    }
    ASSERT_TRUE(Touch(WID_CAL_OPTIONS_ROW));
    ASSERT_EQ(Top(), SCREEN_CAL_SETTINGS);
    struct Row {
        std::uint32_t item;
        const char16_t* label;
        const char16_t* typed;  // nullptr: chosen from the list
        const char16_t* shown;
    };
    const Row rows[] = {{WID_CALSET_ITEM0, u"Cal Pressure", u"950", u"950.0"},
                        {WID_CALSET_ITEM0 + 1, u"Rel.Humidity", u"50", u"50"},
                        {WID_CALSET_ITEM0 + 2, u"Stability", nullptr, u"Manual"}};
    for (const Row& row : rows) {
        SCOPED_TRACE(Narrow(row.label));
        ASSERT_EQ(ElementText(WID_CALSET_LABEL0 + (row.item - WID_CALSET_ITEM0)), row.label);
        ASSERT_TRUE(Touch(row.item));
        if (row.typed != nullptr) {
            ASSERT_TRUE(TypeNumber(row.typed));
        } else {
            ASSERT_TRUE(E2eSystem::Choose(row.shown));
        }
        RunTicking([] { return false; }, 10);
        EXPECT_EQ(ItemText(row.item), row.shown);
    }
    ASSERT_TRUE(Touch(WID_CALSET_ACCEPT));
    RunTicking([] { return false; }, 10);
    ASSERT_EQ(Top(), SCREEN_CAL_SENSOR);
    ASSERT_TRUE(Touch(WID_CAL_CAL_KEY));
    RunTicking([] { return false; }, 20);
    ASSERT_EQ(Top(), SCREEN_CAP_CHANGE_QUESTION);
    ASSERT_TRUE(Touch(WID_CAPQ_NO));
    RunTicking([] { return false; }, 20);
    ASSERT_EQ(Top(), SCREEN_CAL_PROCEDURE);
    ASSERT_TRUE(NextToPoint(u"Point1"));
    RunTicking([] { return false; }, 150);  // the point is read once a second
    EXPECT_EQ(ElementText(WID_CAL_PROC_MEASURED), u"100.00");
    ASSERT_TRUE(Touch(WID_CAL_PROC_NEXT));
    ASSERT_TRUE(RunTicking(
        [this] { return ElementText(WID_CAL_PROC_MESSAGE) == u"Please change gas."; }, 300));
    ASSERT_TRUE(NextToPoint(u"Point2"));
    RunTicking([] { return false; }, 150);
    ASSERT_TRUE(Touch(WID_CAL_PROC_NEXT));
    ASSERT_TRUE(RunTicking([this] { return ItemShown(WID_CAL_PROC_ADJUST); }, 3000))
        << Narrow(ElementText(WID_CAL_PROC_MESSAGE));
    EXPECT_EQ(AdjustAndDone(), u"Calibration Saved Successfully! Re-install sensor.");
    const std::vector<OpticalCalWrite> writes = CalWritesSince(0);
    ASSERT_EQ(writes.size(), 2U);
    EXPECT_EQ(writes[0].order, kOrderCalculate);
    EXPECT_NE(writes[1].order, kOrderCalculate);
    for (const OpticalCalWrite& write : writes) {
        EXPECT_EQ(write.kind, kKindTwoPoint);
        EXPECT_FLOAT_EQ(write.reference, 100.0F);
        EXPECT_EQ(write.pressure_hpa, 950);
        EXPECT_EQ(write.humidity_percent, 50);
    }
}

// The factory board's first digital pH sensor (Vexon1927i) as the window starts it: its ORP page
// value is 220.00 mV and no redox offset is stored. ORP 1-Point by touch with the proposed
// reference 0.000 mV asks for an offset of 0 - 220.00 = -220.00 mV, beyond the -200..200 mV the
// ORP calibration allows: "Calibration not performed", Exit, and the sensor's redox offset stays 0.
TEST_F(SensorCalEffectE2e, OrpOnePointWithTheProposedZeroIsRefusedBeyondTheOffsetLimit) {
    constexpr std::uint16_t kRedoxOffsetInUse = 48;
    const auto redox_offset = [] {
        return APP_DATA_GetItem<float>(DD_BLOCK_SENSORINFO, DD_TYPE_FLOAT, kRedoxOffsetInUse,
                                       kChannel);
    };
    ASSERT_NO_FATAL_FAILURE(Attach("Vexon1927i", e2e::kFactoryVariant));
    RunTicking([] { return false; }, 500);
    Post({EVT_OPEN_SCREEN, SCREEN_CAL_SENSOR, 0, 0});
    RunTicking([] { return false; }, 10);
    ASSERT_EQ(Top(), SCREEN_CAL_SENSOR);
    ASSERT_TRUE(Touch(WID_CAL_UNIT_ROW));
    ASSERT_TRUE(E2eSystem::Choose(u"ORP"));
    ASSERT_EQ(ItemText(WID_CAL_METHOD_ROW), u"1-Point");
    ASSERT_TRUE(Touch(WID_CAL_CAL_KEY));
    RunTicking([] { return false; }, 20);
    ASSERT_EQ(Top(), SCREEN_CAL_WIZARD);
    ASSERT_TRUE(NextToPoint(u"Point1", 500));
    RunTicking([] { return false; }, 150);  // the point is read once a second
    EXPECT_EQ(ItemText(WID_CAL_PROC_REFERENCE), u"0.000");
    EXPECT_EQ(ElementText(WID_CAL_PROC_MEASURED), u"220.00");
    ASSERT_TRUE(Touch(WID_CAL_WIZARD_NEXT));
    ASSERT_TRUE(RunTicking(
        [this] {
            return ElementText(WID_WIZ_MESSAGE) == u"Calibration not performed. Re-install sensor.";
        },
        1000))
        << Narrow(ElementText(WID_WIZ_MESSAGE));
    ASSERT_TRUE(Touch(WID_CAL_WIZARD_CANCEL));
    ASSERT_TRUE(RunTicking([this] { return Top() == SCREEN_CAL_SENSOR; }, 500));
    EXPECT_EQ(redox_offset(), 0.0F);
}

}  // namespace
