// Concentrations: NaOH on both sides of 5 % and of 40 degC, the H2SO4 coefficients, and the user's
// curve with its rising and falling shapes, its edges and the records it cannot use.
//
// Known answers: independent scripts of the formulas (NaOH, H2SO4); the curves worked by hand.
#include "chem_conc.h"

#include <gtest/gtest.h>

#include "app_data.h"
#include "chem_test_support.h"

namespace {

TEST(ChemConc, NaohAtKnownPoints) {
    EXPECT_TRUE(NearRelative(CHEM_ConcNaOH(0.053f, 25.0f), 0.98871f));
    EXPECT_TRUE(NearRelative(CHEM_ConcNaOH(0.053f, 50.0f), 0.69326f));
    // 40 degC itself still takes the low-temperature set: continuous with the value just below
    // (the model above 40 gives about 0.7987 there).
    EXPECT_TRUE(NearRelative(CHEM_ConcNaOH(0.053f, 40.0f), CHEM_ConcNaOH(0.053f, 39.999f), 1e-4));
}

// The concentration on both sides of 5 % (at and below 40 degC: the molality set from 5 % up)
// and of 40 degC (above: the first estimate e below 0.95 as it stands, up to 6 the middle set,
// from 6 the high set), each case near a border on either side. Known answers worked from the
// published formula in double precision; the code's single precision stays within 1e-5.
TEST(ChemConc, NaohOnBothSidesOfFivePercentAndFortyDegrees) {
    struct NaohCase {
        float kappa;        // S/cm
        float temperature;  // degC
        float percent;
        const char* what;
    };
    constexpr NaohCase kCases[] = {
        {0.1f, 10.0f, 2.799137f, "below 5 %"},
        {0.16f, 10.0f, 4.787467f, "just below 5 %"},
        {0.17f, 10.0f, 5.357296f, "just above 5 %: molality"},
        {0.3f, 10.0f, 17.15596f, "molality"},
        {0.22f, 25.0f, 4.980008f, "just below 5 %"},
        {0.222f, 25.0f, 5.104997f, "just above 5 %: molality"},
        {0.3f, 25.0f, 7.390036f, "molality"},
        {0.26f, 40.0f, 4.830515f, "just below 5 % at 40"},
        // Above 5 % by the first set; the molality set gives less than 5 here.
        {0.27f, 40.0f, 4.886259f, "just above 5 % at 40: molality"},
        {0.4f, 40.0f, 7.774598f, "molality at 40"},
        {0.06f, 41.0f, 0.8937003f, "e below 0.95: e itself"},
        {0.065f, 41.0f, 0.9804751f, "e just above 0.95: middle set"},
        {0.32f, 41.0f, 5.870577f, "e just below 6: middle set"},
        {0.335f, 41.0f, 6.218658f, "e just above 6: high set"},
        {0.5f, 41.0f, 11.14157f, "high set"},
        {0.08f, 60.0f, 0.9325394f, "e below 0.95 at 60"},
        {0.1f, 60.0f, 1.20793f, "middle set at 60"},
        {0.42f, 60.0f, 6.123553f, "e just below 6 at 60"},
        {0.43f, 60.0f, 6.32066f, "e just above 6 at 60"},
        {0.1f, 80.0f, 0.9473416f, "e below 0.95 at 80"},
        {0.5f, 80.0f, 5.929998f, "middle set at 80"},
        {0.3f, 100.0f, 2.798473f, "middle set at 100"},
    };
    for (const NaohCase& c : kCases) {
        SCOPED_TRACE(testing::Message()
                     << c.what << ": " << c.kappa << " S/cm, " << c.temperature << " degC");
        EXPECT_TRUE(NearRelative(CHEM_ConcNaOH(c.kappa, c.temperature), c.percent));
    }
}

TEST(ChemConc, H2so4CoefficientsAt25) {
    constexpr float kExpected[5] = {0.5514908f, 6.726725f, 102.2711f, -225.2519f, 171.0648f};
    float c[5] = {};
    CHEM_H2SO4Coefficients(25.0f, c);
    for (int i = 0; i < 5; ++i) {
        EXPECT_TRUE(NearRelative(c[i], kExpected[i])) << "c" << i;
    }
    // Outside -12.0001..100.0001 the edge applies.
    float edge[5] = {};
    float beyond[5] = {};
    CHEM_H2SO4Coefficients(100.0001f, edge);
    CHEM_H2SO4Coefficients(150.0f, beyond);
    for (int i = 0; i < 5; ++i) {
        EXPECT_EQ(beyond[i], edge[i]) << "c" << i;
    }
}

// Two temperatures, three points; at 20 degC the points' conductivities are 2, 4, 6 (rising) or
// 6, 4, 2 (falling); concentrations 0, 10, 20.
ConcCurveRecord Curve(bool rising) {
    ConcCurveRecord curve{};
    curve.temperature_count = 2;
    curve.point_count = 3;
    curve.temperatures[0] = 10.0f;
    curve.temperatures[1] = 30.0f;
    curve.concentrations[0] = 0.0f;
    curve.concentrations[1] = 10.0f;
    curve.concentrations[2] = 20.0f;
    const float at10[3] = {1.0f, 2.0f, 4.0f};
    const float at30[3] = {3.0f, 6.0f, 8.0f};
    for (int i = 0; i < 3; ++i) {
        const int point = rising ? i : 2 - i;
        curve.conductivities[0][point] = at10[i];
        curve.conductivities[1][point] = at30[i];
    }
    return curve;
}

TEST(ChemConc, CurveInterpolatesTemperatureThenConductivity) {
    struct CurveCase {
        const char* what;
        bool rising;
        float c;
        float temperature;
        float value;
        std::uint32_t status;
    };
    constexpr CurveCase kCases[] = {
        {"between points 2 and 3", true, 5.0f, 20.0f, 15.0f, 0},
        {"on point 2", true, 4.0f, 20.0f, 10.0f, 0},
        {"on the first table temperature", true, 3.0f, 10.0f, 15.0f, 0},
        {"on the last table temperature", true, 8.0f, 30.0f, 20.0f, 0},
        {"below the first point", true, 1.0f, 20.0f, 0.0f, 2},
        {"above the last point", true, 7.0f, 20.0f, 0.0f, 1},
        {"below the first temperature", true, 4.0f, 9.9f, 0.0f, 2},
        {"above the last temperature", true, 4.0f, 30.1f, 0.0f, 1},
        {"falling, between", false, 5.0f, 20.0f, 5.0f, 0},
        {"falling, above the first point", false, 7.0f, 20.0f, 0.0f, 2},
        {"falling, below the last point", false, 1.0f, 20.0f, 0.0f, 1},
    };
    for (const CurveCase& c : kCases) {
        SCOPED_TRACE(c.what);
        const ConcCurveRecord curve = Curve(c.rising);
        std::uint32_t status = 99;
        const float value = CHEM_ConcCurve(&curve, c.c, c.temperature, &status);
        EXPECT_EQ(status, c.status);
        EXPECT_NEAR(value, c.value, 1e-5f);
    }
}

TEST(ChemConc, CurveRecordsWithoutAUsableShape) {
    struct ShapeCase {
        const char* what;
        std::uint8_t temperatures;
        std::uint8_t points;
        bool equal_temperatures;
        bool flat_segment;
        std::uint32_t status;
    };
    constexpr ShapeCase kCases[] = {
        {"one temperature", 1, 3, false, false, MEA_STATUS_INVALID},
        {"one point", 2, 1, false, false, MEA_STATUS_INVALID},
        {"no entries", 0, 0, false, false, MEA_STATUS_INVALID},
        {"more temperatures than the record holds", 6, 3, false, false, MEA_STATUS_INVALID},
        {"more points than the record holds", 2, 200, false, false, MEA_STATUS_INVALID},
        {"equal temperatures", 2, 3, true, false, MEA_STATUS_INVALID},
        {"two points with one conductivity", 2, 3, false, true, MEA_STATUS_OVER_RANGE},
    };
    for (const ShapeCase& c : kCases) {
        SCOPED_TRACE(c.what);
        ConcCurveRecord curve = Curve(true);
        curve.temperature_count = c.temperatures;
        curve.point_count = c.points;
        if (c.equal_temperatures) {
            curve.temperatures[1] = curve.temperatures[0];
        }
        if (c.flat_segment) {
            for (int t = 0; t < 2; ++t) {
                for (int point = 0; point < 3; ++point) {
                    curve.conductivities[t][point] = 4.0f;
                }
            }
        }
        std::uint32_t status = 99;
        EXPECT_EQ(CHEM_ConcCurve(&curve, 4.0f, 20.0f, &status), 0.0f);
        EXPECT_EQ(status, c.status);
    }
    std::uint32_t status = 0;
    EXPECT_EQ(CHEM_ConcCurve(nullptr, 4.0f, 20.0f, &status), 0.0f);
    EXPECT_EQ(status, MEA_STATUS_INVALID);
}

TEST(ChemConc, CurveFindsTheBracketingTemperaturePair) {
    // Three temperatures: 20 degC lies in the first pair, 40 in the second.
    ConcCurveRecord curve = Curve(true);
    curve.temperature_count = 3;
    curve.temperatures[2] = 50.0f;
    curve.conductivities[2][0] = 13.0f;
    curve.conductivities[2][1] = 16.0f;
    curve.conductivities[2][2] = 18.0f;
    std::uint32_t status = 99;
    // At 40: points 8, 11, 13; c = 12 is halfway between points 2 and 3.
    EXPECT_NEAR(CHEM_ConcCurve(&curve, 12.0f, 40.0f, &status), 15.0f, 1e-5f);
    EXPECT_EQ(status, 0u);
    EXPECT_NEAR(CHEM_ConcCurve(&curve, 5.0f, 20.0f, &status), 15.0f, 1e-5f);
}

}  // namespace
