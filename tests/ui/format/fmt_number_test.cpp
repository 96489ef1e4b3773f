// Value texts, placeholders, decimals and the entry of scaled numbers.
//
// Known answers: the single-precision results come from an independent Python script that follows
// the firmware's steps with every float rounded through struct packing; the decimals were worked
// by hand and checked with the same script.
#include "fmt_number.h"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <limits>
#include <string>

namespace {

constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();
constexpr float kInf = std::numeric_limits<float>::infinity();

// Copies the UTF-16 text up to its first null into a std::string, replacing any unit of 0x80 or
// above with '?', so that expected texts can be plain ASCII literals. The formatter must therefore
// null-terminate within the buffer, or the loop would run on past it.
std::string Narrow(const char16_t* text) {
    std::string out;
    for (; *text != u'\0'; ++text) {
        out.push_back(*text < 0x80 ? static_cast<char>(*text) : '?');
    }
    return out;
}

// Returns only the upper bound. Passing nullptr for the lower bound also shows that
// FMT_RangeForDigits accepts a missing min pointer. For example, Max(3, 1) gives the float
// 999.94897 from the first table.
float Max(std::uint8_t digits, std::uint8_t decimals) {
    float max = 0.0f;
    FMT_RangeForDigits(digits, decimals, &max, nullptr);
    return max;
}

TEST(FmtNumber, RangeForDigitsFollowsTheSingleStepsOfTheFirmware) {
    struct Case {
        std::uint8_t digits;
        std::uint8_t decimals;
        std::uint32_t max_bits;  // from the script: 10^n - 0.51 x 10^-d in its float steps
    };
    constexpr Case kCases[] = {
        {3, 1, std::bit_cast<std::uint32_t>(0x1.f3f978p+9f)},   // 999.94897
        {3, 2, std::bit_cast<std::uint32_t>(0x1.f3ff58p+9f)},   // 999.99487
        {4, 0, std::bit_cast<std::uint32_t>(0x1.387becp+13f)},  // 9999.4902
        {0, 0, std::bit_cast<std::uint32_t>(0x1.f5c29p-2f)},    // 0.49
    };
    // Each case also requires the lower bound to be the exact negation of the upper bound.
    for (const Case& c : kCases) {
        SCOPED_TRACE(testing::Message() << int{c.digits} << ", " << int{c.decimals});
        float max = 0.0f;
        float min = 0.0f;
        FMT_RangeForDigits(c.digits, c.decimals, &max, &min);
        // The bit patterns are compared instead of the floats, so a result one ulp away still
        // fails; the streamed max shows the value actually produced.
        EXPECT_EQ(std::bit_cast<std::uint32_t>(max), c.max_bits) << max;
        EXPECT_EQ(min, -max);
    }
}

TEST(FmtNumber, ValueTextShowsNumbersAndPlaceholders) {
    // 999.94897 is the bound for three integer digits and one decimal. It separates 999.94, which
    // prints "999.9", from 999.95, which becomes the over-range placeholder even though it would
    // round to a four-digit text.
    const float max31 = Max(3, 1);
    struct Case {
        const char* what;
        float value;
        float decimals;
        float max;
        float min;
        std::size_t size;
        const char* text;
    };
    // The size counts UTF-16 units including the terminator, so "10.000000000" (12 characters)
    // needs 13. Over max, or too long, gives "*****", under min gives "_____", and NaN gives
    // "-----". The decimals argument is truncated toward zero and clamped to 0..9; NaN decimals
    // count as 0. With size 5 even a five-character placeholder cannot fit, and the text is left
    // empty.
    const Case kCases[] = {
        {"negative zero prints as zero", -0.0f, 2, 1e4f, -1e4f, 16, "0.00"},
        {"a small negative number keeps its sign", -0.001f, 2, 1e4f, -1e4f, 16, "-0.00"},
        {"NaN", kNaN, 2, 1e4f, -1e4f, 16, "-----"},
        {"minus infinity", -kInf, 2, 1e4f, -1e4f, 16, "_____"},
        {"plus infinity", kInf, 2, 1e4f, -1e4f, 16, "*****"},
        {"999.95 is above 999.94897, though %.1f rounds it to 4 digits", 999.95f, 1, max31, -max31,
         16, "*****"},
        {"999.94 fits", 999.94f, 1, max31, -max31, 16, "999.9"},
        {"-999.95 is below the minimum", -999.95f, 1, max31, -max31, 16, "_____"},
        {"0.125 is an exact tie: to the even digit", 0.125f, 2, 1e4f, -1e4f, 16, "0.12"},
        {"0.375 is an exact tie: to the even digit", 0.375f, 2, 1e4f, -1e4f, 16, "0.38"},
        {"10.0 with 9 decimals needs 13 units", 10.0f, 9, 1e12f, -1e12f, 12, "*****"},
        {"10.0 with 9 decimals in 13 units", 10.0f, 9, 1e12f, -1e12f, 13, "10.000000000"},
        {"-1e10 without decimals needs 13 units", -1e10f, 0, 1e12f, -1e12f, 12, "*****"},
        {"decimals are truncated", 1.239f, 2.9f, 1e4f, -1e4f, 16, "1.24"},
        {"decimals below 0 count 0", 2.5f, -1.0f, 1e4f, -1e4f, 16, "2"},
        {"decimals above 9 count 9", 0.5f, 12.0f, 1e4f, -1e4f, 16, "0.500000000"},
        {"NaN decimals count 0", 7.75f, kNaN, 1e4f, -1e4f, 16, "8"},
        {"no room even for the placeholder", kNaN, 0, 1e4f, -1e4f, 5, ""},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.what);
        char16_t text[16];
        // The '#' fill makes any write beyond the permitted size visible. For the size-16 cases,
        // unit 15 is checked instead, and none of the short expected texts reach it.
        std::fill(std::begin(text), std::end(text), u'#');
        const std::size_t length = FMT_ValueText(text, c.size, c.value, c.decimals, c.max, c.min);
        EXPECT_EQ(Narrow(text), c.text);
        // The returned length counts the characters written, without the terminator, and is 0 when
        // only the empty text fits.
        EXPECT_EQ(length, std::string(c.text).size());
        EXPECT_EQ(text[c.size < 16 ? c.size : 15], u'#') << "wrote past the buffer";
    }
    // A null buffer yields length 0 whatever the size and value.
    EXPECT_EQ(FMT_ValueText(nullptr, 16, 1.0f, 1, 1e4f, -1e4f), 0u);
}

