// pH calibration fits: one, two and three points at known values, the clamps written back, and
// the degenerate point sets that must give slope 0 instead of a division by zero.
//
// Known answers: an independent single-precision script.
#include "chem_phcal.h"

#include <gtest/gtest.h>

#include <cmath>

#include "chem_test_support.h"

namespace {

PhCalRecord TwoBuffers() {
    PhCalRecord record{};
    record.iso_ph = 7.0f;
    record.temp1 = 25.0f;
    record.mv1 = 177.0f;
    record.ph1 = 4.01f;
    record.temp2 = 25.0f;
    record.mv2 = -130.0f;
    record.ph2 = 9.21f;
    return record;
}

TEST(ChemPhCal, TwoPointSlopeThenOffset) {
    PhCalRecord record = TwoBuffers();
    CHEM_PHCal2Point(&record);
    EXPECT_TRUE(NearRelative(record.slope, -59.03846f));
    CHEM_PHCal1Point(&record);
    EXPECT_TRUE(NearRelative(record.offset, 0.47499f, 1e-4));
    // The line through point 1 meets point 2 again: offset + slope x (ph2 - isoPh) = mv2.
    EXPECT_NEAR(record.offset + record.slope * (record.ph2 - record.iso_ph), record.mv2, 1e-3f);
}

TEST(ChemPhCal, TemperatureCorrectsToTwentyFiveDegrees) {
    // Readings of an ideal electrode (slope -59.16 at 25 degC, offset 0) at 40 and 10 degC.
    PhCalRecord record = TwoBuffers();
    record.temp1 = 40.0f;
    record.mv1 = -59.16f * (40.0f + 273.15f) / 298.15f * (4.01f - 7.0f);
    record.temp2 = 10.0f;
    record.mv2 = -59.16f * (10.0f + 273.15f) / 298.15f * (9.21f - 7.0f);
    CHEM_PHCal2Point(&record);
    EXPECT_TRUE(NearRelative(record.slope, -59.16f));
    CHEM_PHCal1Point(&record);
    EXPECT_NEAR(record.offset, 0.0f, 1e-3f);
}

TEST(ChemPhCal, ThreePointLeastSquares) {
    PhCalRecord record = TwoBuffers();
    record.mv2 = 0.0f;
    record.ph2 = 7.0f;
    record.temp3 = 25.0f;
    record.mv3 = -130.7f;
    record.ph3 = 9.21f;
    CHEM_PHCal3Point(&record);
    EXPECT_TRUE(NearRelative(record.slope, -59.17446f));
    EXPECT_TRUE(NearRelative(record.sum_mv, 46.3f));
    EXPECT_TRUE(NearRelative(record.sum_x, -0.78f));
}

TEST(ChemPhCal, ClampsAreWrittenBack) {
    struct IsoCase {
        float iso_ph;
        float clamped;
    };
    // Above range falls back to neutral, not to the bound.
    constexpr IsoCase kIso[] = {{25.0f, 7.0f}, {-3.0f, -2.0f}, {20.0f, 20.0f}, {-2.0f, -2.0f}};
    for (const IsoCase& c : kIso) {
        SCOPED_TRACE(c.iso_ph);
        PhCalRecord record = TwoBuffers();
        record.iso_ph = c.iso_ph;
        CHEM_PHCal1Point(&record);
        EXPECT_EQ(record.iso_ph, c.clamped);
    }
    PhCalRecord record = TwoBuffers();
    record.ph1 = 25.0f;
    record.mv1 = 2000.0f;
    record.temp1 = 200.0f;
    record.ph3 = -5.0f;
    record.mv3 = -2000.0f;
    record.temp3 = -50.0f;
    CHEM_PHCal3Point(&record);
    EXPECT_EQ(record.ph1, 20.0f);
    EXPECT_EQ(record.mv1, 1500.0f);
    EXPECT_EQ(record.temp1, 130.01f);
    EXPECT_EQ(record.ph3, -2.0f);
    EXPECT_EQ(record.mv3, -1500.0f);
    EXPECT_EQ(record.temp3, -30.001f);
}

TEST(ChemPhCal, DegeneratePointSetsGiveSlopeZero) {
    // Two readings of one buffer at one temperature: no pH distance between them.
    PhCalRecord record = TwoBuffers();
    record.ph2 = record.ph1;
    record.slope = -59.16f;
    CHEM_PHCal2Point(&record);
    EXPECT_EQ(record.slope, 0.0f);
    // Three readings of one buffer.
    record = TwoBuffers();
    record.ph2 = 4.01f;
    record.temp3 = 25.0f;
    record.ph3 = 4.01f;
    record.mv3 = 150.0f;
    record.slope = -59.16f;
    CHEM_PHCal3Point(&record);
    EXPECT_EQ(record.slope, 0.0f);
    EXPECT_TRUE(std::isfinite(record.sum_x));
}

}  // namespace
