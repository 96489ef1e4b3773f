// Every sensor the sensor pages offer, attached the window's way: the page objects of the panel
// model (sim_page_set.h) choose the model on the channel's digital page, connect it through the
// loaded sensor-board library (reading the built sensor texts from files in its folder) and push
// the page's default raw values every 500 ms; the firmware runs headless on the test's thread.
// Each row answers the new-sensor prompt with Yes, waits for the values on the home screen's
// display lines and checks them against the textbook result of the raw values, then chooses
// "Disconnect" and leaves the list for the next row.
//
// Threads: the test's thread; the library's worker behind the board (sondrix_e2e_board.h).
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <ostream>
#include <string>
#include <string_view>
#include <vector>

#include "app_alarm.h"
#include "app_channel.h"
#include "app_channel_setup.h"
#include "app_confdata.h"
#include "app_data.h"
#include "app_hold.h"
#include "app_screen.h"
#include "cal_state.h"
#include "cal_wizard.h"
#include "e2e_system.h"
#include "gui_text.h"
#include "sensor_catalogue_e2e.h"
#include "sensor_mem_identity.h"
#include "sensor_type.h"
#include "sim_catalogue.h"
#include "sim_connect.h"
#include "sim_editors.h"
#include "sim_images.h"
#include "sim_library.h"
#include "sim_page_set.h"
#include "sim_pages.h"
#include "sondrix_e2e_board.h"
#include "ui_codes.h"
#include "ui_db_variables.h"
#include "ui_display_line.h"
#include "ui_keyboard.h"
#include "ui_screen_cal_procedure.h"
#include "ui_screen_cal_sensor.h"
#include "ui_screen_sensor_ident.h"
#include "ui_screen_tdl_cal.h"
#include "wizard_pattern.h"

using e2e::kAlarmRecordsPerChannel;
using e2e::kChangeSensorLocal;
using e2e::kChannel;
using e2e::kFactoryVariant;
using e2e::kFullVariant;
using e2e::kPassesPerTick;
using e2e::kUnitAirPercent;
using e2e::kUnitCelsius;
using e2e::kUnitGas1;
using e2e::kUnitGas2;
using e2e::kUnitGramsPerLitre;
using e2e::kUnitHpa;
using e2e::kUnitKpa;
using e2e::kUnitO2;
using e2e::kUnitO3;
using e2e::kUnitOhmCm;
using e2e::kUnitPh;
using e2e::kUnitSiemensPerCm;
using e2e::kUnitVolts;
using e2e::SensorCatalogueE2e;
using e2e::Shown;

namespace {

namespace fs = std::filesystem;

// A value the sensor keeps in its memory and reports (a sensor float of the channel, or a
// 16-bit sensor item).
struct Kept {
    std::uint16_t item;
    float value;
    bool word = false;
};

struct ModelRow {
    std::string_view model;
    std::uint8_t variant;
    const char* formula;
    // Empty: the board refuses the sensor's type and the channel says "Ch1 Unknown Sensor".
    std::vector<Shown> shown;
    std::vector<Kept> kept = {};
    // Passes the values may take to show: the start-up of a sensor that polarizes first runs
    // through its polarization.
    int show_passes = 3000;
};

// Every model of the digital page with the page's default raw values. The textbook results, by
// kind (the generated sensors' calibrations: pH E0 = -3.5 mV and S = 98.5 % of -59.16 mV/pH at
// 25 degC; amperometric O2 a zero current of 0.04 nA and the slope in air equal to the page's
// current; ozone S = -40 nA (class 14) or -150 nA (class 18) per mg/l and 0.002 nA zero;
// conductivity K = 0.1002 per cm):
// - pH: pH = 7 + (E - E0) / S(T), S scaled by the absolute temperature (Nernst); E and T as
//   measured. The extended sensors (zOZOR97, zOVOVIDI97) report their own pH.
// - CO2 electrode: the electrode's pH as above, then pCO2 = [H+] [HCO3-] / (K1 x alpha) with the
//   sensor's 0.005 mol/l bicarbonate, pK1 = 3404.71 / Tk - 14.8435 + 0.032786 Tk = 6.351 and the
//   CO2 solubility alpha = 0.03186 mol/(l bar) at 25 degC: 19.77 hPa at 7.251 pH.
// - Amperometric O2 at 25 degC (no membrane correction): % air = (I - Z) / S x 100; mg/l =
//   w(25) x (I - Z) / S with the solubility of air-saturated water at 1013 hPa, w(25) = 8.244 mg/l
//   (the solubility polynomial the instrument uses, 0.2 % below the 8.26 of the tables).
// - Ozone at 25 degC (membrane factor 1): c = (I - Z) / S.
// - Conductivity: kappa = K / R; resistivity R / K.
// - Optical O2, CO2 high range and the gas analysers: the sensor computes its values itself and
//   the instrument shows them as reported (optical: 100 % air = 8.26 mg/l at 25 degC, 1013 hPa;
//   the analyser's pressure in kPa from the page's hPa text "1.01K", i.e. 1010 hPa).
constexpr int kPolarizingPasses = 60000;
const ModelRow kRows[] = {
    // pH electrode, default raw values -18.12 mV at 25.00 degC.
    {"Vexon1927i",
     kFactoryVariant,
     "pH: 7 + (-18.12 + 3.5) / -58.27 = 7.251",
     {{kUnitPh, 7.251F, 0.005F}, {kUnitVolts, -0.01812F, 0.00002F}, {kUnitCelsius, 25.0F, 0.05F}}},
    {"Vexon6987i",
     kFactoryVariant,
     "pH: 7 + (-18.12 + 3.5) / -58.27 = 7.251",
     {{kUnitPh, 7.251F, 0.005F}, {kUnitVolts, -0.01812F, 0.00002F}, {kUnitCelsius, 25.0F, 0.05F}}},
    {"Vexon1477i",
     kFactoryVariant,
     "pH: 7 + (-18.12 + 3.5) / -58.27 = 7.251",
     {{kUnitPh, 7.251F, 0.005F}, {kUnitVolts, -0.01812F, 0.00002F}, {kUnitCelsius, 25.0F, 0.05F}}},
    {"Lumbra",
     kFactoryVariant,
     "pH: 7 + (-18.12 + 3.5) / -58.27 = 7.251",
     {{kUnitPh, 7.251F, 0.005F}, {kUnitVolts, -0.01812F, 0.00002F}, {kUnitCelsius, 25.0F, 0.05F}}},
    // The extended sensors sit at pH 7.25 by their own calibration, which their potential
    // -18.07 mV matches: -3.5 + -58.27 x 0.25 = -18.07 mV.
    {"zOZOR97",
     kFactoryVariant,
     "pH: the sensor's 7.25, E and T as measured",
     {{kUnitPh, 7.25F, 0.005F}, {kUnitVolts, -0.01807F, 0.00002F}, {kUnitCelsius, 25.0F, 0.05F}}},
    {"zOVOVIDI97",
     kFactoryVariant,
     "pH/ORP: the sensor's 7.25, E and T as measured",
     {{kUnitPh, 7.25F, 0.005F}, {kUnitVolts, -0.01807F, 0.00002F}, {kUnitCelsius, 25.0F, 0.05F}}},
    // pH/pNa: the pH electrode of the pair, as a pH sensor.
    {"Vexon6527i",
     kFactoryVariant,
     "pH/pNa: 7 + (-18.12 + 3.5) / -58.27 = 7.251",
     {{kUnitPh, 7.251F, 0.005F}, {kUnitVolts, -0.01812F, 0.00002F}, {kUnitCelsius, 25.0F, 0.05F}}},
    {"Vexon2777i",
     kFullVariant,
     "CO2: [H+] 10^-7.251 x 0.005 / (10^-6.351 x 0.03186) = 19.77 hPa",
     {{kUnitHpa, 19.77F, 0.05F}, {kUnitVolts, -0.01812F, 0.00002F}, {kUnitCelsius, 25.0F, 0.05F}}},
    // Amperometric O2 on the factory board: type 1 is not in variant 0's accepted types.
    {"Vexon8527i", kFactoryVariant, "O2 refused by the factory board", {}},
    {"Vexon8527i",
     kFullVariant,
     "O2: (-62.00 - 0.04) / -62.00 x 100 = 100.06 % air",
     {{kUnitAirPercent, 100.06F, 0.02F}, {kUnitCelsius, 25.0F, 0.05F}}},
    {"Vexon8077i",
     kFullVariant,
     "O2: 8.244 x (-340.00 - 0.04) / -340.00 = 8.245 mg/l",
     {{kUnitO2, 8.245F, 0.002F}, {kUnitCelsius, 25.0F, 0.05F}}},
    {"QRD947",
     kFullVariant,
     "O2: 8.244 x (-340.00 - 0.04) / -340.00 = 8.245 mg/l",
     {{kUnitO2, 8.245F, 0.002F}, {kUnitCelsius, 25.0F, 0.05F}}},
    {"Vexon8027i G",
     kFullVariant,
     "O2: 8.244 x (-4100 - 0.04) / -4100 = 8.244 mg/l",
     {{kUnitO2, 8.244F, 0.002F}, {kUnitCelsius, 25.0F, 0.05F}}},
    {"KWV", kFactoryVariant, "optical O2 refused by the factory board", {}},
    {"KWV",
     kFullVariant,
     "optical O2: as reported, 8.26 mg/l",
     {{kUnitO2, 8.26F, 0.005F}, {kUnitCelsius, 25.0F, 0.05F}}},
    {"Vexon8037i",
     kFullVariant,
     "optical O2: as reported, 8.26 mg/l",
     {{kUnitO2, 8.26F, 0.005F}, {kUnitCelsius, 25.0F, 0.05F}}},
    {"Vexon8087i",
     kFullVariant,
     "optical O2: as reported, 8.26 mg/l",
     {{kUnitO2, 8.26F, 0.005F}, {kUnitCelsius, 25.0F, 0.05F}}},
    {"Vexon8587i",
     kFullVariant,
     "optical O2: as reported, 8.26 mg/l",
     {{kUnitO2, 8.26F, 0.005F}, {kUnitCelsius, 25.0F, 0.05F}}},
    {"SimVexon8277i",
     kFullVariant,
     "ozone: (-40.00 - 0.002) / -40 = 1.000 mg/l",
     {{kUnitO3, 1.000F, 0.001F}, {kUnitCelsius, 25.0F, 0.05F}}},
    // The class-18 ozone sensor asks to start its polarization, then polarizes before it reads.
    {"clarO3",
     kFullVariant,
     "ozone: (-150.00 - 0.002) / -150 = 1.000 mg/l after the polarization",
     {{kUnitO3, 1.000F, 0.001F}, {kUnitCelsius, 25.0F, 0.05F}},
     {},
     kPolarizingPasses},
    // Conductivity command sensor, 1000 ohm with the cell constant 0.1001 per cm of its
    // calibration record; its highest measured values (QDX Diagnostics) come from its memory:
    // 41.5 degC and 12880 uS/cm; so do the excursion limits it counts against (40 degC,
    // 10000 uS/cm; Technical Service) and its calibration interval (60 days; QDX Setup).
    {"Kondrix",
     kFactoryVariant,
     "conductivity: 0.1001 / 1000 = 100.1 uS/cm",
     {{kUnitSiemensPerCm, 100.1e-6F, 0.1e-6F}},
     {{28, 41.5F}, {29, 12880.0F}, {31, 40.0F}, {32, 10000.0F}, {22, 60.0F, true}}},
    {"Vexon3477i",
     kFactoryVariant,
     "conductivity: 0.1002 / 0.10 = 1.002 S/cm, 0.998 ohm cm",
     {{kUnitSiemensPerCm, 1.002F, 0.001F},
      {kUnitOhmCm, 0.998F, 0.001F},
      {kUnitCelsius, 25.0F, 0.05F}}},
    {"Vexon2277i",
     kFullVariant,
     "CO2 high range: as reported, 20.00 g/l",
     {{kUnitGramsPerLitre, 20.0F, 0.005F}, {kUnitCelsius, 25.0F, 0.05F}}},
    {"1CH_TDL",
     kFullVariant,
     "gas analyser: as reported, 18.14 %V O2, 101.0 kPa",
     {{kUnitGas1, 18.14F, 0.005F}, {kUnitKpa, 101.0F, 0.05F}, {kUnitCelsius, 23.0F, 0.05F}}},
    {"2CH_TDL",
     kFullVariant,
     "gas analyser: as reported, 18.14 %V O2, 0 %V CO, 101.0 kPa",
     {{kUnitGas1, 18.14F, 0.005F},
      {kUnitGas2, 0.0F, 0.005F},
      {kUnitKpa, 101.0F, 0.05F},
      {kUnitCelsius, 23.0F, 0.05F}}},
};

TEST_F(SensorCatalogueE2e, EveryModelIsIdentifiedMeasuresItsRawValuesAndCanBeSwapped) {
    ASSERT_NO_FATAL_FAILURE(StartDigital());
    for (const ModelRow& row : kRows) {
        SCOPED_TRACE(std::string(row.model) + " on variant " + std::to_string(row.variant) + ": " +
                     row.formula);
        // The factory board (variant 0, set again at every start) cannot present the rows of the
        // other types and no user setting changes the variant: the board variant is written in
        // memory.
        ASSERT_EQ(APP_CHANNEL_SetBoardType(1, row.variant), 1);
        Choose(row.model);
        if (row.shown.empty()) {
            EXPECT_TRUE(RunTicking(
                [this] {
                    return Top() == SCREEN_SENSOR_IDENT &&
                           ElementText(WID_MSG_TEXT) == u"Ch1 Unknown Sensor";
                },
                3000))
                << "top 0x" << std::hex << Top() << " says " << Message();
            EXPECT_EQ(APP_CHANNEL_GetConnectionState(kChannel), CHANNEL_CONNECTION_UNSUPPORTED);
            ExpectUnknownSensorAftermath();
        } else {
            ASSERT_TRUE(RunTicking(
                [this] { return Top() == SCREEN_SENSOR_IDENT && ItemShown(ITEM_PROMPT_YES); },
                3000))
                << "no new-sensor prompt; top 0x" << std::hex << Top() << " says " << Message();
            ASSERT_TRUE(Touch(ITEM_PROMPT_YES));
            // Yes to every further question of the start-up (the polarization's start).
            const bool shown = RunTicking(
                [this, &row] {
                    if (Top() == SCREEN_SENSOR_IDENT && ItemShown(ITEM_PROMPT_YES)) {
                        Touch(ITEM_PROMPT_YES);
                    }
                    for (const Shown& value : row.shown) {
                        const std::optional<float> line = LineValue(value.unit);
                        if (!line || std::fabs(*line - value.value) > value.tolerance) {
                            return false;
                        }
                    }
                    return CHANNEL_STATE[kChannel] == CHANNEL_STATE_RUNNING;
                },
                row.show_passes);
            EXPECT_TRUE(shown) << "lines:" << Lines() << Message();
            for (const Kept& kept : row.kept) {
                const float value = kept.word
                                        ? static_cast<float>(APP_DATA_GetItem<std::uint16_t>(
                                              DD_BLOCK_SENSOR, DD_TYPE_U16, kept.item, kChannel))
                                        : APP_DATA_GetItem<float>(DD_BLOCK_SENSOR, DD_TYPE_FLOAT,
                                                                  kept.item, kChannel);
                EXPECT_FLOAT_EQ(value, kept.value)
                    << (kept.word ? "sensor 16-bit " : "sensor float ") << kept.item;
            }
        }
        // The list stays usable whatever the firmware made of the sensor.
        Choose(SIM_DISCONNECT_ITEM);
        EXPECT_EQ(digital_->state(), SimDigitalState::kDisconnected);
        RunTicking([this] { return Top() == SCREEN_SENSOR_IDENT || Top() == SCREEN_HOME; }, 500);
        if (Top() == SCREEN_SENSOR_IDENT && ItemShown(ITEM_POPUP_BACK)) {
            Touch(ITEM_POPUP_BACK);
        }
        RunTicking([] { return false; }, 300);
    }
}

}  // namespace

