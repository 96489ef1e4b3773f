/*
 * Known-answer tests for the text parsers. Each parser takes a pointer to a text cursor and a
 * result pointer and returns a bool. On success it moves the cursor past what it consumed and
 * stores the result; on failure the tests require both the cursor and the result to be untouched.
 * The helpers copy every input into a heap block of exactly its size, and they report the number
 * of characters consumed or -1. The cases cover signed, unsigned and hexadecimal 32-bit integers,
 * doubles, MAC addresses with a flags byte, dotted IPv4 addresses, and null arguments.
 */
#include "vt_parse.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <memory>

namespace {

// The text in a heap block of exactly its size, so that AddressSanitizer reports any read past
// the terminator.
std::unique_ptr<char[]> ExactCopy(const char* text) {
    const std::size_t size = std::strlen(text) + 1;
    auto copy = std::make_unique<char[]>(size);
    std::memcpy(copy.get(), text, size);
    return copy;
}

// Runs a parser on the text; returns the number of characters consumed, or -1 when it failed
// (checking that a failure leaves the cursor where it was).
template <typename T, typename Parser>
int Parse(Parser parser, const char* text, T* result) {
    // The consumed count is the cursor's distance from the start of the copy, so leading blanks
    // that were skipped count toward it.
    const auto copy = ExactCopy(text);
    const char* cursor = copy.get();
    if (!parser(&cursor, result)) {
        EXPECT_EQ(cursor, copy.get()) << "cursor moved on failure";
        return -1;
    }
    return static_cast<int>(cursor - copy.get());
}

// Known answers worked by hand. consumed -1 means the parse fails.
TEST(VtParse, Integers) {
    struct Case {
        const char* text;
        int consumed;
        std::int64_t value;
    };
    // In "  -42x", five characters are consumed and parsing stops at the x. Only one sign is
    // taken. The range is exactly that of a signed 32-bit value, so one step past either end fails
    // instead of wrapping.
    constexpr Case kLong[] = {
        {"  -42x", 5, -42},
        {"\t+7 ", 3, 7},
        {"007", 3, 7},
        {"2147483647", 10, 2147483647},
        {"-2147483648", 11, -2147483648LL},
        {"2147483648", -1, 0},
        {"-2147483649", -1, 0},
        {"21474836470", -1, 0},
        {"+-1", -1, 0},
        {"--1", -1, 0},
        {"-", -1, 0},
        {"", -1, 0},
        {"x1", -1, 0},
    };
    for (const Case& c : kLong) {
        SCOPED_TRACE(c.text);
        // The sentinel 12345 shows whether a failed parse wrote to the result.
        std::int32_t value = 12345;
        EXPECT_EQ(Parse(VT_PARSE_Long, c.text, &value), c.consumed);
        EXPECT_EQ(value, c.consumed < 0 ? 12345 : c.value);
    }
    // A plus sign is accepted but a minus fails. In " +5." parsing stops before the dot after
    // three characters.
    constexpr Case kULong[] = {
        {"4294967295", 10, 4294967295LL},
        {"4294967296", -1, 0},
        {"42949672950", -1, 0},
        {" +5.", 3, 5},
        {"0", 1, 0},
        {"-5", -1, 0},
        {"++5", -1, 0},
    };
    for (const Case& c : kULong) {
        SCOPED_TRACE(c.text);
        std::uint32_t value = 12345;
        EXPECT_EQ(Parse(VT_PARSE_ULong, c.text, &value), c.consumed);
        EXPECT_EQ(value, c.consumed < 0 ? 12345 : c.value);
    }
    // The 0x prefix is optional. In "  ff;" four characters are consumed and parsing stops at the
    // semicolon. In "0X10" only the leading 0 is read, giving 0. A prefix with no digits fails.
    constexpr Case kHex[] = {
        {"0x1A2b", 6, 0x1A2B},
        {"  ff;", 4, 0xFF},
        {"FFFFFFFF", 8, 0xFFFFFFFF},
        {"000000001FF", 11, 0x1FF},  // leading zeros do not count against the eight digits
        {"100000000", -1, 0},
        {"0X10", 1, 0},  // the prefix takes a lower-case x only
        {"0x", -1, 0},
        {"g", -1, 0},
    };
    for (const Case& c : kHex) {
        SCOPED_TRACE(c.text);
        std::uint32_t value = 12345;
        EXPECT_EQ(Parse(VT_PARSE_Hex, c.text, &value), c.consumed);
        EXPECT_EQ(value, c.consumed < 0 ? 12345 : c.value);
    }
}

TEST(VtParse, Doubles) {
    struct Case {
        const char* text;
        int consumed;
        double value;
    };
    constexpr double kInf = std::numeric_limits<double>::infinity();
    // Both ".5" and "5." are accepted, but "." alone is not. An exponent marker needs digits after
    // it. Text that continues like a number, as in "1.2.3", "1e5.0" or "1e5e2", fails the whole
    // parse; an unrelated character only ends it, as with the x in "+3x". Overflow gives infinity
    // and underflow gives zero.
    constexpr Case kCases[] = {
        {"1.5e3", 5, 1500.0},
        {"-2.5", 4, -2.5},
        {"  +3x", 4, 3.0},
        {".5", 2, 0.5},
        {"5.", 2, 5.0},
        {"1.5E-3", 6, 0.0015},
        {"12e+2 ", 5, 1200.0},
        {"0.000123456", 11, 0.000123456},
        {"1e400", 5, kInf},
        {"1e-400", 6, 0.0},
        {"1e99999999999999999999", 22, kInf},  // the exponent saturates instead of overflowing
        {"1.5e", -1, 0.0},
        {"1.5e+", -1, 0.0},
        {"1.2.3", -1, 0.0},
        {"1e5.0", -1, 0.0},
        {"1e5e2", -1, 0.0},
        {".", -1, 0.0},
        {"-e5", -1, 0.0},
        {"abc", -1, 0.0},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.text);
        double value = 12345.0;
        EXPECT_EQ(Parse(VT_PARSE_Double, c.text, &value), c.consumed);
        if (c.consumed < 0) {
            EXPECT_EQ(value, 12345.0);
        } else if (std::isinf(c.value) || c.value == 0.0) {
            EXPECT_EQ(value, c.value);
        } else {
            // Scaling by repeated multiplication may leave the last bits off.
            EXPECT_NEAR(value, c.value, std::fabs(c.value) * 1e-15);
        }
    }
}

