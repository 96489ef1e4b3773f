// The parameter setting value rows on numbers and on the channel's edit copy: rounding by print
// and parse, pressures in mbar with one shared unit for the 4 mA / 20 mA pair, humidity in
// per cent, what an optical O2 channel stores, and the ranges a row sets before its edit.
#include "ui_param_values.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <string>
#include <utility>

#include "fmt_number.h"
#include "sensor_type.h"
#include "ui_edit_copy.h"
#include "ui_keyboard_requests.h"

namespace {

constexpr std::uint8_t kChannel = 0;
constexpr std::uint8_t kAmperometric = 1;
// The optical O2 type comes from sensor_type.h rather than a literal, unlike the other types here.
constexpr std::uint8_t kOptical = SENSOR_TYPE_O2_OPT;
constexpr std::uint8_t kO2InGas = 15;
constexpr std::uint8_t kCo2 = 16;
constexpr std::uint8_t kCo2Hi = 17;
// pH is sensor type 0; this is a type number, distinct from kChannel, which is also 0.
constexpr std::uint8_t kPh = 0;

// Each test starts with a zeroed channel 0 edit copy and reset keyboard requests, so stored fields
// and prepared ranges come only from that test.
class ParamValues : public ::testing::Test {
  protected:
    void SetUp() override {
        UiEditCopies.sensor[kChannel] = SensorParamsCopy{};
        UI_KeyboardRequests_Reset();
    }
    static SensorParamsCopy& Copy() { return UiEditCopies.sensor[kChannel]; }
    // Stores text on channel 0 under the given type and value code. The tests read a result of 1
    // as stored and 0 as refused.
    static std::uint8_t Store(std::uint8_t type, std::uint8_t code, const std::u16string& text,
                              std::uint8_t prefix = UNIT_PREFIX_NONE) {
        return UI_ParamValue_Store(kChannel, type, code, text.c_str(), prefix);
    }
};

// Rounding prints the value with the given decimals and parses the print back, so the result is
// the float of the printed text. 0.125 is exact in binary and prints as 0.12, and 2.5 with no
// decimals gives 2. -0.001 gives +0, not -0.
TEST_F(ParamValues, RoundsByPrintAndParseWithoutNegativeZero) {
    struct Case {
        double value;
        std::uint8_t decimals;
        float expected;
    } const cases[] = {
        {123.456, 2, 123.46F}, {0.125, 2, 0.12F},  // ties to even
        {-0.001, 2, 0.0F},     {2.5, 0, 2.0F},    {0.2554, 3, 0.255F},
    };
    for (const Case& c : cases) {
        const float rounded = UI_ParamValue_Round(c.value, c.decimals);
        EXPECT_EQ(rounded, c.expected) << c.value;
        // The sign bit is checked because a printed "-0.00" must not be stored as negative zero.
        EXPECT_FALSE(std::signbit(rounded)) << c.value;
    }
}

// Only a text that is a number through its last character parses. On failure the output keeps its
// earlier value, here 7.0, and "-0" parses to +0.
TEST_F(ParamValues, ParsesOnlyWholeNumberTexts) {
    double value = 7.0;
    EXPECT_TRUE(UI_ParamValue_Parse(u"-675", &value));
    EXPECT_EQ(value, -675.0);
    EXPECT_TRUE(UI_ParamValue_Parse(u"-0", &value));
    EXPECT_FALSE(std::signbit(value));
    for (const char16_t* bad : {u"", u"1.2.3", u"abc", u"12x"}) {
        value = 7.0;
        // The size is streamed because a u16string cannot be printed directly.
        EXPECT_FALSE(UI_ParamValue_Parse(bad, &value)) << std::u16string(bad).size();
        EXPECT_EQ(value, 7.0);
    }
}

// Shown converts the stored mbar back to the stored unit: 6894.6 ÷ 68.946 gives 100.0 after
// rounding to one decimal, with unit 4.
TEST_F(ParamValues, PressureInPsiStoresMbarWithUnitAndShowsItBack) {
    ASSERT_EQ(Store(kAmperometric, PARAM_VALUE_O2_CAL_PRESSURE, u"100", UNIT_PREFIX_PSI), 1);
    EXPECT_EQ(Copy().o2.cal_pressure, 6894.60009765625F);
    EXPECT_EQ(Copy().o2.cal_pressure_unit, 4);
    double shown = 0.0;
    std::uint8_t unit = 0;
    ASSERT_TRUE(
        UI_ParamValue_Shown(kChannel, kAmperometric, PARAM_VALUE_O2_CAL_PRESSURE, &shown, &unit));
    EXPECT_EQ(unit, 4);
    EXPECT_EQ(UI_ParamValue_Round(shown, 1), 100.0F);
}

// The 20 mA entry in kPa stores 2000 mbar and sets the unit field p271 to 2. It also moves p269,
// the 4 mA unit, so 10 mbar now reads as 1.0 kPa.
TEST_F(ParamValues, FourAndTwentyMilliampPressuresShareOneUnit) {
    ASSERT_EQ(Store(kAmperometric, PARAM_VALUE_PRESSURE_4MA, u"10", UNIT_PREFIX_MBAR), 1);
    ASSERT_EQ(Store(kAmperometric, PARAM_VALUE_PRESSURE_20MA, u"200", UNIT_PREFIX_KPA), 1);
    EXPECT_EQ(Copy().o2.input_high, 2000.0F);
    EXPECT_EQ(Copy().o2.p271, 2);
    EXPECT_EQ(Copy().o2.p269, 2);  // the 4 mA value now shows in kPa too
    double shown = 0.0;
    ASSERT_TRUE(
        UI_ParamValue_Shown(kChannel, kAmperometric, PARAM_VALUE_PRESSURE_4MA, &shown, nullptr));
    EXPECT_DOUBLE_EQ(shown, 1.0);
}

// An amperometric channel stores 5.5 % as 0.055. An optical channel first rounds to whole per
// cent, so 5.5 % becomes 6 % and is stored as 0.06.
TEST_F(ParamValues, HumidityIsStoredAsFractionWholePercentOnOptical) {
    ASSERT_EQ(Store(kAmperometric, PARAM_VALUE_O2_HUMIDITY, u"5.5"), 1);
    EXPECT_EQ(Copy().o2.humidity, 0.055F);
    ASSERT_EQ(Store(kOptical, PARAM_VALUE_O2_HUMIDITY, u"5.5"), 1);
    EXPECT_EQ(Copy().opt_o2.humidity, 0.06F);
}

// An optical channel refuses the pH, polarization, CO2 and CO2 hi rows but stores salinity and its
// switch-off temperature. An amperometric channel refuses that switch-off temperature row, while a
// pH channel takes pH IP.
TEST_F(ParamValues, OpticalChannelStoresOnlyItsRows) {
    struct Case {
        std::uint8_t type;
        std::uint8_t code;
        std::uint8_t stored;
    } const cases[] = {
        {kOptical, PARAM_VALUE_PH_IP, 0},
        {kOptical, PARAM_VALUE_UPOL_MEAS, 0},
        {kOptical, PARAM_VALUE_UPOL_CAL, 0},
        {kOptical, PARAM_VALUE_CO2_TOTAL_PRESSURE, 0},
        {kOptical, PARAM_VALUE_CO2_SALINITY, 0},
        {kOptical, PARAM_VALUE_CO2_HCO3, 0},
        {kOptical, PARAM_VALUE_CO2HI_SOLUBILITY, 0},
        {kOptical, PARAM_VALUE_CO2HI_TEMP_FACTOR, 0},
        {kOptical, PARAM_VALUE_O2_SALINITY, 1},
        {kOptical, PARAM_VALUE_OPT_O2_TOFF, 1},
        {kAmperometric, PARAM_VALUE_OPT_O2_TOFF, 0},
        {kPh, PARAM_VALUE_PH_IP, 1},
    };
    for (const Case& c : cases) {
        // SetUp is called again by hand so that every case starts from a zeroed copy.
        SetUp();
        const SensorParamsCopy before = Copy();
        EXPECT_EQ(Store(c.type, c.code, u"0.1", UNIT_PREFIX_MBAR), c.stored)
            << int(c.type) << " " << int(c.code);
        if (c.stored == 0) {
            // A refused store must leave every byte of the edit copy as it was.
            EXPECT_EQ(std::memcmp(&before, &Copy(), sizeof before), 0) << int(c.code);
        }
    }
}

// Each field is rounded to its own row's decimals: IP to 2, HCO3 to 3, total pressure to 1 (with
// hPa stored as unit 3), solubility to 3 and polarization to a whole number. An empty text is
// refused and keeps the earlier value.
TEST_F(ParamValues, PlainRowsStoreTheirFieldRounded) {
    ASSERT_EQ(Store(kPh, PARAM_VALUE_PH_IP, u"7.005"), 1);
    EXPECT_EQ(Copy().ph.zero_point, 7.0F);  // 7.005 is just below the tie
    ASSERT_EQ(Store(kCo2, PARAM_VALUE_CO2_HCO3, u"0.1234"), 1);
    EXPECT_EQ(Copy().co2.p214, 0.123F);
    ASSERT_EQ(Store(kCo2, PARAM_VALUE_CO2_TOTAL_PRESSURE, u"1013.25", UNIT_PREFIX_HPA), 1);
    EXPECT_EQ(Copy().co2.p211, 1013.2F);  // 1 decimal, ties to even
    EXPECT_EQ(Copy().co2.p212, 3);
    ASSERT_EQ(Store(kCo2Hi, PARAM_VALUE_CO2HI_SOLUBILITY, u"123.4567"), 1);
    EXPECT_EQ(Copy().co2_hi.p94, 123.457F);
    ASSERT_EQ(Store(kAmperometric, PARAM_VALUE_UPOL_MEAS, u"-675"), 1);
    EXPECT_EQ(Copy().o2.polarization_measuring, -675.0F);
    EXPECT_EQ(Store(kAmperometric, PARAM_VALUE_UPOL_MEAS, u""), 0);
    EXPECT_EQ(Copy().o2.polarization_measuring, -675.0F);
}

// The measuring polarization range for types 1, 3 and 15 depends on the interface argument. With 1
// the range is -1.652 to 1.669; with 0 it is -1 to 1.
TEST_F(ParamValues, PolarizationRangeFollowsTheInterfaceForEveryAmperometricType) {
    KeyboardRequest& meas = KeyboardRequestTable[PARAM_VALUE_UPOL_MEAS];
    struct Case {
        std::uint8_t type;
        std::uint8_t interface_mode;
        double minimum;
        double maximum;
    } const cases[] = {
        {kAmperometric, 1, -1.652, 1.669},
        {kAmperometric, 0, -1.0, 1.0},
        {3, 0, -1.0, 1.0},
        {kO2InGas, 1, -1.652, 1.669},
    };
    for (const Case& c : cases) {
        UI_ParamValue_PrepareRange(PARAM_VALUE_UPOL_MEAS, c.type, c.interface_mode, 0, &meas);
        EXPECT_EQ(meas.minimum, c.minimum) << int(c.type);
        EXPECT_EQ(meas.maximum, c.maximum) << int(c.type);
    }
    // O2 in gas on an analog interface after a digital type-1 edit: -1500 mV stays out of range.
    UI_ParamValue_PrepareRange(PARAM_VALUE_UPOL_MEAS, kAmperometric, 1, 0, &meas);
    // The range is set again on every call for an amperometric type, so a digital range left from
    // type 1 does not carry over.
    UI_ParamValue_PrepareRange(PARAM_VALUE_UPOL_MEAS, kO2InGas, 0, 0, &meas);
    EXPECT_EQ(meas.minimum, -1.0);
    // Another type keeps what was last set.
    UI_ParamValue_PrepareRange(PARAM_VALUE_UPOL_MEAS, kAmperometric, 1, 0, &meas);
    // A non-amperometric type such as CO2 leaves the request's range untouched.
    UI_ParamValue_PrepareRange(PARAM_VALUE_UPOL_MEAS, kCo2, 0, 0, &meas);
    EXPECT_EQ(meas.minimum, -1.652);
}

// The maximum switch-off temperature follows the variant: 1 gives 85, 2 gives 50, and 0 or 3 give
// 40. 0xFD also gives 85, which fits a reading of only its two low bits, 01. The minimum stays 10
// in every case.
TEST_F(ParamValues, SwitchOffTemperatureMaximumByVariantBits) {
    KeyboardRequest& toff = KeyboardRequestTable[PARAM_VALUE_OPT_O2_TOFF];
    const std::pair<std::uint8_t, double> cases[] = {
        {1, 85.0}, {2, 50.0}, {0, 40.0}, {3, 40.0}, {0xFD, 85.0}};
    for (const auto& [variant, maximum] : cases) {
        UI_ParamValue_PrepareRange(PARAM_VALUE_OPT_O2_TOFF, kOptical, 1, variant, &toff);
        EXPECT_EQ(toff.maximum, maximum) << int(variant);
        EXPECT_EQ(toff.minimum, 10.0);
    }
}

// After a reset, the parameter rows' requests already hold their item id, title, range, keyboard
// kind and prefix before any row is activated.
TEST(KeyboardRequestRows, ParameterRowsStartWithTheirTitlesAndRanges) {
    UI_KeyboardRequests_Reset();
    const KeyboardRequest& pressure = KeyboardRequestTable[PARAM_VALUE_O2_CAL_PRESSURE];
    EXPECT_EQ(pressure.item, 12320U);
    EXPECT_EQ(pressure.title, 1055);
    EXPECT_EQ(pressure.maximum, 9999.0);
    EXPECT_EQ(pressure.kind, UI_KEYBOARD_NUMBER);
    const KeyboardRequest& upol = KeyboardRequestTable[PARAM_VALUE_UPOL_CAL];
    EXPECT_EQ(upol.minimum, -1.652);
    EXPECT_EQ(upol.prefix, UNIT_PREFIX_MILLI);
    EXPECT_EQ(KeyboardRequestTable[0].item, 0U);  // rows of other screens stay empty
}

}  // namespace