namespace {

// The analog pH/ORP input at the library's start values: 200.00 mV and a Pt1000 of 1100 ohm.
// Temperature from the Pt1000 (Callendar-Van Dusen, A = 3.9083e-3, B = -5.775e-7):
// 1100 = 1000 (1 + A T + B T^2) gives T = 25.69 degC. pH by Nernst with the factory calibration
// (zero point pH 7.00, -59.16 mV/pH at 25 degC, scaled by the absolute temperature):
// 7 - 200 / (59.16 x 298.84 / 298.15) = 3.627.
TEST_F(SensorCatalogueE2e, AnalogPhMeasuresWithTheStoredCalibration) {
    ASSERT_NO_FATAL_FAILURE(StartAnalogPageConnected());
    ASSERT_NO_FATAL_FAILURE(ChooseAnalogSensor(u"pH/ORP", SENSOR_TYPE_PH_ORP));
    const bool shown = RunTicking(
        [] {
            const std::optional<float> ph = LineValue(kUnitPh);
            const std::optional<float> volts = LineValue(kUnitVolts);
            const std::optional<float> celsius = LineValue(kUnitCelsius);
            return ph && volts && celsius && std::fabs(*ph - 3.627F) < 0.005F &&
                   std::fabs(*volts - 0.200F) < 0.00002F && std::fabs(*celsius - 25.69F) < 0.01F;
        },
        3000);
    EXPECT_TRUE(shown) << "lines:" << Lines();
}

}  // namespace

