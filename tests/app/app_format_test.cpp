// The fixed-point core that every number text of the firmware goes through.
#include "app_format.h"

#include <gtest/gtest.h>

#include <cstring>

namespace {

TEST(AppFormat, FixedDoubleRoundsTheExactValueAndFitsTheBuffer) {
    struct Case {
        const char* what;
        double value;
        std::uint8_t decimals;
        std::size_t size;
        const char* text;
    };
    // Expected texts as printf("%.*f") gives them in the C locale.
    constexpr Case kCases[] = {
        {"exact tie to the even digit", 0.125, 2, 16, "0.12"},
        {"exact tie to the even digit", 0.375, 2, 16, "0.38"},
        {"2.675 is below the tie in binary", 2.675, 2, 16, "2.67"},
        {"the float 0.1 widened", static_cast<double>(0.1f), 9, 16, "0.100000001"},
        {"no decimals, no point", 2.5, 0, 16, "2"},
        {"the sign stays", -0.001, 2, 16, "-0.00"},
        {"exactly fits with its terminator", 10.0, 9, 13, "10.000000000"},
        {"one byte short", 10.0, 9, 12, ""},
        {"above 9 decimals", 1.0, 10, 16, ""},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.what);
        char text[16];
        // Filling with '#' lets the check below see any byte written past c.size.
        std::memset(text, '#', sizeof text);
        // The return is the text length, or 0 with an empty text when refused: 10.000000000 is 12
        // characters plus its terminator, so 13 bytes fit and 12 do not.
        EXPECT_EQ(APP_FORMAT_FixedDouble(c.value, c.decimals, text, c.size), std::strlen(c.text));
        EXPECT_STREQ(text, c.text);
        // Only sizes below 16 leave a byte after the buffer inside text to inspect.
        if (c.size < sizeof text) {
            EXPECT_EQ(text[c.size], '#') << "wrote past the buffer";
        }
    }
    // A null buffer is refused with 0.
    EXPECT_EQ(APP_FORMAT_FixedDouble(1.0, 1, nullptr, 8), 0u);
}

}  // namespace
