/*
 * Exercises definition strings built from letter codes, structures S{...}, table references
 * T<name> and hooks F<n>. It parses text into a record, formats a record back to text, sizes and
 * aligns a definition, and packs or unpacks records with optional byte swapping. Records sit in a
 * 64-byte buffer pre-filled with a marker byte, so a failing call can be shown to have written
 * nothing. Named types come from a table that VT_TYPE_Definition searches. Parse, format and pack
 * reject an unusable definition before touching the record. Expected texts, sizes and byte layouts
 * are worked by hand.
 */
#include "vt_type.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <set>
#include <string>
#include <string_view>

namespace {

// A record buffer large enough for every definition below, aligned for any field.
struct Record {
    // Aligned to 8 so the widest fields, a double, an E value or a pointer, can sit at their
    // aligned offsets from byte 0.
    alignas(8) std::uint8_t bytes[64];
};

// 0 gives a clean record; a marker such as 0xAA shows whether a failing call wrote anything.
Record Filled(std::uint8_t value) {
    Record record;
    std::memset(record.bytes, value, sizeof record.bytes);
    return record;
}

// Fails the calling test, naming the definition, if formatting does not succeed; the whole 64-byte
// record is offered, so only the definition decides how much is read.
std::string Format(const char* definition, const Record& record) {
    char text[256];
    const std::int32_t code = VT_TYPE_DefinitionToString(text, sizeof text, definition,
                                                         record.bytes, sizeof record.bytes);
    EXPECT_EQ(code, VT_TYPE_OK) << definition;
    return text;
}

// Time stores hour, minute and second in one byte each and formats each value behind a blank,
// hence the leading space in " 23 59 0".
TEST(VtType, TimeParsesFormatsAndRejectsByName) {
    Record record = Filled(0);
    ASSERT_EQ(VT_TYPE_Parse("23 59 0", "Time", record.bytes, sizeof record.bytes), VT_TYPE_OK);
    EXPECT_EQ(record.bytes[0], 23);
    EXPECT_EQ(record.bytes[1], 59);
    EXPECT_EQ(record.bytes[2], 0);
    char text[32];
    ASSERT_EQ(VT_TYPE_ToString(text, sizeof text, "Time", record.bytes, sizeof record.bytes),
              VT_TYPE_OK);
    EXPECT_STREQ(text, " 23 59 0");

    struct Case {
        const char* text;
        const char* type;
        std::int32_t code;
    };
    // A missing value, trailing text or a value glued to the next characters is a mismatch;
    // surrounding blanks are allowed. Type names match exactly, so the prefix "Tim" is as unknown
    // as "NoSuchType".
    constexpr Case kCases[] = {
        {"24 0 0", "Time", VT_TYPE_ERROR_LIMITS},
        {"23 59", "Time", VT_TYPE_ERROR_MISMATCH},  // the third number is missing
        {"23 59 0 x", "Time", VT_TYPE_ERROR_MISMATCH},
        {"23 59 0x", "Time", VT_TYPE_ERROR_MISMATCH},  // a value not followed by a blank
        {"  23 59 0  ", "Time", VT_TYPE_OK},
        {"23 59 0", "NoSuchType", VT_TYPE_ERROR_ENDED},
        {"23 59 0", "Tim", VT_TYPE_ERROR_ENDED},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(testing::Message() << c.type << " '" << c.text << "'");
        // The record is only 3 bytes. Byte 0 must still be 0xAA after any failure: "23 59" fails
        // at the third value, so the first two must not have been stored yet.
        Record untouched = Filled(0xAA);
        const std::int32_t code = VT_TYPE_Parse(c.text, c.type, untouched.bytes, 3);
        EXPECT_EQ(code, c.code);
        if (code != VT_TYPE_OK) {
            EXPECT_EQ(untouched.bytes[0], 0xAA) << "a failed parse leaves the record alone";
        }
    }
    // An unknown type name also leaves the output text empty.
    EXPECT_EQ(VT_TYPE_ToString(text, sizeof text, "NoSuchType", record.bytes, 3),
              VT_TYPE_ERROR_ENDED);
    EXPECT_STREQ(text, "");
}

TEST(VtType, LayoutSizesAndAlignment) {
    // Worked by hand from the layout rules: fields at multiples of their width, structures
    // aligned to their largest member and rounded up to it; packed bytes back to back.
    struct Case {
        // unpacked and packed sizes and unpacked alignment; a bare a or s, which has no width,
        // gives -2 and a definition that cannot be read gives -1, both with alignment 0.
        const char* definition;
        std::int32_t unpacked;
        std::int32_t packed;
        std::int32_t alignment;
    };
    // Worked example: S{k;m} puts k at 0 and the 4-byte m at 4, giving 8 bytes aligned to 4, while
    // packed it is 1 + 4 = 5. S{k;*} puts the 8-byte pointer at 8, giving 16 bytes, and 9 packed.
    // F1 is a hook that takes no bytes, and named fields with blanks around them are allowed.
    constexpr Case kCases[] = {
        {"S{k;m}", 8, 5, 4},
        {"s", -2, -2, 0},
        {"a", -2, -2, 0},
        {"S{k;a}", -2, -2, 0},
        {"k", 1, 1, 1},
        {"E", 8, 8, 8},
        {"s20", 20, 20, 1},
        {"*", 8, 8, 8},  // a pointer keeps its full 64-bit width
        {"S{k;*}", 16, 9, 8},
        {"TDate", 4, 4, 2},  // k, k, n and the hook's 0 bytes
        {"TTime", 3, 3, 1},
        {"TClock", 8, 7, 2},           // Date 0..3, Time 4..6, rounded up to 2
        {"S{c;d;i;a3;l}", 32, 18, 8},  // c 0, d 8, i 16, a3 18..20, l 24..27, size 28 -> 32
        {"S{k;S{i;k};k}", 8, 5, 2},    // inner {i 0, k 2} -> 4 at 2; k at 6 -> 7 -> 8
        {"F1", 0, 0, 1},
        {"S{ Hour=k23;  Minute=k59 }", 2, 2, 1},
        {"k300", -1, -1, 0},
        {"S{k;m", -1, -1, 0},
        {"TNoSuchType", -1, -1, 0},
    };
    // The three queries must agree on each row, errors included.
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.definition);
        EXPECT_EQ(VT_TYPE_SizeOfUnpacked(c.definition), c.unpacked);
        EXPECT_EQ(VT_TYPE_SizeOfPacked(c.definition), c.packed);
        EXPECT_EQ(VT_TYPE_AlignmentOfUnpacked(c.definition), c.alignment);
    }
}

