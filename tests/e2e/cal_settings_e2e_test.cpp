// The calibration settings popup of Calibrate Sensor by touch, on the analog channel kinds the
// window's analog page offers: each row's list or keyboard, the value the row shows and keeps for
// the calibration that follows; and a calibration started after the popup measuring with what
// was set there.
//
// Threads: the test's thread; the library's worker behind the board (sondrix_e2e_board.h).
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <functional>
#include <ostream>
#include <string>

#include "app_channel.h"
#include "app_settings_channel.h"
#include "app_temp.h"
#include "cal_state.h"
#include "gui_widget.h"
#include "sensor_catalogue_e2e.h"
#include "ui_codes.h"
#include "ui_screen_cal_procedure.h"
#include "ui_screen_cal_sensor.h"
#include "ui_screen_cal_settings.h"
#include "ui_screen_temp_source.h"

namespace {

using e2e::kChannel;

// Analog sensor types of the analog page.
constexpr std::uint8_t kTypePh = 0;
constexpr std::uint8_t kTypeO2Hi = 1;
constexpr std::uint8_t kTypeO2Low = 2;
constexpr std::uint8_t kTypeCond4e = 8;

constexpr std::uint32_t kRow1 = WID_CALSET_ITEM0;
constexpr std::uint32_t kRow2 = WID_CALSET_ITEM0 + 1;
constexpr std::uint32_t kRow3 = WID_CALSET_ITEM0 + 2;

class CalSettingsE2e : public e2e::SensorCatalogueE2e {
  protected:
    // The firmware with channel 0 analog of type, measuring the analog page's start values. The
    // pH and conductivity types are chosen on Channel Setup by touch.
    void StartAnalog(std::uint8_t type) {
        if (type == kTypePh || type == kTypeCond4e) {
            ASSERT_NO_FATAL_FAILURE(
                StartAnalogByTouch(type == kTypePh ? u"pH/ORP" : u"Cond4e", type));
            return;
        }
        ASSERT_NO_FATAL_FAILURE(Start());
        ASSERT_EQ(APP_CHANNEL_SetMode(kChannel, 0), 1);
        // The factory board's Channel Setup (variant 0) lists the pH and conductivity analog
        // types only; the oxygen rows cannot be chosen there, so the type is applied as Channel
        // Setup applies a choice.
        ASSERT_EQ(APP_CHANNEL_SetSensorType(kChannel, type, 1, 0), 1);
        SimAddPlannedPages(SimPlanFirmwarePages(), sheet_);
        pages_.Make(sheet_);
        pages_.SelectAll();
        RunTicking([] { return false; }, 1500);
    }
    // Calibrate Sensor, unit and method chosen on their rows where they differ (empty: the one
    // shown).
    void OpenCalSensor(const std::u16string& method = {}, const std::u16string& unit = {}) {
        Post({EVT_OPEN_SCREEN, SCREEN_CAL_SENSOR, 0, 0});
        RunTicking([] { return false; }, 10);
        ASSERT_EQ(Top(), SCREEN_CAL_SENSOR);
        if (!unit.empty() && ItemText(WID_CAL_UNIT_ROW) != unit) {
            ASSERT_TRUE(Touch(WID_CAL_UNIT_ROW));
            ASSERT_TRUE(e2e::E2eSystem::Choose(unit));
            ASSERT_EQ(ItemText(WID_CAL_UNIT_ROW), unit);
        }
        if (!method.empty() && ItemText(WID_CAL_METHOD_ROW) != method) {
            ASSERT_TRUE(Touch(WID_CAL_METHOD_ROW));
            ASSERT_TRUE(e2e::E2eSystem::Choose(method));
            ASSERT_EQ(ItemText(WID_CAL_METHOD_ROW), method);
        }
    }
    void OpenSettings() {
        ASSERT_TRUE(Touch(WID_CAL_OPTIONS_ROW));
        ASSERT_EQ(Top(), SCREEN_CAL_SETTINGS);
    }
    // The popup's accept key: Calibrate Sensor on top again.
    void Accept() {
        ASSERT_TRUE(Touch(WID_CALSET_ACCEPT));
        RunTicking([] { return false; }, 10);
        ASSERT_EQ(Top(), SCREEN_CAL_SENSOR);
    }
    // The label shown beside row item (rows 1-4 pair with labels 12476-12479); empty when the
    // row or its label is not shown.
    std::u16string LabelOf(std::uint32_t item) const {
        const std::uint32_t label = WID_CALSET_LABEL0 + (item - WID_CALSET_ITEM0);
        return ItemShown(item) && ElementShown(label) ? ElementText(label) : std::u16string();
    }
};

// One row of the popup: where it is, what the user does on it and what the calibration keeps.
struct SettingsRow {
    const char* what;
    std::uint8_t type;
    const char16_t* unit;    // empty: the screen's first unit
    const char16_t* method;  // empty: the screen's first method
    std::uint32_t item;
    const char16_t* label;
    const char16_t* chosen;  // a list entry, or nullptr for a typed number
    const char16_t* typed;
    const char16_t* shown;  // the row's text afterwards
    std::function<bool()> kept;
};

// Test names and failures show the row, not its bytes.
void PrintTo(const SettingsRow& row, std::ostream* out) {
    *out << row.what;
}

const SettingsRow kRows[] = {
    {"PhStability", kTypePh, u"", u"", kRow2, u"Stability", u"Strict", nullptr, u"Strict",
     [] { return CalSetupRecord.stability == 3; }},
    {"O2CalPressure", kTypeO2Hi, u"", u"Process", kRow1, u"Cal Pressure", nullptr, u"950", u"950.0",
     [] { return std::fabs(CalSetupRecord.calPressure - 950.0F) < 0.01F; }},
    {"O2ProcessPressure", kTypeO2Hi, u"", u"Process", kRow2, u"ProcPress", nullptr, u"1200.5",
     u"1200.5", [] { return std::fabs(CalSetupRecord.procPressure - 1200.5F) < 0.01F; }},
    {"O2PressureChoice", kTypeO2Hi, u"", u"Process", kRow3, u"ProcCalPress", u"ProcPress", nullptr,
     u"ProcPress", [] { return CalSetupRecord.pressureChoice == 1; }},
    {"O2Humidity", kTypeO2Hi, u"", u"", kRow2, u"Rel.Humidity", nullptr, u"50", u"50",
     [] { return std::fabs(CalSetupRecord.relHumidity - 0.5F) < 1e-6F; }},
    {"O2Stability", kTypeO2Hi, u"", u"", kRow3, u"Stability", u"Auto", nullptr, u"Auto",
     [] { return CalSetupRecord.stability == 1; }},
    {"O2Salinity", kTypeO2Low, u"mg/L", u"", kRow2, u"Salinity", nullptr, u"12.345", u"12.35",
     [] { return std::fabs(CalSetupRecord.salinity - 12.35F) < 1e-4F; }},
};

class CalSettingsRowE2e : public CalSettingsE2e,
                          public ::testing::WithParamInterface<SettingsRow> {};

TEST_P(CalSettingsRowE2e, RowIsKeptForTheCalibration) {
    const SettingsRow& row = GetParam();
    ASSERT_NO_FATAL_FAILURE(StartAnalog(row.type));
    ASSERT_NO_FATAL_FAILURE(OpenCalSensor(row.method, row.unit));
    ASSERT_NO_FATAL_FAILURE(OpenSettings());
    ASSERT_EQ(LabelOf(row.item), row.label);
    ASSERT_TRUE(Touch(row.item));
    if (row.chosen != nullptr) {
        ASSERT_TRUE(e2e::E2eSystem::Choose(row.chosen));
    } else {
        ASSERT_EQ(Top(), SCREEN_KEYBOARD);
        ASSERT_TRUE(TypeNumber(row.typed));
    }
    RunTicking([] { return false; }, 10);
    ASSERT_EQ(Top(), SCREEN_CAL_SETTINGS);
    EXPECT_EQ(ItemText(row.item), row.shown);
    ASSERT_NO_FATAL_FAILURE(Accept());
    EXPECT_TRUE(row.kept()) << "not kept for the calibration";
}

INSTANTIATE_TEST_SUITE_P(Rows, CalSettingsRowE2e, ::testing::ValuesIn(kRows),
                         [](const auto& row_info) { return std::string(row_info.param.what); });

// Conductivity: "Linear 25 °C" shows the Coef. row, whose typed coefficient is kept; "Standard"
// hides the row again.
TEST_F(CalSettingsE2e, ConductivityCoefficientFollowsTheCompensation) {
    ASSERT_NO_FATAL_FAILURE(StartAnalog(kTypeCond4e));
    ASSERT_NO_FATAL_FAILURE(OpenCalSensor());
    ASSERT_NO_FATAL_FAILURE(OpenSettings());
    ASSERT_EQ(LabelOf(kRow1), u"Compen.");
    EXPECT_FALSE(ItemShown(kRow2));
    ASSERT_TRUE(Touch(kRow1));
    ASSERT_TRUE(e2e::E2eSystem::Choose(u"Linear 25 °C"));
    RunTicking([] { return false; }, 10);
    ASSERT_TRUE(Touchable(kRow2));
    EXPECT_EQ(LabelOf(kRow2), u"Coef.");
    ASSERT_TRUE(Touch(kRow2));
    ASSERT_TRUE(TypeNumber(u"1.5"));
    RunTicking([] { return false; }, 10);
    EXPECT_EQ(ItemText(kRow2), u"1.50");
    EXPECT_EQ(CalSetupRecord.compMode, 4);
    EXPECT_FLOAT_EQ(CalSetupRecord.compCoefficient, 1.5F);

    ASSERT_TRUE(Touch(kRow1));
    ASSERT_TRUE(e2e::E2eSystem::Choose(u"Standard"));
    RunTicking([] { return false; }, 10);
    EXPECT_FALSE(ItemShown(kRow2));
    EXPECT_EQ(CalSetupRecord.compMode, 1);
    ASSERT_NO_FATAL_FAILURE(Accept());
}

// An analog pH channel whose temperature is entered by hand (Temperature Source "Fixed", 25 °C):
// in the popup the stability becomes "Low" and the fixed temperature 40 °C; the calibration that
// follows checks the stability on its measuring page and reads the buffer at 40 °C: the page's
// 200.00 mV electrode reads 7 - 200 / (59.16 x 313.15 / 298.15) = 3.78 pH there (3.62 at 25 °C).
TEST_F(CalSettingsE2e, StabilityAndFixedTemperatureAreUsedByTheNextCalibration) {
    ASSERT_NO_FATAL_FAILURE(StartAnalog(kTypePh));
    Post({EVT_OPEN_SCREEN, SCREEN_TEMP_SOURCE, 0, 0});
    RunTicking([] { return false; }, 10);
    ASSERT_EQ(Top(), SCREEN_TEMP_SOURCE);
    ASSERT_TRUE(Touch(WID_TEMP_SOURCE));
    ASSERT_TRUE(e2e::E2eSystem::Choose(u"Fixed"));
    ASSERT_TRUE(Touch(WID_TEMP_FIXED));
    ASSERT_TRUE(TypeNumber(u"25"));
    ASSERT_TRUE(Touch(WID_BACK_KEY));
    ASSERT_TRUE(Touch(ITEM_YES));
    RunTicking([] { return false; }, 100);
    ASSERT_EQ(APP_SETTINGS_GetTempSources()->source[kChannel], TEMP_SOURCE_FIXED);

    ASSERT_NO_FATAL_FAILURE(OpenCalSensor());
    EXPECT_EQ(ItemText(WID_CAL_UNIT_ROW), u"pH");
    ASSERT_NO_FATAL_FAILURE(OpenSettings());
    ASSERT_EQ(LabelOf(kRow3), u"Fixed");
    EXPECT_EQ(ItemText(kRow3), u"25.000");
    ASSERT_TRUE(Touch(kRow2));
    ASSERT_TRUE(e2e::E2eSystem::Choose(u"Low"));
    ASSERT_TRUE(Touch(kRow3));
    ASSERT_TRUE(TypeNumber(u"40"));
    RunTicking([] { return false; }, 10);
    EXPECT_EQ(ItemText(kRow3), u"40.000");
    ASSERT_NO_FATAL_FAILURE(Accept());
    ASSERT_TRUE(Touch(WID_CAL_CAL_KEY));
    RunTicking([] { return false; }, 20);
    ASSERT_EQ(Top(), SCREEN_CAL_PROCEDURE);
    ASSERT_TRUE(Touch(WID_CAL_PROC_NEXT));
    ASSERT_TRUE(
        RunTicking([this] { return ElementText(WID_CAL_PROC_POINT_NAME) == u"Point1"; }, 300));
    RunTicking([] { return false; }, 300);
    EXPECT_TRUE(ElementShown(WID_CAL_PROC_STABILITY)) << "the stability is not checked";
    EXPECT_EQ(ElementText(WID_CAL_PROC_MEASURED), u"3.78");
}

}  // namespace