namespace {

// The other analog kinds the analog page offers (Channel Setup's analog types), each set as the
// menu sets it on a running channel, at the analog page's start values: 200.00 mV, Pt1000 of
// 1100 ohm (25.69 degC, as above), -100.00 nA and 100.00 ohm, with the instrument's stored
// analog calibrations. By hand:
// - O2 (Hi: % air; Low, Trace: mg/l): the membrane correction at t = T - 25 = 0.6875,
//   Ic = I / (m(t) t + 1) with m = 0.025131, so Ic = -98.30 nA; over the stored air slopes S
//   (-70, -350, -4000 nA): % air = Ic / S x 205.59 / (0.2095 x (1013 - pw)) x 100 with the water
//   vapour pressure pw(25.69) = 32.99 hPa: 140.62 % air; mg/l = w(25.69) x the same fraction with
//   the solubility w(25.69) = 8.1418 mg/l: 2.2898 and 0.2004 mg/l.
// - Cond2e, Cond4e: kappa = K / R = 0.1 / 100 = 1000 uS/cm, resistivity 1000 ohm cm.
// - O3: c = k(T) / k(25) x (I / P(t) - Z) / S with the membrane P(0.6875) = 0.99790, the ozone
//   solubility ratio k(25.69) / k(25) = 0.98146 and S = -0.1 uA per mg/l, Z = 0: 0.9835 mg/l.
// - CO2: the electrode's pH 7 - 200 / 59.297 = 3.627 with the stored 0.05 mol/l bicarbonate and
//   salinity 28 gives pCO2 = [H+] [HCO3-] / (K1 alpha) of about 400 bar, far above the 2000 hPa
//   the unit shows: over range; the potential and temperature as measured.
struct AnalogRow {
    std::uint8_t type;
    std::u16string sensor;  // its name on the factory board's Channel Setup; empty: not listed
    const char* formula;
    std::vector<Shown> shown;
    std::uint8_t over_range_unit = 0;  // a line that must read "over range", 0 for none
};

// Test names show the row's formula, not its bytes.
void PrintTo(const AnalogRow& row, std::ostream* out) {
    *out << row.formula;
}

constexpr float kAnalogCelsius = 25.69F;

const AnalogRow kAnalogRows[] = {
    {1,
     u"",
     "O2 Hi: -98.30 / -70 x 205.59 / (0.2095 x 980.01) x 100 = 140.62 % air",
     {{kUnitAirPercent, 140.62F, 0.02F}, {kUnitCelsius, kAnalogCelsius, 0.01F}}},
    {2,
     u"",
     "O2 Low: 8.1418 x -98.30 / -350 x 205.59 / (0.2095 x 980.01) = 2.290 mg/l",
     {{kUnitO2, 2.290F, 0.002F}, {kUnitCelsius, kAnalogCelsius, 0.01F}}},
    {3,
     u"",
     "O2 Trace: 8.1418 x -98.30 / -4000 x 205.59 / (0.2095 x 980.01) = 0.2004 mg/l",
     {{kUnitO2, 0.2004F, 0.0002F}, {kUnitCelsius, kAnalogCelsius, 0.01F}}},
    {7,
     u"Cond2e",
     "Cond2e: 0.1 / 100 = 1000 uS/cm",
     {{kUnitSiemensPerCm, 1000e-6F, 0.1e-6F},
      {kUnitOhmCm, 1000.0F, 0.1F},
      {kUnitCelsius, kAnalogCelsius, 0.01F}}},
    {8,
     u"Cond4e",
     "Cond4e: 0.1 / 100 = 1000 uS/cm",
     {{kUnitSiemensPerCm, 1000e-6F, 0.1e-6F},
      {kUnitOhmCm, 1000.0F, 0.1F},
      {kUnitCelsius, kAnalogCelsius, 0.01F}}},
    {13,
     u"",
     "O3: 0.98146 x (-100 / 0.99790) / -0.1 x 0.001 = 0.9835 mg/l",
     {{kUnitO3, 0.9835F, 0.0005F}, {kUnitCelsius, kAnalogCelsius, 0.01F}}},
    {16,
     u"",
     "CO2: pH 3.627 is about 400 bar CO2: over range",
     {{kUnitVolts, 0.200F, 0.00002F}, {kUnitCelsius, kAnalogCelsius, 0.01F}},
     kUnitHpa},
};

// One firmware per row. A type the factory board's Channel Setup lists is chosen there by touch
// on the running instrument; any other is set before the channel first measures, as after
// Channel Setup's restart of the channel.
class SensorCatalogueAnalogE2e : public SensorCatalogueE2e,
                                 public ::testing::WithParamInterface<AnalogRow> {};

TEST_P(SensorCatalogueAnalogE2e, MeasuresThePageValues) {
    const AnalogRow& row = GetParam();
    SCOPED_TRACE(row.formula);
    if (!row.sensor.empty()) {
        ASSERT_NO_FATAL_FAILURE(StartAnalogPageConnected());
        ASSERT_NO_FATAL_FAILURE(ChooseAnalogSensor(row.sensor, row.type));
    } else {
        ASSERT_NO_FATAL_FAILURE(Start());
        ASSERT_EQ(APP_CHANNEL_SetMode(kChannel, 0), 1);
        // The factory board's Channel Setup (variant 0) lists the pH and conductivity analog
        // types only; the oxygen, ozone and CO2 rows cannot be chosen there, so their type is
        // applied as Channel Setup applies a choice.
        ASSERT_EQ(APP_CHANNEL_SetSensorType(kChannel, row.type, 1, 0), 1);
        SimAddPlannedPages(SimPlanFirmwarePages(), sheet_);
        pages_.Make(sheet_);
        pages_.SelectAll();
    }
    const bool shown = RunTicking(
        [&row] {
            for (const Shown& value : row.shown) {
                const std::optional<float> line = LineValue(value.unit);
                if (!line || std::fabs(*line - value.value) > value.tolerance) {
                    return false;
                }
            }
            return row.over_range_unit == 0 || LineStatus(row.over_range_unit) == 1;
        },
        3000);
    EXPECT_TRUE(shown) << "lines:" << Lines();
}

INSTANTIATE_TEST_SUITE_P(EveryAnalogKind, SensorCatalogueAnalogE2e,
                         ::testing::ValuesIn(kAnalogRows),
                         [](const ::testing::TestParamInfo<AnalogRow>& param) {
                             return "Type" + std::to_string(param.param.type);
                         });

}  // namespace

namespace {

// One calibration of an analog O2, O3 and conductivity input by touch with the CAL menu's
// defaults (Calibrate Sensor, Cal, Next, a reference typed where the row has one, Next, SaveCal,
// Done), worked by hand at 25.69 degC:
// - O2 Hi in air: the 1-Point air calibration takes the reading as air of 50 % relative humidity
//   at 1013 hPa, so the same -100.00 nA then reads (1013 - 0.5 x 32.99) / (1013 - 32.99) x 100 =
//   101.68 % air against air-saturated water (140.62 before).
// - O3 zero in zero-ozone water read as -1.00 nA: Z = I / P(0.6875) = -1.00 / 0.99790 =
//   -1.002 nA; then -100.00 nA reads 0.98146 x (-100 / 0.99790 + 1.002) / -0.1 x 0.001 =
//   0.9737 mg/l.
// - Cond2e against a 1413 uS/cm standard typed at the point: the measure page shows the reading
//   compensated to 25 degC, 987.18 uS/cm; the one-point fit makes that equal the standard,
//   K' = 0.1 x 1413 / 987.18 = 0.14313 per cm, so 100.00 ohm then reads K' / R = 1431.3 uS/cm
//   (1000 before). Cond4e the same, and still so after the firmware starts again on its
//   MAIN.bin.
// - CO2 with no buffer table, its electrode at 0.00 mV in a buffer typed as 6.90: the one-point
//   calibration keeps the slope (-59.16 mV/pH at 25 degC, s = 59.16 x 298.84 / 298.15 = 59.297
//   at the point) and makes 0 mV read 6.90. Then -50.00 mV reads pH 6.90 + 50 / 59.297 =
//   7.7432, and with the stored 0.05 mol/l bicarbonate and salinity 28, pK1 = 3404.71 / Tk -
//   14.8435 + 0.032786 Tk + (-0.0230848 - 14.3456 / Tk) sqrt(28) + (0.429955 / Tk +
//   0.000691881) 28 = 6.0309 and the solubility 0.031357 mol/(l bar) (between 25 and 30 degC),
//   pCO2 = 10^-7.7432 x 0.05 / (10^-6.0309 x 0.031357) = 30.92 hPa (24.56 with the stored
//   calibration; an independent script).
struct AnalogCalibrationRow {
    std::uint8_t type;
    std::u16string sensor;  // its name on the factory board's Channel Setup; empty: not listed
    const char* formula;
    std::string_view raw_before;  // the Amps(nA) editor's text, empty: the page's default
    std::u16string first_message;
    std::string_view raw_after;
    Shown after;
    std::u16string reference = {};  // typed in uS/cm at the point, empty: the one proposed
    bool restart = false;           // the value after checked again after a restart
    bool no_buffer_table = false;   // the user enters the buffer (typed as it is)
    int raw_editor = 5;             // the analog page's editor of the raw values: Amps(nA)
};

void PrintTo(const AnalogCalibrationRow& row, std::ostream* out) {
    *out << row.formula;
}

const AnalogCalibrationRow kAnalogCalibrationRows[] = {
    {1,
     u"",
     "O2 Hi air: 101.68 % air",
     "",
     u"Remove sensor from process, put sensor in air or cal gas",
     "",
     {kUnitAirPercent, 101.68F, 0.01F}},
    {13,
     u"",
     "O3 zero at -1.00 nA, then -100.00 nA: 0.9737 mg/l",
     "-1.00",
     u"Place sensor in zero ozone concentration.",
     "-100.00",
     {kUnitO3, 0.9737F, 0.0005F}},
    {7,
     u"Cond2e",
     "Cond2e against 1413 uS/cm: K' = 0.1431 per cm, 1431.3 uS/cm",
     "",
     u"Press \"Next\" when sensor is in solution 1",
     "",
     {kUnitSiemensPerCm, 1431.3e-6F, 0.5e-6F},
     u"1413"},
    {8,
     u"Cond4e",
     "Cond4e against 1413 uS/cm: K' = 0.1431 per cm, 1431.3 uS/cm, kept after a restart",
     "",
     u"Press \"Next\" when sensor is in solution 1",
     "",
     {kUnitSiemensPerCm, 1431.3e-6F, 0.5e-6F},
     u"1413",
     true},
    {16,
     u"",
     "CO2 in buffer 6.90 at 0 mV, then -50 mV: 30.92 hPa",
     "0.00",
     u"Press 'Next' when sensor is in buffer 1.",
     "-50.00",
     {kUnitHpa, 30.92F, 0.01F},
     u"6.90",
     false,
     true,
     1},
};

class SensorCatalogueAnalogCalibrationE2e
    : public SensorCatalogueE2e,
      public ::testing::WithParamInterface<AnalogCalibrationRow> {};

TEST_P(SensorCatalogueAnalogCalibrationE2e, IsUsedAfterwards) {
    const AnalogCalibrationRow& row = GetParam();
    SCOPED_TRACE(row.formula);
    if (!row.sensor.empty()) {
        ASSERT_NO_FATAL_FAILURE(StartAnalogPageConnected());
        ASSERT_NO_FATAL_FAILURE(ChooseAnalogSensor(row.sensor, row.type));
    } else {
        ASSERT_NO_FATAL_FAILURE(Start());
        ASSERT_EQ(APP_CHANNEL_SetMode(kChannel, 0), 1);
        // The factory board's Channel Setup (variant 0) lists the pH and conductivity analog
        // types only; the oxygen, ozone and CO2 rows cannot be chosen there, so their type is
        // applied as Channel Setup applies a choice.
        ASSERT_EQ(APP_CHANNEL_SetSensorType(kChannel, row.type, 1, 0), 1);
        SimAddPlannedPages(SimPlanFirmwarePages(), sheet_);
        pages_.Make(sheet_);
        pages_.SelectAll();
    }
    const auto type_amps = [&row](std::string_view text) {
        ASSERT_TRUE(SimSetEditorText(0, row.raw_editor, text));
    };
    if (!row.raw_before.empty()) {
        type_amps(row.raw_before);
    }
    RunTicking([] { return false; }, 1500);

    Post({EVT_OPEN_SCREEN, SCREEN_CAL_SENSOR, 0, 0});
    RunTicking([] { return false; }, 10);
    ASSERT_EQ(Top(), SCREEN_CAL_SENSOR);
    EXPECT_EQ(ItemText(WID_CAL_METHOD_ROW), u"1-Point");
    ASSERT_NO_FATAL_FAILURE(UseManualStability());
    if (row.no_buffer_table) {
        ASSERT_NO_FATAL_FAILURE(ChooseBufferTable(u"None"));
    }
    ASSERT_TRUE(Touch(WID_CAL_CAL_KEY));
    RunTicking([] { return false; }, 20);
    ASSERT_EQ(Top(), SCREEN_CAL_PROCEDURE);
    EXPECT_EQ(ElementText(WID_CAL_PROC_MESSAGE), row.first_message);
    ASSERT_TRUE(Touch(WID_CAL_PROC_NEXT));
    ASSERT_TRUE(
        RunTicking([this] { return ElementText(WID_CAL_PROC_POINT_NAME) == u"Point1"; }, 300));
    RunTicking([] { return false; }, 150);  // the point is read once a second
    if (!row.reference.empty()) {
        constexpr std::uint8_t kPrefixMicro = 5;  // option list 0
        ASSERT_TRUE(Touch(WID_CAL_PROC_REFERENCE));
        ASSERT_EQ(Top(), SCREEN_KEYBOARD);
        GUI_CopyText16(CalPointKeyboardRequest.value, CalPointKeyboardRequest.max_length + 1U,
                       row.reference.c_str());
        if (!row.no_buffer_table) {
            UiVar_keyboard_prefix = kPrefixMicro;
        }
        Post({EVT_RETURN_RESULT, CalPointKeyboardRequest.item, 0, 0});
        RunTicking([] { return false; }, 200);
        ASSERT_EQ(Top(), SCREEN_CAL_PROCEDURE);
    }
    ASSERT_TRUE(Touch(WID_CAL_PROC_NEXT));
    ASSERT_TRUE(RunTicking([this] { return ItemShown(WID_CAL_PROC_SAVE_CAL); }, 1000))
        << Narrow(ElementText(WID_CAL_PROC_MESSAGE));
    ASSERT_TRUE(Touch(WID_CAL_PROC_SAVE_CAL));
    ASSERT_TRUE(RunTicking([this] { return ItemText(WID_CAL_PROC_CANCEL) == u"Done"; }, 3000));
    EXPECT_EQ(ElementText(WID_CAL_PROC_MESSAGE),
              u"Calibration Saved Successfully! Re-install sensor.");
    ASSERT_TRUE(Touch(WID_CAL_PROC_CANCEL));
    RunTicking([] { return false; }, 100);
    Post({EVT_OPEN_SCREEN, SCREEN_HOME, 0, 0});
    if (!row.raw_after.empty()) {
        type_amps(row.raw_after);
    }
    const auto shows_after = [&row] {
        const std::optional<float> line = LineValue(row.after.unit);
        return line && std::fabs(*line - row.after.value) < row.after.tolerance;
    };
    EXPECT_TRUE(RunTicking(shows_after, 2000)) << "value after:" << Lines();
    if (row.restart) {
        // The analog calibration is kept in MAIN.bin: the firmware started again on it.
        Restart();
        EXPECT_TRUE(RunTicking(shows_after, 3000)) << "value after a restart:" << Lines();
    }
}

INSTANTIATE_TEST_SUITE_P(AnalogKinds, SensorCatalogueAnalogCalibrationE2e,
                         ::testing::ValuesIn(kAnalogCalibrationRows),
                         [](const ::testing::TestParamInfo<AnalogCalibrationRow>& param) {
                             return "Type" + std::to_string(param.param.type);
                         });

}  // namespace

