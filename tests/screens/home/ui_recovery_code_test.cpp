/*
 * Tests that recovery codes round-trip, where the encoder maps each character of a password onto a
 * character of the same range by a per-position key and the decoder reverses it. Random printable
 * passwords must decode back unchanged, with the code as long as the password. Both directions
 * stop at the first character outside 0x21 to 0x7E or after eight characters. A null password
 * gives an empty code, and a supplied key wraps around the 94-character range.
 */
#include "ui_recovery_code.h"

#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <set>
#include <string>

namespace {

// The buffer has one extra place for the terminator, and the length check proves that the returned
// count and the written string agree.
std::string Encode(const char* password) {
    char code[UI_RECOVERY_CODE_MAX + 1];
    const std::size_t length = UI_ScreenPasswordRecovery_Encode(password, code);
    EXPECT_EQ(length, std::strlen(code));
    return code;
}

std::string Decode(const char* code) {
    char password[UI_RECOVERY_CODE_MAX + 1];
    const std::size_t length = UI_ScreenPasswordRecovery_Decode(code, password);
    EXPECT_EQ(length, std::strlen(password));
    return password;
}

TEST(RecoveryCode, RandomPasswordsDecodeBack) {
    // A fixed seed makes any failing password repeat on every run, and the streamed password names
    // it.
    std::mt19937 random(20261215);
    std::uniform_int_distribution<int> length_of(1, 8);
    // 0x21 to 0x7E is the printable range without the space, which is the range that the code
    // characters are also checked to stay in.
    std::uniform_int_distribution<int> character(0x21, 0x7E);
    for (int n = 0; n < 10000; ++n) {
        std::string password(static_cast<std::size_t>(length_of(random)), ' ');
        for (char& c : password) {
            c = static_cast<char>(character(random));
        }
        const std::string code = Encode(password.c_str());
        ASSERT_EQ(code.size(), password.size()) << password;
        for (char c : code) {
            ASSERT_GE(c, 0x21) << password;
            ASSERT_LE(c, 0x7E) << password;
        }
        ASSERT_EQ(Decode(code.c_str()), password);
    }
}

TEST(RecoveryCode, BuildKeyMovesEachPositionDifferently) {
    const std::string code = Encode("AAAA");
    ASSERT_EQ(code.size(), 4u);
    // Four equal characters give four different code characters only if each position is moved by
    // its own amount; the eight tildes check the same across all eight positions.
    EXPECT_EQ(std::set<char>(code.begin(), code.end()).size(), 4u) << code;
    const std::string eights = Encode("~~~~~~~~");
    EXPECT_EQ(std::set<char>(eights.begin(), eights.end()).size(), 8u) << eights;
}

TEST(RecoveryCode, EndsAtTheFirstUncoveredCharacterOrAfterEight) {
    struct Case {
        const char* password;
        std::size_t length;
    };
    // A space, 0x7F and 0xC4 lie outside the range and end the code there, and a ninth character
    // is dropped.
    const Case cases[] = {
        {"AB CD", 2},
        {"", 0},
        {" AB", 0},
        {"AB\x7F"
         "CD",
         2},
        {"AB\xC4"
         "CD",
         2},
        {"123456789", 8},
        {"12345678", 8},
        {"!~", 2},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(Encode(c.password).size(), c.length) << c.password;
        EXPECT_EQ(Decode(c.password).size(), c.length) << c.password;
    }
    // The buffer is filled first, so the check shows that a null password still writes an empty
    // string rather than leaving the old text.
    char code[UI_RECOVERY_CODE_MAX + 1] = "xxxxxxxx";
    EXPECT_EQ(UI_ScreenPasswordRecovery_Encode(nullptr, code), 0u);
    EXPECT_STREQ(code, "");
}

TEST(RecoveryCode, GivenKeyWrapsAroundTheRange) {
    const RecoveryKey key{{0, 1, 93, 47, 0, 0, 0, 0}};
    char code[UI_RECOVERY_CODE_MAX + 1];
    ASSERT_EQ(UI_ScreenPasswordRecovery_Encode("a~!O", code, key), 4u);
    EXPECT_STREQ(code, "a!~~");  // '~' + 1 wraps to '!', '!' + 93 is '~', 'O' + 47 is '~'
    char password[UI_RECOVERY_CODE_MAX + 1];
    // Decoding with the same key moves each character back, again wrapping within the range.
    ASSERT_EQ(UI_ScreenPasswordRecovery_Decode(code, password, key), 4u);
    EXPECT_STREQ(password, "a~!O");
}

}  // namespace