// DEFINITION covers bad content: a limit outside the field's range, a minimum above the maximum,
// an unknown letter or trailing characters, a missing or zero width, an empty structure or field,
// the wrong brackets, an unknown hook or too deep nesting. ENDED covers a definition that stops
// early or names no table entry.
TEST(VtType, UnusableDefinitionsAreRejectedBeforeTheRecordIsTouched) {
    struct Case {
        const char* definition;
        std::int32_t code;
    };
    constexpr Case kCases[] = {
        {"k300", VT_TYPE_ERROR_DEFINITION},  // limit outside 0..255
        {"k5 9", VT_TYPE_ERROR_DEFINITION},  // minimum above maximum
        {"i40000", VT_TYPE_ERROR_DEFINITION},
        {"j-129", VT_TYPE_ERROR_DEFINITION},
        {"c128", VT_TYPE_ERROR_DEFINITION},
        {"f1e39", VT_TYPE_ERROR_DEFINITION},  // above the largest float
        {"m4294967296", VT_TYPE_ERROR_DEFINITION},
        {"k31x", VT_TYPE_ERROR_DEFINITION},
        {"k k", VT_TYPE_ERROR_DEFINITION},
        {"q", VT_TYPE_ERROR_DEFINITION},
        {"a", VT_TYPE_ERROR_DEFINITION},  // missing width
        {"a0", VT_TYPE_ERROR_DEFINITION},
        {"s5 6", VT_TYPE_ERROR_DEFINITION},
        {"S{}", VT_TYPE_ERROR_DEFINITION},
        {"S{k;;m}", VT_TYPE_ERROR_DEFINITION},
        {"S[k]", VT_TYPE_ERROR_DEFINITION},
        {"F", VT_TYPE_ERROR_DEFINITION},
        {"F3", VT_TYPE_ERROR_DEFINITION},  // no such hook
        {"S{S{S{S{S{S{S{S{S{S{S{S{S{S{S{S{S{k}}}}}}}}}}}}}}}}}", VT_TYPE_ERROR_DEFINITION},
        {"", VT_TYPE_ERROR_ENDED},
        {"S", VT_TYPE_ERROR_ENDED},
        {"S{k;m", VT_TYPE_ERROR_ENDED},
        {"S{k;", VT_TYPE_ERROR_ENDED},
        {"T", VT_TYPE_ERROR_ENDED},
        {"TNoSuchType", VT_TYPE_ERROR_ENDED},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.definition);
        // Parsing "1" with a broken definition must leave the marker in byte 0.
        Record record = Filled(0xAA);
        EXPECT_EQ(VT_TYPE_ParseDefinition("1", c.definition, record.bytes, sizeof record.bytes),
                  c.code);
        EXPECT_EQ(record.bytes[0], 0xAA);
        // Pre-set so the check below proves that a failing format clears the text to "".
        char text[16] = "unchanged";
        EXPECT_EQ(VT_TYPE_DefinitionToString(text, sizeof text, c.definition, record.bytes,
                                             sizeof record.bytes),
                  c.code);
        EXPECT_STREQ(text, "");
        std::uint8_t packed[64];
        // Only the bare a is reported differently by Pack, as a missing width; every other row
        // expects the same code from all three calls.
        const std::int32_t layout_code =
            std::string_view(c.definition) == "a" ? VT_TYPE_ERROR_NO_WIDTH : c.code;
        EXPECT_EQ(VT_TYPE_Pack(c.definition, packed, sizeof packed, record.bytes,
                               sizeof record.bytes, false),
                  layout_code);
    }
    // Fifteen levels of nesting are still fine.
    EXPECT_EQ(VT_TYPE_SizeOfUnpacked("S{S{S{S{S{S{S{S{S{S{S{S{S{S{S{k}}}}}}}}}}}}}}}"), 1);
}

