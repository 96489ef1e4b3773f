// The pure-water compensation table: the reference rows exactly as measured, the properties every
// row keeps, the two rules that derive Light 84 and Std 75 from Standard, and the shape of the
// derived rows.
#include "chem_purewater_table.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "app_data.h"
#include "chem_test_support.h"

namespace {

constexpr int RowOf(int celsius) {
    return celsius / 5 + 10;
}

// The reference rows, copied independently of the generator: T, then (A, B) per column in stored
// order.
struct ReferenceRow {
    int celsius;
    PureWaterPair pairs[CHEM_PURE_WATER_COLUMNS];
};
constexpr ReferenceRow kReferenceRows[] = {
    {-50,
     {{21.053553f, 4.14339e-08f},
      {21.053553f, -2.51563e-09f},
      {21.053553f, -9.69703e-09f},
      {2.5922f, 0.0f},
      {21.053553f, 4.12459e-08f},
      {46.351006f, 3.730657e-07f}}},
    {0,
     {{1.88806f, 3.31e-08f},
      {1.88806f, -2.51563e-09f},
      {1.88806f, -9.69703e-09f},
      {2.5922f, 0.0f},
      {1.88806f, 3.2912e-08f},
      {4.1567082f, 3.54718e-07f}}},
    {20,
     {{1.11356f, 8.32e-09f},
      {1.11356f, 4.19527e-10f},
      {1.11356f, 2.40561e-10f},
      {1.1728f, 0.0f},
      {1.11356f, 8.132e-09f},
      {2.4515872f, 3.001629e-07f}}},
    {25,
     {{1.0f, 0.0f},
      {1.0f, 0.0f},
      {1.0f, 0.0f},
      {1.0f, 0.0f},
      {1.0f, -1.88e-10f},
      {2.2015762f, 2.818458e-07f}}},
    {50,
     {{0.63953f, -5.427e-08f},
      {0.63953f, -6.21215e-09f},
      {0.63953f, -8.34846e-09f},
      {0.4763f, 0.0f},
      {0.63953f, -5.4458e-08f},
      {1.4079741f, 1.623663e-07f}}},
    {75,
     {{0.45422f, -1.2802e-07f},
      {0.45422f, -2.08189e-08f},
      {0.45422f, -2.69569e-08f},
      {0.3553f, 0.0f},
      {0.45422f, -1.28208e-07f},
      {1.0f, 0.0f}}},
    {100,
     {{0.34945f, -2.1924e-07f},
      {0.34945f, -9.91992e-08f},
      {0.34945f, -7.24888e-08f},
      {0.3553f, 0.0f},
      {0.34945f, -2.19428e-07f},
      {0.7693408f, -2.008278e-07f}}},
    {140,
     {{0.2515717f, -4.10571e-07f},
      {0.2515717f, -0.000952347f},
      {0.2515717f, -4.20271e-06f},
      {0.3553f, 0.0f},
      {0.2515717f, -4.10759e-07f},
      {0.5538543f, -6.220576e-07f}}},
    {200,
     {{0.1792554f, -7.9083e-07f},
      {0.1792554f, -0.000952347f},
      {0.1792554f, -4.20271e-06f},
      {0.3553f, 0.0f},
      {0.1792554f, -7.91018e-07f},
      {0.3946444f, -1.459227e-06f}}},
};

::testing::AssertionResult WithinRelative(double actual, double expected, double scale) {
    if (std::fabs(actual - expected) <= 1e-6 * scale) {
        return ::testing::AssertionSuccess();
    }
    return ::testing::AssertionFailure() << actual << " is not " << expected;
}

TEST(ChemPureWaterTable, ReferenceRowsStandAsMeasured) {
    for (const ReferenceRow& reference : kReferenceRows) {
        SCOPED_TRACE(std::to_string(reference.celsius) + " degC");
        const PureWaterRow& row = PureWaterTable[RowOf(reference.celsius)];
        ASSERT_EQ(row.temperature, static_cast<float>(reference.celsius));
        for (int c = 0; c < CHEM_PURE_WATER_COLUMNS; ++c) {
            EXPECT_EQ(row.columns[c].a, reference.pairs[c].a) << "column " << c;
            EXPECT_EQ(row.columns[c].b, reference.pairs[c].b) << "column " << c;
        }
    }
}

TEST(ChemPureWaterTable, EveryRowKeepsTheColumnProperties) {
    const PureWaterPair glycol1_140 = PureWaterTable[RowOf(140)].columns[CHEM_COLUMN_GLYCOL1];
    const PureWaterPair glycol_half_140 =
        PureWaterTable[RowOf(140)].columns[CHEM_COLUMN_GLYCOL_HALF];
    for (int r = 0; r < CHEM_PURE_WATER_ROWS; ++r) {
        const PureWaterRow& row = PureWaterTable[r];
        SCOPED_TRACE(std::to_string(row.temperature) + " degC");
        EXPECT_EQ(row.temperature, -50.0f + 5.0f * static_cast<float>(r));
        const float a = row.columns[CHEM_COLUMN_STANDARD].a;
        EXPECT_EQ(row.columns[CHEM_COLUMN_GLYCOL1].a, a);
        EXPECT_EQ(row.columns[CHEM_COLUMN_GLYCOL_HALF].a, a);
        EXPECT_EQ(row.columns[CHEM_COLUMN_LIGHT84].a, a);
        const PureWaterPair alcohol = row.columns[CHEM_COLUMN_ALCOHOL];
        EXPECT_EQ(alcohol.b, 0.0f);
        if (row.temperature <= 0.0f) {
            EXPECT_EQ(alcohol.a, 2.5922f);
        }
        if (row.temperature >= 60.0f) {
            EXPECT_EQ(alcohol.a, 0.3553f);
        }
        if (row.temperature >= 140.0f) {
            EXPECT_EQ(row.columns[CHEM_COLUMN_GLYCOL1].b, glycol1_140.b);
            EXPECT_EQ(row.columns[CHEM_COLUMN_GLYCOL_HALF].b, glycol_half_140.b);
        }
    }
}

TEST(ChemPureWaterTable, Light84AndStd75FollowFromStandard) {
    const PureWaterPair standard_75 = PureWaterTable[RowOf(75)].columns[CHEM_COLUMN_STANDARD];
    for (const PureWaterRow& row : PureWaterTable) {
        SCOPED_TRACE(std::to_string(row.temperature) + " degC");
        const double a = row.columns[CHEM_COLUMN_STANDARD].a;
        const double b = row.columns[CHEM_COLUMN_STANDARD].b;
        const double light_b = b - 1.88e-10;
        EXPECT_TRUE(WithinRelative(row.columns[CHEM_COLUMN_LIGHT84].b, light_b,
                                   std::fmax(std::fabs(light_b), std::fabs(b))));
        const double std75_a = a / standard_75.a;
        const double std75_b = (b - standard_75.b) / standard_75.a;
        EXPECT_TRUE(WithinRelative(row.columns[CHEM_COLUMN_STD75].a, std75_a, std75_a));
        EXPECT_TRUE(WithinRelative(row.columns[CHEM_COLUMN_STD75].b, std75_b,
                                   std::fmax(std::fabs(std75_b), std::fabs(b) / standard_75.a)));
    }
}

TEST(ChemPureWaterTable, DerivedRowsFollowTheReferenceShape) {
    // Between reference rows the values only fall, like the reference rows themselves: A of the
    // shared and Alcohol columns, and Standard B over the whole range.
    for (int r = 1; r < CHEM_PURE_WATER_ROWS; ++r) {
        SCOPED_TRACE(std::to_string(PureWaterTable[r].temperature) + " degC");
        const PureWaterRow& prev = PureWaterTable[r - 1];
        const PureWaterRow& row = PureWaterTable[r];
        EXPECT_LT(row.columns[CHEM_COLUMN_STANDARD].a, prev.columns[CHEM_COLUMN_STANDARD].a);
        EXPECT_LE(row.columns[CHEM_COLUMN_ALCOHOL].a, prev.columns[CHEM_COLUMN_ALCOHOL].a);
        EXPECT_LT(row.columns[CHEM_COLUMN_STANDARD].b, prev.columns[CHEM_COLUMN_STANDARD].b);
    }
}

// Ultrapure water in the Standard and Ammonia modes from 0 to 100 degC. Input: the pure water of
// the cation model, 1 / ((lambdaH + lambdaOH) sqrt(Kw) / 1000) Ohm.cm. Expected, from an
// independent double-precision script: Standard 18.18 MOhm.cm where the row is derived (B =
// 1 / 18.18e6 - A kappa_pw(T)); on the reference rows 1 / (A kappa_pw + B) of the reference pair
// (0, 20, 25, 50 degC within 0.32 % of 18.18; 75 and 100 degC, whose reference pairs were made
// for a slightly different pure water, 1.2 % and 2.9 % low). Ammonia: the ammonia model's total
// ammonia of that water through its first set, about 18.13 MOhm.cm.
struct UltrapureCase {
    int celsius;
    float resistivity;
    float standard;
    float ammonia;
};
constexpr UltrapureCase kUltrapureCases[] = {
    {0, 8.564622e+07f, 1.813405e+07f, 1.810244e+07f},
    {5, 6.018761e+07f, 1.818e+07f, 1.810466e+07f},
    {10, 4.32134e+07f, 1.818e+07f, 1.810973e+07f},
    {15, 3.171831e+07f, 1.818e+07f, 1.811754e+07f},
    {20, 2.376413e+07f, 1.812288e+07f, 1.812606e+07f},
    {25, 1.813602e+07f, 1.813602e+07f, 1.813017e+07f},
    {30, 1.407075e+07f, 1.818e+07f, 1.812865e+07f},
    {35, 1.107999e+07f, 1.818e+07f, 1.812865e+07f},
    {40, 8843726.0f, 1.818e+07f, 1.812865e+07f},
    {45, 7147214.0f, 1.818e+07f, 1.812865e+07f},
    {50, 5843156.0f, 1.81227e+07f, 1.812865e+07f},
    {55, 4828585.0f, 1.818e+07f, 1.812865e+07f},
    {60, 4030322.0f, 1.818e+07f, 1.812865e+07f},
    {65, 3395604.0f, 1.818e+07f, 1.812865e+07f},
    {70, 2885896.0f, 1.818e+07f, 1.812865e+07f},
    {75, 2472724.0f, 1.796231e+07f, 1.812865e+07f},
    {80, 2134820.0f, 1.818e+07f, 1.812865e+07f},
    {85, 1856135.0f, 1.818e+07f, 1.812865e+07f},
    {90, 1624448.0f, 1.818e+07f, 1.812865e+07f},
    {95, 1430363.0f, 1.818e+07f, 1.812865e+07f},
    {100, 1266600.0f, 1.765032e+07f, 1.812865e+07f},
};

TEST(ChemPureWaterTable, UltrapureWaterCompensatesToItsValueAt25Degrees) {
    for (const UltrapureCase& c : kUltrapureCases) {
        SCOPED_TRACE(std::to_string(c.celsius) + " degC");
        for (std::uint8_t mode : {std::uint8_t{1}, std::uint8_t{10}}) {
            CondCompRecord record{};
            record.direction = 1;
            record.value = c.resistivity;
            record.temperature = static_cast<float>(c.celsius);
            record.mode = mode;
            CHEM_CondTempComp(&record);
            EXPECT_EQ(record.result_status, MEA_STATUS_OK) << "mode " << int{mode};
            EXPECT_TRUE(NearRelative(record.result, mode == 1 ? c.standard : c.ammonia, 2e-4))
                << "mode " << int{mode};
        }
    }
}

}  // namespace
