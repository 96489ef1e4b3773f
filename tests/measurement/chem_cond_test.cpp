// Resistivity compensation: every mode of the user's list at known points, the statuses of the
// record routine, the table row lookup at its edges and for temperatures it cannot index, and the
// round trip of the table models.
//
// Known answers: an independent single-precision script; linear cases worked by hand.
#include "chem_cond.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>

#include "app_data.h"
#include "chem_test_support.h"

namespace {

constexpr float kNoResult = CHEM_NO_RESISTIVITY;
constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();
constexpr float kInf = std::numeric_limits<float>::infinity();

struct CompCase {
    const char* what;
    std::uint8_t mode;
    std::uint32_t direction;
    float temperature;
    float value;
    float coefficient;
    std::uint8_t temperature_status;
    float result;
    std::uint8_t status;
};

constexpr CompCase kCompCases[] = {
    {"standard at 25 keeps the value", 1, 1, 25.0f, 1e6f, 0.0f, 0, 1e6f, 0},
    {"light 84 at 25 moves by its B", 2, 1, 25.0f, 1e6f, 0.0f, 0, 1000188.0f, 0},
    {"std 75 at 25", 3, 1, 25.0f, 1e6f, 0.0f, 0, 402670.2f, 0},
    {"std 75 at its own reference", 3, 1, 75.0f, 1e6f, 0.0f, 0, 1e6f, 0},
    {"standard at 50", 1, 1, 50.0f, 1e5f, 0.0f, 0, 157703.1f, 0},
    {"standard at 50 back to T", 1, 0, 50.0f, 1e5f, 0.0f, 0, 63607.8f, 0},
    {"standard at 0", 1, 1, 0.0f, 1e6f, 0.0f, 0, 520518.8f, 0},
    {"alcohol at 20", 9, 1, 20.0f, 1e6f, 0.0f, 0, 852660.4f, 0},
    {"glycol.5 at 100", 6, 1, 100.0f, 1e6f, 0.0f, 0, 3610614.0f, 0},
    {"glycol1 at 140: no positive conductivity", 7, 1, 140.0f, 1e6f, 0.0f, 0, kNoResult, 1},
    {"standard at 200 is past the table", 1, 1, 200.0f, 1e6f, 0.0f, 0, kNoResult, 1},
    {"standard below -50 is past the table", 1, 1, -50.1f, 1e6f, 0.0f, 0, kNoResult, 1},
    {"cation model at 25", 8, 1, 25.0f, 1e6f, 0.0f, 0, 1000051.0f, 0},
    {"ammonia model at 25", 10, 1, 25.0f, 1e6f, 0.0f, 0, 999990.4f, 0},
    // The ammonia model's own pure water at 25 degC is (lambdaH + lambdaOH) sqrt(Kw) = 18.136
    // MOhm.cm. Ultrapure water (18.18) and a reading 0.46 % above the model's pure water have no
    // ammonia: D rounds to 0, total 0, 1 / s6 = 1 / 5.51613e-8 (18.129 with the float64 script's
    // x - Kw / x); one 1 % above is past pure water and has no result.
    {"ammonia model: ultrapure water at 25", 10, 1, 25.0f, 18.18e6f, 0.0f, 0, 18129302.0f, 0},
    {"ammonia model: 18.22 MOhm.cm at 25", 10, 1, 25.0f, 18.22e6f, 0.0f, 0, 18128839.0f, 0},
    {"ammonia model: 18.32 MOhm.cm at 25 is past pure water", 10, 1, 25.0f, 18.32e6f, 0.0f, 0,
     kNoResult, 1},
    // Linear: c = (35 - 25) x 2 / 100 + 1 = 1.2.
    {"linear 25 to the reference", 4, 1, 35.0f, 1000.0f, 2.0f, 0, 1200.0f, 0},
    {"linear 25 back to T", 4, 0, 35.0f, 1000.0f, 2.0f, 0, 1000.0f / 1.2f, 0},
    {"linear 20 at its reference", 5, 1, 20.0f, 1000.0f, 3.0f, 0, 1000.0f, 0},
    // c = (-40 - 25) x 2 / 100 + 1 = -0.3: a negative result is clamped to 0, below range.
    {"linear below zero", 4, 1, -40.0f, 1000.0f, 2.0f, 0, 0.0f, 2},
    // Natural water: r = value / (1 - (T - 25) f(T)), f the natural-water polynomial, in single
    // precision. The polynomial fits the natural-water table only from 0 to 35.9 degC (at 20 degC
    // 1 / 0.896295 = 1.1157 against the table's 1.116); beyond it the value is kept but marked out
    // of range: above the fit 1 (at 80 degC it implies 4 %/K, natural waters run near 2 %/K),
    // below it 2.
    {"natural water at 20, inside its fit", 11, 1, 20.0f, 1e5f, 0.0f, 0, 89629.45f, 0},
    {"natural water at 35.9, the fit's end", 11, 1, 35.9f, 1e5f, 0.0f, 0, 123782.1f, 0},
    {"natural water at 50 is past its fit", 11, 1, 50.0f, 1e5f, 0.0f, 0, 158945.6f, 1},
    {"natural water at 80 is past its fit", 11, 1, 80.0f, 1e5f, 0.0f, 0, 321164.7f, 1},
    {"natural water above 100 computes at 100, past its fit", 11, 1, 120.0f, 1e5f, 0.0f, 0,
     715203.6f, 1},
    {"natural water below 0 is past its fit", 11, 1, -5.0f, 1e5f, 0.0f, 0, 43961.93f, 2},
    {"none with a bad temperature keeps the value", 0, 1, 25.0f, 1e6f, 0.0f, 1, 1e6f, 0},
    {"a table mode with a bad temperature", 1, 1, 25.0f, 1e6f, 0.0f, 1, 0.0f, 3},
    {"a linear mode with a bad temperature", 4, 1, 25.0f, 1e6f, 2.0f, 2, 0.0f, 3},
    // A temperature that is not a number, its status clean: no compensation is possible, so the
    // value is invalid, not a table overrun (1e20, status 1).
    {"a table mode with a NaN temperature", 1, 1, kNaN, 1e6f, 0.0f, 0, 0.0f, 3},
    {"a table mode with an infinite temperature", 3, 1, kInf, 1e6f, 0.0f, 0, 0.0f, 3},
    {"a model with a NaN temperature", 10, 1, kNaN, 1e6f, 0.0f, 0, 0.0f, 3},
    {"natural water with a NaN temperature", 11, 1, kNaN, 1e6f, 0.0f, 0, 0.0f, 3},
    {"an input below 1e-9", 1, 1, 25.0f, 5e-10f, 0.0f, 0, 0.0f, 0},
    {"a model input below 1e-9", 8, 1, 25.0f, 5e-10f, 0.0f, 0, 0.0f, 0},
    // Codes past the list leave the value as it is, with the table modes' range statuses.
    {"code 12 keeps the value", 12, 1, 25.0f, 1e6f, 0.0f, 0, 1e6f, 0},
    {"code 200 keeps a large value, above range", 200, 1, 25.0f, 2e10f, 0.0f, 0, 2e10f, 1},
    {"code 12 with a bad temperature", 12, 1, 25.0f, 1e6f, 0.0f, 1, 0.0f, 3},
};

TEST(ChemCond, CompensationModesAtKnownPoints) {
    for (const CompCase& c : kCompCases) {
        SCOPED_TRACE(c.what);
        CondCompRecord record{};
        record.direction = c.direction;
        record.value = c.value;
        record.temperature = c.temperature;
        record.temperature_status = c.temperature_status;
        record.coefficient = c.coefficient;
        record.mode = c.mode;
        record.result = -1.0f;
        record.result_status = 99;
        EXPECT_TRUE(CHEM_CondTempComp(&record));
        EXPECT_EQ(record.result_status, c.status);
        if (c.result == 0.0f || c.result == kNoResult) {
            EXPECT_EQ(record.result, c.result);
        } else {
            EXPECT_TRUE(NearRelative(record.result, c.result));
        }
    }
}

TEST(ChemCond, NaturalWaterWritesTheClampedTemperatureBack) {
    CondCompRecord record{.direction = 1, .value = 1e5f, .temperature = 120.0f, .mode = 11};
    CHEM_CondTempComp(&record);
    EXPECT_EQ(record.temperature, 100.0f);
    record.temperature = -30.0f;
    CHEM_CondTempComp(&record);
    EXPECT_EQ(record.temperature, -10.0f);
    // Other modes leave T alone.
    record = CondCompRecord{.direction = 1, .value = 1e5f, .temperature = 120.0f, .mode = 1};
    CHEM_CondTempComp(&record);
    EXPECT_EQ(record.temperature, 120.0f);
}

TEST(ChemCond, ResultsThatAreNotNumbersAreInvalid) {
    CondCompRecord linear{
        .direction = 1, .value = kNaN, .temperature = 30.0f, .coefficient = 2.0f, .mode = 4};
    CHEM_CondTempComp(&linear);
    EXPECT_EQ(linear.result_status, MEA_STATUS_INVALID);
    CondCompRecord natural{.direction = 1, .value = kInf, .temperature = 30.0f, .mode = 11};
    CHEM_CondTempComp(&natural);
    EXPECT_EQ(natural.result_status, MEA_STATUS_INVALID);
    CondCompRecord table{.direction = 1, .value = kNaN, .temperature = 30.0f, .mode = 1};
    CHEM_CondTempComp(&table);
    EXPECT_EQ(table.result_status, MEA_STATUS_INVALID);
    EXPECT_FALSE(CHEM_CondTempComp(nullptr));
}

TEST(ChemCond, ListCodesMapToPureWaterModes) {
    // List code -> pure-water mode; linear (4, 5), natural water (11) and codes past the list
    // have none.
    constexpr std::uint32_t kExpected[] = {0, 1, 2, 3, 0, 0, 5, 6, 7, 8, 9, 0, 0, 0};
    for (std::uint8_t code = 0; code < std::size(kExpected); ++code) {
        SCOPED_TRACE("code " + std::to_string(code));
        EXPECT_EQ(CHEM_PureWaterModeOf(code), kExpected[code]);
    }
    EXPECT_EQ(CHEM_PureWaterModeOf(255), 0u);
}

TEST(ChemCond, TableRowsCoverMinus50UpToBelow200) {
    struct RowCase {
        float temperature;
        int row;
    };
    constexpr RowCase kRows[] = {{-50.0f, 0},  {-47.5f, 0}, {-0.1f, 9},   {0.0f, 10},
                                 {25.0f, 15},  {27.4f, 15}, {199.9f, 49}, {-50.1f, -1},
                                 {200.0f, -1}, {1e30f, -1}, {-1e30f, -1}, {kNaN, -1},
                                 {kInf, -1},   {-kInf, -1}};
    for (const RowCase& c : kRows) {
        SCOPED_TRACE("T " + std::to_string(c.temperature));
        float a_r = -7.0f;
        float a_next = -7.0f;
        float b_r = -7.0f;
        float b_next = -7.0f;
        EXPECT_EQ(CHEM_CompTableRows(CHEM_PW_STANDARD, c.temperature, &a_r, &a_next, &b_r, &b_next),
                  c.row);
        if (c.row < 0) {
            EXPECT_EQ(a_r, -7.0f);  // nothing written
            EXPECT_EQ(b_next, -7.0f);
        }
    }
    // The 25 degC row and the next, for Standard and Light 84.
    float a_r = 0.0f;
    float a_next = 0.0f;
    float b_r = 0.0f;
    float b_next = 0.0f;
    ASSERT_EQ(CHEM_CompTableRows(CHEM_PW_LIGHT84, 25.0f, &a_r, &a_next, &b_r, &b_next), 15);
    EXPECT_EQ(a_r, 1.0f);
    EXPECT_EQ(b_r, -1.88e-10f);
    EXPECT_LT(a_next, 1.0f);
}

TEST(ChemCond, ModesWithoutAColumnReadNoRows) {
    float a_r = 0.0f;
    float a_next = 0.0f;
    float b_r = 0.0f;
    float b_next = 0.0f;
    for (std::uint32_t mode : {0u, 4u, 7u, 9u, 10u, 1000u}) {
        SCOPED_TRACE("pure-water mode " + std::to_string(mode));
        EXPECT_EQ(CHEM_CompTableRows(mode, 25.0f, &a_r, &a_next, &b_r, &b_next), -1);
    }
    EXPECT_EQ(CHEM_CompTableRows(CHEM_PW_STANDARD, 25.0f, nullptr, &a_next, &b_r, &b_next), -1);
}

TEST(ChemCond, TableModesRoundTripBetweenTAndTheReference) {
    // To the reference and back gives the value again, inside a step as well as on a row.
    for (std::uint32_t mode : {1u, 2u, 3u, 5u, 6u, 8u}) {
        for (float t : {-42.5f, 0.0f, 12.3f, 37.0f, 88.8f, 99.0f}) {
            SCOPED_TRACE("mode " + std::to_string(mode) + " at " + std::to_string(t));
            const float compensated = CHEM_PureWaterTempComp(1, 2e5f, t, mode);
            ASSERT_NE(compensated, kNoResult);
            EXPECT_TRUE(NearRelative(CHEM_PureWaterTempComp(0, compensated, t, mode), 2e5f));
        }
    }
}

TEST(ChemCond, PureWaterModesWithoutATableKeepTheValue) {
    for (std::uint32_t mode : {0u, 4u, 10u, 77u}) {
        SCOPED_TRACE("pure-water mode " + std::to_string(mode));
        EXPECT_EQ(CHEM_PureWaterTempComp(1, 123456.0f, 60.0f, mode), 123456.0f);
    }
    // The two models convert to 25 degC whatever the direction.
    EXPECT_EQ(CHEM_PureWaterTempComp(0, 1e6f, 50.0f, CHEM_PW_CATION), CHEM_CationComp(1e6f, 50.0f));
    EXPECT_EQ(CHEM_PureWaterTempComp(0, 1e6f, 50.0f, CHEM_PW_AMMONIA),
              CHEM_AmmoniaComp(1e6f, 50.0f));
    // A zero resistivity has no conductivity to compensate.
    EXPECT_EQ(CHEM_PureWaterTempComp(1, 0.0f, 30.0f, CHEM_PW_STANDARD), kNoResult);
}

TEST(ChemCond, CationAndAmmoniaModels) {
    EXPECT_TRUE(NearRelative(CHEM_CationComp(1e6f, 25.0f), 1000051.0f));
    EXPECT_TRUE(NearRelative(CHEM_CationComp(1e5f, 50.0f), 136420.6f));
    EXPECT_TRUE(NearRelative(CHEM_AmmoniaComp(1e6f, 25.0f), 999990.4f));
    EXPECT_TRUE(NearRelative(CHEM_AmmoniaComp(1e5f, 50.0f), 146140.4f));
    // No conductivity at all: the quadratic has no real root.
    EXPECT_EQ(CHEM_CationComp(0.0f, 25.0f), kNoResult);
    EXPECT_EQ(CHEM_AmmoniaComp(0.0f, 25.0f), kNoResult);
    EXPECT_EQ(CHEM_CationComp(-5.0f, 25.0f), kNoResult);
}

}  // namespace