TEST(VtType, ValueTextsOutsideTheirLimitsOrForm) {
    struct Case {
        const char* definition;
        const char* text;
        std::int32_t code;
    };
    // The first number after the letter is the maximum and the second the minimum: k31 1 refuses 0
    // and takes 31, j-5 -10 takes only -10..-5. u reads hexadecimal but compares with a decimal
    // limit, so C9, which is 201, exceeds 200. For a and s the limits bound the length, with \"
    // counted as one character. 1e309 is read as infinity and is out of limits, while a text that
    // is no 32-bit number at all is a mismatch.
    constexpr Case kCases[] = {
        {"k", "255", VT_TYPE_OK},
        {"k", "256", VT_TYPE_ERROR_LIMITS},
        {"k", "-1", VT_TYPE_ERROR_LIMITS},
        {"k", "x", VT_TYPE_ERROR_MISMATCH},
        {"k", "", VT_TYPE_ERROR_MISMATCH},
        {"k31 1", "0", VT_TYPE_ERROR_LIMITS},
        {"k31 1", "31", VT_TYPE_OK},
        {"XP0000", "4712", VT_TYPE_OK},
        {"XP0000", "4713", VT_TYPE_ERROR_LIMITS},
        {"u", "0xFF", VT_TYPE_OK},
        {"u", "0x100", VT_TYPE_ERROR_LIMITS},
        {"u200", "C9", VT_TYPE_ERROR_LIMITS},  // hexadecimal value, decimal limit
        {"i", "1.5", VT_TYPE_ERROR_MISMATCH},
        {"i", "-32769", VT_TYPE_ERROR_LIMITS},
        {"m", "4294967296", VT_TYPE_ERROR_MISMATCH},  // no 32-bit number at all
        {"j-5 -10", "-11", VT_TYPE_ERROR_LIMITS},
        {"j-5 -10", "-4", VT_TYPE_ERROR_LIMITS},
        {"j-5 -10", "-7", VT_TYPE_OK},
        {"c", "", VT_TYPE_ERROR_ENDED},
        {"c66 65", "C", VT_TYPE_ERROR_LIMITS},
        {"c66 65", "B", VT_TYPE_OK},
        {"c", "AB", VT_TYPE_ERROR_MISMATCH},
        {"a3", "abc", VT_TYPE_OK},
        {"a3", "abcd", VT_TYPE_ERROR_LIMITS},
        {"a3 2", "a", VT_TYPE_ERROR_LIMITS},
        {"a3", "ab-", VT_TYPE_ERROR_MISMATCH},
        {"s5", "abc", VT_TYPE_ERROR_MISMATCH},         // no opening quote
        {"s5", "\"abc", VT_TYPE_ERROR_DEFINITION},     // no closing quote
        {"s5", "\"ab\\\"", VT_TYPE_ERROR_DEFINITION},  // the last quote is escaped
        {"s3", "\"abcd\"", VT_TYPE_ERROR_LIMITS},
        {"s3", "\"a\\\"c\"", VT_TYPE_OK},  // \" counts as one character
        {"s5 2", "\"a\"", VT_TYPE_ERROR_LIMITS},
        {"s5", "\"ab\"c", VT_TYPE_ERROR_MISMATCH},
        {"f", "3.4e38", VT_TYPE_OK},
        {"f", "1e39", VT_TYPE_ERROR_LIMITS},
        {"e1 -1", "2", VT_TYPE_ERROR_LIMITS},
        {"e1 -1", "-0.5", VT_TYPE_OK},
        {"d", "1e308", VT_TYPE_OK},
        {"d", "1e309", VT_TYPE_ERROR_LIMITS},  // read as infinity
        {"d", "1,5", VT_TYPE_ERROR_MISMATCH},
        {"*", "", VT_TYPE_OK},
        {"M77", "4", VT_TYPE_ERROR_LIMITS},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(testing::Message() << c.definition << " '" << c.text << "'");
        Record record = Filled(0);
        // VT_TYPE_Definition returns "" for a name not in the table, so a row may give either a
        // table name such as XP0000 or a literal definition such as k31 1.
        const char* definition = VT_TYPE_Definition(c.definition);
        if (*definition == '\0') {
            definition = c.definition;
        }
        EXPECT_EQ(VT_TYPE_ParseDefinition(c.text, definition, record.bytes, sizeof record.bytes),
                  c.code);
    }
}

