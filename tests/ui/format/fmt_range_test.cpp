// Automatic ranges: the prefix ladders of every unit family, the short variant of the
// configuration screens, and the display line's scaling, range status and decimals.
//
// Known answers: worked through the firmware's steps in an independent Python script (floats
// rounded through struct packing, margins as the single 0.05 widened and scaled); the expected
// floats are those the script printed, compared exactly.
#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <limits>

#include "fmt_number.h"
#include "ui_display_line.h"

namespace {

constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();

class FmtRange : public ::testing::Test {
  protected:
    void TearDown() override { FMT_SetPressureUnit(0); }
};

TEST_F(FmtRange, AutoRangeUnitChoosesThePrefixOfEachFamily) {
    struct Case {
        UnitCode unit;
        float value;
        std::uint8_t prefix;
        float shown;
    };
    const Case kCases[] = {
        // S/cm: the margin decides at the decade.
        {3, 0.0000012f, UNIT_PREFIX_MICRO, 1.2f},
        {3, 0.00099994f, UNIT_PREFIX_MICRO, 999.94f},
        {3, 0.00099996f, UNIT_PREFIX_MILLI, 0.99996f},  // 0.00099996 + 5e-8 is not below 1e-3
        {3, -0.001f, UNIT_PREFIX_NANO, 0.0f},           // negative conductivity shows 0
        {153, 1.5f, UNIT_PREFIX_NONE, 1.5f},
        // Ω-cm: none, k, M.
        {2, 999.94f, UNIT_PREFIX_NONE, 999.94f},
        {2, 999.96f, UNIT_PREFIX_KILO, 0x1.fffac2p-1f},
        {130, 999999.9f, UNIT_PREFIX_MEGA, 0x1.fffffcp-1f},
        {5, -5.0f, UNIT_PREFIX_NONE, 0.0f},
        // A+B, A-B, A/B keep the sign.
        {35, -0.5f, UNIT_PREFIX_MILLI, -500.0f},
        {34, -2500.0f, UNIT_PREFIX_KILO, -2.5f},
        {36, 2e6f, UNIT_PREFIX_MEGA, 2.0f},
        {35, -3e-7f, UNIT_PREFIX_NANO, -300.0f},
        // mg/L stored: µ below 1.
        {33, 0.5f, UNIT_PREFIX_MICRO, 500.0f},
        {69, 2.0f, UNIT_PREFIX_MILLI, 2.0f},
        // ppm family and dissolved solids.
        {1, 0.0005f, UNIT_PREFIX_PPT, 0x1.f40002p+8f},  // 500.00003
        {29, 0.25f, UNIT_PREFIX_PPB, 250.0f},
        {67, -1.0f, UNIT_PREFIX_PPM, 0.0f},
        {11, 0.5f, UNIT_PREFIX_PPB, 500.0f},
        {12, 12.5f, UNIT_PREFIX_PPM, 12.5f},
        {11, 2500.0f, UNIT_PREFIX_PPK, 2.5f},
        {11, 0.0f, UNIT_PREFIX_PPB, 0.0f},
        // CO2 keeps the value, also a negative one.
        {10, -3.0f, UNIT_PREFIX_PPM, -3.0f},
        // Voltage and sensor current.
        {22, -0.25f, UNIT_PREFIX_MILLI, -250.0f},
        {23, 1.5f, UNIT_PREFIX_NONE, 1.5f},
        {32, 999.9f, UNIT_PREFIX_NANO, 999.9f},
        {32, 1500.0f, UNIT_PREFIX_MICRO, 1.5f},
        // No rule: no prefix, the value as it is.
        {21, -7.5f, UNIT_PREFIX_NONE, -7.5f},
        {200, 42.0f, UNIT_PREFIX_NONE, 42.0f},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(testing::Message() << "unit " << c.unit << " value " << c.value);
        float shown = -1.0f;
        std::uint8_t prefix = 0xEE;
        FMT_AutoRangeUnit(c.unit, &shown, c.value, &prefix);
        EXPECT_EQ(int{prefix}, int{c.prefix});
        EXPECT_EQ(std::bit_cast<std::uint32_t>(shown), std::bit_cast<std::uint32_t>(c.shown))
            << shown << " expected " << c.shown;
    }
}

TEST_F(FmtRange, AutoRangeUnitShowsPressureInTheChosenUnitAndPassesNaN) {
    float shown = 0.0f;
    std::uint8_t prefix = 0;
    ASSERT_TRUE(FMT_SetPressureUnit(4));
    FMT_AutoRangeUnit(56, &shown, 1000.0f, &prefix);
    EXPECT_EQ(prefix, UNIT_PREFIX_PSI);
    EXPECT_EQ(shown, 0x1.d021ap+3f);  // 1000 / 68.946 in single precision
    EXPECT_FALSE(FMT_SetPressureUnit(5));
    EXPECT_EQ(FMT_GetPressureUnit(), 4);

    FMT_AutoRangeUnit(3, &shown, kNaN, &prefix);
    EXPECT_TRUE(std::isnan(shown));
    EXPECT_EQ(prefix, UNIT_PREFIX_NONE);
}

TEST_F(FmtRange, AutoRangeShortVariantLeavesOtherUnitsAlone) {
    struct Case {
        UnitCode unit;
        float value;
        std::uint8_t prefix;  // 0xEE: unchanged
        float shown;
    };
    constexpr Case kCases[] = {
        {7, -12.5f, UNIT_PREFIX_NONE, -12.5f},
        {143, 3.0f, UNIT_PREFIX_NONE, 3.0f},
        {22, 0.5f, UNIT_PREFIX_MILLI, 500.0f},
        {32, 999.9f, UNIT_PREFIX_NANO, 999.9f},
        {32, 999.9996f, UNIT_PREFIX_MICRO, 0x1.fffff2p-1f},  // margin 0.0005 reaches 1000
        {47, 2500.0f, UNIT_PREFIX_KILO, 2.5f},
        {130, -4.0f, UNIT_PREFIX_NONE, 0.0f},  // clamped at 0
        {3, 0.5f, 0xEE, 0.0f},
        {21, 7.0f, 0xEE, 0.0f},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(testing::Message() << "unit " << c.unit << " value " << c.value);
        std::uint8_t prefix = 0xEE;
        EXPECT_EQ(FMT_AutoRange(c.unit, &prefix, c.value), c.shown);
        EXPECT_EQ(int{prefix}, int{c.prefix});
    }
}

// A display line over an entry of its own.
class FmtRangeLine : public FmtRange {
  protected:
    std::uint8_t Run(UnitCode unit, std::uint32_t range, std::uint8_t decimals, float value) {
        entry_ = MeasurementEntry{};
        entry_.unit_code = unit;
        entry_.second_code = range;
        entry_.display = decimals;
        line_ = DisplayLine{};
        line_.entry = &entry_;
        line_.value = value;
        prefix_ = 0xEE;
        return FMT_AutoRangeLine(&line_, &prefix_);
    }
    MeasurementEntry entry_{};
    DisplayLine line_{};
    std::uint8_t prefix_ = 0;
};

TEST_F(FmtRangeLine, RangeCheckAndDecimals) {
    struct Case {
        const char* what;
        UnitCode unit;
        std::uint8_t decimals;
        float value;
        std::uint8_t result;
        std::uint8_t status;  // the line's status, 0 before
    };
    constexpr Case kCases[] = {
        {"pH 9999.6 is over range", 21, 2, 9999.6f, 0, 1},
        {"pH 99.99 keeps 2 decimals", 21, 2, 99.99f, 2, 0},
        {"99.999 + 0.0052 passes 100", 21, 2, 99.999f, 1, 0},
        {"999.99 + 0.052 passes 1000", 21, 2, 999.99f, 0, 0},
        {"-9999.6 is under range", 21, 2, -9999.6f, 0, 2},
        {"-99.999 with 3 decimals", 21, 3, -99.999f, 1, 0},
        {"9.9999 with 3 decimals", 21, 3, 9.9999f, 2, 0},
        {"a setting above 3 counts as 3", 21, 7, 1.5f, 3, 0},
        {"12000 mbar shows without decimals", 56, 1, 12000.0f, 0, 0},
        {"16001 mbar is over range", 56, 1, 16001.0f, 0, 1},
        {"12000 of another unit is over range", 52, 1, 12000.0f, 0, 1},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(int{Run(c.unit, UNIT_PREFIX_AUTO, c.decimals, c.value)}, int{c.result});
        EXPECT_EQ(int{line_.status}, int{c.status});
    }
}

TEST_F(FmtRangeLine, AutomaticAndFixedRanges) {
    struct Case {
        UnitCode unit;
        std::uint32_t range;
        std::uint8_t decimals;
        float value;
        std::uint8_t prefix;
        float shown;
    };
    const Case kCases[] = {
        // Automatic: the ladders with the line's rounding half (0.5 without decimals).
        {3, 0, 2, 0.00099994f, UNIT_PREFIX_MICRO, 999.94f},
        {3, 0, 0, 0.0009996f, UNIT_PREFIX_MILLI, 0x1.ffcb94p-1f},  // + 0.5e-6 reaches 1e-3
        {3, 0, 2, 0.0009996f, UNIT_PREFIX_MICRO, 0x1.f3cccep+9f},
        {2, 0, 0, 999.6f, UNIT_PREFIX_KILO, 0x1.ffcb92p-1f},
        {35, 0, 1, -0.5f, UNIT_PREFIX_MILLI, -500.0f},
        {33, 0, 1, 0.5f, UNIT_PREFIX_MICRO, 500.0f},
        {53, 0, 1, 2500.0f, UNIT_PREFIX_PPK, 2.5f},  // 53 ranges as dissolved solids here
        {1, 0, 1, 0.25f, UNIT_PREFIX_PPB, 250.0f},
        {87, 0, 1, 0.25f, UNIT_PREFIX_MILLI, 250.0f},
        {32, 0, 3, 999.9996f, UNIT_PREFIX_MICRO, 0x1.fffff2p-1f},
        {32, 0, 1, 999.9f, UNIT_PREFIX_NANO, 999.9f},
        {0, 0, 1, 5.0f, UNIT_PREFIX_AUTO, 0.0f},
        {10, 0, 1, 5.0f, UNIT_PREFIX_PPM, 5.0f},
        {148, 3, 1, 55.5f, UNIT_PREFIX_NONE, 55.5f},
        // Fixed: the stored value in the chosen prefix.
        {3, UNIT_PREFIX_MICRO, 1, 0.0000025f, UNIT_PREFIX_MICRO, 2.5f},
        {3, UNIT_PREFIX_NONE, 1, 0.0000025f, UNIT_PREFIX_NONE, 0.0000025f},
        {2, UNIT_PREFIX_KILO, 1, 2500.0f, UNIT_PREFIX_KILO, 2.5f},
        {33, UNIT_PREFIX_KILO, 1, 2500.0f, UNIT_PREFIX_KILO, 0x1.47ae14p-9f},
        {32, UNIT_PREFIX_KILO, 1, 2500.0f, UNIT_PREFIX_KILO, 0x1.5798eep-29f},
        {35, UNIT_PREFIX_MILLI, 1, -0.5f, UNIT_PREFIX_MILLI, -0.5f},
        {11, UNIT_PREFIX_PPB, 1, 0.5f, UNIT_PREFIX_PPB, 500.0f},
        {22, UNIT_PREFIX_MILLI, 1, 0.25f, UNIT_PREFIX_MILLI, 250.0f},
        {21, UNIT_PREFIX_MILLI, 1, 7.0f, UNIT_PREFIX_NONE, 7.0f},
        {3, 0x2A, 1, 1.5f, 0x2A, 1.5f},  // a setting beyond the prefixes scales by 1
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(testing::Message()
                     << "unit " << c.unit << " range " << c.range << " value " << c.value);
        Run(c.unit, c.range, c.decimals, c.value);
        EXPECT_EQ(int{prefix_}, int{c.prefix});
        EXPECT_EQ(std::bit_cast<std::uint32_t>(line_.display_value),
                  std::bit_cast<std::uint32_t>(c.shown))
            << line_.display_value << " expected " << c.shown;
    }
}

TEST_F(FmtRangeLine, PressureShowsTheConfiguredUnitWithoutConversion) {
    ASSERT_TRUE(FMT_SetPressureUnit(2));
    Run(56, 0, 1, 1013.0f);
    EXPECT_EQ(prefix_, UNIT_PREFIX_KPA);
    EXPECT_EQ(line_.display_value, 1013.0f);
}

// The unit codes without any rule keep the range setting and show the value unchanged.
TEST_F(FmtRangeLine, CodesWithoutRuleKeepTheRangeSetting) {
    std::vector<UnitCode> codes = {26, 27, 28, 38, 150, 154, 200, 205};
    for (UnitCode code = 83; code <= 86; ++code) {
        codes.push_back(code);
    }
    for (UnitCode code = 88; code <= 109; ++code) {
        codes.push_back(code);
    }
    for (UnitCode code = 123; code <= 147; ++code) {
        codes.push_back(code);
    }
    for (UnitCode code : codes) {
        SCOPED_TRACE(code);
        Run(code, 0x105, 1, -12.25f);
        EXPECT_EQ(prefix_, 0x05) << "the low byte of the setting";
        EXPECT_EQ(line_.display_value, -12.25f);
    }
}

TEST_F(FmtRangeLine, LineWithoutEntryChangesNothing) {
    DisplayLine line{};
    line.value = 5.0f;
    line.display_value = 9.0f;
    std::uint8_t prefix = 0xEE;
    EXPECT_EQ(FMT_AutoRangeLine(&line, &prefix), 0);
    EXPECT_EQ(prefix, 0xEE);
    EXPECT_EQ(line.display_value, 9.0f);
    EXPECT_EQ(FMT_AutoRangeLine(nullptr, &prefix), 0);
}

}  // namespace