namespace {

// Every model of the channel's digital page on a board that accepts every digital type
// (variant 2): the new-sensor prompt, Yes, the channel runs with the model's type; then
// "Disconnect". Type 15 (the oxygen gas sensor) is in no variant's accepted list: "Unknown Sensor".
TEST_F(SensorCatalogueE2e, EveryModelOfThePageIsAcceptedOnAFullBoard) {
    ASSERT_NO_FATAL_FAILURE(StartDigital());
    // The factory board (variant 0, set again at every start) cannot present this sensor type and
    // no user setting changes the variant: the board variant is written in memory instead.
    ASSERT_EQ(APP_CHANNEL_SetBoardType(1, kFullVariant), 1);
    std::vector<std::string> models;
    for (int index = 0; index < digital_->list().GetCount(); ++index) {
        if (digital_->list().GetText(index) != SIM_DISCONNECT_ITEM) {
            models.push_back(digital_->list().GetText(index));
        }
    }
    EXPECT_EQ(models.size(), 23u);
    for (const std::string& model : models) {
        SCOPED_TRACE(model);
        const std::optional<DigitalModelEntry> entry = SimFindDigitalModel(model);
        ASSERT_TRUE(entry.has_value());
        Choose(model);
        if (entry->sensor_type == 15) {
            EXPECT_TRUE(RunTicking(
                [this] { return ElementText(WID_MSG_TEXT) == u"Ch1 Unknown Sensor"; }, 3000))
                << Message();
        } else {
            const bool prompted = RunTicking(
                [this] { return Top() == SCREEN_SENSOR_IDENT && ItemShown(ITEM_PROMPT_YES); },
                3000);
            EXPECT_TRUE(prompted) << Message();
            // Yes to every question of the start-up. The class-18 ozone sensor asks to start its
            // polarization and stays in the start-up while it polarizes.
            const bool polarizes = model == "clarO3";
            const auto running = [&entry, polarizes] {
                const std::uint8_t state = CHANNEL_STATE[kChannel];
                return (state == CHANNEL_STATE_RUNNING ||
                        (polarizes && state == CHANNEL_STATE_STARTING)) &&
                       APP_CHANNEL_GetConnectionState(kChannel) == CHANNEL_CONNECTION_ACCEPTED &&
                       APP_CHANNEL_GetRuntime(kChannel)->detected_type == entry->sensor_type;
            };
            for (int question = 0; prompted && question < 3 && !running(); ++question) {
                if (Top() == SCREEN_SENSOR_IDENT && ItemShown(ITEM_PROMPT_YES)) {
                    EXPECT_TRUE(Touch(ITEM_PROMPT_YES));
                }
                RunTicking(
                    [&] {
                        return running() ||
                               (Top() == SCREEN_SENSOR_IDENT && ItemShown(ITEM_PROMPT_YES));
                    },
                    3000);
            }
            EXPECT_TRUE(!prompted || running()) << Message() << Lines();
        }
        Choose(SIM_DISCONNECT_ITEM);
        RunTicking([this] { return Top() == SCREEN_SENSOR_IDENT || Top() == SCREEN_HOME; }, 500);
        if (Top() == SCREEN_SENSOR_IDENT && ItemShown(ITEM_POPUP_BACK)) {
            Touch(ITEM_POPUP_BACK);
        }
        RunTicking([] { return false; }, 300);
    }
}

}  // namespace