TEST(VtType, HooksCheckTheDateOfTheirStructure) {
    // F0 checks the date in Date and wherever Date is nested; F1 and F2 accept.
    struct Case {
        const char* type_or_definition;
        const char* text;
        std::int32_t code;
    };
    // F0 checks the date; 2024 is a leap year and 2023 is not, and 31 days are refused in February
    // and April. In S{k;TDate} the first byte is not part of the date, so "31 2 2 2024" is 2 Feb
    // 2024 and passes. In S{k;k;F0} the hook sees only 2 bytes, fewer than a date needs, and
    // refuses.
    constexpr Case kCases[] = {
        {"Date", "29 2 2024", VT_TYPE_OK},
        {"Date", "29 2 2023", VT_TYPE_ERROR_LIMITS},
        {"Date", "31 2 2024", VT_TYPE_ERROR_LIMITS},
        {"Date", "31 4 2024", VT_TYPE_ERROR_LIMITS},
        {"Date", "31 12 2099", VT_TYPE_OK},
        {"Date", "1 1 1969", VT_TYPE_ERROR_LIMITS},
        {"XP0306", "30 2 2000", VT_TYPE_ERROR_LIMITS},
        {"Clock", "29 2 2024 23 59 59", VT_TYPE_OK},
        {"Clock", "30 2 2024 23 59 59", VT_TYPE_ERROR_LIMITS},
        // Date at offset 2 behind a byte: the hook must look at the nested structure.
        {"S{k;TDate}", "9 29 2 2024", VT_TYPE_OK},
        {"S{k;TDate}", "9 31 2 2024", VT_TYPE_ERROR_LIMITS},
        {"S{k;TDate}", "31 2 2 2024", VT_TYPE_OK},
        {"S{k;k;F0}", "1 2", VT_TYPE_ERROR_LIMITS},  // fewer than the 4 bytes of a date
        {"M76", "5", VT_TYPE_OK},
        {"M77", "3", VT_TYPE_OK},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(testing::Message() << c.type_or_definition << " '" << c.text << "'");
        Record record = Filled(0);
        const char* definition = VT_TYPE_Definition(c.type_or_definition);
        if (*definition == '\0') {
            definition = c.type_or_definition;
        }
        EXPECT_EQ(VT_TYPE_ParseDefinition(c.text, definition, record.bytes, sizeof record.bytes),
                  c.code);
    }
}

