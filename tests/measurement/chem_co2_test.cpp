// Dissolved CO2: K1, the dissolved concentration, partial pressure and saturation at a known
// point, their temperature and range limits, and the solubility lookup's own limits.
//
// Known answers: an independent single-precision script.
#include "chem_co2.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "app_data.h"
#include "chem_test_support.h"

namespace {

// Every test starts from this record and changes one or two fields. With 0 mV the pH comes out at
// the zero pH, 7, so at the known point only K1, the bicarbonate and the solubility shape the
// results.
Co2Record Reference() {
    return {.zero_ph = 7.0f,
            .slope = -59.16f,
            .potential = 0.0f,
            .pressure = 1013.0f,
            .temperature = 25.0f,
            .bicarbonate = 0.001f,
            .salinity = 0.0f};
}

TEST(ChemCo2, KnownPoint) {
    const Co2Record record = Reference();
    // K1 is checked through its -log10, so the expected K1 is 10^-6.3511. At pH 7, CO2 = 10^-7 x
    // 0.001 / K1 = 10^-3.6489, about 2.244e-4. Dividing that by the 25 degC solubility of 0.03186
    // gives the 7.04e-3 partial pressure.
    EXPECT_TRUE(NearRelative(-std::log10(CHEM_CarbonicPK1(&record)), 6.3511f));
    // The status starts at 99, which none of these routines is expected to return, so each status
    // check shows that the call wrote it. It is reset before each call.
    std::uint32_t status = 99;
    EXPECT_TRUE(NearRelative(CHEM_CO2FromPH(&record, &status), 2.24439e-4f));
    EXPECT_EQ(status, 0u);
    status = 99;
    EXPECT_TRUE(NearRelative(CHEM_CO2PartialPressure(&record, &status), 7.04455e-3f));
    EXPECT_EQ(status, 0u);
    status = 99;
    EXPECT_TRUE(NearRelative(CHEM_CO2Saturation(&record, &status), 0.717859f));
    EXPECT_EQ(status, 0u);
}

TEST(ChemCo2, TemperatureAndRangeLimits) {
    struct LimitCase {
        const char* what;
        float temperature;
        float potential;
        float pressure_value;
        std::uint32_t pressure_status;
        float saturation_value;
        std::uint32_t saturation_status;
    };
    // At 60.00001 degC the solubility lookup still answers (see the last test), but pressure and
    // saturation already report status 1. Their upper temperature limit is therefore checked apart
    // from the lookup.
    constexpr LimitCase kCases[] = {
        {"above 60 degC", 60.1f, 0.0f, 0.0f, 1, 0.0f, 1},
        {"at 60.00001 degC", 60.00001f, 0.0f, 0.0f, 1, 0.0f, 1},
        {"below 0 degC", -0.1f, 0.0f, 0.0f, 2, 0.0f, 2},
        // 10^(200 / 59.16 - 7) x 0.001 / K1 / 0.03186 is about 17 bar and 1700 %.
        {"a high potential", 25.0f, 200.0f, 2.0f, 1, 200.0f, 1},
    };
    for (const LimitCase& c : kCases) {
        SCOPED_TRACE(c.what);
        Co2Record record = Reference();
        record.temperature = c.temperature;
        record.potential = c.potential;
        std::uint32_t status = 99;
        // The comparisons are exact because the limit results are fixed constants, not computed
        // values.
        EXPECT_EQ(CHEM_CO2PartialPressure(&record, &status), c.pressure_value);
        EXPECT_EQ(status, c.pressure_status);
        status = 99;
        EXPECT_EQ(CHEM_CO2Saturation(&record, &status), c.saturation_value);
        EXPECT_EQ(status, c.saturation_status);
    }
}

TEST(ChemCo2, ReadingsWithoutAResult) {
    // A negative bicarbonate concentration gives a negative CO2: 0, below range, in all three.
    Co2Record record = Reference();
    record.bicarbonate = -0.001f;
    std::uint32_t status = 99;
    EXPECT_EQ(CHEM_CO2FromPH(&record, &status), 0.0f);
    EXPECT_EQ(status, MEA_STATUS_UNDER_RANGE);
    EXPECT_EQ(CHEM_CO2PartialPressure(&record, &status), 0.0f);
    EXPECT_EQ(status, MEA_STATUS_UNDER_RANGE);
    // A temperature that is not a number is invalid before any lookup.
    record = Reference();
    record.temperature = std::numeric_limits<float>::quiet_NaN();
    EXPECT_EQ(CHEM_CO2PartialPressure(&record, &status), 0.0f);
    EXPECT_EQ(status, MEA_STATUS_INVALID);
    EXPECT_EQ(CHEM_CO2Saturation(&record, &status), 0.0f);
    EXPECT_EQ(status, MEA_STATUS_INVALID);
    EXPECT_EQ(CHEM_CO2FromPH(nullptr, &status), 0.0f);
    EXPECT_EQ(status, MEA_STATUS_INVALID);
}

TEST(ChemCo2, SolubilityLookupStaysInsideItsTable) {
    struct SolubilityCase {
        float temperature;
        bool found;
        float value;
    };
    constexpr float kInf = std::numeric_limits<float>::infinity();
    // The expected values at 2.5 and 57.5 degC lie halfway between two adjacent table entries, so
    // the lookup interpolates linearly between them. At 60.00001 the lookup still finds the last
    // entry. Above 60, below 0, and at infinity or NaN it finds nothing.
    constexpr SolubilityCase kCases[] = {
        {0.0f, true, 0.07189f},
        {2.5f, true, (0.07189f + 0.05932f) / 2.0f},
        {25.0f, true, 0.03186f},
        {57.5f, true, (0.01716f + 0.01489f) / 2.0f},
        {60.0f, true, 0.01489f},
        {60.00001f, true, 0.01489f},
        {60.1f, false, 0.0f},
        {1e30f, false, 0.0f},
        {-0.1f, false, 0.0f},
        {kInf, false, 0.0f},
        {std::numeric_limits<float>::quiet_NaN(), false, 0.0f},
    };
    for (const SolubilityCase& c : kCases) {
        SCOPED_TRACE(c.temperature);
        // The -1 sentinel shows that a failed lookup leaves the output untouched.
        float solubility = -1.0f;
        EXPECT_EQ(CHEM_CO2Solubility(c.temperature, &solubility), c.found);
        if (c.found) {
            EXPECT_TRUE(NearRelative(solubility, c.value, 1e-6));
        } else {
            EXPECT_EQ(solubility, -1.0f);
        }
    }
}

}  // namespace
