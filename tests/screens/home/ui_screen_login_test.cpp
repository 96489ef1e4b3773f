/*
 * Tests the login rules through the live user table and the shared UiLogin state: the rights word
 * each user index gets, the padded eight-character user name, exact password matching, the failure
 * throttle that refuses even a correct password, and the buffer wipe. The fixture saves the table
 * and login state, writes four records, and resets the throttle before and after each test, so
 * failures never carry from one test to the next.
 */
#include "ui_screen_login.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "app_settings_users.h"
#include "ui_login.h"

namespace {

// The record is cleared first so no bytes of an earlier, longer name or password remain; strncpy
// fills the whole field, so a name as long as the field is stored without a NUL.
void SetRecord(std::uint8_t user, const char* name, const char* password, std::uint32_t rights) {
    UserRecord& record = APP_SETTINGS_GetUserTable()->users[user];
    record = UserRecord{};
    std::strncpy(record.name, name, sizeof(record.name));  // 9 characters: not terminated
    std::strncpy(record.password, password, sizeof(record.password));
    record.rights = rights;
}

class LoginRulesTest : public ::testing::Test {
  protected:
    void SetUp() override {
        // Saved before any record is written, so TearDown restores exactly what the program had.
        saved_table_ = *APP_SETTINGS_GetUserTable();
        saved_login_ = UiLogin;
        SetRecord(0, "ADMIN", "73918264", 0);
        SetRecord(1, "OPERATOR", "op", 0x4);
        SetRecord(2, "BOB", "", 0x1);
        SetRecord(3, "---", "73918264", 0);
        UI_LoginThrottle_Succeeded();
    }
    void TearDown() override {
        *APP_SETTINGS_GetUserTable() = saved_table_;
        UiLogin = saved_login_;
        UI_LoginThrottle_Succeeded();
    }

    // The reader takes the user from UiLogin, not from an argument; the buffer is two bytes longer
    // and prefilled with 'x' so the checks can see both the terminator and an untouched byte after
    // it.
    static std::string UserName(std::uint8_t user) {
        UiLogin.user = user;
        char name[UI_USER_NAME_CHARS + 2];
        std::memset(name, 'x', sizeof(name));
        UI_ScreenLogin_GetUserName(name);
        EXPECT_EQ(name[UI_USER_NAME_CHARS], '\0');
        EXPECT_EQ(name[UI_USER_NAME_CHARS + 1], 'x');  // nothing written past the 9 bytes
        return std::string(name, UI_USER_NAME_CHARS);
    }

  private:
    UserTable saved_table_{};
    UiLoginState saved_login_{};
};

// Worked case: user 1 stores 0x4 and gets 0x4 | 0x41C000 = 0x41C004, while user 0 gets
// RIGHTS_ANONYMOUS whatever its record holds; indices 6 and 255 get 0.
TEST_F(LoginRulesTest, RightsWordOfEveryUser) {
    SetRecord(0, "ADMIN", "x", 0x1);  // the administrator's record never counts
    SetRecord(3, "EVE", "x", 0x7FF);
    struct Case {
        std::uint8_t user;
        std::uint32_t rights;
    };
    const Case cases[] = {
        {0, RIGHTS_ANONYMOUS}, {1, 0x41C004}, {2, 0x1}, {3, 0x7FF | 0x41C000},
        {4, RIGHTS_ANONYMOUS}, {5, 0x71EFFF}, {6, 0},   {255, 0},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(UI_ScreenLogin_RightsOf(c.user), c.rights) << int{c.user};
    }
    EXPECT_EQ(RIGHTS_ANONYMOUS, 0x71F7FFu);
    EXPECT_EQ(RIGHTS_ANONYMOUS & (1u << 11), 0u);  // no Technical Service
    EXPECT_EQ(RIGHTS_SERVICE & (1u << 12), 0u);    // no User Management
}

TEST_F(LoginRulesTest, UserNameIsEightCharactersPadded) {
    SetRecord(2, "BOB", "", 0);
    EXPECT_EQ(UserName(4), "---     ");
    EXPECT_EQ(UserName(5), "Tech Srv");
    EXPECT_EQ(UserName(1), "OPERATOR");  // 8 characters, stored without a NUL
    EXPECT_EQ(UserName(2), "BOB     ");
    EXPECT_EQ(UserName(0), "ADMIN   ");
    EXPECT_EQ(UserName(3), "---     ");
    // Index 9 has no entry here and reads as blanks.
    EXPECT_EQ(UserName(9), "        ");
}

TEST_F(LoginRulesTest, PasswordMustMatchTheWholeText) {
    const std::string service = UI_Login_ServiceCode();
    struct Case {
        std::uint8_t user;
        std::string typed;
        LoginCheck result;
    };
    const Case cases[] = {
        {0, "73918264", LoginCheck::kAccepted}, {0, "7391826", LoginCheck::kWrong},
        {0, "739182640", LoginCheck::kWrong},   {0, "", LoginCheck::kWrong},
        {1, "op", LoginCheck::kAccepted},       {1, "OP", LoginCheck::kWrong},
        {2, "", LoginCheck::kAccepted},         {2, " ", LoginCheck::kWrong},
        {5, service, LoginCheck::kAccepted},    {5, service + "1", LoginCheck::kWrong},
        {5, "73918264", LoginCheck::kWrong},    {4, "", LoginCheck::kWrong},
        {6, "73918264", LoginCheck::kWrong},
    };
    for (const Case& c : cases) {
        // Resetting per case keeps the wrong entries from adding up to a lock.
        UI_LoginThrottle_Succeeded();
        EXPECT_EQ(UI_ScreenLogin_Check(c.user, c.typed.c_str()), c.result)
            << int{c.user} << " '" << c.typed << "'";
    }
    EXPECT_EQ(UI_ScreenLogin_Check(0, nullptr), LoginCheck::kWrong);
}

TEST_F(LoginRulesTest, FifthWrongPasswordLocksEvenTheRightOne) {
    // Alternating users 0 and 5 shows that one failure count covers every user.
    for (int i = 0; i < 4; ++i) {
        ASSERT_EQ(UI_ScreenLogin_Check(static_cast<std::uint8_t>(i % 2 == 0 ? 0 : 5), "nope"),
                  LoginCheck::kWrong);
    }
    UI_LoginThrottle_Failed();  // the service-code entry's failure counts as well
    EXPECT_EQ(UI_ScreenLogin_Check(0, "73918264"), LoginCheck::kLocked);
    EXPECT_EQ(UI_LoginThrottle_Failures(), 5);  // a refused attempt is not a failure
    UI_LoginThrottle_Succeeded();
    EXPECT_EQ(UI_ScreenLogin_Check(0, "73918264"), LoginCheck::kAccepted);
    EXPECT_EQ(UI_LoginThrottle_Failures(), 0);
}

// Nine bytes hold eight characters plus the NUL, and the loop checks the terminator too.
TEST(LoginWipe, ZeroesEveryByte) {
    char typed[9] = "secret12";
    UI_Login_Wipe(typed, sizeof(typed));
    for (char c : typed) {
        EXPECT_EQ(c, '\0');
    }
}

}  // namespace