namespace {

// The digital conductivity sensor's one-point cell-constant calibration, by touch as in the
// window: Calibrate Sensor (unit S/cm, 1-Point), Cal, Next in the solution, the reference typed,
// Next, SaveCal (the only save the result page of a digital conductivity sensor offers), Done.
// Before: 1000 ohm with K = 0.1001 per cm shows kappa = K / R = 100.1 uS/cm. The measure page
// shows the reading compensated to 25 degC, 98.815 uS/cm at 25.69 degC; the one-point fit makes
// the compensated reading equal the standard: K' = K x 147 / 98.815 = 0.14891 per cm (by hand).
// After: 1000 ohm shows K' / R = 148.9 uS/cm, and the calibration record holds the new constant,
// the standard 147 uS/cm and the reading before it, with no second standard.
TEST_F(SensorCatalogueE2e, DigitalConductivityCellConstantCalibrationIsUsedAfterwards) {
    constexpr std::uint8_t kPrefixMicro = 5;  // option list 0
    constexpr float kMeasuredAt25 = 98.815F;  // uS/cm, as the measure page shows it
    constexpr float kNewCell = 0.1001F * 147.0F / kMeasuredAt25;
    const auto info = [](std::uint16_t n) {
        return APP_DATA_GetItem<float>(DD_BLOCK_SENSORINFO, DD_TYPE_FLOAT, n, kChannel);
    };
    const auto run = [this](const std::function<bool()>& done, int passes) {
        return RunTicking(done, passes);
    };
    ASSERT_NO_FATAL_FAILURE(StartDigital());
    ASSERT_NO_FATAL_FAILURE(PlugAndAccept("Kondrix"));
    ASSERT_TRUE(run(
        [] {
            const std::optional<float> value = LineValue(kUnitSiemensPerCm);
            return value && std::fabs(*value - 100.1e-6F) < 0.05e-6F;
        },
        3000))
        << "value before:" << Lines();

    Post({EVT_OPEN_SCREEN, SCREEN_CAL_SENSOR, 0, 0});
    run([] { return false; }, 10);
    ASSERT_EQ(Top(), SCREEN_CAL_SENSOR);
    EXPECT_EQ(ItemText(WID_CAL_UNIT_ROW), u"S/cm");
    EXPECT_EQ(ItemText(WID_CAL_METHOD_ROW), u"1-Point");
    ASSERT_NO_FATAL_FAILURE(UseManualStability());
    ASSERT_TRUE(Touch(WID_CAL_CAL_KEY));
    run([] { return false; }, 20);
    ASSERT_EQ(Top(), SCREEN_CAL_PROCEDURE);
    ASSERT_TRUE(Touch(WID_CAL_PROC_NEXT));
    ASSERT_TRUE(run([this] { return ElementText(WID_CAL_PROC_MEASURED) == u"98.815"; }, 300))
        << "measured " << Narrow(ElementText(WID_CAL_PROC_MEASURED));
    EXPECT_EQ(ElementText(WID_CAL_PROC_POINT_NAME), u"Point1");
    // The standard of the sensor's last calibration, 1413 uS/cm, auto-ranged to mS/cm.
    EXPECT_EQ(ItemText(WID_CAL_PROC_REFERENCE), u"1.413");
    ASSERT_TRUE(Touch(WID_CAL_PROC_REFERENCE));
    ASSERT_EQ(Top(), SCREEN_KEYBOARD);
    GUI_CopyText16(CalPointKeyboardRequest.value, CalPointKeyboardRequest.max_length + 1U, u"147");
    UiVar_keyboard_prefix = kPrefixMicro;  // the user picks the prefix on the keyboard
    Post({EVT_RETURN_RESULT, CalPointKeyboardRequest.item, 0, 0});
    // The reading takes the typed reference at its next sample.
    run([] { return false; }, 200);
    ASSERT_EQ(Top(), SCREEN_CAL_PROCEDURE);
    ASSERT_TRUE(Touch(WID_CAL_PROC_NEXT));
    ASSERT_TRUE(run([this] { return ItemShown(WID_CAL_PROC_SAVE_CAL); }, 1000));
    EXPECT_FALSE(ItemShown(WID_CAL_PROC_ADJUST));
    EXPECT_EQ(ElementText(WID_CAL_PROC_POINT_NAME), u"Slope");
    EXPECT_EQ(ElementText(WID_CAL_PROC_REFERENCE_PREFIX), u"0.1489");
    ASSERT_TRUE(Touch(WID_CAL_PROC_SAVE_CAL));
    ASSERT_TRUE(run([this] { return ItemText(WID_CAL_PROC_CANCEL) == u"Done"; }, 3000));
    EXPECT_EQ(ElementText(WID_CAL_PROC_MESSAGE),
              u"Calibration Saved Successfully! Re-install sensor.");
    ASSERT_TRUE(Touch(WID_CAL_PROC_CANCEL));
    run([] { return false; }, 100);

    EXPECT_NEAR(info(0x27), kNewCell, 0.00005F);
    EXPECT_FLOAT_EQ(info(0x28), 147.0F) << "standard 1, uS/cm";
    EXPECT_FLOAT_EQ(info(0x2a), 0.0F) << "standard 2: none in a one-point calibration";
    EXPECT_NEAR(info(0x29), kMeasuredAt25, 0.001F) << "as found 1, uS/cm";
    Post({EVT_OPEN_SCREEN, SCREEN_HOME, 0, 0});
    EXPECT_TRUE(run(
        [] {
            const std::optional<float> value = LineValue(kUnitSiemensPerCm);
            return value && std::fabs(*value - kNewCell / 1000.0F) < 0.05e-6F;
        },
        500))
        << "value after:" << Lines();
}

// The memory-page conductivity sensor Vexon3477i (4 electrodes, K = 0.1002 per cm) with
// 100.00 ohm typed at 25.00 degC: kappa = K / R = 1002 uS/cm. Its one-point cell-constant
// calibration by touch against a 1413 uS/cm standard (Calibrate Sensor, S/cm, 1-Point, Cal,
// Next, the reference typed, Next, Adjust, Done) makes the reading at 25 degC equal the
// standard: K' = 0.1002 x 1413 / 1002 = 0.1413 per cm (by hand), and 100.00 ohm then reads
// K' / R = 1413 uS/cm.
TEST_F(SensorCatalogueE2e, MemoryConductivityCellConstantCalibrationIsUsedAfterwards) {
    constexpr std::uint8_t kPrefixMicro = 5;  // option list 0
    ASSERT_NO_FATAL_FAILURE(StartDigital());
    ASSERT_NO_FATAL_FAILURE(PlugAndAccept("Vexon3477i"));
    for (int page = 0; page < SIM_PAGE_MAX; ++page) {
        if (SimEditorCount(page, EDITOR_KIND_EDIT) > 0) {
            ASSERT_EQ(SimEditorCell(page, EDITOR_KIND_EDIT, 1)->name, "Res(ohm)");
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
    EXPECT_EQ(ItemText(WID_CAL_UNIT_ROW), u"S/cm");
    EXPECT_EQ(ItemText(WID_CAL_METHOD_ROW), u"1-Point");
    ASSERT_NO_FATAL_FAILURE(UseManualStability());
    ASSERT_TRUE(Touch(WID_CAL_CAL_KEY));
    RunTicking([] { return false; }, 20);
    ASSERT_EQ(Top(), SCREEN_CAL_PROCEDURE);
    ASSERT_TRUE(Touch(WID_CAL_PROC_NEXT));
    ASSERT_TRUE(
        RunTicking([this] { return ElementText(WID_CAL_PROC_POINT_NAME) == u"Point1"; }, 300));
    RunTicking([] { return false; }, 150);
    EXPECT_EQ(ElementText(WID_CAL_PROC_MEASURED), u"1.002") << "mS/cm";
    ASSERT_TRUE(Touch(WID_CAL_PROC_REFERENCE));
    ASSERT_EQ(Top(), SCREEN_KEYBOARD);
    GUI_CopyText16(CalPointKeyboardRequest.value, CalPointKeyboardRequest.max_length + 1U, u"1413");
    UiVar_keyboard_prefix = kPrefixMicro;
    Post({EVT_RETURN_RESULT, CalPointKeyboardRequest.item, 0, 0});
    RunTicking([] { return false; }, 200);
    ASSERT_EQ(Top(), SCREEN_CAL_PROCEDURE);
    ASSERT_TRUE(Touch(WID_CAL_PROC_NEXT));
    // A memory-page sensor takes its calibration into its memory: the result page offers Adjust.
    ASSERT_TRUE(RunTicking([this] { return ItemShown(WID_CAL_PROC_ADJUST); }, 1000))
        << Narrow(ElementText(WID_CAL_PROC_MESSAGE));
    EXPECT_EQ(ElementText(WID_CAL_PROC_REFERENCE_PREFIX), u"0.1413");
    ASSERT_NO_FATAL_FAILURE(AdjustAndExpectSiemensPerCm(1413e-6F));
}

}  // namespace

namespace {

// The analog pH input at 200.00 mV and 25.69 degC (3.627 pH, as the test above) calibrated at
// one point by touch: Calibrate Sensor (pH, 1-Point), Cal, Next in the buffer; the buffer table
// recognises 4.01, Next, SaveCal (the only save of an analog result page), Done. A one-point
// calibration keeps the slope (-59.16 mV/pH at 25 degC, 100 %) and moves the offset so that the
// buffer reads its value. With s = 59.16 x 298.84 / 298.15 = 59.297 mV/pH at the point's
// temperature: E0 = 200 - s x (7 - 4.01) = 22.70 mV, the zero point 7 + 22.70 / s = 7.38 pH
// (by hand). After it the same 200 mV read 7 - (200 - 22.70) / s = 4.01 pH.
TEST_F(SensorCatalogueE2e, AnalogPhOnePointCalibrationIsUsedAfterwards) {
    constexpr std::uint16_t kSlopeInUse = 57;   // sensor float, mV/pH
    constexpr std::uint16_t kOffsetInUse = 55;  // sensor float, mV
    ASSERT_NO_FATAL_FAILURE(StartAnalogPageConnected());
    ASSERT_NO_FATAL_FAILURE(ChooseAnalogSensor(u"pH/ORP", SENSOR_TYPE_PH_ORP));
    ASSERT_TRUE(RunTicking(
        [] {
            const std::optional<float> ph = LineValue(kUnitPh);
            return ph && std::fabs(*ph - 3.627F) < 0.005F;
        },
        3000))
        << "value before:" << Lines();

    Post({EVT_OPEN_SCREEN, SCREEN_CAL_SENSOR, 0, 0});
    RunTicking([] { return false; }, 10);
    ASSERT_EQ(Top(), SCREEN_CAL_SENSOR);
    EXPECT_EQ(ItemText(WID_CAL_UNIT_ROW), u"pH");
    EXPECT_EQ(ItemText(WID_CAL_METHOD_ROW), u"1-Point");
    ASSERT_NO_FATAL_FAILURE(UseManualStability());
    ASSERT_TRUE(Touch(WID_CAL_CAL_KEY));
    RunTicking([] { return false; }, 20);
    ASSERT_EQ(Top(), SCREEN_CAL_PROCEDURE);
    ASSERT_TRUE(Touch(WID_CAL_PROC_NEXT));
    ASSERT_TRUE(
        RunTicking([this] { return ElementText(WID_CAL_PROC_REFERENCE_TEXT) == u"4.01"; }, 300));
    EXPECT_EQ(ElementText(WID_CAL_PROC_MEASURED), u"3.63");
    ASSERT_TRUE(Touch(WID_CAL_PROC_NEXT));
    ASSERT_TRUE(RunTicking([this] { return ItemShown(WID_CAL_PROC_SAVE_CAL); }, 1000));
    EXPECT_FALSE(ItemShown(WID_CAL_PROC_ADJUST));
    EXPECT_EQ(ElementText(12477), u"100.0") << "slope, %";
    EXPECT_EQ(ElementText(12482), u"7.38") << "zero point, pH";
    EXPECT_EQ(ElementText(12484), u"22.7") << "offset, mV";
    ASSERT_TRUE(Touch(WID_CAL_PROC_SAVE_CAL));
    ASSERT_TRUE(RunTicking([this] { return ItemText(WID_CAL_PROC_CANCEL) == u"Done"; }, 3000));
    EXPECT_EQ(ElementText(WID_CAL_PROC_MESSAGE),
              u"Calibration Saved Successfully! Re-install sensor.");
    ASSERT_TRUE(Touch(WID_CAL_PROC_CANCEL));
    RunTicking([] { return false; }, 100);

    EXPECT_NEAR(APP_DATA_GetItem<float>(DD_BLOCK_SENSOR, DD_TYPE_FLOAT, kSlopeInUse, kChannel),
                -59.16F, 0.005F);
    EXPECT_NEAR(APP_DATA_GetItem<float>(DD_BLOCK_SENSOR, DD_TYPE_FLOAT, kOffsetInUse, kChannel),
                22.70F, 0.01F);
    Post({EVT_OPEN_SCREEN, SCREEN_HOME, 0, 0});
    EXPECT_TRUE(RunTicking(
        [] {
            const std::optional<float> ph = LineValue(kUnitPh);
            return ph && std::fabs(*ph - 4.01F) < 0.005F;
        },
        500))
        << "value after:" << Lines();
}

}  // namespace

namespace {

// The amperometric O2 sensor on a full board, air-calibrated by touch: Calibrate Sensor (% air,
// 1-Point), Cal; the sensor polarizes at the calibration voltage for 120 s, then the procedure
// measures by itself and shows the result; Adjust, Done. The calibration takes the sensor in air
// of 50 % relative humidity at 25 degC and 1013 hPa (the calibration settings' defaults) as 100 %
// air: its O2 partial pressure (1013 - 0.5 x 31.67) x 0.2095 = 208.9 hPa, with the water vapour
// pressure 31.67 hPa at 25 degC. Before: -62.00 nA over the sensor's -62 nA in air reads 100 %.
// After: the same -62.00 nA is that humid air, which against air-saturated water
// ((1013 - 31.67) x 0.2095 = 205.6 hPa) is 208.9 / 205.6 = 101.6 % air saturation (by hand).
TEST_F(SensorCatalogueE2e, OxygenAirCalibrationIsUsedAfterwards) {
    constexpr int kPolarizationPasses = 12000 + 1000;  // 120 s and the first reading (10 ms passes)
    ASSERT_NO_FATAL_FAILURE(StartDigital());
    // The factory board (variant 0, set again at every start) cannot present this sensor type and
    // no user setting changes the variant: the board variant is written in memory instead.
    ASSERT_EQ(APP_CHANNEL_SetBoardType(1, kFullVariant), 1);
    ASSERT_NO_FATAL_FAILURE(PlugAndAccept("Vexon8527i"));
    ASSERT_TRUE(RunTicking(
        [] {
            const std::optional<float> air = LineValue(kUnitAirPercent);
            return air && std::fabs(*air - 100.0F) < 0.1F;
        },
        3000))
        << "value before:" << Lines();

    Post({EVT_OPEN_SCREEN, SCREEN_CAL_SENSOR, 0, 0});
    RunTicking([] { return false; }, 10);
    ASSERT_EQ(Top(), SCREEN_CAL_SENSOR);
    EXPECT_EQ(ItemText(WID_CAL_UNIT_ROW), u"% air");
    EXPECT_EQ(ItemText(WID_CAL_METHOD_ROW), u"1-Point");
    ASSERT_NO_FATAL_FAILURE(UseManualStability());
    ASSERT_TRUE(Touch(WID_CAL_CAL_KEY));
    RunTicking([] { return false; }, 20);
    ASSERT_EQ(Top(), SCREEN_CAL_PROCEDURE);
    EXPECT_EQ(ElementText(WID_CAL_PROC_MESSAGE),
              u"Remove sensor from process, put sensor in air or cal gas");
    EXPECT_FALSE(ItemShown(WID_CAL_PROC_NEXT)) << "Next waits for the polarization";
    ASSERT_TRUE(RunTicking([this] { return ElementText(WID_CAL_PROC_POINT_NAME) == u"Point1"; },
                           kPolarizationPasses));
    EXPECT_EQ(ItemText(WID_CAL_PROC_REFERENCE), u"100.0");
    EXPECT_EQ(ElementText(WID_CAL_PROC_MEASURED), u"100.06");
    ASSERT_TRUE(Touch(WID_CAL_PROC_NEXT));
    ASSERT_TRUE(RunTicking([this] { return ItemShown(WID_CAL_PROC_ADJUST); }, 1000));
    EXPECT_TRUE(ItemShown(WID_CAL_PROC_CALIBRATE));
    ASSERT_TRUE(Touch(WID_CAL_PROC_ADJUST));
    ASSERT_TRUE(RunTicking([this] { return ItemText(WID_CAL_PROC_CANCEL) == u"Done"; }, 3000));
    EXPECT_EQ(ElementText(WID_CAL_PROC_MESSAGE),
              u"Calibration Saved Successfully! Re-install sensor.");
    ASSERT_TRUE(Touch(WID_CAL_PROC_CANCEL));
    RunTicking([] { return false; }, 100);
    Post({EVT_OPEN_SCREEN, SCREEN_HOME, 0, 0});
    EXPECT_TRUE(RunTicking(
        [] {
            const std::optional<float> air = LineValue(kUnitAirPercent);
            return air && std::fabs(*air - 101.6F) < 0.1F;
        },
        500))
        << "value after:" << Lines();
}

}  // namespace

namespace {

// One calibration of a digital sensor through the calibration procedure by touch, as the CAL menu
// offers it with its defaults: Calibrate Sensor, Cal, Next (the point measured), Next (the
// result page), Adjust, Done; then the value the same raw values, or new ones typed on the page,
// give with the new calibration. By hand:
// - Ozone, zero point (the 1-Point method of an ozone sensor) in zero-ozone water read as
//   -0.40 nA (the page's current goes to the sensor in 0.2 nA steps): before it, c = (I - Z) / S
//   = (-0.40 - 0.002) / -40 nA per mg/l = 0.010 mg/l; the calibration takes Z = I / P(0) =
//   -0.40 nA and keeps S, so -0.40 nA reads 0.000 and -40.00 nA then (-40 + 0.40) / -40 =
//   0.990 mg/l.
// - CO2 electrode, 1-Point in buffer 7.00 at the page's -18.12 mV, 25 degC (the electrode reads
//   7.25): the slope (-58.3 mV/pH) is kept and the offset becomes -18.1 mV, so the electrode's
//   pH is 7 + (-18.12 + 18.1) / -58.3 = 7.000 and pCO2 = 10^-7.000 x 0.005 / (10^-6.351 x
//   0.03186) = 35.17 hPa (19.77 hPa before).
// - pH/pNa, 1-Point in buffer 7.00 the same way: 7.251 pH before, 7.000 after.
struct ProcedureRow {
    std::string_view model;
    const char* formula;
    std::string_view raw_before;  // the first editor's text before, empty: the page's default
    std::u16string unit;          // the calibration unit the CAL menu offers first
    std::u16string first_message;
    Shown before;
    std::u16string result_label;  // the result page's first row
    std::string_view raw_after;   // typed after the calibration, empty: none
    Shown after;
};

const ProcedureRow kProcedureRows[] = {
    {"SimVexon8277i",
     "ozone zero: Z = -0.40 nA; (-40.00 + 0.40) / -40 = 0.990 mg/l",
     "-0.40",
     u"ppm",
     u"Place sensor in zero ozone concentration.",
     {kUnitO3, 0.010F, 0.0005F},
     u"Slope",
     "-40.00",
     {kUnitO3, 0.990F, 0.0005F}},
    {"Vexon2777i",
     "CO2 electrode in buffer 7.00: 35.17 hPa",
     "",
     u"pH",
     u"Press 'Next' when sensor is in buffer 1.",
     {kUnitHpa, 19.77F, 0.05F},
     u"Slope",
     "",
     {kUnitHpa, 35.17F, 0.05F}},
    {"Vexon6527i",
     "pH/pNa in buffer 7.00: 7.000 pH",
     "",
     u"pH",
     u"Press 'Next' when sensor is in buffer 1.",
     {kUnitPh, 7.251F, 0.005F},
     u"Slope",
     "",
     {kUnitPh, 7.00F, 0.005F}},
};

TEST_F(SensorCatalogueE2e, ProcedureCalibrationsAreUsedAfterwards) {
    ASSERT_NO_FATAL_FAILURE(StartDigital());
    // The factory board (variant 0, set again at every start) cannot present this sensor type and
    // no user setting changes the variant: the board variant is written in memory instead.
    ASSERT_EQ(APP_CHANNEL_SetBoardType(1, kFullVariant), 1);
    const auto type_raw = [](std::string_view text) {
        for (int page = 0; page < SIM_PAGE_MAX; ++page) {
            if (SimEditorCount(page, EDITOR_KIND_EDIT) > 0) {
                ASSERT_TRUE(SimSetEditorText(page, 1, text));
            }
        }
    };
    const auto shows = [](const Shown& value) {
        return [value] {
            const std::optional<float> line = LineValue(value.unit);
            return line && std::fabs(*line - value.value) < value.tolerance;
        };
    };
    for (const ProcedureRow& row : kProcedureRows) {
        SCOPED_TRACE(row.formula);
        ASSERT_NO_FATAL_FAILURE(PlugAndAccept(row.model));
        if (!row.raw_before.empty()) {
            type_raw(row.raw_before);
        }
        ASSERT_TRUE(RunTicking(shows(row.before), 3000)) << "value before:" << Lines();

        Post({EVT_OPEN_SCREEN, SCREEN_CAL_SENSOR, 0, 0});
        RunTicking([] { return false; }, 10);
        ASSERT_EQ(Top(), SCREEN_CAL_SENSOR);
        EXPECT_EQ(ItemText(WID_CAL_UNIT_ROW), row.unit);
        EXPECT_EQ(ItemText(WID_CAL_METHOD_ROW), u"1-Point");
        ASSERT_NO_FATAL_FAILURE(UseManualStability());
        ASSERT_TRUE(Touch(WID_CAL_CAL_KEY));
        RunTicking([] { return false; }, 20);
        ASSERT_EQ(Top(), SCREEN_CAL_PROCEDURE);
        EXPECT_EQ(ElementText(WID_CAL_PROC_MESSAGE), row.first_message);
        ASSERT_TRUE(Touch(WID_CAL_PROC_NEXT));
        ASSERT_TRUE(
            RunTicking([this] { return ElementText(WID_CAL_PROC_POINT_NAME) == u"Point1"; }, 300));
        RunTicking([] { return false; }, 150);  // the point is read once a second
        ASSERT_TRUE(Touch(WID_CAL_PROC_NEXT));
        ASSERT_TRUE(RunTicking([this] { return ItemShown(WID_CAL_PROC_ADJUST); }, 1000))
            << Narrow(ElementText(WID_CAL_PROC_MESSAGE));
        EXPECT_EQ(ElementText(WID_CAL_PROC_POINT_NAME), row.result_label);
        ASSERT_TRUE(Touch(WID_CAL_PROC_ADJUST));
        ASSERT_TRUE(RunTicking([this] { return ItemText(WID_CAL_PROC_CANCEL) == u"Done"; }, 3000));
        EXPECT_EQ(ElementText(WID_CAL_PROC_MESSAGE),
                  u"Calibration Saved Successfully! Re-install sensor.");
        ASSERT_TRUE(Touch(WID_CAL_PROC_CANCEL));
        RunTicking([] { return false; }, 100);
        Post({EVT_OPEN_SCREEN, SCREEN_HOME, 0, 0});
        if (!row.raw_after.empty()) {
            type_raw(row.raw_after);
        }
        EXPECT_TRUE(RunTicking(shows(row.after), 2000)) << "value after:" << Lines();

        Choose(SIM_DISCONNECT_ITEM);
        RunTicking([this] { return Top() == SCREEN_SENSOR_IDENT || Top() == SCREEN_HOME; }, 500);
        if (Top() == SCREEN_SENSOR_IDENT && ItemShown(ITEM_POPUP_BACK)) {
            Touch(ITEM_POPUP_BACK);
        }
        RunTicking([] { return false; }, 300);
    }
}

}  // namespace

namespace {

// The command sensors that calibrate themselves: the CAL menu's 1-Point calibration by touch
// (Cal, Next at the point, Next, Adjust) hands the point to the sensor (sensor job 56), and the
// sensor's answer must confirm it. These simulated sensors report the values the page pushes
// and do not apply a calibration themselves: the value after is the one they reported before
// (CO2 high range 20.00 g/l; the analysers 18.14 %V of their first gas, the two-channel one
// 0 %V of its second). The optical O2 sensor offers 1-Point on another board variant
// (sensor_cal_effect_e2e_test.cpp).
struct SelfCalibratingRow {
    std::string_view model;
    std::uint32_t screen;
    std::u16string first_message;
    std::u16string saved_message;
    std::vector<Shown> after;
};

const SelfCalibratingRow kSelfCalibratingRows[] = {
    {"Vexon2277i",
     SCREEN_CAL_PROCEDURE,
     u"Press 'Next' when sensor is in Gas (CO2)",
     u"Calibration Saved Successfully! Re-install sensor.",
     {{kUnitGramsPerLitre, 20.0F, 0.005F}}},
    {"1CH_TDL",
     SCREEN_TDL_CAL,
     u"Press \"Next\" when Sensor is in Gas",
     u"Adjustment Saved Successfully! Re-install Sensor.",
     {{kUnitGas1, 18.14F, 0.005F}}},
    {"2CH_TDL",
     SCREEN_TDL_CAL,
     u"Press \"Next\" when Sensor is in Gas",
     u"Adjustment Saved Successfully! Re-install Sensor.",
     {{kUnitGas1, 18.14F, 0.005F}, {kUnitGas2, 0.0F, 0.005F}}},
};

TEST_F(SensorCatalogueE2e, SelfCalibratingSensorsConfirmTheirCalibration) {
    ASSERT_NO_FATAL_FAILURE(StartDigital());
    // The factory board (variant 0, set again at every start) cannot present this sensor type and
    // no user setting changes the variant: the board variant is written in memory instead.
    ASSERT_EQ(APP_CHANNEL_SetBoardType(1, kFullVariant), 1);
    for (const SelfCalibratingRow& row : kSelfCalibratingRows) {
        SCOPED_TRACE(std::string(row.model));
        ASSERT_NO_FATAL_FAILURE(AttachSensor(row.model, 200));

        Post({EVT_OPEN_SCREEN, SCREEN_CAL_SENSOR, 0, 0});
        RunTicking([] { return false; }, 10);
        ASSERT_EQ(Top(), SCREEN_CAL_SENSOR);
        EXPECT_EQ(ItemText(WID_CAL_METHOD_ROW), u"1-Point");
        ASSERT_NO_FATAL_FAILURE(UseManualStability());
        ASSERT_TRUE(Touch(WID_CAL_CAL_KEY));
        RunTicking([] { return false; }, 20);
        ASSERT_EQ(Top(), row.screen);
        EXPECT_EQ(ElementText(WID_CAL_PROC_MESSAGE), row.first_message);
        ASSERT_TRUE(Touch(WID_CAL_PROC_NEXT));
        RunTicking([] { return false; }, 300);
        ASSERT_TRUE(Touch(WID_CAL_PROC_NEXT));
        ASSERT_TRUE(RunTicking([this] { return ItemShown(WID_CAL_PROC_ADJUST); }, 1000))
            << Narrow(ElementText(WID_CAL_PROC_MESSAGE));
        ASSERT_TRUE(Touch(WID_CAL_PROC_ADJUST));
        ASSERT_TRUE(RunTicking([this] { return ItemText(WID_CAL_PROC_CANCEL) == u"Done"; }, 3000));
        EXPECT_EQ(ElementText(WID_CAL_PROC_MESSAGE), row.saved_message);
        ASSERT_TRUE(Touch(WID_CAL_PROC_CANCEL));
        RunTicking([] { return false; }, 100);
        Post({EVT_OPEN_SCREEN, SCREEN_HOME, 0, 0});
        for (const Shown& value : row.after) {
            EXPECT_TRUE(RunTicking(
                [value] {
                    const std::optional<float> line = LineValue(value.unit);
                    return line && std::fabs(*line - value.value) < value.tolerance;
                },
                1000))
                << "value after:" << Lines();
        }

        Choose(SIM_DISCONNECT_ITEM);
        RunTicking([this] { return Top() == SCREEN_SENSOR_IDENT || Top() == SCREEN_HOME; }, 500);
        if (Top() == SCREEN_SENSOR_IDENT && ItemShown(ITEM_POPUP_BACK)) {
            Touch(ITEM_POPUP_BACK);
        }
        RunTicking([] { return false; }, 300);
    }
}

}  // namespace

namespace {

// The digital pH sensor Vexon1927i calibrated at one point in the wizard by touch: Calibrate
// Sensor (pH, 1-Point), Cal, Next in buffer 1; the buffer table recognises 7.00 at the page's
// -18.12 mV, 25 degC; Next, Adjust (the new calibration in use), Done. Before: 7.25 pH with the
// sensor's calibration (offset -3.50 mV, slope -58.26 mV/pH, 98.5 %). A one-point calibration
// keeps the slope and takes the offset E0 = E - slope x (pH - 7) = -18.1 mV at pH 7.00; after
// it the same potential reads 7 + (-18.12 - E0) / -58.26 = 7.00 pH (by hand).
TEST_F(SensorCatalogueE2e, DigitalPhOnePointCalibrationIsUsedAfterwards) {
    constexpr std::uint16_t kSlopeInUse = 57;   // sensor float, mV/pH
    constexpr std::uint16_t kOffsetInUse = 55;  // sensor float, mV
    const auto sensor_float = [](std::uint16_t n) {
        return APP_DATA_GetItem<float>(DD_BLOCK_SENSOR, DD_TYPE_FLOAT, n, kChannel);
    };
    ASSERT_NO_FATAL_FAILURE(StartDigital());
    ASSERT_NO_FATAL_FAILURE(PlugAndAccept("Vexon1927i"));
    ASSERT_TRUE(RunTicking(
        [] {
            const std::optional<float> ph = LineValue(kUnitPh);
            return ph && std::fabs(*ph - 7.25F) < 0.005F;
        },
        3000))
        << "value before:" << Lines();
    const float slope = sensor_float(kSlopeInUse);
    EXPECT_NEAR(slope, -58.26F, 0.01F);

    Post({EVT_OPEN_SCREEN, SCREEN_CAL_SENSOR, 0, 0});
    RunTicking([] { return false; }, 10);
    ASSERT_EQ(Top(), SCREEN_CAL_SENSOR);
    EXPECT_EQ(ItemText(WID_CAL_UNIT_ROW), u"pH");
    EXPECT_EQ(ItemText(WID_CAL_METHOD_ROW), u"1-Point");
    ASSERT_NO_FATAL_FAILURE(UseManualStability());
    ASSERT_TRUE(Touch(WID_CAL_CAL_KEY));
    RunTicking([] { return false; }, 20);
    ASSERT_EQ(Top(), SCREEN_CAL_WIZARD);
    EXPECT_EQ(ElementText(WID_WIZ_MESSAGE), u"Press 'Next' when sensor is in buffer 1.");
    ASSERT_TRUE(Touch(WID_CAL_WIZARD_NEXT));
    ASSERT_TRUE(
        RunTicking([this] { return ElementText(WID_CAL_WIZARD_REFERENCE) == u"7.00"; }, 500));
    EXPECT_EQ(ElementText(WID_WIZ_E76), u"Point1");
    ASSERT_TRUE(Touch(WID_CAL_WIZARD_NEXT));
    ASSERT_TRUE(RunTicking([this] { return ItemShown(WID_CAL_WIZARD_ADJUST); }, 500));
    EXPECT_TRUE(ItemShown(WID_CAL_WIZARD_CALIBRATE));
    EXPECT_EQ(ElementText(12477), u"98.5") << "slope, %";
    EXPECT_EQ(ElementText(12484), u"-18.1") << "offset, mV";
    ASSERT_TRUE(Touch(WID_CAL_WIZARD_ADJUST));
    ASSERT_TRUE(RunTicking([this] { return ItemText(WID_CAL_WIZARD_CANCEL) == u"Done"; }, 3000));
    EXPECT_EQ(ElementText(WID_WIZ_MESSAGE), u"Calibration Saved Successfully! Re-install sensor.");
    ASSERT_TRUE(Touch(WID_CAL_WIZARD_CANCEL));
    RunTicking([] { return false; }, 100);

    EXPECT_NEAR(sensor_float(kSlopeInUse), slope, 0.02F) << "the slope is kept";
    EXPECT_NEAR(sensor_float(kOffsetInUse), -18.1F, 0.05F);
    Post({EVT_OPEN_SCREEN, SCREEN_HOME, 0, 0});
    EXPECT_TRUE(RunTicking(
        [] {
            const std::optional<float> ph = LineValue(kUnitPh);
            return ph && std::fabs(*ph - 7.00F) < 0.005F;
        },
        500))
        << "value after:" << Lines();
}

// The extended pH/ORP sensor (layout B, live values on pages 64-65) through a 1-point pH
// calibration by touch, and its own pH after it. The sensor sits at 7.25 pH (-18.07 mV, 25 degC) by
// its own calibration, E = E0 + S x (pH - 7) with S = 98.5 % of -59.16 mV/pH, so E0 = -18.07
// + 58.27 x 0.25 = -3.5 mV. Setting the calibration up writes the selection into page 64 of the
// sensor, the page whose other rows carry the live values; those must keep coming while the wizard
// measures. In buffer 7.00, "Adjust" makes the measured potential the zero point, E0 = E(7.00) =
// -18.1 mV, and the sensor must confirm the save (it clears its "writing" bit once it has the
// pages).
TEST_F(SensorCatalogueE2e, ExtendedPhOnePointCalibrationKeepsLiveValuesAndIsSaved) {
    constexpr std::uint16_t kLiveMv = 31;       // sensor float, mV
    constexpr std::uint16_t kLiveTemp = 10;     // sensor float, degC
    constexpr std::uint16_t kOffsetInUse = 55;  // sensor float, mV
    const auto sensor_float = [](std::uint16_t n) {
        return APP_DATA_GetItem<float>(DD_BLOCK_SENSOR, DD_TYPE_FLOAT, n, kChannel);
    };
    ASSERT_NO_FATAL_FAILURE(StartDigital());
    ASSERT_NO_FATAL_FAILURE(PlugAndAccept("zOVOVIDI97"));
    ASSERT_TRUE(RunTicking(
        [] {
            const std::optional<float> ph = LineValue(kUnitPh);
            return ph && std::fabs(*ph - 7.25F) < 0.005F;
        },
        3000))
        << "value before:" << Lines();
    EXPECT_NEAR(sensor_float(kLiveMv), -18.07F, 0.05F);
    EXPECT_NEAR(sensor_float(kLiveTemp), 25.0F, 0.05F);
    EXPECT_GT(std::fabs(sensor_float(kOffsetInUse) - -18.1F), 1.0F)
        << "the zero point before is the sensor's own";

    Post({EVT_OPEN_SCREEN, SCREEN_CAL_SENSOR, 0, 0});
    RunTicking([] { return false; }, 10);
    ASSERT_EQ(Top(), SCREEN_CAL_SENSOR);
    EXPECT_EQ(ItemText(WID_CAL_UNIT_ROW), u"pH");
    EXPECT_EQ(ItemText(WID_CAL_METHOD_ROW), u"1-Point");
    ASSERT_NO_FATAL_FAILURE(UseManualStability());
    ASSERT_TRUE(Touch(WID_CAL_CAL_KEY));
    RunTicking([] { return false; }, 20);
    ASSERT_EQ(Top(), SCREEN_CAL_WIZARD);
    ASSERT_TRUE(Touch(WID_CAL_WIZARD_NEXT));
    // Several sensor ticks with the wizard measuring: the live rows of page 64 must stay.
    RunTicking([] { return false; }, 4 * kPassesPerTick);
    EXPECT_NEAR(sensor_float(kLiveMv), -18.07F, 0.05F) << "live potential during the calibration";
    EXPECT_NEAR(sensor_float(kLiveTemp), 25.0F, 0.05F) << "live temperature during it";
    ASSERT_TRUE(
        RunTicking([this] { return ElementText(WID_CAL_WIZARD_REFERENCE) == u"7.00"; }, 500));
    ASSERT_TRUE(Touch(WID_CAL_WIZARD_NEXT));
    // A layout-B sensor shows the computed point on a page of its own before the save page.
    RunTicking([] { return false; }, 2 * kPassesPerTick);
    if (!ItemShown(WID_CAL_WIZARD_ADJUST)) {
        ASSERT_TRUE(Touch(WID_CAL_WIZARD_NEXT));
    }
    ASSERT_TRUE(RunTicking([this] { return ItemShown(WID_CAL_WIZARD_ADJUST); }, 500));
    EXPECT_TRUE(ItemShown(WID_CAL_WIZARD_CALIBRATE));
    ASSERT_TRUE(Touch(WID_CAL_WIZARD_ADJUST));
    ASSERT_TRUE(RunTicking([this] { return ItemText(WID_CAL_WIZARD_CANCEL) == u"Done"; }, 3000))
        << ::testing::PrintToString(ElementText(WID_WIZ_MESSAGE));
    EXPECT_EQ(ElementText(WID_WIZ_MESSAGE).find(u"Failed"), std::u16string::npos)
        << ::testing::PrintToString(ElementText(WID_WIZ_MESSAGE));
    ASSERT_TRUE(Touch(WID_CAL_WIZARD_CANCEL));
    RunTicking([] { return false; }, 100);

    EXPECT_NEAR(sensor_float(kLiveMv), -18.07F, 0.05F) << "live potential after the calibration";
    EXPECT_NEAR(sensor_float(kOffsetInUse), -18.1F, 0.05F) << "the zero point after Adjust";
    // The sensor applies the calibration written into it: its line through (7.00, -18.1 mV) and
    // the generated point (5.00, -18.1 + 2 x 58.3 = 98.5 mV) puts the same -18.07 mV at
    // 7 + (-18.07 + 18.1) / -58.3 = 7.00 pH (by hand), which the home screen shows once the
    // averaging of the sensor's readings has taken in the new ones.
    Post({EVT_OPEN_SCREEN, SCREEN_HOME, 0, 0});
    EXPECT_TRUE(RunTicking(
        [] {
            const std::optional<float> ph = LineValue(kUnitPh);
            return ph && std::fabs(*ph - 7.00F) < 0.005F;
        },
        2000))
        << "value after:" << Lines();
}

}  // namespace

namespace {

// The analog pH input's Pt1000 (1100 ohm, 25.69 degC as the test above shows it) calibrated by
// touch as a temperature offset: Calibrate Sensor (Unit degC, Method 1-Point, Adjust Offset), Cal,
// Next, the reference 25.00 degC typed, Next, SaveCal, Done. The offset is taken on the element's
// resistance: offset = Rn(25.00) - R = 1097.3336 - 1100 = -2.6664 ohm with the nominal curve
// Rn(t) = (1 + 0.0039078 t - 5.7804e-7 t^2) x 1000, gain 1. The channel reads the element as
// u = R x gain + offset - 1000 and t = ((7.8947e-10 u + 9.6795e-6) u + 0.2558993) u: before
// u = 100.0 gives 25.69 degC; after u = 97.3336 gives 25.00 degC, the measured 25.69 plus the
// offset of -0.69 degC (by hand), once the ten-second average has taken in the new readings.
TEST_F(SensorCatalogueE2e, AnalogTemperatureOffsetCalibrationIsUsedAfterwards) {
    ASSERT_NO_FATAL_FAILURE(StartAnalogPageConnected());
    ASSERT_NO_FATAL_FAILURE(ChooseAnalogSensor(u"pH/ORP", SENSOR_TYPE_PH_ORP));
    ASSERT_TRUE(RunTicking(
        [] {
            const std::optional<float> celsius = LineValue(kUnitCelsius);
            return celsius && std::fabs(*celsius - 25.69F) < 0.005F;
        },
        3000))
        << "value before:" << Lines();

    Post({EVT_OPEN_SCREEN, SCREEN_CAL_SENSOR, 0, 0});
    RunTicking([] { return false; }, 10);
    ASSERT_EQ(Top(), SCREEN_CAL_SENSOR);
    ASSERT_TRUE(Touch(WID_CAL_UNIT_ROW));
    ASSERT_TRUE(E2eSystem::Choose(u"\u00B0C"));
    RunTicking([] { return false; }, 10);
    EXPECT_EQ(ItemText(WID_CAL_METHOD_ROW), u"1-Point");
    EXPECT_EQ(ElementText(WID_CAL_TEMP_ELEMENT), u"Pt1000");
    ASSERT_TRUE(Touch(WID_CAL_ADJUST_ROW));
    ASSERT_TRUE(E2eSystem::Choose(u"Offset"));
    RunTicking([] { return false; }, 10);
    EXPECT_EQ(ItemText(WID_CAL_ADJUST_ROW), u"Offset");
    ASSERT_NO_FATAL_FAILURE(UseManualStability());
    ASSERT_TRUE(Touch(WID_CAL_CAL_KEY));
    RunTicking([] { return false; }, 20);
    ASSERT_EQ(Top(), SCREEN_CAL_PROCEDURE);
    ASSERT_TRUE(Touch(WID_CAL_PROC_NEXT));
    ASSERT_TRUE(RunTicking([this] { return ElementText(WID_CAL_PROC_MEASURED) == u"25.69"; }, 300));
    ASSERT_TRUE(Touch(WID_CAL_PROC_REFERENCE));
    ASSERT_EQ(Top(), SCREEN_KEYBOARD);
    GUI_CopyText16(CalPointKeyboardRequest.value, CalPointKeyboardRequest.max_length + 1U,
                   u"25.00");
    Post({EVT_RETURN_RESULT, CalPointKeyboardRequest.item, 0, 0});
    RunTicking([] { return false; }, 30);
    ASSERT_EQ(Top(), SCREEN_CAL_PROCEDURE);
    EXPECT_EQ(ItemText(WID_CAL_PROC_REFERENCE), u"25.00");
    ASSERT_TRUE(Touch(WID_CAL_PROC_NEXT));
    ASSERT_TRUE(RunTicking([this] { return ItemShown(WID_CAL_PROC_SAVE_CAL); }, 1000));
    EXPECT_EQ(ElementText(12477), u"1.0000") << "gain";
    EXPECT_EQ(ElementText(12480), u"-2.6664") << "offset, ohm";
    ASSERT_TRUE(Touch(WID_CAL_PROC_SAVE_CAL));
    ASSERT_TRUE(RunTicking([this] { return ItemText(WID_CAL_PROC_CANCEL) == u"Done"; }, 3000));
    EXPECT_EQ(ElementText(WID_CAL_PROC_MESSAGE),
              u"Calibration Saved Successfully! Re-install sensor.");
    ASSERT_TRUE(Touch(WID_CAL_PROC_CANCEL));
    RunTicking([] { return false; }, 100);
    Post({EVT_OPEN_SCREEN, SCREEN_HOME, 0, 0});
    EXPECT_TRUE(RunTicking(
        [] {
            const std::optional<float> celsius = LineValue(kUnitCelsius);
            return celsius && std::fabs(*celsius - 25.00F) < 0.005F;
        },
        2000))
        << "value after:" << Lines();
}

}  // namespace
