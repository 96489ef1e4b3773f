/*
 * Checks that FILE_NAME_SafePart turns the eight bytes of a received name field into a name that
 * cannot leave its folder. Letters, digits, dash and underscore pass, and the other bytes seen
 * here, dots and slashes included, become underscores. The name ends at the first NUL, and an
 * empty result is refused. The byte-span form and the text form must agree case by case.
 */
#include "file_name_part.h"

#include <gtest/gtest.h>

#include <array>
#include <string>

namespace {

TEST(FileNamePart, ReceivedNamesBecomeNamesThatStayInTheirFolder) {
    // Each field is the 8 bytes a sensor sends; expected "" means the name is refused.
    struct Case {
        const char* what;
        std::array<std::uint8_t, FILE_NAME_FIELD_SIZE> field;
        const char* expected;
    };
    const Case kCases[] = {
        {"plain name", {'D', 'I', 'A', 'G', '0', '0', '0', '1'}, "DIAG0001"},
        {"dash and underscore", {'a', '-', 'B', '_', 'z', '9', 'Z', '0'}, "a-B_z9Z0"},
        {"backslash climb", {'.', '.', '\\', '.', '.', '\\', 'x', 0}, "______x"},
        {"slash climb", {'.', '.', '/', '.', '.', '/', 'x', 0}, "______x"},
        {"sub-folder", {'a', '/', 'b', 0, 0, 0, 0, 0}, "a_b"},
        {"NUL padding ends the name", {'L', 'O', 'G', 0, 'x', '/', 0, 0}, "LOG"},
        {"control and high bytes", {'A', '\n', 0x7F, 0x80, 0xFF, ':', ' ', 'Z'}, "A______Z"},
        {"dots alone", {'.', '.', 0, 0, 0, 0, 0, 0}, "__"},
        {"all NUL", {0, 0, 0, 0, 0, 0, 0, 0}, ""},
        {"leading NUL", {0, 'A', 'B', 0, 0, 0, 0, 0}, ""},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.what);
        const auto part = FILE_NAME_SafePart(std::span<const std::uint8_t>(c.field));
        EXPECT_EQ(part.value_or(""), c.expected);
        // An empty expectation stands for refusal; value_or("") alone would not tell a refusal
        // from an empty name.
        EXPECT_EQ(part.has_value(), c.expected[0] != '\0');
        // The text form follows the same rule.
        const std::string text(reinterpret_cast<const char*>(c.field.data()), c.field.size());
        EXPECT_EQ(FILE_NAME_SafePart(text), part);
    }
}

TEST(FileNamePart, EmptyFieldIsRefused) {
    EXPECT_FALSE(FILE_NAME_SafePart(std::string_view{}).has_value());
}

}  // namespace
