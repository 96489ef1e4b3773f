/*
 * Tests the byte-order helpers: an in-place reversal of one simple value, and a copy that moves
 * one fixed-width field from a source cursor to a destination cursor, reversing it on request.
 * Each cursor is a buffer, its size and an offset, and every successful copy moves both offsets
 * forward by the field width. A copy that would run past either buffer returns false and changes
 * neither offset nor any byte, so a caller can chain copies and stop at the first failure.
 */
#include "vt_pack.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>

namespace {

// Only widths 2, 4 and 8 are reversed. Widths 1, 3 and 6, and any call with swap false, must leave
// all eight bytes as they were.
TEST(VtPack, SwapReversesOnlyTwoFourAndEightBytes) {
    struct Case {
        std::size_t size;
        bool swap;
        std::uint8_t expected[8];
    };
    constexpr Case kCases[] = {
        {2, true, {2, 1, 3, 4, 5, 6, 7, 8}}, {4, true, {4, 3, 2, 1, 5, 6, 7, 8}},
        {8, true, {8, 7, 6, 5, 4, 3, 2, 1}}, {8, false, {1, 2, 3, 4, 5, 6, 7, 8}},
        {1, true, {1, 2, 3, 4, 5, 6, 7, 8}}, {3, true, {1, 2, 3, 4, 5, 6, 7, 8}},
        {6, true, {1, 2, 3, 4, 5, 6, 7, 8}},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(testing::Message() << "size " << c.size << " swap " << c.swap);
        std::uint8_t bytes[8] = {1, 2, 3, 4, 5, 6, 7, 8};
        VT_PACK_SwapEndiannessOfSimpleType(c.swap, c.size, bytes);
        EXPECT_EQ(std::memcmp(bytes, c.expected, 8), 0);
    }
    // A null buffer is passed with a width that would otherwise be reversed; the test only
    // requires that the call returns.
    VT_PACK_SwapEndiannessOfSimpleType(true, 4, nullptr);
}

TEST(VtPack, CopiesFieldsInSequenceAndBack) {
    // Property: packing fields with swapping and unpacking them with swapping restores them, and
    // the packed side holds each field in the other byte order.
    const std::uint8_t fields[] = {0x11, 0x22, 0x33, 0x44, 0xA1, 0xA2, 0x0F, 1,
                                   2,    3,    4,    5,    6,    7,    8};
    // The widths add up to 4 + 2 + 1 + 8 = 15, the size of each buffer, so the last copy ends
    // exactly at the end.
    constexpr std::size_t kWidths[] = {4, 2, 1, 8};
    std::uint8_t packed[15] = {};
    VtByteCursor to_packed{packed, sizeof packed, 0};
    VtConstByteCursor from_fields{fields, sizeof fields, 0};
    for (const std::size_t width : kWidths) {
        ASSERT_TRUE(VT_PACK_CopyOfSimpleType(&to_packed, &from_fields, true, width));
    }
    EXPECT_EQ(to_packed.offset, 15u);
    EXPECT_EQ(from_fields.offset, 15u);
    // Each field is reversed within its own width. For example, 11 22 33 44 becomes 44 33 22 11,
    // A1 A2 becomes A2 A1, and the single byte 0F stays where it is.
    const std::uint8_t expected[] = {0x44, 0x33, 0x22, 0x11, 0xA2, 0xA1, 0x0F, 8,
                                     7,    6,    5,    4,    3,    2,    1};
    EXPECT_EQ(std::memcmp(packed, expected, sizeof packed), 0);

    std::uint8_t restored[15] = {};
    VtByteCursor to_fields{restored, sizeof restored, 0};
    VtConstByteCursor from_packed{packed, sizeof packed, 0};
    for (const std::size_t width : kWidths) {
        ASSERT_TRUE(VT_PACK_CopyOfSimpleType(&to_fields, &from_packed, true, width));
    }
    EXPECT_EQ(std::memcmp(restored, fields, sizeof fields), 0);
}

TEST(VtPack, CopyRefusesToLeaveEitherBuffer) {
    std::uint8_t destination[6] = {};
    const std::uint8_t source[8] = {1, 2, 3, 4, 5, 6, 7, 8};
    // Only 2 of the 6 destination bytes remain after offset 4, so a 4-byte field cannot fit.
    VtByteCursor to{destination, sizeof destination, 4};
    VtConstByteCursor from{source, sizeof source, 0};
    EXPECT_FALSE(VT_PACK_CopyOfSimpleType(&to, &from, false, 4));  // 2 bytes left at the target
    from.offset = 6;
    to.offset = 0;
    EXPECT_FALSE(VT_PACK_CopyOfSimpleType(&to, &from, false, 4));  // 2 bytes left at the source
    to.offset = 7;
    from.offset = 0;
    // Even a zero-width copy fails once the offset is past the buffer size (7 > 6). The checks
    // below show that these failures moved neither cursor and wrote nothing.
    EXPECT_FALSE(VT_PACK_CopyOfSimpleType(&to, &from, false, 0));  // offset already beyond
    EXPECT_EQ(to.offset, 7u);
    EXPECT_EQ(from.offset, 0u);
    EXPECT_EQ(destination[0], 0);
    EXPECT_FALSE(VT_PACK_CopyOfSimpleType(nullptr, &from, false, 1));
    to.offset = 2;
    // An offset of 2 plus a width of 4 ends at 6, the buffer size, so the copy is allowed. Source
    // bytes 1 to 4 land in destination[2..5], which makes destination[5] equal to 4.
    EXPECT_TRUE(VT_PACK_CopyOfSimpleType(&to, &from, false, 4));  // exactly to the end
    EXPECT_EQ(to.offset, 6u);
    EXPECT_EQ(destination[5], 4);
}

}  // namespace
