// Buffer recognition on both paths, the sets' temperature ranges and refused buffers, the
// caller's set table, and the buffer's value at T that the calibration takes after recognition.
//
// Known answers: worked by hand from the buffer tables (expected mV = (isoPh - nominal) x 59.16;
// at 25 degC the set 1 buffers expect 295.8, 176.9, 0 and -130.7 mV).
#include "chem_buffer.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>

#include "chem_buffer_tables.h"

namespace {

// Offset from degrees Celsius to kelvin, used to put a reading onto the absolute temperature
// scale.
constexpr float kZeroCelsius = 273.15f;

// A millivolt reading at T whose normalised value is mv25.
float ReadingAt(float mv25, float temperature, float tref = 298.15f) {
    // Scales the 25 degC value by absolute temperature over the reference kelvin, e.g. -130.7 mV
    // at 60 degC gives -130.7 x 333.15 / 298.15, about -146.0 mV.
    return mv25 * (temperature + kZeroCelsius) / tref;
}

// Value-initialised, so use_sensor_ph stays 0 and recognition takes the millivolt path; with
// iso_ph 7 a buffer's expected reading is (7 - nominal) x slope.
PhBufferQuery MillivoltQuery(std::uint8_t set, float mv, float temperature) {
    PhBufferQuery query{};
    query.mv = mv;
    query.temperature = temperature;
    query.iso_ph = 7.0f;
    query.buffer_set = set;
    return query;
}

// A case expects recognition when column is non-zero and result is 0, and refusal with result
// otherwise.
struct RecognitionCase {
    const char* what;
    std::uint8_t set;
    float mv;
    float temperature;
    std::uint8_t column;  // 0: not recognised
    std::uint8_t result;  // when not recognised
};

TEST(ChemBuffer, MillivoltPathRecognisesTheFirstBufferWithinSixtyMillivolts) {
    // 236 mV lies 59.8 from 295.8 and 59.1 from 176.9, so both are in reach and buffer 1 must win;
    // 90 mV is 86.9 and 90 away from its neighbours, so neither is.
    const RecognitionCase kCases[] = {
        {"set 1 buffer 2", 1, 177.0f, 25.0f, 2, 0},
        {"between buffers 2 and 3", 1, 90.0f, 25.0f, 0, CHEM_BUFFER_UNKNOWN},
        {"within reach of buffers 1 and 2: the first", 1, 236.0f, 25.0f, 1, 0},
        {"set 1 buffer 4", 1, -130.0f, 25.0f, 4, 0},
        {"set 1 buffer 4 at 60 degC", 1, ReadingAt(-130.7f, 60.0f), 60.0f, 4, 0},
        // Set 7: nominal 7.00 in the 20 degC row, 58.17 mV/pH over 293.15 K.
        {"set 7 buffer 3", 7, 0.0f, 20.0f, 3, 0},
        {"set 7 buffer 2", 7, ReadingAt(3.0f * 58.17f, 35.0f, 293.15f), 35.0f, 2, 0},
        {"set 5 above its 60 degC", 5, 0.0f, 61.0f, 0, CHEM_BUFFER_OUT_OF_RANGE},
        {"set 4 below its 5 degC", 4, 0.0f, 4.0f, 0, CHEM_BUFFER_OUT_OF_RANGE},
        {"set 10 above its 50 degC", 10, 0.0f, 50.5f, 0, CHEM_BUFFER_OUT_OF_RANGE},
        {"below 0 degC", 1, 0.0f, -0.5f, 0, CHEM_BUFFER_OUT_OF_RANGE},
        {"above 95 degC", 1, 0.0f, 95.5f, 0, CHEM_BUFFER_OUT_OF_RANGE},
        // Buffers refused above a temperature although the tables go on.
        {"set 2 buffer 4 at 50 degC", 2, ReadingAt(-177.48f, 50.0f), 50.0f, 4, 0},
        {"set 2 buffer 4 at 55 degC", 2, ReadingAt(-177.48f, 55.0f), 55.0f, 0, CHEM_BUFFER_UNKNOWN},
        {"set 3 buffer 4 at 51 degC", 3, ReadingAt(-178.07f, 51.0f), 51.0f, 0, CHEM_BUFFER_UNKNOWN},
        {"set 3 buffer 5 at 60 degC", 3, ReadingAt(-323.20f, 60.0f), 60.0f, 5, 0},
        {"set 3 buffer 5 at 61 degC", 3, ReadingAt(-323.20f, 61.0f), 61.0f, 0, CHEM_BUFFER_UNKNOWN},
        {"set 8 buffer 1 at 65 degC", 8, ReadingAt(295.8f, 65.0f), 65.0f, 1, 0},
        {"set 8 buffer 1 at 70 degC", 8, ReadingAt(295.8f, 70.0f), 70.0f, 0, CHEM_BUFFER_UNKNOWN},
        {"set 8 buffer 4 at 51 degC", 8, ReadingAt(-177.48f, 51.0f), 51.0f, 0, CHEM_BUFFER_UNKNOWN},
        {"set 0", 0, 0.0f, 25.0f, 0, CHEM_BUFFER_UNKNOWN},
        {"set 11", 11, 0.0f, 25.0f, 0, CHEM_BUFFER_UNKNOWN},
    };
    for (const RecognitionCase& c : kCases) {
        SCOPED_TRACE(c.what);
        PhBufferQuery query = MillivoltQuery(c.set, c.mv, c.temperature);
        const bool recognised = CHEM_RecognizeBuffer(PhBufferSetTable, &query);
        // Recognition must succeed exactly for the cases that name a column.
        ASSERT_EQ(recognised, c.column != 0 && c.result == 0);
        if (recognised) {
            EXPECT_EQ(query.column, c.column);
            // Sets are numbered from 1, so set n is entry n - 1 of the caller's table.
            EXPECT_EQ(query.rows, PhBufferSetTable[c.set - 1].rows);
            EXPECT_EQ(query.result, 0);
        } else {
            EXPECT_EQ(query.result, c.result);
        }
    }
}

TEST(ChemBuffer, RecognitionWritesTheNominalValueAndTheNormalisedReading) {
    // 176.9 mV at 50 degC reads about 191.7 mV; normalising back must give 176.9 and pick buffer 2
    // of set 1.
    PhBufferQuery query = MillivoltQuery(1, ReadingAt(176.9f, 50.0f), 50.0f);
    ASSERT_TRUE(CHEM_RecognizeBuffer(PhBufferSetTable, &query));
    // Exact comparison, since the nominal value is expected straight from the table.
    EXPECT_EQ(query.nominal, 4.01f);
    EXPECT_NEAR(query.mv_normalised, 176.9f, 1e-3f);
    // Nominal values come from each set's reference row (25 degC, set 7 20 degC).
    struct NominalCase {
        std::uint8_t set;
        float nominal[5];
    };
    // Sets with fewer buffers leave the trailing entries zero; the loop below stops at the set's
    // column count, so those zeros are never used.
    constexpr NominalCase kNominal[] = {
        {1, {2.00f, 4.01f, 7.00f, 9.21f}},
        {2, {2.00f, 4.01f, 7.00f, 10.00f}},
        {3, {1.68f, 4.005f, 7.00f, 10.01f, 12.46f}},
        {4, {1.68f, 4.008f, 6.865f, 9.184f}},
        {5, {4.01f, 7.00f, 10.00f}},
        {6, {2.08f, 4.02f, 6.98f, 9.95f}},
        {7, {2.00f, 4.00f, 7.00f, 9.00f, 12.00f}},
        {8, {2.00f, 4.01f, 7.00f, 10.00f}},
        {9, {1.679f, 4.008f, 6.865f, 9.18f}},
        {10, {2.00f, 4.01f, 7.00f, 9.21f}},
    };
    for (const NominalCase& c : kNominal) {
        const PhBufferSet* set = CHEM_BufferSet(c.set);
        ASSERT_NE(set, nullptr);
        // Column 0 is not a buffer, so a set with five columns is checked for its four buffers.
        for (std::uint8_t column = 1; column < set->columns; ++column) {
            SCOPED_TRACE("set " + std::to_string(c.set) + " column " + std::to_string(column));
            // A reading at the buffer's own expected millivolts finds it (the sets' buffers lie
            // more than 60 mV apart).
            PhBufferQuery own = MillivoltQuery(c.set, 0.0f, 20.0f);
            // E.g. set 1 buffer 2: (7 - 4.01) x 59.16 = 176.9 mV at 298.15 K, scaled to 20 degC;
            // each set uses its own slope and reference kelvin.
            own.mv = ReadingAt((7.0f - c.nominal[column - 1]) * set->mv_per_ph, 20.0f,
                               set->reference_kelvin);
            ASSERT_TRUE(CHEM_RecognizeBuffer(PhBufferSetTable, &own));
            EXPECT_EQ(own.column, column);
            EXPECT_EQ(own.nominal, c.nominal[column - 1]);
        }
    }
}

TEST(ChemBuffer, DigitalPathMatchesTheSensorPhWithinOnePh) {
    struct DigitalCase {
        const char* what;
        std::uint8_t set;
        float temperature;
        float sensor_ph;
        float offset;
        std::uint8_t column;
        std::uint8_t result;
    };
    // With the offset added, 4.3 + 2.5 = 6.8 lies within 1 of 7.00, so buffer 3 is found instead
    // of buffer 2; the lower band edge at 22.5 degC is 6.01 x 0.9999 = 6.009399, between the
    // inside and outside cases.
    constexpr DigitalCase kCases[] = {
        {"set 1 at 25: within 1 of 4.01", 1, 25.0f, 4.3f, 0.0f, 2, 0},
        {"the offset counts", 1, 25.0f, 4.3f, 2.5f, 3, 0},
        // Buffer 3 at 22.5 degC is 7.01: the band is 6.01 x 0.9999 .. 8.01 x 1.0001.
        {"just inside the widened band", 1, 22.5f, 6.0095f, 0.0f, 3, 0},
        {"just below the widened band", 1, 22.5f, 6.0093f, 0.0f, 0, CHEM_BUFFER_UNKNOWN},
        {"between the bands", 1, 22.5f, 5.5f, 0.0f, 0, CHEM_BUFFER_UNKNOWN},
        {"no buffer near", 5, 25.0f, 13.5f, 0.0f, 0, CHEM_BUFFER_UNKNOWN},
        {"above 95 degC before any lookup", 1, 97.0f, 7.0f, 0.0f, 0, CHEM_BUFFER_OUT_OF_RANGE},
        {"set 2 buffer 4 at 55 degC", 2, 55.0f, 9.83f, 0.0f, 0, CHEM_BUFFER_UNKNOWN},
    };
    for (const DigitalCase& c : kCases) {
        SCOPED_TRACE(c.what);
        PhBufferQuery query{};
        query.temperature = c.temperature;
        query.iso_ph = 7.0f;
        query.buffer_set = c.set;
        query.use_sensor_ph = 1;
        query.sensor_ph = c.sensor_ph;
        query.sensor_ph_offset = c.offset;
        // A far-off millivolt value, so a match can only have come from the sensor pH.
        query.mv = 5000.0f;  // the millivolts are not read
        const bool recognised = CHEM_RecognizeBuffer(PhBufferSetTable, &query);
        ASSERT_EQ(recognised, c.result == 0);
        if (recognised) {
            EXPECT_EQ(query.column, c.column);
        } else {
            EXPECT_EQ(query.result, c.result);
        }
    }
}

TEST(ChemBuffer, TheCallersSetTableLimitsTheSearch) {
    // A table that gives set 1 only its first two buffers cannot find the fourth.
    PhBufferSetEntry narrow[CHEM_BUFFER_SETS];
    std::copy(std::begin(PhBufferSetTable), std::end(PhBufferSetTable), narrow);
    // Three columns keep column 0 and the first two buffers, so buffer 4 at -130 mV has nothing to
    // match.
    narrow[0].columns = 3;
    PhBufferQuery query = MillivoltQuery(1, -130.0f, 25.0f);
    EXPECT_FALSE(CHEM_RecognizeBuffer(narrow, &query));
    EXPECT_EQ(query.result, CHEM_BUFFER_UNKNOWN);
    // A table that claims more than the set holds is cut to the set: a temperature that brackets
    // no row searches only the set's own rows.
    PhBufferSetEntry wide[CHEM_BUFFER_SETS];
    for (PhBufferSetEntry& entry : wide) {
        // Entries of 255 claim more rows and columns than any set holds.
        entry = {255, 255};
    }
    PhBufferQuery lost{};
    lost.buffer_set = 4;
    // A NaN temperature fails every comparison, so the range check passes it and no row brackets
    // it; the result is unknown, not out of range.
    lost.temperature = std::numeric_limits<float>::quiet_NaN();
    lost.use_sensor_ph = 1;
    EXPECT_FALSE(CHEM_RecognizeBuffer(wide, &lost));
    EXPECT_EQ(lost.result, CHEM_BUFFER_UNKNOWN);
    PhBufferQuery found = MillivoltQuery(3, ReadingAt(-323.2f, 25.0f), 25.0f);
    ASSERT_TRUE(CHEM_RecognizeBuffer(wide, &found));
    EXPECT_EQ(found.column, 5);
    // Rows are cut to set 3's own 20, not the 255 the table claims; buffer 5 is still reachable.
    EXPECT_EQ(found.rows, 20);
    // A null table or a null query is refused.
    EXPECT_FALSE(CHEM_RecognizeBuffer(nullptr, &found));
    EXPECT_FALSE(CHEM_RecognizeBuffer(PhBufferSetTable, nullptr));
}

// Values are interpolated between rows, and temperatures below the first row or past the last take
// that end row's value.
TEST(ChemBuffer, ValueAtTemperatureHoldsTheEndRows) {
    struct ValueCase {
        const char* what;
        std::uint8_t set;
        std::uint8_t column;
        float temperature;
        float value;
    };
    // 33.5 degC lies halfway between two unevenly spaced rows, giving the mean of their values;
    // set 10 buffer 4 at 57.5 degC lies halfway to a zero row and gives half of 9.09.
    constexpr ValueCase kCases[] = {
        {"between rows", 1, 3, 22.5f, 7.01f},
        {"on a row", 1, 3, 20.0f, 7.02f},
        {"across a jump", 2, 4, 52.5f, 9.59f},
        {"after a jump", 2, 4, 55.0f, 9.83f},
        {"set 8 buffer 1 after its jump", 8, 1, 70.0f, 2.07f},
        {"below the first row", 4, 1, 0.0f, 1.668f},
        {"at the last row", 1, 2, 95.0f, 4.35f},
        {"past the last row", 1, 2, 120.0f, 4.35f},
        {"irregular rows", 4, 4, 33.5f, (9.144f + 9.095f) / 2.0f},
        {"a buffer that ends in zeros", 10, 4, 57.5f, 9.09f / 2.0f},
    };
    for (const ValueCase& c : kCases) {
        SCOPED_TRACE(c.what);
        // A sentinel that the failing calls below must leave untouched.
        float value = -1.0f;
        ASSERT_TRUE(CHEM_BufferValueAt(c.set, c.column, c.temperature, &value));
        EXPECT_NEAR(value, c.value, 1e-5f);
    }
    float value = -1.0f;
    EXPECT_FALSE(CHEM_BufferValueAt(1, 0, 25.0f, &value));
    // Set 1 has columns 1 to 4, so both 0 and 5 are refused.
    EXPECT_FALSE(CHEM_BufferValueAt(1, 5, 25.0f, &value));  // set 1 has four buffers
    EXPECT_FALSE(CHEM_BufferValueAt(0, 1, 25.0f, &value));
    EXPECT_FALSE(CHEM_BufferValueAt(11, 1, 25.0f, &value));
    // A NaN temperature is refused here, unlike recognition with an oversized table.
    EXPECT_FALSE(CHEM_BufferValueAt(1, 1, std::numeric_limits<float>::quiet_NaN(), &value));
    EXPECT_EQ(value, -1.0f);
    // A null output pointer is refused.
    EXPECT_FALSE(CHEM_BufferValueAt(1, 1, 25.0f, nullptr));
}

}  // namespace
