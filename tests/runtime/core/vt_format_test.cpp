/*
 * Checks the vt_format text formatters against hand-worked texts and against properties that tie
 * them to integer formatting and to the vt_parse readers. The fixed-size formatters take an output
 * buffer and its size, write a terminated text and return its length without the terminator.
 * FormatInto wraps one such call so every check also confirms nothing is written at or past the
 * given size. The known-answer table runs each row at a roomy size, the exact size, one byte short
 * and zero, so a formatter must refuse rather than truncate. The G-format tests instead pass a
 * cursor that advances by each appended text.
 */
#include "vt_format.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <functional>
#include <limits>
#include <string>
#include <vector>

#include "vt_parse.h"

namespace {

// Shared by the non-finite rows; -kNaN differs from kNaN only in its sign bit, which the formatter
// prints as -NaN.
constexpr double kInf = std::numeric_limits<double>::infinity();
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

// Runs a formatting call into a buffer of exactly `size` bytes with guard bytes behind it, checks
// the guards and that the returned length matches the text, and returns the text.
std::string FormatInto(std::size_t size, const std::function<std::size_t(char*, std::size_t)>& f) {
    // Any byte value works as the guard as long as the check below compares against the same one.
    constexpr char kGuard = '\x5A';
    // Eight guard bytes follow the usable area; a formatter that writes even one byte past size
    // changes one of them and the loop reports its index.
    std::vector<char> buffer(size + 8, kGuard);
    // f is told only size, not the vector's length, so the guard area lies outside what it may
    // use.
    const std::size_t length = f(buffer.data(), size);
    for (std::size_t i = size; i < buffer.size(); ++i) {
        EXPECT_EQ(buffer[i], kGuard) << "written past the size at " << i;
    }
    // With size 0 no terminator can be written, so reading the buffer as a string would run into
    // the guards; a sentinel is returned instead and the call must report 0.
    if (size == 0) {
        EXPECT_EQ(length, 0u);
        return "<nothing>";
    }
    // Comparing the length up to the first zero byte with the returned count catches a return
    // value that disagrees with what was written.
    const std::string text(buffer.data());
    EXPECT_EQ(text.size(), length);
    return text;
}

// Known answers worked by hand; each row also runs with one byte less than the text needs, which
// must give an empty text and 0.
struct FormatCase {
    const char* name;
    // Binds every argument except buffer and size, so FormatInto can repeat the same call at any
    // size.
    std::function<std::size_t(char*, std::size_t)> call;
    const char* expected;
};

TEST(VtFormat, KnownTextsAndTheirExactFit) {
    // Rows show the rules by example: a Hex digit count of 0 still prints one digit and 12 stops
    // at 8; -0.004 at 2 decimals loses its sign as 0.00; -0.5 at 0 decimals goes away from zero to
    // -1; negative decimals act as 0; 9.996 in E form carries into the exponent as 1.00E1.
    const FormatCase kCases[] = {
        {"Long min", [](char* b, std::size_t n) { return VT_FORMAT_Long(b, INT32_MIN, n); },
         "-2147483648"},
        {"Long max", [](char* b, std::size_t n) { return VT_FORMAT_Long(b, INT32_MAX, n); },
         "2147483647"},
        {"Long 0", [](char* b, std::size_t n) { return VT_FORMAT_Long(b, 0, n); }, "0"},
        {"Long -7", [](char* b, std::size_t n) { return VT_FORMAT_Long(b, -7, n); }, "-7"},
        {"ULong max", [](char* b, std::size_t n) { return VT_FORMAT_ULong(b, UINT32_MAX, n); },
         "4294967295"},
        {"ULong 1000", [](char* b, std::size_t n) { return VT_FORMAT_ULong(b, 1000, n); }, "1000"},
        {"Hex 2 digits",
         [](char* b, std::size_t n) { return VT_FORMAT_Hex(b, 0x1A2B, n, 2, true); }, "0x2B"},
        {"Hex 0 digits",
         [](char* b, std::size_t n) { return VT_FORMAT_Hex(b, 0x1A2B, n, 0, true); }, "0xB"},
        {"Hex 12 digits",
         [](char* b, std::size_t n) { return VT_FORMAT_Hex(b, 0xBEEF, n, 12, false); }, "0000BEEF"},
        {"Hex upper case",
         [](char* b, std::size_t n) { return VT_FORMAT_Hex(b, 0xabcdef01, n, 8, false); },
         "ABCDEF01"},
        {"Double -0.004", [](char* b, std::size_t n) { return VT_FORMAT_Double(b, 2, -0.004, n); },
         "0.00"},
        {"Double 12.5", [](char* b, std::size_t n) { return VT_FORMAT_Double(b, 0, 12.5, n); },
         "13"},
        {"Double -0.5", [](char* b, std::size_t n) { return VT_FORMAT_Double(b, 0, -0.5, n); },
         "-1"},
        {"Double 0.5", [](char* b, std::size_t n) { return VT_FORMAT_Double(b, 3, 0.5, n); },
         "0.500"},
        {"Double -2.26", [](char* b, std::size_t n) { return VT_FORMAT_Double(b, 1, -2.26, n); },
         "-2.3"},
        // 2.25 + 0.05 is 2.2999999999999998 in double: the half rounds down here.
        {"Double 2.25", [](char* b, std::size_t n) { return VT_FORMAT_Double(b, 1, 2.25, n); },
         "2.2"},
        {"Double 123.456",
         [](char* b, std::size_t n) { return VT_FORMAT_Double(b, 2, 123.456, n); }, "123.46"},
        {"Double 99.996", [](char* b, std::size_t n) { return VT_FORMAT_Double(b, 2, 99.996, n); },
         "100.00"},
        {"Double negative decimals",
         [](char* b, std::size_t n) { return VT_FORMAT_Double(b, -3, 7.4, n); }, "7"},
        {"Double 1e6", [](char* b, std::size_t n) { return VT_FORMAT_Double(b, 2, 1e6, n); },
         "1000000.00"},
        {"Double NaN", [](char* b, std::size_t n) { return VT_FORMAT_Double(b, 2, kNaN, n); },
         "NaN"},
        {"Double -NaN", [](char* b, std::size_t n) { return VT_FORMAT_Double(b, 2, -kNaN, n); },
         "-NaN"},
        {"Double -INF", [](char* b, std::size_t n) { return VT_FORMAT_Double(b, 2, -kInf, n); },
         "-INF"},
        {"E 1500",
         [](char* b, std::size_t n) { return VT_FORMAT_DoubleToEFormat(b, 2, 1500.0, n); },
         "1.50E3"},
        {"E 5", [](char* b, std::size_t n) { return VT_FORMAT_DoubleToEFormat(b, 0, 5.0, n); },
         "5E0"},
        {"E 0", [](char* b, std::size_t n) { return VT_FORMAT_DoubleToEFormat(b, 3, 0.0, n); },
         "0.000E0"},
        {"E -0.00012",
         [](char* b, std::size_t n) { return VT_FORMAT_DoubleToEFormat(b, 1, -0.00012, n); },
         "-1.2E-4"},
        {"E carry into exponent",
         [](char* b, std::size_t n) { return VT_FORMAT_DoubleToEFormat(b, 2, 9.996, n); },
         "1.00E1"},
        {"E largest double rounds up",
         [](char* b, std::size_t n) {
             // The largest double is about 1.8E308, so at 0 decimals its mantissa rounds to 2 and
             // the text stays finite rather than turning into INF.
             return VT_FORMAT_DoubleToEFormat(b, 0, std::numeric_limits<double>::max(), n);
         },
         "2E308"},
        {"E largest double",
         [](char* b, std::size_t n) {
             // With 2 decimals the mantissa keeps 1.80, and the minus sign leads as in the fixed
             // form.
             return VT_FORMAT_DoubleToEFormat(b, 2, -std::numeric_limits<double>::max(), n);
         },
         "-1.80E308"},
        {"E INF", [](char* b, std::size_t n) { return VT_FORMAT_DoubleToEFormat(b, 2, kInf, n); },
         "INF"},
        {"E signed 1500",
         [](char* b, std::size_t n) { return vantor::FormatDoubleSignedExponent(b, 3, 1500.0, n); },
         "1.500E+03"},
        {"E signed 2e-12",
         [](char* b, std::size_t n) { return vantor::FormatDoubleSignedExponent(b, 10, 2e-12, n); },
         "2.0000000000E-012"},
        {"MAC",
         [](char* b, std::size_t n) {
             // Each byte prints as two upper-case hex digits in array order, joined by colons.
             const std::uint8_t mac[6] = {0x00, 0x1A, 0x2B, 0x3C, 0x4D, 0x5E};
             return VT_FORMAT_MacAddress(b, mac, n);
         },
         "00:1A:2B:3C:4D:5E"},
        {"IP",
         [](char* b, std::size_t n) {
             // The value's highest byte prints first: 0xC0 is 192 and 0xA8 is 168.
             const std::uint32_t ip = 0xC0A80001;
             return VT_FORMAT_IpAddress(b, &ip, false, n);
         },
         "192.168.0.1"},
        {"IP zero padded",
         [](char* b, std::size_t n) {
             // With padding on, every part has three digits, so 10 becomes 010 and 0 becomes 000.
             const std::uint32_t ip = 0x0A000001;
             return VT_FORMAT_IpAddress(b, &ip, true, n);
         },
         "010.000.000.001"},
        {"IP longest",
         [](char* b, std::size_t n) {
             // All four parts at 255 give the longest text, 15 characters plus the terminator.
             const std::uint32_t ip = 0xFFFFFFFF;
             return VT_FORMAT_IpAddress(b, &ip, false, n);
         },
         "255.255.255.255"},
    };
    for (const FormatCase& c : kCases) {
        SCOPED_TRACE(c.name);
        // needed counts the terminator, so the one-short run has room for every character but not
        // the end mark.
        const std::size_t needed = std::strlen(c.expected) + 1;
        EXPECT_EQ(FormatInto(needed + 20, c.call), c.expected);
        EXPECT_EQ(FormatInto(needed, c.call), c.expected);
        // One byte short must give an empty text and 0, so no partial text is ever left in the
        // buffer.
        EXPECT_EQ(FormatInto(needed - 1, c.call), "");
        // Size 0 must write nothing at all, not even a terminator; all eight guard bytes then
        // start at index 0.
        EXPECT_EQ(FormatInto(0, c.call), "<nothing>");
    }
}

TEST(VtFormat, ExponentFormNeedsRoomForItsExponent) {
    // The plain form refuses sizes below 4 even for a text that would fit; the signed form needs
    // decimals + exponent width + 2.
    EXPECT_EQ(FormatInto(3, [](char* b,
                               std::size_t n) { return VT_FORMAT_DoubleToEFormat(b, 0, 5.0, n); }),
              "");
    // Size 4 is the exact fit for 5E0 and its terminator.
    EXPECT_EQ(FormatInto(4, [](char* b,
                               std::size_t n) { return VT_FORMAT_DoubleToEFormat(b, 0, 5.0, n); }),
              "5E0");
    // A huge decimal count must give an empty text and 0 even in a large buffer, without writing
    // past its 1000 bytes.
    EXPECT_EQ(FormatInto(1000,
                         [](char* b, std::size_t n) {
                             return VT_FORMAT_DoubleToEFormat(b, INT32_MAX, 1.0, n);
                         }),
              "");
}

TEST(VtFormat, DoubleAgreesWithIntegerText) {
    // Property: rounding by adding a half unit and scaling by 0.1 keeps every digit of values up
    // to 2^31, so fixed point equals the integer text with the point put in.
    char fixed[32];
    char integer[32];
    // 430 samples from INT32_MIN upward in steps of 9999991; the last one is 2142512491.
    for (std::int64_t n = -2147483648LL; n <= 2147483647LL; n += 9999991) {
        SCOPED_TRACE(n);
        // With 0 decimals the fixed form must equal the integer text character for character.
        VT_FORMAT_Long(integer, static_cast<std::int32_t>(n), sizeof integer);
        // ASSERT stops the test at the first sample that gives no text, before the comparison
        // reads the buffer.
        ASSERT_GT(VT_FORMAT_Double(fixed, 0, static_cast<double>(n), sizeof fixed), 0u);
        EXPECT_STREQ(fixed, integer);

        // n / 1000 truncates toward zero, keeping the hundredths within about ±2147483.
        const std::int32_t hundredths = static_cast<std::int32_t>(n / 1000);
        VT_FORMAT_Long(integer, hundredths, sizeof integer);
        std::string expected = integer;
        const std::size_t sign = hundredths < 0 ? 1 : 0;
        // Pads with zeros after any sign to at least three digits, then puts the point before the
        // last two: -5 gives -005 then -0.05, and 0 gives 000 then 0.00.
        expected.insert(
            sign, std::string(sign + 3 > expected.size() ? sign + 3 - expected.size() : 0, '0'));
        expected.insert(expected.end() - 2, '.');
        ASSERT_GT(VT_FORMAT_Double(fixed, 2, hundredths / 100.0, sizeof fixed), 0u);
        // fixed is a char array, so comparing it with a std::string compares the text, not
        // pointers.
        EXPECT_EQ(fixed, expected);
    }
}

TEST(VtFormat, GeneralFormat) {
    // One row: value, significant digits and expected text; plain texts keep a digit after the
    // point (2.0, 0.0), and 1234567 at 6 digits or 1e6 at 7 switch to a mantissa with signed
    // exponent while 999999.5 at 7 stays plain.
    struct Case {
        double value;
        std::int32_t digits;
        const char* expected;
    };
    // Worked by hand. 1e-5 with 7 digits goes through single precision, whose value is
    // 9.99999974737875163...e-6.
    constexpr Case kCases[] = {
        {0.5, 6, "0.5"},
        {1.5, 7, "1.5"},
        {2.0, 7, "2.0"},
        {0.0, 7, "0.0"},
        {-0.25, 3, "-0.25"},
        {123.456, 7, "123.456"},
        {999999.5, 7, "999999.5"},
        {1234567.0, 6, "1.234567000E+06"},
        {1e6, 7, "1.000000000E+06"},
        {1e-5, 7, "9.999999747E-06"},
        {-0x1p-21, 16, "-4.76837158203125000E-007"},  // 2^-21: every decimal step is exact
        {1e300, 7, "1.000000000E+300"},  // beyond single precision: from the double, not INF
        {1e-50, 7, "1.000000000E-50"},   // below single precision: from the double, not 0
        {kInf, 7, "INF"},
        {kNaN, 7, "NaN"},
        {1.0, 40, ""},  // 39 decimals do not fit the 32-byte work buffer
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(testing::Message() << c.value << " digits " << c.digits);
        char buffer[40];
        char* cursor = buffer;
        // The return is the appended length without terminator and the cursor must move by exactly
        // that much, so the empty 40-digit row leaves it at the start.
        EXPECT_EQ(VT_FORMAT_DoubleToGFormatQTRF(&cursor, c.value, c.digits, sizeof buffer),
                  std::strlen(c.expected));
        EXPECT_STREQ(buffer, c.expected);
        EXPECT_EQ(cursor, buffer + std::strlen(c.expected));
    }
}

TEST(VtFormat, GeneralFormatAppendsWithinItsSize) {
    char buffer[12];
    std::memset(buffer, 'x', sizeof buffer);
    char* cursor = buffer;
    // The size counts from the cursor: 1.25 and its terminator need 5 of 8 bytes, and the cursor
    // moves 4 so the next text overwrites that terminator.
    EXPECT_EQ(VT_FORMAT_DoubleToGFormatQTRF(&cursor, 1.25, 7, 8), 4u);
    // 7.0 and its terminator fill all 4 bytes, so the joined text ends at buffer[7].
    EXPECT_EQ(VT_FORMAT_DoubleToGFormatQTRF(&cursor, 7.0, 7, 4), 3u);
    EXPECT_STREQ(buffer, "1.257.0");
    // "12.5" and its terminator need 5 bytes: nothing appended, the cursor stays.
    char* before = cursor;
    EXPECT_EQ(VT_FORMAT_DoubleToGFormatQTRF(&cursor, 12.5, 7, 4), 0u);
    EXPECT_EQ(cursor, before);
    EXPECT_STREQ(buffer, "1.257.0");
    // buffer[8] still holding x shows the refused call wrote no partial digits.
    EXPECT_EQ(buffer[8], 'x');
}

TEST(VtFormat, NullArgumentsGiveEmptyText) {
    char buffer[20] = "old";
    // A null address pointer still writes a terminator, clearing the old text, and returns 0.
    EXPECT_EQ(VT_FORMAT_MacAddress(buffer, nullptr, sizeof buffer), 0u);
    EXPECT_STREQ(buffer, "");
    std::strcpy(buffer, "old");
    EXPECT_EQ(VT_FORMAT_IpAddress(buffer, nullptr, false, sizeof buffer), 0u);
    EXPECT_STREQ(buffer, "");
    // A null output buffer, or a null cursor pointer for the G form, returns 0.
    EXPECT_EQ(VT_FORMAT_Long(nullptr, 5, 10), 0u);
    EXPECT_EQ(VT_FORMAT_DoubleToGFormatQTRF(nullptr, 1.0, 7, 10), 0u);
}

TEST(VtFormat, TextsParseBackToTheirValues) {
    // Property: every formatter's text reads back through its parser.
    char text[40];
    // 562 samples in steps of 7654321 across the int32 range, each run through five formatters and
    // their parsers.
    for (std::int64_t n = -2147483648LL; n <= 2147483647LL; n += 7654321) {
        const auto value = static_cast<std::int32_t>(n);
        SCOPED_TRACE(value);
        VT_FORMAT_Long(text, value, sizeof text);
        const char* cursor = text;
        std::int32_t parsed = 0;
        ASSERT_TRUE(VT_PARSE_Long(&cursor, &parsed));
        EXPECT_EQ(parsed, value);
        // The parser must consume the whole text, leaving the cursor on its terminator.
        EXPECT_EQ(*cursor, '\0');

        const auto bits = static_cast<std::uint32_t>(value);
        // The sample's bits are reused unsigned, so negative samples cover the top half of the
        // hex, IP and MAC ranges.
        VT_FORMAT_Hex(text, bits, sizeof text, 8, true);
        cursor = text;
        std::uint32_t hex = 0;
        ASSERT_TRUE(VT_PARSE_Hex(&cursor, &hex));
        EXPECT_EQ(hex, bits);

        // The low bit picks the padding, so both the plain and the zero-padded forms are parsed
        // back.
        VT_FORMAT_IpAddress(text, &bits, (bits & 1u) != 0, sizeof text);
        cursor = text;
        std::uint32_t ip = 0;
        ASSERT_TRUE(VT_PARSE_IpAddress(&cursor, &ip)) << text;
        EXPECT_EQ(ip, bits);

        // The sample's bytes go in low byte first, then 0xFF and 0x00, so every text holds both
        // extreme byte values.
        const std::uint8_t mac[6] = {static_cast<std::uint8_t>(bits),
                                     static_cast<std::uint8_t>(bits >> 8),
                                     static_cast<std::uint8_t>(bits >> 16),
                                     static_cast<std::uint8_t>(bits >> 24),
                                     0xFF,
                                     0x00};
        VT_FORMAT_MacAddress(text, mac, sizeof text);
        cursor = text;
        std::uint8_t parsed_mac[6] = {};
        std::uint8_t flags = 0;
        ASSERT_TRUE(VT_PARSE_MacAddress(&cursor, parsed_mac, &flags)) << text;
        EXPECT_EQ(std::memcmp(parsed_mac, mac, 6), 0) << text;

        // Dividing by 4096 leaves at most 12 binary fraction bits, so 6 decimals are off by at
        // most half a millionth; the extra 1e-9 allows for the parse.
        const double real = value / 4096.0;
        VT_FORMAT_Double(text, 6, real, sizeof text);
        cursor = text;
        double parsed_real = 0.0;
        ASSERT_TRUE(VT_PARSE_Double(&cursor, &parsed_real)) << text;
        EXPECT_NEAR(parsed_real, real, 0.5e-6 + 1e-9) << text;

        // Scaling by 1e-20 moves the value to small exponents; 12 decimals keep the mantissa,
        // which lies in [1, 10), within half a unit in the twelfth place, well inside the 1e-11
        // relative bound.
        VT_FORMAT_DoubleToEFormat(text, 12, real * 1e-20, sizeof text);
        cursor = text;
        ASSERT_TRUE(VT_PARSE_Double(&cursor, &parsed_real)) << text;
        EXPECT_NEAR(parsed_real, real * 1e-20, std::fabs(real * 1e-20) * 1e-11) << text;
    }
}

}  // namespace
