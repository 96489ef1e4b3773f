// The PID characteristic rules without screens: what follows an entry of each characteristic
// value, the entry bounds, and the decimals of the tuning and characteristic rows. Known answers
// worked by hand (single precision, compared at the one decimal the rows show).
#include "ui_pid_characteristic.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

using namespace pid_setup;

constexpr Bounds kPh{-2.0f, 20.0f};

// pH, dead band 0.5, proportional limits 2 and 12, corner values 4 and 10.
PidSettings Sample(float set_point) {
    PidSettings p{};
    p.set_point = set_point;
    p.dead_band = 0.5f;
    p.low_limit = 2.0f;
    p.low_corner = 4.0f;
    p.high_limit = 12.0f;
    p.high_corner = 10.0f;
    return p;
}

TEST(PidCharacteristic, SetPointMovesTheCornerPointsAlong) {
    struct Case {
        float set_point;
        float low_limit, low_corner, low_output;
        float high_corner, high_limit, high_output;
    };
    const Case cases[] = {
        // (7.5 - 4) / (7.5 - 2) = 63.6 %; -(10 - 8.5) / (12 - 8.5) = -42.9 %.
        {8.0f, 2.0f, 4.0f, 63.6f, 10.0f, 12.0f, -42.9f},
        // L = 3 passes the low corner: it moves to L at 0 %; -(10 - 4) / (12 - 4) = -75 %.
        {3.5f, 2.0f, 3.0f, 0.0f, 10.0f, 12.0f, -75.0f},
        // L = 1.7 passes the limit as well: both at L, 100 %; -(10 - 2.7) / (12 - 2.7).
        {2.2f, 1.7f, 1.7f, 100.0f, 10.0f, 12.0f, -78.5f},
        // The mirror image on the high side: H = 12.3 passes corner and limit.
        {11.8f, 2.0f, 4.0f, 78.5f, 12.3f, 12.3f, -100.0f},
        // H = 10.5 passes the corner only: corner at H, 0 %.
        {10.0f, 2.0f, 4.0f, 73.3f, 10.5f, 12.0f, 0.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.set_point);
        PidSettings p = Sample(c.set_point);
        FollowEntry(p, kRowSetPoint);
        EXPECT_NEAR(p.low_limit, c.low_limit, 1e-5);
        EXPECT_NEAR(p.low_corner, c.low_corner, 1e-5);
        EXPECT_NEAR(p.low_output_percent, c.low_output, 0.05);
        EXPECT_NEAR(p.high_corner, c.high_corner, 1e-5);
        EXPECT_NEAR(p.high_limit, c.high_limit, 1e-5);
        EXPECT_NEAR(p.high_output_percent, c.high_output, 0.05);
    }
    // The dead band takes the same rule: 3.5 around 7 makes L = 3.5 pass the low corner.
    PidSettings p = Sample(7.0f);
    p.dead_band = 3.5f;
    FollowEntry(p, kRowDeadBand);
    EXPECT_FLOAT_EQ(p.low_corner, 3.5f);
    EXPECT_FLOAT_EQ(p.low_output_percent, 0.0f);
    EXPECT_FLOAT_EQ(p.high_corner, 10.5f);
    EXPECT_FLOAT_EQ(p.high_limit, 12.0f);
}