// Status 1 maps to the over-range text and 2 to the under-range text. Every other status,
// including 0 and 0x101, gives the dash text, so the whole value is compared and not just its low
// byte.
TEST(FmtNumber, PlaceholderTextByStatus) {
    struct Case {
        std::uint32_t status;
        const char* text;
    };
    constexpr Case kCases[] = {
        {1, "*****"}, {2, "_____"}, {3, "-----"}, {0, "-----"}, {0x101, "-----"}};
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.status);
        char16_t text[6];
        EXPECT_EQ(GUI_PlaceholderText(c.status, text, std::size(text)), 5u);
        EXPECT_EQ(Narrow(text), c.text);
    }
    // Five units are one short of a five-character placeholder plus its terminator. The call
    // returns 0, writes the terminator into unit 0, and leaves unit 1 as it was.
    char16_t small[5] = {u'x', u'x', u'x', u'x', u'x'};
    EXPECT_EQ(GUI_PlaceholderText(1, small, std::size(small)), 0u);
    EXPECT_EQ(small[0], u'\0');
    EXPECT_EQ(small[1], u'x');
}

TEST(FmtNumber, DecimalsByWidthDigitsAndRounding) {
    // Each value selects one of four decimal-choosing functions. The width field is passed only to
    // FMT_DecimalsForValue; the other cases set it to 0.
    enum class Fn { ForValue, Signed, Digits, Rounded };
    struct Case {
        Fn fn;
        std::uint8_t a;  // max decimals or digits
        std::uint8_t width;
        float value;
        std::uint8_t decimals;
    };
    // For ForValue, width 6 holding 123.456 leaves 6 - 3 digits - 1 point = 2 decimals. For 0.5 it
    // leaves 4, which is capped at a = 3. For 123456 it would leave -1, which is held at 0. For
    // Digits with a = 4, one integer digit (9.99) leaves 4 decimals and three (999.9) leave 2. The
    // rounding term can add a digit, as with 9.99996.
    constexpr Case kCases[] = {
        {Fn::ForValue, 3, 6, 123.456f, 2},
        {Fn::ForValue, 3, 6, 0.5f, 3},  // one integer digit is always counted
        {Fn::ForValue, 3, 6, 123456.0f, 0},
        {Fn::ForValue, 0, 6, 1.0f, 0},
        {Fn::ForValue, 3, 6, kNaN, 3},    // a NaN counts no digit
        {Fn::ForValue, 3, 1, 0.5f, 0},    // no room at all: never below 0
        {Fn::ForValue, 9, 20, 5e10f, 8},  // at most 11 digits are counted
        {Fn::Signed, 4, 0, -1.5f, 4},     // width 6: digit, point, four decimals
        {Fn::Signed, 4, 0, 1.5f, 4},      // width 7, capped by a
        {Fn::Signed, 4, 0, -12345.0f, 0},
        {Fn::Signed, 4, 0, 12345.0f, 1},
        {Fn::Digits, 4, 0, 9.99996f, 3},  // 0.999996 + 0.0000052 reaches 1
        {Fn::Digits, 4, 0, 9.99f, 4},
        {Fn::Digits, 4, 0, -9.99f, 3},    // the sign takes a place
        {Fn::Digits, 4, 0, 10001.0f, 0},  // above 10^4
        {Fn::Digits, 4, 0, 1e-10f, 4},    // within 1e-9: no digit counting
        {Fn::Digits, 4, 0, -1e-10f, 3},
        {Fn::Digits, 4, 0, -0.0f, 4},  // negative zero counts as zero
        {Fn::Digits, 4, 0, 999.9f, 2},
        {Fn::Digits, 4, 0, 9999.5f, 1},  // 0.99995 + 0.0000052 stays below 1
        {Fn::Digits, 4, 0, 9999.99f, 0},
        {Fn::Rounded, 0, 0, 9.99996f, 3},  // prints 10.0000, which has two digits
        {Fn::Rounded, 0, 0, 9.99f, 4},
        {Fn::Rounded, 0, 0, 99.9996f, 2},  // prints 100.000
        {Fn::Rounded, 0, 0, -0.0f, 4},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(testing::Message() << static_cast<int>(c.fn) << " a " << int{c.a} << " w "
                                        << int{c.width} << " value " << c.value);
        std::uint8_t decimals = 0;
        switch (c.fn) {
            case Fn::ForValue:
                decimals = FMT_DecimalsForValue(c.a, c.width, c.value);
                break;
            case Fn::Signed:
                decimals = FMT_DecimalsForSignedValue(c.a, c.value);
                break;
            case Fn::Digits:
                decimals = FMT_DecimalsForDigits(c.a, c.value);
                break;
            case Fn::Rounded:
                decimals = FMT_DecimalsForRoundedValue(c.value);
                break;
        }
        // Both sides are widened to int so that gtest prints numbers rather than characters.
        EXPECT_EQ(int{decimals}, int{c.decimals});
    }
}

