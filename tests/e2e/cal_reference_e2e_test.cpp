// The reference a user types on a calibration point page is the one the calibration uses, however
// soon Next follows the keyboard: each kind of point page on an analog channel at the analog page's
// start values (200.00 mV, a Pt1000 of 1100 ohm = 25.69 degC, -100.00 nA, 100.00 ohm), the
// reference typed on the keyboard's drawn keys and Enter, Next after a delay, the calibration
// saved, and the value the same raw values give afterwards. By hand, at 25.69 degC:
// - pH with no buffer table (the user types the buffer): 4.50 typed. A one-point calibration
//   keeps the slope and moves the zero so that the point reads the buffer: the same 200 mV then
//   read 4.50 pH (the proposed buffer would have given another value).
// - Cond2e against a standard typed as 2.000 mS/cm (the page proposes 1.413 mS/cm, the 1413
//   uS/cm standard): the reading compensated to 25 degC is 987.18 uS/cm, so K' = 0.1 x 2000 /
//   987.18 = 0.20260 per cm, and 100.00 ohm reads K' / R = 2026.0 uS/cm (1431.3 with the
//   proposed standard).
// - O2 Hi in air, the air reference typed as 95.0 % (proposed 100.0): the slope is the reading
//   over the reference's partial pressure, so the same -100.00 nA reads 95.0 / 100.0 of the
//   101.68 % air the proposed reference gives: 96.60 % air.
// - The Pt1000's temperature offset against 24.00 degC typed: the offset makes the element read
//   the reference, 24.00 degC (25.69 before).
// The dissolved-ozone point of an analog channel takes no entry (a 1-Point ozone calibration is
// its zero; an ozone slope reference is entered only in a Process calibration, which takes it at
// the calculation).
//
// Threads: the test's thread; the library's worker behind the board (sondrix_e2e_board.h).
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <optional>
#include <ostream>
#include <string>
#include <string_view>
#include <tuple>

#include "app_channel.h"
#include "cal_state.h"
#include "cal_wizard.h"
#include "sensor_catalogue_e2e.h"
#include "sim_editors.h"
#include "ui_codes.h"
#include "ui_screen_cal_procedure.h"
#include "ui_screen_cal_sensor.h"
#include "ui_screen_cal_settings.h"
#include "ui_screen_sensor_ident.h"
#include "wizard_pattern.h"

