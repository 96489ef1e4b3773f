// pH from millivolts with its status paths, the digital sensor's own pH, the clamps written back
// into the record, and the resistance compensations of the glass and reference electrodes.
//
// Known answers: an independent single-precision script (pH); the resistances worked by hand.
#include "chem_ph.h"

#include <gtest/gtest.h>

#include <cmath>

#include "app_data.h"
#include "chem_test_support.h"

namespace {

// The slope is given at the 25 degC reference and scales with absolute temperature. At 25 degC,
// -177.48 / -59.16 = 3, so the pH is 7 + 3 = 10. At 50 degC the 3 becomes 3 x 298.15 / 323.15 =
// 2.768, so the pH is 9.768.
PhChemRecord Electrode(float potential, float temperature) {
    PhChemRecord record{};
    record.zero_ph = 7.0f;
    record.reference_temperature = 25.0f;
    record.potential = potential;
    record.temperature = temperature;
    record.slope = -59.16f;
    return record;
}

TEST(ChemPh, PhFromMillivolts) {
    struct PhCase {
        const char* what;
        float potential;
        float temperature;
        std::uint8_t potential_status;
        std::uint8_t temperature_status;
        float ph;
        std::uint8_t status;
    };
    // The potential's status maps to the opposite pH status because the slope is negative. An
    // invalid temperature takes precedence over a potential out of range. A pH beyond 20 or -2 is
    // still written, with status 1 or 2 and without a clamp.
    constexpr PhCase kCases[] = {
        {"at 25 degC", -177.48f, 25.0f, 0, 0, 10.0f, 0},
        {"at 50 degC", -177.48f, 50.0f, 0, 0, 9.76791f, 0},
        {"potential above range", -177.48f, 25.0f, 1, 0, 0.0f, 2},
        {"potential below range", -177.48f, 25.0f, 2, 0, 0.0f, 1},
        {"potential invalid", -177.48f, 25.0f, 3, 0, 0.0f, 1},
        {"temperature invalid", -177.48f, 25.0f, 1, 3, 0.0f, 3},
        {"pH above 20", -900.0f, 25.0f, 0, 0, 22.2130f, 1},  // -900 / -59.16 + 7
        {"pH below -2", 900.0f, 25.0f, 0, 0, -8.2130f, 2},
    };
    for (const PhCase& c : kCases) {
        SCOPED_TRACE(c.what);
        PhChemRecord record = Electrode(c.potential, c.temperature);
        record.potential_status = c.potential_status;
        record.temperature_status = c.temperature_status;
        record.ph = -99.0f;
        CHEM_PHFromMV(&record);
        EXPECT_EQ(record.ph_status, c.status);
        // A failed conversion writes exactly 0, so that case is compared without tolerance.
        if (c.ph == 0.0f) {
            EXPECT_EQ(record.ph, 0.0f);
        } else {
            EXPECT_TRUE(NearRelative(record.ph, c.ph));
        }
    }
}

// A slope of 5e-11 counts as none. The pH keeps its old value whatever the potential status, so
// the slope check comes before the potential-status check.
TEST(ChemPh, NoSlopeLeavesThePhAsItWas) {
    for (std::uint8_t potential_status : {0, 1}) {
        SCOPED_TRACE(static_cast<int>(potential_status));
        PhChemRecord record = Electrode(-177.48f, 25.0f);
        record.slope = 5e-11f;
        record.potential_status = potential_status;
        record.ph = 4.25f;
        CHEM_PHFromMV(&record);
        EXPECT_EQ(record.ph_status, MEA_STATUS_INVALID);
        EXPECT_EQ(record.ph, 4.25f);
    }
}

TEST(ChemPh, DigitalSensorGivesItsOwnPhWithTheSolutionCompensation) {
    // With a digital sensor the pH is the sensor's 6.5 plus its 0.1 offset, whatever the potential
    // and the electrode offset of 12.
    for (float potential : {-177.48f, 0.0f, 300.0f}) {
        SCOPED_TRACE(potential);
        PhChemRecord record = Electrode(potential, 25.0f);
        record.offset = 12.0f;
        record.digital = 1;
        record.sensor_ph = 6.5f;
        record.sensor_ph_offset = 0.1f;
        CHEM_PHFromMV(&record);
        EXPECT_FLOAT_EQ(record.ph, 6.6f);
        EXPECT_EQ(record.ph_status, 0);
    }
    // The solution compensation applies to both paths: (25 - 35) x -0.01 = +0.1.
    PhChemRecord record = Electrode(0.0f, 35.0f);
    record.temp_coefficient = -0.01f;
    record.digital = 1;
    record.sensor_ph = 6.5f;
    CHEM_PHFromMV(&record);
    EXPECT_FLOAT_EQ(record.ph, 6.6f);
    // A sensor pH with a bad status falls back to the electrode: 7 + 0.1.
    record.sensor_ph_status = MEA_STATUS_INVALID;
    CHEM_PHFromMV(&record);
    EXPECT_FLOAT_EQ(record.ph, 7.1f);
}

TEST(ChemPh, ClampsAreWrittenBackIntoTheRecord) {
    // The temperature is clamped to -30.001..130.01, the potential to +-1500 mV and the zero pH to
    // -2..20. The clamped values are stored in the record, so later reads see them.
    PhChemRecord record = Electrode(2000.0f, 200.0f);
    record.zero_ph = 25.0f;
    CHEM_PHFromMV(&record);
    EXPECT_EQ(record.temperature, 130.01f);
    EXPECT_EQ(record.potential, 1500.0f);
    EXPECT_EQ(record.zero_ph, 20.0f);
    record = Electrode(-2000.0f, -40.0f);
    record.zero_ph = -3.0f;
    CHEM_PHFromMV(&record);
    EXPECT_EQ(record.temperature, -30.001f);
    EXPECT_EQ(record.potential, -1500.0f);
    EXPECT_EQ(record.zero_ph, -2.0f);
}

TEST(ChemPh, ResistanceCompensations) {
    struct ResistanceCase {
        const char* what;
        float temperature;
        float raw;
        float glass;  // 10^((T - 25) / 35) x raw
        std::uint8_t glass_status;
        float reference;  // (1 - (25 - T) x 0.02) x raw
        std::uint8_t reference_status;
    };
    // At 60 degC the glass factor is 10^(35 / 35) = 10 and the reference factor 1 + 35 x 0.02 =
    // 1.7. The reference's 170 is flagged above range while the glass's 1000 is not, so each has
    // its own range limits.
    constexpr ResistanceCase kCases[] = {
        {"at 25 degC", 25.0f, 100.0f, 100.0f, 0, 100.0f, 0},
        {"at 60 degC", 60.0f, 100.0f, 1000.0f, 0, 170.0f, 1},
        {"at 45 degC", 45.0f, 100.0f, 372.75937f, 0, 140.0f, 0},
        {"low raw values", 25.0f, 0.5f, 0.5f, 2, 0.5f, 2},
        {"high raw values", 25.0f, 3000.0f, 3000.0f, 1, 3000.0f, 1},
        // T clamped to 130.01: 10^3.000286 x 1, (1 + 105.01 x 0.02) x 1.
        {"above the clamp", 200.0f, 1.0f, 1000.65774f, 0, 3.1002f, 0},
    };
    for (const ResistanceCase& c : kCases) {
        SCOPED_TRACE(c.what);
        PhChemRecord record{};
        record.temperature = c.temperature;
        record.glass_raw = c.raw;
        record.reference_raw = c.raw;
        CHEM_GlassResTempComp(&record);
        CHEM_RefResTempComp(&record);
        EXPECT_TRUE(NearRelative(record.glass, c.glass));
        EXPECT_EQ(record.glass_status, c.glass_status);
        EXPECT_TRUE(NearRelative(record.reference, c.reference));
        EXPECT_EQ(record.reference_status, c.reference_status);
        // The compensations store the clamped temperature in the record, so 200 degC reads back as
        // 130.01.
        EXPECT_EQ(record.temperature, std::fmin(c.temperature, 130.01f));
    }
}

}  // namespace