TEST(FmtNumber, ParseScaledTakesTheTypedNumberToTheStoredUnit) {
    struct Case {
        UnitCode unit;
        std::uint8_t prefix;
        const char* text;
        bool ok;
        float value;
    };
    // The typed number is read in the given prefix and converted to the unit's stored scale; 250
    // µg/L, for example, becomes 0.25 mg/L. Leading blanks, a sign and an exponent are accepted,
    // and text after the number is ignored. An empty or non-numeric text, an out-of-range number,
    // or a prefix without a factor for that unit fails, and the value is set to 0.
    constexpr Case kCases[] = {
        {56, UNIT_PREFIX_PSI, "1", true, 68.946f},     // psi to mbar
        {33, UNIT_PREFIX_MICRO, "250", true, 0.25f},   // µg/L to mg/L
        {33, UNIT_PREFIX_MILLI, "250", true, 250.0f},  // mg/L as it is
        {33, UNIT_PREFIX_NONE, "2", true, 2000.0f},    // g/L to mg/L
        {32, UNIT_PREFIX_MICRO, "2", true, 2000.0f},   // µA to nA
        {32, UNIT_PREFIX_NANO, "2", true, 2.0f},
        {32, UNIT_PREFIX_MEGA, "1", true, 1e15f},
        {3, UNIT_PREFIX_MILLI, "1.5", true, 0.0015f},
        {3, UNIT_PREFIX_MILLI, "abc", false, 0.0f},
        {3, UNIT_PREFIX_MILLI, "", false, 0.0f},
        {3, UNIT_PREFIX_KILO, "  +2.5e1x", true, 25000.0f},  // blanks, sign, exponent
        {3, UNIT_PREFIX_NONE, "-4", true, -4.0f},
        {56, UNIT_PREFIX_MMHG, "3", true, 4.0f},
        {56, UNIT_PREFIX_KPA, "1.5", true, 15.0f},
        {7, UNIT_PREFIX_MIN, "2", true, 2.0f},  // the variant codes scale themselves
        {7, UNIT_PREFIX_PH, "7", true, 7.0f},
        {7, UNIT_PREFIX_COUNT, "7", false, 0.0f},
        {32, UNIT_PREFIX_AUTO, "7", false, 0.0f},  // no current factor for "Auto"
        {32, UNIT_PREFIX_PPM, "7", false, 0.0f},
        {3, UNIT_PREFIX_NONE, "1e999", false, 0.0f},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(testing::Message()
                     << c.unit << ", " << int{c.prefix} << ", \"" << c.text << '"');
        // Starting from -1 makes the 0 written on failure distinguishable from an untouched
        // output.
        float value = -1.0f;
        EXPECT_EQ(FMT_ParseScaled(c.unit, c.prefix, c.text, &value), c.ok);
        EXPECT_EQ(value, c.value);
    }
    float untouched = -1.0f;
    // A null text fails before the output is written, so the -1 survives.
    EXPECT_FALSE(FMT_ParseScaled(3, 3, nullptr, &untouched));
    EXPECT_EQ(untouched, -1.0f);
}