namespace {

using e2e::kChannel;
using e2e::kUnitAirPercent;
using e2e::kUnitCelsius;
using e2e::kUnitPh;
using e2e::kUnitSiemensPerCm;
using e2e::Shown;

struct ReferenceKind;
void PrintTo(const ReferenceKind& kind, std::ostream* out);

struct ReferenceKind {
    const char* name;
    std::uint8_t type;        // the analog type (Channel Setup's analog types)
    std::u16string sensor;    // its name on the factory board's Channel Setup; empty: not listed
    std::u16string unit;      // chosen on Calibrate Sensor; empty: the one it proposes
    std::u16string adjust;    // chosen on Calibrate Sensor; empty: the one it proposes
    bool no_buffer_table;     // pH: the user enters the buffer
    std::u16string proposed;  // the reference the point page proposes
    std::string_view typed;   // on the keyboard, in the shown prefix
    std::u16string message;   // after SaveCal
    Shown after;
};

const ReferenceKind kKinds[] = {
    {"PhBuffer",
     0,
     u"pH/ORP",
     u"",
     u"",
     true,
     u"",
     "4.50",
     u"Calibration Saved Successfully! Re-install sensor.",
     {kUnitPh, 4.50F, 0.005F}},
    {"Conductivity",
     7,
     u"Cond2e",
     u"",
     u"",
     false,
     u"1.413",
     "2.000",
     u"Calibration Saved Successfully! Re-install sensor.",
     {kUnitSiemensPerCm, 2026.0e-6F, 0.5e-6F}},
    {"Oxygen",
     1,
     u"",
     u"",
     u"",
     false,
     u"100.0",
     "95.0",
     u"Calibration Saved Successfully! Re-install sensor.",
     {kUnitAirPercent, 96.60F, 0.02F}},
    {"Temperature",
     0,
     u"pH/ORP",
     u"\u00B0C",
     u"Offset",
     false,
     u"",
     "24.00",
     u"Calibration Saved Successfully! Re-install sensor.",
     {kUnitCelsius, 24.00F, 0.005F}},
};

void PrintTo(const ReferenceKind& kind, std::ostream* out) {
    *out << kind.name;
}

// Milliseconds between the point page's return (drawn again after the keyboard's Enter) and the
// touch on Next.
constexpr std::uint32_t kDelays[] = {0, 30, 100, 300, 1200};

class CalReferenceTyping : public e2e::SensorCatalogueE2e {
  protected:
    // The reference typed on the keyboard's keys; after_ms pass once the point page is back and
    // drawn with its Next key (next).
    void TypeReference(std::string_view text, std::uint32_t after_ms,
                       std::uint32_t next = WID_CAL_PROC_NEXT) {
        ASSERT_TRUE(TypeOnKeyboard(std::u16string(text.begin(), text.end())));
        ASSERT_TRUE(KeyboardEnter(0));
        ASSERT_TRUE(RunUntil([this, next] { return Touchable(next); }, 50));
        RunMs(after_ms);
    }
};

class CalReferenceE2e
    : public CalReferenceTyping,
      public ::testing::WithParamInterface<std::tuple<ReferenceKind, std::uint32_t>> {};

TEST_P(CalReferenceE2e, TypedReferenceIsUsedWhateverTheDelayBeforeNext) {
    const auto& [kind, delay] = GetParam();
    if (!kind.sensor.empty()) {
        ASSERT_NO_FATAL_FAILURE(StartAnalogByTouch(kind.sensor, kind.type));
    } else {
        ASSERT_NO_FATAL_FAILURE(Start());
        ASSERT_EQ(APP_CHANNEL_SetMode(kChannel, 0), 1);
        // The factory board's Channel Setup (variant 0) lists the pH and conductivity analog
        // types only; the oxygen kind cannot be chosen there, so the type is applied as Channel
        // Setup applies a choice.
        ASSERT_EQ(APP_CHANNEL_SetSensorType(kChannel, kind.type, 1, 0), 1);
        SimAddPlannedPages(SimPlanFirmwarePages(), sheet_);
        pages_.Make(sheet_);
        pages_.SelectAll();
        RunTicking([] { return false; }, 1500);
    }

    Post({EVT_OPEN_SCREEN, SCREEN_CAL_SENSOR, 0, 0});
    RunTicking([] { return false; }, 10);
    ASSERT_EQ(Top(), SCREEN_CAL_SENSOR);
    if (!kind.unit.empty()) {
        ASSERT_TRUE(Touch(WID_CAL_UNIT_ROW));
        ASSERT_TRUE(E2eSystem::Choose(kind.unit));
        RunTicking([] { return false; }, 10);
    }
    if (!kind.adjust.empty()) {
        ASSERT_TRUE(Touch(WID_CAL_ADJUST_ROW));
        ASSERT_TRUE(E2eSystem::Choose(kind.adjust));
        RunTicking([] { return false; }, 10);
    }
    EXPECT_EQ(ItemText(WID_CAL_METHOD_ROW), u"1-Point");
    ASSERT_NO_FATAL_FAILURE(UseManualStability());
    if (kind.no_buffer_table) {
        ASSERT_NO_FATAL_FAILURE(ChooseBufferTable(u"None"));
    }
    ASSERT_TRUE(Touch(WID_CAL_CAL_KEY));
    RunTicking([] { return false; }, 20);
    ASSERT_EQ(Top(), SCREEN_CAL_PROCEDURE);
    ASSERT_TRUE(Touch(WID_CAL_PROC_NEXT));
    ASSERT_TRUE(
        RunTicking([this] { return ElementText(WID_CAL_PROC_POINT_NAME) == u"Point1"; }, 300));
    RunTicking([] { return false; }, 150);  // a measuring pass on the proposed reference
    if (!kind.proposed.empty()) {
        EXPECT_EQ(ItemText(WID_CAL_PROC_REFERENCE), kind.proposed);
    }
    ASSERT_TRUE(Touch(WID_CAL_PROC_REFERENCE));
    ASSERT_NO_FATAL_FAILURE(TypeReference(kind.typed, delay));
    ASSERT_EQ(Top(), SCREEN_CAL_PROCEDURE);
    ASSERT_TRUE(Touch(WID_CAL_PROC_NEXT));
    ASSERT_TRUE(RunTicking([this] { return ItemShown(WID_CAL_PROC_SAVE_CAL); }, 1000))
        << Narrow(ElementText(WID_CAL_PROC_MESSAGE));
    ASSERT_TRUE(Touch(WID_CAL_PROC_SAVE_CAL));
    ASSERT_TRUE(RunTicking([this] { return ItemText(WID_CAL_PROC_CANCEL) == u"Done"; }, 3000));
    EXPECT_EQ(ElementText(WID_CAL_PROC_MESSAGE), kind.message);
    ASSERT_TRUE(Touch(WID_CAL_PROC_CANCEL));
    RunTicking([] { return false; }, 100);
    Post({EVT_OPEN_SCREEN, SCREEN_HOME, 0, 0});
    EXPECT_TRUE(RunTicking(
        [&kind] {
            const std::optional<float> line = LineValue(kind.after.unit);
            return line && std::fabs(*line - kind.after.value) < kind.after.tolerance;
        },
        2000))
        << "value after:" << Lines();
}

INSTANTIATE_TEST_SUITE_P(
    KindsAndDelays, CalReferenceE2e,
    ::testing::Combine(::testing::ValuesIn(kKinds), ::testing::ValuesIn(kDelays)),
    [](const ::testing::TestParamInfo<std::tuple<ReferenceKind, std::uint32_t>>& param) {
        return std::string(std::get<0>(param.param).name) + "After" +
               std::to_string(std::get<1>(param.param)) + "ms";
    });

// The point page of the memory-page conductivity sensor (Vexon3477i, K = 0.1002 per cm, 100.00
// ohm: 1002 uS/cm at 25 degC) proposes the standard of the sensor's last calibration, 1413 uS/cm,
// shown from its first draw as "1.413" with the prefix "m" of mS/cm. Taken as it is (Next,
// Adjust, Done) it makes 100.00 ohm read the standard: K' = 0.1002 x 1413 / 1002 = 0.1413 per
// cm, K' / R = 1413 uS/cm (by hand).
class CalReferenceProposalE2e : public e2e::SensorCatalogueE2e {};

TEST_F(CalReferenceProposalE2e, ConductivityPointShowsTheStandardWithItsPrefixFromTheFirstDraw) {
    ASSERT_NO_FATAL_FAILURE(StartDigital());
    ASSERT_NO_FATAL_FAILURE(PlugAndAccept("Vexon3477i"));
    for (int page = 0; page < SIM_PAGE_MAX; ++page) {
        if (SimEditorCount(page, EDITOR_KIND_EDIT) > 0) {
            ASSERT_TRUE(SimSetEditorText(page, 1, "100.00"));
        }
    }
    ASSERT_TRUE(RunTicking(
        [] {
            const std::optional<float> value = LineValue(kUnitSiemensPerCm);
            return value && std::fabs(*value - 1002e-6F) < 0.5e-6F;
        },
        3000))
        << "value before:" << Lines();
    Post({EVT_OPEN_SCREEN, SCREEN_CAL_SENSOR, 0, 0});
    RunTicking([] { return false; }, 10);
    ASSERT_EQ(Top(), SCREEN_CAL_SENSOR);
    ASSERT_NO_FATAL_FAILURE(UseManualStability());
    ASSERT_TRUE(Touch(WID_CAL_CAL_KEY));
    RunTicking([] { return false; }, 20);
    ASSERT_EQ(Top(), SCREEN_CAL_PROCEDURE);
    ASSERT_TRUE(Touch(WID_CAL_PROC_NEXT, 0));
    ASSERT_TRUE(RunUntil([this] { return Touchable(WID_CAL_PROC_REFERENCE); }, 300));
    EXPECT_EQ(ElementText(WID_CAL_PROC_POINT_NAME), u"Point1");
    EXPECT_EQ(ItemText(WID_CAL_PROC_REFERENCE), u"1.413");
    EXPECT_EQ(ElementText(WID_CAL_PROC_REFERENCE_PREFIX), u"m");
    EXPECT_EQ(ElementText(WID_CAL_PROC_REFERENCE_UNIT), u"S/cm");
    RunTicking([] { return false; }, 150);
    EXPECT_EQ(ElementText(WID_CAL_PROC_MEASURED), u"1.002");
    ExpectFrame("e2e_cal_point_memory_conductivity");
    ASSERT_TRUE(Touch(WID_CAL_PROC_NEXT));
    ASSERT_TRUE(RunTicking([this] { return ItemShown(WID_CAL_PROC_ADJUST); }, 1000))
        << Narrow(ElementText(WID_CAL_PROC_MESSAGE));
    ASSERT_NO_FATAL_FAILURE(AdjustAndExpectSiemensPerCm(1413e-6F));
}

// pH against a typed buffer with the buffer table set as a user sets it: Options, Buffer Tab
// "None", Done, then Cal. On the window's digital pH sensor (Vexon1927i at -18.12 mV and 25.00
// degC) the wizard runs, on the analog pH input (200.00 mV, 25.69 degC) the procedure; 4.50 typed
// and Next at once, the calibration adjusted and saved. A one-point calibration keeps the slope
// and moves the zero so that the point reads the buffer: the same raw values then read 4.50 pH
// (by hand, as above). Back on Calibrate Sensor the Buffer Tab still shows the user's "None",
// also after the Unit row is chosen again with the same measurement.
struct NoTableCase {
    const char* name;
    bool digital;
};
constexpr NoTableCase kNoTableCases[] = {{"DigitalSensor", true}, {"AnalogInput", false}};
void PrintTo(const NoTableCase& param, std::ostream* out) {
    *out << param.name;
}

class CalNoBufferTableE2e : public CalReferenceTyping,
                            public ::testing::WithParamInterface<NoTableCase> {
  protected:
    // The window's start: the digital channel with its proposed sensor accepted, or the analog
    // pH input chosen on Channel Setup.
    void StartAsTheWindow(bool digital) {
        if (!digital) {
            ASSERT_NO_FATAL_FAILURE(StartAnalogByTouch(u"pH/ORP", 0));
            return;
        }
        ASSERT_NO_FATAL_FAILURE(Start());
        ASSERT_EQ(APP_CHANNEL_SetMode(kChannel, 1), 1);
        SimAddPlannedPages(SimPlanFirmwarePages(), sheet_);
        pages_.Make(sheet_);
        pages_.SelectAll();
        if (digital) {
            ASSERT_TRUE(RunTicking(
                [this] { return Top() == SCREEN_SENSOR_IDENT && ItemShown(ITEM_PROMPT_YES); },
                3000))
                << Message();
            ASSERT_TRUE(Touch(ITEM_PROMPT_YES));
        }
        RunTicking([] { return false; }, 1500);
    }
    // Options, the row's entry chosen in the drop-down list, Done: back on Calibrate Sensor.
    void ChooseOption(std::uint32_t row, const std::u16string& entry) {
        ASSERT_TRUE(Touch(WID_CAL_OPTIONS_ROW));
        RunTicking([] { return false; }, 10);
        ASSERT_EQ(Top(), SCREEN_CAL_SETTINGS);
        ASSERT_TRUE(Touch(row));
        ASSERT_TRUE(E2eSystem::Choose(entry));
        ASSERT_TRUE(Touch(WID_CALSET_ACCEPT));
        RunTicking([] { return false; }, 10);
        ASSERT_EQ(Top(), SCREEN_CAL_SENSOR);
    }
    // The Buffer Tab as the Options popup shows it; the popup closed again by Done.
    std::u16string ShownBufferTab() {
        EXPECT_TRUE(Touch(WID_CAL_OPTIONS_ROW));
        RunTicking([] { return false; }, 10);
        const std::u16string shown = ItemText(WID_CALSET_ITEM0);
        EXPECT_TRUE(Touch(WID_CALSET_ACCEPT));
        RunTicking([] { return false; }, 10);
        return shown;
    }
    void RunWizard() {
        ASSERT_EQ(Top(), SCREEN_CAL_WIZARD) << Narrow(ElementText(WID_WIZ_MESSAGE));
        EXPECT_EQ(ElementText(WID_WIZ_MESSAGE), u"Press 'Next' when sensor is in buffer 1.");
        ASSERT_TRUE(Touch(WID_CAL_WIZARD_NEXT));
        ASSERT_TRUE(RunTicking([this] { return Touchable(WID_WIZ_REFERENCE); }, 300));
        ASSERT_TRUE(Touch(WID_WIZ_REFERENCE));
        ASSERT_NO_FATAL_FAILURE(TypeReference("4.50", 0, WID_CAL_WIZARD_NEXT));
        ASSERT_TRUE(Touch(WID_CAL_WIZARD_NEXT));
        ASSERT_TRUE(RunTicking([this] { return ItemShown(WID_CAL_WIZARD_ADJUST); }, 1000))
            << Narrow(ElementText(WID_WIZ_MESSAGE));
        ASSERT_TRUE(Touch(WID_CAL_WIZARD_ADJUST));
        ASSERT_TRUE(
            RunTicking([this] { return ItemText(WID_CAL_WIZARD_CANCEL) == u"Done"; }, 3000));
        ASSERT_TRUE(Touch(WID_CAL_WIZARD_CANCEL));
    }
    void RunProcedure() {
        ASSERT_EQ(Top(), SCREEN_CAL_PROCEDURE);
        ASSERT_TRUE(Touch(WID_CAL_PROC_NEXT));
        ASSERT_TRUE(RunTicking([this] { return Touchable(WID_CAL_PROC_REFERENCE); }, 300));
        ASSERT_TRUE(Touch(WID_CAL_PROC_REFERENCE));
        ASSERT_NO_FATAL_FAILURE(TypeReference("4.50", 0));
        ASSERT_TRUE(Touch(WID_CAL_PROC_NEXT));
        ASSERT_TRUE(RunTicking([this] { return ItemShown(WID_CAL_PROC_SAVE_CAL); }, 1000))
            << Narrow(ElementText(WID_CAL_PROC_MESSAGE));
        ASSERT_TRUE(Touch(WID_CAL_PROC_SAVE_CAL));
        ASSERT_TRUE(RunTicking([this] { return ItemText(WID_CAL_PROC_CANCEL) == u"Done"; }, 3000));
        EXPECT_EQ(ElementText(WID_CAL_PROC_MESSAGE),
                  u"Calibration Saved Successfully! Re-install sensor.");
        ASSERT_TRUE(Touch(WID_CAL_PROC_CANCEL));
    }
};

TEST_P(CalNoBufferTableE2e, TypedBufferChosenInTheOptionsIsCalibratedAndKept) {
    const bool digital = GetParam().digital;
    ASSERT_NO_FATAL_FAILURE(StartAsTheWindow(digital));
    Post({EVT_OPEN_SCREEN, SCREEN_CAL_SENSOR, 0, 0});
    RunTicking([] { return false; }, 10);
    ASSERT_EQ(Top(), SCREEN_CAL_SENSOR);
    EXPECT_EQ(ItemText(WID_CAL_UNIT_ROW), u"pH");
    EXPECT_EQ(ItemText(WID_CAL_METHOD_ROW), u"1-Point");
    ASSERT_NO_FATAL_FAILURE(ChooseOption(WID_CALSET_ITEM0, u"None"));
    ASSERT_NO_FATAL_FAILURE(ChooseOption(WID_CALSET_ITEM0 + 1, u"Manual"));
    ASSERT_TRUE(Touch(WID_CAL_CAL_KEY));
    RunTicking([] { return false; }, 20);
    if (digital) {
        ASSERT_NO_FATAL_FAILURE(RunWizard());
    } else {
        ASSERT_NO_FATAL_FAILURE(RunProcedure());
    }
    ASSERT_TRUE(RunTicking([this] { return Top() == SCREEN_CAL_SENSOR; }, 500));
    EXPECT_EQ(ShownBufferTab(), u"None");
    ASSERT_TRUE(Touch(WID_CAL_UNIT_ROW));
    ASSERT_TRUE(E2eSystem::Choose(u"pH"));
    EXPECT_EQ(ShownBufferTab(), u"None") << "the same measurement chosen again";

    Post({EVT_OPEN_SCREEN, SCREEN_HOME, 0, 0});
    const Shown after{kUnitPh, 4.50F, 0.005F};
    EXPECT_TRUE(RunTicking(
        [&after] {
            const std::optional<float> line = LineValue(after.unit);
            return line && std::fabs(*line - after.value) < after.tolerance;
        },
        2000))
        << "value after:" << Lines();
}

INSTANTIATE_TEST_SUITE_P(Channels, CalNoBufferTableE2e, ::testing::ValuesIn(kNoTableCases),
                         [](const ::testing::TestParamInfo<NoTableCase>& param) {
                             return std::string(param.param.name);
                         });

// The second point of a two-point calibration takes its typed reference as the first does: the
// analog pH input without a buffer table at 25.69 degC, 0.00 mV in a buffer typed as 7.00, then
// 148.24 mV in one typed as 4.50, Next at once after each. The fit through both points makes
// each raw value read its buffer (slope -148.24 / 2.5 = -59.30 mV/pH, the nominal 59.297 at the
// point's temperature): 148.24 mV then reads 4.50 pH and 0.00 mV 7.00 (by hand).
TEST_F(CalNoBufferTableE2e, TwoPointCalibrationTakesTheSecondTypedBufferAtOnce) {
    constexpr int kMillivoltEditor = 1;  // the analog page's "Volts(mV)"
    constexpr int kSettlePasses = 1500;  // the point reads the mean of the newest 10 samples
    ASSERT_NO_FATAL_FAILURE(StartAsTheWindow(false));
    ASSERT_TRUE(SimSetEditorText(0, kMillivoltEditor, "0.00"));
    RunTicking([] { return false; }, kSettlePasses);
    Post({EVT_OPEN_SCREEN, SCREEN_CAL_SENSOR, 0, 0});
    RunTicking([] { return false; }, 10);
    ASSERT_EQ(Top(), SCREEN_CAL_SENSOR);
    ASSERT_TRUE(Touch(WID_CAL_METHOD_ROW));
    ASSERT_TRUE(E2eSystem::Choose(u"2-Point"));
    ASSERT_NO_FATAL_FAILURE(ChooseOption(WID_CALSET_ITEM0, u"None"));
    ASSERT_NO_FATAL_FAILURE(ChooseOption(WID_CALSET_ITEM0 + 1, u"Manual"));
    ASSERT_TRUE(Touch(WID_CAL_CAL_KEY));
    RunTicking([] { return false; }, 20);
    ASSERT_EQ(Top(), SCREEN_CAL_PROCEDURE);
    const auto point = [this](const char16_t* name, std::string_view typed) {
        ASSERT_TRUE(Touch(WID_CAL_PROC_NEXT));
        ASSERT_TRUE(RunTicking(
            [this, name] {
                return ElementText(WID_CAL_PROC_POINT_NAME) == name &&
                       Touchable(WID_CAL_PROC_REFERENCE);
            },
            300))
            << Narrow(ElementText(WID_CAL_PROC_MESSAGE));
        ASSERT_TRUE(Touch(WID_CAL_PROC_REFERENCE));
        ASSERT_NO_FATAL_FAILURE(TypeReference(typed, 0));
        ASSERT_TRUE(Touch(WID_CAL_PROC_NEXT));
    };
    ASSERT_NO_FATAL_FAILURE(point(u"Point1", "7.00"));
    RunTicking([] { return false; }, 20);
    ASSERT_TRUE(SimSetEditorText(0, kMillivoltEditor, "148.24"));
    RunTicking([] { return false; }, kSettlePasses);
    ASSERT_NO_FATAL_FAILURE(point(u"Point2", "4.50"));
    ASSERT_TRUE(RunTicking([this] { return ItemShown(WID_CAL_PROC_SAVE_CAL); }, 1000))
        << Narrow(ElementText(WID_CAL_PROC_MESSAGE));
    ASSERT_TRUE(Touch(WID_CAL_PROC_SAVE_CAL));
    ASSERT_TRUE(RunTicking([this] { return ItemText(WID_CAL_PROC_CANCEL) == u"Done"; }, 3000));
    ASSERT_TRUE(Touch(WID_CAL_PROC_CANCEL));
    RunTicking([] { return false; }, 100);
    Post({EVT_OPEN_SCREEN, SCREEN_HOME, 0, 0});
    const auto reads = [](float ph) {
        const std::optional<float> line = LineValue(kUnitPh);
        return line && std::fabs(*line - ph) < 0.005F;
    };
    EXPECT_TRUE(RunTicking([&reads] { return reads(4.50F); }, 2000)) << "at 148.24 mV:" << Lines();
    ASSERT_TRUE(SimSetEditorText(0, kMillivoltEditor, "0.00"));
    EXPECT_TRUE(RunTicking([&reads] { return reads(7.00F); }, 2000)) << "at 0.00 mV:" << Lines();
}

}  // namespace
