// The number rules of the calibration pages: decimals by magnitude, the prefix factors, the clamp
// of a reference, and the texts of a reference and a measured value.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>
#include <string>

#include "cal_number.h"

namespace {

constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();
constexpr float kInf = std::numeric_limits<float>::infinity();

// Turns the UTF-16 output of CalMeasuredText into a std::string for comparison. It stops at the
// first zero unit, and any unit at or above 0x80 becomes '?', so a non-ASCII character in the
// output fails the comparison instead of being dropped.
std::string Narrow(const char16_t* text) {
    std::string out;
    for (; *text != 0; ++text) {
        out.push_back(*text < 0x80 ? static_cast<char>(*text) : '?');
    }
    return out;
}

// Both rules give fewer decimals as the magnitude grows, and the sign does not change the count.
// The band is chosen by the rounded value: for the reference rule 999.9 keeps 1 decimal, but
// 999.95 would round to 1000.0, so it gets 0. Tiny values and NaN get the widest count, 3.
TEST(CalNumber, DecimalsByMagnitudeOfBothRules) {
    struct Case {
        const CalDecimalsRule* rule;
        float value;
        std::uint8_t decimals;
    };
    const CalDecimalsRule* ref = &CAL_DECIMALS_REFERENCE;
    const CalDecimalsRule* mea = &CAL_DECIMALS_MEASURED;
    const Case cases[] = {
        {ref, 0.0f, 3},      {ref, 1e-9f, 3},    {ref, 1e-12f, 3},   {ref, 12.3456f, 2},
        {ref, -12.3456f, 2}, {ref, 999.9f, 1},   {ref, 999.95f, 0},  {ref, 1234.5678f, 0},
        {ref, kNaN, 3},      {mea, 7.0049f, 4},  {mea, 9.99999f, 3}, {mea, -9.99999f, 3},
        {mea, 1234.56f, 1},  {mea, 9999.95f, 0}, {mea, 20000.0f, 0}, {mea, -1e9f, 0},
    };
    for (const Case& c : cases) {
        // start is cast to int because a uint8_t would stream as a character.
        SCOPED_TRACE(testing::Message() << "start " << int(c.rule->start) << " value " << c.value);
        EXPECT_EQ(CalDecimalsByMagnitude(*c.rule, c.value), c.decimals);
    }
}

// The array index is the prefix code, and the expected factor is the exact double at that
// position.
TEST(CalNumber, PrefixFactorsOfTheTypedPrefix) {
    const double factors[] = {1, 1e6, 1e3, 1, 1e-3, 1e-6, 1e-9, 1, 1e-3, 1e3, 1e-6, 1};
    for (std::uint8_t code = 0; code < std::size(factors); ++code) {
        EXPECT_EQ(CalPrefixFactor(code), factors[code]) << int(code);
    }
    // mmHg and the codes above carry no factor for a reference.
    EXPECT_EQ(CalPrefixFactor(12), 1.0);
    EXPECT_EQ(CalPrefixFactor(255), 1.0);
}

// Exact float equality holds because the clamp returns either the input or one of the limits
// unchanged.
TEST(CalNumber, ClampKeepsTheReferenceInsideItsLimitsAndTurnsNaNIntoTheMinimum) {
    const CalLimits limits{0.5f, 70.0f};
    EXPECT_EQ(CalClampReference(kNaN, limits), 0.5f);
    EXPECT_EQ(CalClampReference(-kInf, limits), 0.5f);
    EXPECT_EQ(CalClampReference(kInf, limits), 70.0f);
    EXPECT_EQ(CalClampReference(0.05f, limits), 0.5f);
    EXPECT_EQ(CalClampReference(71.0f, limits), 70.0f);
    EXPECT_EQ(CalClampReference(12.5f, limits), 12.5f);
    // CalEntryLimits(1) has a minimum of -2, the same pH minimum the limits test expects from its
    // table.
    EXPECT_EQ(CalClampReference(kNaN, CalEntryLimits(1)), -2.0f);
}

// For ppb, the stored 0.05 ppm is scaled by 1000 to 50, which falls in the two-decimal band,
// giving "50.00". For S/cm, 5e-6 is auto-ranged to prefix 5, whose factor is 1e-6, so it shows
// "5.000".
TEST(CalNumber, ReferenceTextAndEntryByUnit) {
    struct Case {
        std::uint32_t unit;
        float stored;
        const char* text;
        std::uint8_t prefix;
    };
    // pH (1), ppb (6, stored in ppm), S/cm (27, auto-ranged).
    const Case cases[] = {
        {1, 0.000000001f, "0.000", 3}, {1, 1234.5678f, "1235", 3}, {1, 12.3456f, "12.35", 3},
        {1, -1.5f, "-1.500", 3},       {6, 0.05f, "50.00", 3},     {6, 0.5f, "500.0", 3},
        {27, 5e-6f, "5.000", 5},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "unit " << c.unit << " stored " << c.stored);
        char text[16];
        // The 99 sentinel makes the test fail if the call never writes the prefix.
        std::uint8_t prefix = 99;
        CalReferenceText(c.unit, c.stored, text, sizeof text, &prefix);
        EXPECT_STREQ(text, c.text);
        EXPECT_EQ(prefix, c.prefix);
    }