TEST(FmtNumber, PrefixTablesByCode) {
    // The table is indexed by prefix code, and each entry must carry its own index.
    for (std::uint8_t code = 0; code < UNIT_PREFIX_COUNT; ++code) {
        EXPECT_EQ(PrefixFactorTable[code].prefix, code);
    }
    // Scale and factor are inverse where both apply.
    for (std::uint8_t code = UNIT_PREFIX_MEGA; code <= UNIT_PREFIX_PPT; ++code) {
        SCOPED_TRACE(int{code});
        EXPECT_NEAR(PrefixFactorTable[code].scale * PrefixFactorTable[code].factor, 1.0, 1e-7);
    }
    struct Case {
        UnitCode unit;
        std::uint8_t prefix;
    };
    // The expected default prefixes are raw codes. An unknown unit such as 0xFFFFFFFF falls back
    // to the same prefix as units 0, 73 and 123.
    constexpr Case kDefaults[] = {{0, 3},   {1, 7},   {10, 7},  {12, 7},        {24, 1},
                                  {25, 2},  {53, 7},  {67, 7},  {72, 1},        {73, 3},
                                  {123, 3}, {124, 3}, {148, 3}, {0xFFFFFFFF, 3}};
    for (const Case& c : kDefaults) {
        EXPECT_EQ(FMT_DefaultPrefix(c.unit), c.prefix) << c.unit;
    }
}

}  // namespace
