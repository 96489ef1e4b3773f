// The shared reader of image-text numbers: the base-16 string-to-integer rules (answers worked by
// hand from those rules).
#include "hex_number.h"

#include <gtest/gtest.h>

namespace {

TEST(HexNumber, FollowsTheStringToIntegerRules) {
    struct Case {
        const char* text;
        bool read;
        std::uint8_t byte;
        std::size_t end;  // position behind the number
    };
    const Case kCases[] = {
        {"7e", true, 0x7E, 2},
        {"  \t\r\n\v\fFF", true, 0xFF, 9},
        {"+1a", true, 0x1A, 3},
        {"-1", true, 0xFF, 2},
        {"-0x80", true, 0x80, 5},
        {"0x3C rest", true, 0x3C, 4},
        {"0X3c", true, 0x3C, 4},
        {"0xg", true, 0x00, 1},                   // the 0 alone; "x" is no digit
        {"123", true, 0x23, 3},                   // low 8 bits
        {"7FFFFFFF00", true, 0xFF, 10},           // clamped to 0x7FFFFFFF
        {"-FFFFFFFFFFFFFFFFFF", true, 0x00, 19},  // clamped to -0x80000000
        {"", false, 0, 0},
        {"   ", false, 0, 0},
        {"g1", false, 0, 0},
        {"+", false, 0, 0},
        {"- 1", false, 0, 0},
        {"0x", true, 0x00, 1},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.text);
        std::size_t pos = 0;
        std::uint8_t byte = 0xAA;
        EXPECT_EQ(HEX_NUMBER_Read(c.text, &pos, &byte), c.read);
        EXPECT_EQ(byte, c.read ? c.byte : 0xAA);
        EXPECT_EQ(pos, c.end);
    }
}

}  // namespace