TEST(VtType, FormatsEachLetterAndReadsItBack) {
    // Expected texts worked by hand from the formatting rules and vt_format.h. Property: parsing
    // the formatted text gives the same record bytes and formats to the same text again.
    struct Case {
        const char* definition;
        const char* text;
        const char* formatted;
    };
    // Every value is formatted behind a blank. K pads to two digits; u, v and w give uppercase
    // hexadecimal without a prefix, w to 8 digits; x, y and z add 0x and pad to 2, 4 and 8 digits.
    // The floating letters each have their own digit count and exponent form.
    constexpr Case kCases[] = {
        {"c", "A", " A"},
        {"a8", "Name_1@x", " Name_1@x"},
        {"a8", "ab", " ab"},
        {"s12", "\"say \\\"hi\\\"\"", " \"say \\\"hi\\\"\""},
        {"s6", "\"a\\b\"", " \"a\\b\""},
        {"j", "-128", " -128"},
        {"i", "-32768", " -32768"},
        {"l", "-2147483648", " -2147483648"},
        {"k", "255", " 255"},
        {"K", "7", " 07"},
        {"K", "42", " 42"},
        {"n", "65535", " 65535"},
        {"m", "4294967295", " 4294967295"},
        {"u", "ab", " AB"},
        {"v", "0xbeef", " BEEF"},
        {"w", "1", " 00000001"},
        {"x", "A", " 0x0A"},
        {"y", "0", " 0x0000"},
        {"z", "DEADBEEF", " 0xDEADBEEF"},
        {"e", "1.5", " 1.500000000E+00"},
        {"f", "-2.5", " -2.5000000E0"},
        {"g", "3.25", " 3.25"},
        {"d", "-0.25", " -2.50000000000000E-1"},
        {"E", "-0.125", " -1.25000000000000000E-001"},
        {"G", "-7.125", " -7.125"},
        {"TClock", "29 2 2024 13 5 9", " 29 2 2024 13 5 9"},
        {"TXP9303", "-1 2 -3", " -1 2 -3"},
        {"S{a3;c;d;s4 1;i}", "ab Z 0.5 \"x y\" -7", " ab Z 5.00000000000000E-1 \"x y\" -7"},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(testing::Message() << c.definition << " '" << c.text << "'");
        // A leading T marks a table reference whose name follows it, e.g. TClock uses the
        // definition of Clock; other rows are literal definitions.
        const char* definition =
            c.definition[0] == 'T' ? VT_TYPE_Definition(c.definition + 1) : c.definition;
        Record first = Filled(0);
        ASSERT_EQ(VT_TYPE_ParseDefinition(c.text, definition, first.bytes, sizeof first.bytes),
                  VT_TYPE_OK);
        const std::string formatted = Format(definition, first);
        EXPECT_EQ(formatted, c.formatted);
        Record second = Filled(0);
        ASSERT_EQ(VT_TYPE_ParseDefinition(formatted.c_str(), definition, second.bytes,
                                          sizeof second.bytes),
                  VT_TYPE_OK);
        // All 64 bytes are compared and both records started at 0, so a second parse must not
        // write anything the first left alone, padding included.
        EXPECT_EQ(std::memcmp(first.bytes, second.bytes, sizeof first.bytes), 0);
        // Formatting the re-parsed record must give the same text again, so the text is a fixed
        // point of parse then format.
        EXPECT_EQ(Format(definition, second), formatted);
    }
}

// After 5 and the two blanks, the pointer field stores the address of the first non-blank
// character, text + 3, and keeps everything up to the end, trailing blank included.
TEST(VtType, PointerFieldKeepsTheRestOfTheText) {
    const char* text = "5  rest of it ";
    Record record = Filled(0);
    ASSERT_EQ(VT_TYPE_ParseDefinition(text, "S{k;*}", record.bytes, sizeof record.bytes),
              VT_TYPE_OK);
    EXPECT_EQ(record.bytes[0], 5);
    const char* rest = nullptr;
    // In S{k;*} the pointer sits at offset 8 after the 1-byte k, by the layout worked in the size
    // table.
    std::memcpy(&rest, record.bytes + 8, sizeof rest);
    EXPECT_EQ(rest, text + 3) << "all 64 bits of the pointer are kept";
    // A pointer field is formatted as a bare * rather than as the text it points at.
    EXPECT_EQ(Format("S{k;*}", record), " 5 *");
}