TEST(VtParse, MacAddresses) {
    struct Case {
        const char* text;
        int consumed;
        std::uint8_t bytes[6];
        std::uint8_t flags;
    };
    // An address is six groups of two hex digits joined by colons, in either letter case. The
    // expected flags are 0 for an ordinary address, 2 when the first byte is 01, and 1 for all
    // zeros. A short group, a group that is too long, another separator or a missing last group
    // all fail.
    constexpr Case kCases[] = {
        {"00:1A:2b:3C:4D:5E rest", 17, {0x00, 0x1A, 0x2B, 0x3C, 0x4D, 0x5E}, 0},
        {" 01:00:5E:00:00:01", 18, {0x01, 0x00, 0x5E, 0x00, 0x00, 0x01}, 2},  // group address
        {"00:00:00:00:00:00", 17, {}, 1},
        {"0:1A:2B:3C:4D:5E", -1, {}, 0},  // a group's second character must be a digit
        {"100:1A:2B:3C:4D:5E", -1, {}, 0},
        {"00-1A-2B-3C-4D-5E", -1, {}, 0},
        {"00:1A:2B:3C:4D", -1, {}, 0},
        {"00:1A:2B:3C:4D:", -1, {}, 0},  // ends where a group should start
        {"00:1A:2B:3C:4D:5", -1, {}, 0},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.text);
        const auto copy = ExactCopy(c.text);
        const char* cursor = copy.get();
        // Bytes and flags start at 9, so a failed parse can be shown to have left them alone.
        std::uint8_t bytes[6] = {9, 9, 9, 9, 9, 9};
        std::uint8_t flags = 9;
        const bool ok = VT_PARSE_MacAddress(&cursor, bytes, &flags);
        EXPECT_EQ(ok, c.consumed >= 0);
        if (ok) {
            EXPECT_EQ(cursor - copy.get(), c.consumed);
            EXPECT_EQ(std::memcmp(bytes, c.bytes, 6), 0);
            EXPECT_EQ(flags, c.flags);
        } else {
            EXPECT_EQ(cursor, copy.get());
            EXPECT_EQ(bytes[0], 9);
            EXPECT_EQ(flags, 9);
        }
    }
}

TEST(VtParse, IpAddresses) {
    struct Case {
        const char* text;
        int consumed;
        std::uint32_t value;
    };
    constexpr Case kCases[] = {
        {"192.168.0.1", 11, 192u << 24 | 168u << 16 | 1u},
        {" 10.0.0.1x", 9, 0x0A000001},
        {"1.2.3.4 5.6.7.8", 7, 0x01020304},  // a blank after a digit ends the address
        {"010.000.000.255", 15, 0x0A0000FF},
        {"192.168.0", -1, 0},
        {"1.2.3.4.5", -1, 0},
        {"1.2.3.4 .", 7, 0x01020304},
        {"256.1.1.1", -1, 0},
        {"1..2.3", -1, 0},
        {"1.2.3.", -1, 0},
        {"a.b.c.d", -1, 0},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.text);
        std::uint32_t value = 12345;
        EXPECT_EQ(Parse(VT_PARSE_IpAddress, c.text, &value), c.consumed);
        EXPECT_EQ(value, c.consumed < 0 ? 12345u : c.value);
    }
}

// A null cursor pointer, a null text behind it, and a null result each make the parser return
// false. None of them moves the text cursor.
TEST(VtParse, NullArgumentsFail) {
    const char* const start = "1";
    const char* text = start;
    const char* none = nullptr;
    std::int32_t value = 0;
    std::uint32_t unsigned_value = 0;
    EXPECT_FALSE(VT_PARSE_Long(nullptr, &value));
    EXPECT_FALSE(VT_PARSE_Long(&none, &value));
    EXPECT_FALSE(VT_PARSE_ULong(&text, nullptr));
    EXPECT_FALSE(VT_PARSE_Double(&text, nullptr));
    EXPECT_FALSE(VT_PARSE_Hex(&none, &unsigned_value));
    EXPECT_FALSE(VT_PARSE_IpAddress(&text, nullptr));
    EXPECT_FALSE(VT_PARSE_MacAddress(&text, nullptr, nullptr));
    EXPECT_EQ(text, start);
}

}  // namespace
