/*
 * Checks the bounded string helpers against tables of answers worked by hand: padding to a width,
 * copying and appending within a total buffer size, escaping double quotes, and case-insensitive
 * search. Each row runs in a buffer four bytes larger than its stated size, pre-filled with '#',
 * so any write at or past the size shows up as a changed sentinel.
 */
#include "vt_string.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace {

// Known answers worked by hand.
TEST(VtString, Alignment) {
    // mode 0 puts the text first and pads after it, 1 pads before it, and any other value centres;
    // size counts the whole buffer including the terminator, and expected is empty when the padded
    // result would not fit.
    struct Case {
        const char* text;
        std::size_t width;
        std::int32_t mode;
        std::size_t size;
        const char* expected;
    };
    constexpr Case kCases[] = {
        {"ab", 5, 0, 6, "ab   "},      {"ab", 5, 1, 6, "   ab"},
        {"ab", 5, 2, 6, " ab"},   // half of 3 missing, remainder dropped, nothing on the right
        {"ab", 6, 7, 7, "  ab"},  // any other mode centres
        {"abcdef", 3, 0, 7, "abcdef"}, {"abcdef", 3, 1, 7, "abcdef"},
        {"abcdef", 3, 2, 7, "abcdef"}, {"", 2, 1, 3, "  "},
        {"ab", 5, 0, 5, ""},  // the width and its terminator need 6 bytes
        {"ab", 5, 1, 5, ""},           {"ab", 5, 2, 4, " ab"},  // centring needs only 4
        {"ab", 5, 2, 3, ""},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(testing::Message() << '"' << c.text << "\" width " << c.width << " mode "
                                        << c.mode << " size " << c.size);
        std::vector<char> buffer(c.size + 4, '#');
        std::strcpy(buffer.data(), c.text);
        EXPECT_EQ(VT_STRING_Align(buffer.data(), c.width, c.mode, c.size), std::strlen(c.expected));
        EXPECT_STREQ(buffer.data(), c.expected);
        // Checking starts past both the stated size and strcpy's own terminator: for "abcdef" with
        // size 7 both end at index 7, and for "ab" with size 5 it starts at 5.
        for (std::size_t i = std::max(c.size, std::strlen(c.text) + 1); i < buffer.size(); ++i) {
            EXPECT_EQ(buffer[i], '#') << "written past the size at " << i;
        }
    }
}

// The array holds a terminated four-letter text, but with a size of 3 it is cut to the 2
// characters that fit before a terminator; width 2 then needs no padding, so 2 is returned.
TEST(VtString, AlignmentCutsATextNotTerminatedWithinTheSize) {
    char text[] = {'a', 'b', 'c', 'd', '\0'};
    EXPECT_EQ(VT_STRING_AlignRight(text, 2, 3), 2u);
    EXPECT_STREQ(text, "ab");
    EXPECT_EQ(VT_STRING_AlignLeft(nullptr, 2, 3), 0u);
}

// size is the total buffer: "xy" plus "abc" in 4 bytes has room for one more character, giving
// "xya", and an initial text as long as the size is itself cut to size - 1 characters.
TEST(VtString, BoundedCopyAndAppend) {
    struct Case {
        const char* initial;
        const char* source;
        std::size_t size;
        const char* copied;
        const char* appended;
    };
    constexpr Case kCases[] = {
        {"xy", "abc", 10, "abc", "xyabc"},
        {"xy", "abc", 4, "abc", "xya"},
        {"xy", "abc", 3, "ab", "xy"},
        {"xyz", "abc", 3, "ab", "xy"},  // an existing text that is too long is cut
        {"xy", "", 10, "", "xy"},
        {"xy", nullptr, 10, "", "xy"},
        {"xy", "abc", 1, "", ""},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(testing::Message()
                     << c.initial << " + " << (c.source ? c.source : "null") << " size " << c.size);
        std::vector<char> buffer(c.size + 4, '#');
        std::strcpy(buffer.data(), c.initial);
        VT_STRING_strncatmax(buffer.data(), c.source, c.size);
        EXPECT_STREQ(buffer.data(), c.appended);
        // Appending never writes at index size: if that index falls inside the initial text, it
        // keeps what strcpy put there, e.g. 'y' for "xy" with size 1.
        EXPECT_EQ(buffer[c.size], c.size > std::strlen(c.initial) ? '#' : c.initial[c.size]);

        std::fill(buffer.begin(), buffer.end(), '#');
        VT_STRING_strncpymax(buffer.data(), c.source, c.size);
        EXPECT_STREQ(buffer.data(), c.copied);
        EXPECT_EQ(buffer[c.size], '#');
    }
    // A size of 0 leaves the destination untouched, and a null destination is accepted.
    char untouched[] = "keep";
    VT_STRING_strncpymax(untouched, "abc", 0);
    VT_STRING_strncatmax(untouched, "abc", 0);
    VT_STRING_strncpymax(nullptr, "abc", 4);
    EXPECT_STREQ(untouched, "keep");
}

TEST(VtString, AddBackslashToQuotes) {
    struct Case {
        const char* source;
        std::size_t size;
        const char* expected;
    };
    // Escaping is all or nothing: say "hi" grows from 8 to 10 characters and needs 11 bytes, so 10
    // bytes give an empty result rather than a cut one.
    constexpr Case kCases[] = {
        {R"(say "hi")", 20, R"(say \"hi\")"},
        {R"(say "hi")", 11, R"(say \"hi\")"},
        {R"(say "hi")", 10, ""},  // room for everything but one backslash
        {R"(a"b)", 4, ""},
        {"plain", 6, "plain"},
        {"", 1, ""},
        {nullptr, 4, ""},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(testing::Message() << (c.source ? c.source : "null") << " size " << c.size);
        std::vector<char> buffer(c.size + 4, '#');
        EXPECT_EQ(VT_STRING_AddBackslashToQuotes(buffer.data(), c.source, c.size),
                  std::strlen(c.expected));
        EXPECT_STREQ(buffer.data(), c.expected);
        EXPECT_EQ(buffer[c.size], '#');
    }
}

TEST(VtString, CaseInsensitiveSearch) {
    struct Case {
        const char* text;
        const char* pattern;
        int position;  // -1: not found
    };
    // An empty pattern matches at 0, even in an empty text; "aaab" against "AAB" must retry after
    // the partial match at 0 to find position 1.
    constexpr Case kCases[] = {
        {"Hello World", "world", 6},
        {"Hello World", "O W", 4},
        {"Hello", "", 0},
        {"", "", 0},
        {"", "a", -1},
        {"abc", "abcd", -1},
        {"aaab", "AAB", 1},
        {"x[y", "[Y", 1},  // only letters fold: '[' is not '{'
        {"x{y", "[Y", -1},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(testing::Message() << c.text << " / " << c.pattern);
        const char* found = VT_STRING_strcasestr(c.text, c.pattern);
        EXPECT_EQ(found == nullptr ? -1 : static_cast<int>(found - c.text), c.position);
    }
    EXPECT_EQ(VT_STRING_strcasestr(nullptr, "a"), nullptr);
    EXPECT_EQ(VT_STRING_strcasestr("a", nullptr), nullptr);
}

}  // namespace