// Time needs 3 record bytes, so a 2-byte record is refused before anything is written, and so is a
// null record; a null text is a mismatch rather than a buffer error.
TEST(VtType, CallersBuffersAreNeverOverrun) {
    Record record = Filled(0);
    ASSERT_EQ(VT_TYPE_Parse("23 59 0", "Time", record.bytes, 3), VT_TYPE_OK);
    Record small = Filled(0xAA);
    EXPECT_EQ(VT_TYPE_Parse("23 59 0", "Time", small.bytes, 2), VT_TYPE_ERROR_BUFFER);
    EXPECT_EQ(small.bytes[0], 0xAA);
    EXPECT_EQ(VT_TYPE_Parse("23 59 0", "Time", nullptr, 3), VT_TYPE_ERROR_BUFFER);
    EXPECT_EQ(VT_TYPE_Parse(nullptr, "Time", record.bytes, 3), VT_TYPE_ERROR_MISMATCH);

    // " 23 59 0" needs 9 bytes with its terminator.
    char text[16];
    std::memset(text, 'x', sizeof text);
    // With 8 bytes the text is cleared and byte 8 stays 'x', so the failed call wrote nothing past
    // its size.
    EXPECT_EQ(VT_TYPE_ToString(text, 8, "Time", record.bytes, 3), VT_TYPE_ERROR_BUFFER);
    EXPECT_STREQ(text, "");
    EXPECT_EQ(text[8], 'x');
    EXPECT_EQ(VT_TYPE_ToString(text, 9, "Time", record.bytes, 3), VT_TYPE_OK);
    EXPECT_STREQ(text, " 23 59 0");
    EXPECT_EQ(VT_TYPE_ToString(text, 9, "Time", record.bytes, 2), VT_TYPE_ERROR_BUFFER);
    EXPECT_EQ(VT_TYPE_ToString(nullptr, 9, "Time", record.bytes, 3), VT_TYPE_ERROR_BUFFER);

    std::uint8_t packed[8];
    std::memset(packed, 0xEE, sizeof packed);
    // S{k;m} needs 5 packed bytes and 8 record bytes, so 4 packed or 7 record bytes are refused in
    // both directions, and a successful pack writes only the first 5 bytes.
    EXPECT_EQ(VT_TYPE_Pack("S{k;m}", packed, 4, record.bytes, 8, false), VT_TYPE_ERROR_BUFFER);
    EXPECT_EQ(VT_TYPE_Pack("S{k;m}", packed, 5, record.bytes, 7, false), VT_TYPE_ERROR_BUFFER);
    EXPECT_EQ(VT_TYPE_Unpack("S{k;m}", packed, 4, record.bytes, 8, false), VT_TYPE_ERROR_BUFFER);
    EXPECT_EQ(VT_TYPE_Unpack("S{k;m}", packed, 5, record.bytes, 7, false), VT_TYPE_ERROR_BUFFER);
    EXPECT_EQ(packed[0], 0xEE);
    EXPECT_EQ(VT_TYPE_Pack("S{k;m}", packed, 5, record.bytes, 8, false), VT_TYPE_OK);
    EXPECT_EQ(packed[5], 0xEE);
}

TEST(VtType, UnpackSwapsEachNumberIntoTheOtherByteOrder) {
    // With the swap flag each number's bytes are reversed: 01 00 00 00 becomes 0x01000000 and 02
    // 00 becomes 0x0200.
    const std::uint8_t packed[6] = {0x01, 0x00, 0x00, 0x00, 0x02, 0x00};
    struct {
        std::uint32_t m;
        std::uint16_t n;
    } fields{};
    // m at 0, n at 4 and 2 bytes of padding match the 8-byte unpacked layout that S{m;n} gets from
    // the same rules.
    static_assert(sizeof fields == 8);
    ASSERT_EQ(VT_TYPE_Unpack("S{m;n}", packed, sizeof packed, &fields, sizeof fields, true),
              VT_TYPE_OK);
    EXPECT_EQ(fields.m, 0x01000000u);
    EXPECT_EQ(fields.n, 0x0200u);
}