TEST(PidCharacteristic, CornerAndLimitEntriesSetTheCornerOutputs) {
    struct Case {
        const char* what;
        std::uint8_t row;
        float value;
        float low_output, high_output;
        float low_corner, high_corner;
    };
    // Set point 7, dead band 0.5: L = 6.5, H = 7.5.
    const Case cases[] = {
        {"corner low at the limit", kRowCornerLow, 2.0f, 100.0f, 0.0f, 2.0f, 10.0f},
        {"corner low at L", kRowCornerLow, 6.5f, 0.0f, 0.0f, 6.5f, 10.0f},
        {"corner low between", kRowCornerLow, 4.0f, 55.6f, 0.0f, 4.0f, 10.0f},
        {"corner high at the limit", kRowCornerHigh, 12.0f, 0.0f, -100.0f, 4.0f, 12.0f},
        {"corner high at H", kRowCornerHigh, 7.5f, 0.0f, 0.0f, 4.0f, 7.5f},
        {"corner high between", kRowCornerHigh, 10.0f, 0.0f, -55.6f, 4.0f, 10.0f},
        // A limit moved onto its corner takes the corner with it at full output.
        {"limit low onto the corner", kRowPropLow, 5.0f, 100.0f, 0.0f, 5.0f, 10.0f},
        {"limit high onto the corner", kRowPropHigh, 9.0f, 0.0f, -100.0f, 4.0f, 9.0f},
        {"limit low further out", kRowPropLow, 0.0f, 38.5f, 0.0f, 4.0f, 10.0f},
        {"limit high further out", kRowPropHigh, 16.0f, 0.0f, -29.4f, 4.0f, 10.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        PidSettings p = Sample(7.0f);
        p.low_output_percent = 0.0f;
        p.high_output_percent = 0.0f;
        float* field = c.row == kRowCornerLow    ? &p.low_corner
                       : c.row == kRowCornerHigh ? &p.high_corner
                       : c.row == kRowPropLow    ? &p.low_limit
                                                 : &p.high_limit;
        *field = c.value;
        FollowEntry(p, c.row);
        EXPECT_NEAR(p.low_output_percent, c.low_output, 0.05);
        EXPECT_NEAR(p.high_output_percent, c.high_output, 0.05);
        EXPECT_FLOAT_EQ(p.low_corner, c.low_corner);
        EXPECT_FLOAT_EQ(p.high_corner, c.high_corner);
    }
}

// Values loaded out of order: the edge and the limit coincide while the corner lies elsewhere.
// The divisor is 0; the output is the end value, never an infinity or a NaN.
TEST(PidCharacteristic, ZeroDivisorGivesTheEndValue) {
    PidSettings p{};
    p.set_point = 5.0f;
    p.low_limit = 5.0f;
    p.low_corner = 6.0f;
    p.high_limit = 5.0f;
    p.high_corner = 4.0f;
    for (const std::uint8_t row : {kRowCornerLow, kRowPropLow}) {
        p.low_output_percent = 0.0f;
        FollowEntry(p, row);
        EXPECT_EQ(p.low_output_percent, 100.0f) << int{row};
    }
    FollowEntry(p, kRowCornerHigh);
    EXPECT_EQ(p.high_output_percent, -100.0f);
    p.high_limit = 5.0f;
    p.high_corner = 4.0f;
    FollowEntry(p, kRowPropHigh);
    EXPECT_EQ(p.high_output_percent, -100.0f);
    EXPECT_EQ(LowCornerOutput(1.0f, 1.0f, 1.0f), 100.0f);
    EXPECT_EQ(HighCornerOutput(1.0f, 1.0f, 1.0f), -100.0f);
    EXPECT_FALSE(std::isnan(LowCornerOutput(NAN, 0.0f, 1.0f)));
}

TEST(PidCharacteristic, EntryBoundsFollowTheCurrentValues) {
    struct Case {
        std::uint8_t row;
        float minimum, maximum;
    };
    // pH -2 to 20, set point 7, dead band 0.5, limits 2 and 12.
    const Case cases[] = {
        {kRowSetPoint, -1.5f, 19.5f},  {kRowDeadBand, 0.0f, 9.0f},  {kRowPropLow, -2.0f, 6.5f},
        {kRowPropHigh, 7.5f, 20.0f},   {kRowCornerLow, 2.0f, 6.5f}, {kRowCornerHigh, 7.5f, 12.0f},
        {kRowOutputLow, -2.0f, 20.0f},
    };
    const PidSettings p = Sample(7.0f);
    for (const Case& c : cases) {
        SCOPED_TRACE(int{c.row});
        const Bounds b = CharacteristicBounds(p, c.row, kPh);
        EXPECT_FLOAT_EQ(b.minimum, c.minimum);
        EXPECT_FLOAT_EQ(b.maximum, c.maximum);
    }
    const Bounds ph = UnitBounds(kUnitPh);
    EXPECT_FLOAT_EQ(ph.minimum, -2.0f);
    EXPECT_FLOAT_EQ(ph.maximum, 20.0f);
    // A code beyond the unit table: the seven-character keyboard limits, no read past the table.
    const Bounds beyond = UnitBounds(250);
    EXPECT_FLOAT_EQ(beyond.minimum, -999999.0f);
    EXPECT_FLOAT_EQ(beyond.maximum, 9999999.0f);
}

TEST(PidCharacteristic, DefaultsByUnit) {
    PidSettings p = Sample(3.0f);
    p.low_output_percent = 12.0f;
    SetCharacteristicDefaults(p, true);
    const float ph[] = {p.set_point,  p.dead_band,   p.low_limit,          p.high_limit,
                        p.low_corner, p.high_corner, p.low_output_percent, p.high_output_percent};
    const float ph_expected[] = {7.0f, 0.0f, 0.0f, 14.0f, 0.0f, 14.0f, 100.0f, -100.0f};
    for (std::size_t k = 0; k < std::size(ph); ++k) {
        EXPECT_EQ(ph[k], ph_expected[k]) << k;
    }
    SetCharacteristicDefaults(p, false);
    EXPECT_EQ(p.set_point, 0.0f);
    EXPECT_EQ(p.high_limit, 0.0f);
    EXPECT_EQ(p.high_corner, 0.0f);
    EXPECT_EQ(p.low_output_percent, 100.0f);
    EXPECT_EQ(p.high_output_percent, -100.0f);
}

TEST(PidCharacteristic, DecimalsByMagnitude) {
    struct Case {
        float value;
        std::uint8_t tuning;
        std::uint8_t characteristic;
    };
    const Case cases[] = {
        {5.0f, 3, 4},
        {50.0f, 2, 3},
        {500.0f, 1, 2},
        {5000.0f, 0, 1},
        {12345.6f, 0, 0},
        {-5.0f, 2, 3},
        {-0.5f, 2, 3},
        {0.5f, 3, 4},
        {0.0f, 3, 4},
        {1e-13f, 3, 4},
        {-5000.0f, 0, 0},
        {-50000.0f, 0, 0},
        // Just below 10: the margins (0.000052 and 0.0000052) count the step early.
        {9.99996f, 2, 3},
        {9.9999f, 2, 4},
        {9.9994f, 3, 4},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.value);
        EXPECT_EQ(TuningDecimals(c.value), c.tuning);
        EXPECT_EQ(CharacteristicDecimals(c.value), c.characteristic);
    }
}

}  // namespace