    // CalReferenceFromEntry undoes the text. Typing 50 for unit 6 or 8 with prefix 3 gives back
    // 0.05, while units 27 and 28 multiply by the factor of the typed prefix, such as 2 × 1e6 for
    // code 1. Prefix 12 has factor 1, so the entry stays 5.
    EXPECT_EQ(CalReferenceFromEntry(6, 50.0, 3), 0.05f);
    EXPECT_EQ(CalReferenceFromEntry(8, 50.0, 3), 0.05f);
    EXPECT_EQ(CalReferenceFromEntry(27, 5.0, 5), 5e-6f);
    EXPECT_EQ(CalReferenceFromEntry(28, 2.0, 1), 2e6f);
    EXPECT_EQ(CalReferenceFromEntry(27, 5.0, 12), 5.0f);
    // Other units take the number as typed, whatever prefix the keyboard left.
    EXPECT_EQ(CalReferenceFromEntry(1, 7.01, 5), 7.01f);
}

// A nonzero status overrides the value: 1 shows "*****", 2 shows "_____", and 3 or 9 show "-----".
// With status 0, a value that overflows when rounded shows "*****" above the range and "_____"
// below it, and non-finite values show "-----". The unit 6 case 9.9996 is scaled to 9999.6 and
// overflows, while 9999.4 still fits.
TEST(CalNumber, MeasuredTextShowsTheValueOrItsPlaceholder) {
    struct Case {
        std::uint32_t unit;
        std::uint8_t status;
        float value;
        const char* text;
    };
    const Case cases[] = {
        {1, 0, 7.0049f, "7.00"},     {1, 0, -0.0f, "0.00"},       {1, 0, -1.999f, "-2.00"},
        {31, 0, 1.23456f, "1.2346"}, {31, 0, 1234.56f, "1234.6"}, {6, 0, 0.0123456f, "12.346"},
        {6, 0, 9.9996f, "*****"},    {1, 0, 9999.6f, "*****"},    {1, 0, -9999.6f, "_____"},
        {1, 0, 9999.4f, "9999.4"},   {1, 0, kNaN, "-----"},       {1, 0, kInf, "-----"},
        {1, 0, -kInf, "-----"},      {1, 1, 7.0f, "*****"},       {1, 2, 7.0f, "_____"},
        {1, 3, 7.0f, "-----"},       {1, 9, 7.0f, "-----"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message()
                     << "unit " << c.unit << " status " << int(c.status) << " value " << c.value);
        char16_t text[16];
        std::uint8_t prefix = 99;
        CalMeasuredText(c.unit, c.status, c.value, text, std::size(text), &prefix);
        EXPECT_EQ(Narrow(text), c.text);
        // Every unit in the table reports prefix 3; only the auto-ranged unit 27 below reports a
        // different one.
        EXPECT_EQ(prefix, 3);
    }

    char16_t text[16];
    std::uint8_t prefix = 99;
    CalMeasuredText(27, 0, 5e-6f, text, std::size(text), &prefix);
    EXPECT_EQ(Narrow(text), "5.000");
    EXPECT_EQ(prefix, 5);
}

// Limits depend on the unit, the type code, and whether the offset or the slope is calibrated. The
// sensor's own limits replace the others only in the case shown, the digital ozone slope on unit
// 5; the same type on another channel uses 0.03 to 5.
TEST(CalNumber, ReferenceLimitsTakeTheOverridesOfTypeAndSlopeOrOffset) {
    struct Case {
        std::uint32_t unit;
        std::uint8_t type;
        bool offset;
        bool digital;
        CalLimits limits;
    };
    const CalLimits sensor{0.01f, 9.5f};
    const Case cases[] = {
        {1, 0, false, false, {-2.0f, 16.0f}},  // pH: the table
        {6, 1, true, false, {0.0f, 0.5f}},     // amperometric O2 offset in ppb
        {6, 1, false, false, {0.5f, 70.0f}},   // ... slope
        {5, 12, false, false, {0.0f, 45.0f}},  // optical O2: only the maximum
        {6, 12, true, false, {0.0f, 45.0f}},
        {5, 13, false, true, {0.01f, 9.5f}},   // ozone slope, digital: the sensor's
        {5, 13, false, false, {0.03f, 5.0f}},  // ... on another channel
        {7, 13, true, true, {0.0f, 0.0f}},     // ozone offset
        {5, 17, true, false, {0.0f, 0.5f}},
        {9, 12, false, false, {0.0f, 63.0f}},
        {9, 17, false, false, {1.05f, 100.0f}},
        {10, 13, true, false, {0.0f, 5.0f}},
        {10, 2, false, false, {5.0f, 500.0f}},
        {11, 12, true, false, {0.0f, 63.0f}},
        {34, 3, true, false, {1.05f, 100.0f}},
        {12, 5, false, false, {0.0f, 9999.0f}},
        {35, 12, false, false, {0.0f, 630.0f}},
        {36, 17, false, false, {0.0f, 9999.0f}},
        {35, 13, false, false, {0.0f, 630.0f}},  // no cell: the table
        {79, 12, false, false, {0.0f, 472.5388584f}},
        {79, 17, false, false, {0.0f, 9999.0f}},
        {79, 1, false, false, {0.0f, 472.54f}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "unit " << c.unit << " type " << int(c.type)
                                        << (c.offset ? " offset" : " slope"));
        // Passing nullptr means no sensor limits are offered.
        const CalLimits limits =
            CalReferenceLimits(c.unit, c.type, c.offset, c.digital ? &sensor : nullptr);
        // Exact comparison, so a computed maximum such as 472.5388584 must match to the last bit
        // of the float.
        EXPECT_EQ(limits.minimum, c.limits.minimum);
        EXPECT_EQ(limits.maximum, c.limits.maximum);
    }
}

}  // namespace