TEST(VtType, PackLaysFieldsBackToBackAndUnpackRestoresThem) {
    // S{c;d;i;a3;l}: unpacked c 0, d 8, i 16, a3 18, l 24; packed 0, 1, 9, 11, 14 (worked by
    // hand). Numbers are swapped with the flag, text bytes never.
    constexpr const char* kDefinition = "S{c;d;i;a3;l}";
    Record record = Filled(0);
    ASSERT_EQ(VT_TYPE_ParseDefinition("Z 2 -2 ab 305419896", kDefinition, record.bytes,
                                      sizeof record.bytes),
              VT_TYPE_OK);
    // 2.0 is 0x4000000000000000; -2 is 0xFFFE; 305419896 is 0x12345678.
    constexpr std::uint8_t kPlain[18] = {'Z',  0,    0,   0,   0, 0,    0,    0,    0x40,
                                         0xFE, 0xFF, 'a', 'b', 0, 0x78, 0x56, 0x34, 0x12};
    constexpr std::uint8_t kSwapped[18] = {'Z',  0x40, 0,   0,   0, 0,    0,    0,    0,
                                           0xFF, 0xFE, 'a', 'b', 0, 0x12, 0x34, 0x56, 0x78};
    // Packs and unpacks with the flag off and on; 32 is the unpacked size from the layout table,
    // and the round trip must restore all 32 bytes, padding included.
    for (const bool swap : {false, true}) {
        SCOPED_TRACE(swap ? "swapped" : "plain");
        std::uint8_t packed[18];
        ASSERT_EQ(VT_TYPE_Pack(kDefinition, packed, sizeof packed, record.bytes, 32, swap),
                  VT_TYPE_OK);
        EXPECT_EQ(std::memcmp(packed, swap ? kSwapped : kPlain, sizeof packed), 0);
        Record restored = Filled(0);
        ASSERT_EQ(VT_TYPE_Unpack(kDefinition, packed, sizeof packed, restored.bytes, 32, swap),
                  VT_TYPE_OK);
        EXPECT_EQ(std::memcmp(restored.bytes, record.bytes, 32), 0);
    }
}

TEST(VtType, NamedTableEntriesAreFoundExactlyAndAllUsable) {
    // 54 entries, each "name=definition", followed by an empty entry at index 54.
    ASSERT_EQ(VT_TYPE_GetTableSize(), 54);
    const VtTypeDefinition* table = VT_TYPE_GetTablePtr();
    EXPECT_STREQ(table[54].text, "") << "the table ends with an empty entry";
    std::set<std::string> names;
    for (int i = 0; i < VT_TYPE_GetTableSize(); ++i) {
        const std::string_view entry = table[i].text;
        const std::size_t equals = entry.find('=');
        ASSERT_NE(equals, std::string_view::npos) << entry;
        const std::string name(entry.substr(0, equals));
        SCOPED_TRACE(name);
        EXPECT_TRUE(names.insert(name).second) << "names are unique";
        // Pointer equality: the lookup returns the address inside the table entry just after '=',
        // not a copy.
        EXPECT_EQ(VT_TYPE_Definition(name.c_str()), table[i].text + equals + 1);
        // Every definition is usable; only the basic texts a and s lack a width.
        const std::int32_t expected_error = (name == "a" || name == "s") ? -2 : 0;
        const std::int32_t size = VT_TYPE_SizeOfUnpacked(table[i].text + equals + 1);
        EXPECT_TRUE(expected_error != 0 ? size == expected_error : size >= 0) << size;
    }
    // The name ends at the first character that cannot belong to it, so this text resolves as
    // "Date", while the prefix "Dat" finds nothing.
    EXPECT_STREQ(VT_TYPE_Definition("Date; Time=TTime}"), VT_TYPE_Definition("Date"));
    EXPECT_STREQ(VT_TYPE_Definition("Dat"), "");
    // XP0000 and XP0000U are distinct entries; a longer name is not matched by its prefix.
    EXPECT_STREQ(VT_TYPE_Definition("XP0000"), "n4712 4712");
    EXPECT_STREQ(VT_TYPE_Definition("XP0000U"), "n0 0");
    // An empty or null name finds nothing and gives "".
    EXPECT_STREQ(VT_TYPE_Definition(""), "");
    EXPECT_STREQ(VT_TYPE_Definition(nullptr), "");
}

}  // namespace
