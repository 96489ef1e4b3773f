/*
 * Checks the service-code text and the login throttle. The code must be one to
 * UI_LOGIN_SERVICE_CODE_MAX printable ASCII characters and match only as the whole text. The
 * throttle counts failures and saturates at 255. From the fifth failure it locks for 30000 ms,
 * measured from the last failure and across a tick wrap. A success clears the count, and the
 * kernel-tick forms share that same count.
 */
#include "ui_login.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

namespace {

// The code must be at least one and at most UI_LOGIN_SERVICE_CODE_MAX characters, each between
// 0x20 and 0x7E.
TEST(ServiceCode, IsOneToEightPrintableCharacters) {
    const char* code = UI_Login_ServiceCode();
    const std::size_t length = std::strlen(code);
    ASSERT_GE(length, 1u);
    ASSERT_LE(length, UI_LOGIN_SERVICE_CODE_MAX);
    for (std::size_t i = 0; i < length; ++i) {
        EXPECT_GE(code[i], 0x20) << i;
        EXPECT_LE(code[i], 0x7E) << i;
    }
}

TEST(ServiceCode, MatchesOnlyTheWholeText) {
    const std::string code = UI_Login_ServiceCode();
    EXPECT_EQ(UI_Login_IsServiceCode(code.c_str()), 1);
    EXPECT_EQ(UI_Login_IsServiceCode((code + "0").c_str()), 0);
    EXPECT_EQ(UI_Login_IsServiceCode(code.substr(0, code.size() - 1).c_str()), 0);
    std::string changed = code;
    // Picks 'y' when the first character is already 'x', so the changed text always differs from
    // the code.
    changed[0] = changed[0] == 'x' ? 'y' : 'x';
    EXPECT_EQ(UI_Login_IsServiceCode(changed.c_str()), 0);
    EXPECT_EQ(UI_Login_IsServiceCode(""), 0);
    EXPECT_EQ(UI_Login_IsServiceCode(nullptr), 0);
}

// Succeeded clears the shared count before and after every test, so failures cannot carry into the
// next one.
class LoginThrottleTest : public ::testing::Test {
  protected:
    void SetUp() override { UI_LoginThrottle_Succeeded(); }
    void TearDown() override { UI_LoginThrottle_Succeeded(); }

    static void Fail(int times, std::uint32_t at_ms) {
        for (int i = 0; i < times; ++i) {
            UI_LoginThrottle_FailedAt(at_ms);
        }
    }
};

TEST_F(LoginThrottleTest, LocksFromTheFifthFailureForTheWait) {
    struct Case {
        int failures;
        std::uint32_t after_ms;  // since the last failure
        std::uint8_t locked;
    };
    // Four failures never lock. Five lock up to 29999 ms after the last failure and are free at
    // 30000. Six are still locked at 10000, nine are free at 30000, and 300 still lock.
    const Case cases[] = {
        {0, 0, 0},     {4, 0, 0},     {4, 29999, 0}, {5, 0, 1},   {5, 29999, 1},
        {5, 30000, 0}, {6, 10000, 1}, {9, 30000, 0}, {300, 0, 1},
    };
    const std::uint32_t last = 5000;
    for (const Case& c : cases) {
        UI_LoginThrottle_Succeeded();
        Fail(c.failures, last);
        EXPECT_EQ(UI_LoginThrottle_LockedAt(last + c.after_ms), c.locked)
            << c.failures << " failures, " << c.after_ms << " ms later";
    }
    EXPECT_EQ(UI_LoginThrottle_Failures(), 255);  // saturated, not wrapped to a small count
}

TEST_F(LoginThrottleTest, WaitRunsFromTheLastFailureAndAcrossTheTickWrap) {
    // start + 20000 wraps past zero, yet the lock ends exactly 30000 ms after the fifth failure,
    // at start + 50000.
    const std::uint32_t start = 0xFFFFF000u;  // the kernel tick wraps during the wait
    Fail(4, start);
    UI_LoginThrottle_FailedAt(start + 20000);  // fifth, e.g. from the service-code entry
    EXPECT_EQ(UI_LoginThrottle_LockedAt(start + 49999), 1);
    EXPECT_EQ(UI_LoginThrottle_LockedAt(start + 50000), 0);
    // A wrong password after the wait locks again at once: attempts stay unlimited but slow.
    UI_LoginThrottle_FailedAt(start + 60000);
    EXPECT_EQ(UI_LoginThrottle_LockedAt(start + 60001), 1);
    EXPECT_EQ(UI_LoginThrottle_LockedAt(start + 90000), 0);
}

// Success lifts the lock at once and restarts the count, so four new failures stay open and the
// fifth locks again.
TEST_F(LoginThrottleTest, SuccessStartsTheCountAgain) {
    Fail(5, 1000);
    ASSERT_EQ(UI_LoginThrottle_LockedAt(1001), 1);
    UI_LoginThrottle_Succeeded();
    EXPECT_EQ(UI_LoginThrottle_LockedAt(1001), 0);
    Fail(4, 2000);
    EXPECT_EQ(UI_LoginThrottle_LockedAt(2001), 0);
    UI_LoginThrottle_FailedAt(2002);
    EXPECT_EQ(UI_LoginThrottle_LockedAt(2003), 1);
}

// Failed and Locked read the kernel tick. Without a kernel that tick stays fixed, so the lock set
// by the fifth failure is still in force.
TEST_F(LoginThrottleTest, KernelTickFormsShareTheCount) {
    Fail(4, 0);
    UI_LoginThrottle_Failed();
    EXPECT_EQ(UI_LoginThrottle_Failures(), 5);
    EXPECT_EQ(UI_LoginThrottle_Locked(), 1);  // the kernel tick does not move without a kernel
}

}  // namespace
