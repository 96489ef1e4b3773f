// The menu protection through the whole firmware: the protection mode chosen in User Management
// and saved, the menu key of the measurement screen asking for it (none, the access question, the
// login), the login's password check with its throttle and the rights of the user who logged in,
// and the same after a restart from "MAIN.bin".
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <mutex>
#include <string>
#include <vector>

#include "app_confdata.h"
#include "app_settings_users.h"
#include "e2e_system.h"
#include "gui_display.h"
#include "gui_draw.h"
#include "gui_dynamic_text.h"
#include "gui_element.h"
#include "gui_widget.h"
#include "ui_codes.h"
#include "ui_db_variables.h"
#include "ui_keyboard.h"
#include "ui_login.h"
#include "ui_main.h"
#include "ui_menus.h"
#include "ui_screen_access.h"
#include "ui_screen_trend.h"
#include "ui_screen_user_management.h"

namespace {

using e2e::E2eSystem;

constexpr int kConfigKey = 4;              // front key of SCREEN_HOME_MENU's CONFIG (item 4119)
constexpr int kCalKey = 3;                 // front key of SCREEN_HOME_MENU's CAL (item 4116)
constexpr std::uint32_t kExitKey = 4115;   // of SCREEN_HOME_MENU
constexpr std::uint32_t kHomeKey = 12353;  // navigation item of the set-up screens
constexpr std::uint32_t kBackKey = 12332;  // back key of the set-up screens
constexpr std::uint16_t kParamProtection = 336;
constexpr std::size_t kUserManagementRow = 13;  // in ConfigMenuItems

// The frame's column right of the menu rows (x 262-317, y 100-191): page, count and page keys.
std::vector<std::uint8_t> KeyColumn() {
    std::lock_guard lock(GUI_DisplayLock());
    const std::uint8_t* frame = GUI_GetFrameBuffer();
    std::vector<std::uint8_t> column;
    for (int y = 100; y <= 191; ++y) {
        column.insert(column.end(), frame + y * GUI_STRIDE + 131, frame + y * GUI_STRIDE + 159);
    }
    return column;
}

class MenuProtectionE2e : public E2eSystem {
  protected:
    void SetUp() override {
        E2eSystem::SetUp();
        // As in a new process: nobody logged in, the throttle's count at 0.
        UiLogin = {0, UI_USER_ANONYMOUS};
        UI_LoginThrottle_Succeeded();
    }
    void TearDown() override {
        UiLogin = {0, UI_USER_ANONYMOUS};
        UI_LoginThrottle_Succeeded();
        E2eSystem::TearDown();
    }

    // Start (or restart) and wait for the measurement screen.
    void StartHome(bool restart) {
        if (restart) {
            Restart();
        } else {
            Start();
        }
        ASSERT_TRUE(RunUntil([this] { return Top() == SCREEN_HOME; }, 3000)) << std::hex << Top();
    }
    // The exit key of the menu screen (item 4115, which its one-channel layout gives no touch
    // area): its key event as the UI step delivers it. Logs out.
    void Exit() {
        ASSERT_EQ(Top(), SCREEN_HOME_MENU);
        Post({EVT_KEY, kExitKey, UI_PHASE_SHORT_RELEASE, 0});
        ASSERT_TRUE(RunUntil([this] { return Top() == SCREEN_HOME; }, 50));
        EXPECT_EQ(UiLogin.logged_in, 0);
    }
    // Types text into the login's password field through its keyboard.
    void TypePassword(const char* text) {
        ASSERT_TRUE(Touch(WID_LOGIN_PASSWORD));
        ASSERT_EQ(Top(), SCREEN_KEYBOARD);
        {
            std::lock_guard lock(GUI_DisplayLock());
            auto* editor = reinterpret_cast<KeyboardEditorWidget*>(
                UI_Widget_FindById(&UiTopScreen->header, WID_KEYBOARD_EDITOR));
            ASSERT_NE(editor, nullptr);
            GUI_WidenText(editor->request->value, editor->request->max_length + 1U, text);
        }
        Post({EVT_RETURN_RESULT, WID_LOGIN_PASSWORD, 0, 0});
        RunMs(100);
        ASSERT_EQ(Top(), SCREEN_LOGIN);
    }
    void LogIn(const char* password) {
        ASSERT_NO_FATAL_FAILURE(TypePassword(password));
        ASSERT_TRUE(Touch(WID_LOGIN_OK));
        RunMs(100);
    }
    static std::string StoredPassword(std::uint8_t user) {
        const char* password = APP_SETTINGS_GetUserTable()->users[user].password;
        return std::string(password, strnlen(password, APP_SETTINGS_USER_TEXT));
    }
    // From the menu screen: CONFIG > User Management, the protection mode chosen by its text,
    // back and "Save Changes ?" answered Yes; then back to the measurement screen.
    void SaveProtection(const std::u16string& mode) {
        ASSERT_EQ(Top(), SCREEN_HOME_MENU);
        ASSERT_TRUE(FrontKey(kConfigKey));
        RunMs(100);
        ASSERT_EQ(Top(), SCREEN_CONFIG_MENU);
        ASSERT_NO_FATAL_FAILURE(TouchConfigRow(kUserManagementRow));
        ASSERT_EQ(Top(), SCREEN_USER_MANAGEMENT);
        ASSERT_TRUE(Touch(WID_USERS_PROTECTION));
        ASSERT_TRUE(Choose(mode));
        EXPECT_EQ(ItemText(WID_USERS_PROTECTION), mode);
        ASSERT_TRUE(Touch(kBackKey));
        ASSERT_TRUE(RunUntil([this] { return Top() == SCREEN_QUESTION; }, 50));
        ASSERT_TRUE(Touch(ITEM_YES));
        ASSERT_TRUE(RunUntil([this] { return Top() == SCREEN_CONFIG_MENU; }, 300));
        ASSERT_TRUE(RunUntil([] { return APP_CONFDATA_GetSettingsDirty() == 0; }, 300));
        ASSERT_TRUE(Touch(kHomeKey));
        ASSERT_TRUE(RunUntil([this] { return Top() == SCREEN_HOME_MENU; }, 50));
        ASSERT_NO_FATAL_FAILURE(Exit());
    }
    // Past the guard the menu key showed, as the administrator where a password is asked.
    void PassGuard() {
        switch (Top()) {
            case SCREEN_ACCESS_QUESTION:
                ASSERT_TRUE(Touch(WID_ACCESS_YES));
                RunMs(100);
                break;
            case SCREEN_LOGIN:
                ASSERT_NO_FATAL_FAILURE(LogIn(StoredPassword(0).c_str()));
                break;
            default:
                break;
        }
        ASSERT_EQ(Top(), SCREEN_HOME_MENU);
        EXPECT_EQ(UiLogin.logged_in, 1);
    }
    static std::uint8_t StoredProtection() {
        std::uint8_t mode = 0xFF;
        APP_CONFDATA_GetParam(kParamProtection, APP_CONFDATA_ELEMENT_SINGLE, &mode, sizeof mode);
        return mode;
    }
};

// Each mode as a user sets it: saved in User Management, it decides at once what the menu key
// shows, and again after a restart from "MAIN.bin".
TEST_F(MenuProtectionE2e, SavedModeGuardsTheMenuKeyAndSurvivesARestart) {
    struct Case {
        const char16_t* mode;
        std::uint8_t stored;
        std::uint32_t shown;  // by the menu key
    };
    const Case cases[] = {
        {u"Active", 1, SCREEN_ACCESS_QUESTION},
        {u"Password", 2, SCREEN_LOGIN},
        {u"Off", 0, SCREEN_HOME_MENU},
    };
    ASSERT_NO_FATAL_FAILURE(StartHome(false));
    EXPECT_EQ(StoredProtection(), 0);
    EXPECT_EQ(MenuKey(), SCREEN_HOME_MENU) << "factory setting: no protection";
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.mode, c.mode + std::char_traits<char16_t>::length(c.mode)));
        ASSERT_NO_FATAL_FAILURE(SaveProtection(c.mode));
        EXPECT_EQ(StoredProtection(), c.stored);
        EXPECT_EQ(MenuKey(), c.shown);
        ASSERT_NO_FATAL_FAILURE(PassGuard());
        ASSERT_NO_FATAL_FAILURE(Exit());
        ASSERT_NO_FATAL_FAILURE(StartHome(true));
        EXPECT_EQ(UiLogin.logged_in, 0);
        EXPECT_EQ(MenuKey(), c.shown) << "after the restart";
        ASSERT_NO_FATAL_FAILURE(PassGuard());
    }
}

// With the login: a wrong password is refused and counted by the throttle, the right one of a
// user opens the menus with that user's rights, and the exit logs out again.
TEST_F(MenuProtectionE2e, LoginRefusesWrongPasswordAndGivesTheUserItsRights) {
    ASSERT_NO_FATAL_FAILURE(StartHome(false));
    // The store holds the login mode and a user "BOB" with the CONFIG rights only.
    UserTable& live = *APP_SETTINGS_GetUserTable();
    live.header = 2;
    std::memset(live.users[1].name, 0, APP_SETTINGS_USER_TEXT);
    std::memcpy(live.users[1].name, "BOB", 3);
    std::memset(live.users[1].password, 0, APP_SETTINGS_USER_TEXT);
    std::memcpy(live.users[1].password, "2468", 4);
    live.users[1].rights = 0x4;
    ASSERT_EQ(APP_SETTINGS_SaveUsers(&live), 1);
    APP_CONFDATA_SetSettingsDirty(1);
    ASSERT_TRUE(RunUntil([] { return APP_CONFDATA_GetSettingsDirty() == 0; }, 300));
    ASSERT_NO_FATAL_FAILURE(StartHome(true));

    ASSERT_EQ(MenuKey(), SCREEN_LOGIN);
    ASSERT_TRUE(Touch(WID_LOGIN_USER));
    ASSERT_TRUE(Choose(u"BOB"));
    EXPECT_EQ(ItemText(WID_LOGIN_USER), u"BOB");

    ASSERT_NO_FATAL_FAILURE(LogIn("1357"));
    EXPECT_EQ(Top(), SCREEN_LOGIN);
    EXPECT_TRUE(ElementShown(WID_MSG_TEXT));
    EXPECT_EQ(ElementText(WID_MSG_TEXT), u"Invalid Password!");
    EXPECT_FALSE(ItemShown(WID_LOGIN_RECOVER)) << "only the administrator may recover";
    EXPECT_EQ(UI_LoginThrottle_Failures(), 1);
    EXPECT_EQ(UiLogin.logged_in, 0);

    ASSERT_NO_FATAL_FAILURE(LogIn("2468"));
    ASSERT_EQ(Top(), SCREEN_HOME_MENU);
    EXPECT_EQ(UiLogin.logged_in, 1);
    EXPECT_EQ(UiLogin.user, 1);
    EXPECT_EQ(UI_LoginThrottle_Failures(), 0);
    // Rights 0x4: the CONFIG rows without a mask, no User Management, no CAL row at all.
    EXPECT_EQ(ConfigMenuItems[kUserManagementRow].visible & 0xFF, 0U);
    ASSERT_TRUE(FrontKey(kCalKey));
    RunMs(100);
    EXPECT_EQ(Top(), SCREEN_MESSAGE_BOX);
}

// Back from a set-up screen the CONFIG menu shows its page keys, its page and its title as
// before: the set-up screen's own pager and inherited navigation items share their page variables.
TEST_F(MenuProtectionE2e, ConfigMenuKeepsItsPageKeysAfterASetUpScreen) {
    ASSERT_NO_FATAL_FAILURE(StartHome(false));
    ASSERT_EQ(MenuKey(), SCREEN_HOME_MENU);
    ASSERT_TRUE(FrontKey(kConfigKey));
    RunMs(100);
    ASSERT_EQ(Top(), SCREEN_CONFIG_MENU);
    // The pager's keys, look, page and count as the page shows them.
    const auto shown = [] {
        return std::vector<std::uint8_t>{UiVar_nav_page_down_state, UiVar_nav_page_up_state,
                                         UiVar_pager_look, UiVar_page_number, UiVar_page_count};
    };
    const std::vector<std::uint8_t> before = shown();
    const std::vector<std::uint8_t> keys_before = KeyColumn();
    EXPECT_EQ(before[0], 0);
    EXPECT_EQ(before[1], 0);
    ASSERT_NO_FATAL_FAILURE(TouchConfigRow(1));  // Analog Outputs
    ASSERT_NE(Top(), SCREEN_CONFIG_MENU);
    RunMs(2000);  // its ticks
    ASSERT_TRUE(Touch(kBackKey));
    RunMs(2000);
    RunMs(100);
    ASSERT_EQ(Top(), SCREEN_CONFIG_MENU);
    EXPECT_EQ(shown(), before);
    EXPECT_EQ(KeyColumn(), keys_before) << "the page keys' column of the frame";
}

// The login's user choice by touch, as a new user meets it: the list opens on every touch of
// the UserID key, the user chosen there is the one shown and checked, a wrong password (typed on
// the keyboard by touch) keeps that user and only redraws the page, and the chosen user's own
// password then logs that user in.
TEST_F(MenuProtectionE2e, LoginKeepsTheChosenUserAfterAWrongPassword) {
    ASSERT_NO_FATAL_FAILURE(StartHome(false));
    UserTable& live = *APP_SETTINGS_GetUserTable();
    live.header = 2;
    std::memset(live.users[1].name, 0, APP_SETTINGS_USER_TEXT);
    std::memcpy(live.users[1].name, "OPS", 3);
    std::memset(live.users[1].password, 0, APP_SETTINGS_USER_TEXT);
    std::memcpy(live.users[1].password, "2468", 4);
    live.users[1].rights = 0x4;
    ASSERT_EQ(APP_SETTINGS_SaveUsers(&live), 1);
    APP_CONFDATA_SetSettingsDirty(1);
    ASSERT_TRUE(RunUntil([] { return APP_CONFDATA_GetSettingsDirty() == 0; }, 300));
    ASSERT_NO_FATAL_FAILURE(StartHome(true));
    ASSERT_EQ(MenuKey(), SCREEN_LOGIN);

    struct Case {
        const char16_t* user;
        std::uint8_t index;
        bool recover;  // only the administrator may recover
    };
    constexpr Case kCases[] = {
        {u"OPS", 1, false}, {u"OPS", 1, false}, {u"ADMIN", 0, true}, {u"OPS", 1, false}};
    std::uint8_t failures = 0;
    for (const Case& c : kCases) {
        SCOPED_TRACE(std::string(c.user, c.user + std::char_traits<char16_t>::length(c.user)));
        ASSERT_TRUE(Touch(WID_LOGIN_USER));
        ASSERT_TRUE(Choose(c.user)) << "the list did not open";
        EXPECT_EQ(ItemText(WID_LOGIN_USER), c.user);
        ASSERT_TRUE(Touch(WID_LOGIN_PASSWORD));
        ASSERT_EQ(Top(), SCREEN_KEYBOARD);
        ASSERT_TRUE(TypeOnKeyboard(u"1357"));
        ASSERT_TRUE(KeyboardEnter());
        RunMs(100);
        ASSERT_EQ(Top(), SCREEN_LOGIN);
        ASSERT_TRUE(Touch(WID_LOGIN_OK));
        RunMs(100);
        ++failures;
        ASSERT_EQ(Top(), SCREEN_LOGIN);
        EXPECT_EQ(ElementText(WID_MSG_TEXT), u"Invalid Password!");
        EXPECT_EQ(ItemText(WID_LOGIN_USER), c.user) << "the chosen user was not kept";
        EXPECT_EQ(UiLoginWork.chosen, c.index);
        EXPECT_EQ(ItemShown(WID_LOGIN_RECOVER), c.recover);
        EXPECT_EQ(UI_LoginThrottle_Failures(), failures);
        EXPECT_TRUE(ShownFrame() == DrawnFrame()) << "the page shows another state than it holds";
    }
    // OPS is still the chosen user: its own password logs it in.
    ASSERT_TRUE(Touch(WID_LOGIN_PASSWORD));
    ASSERT_TRUE(TypeOnKeyboard(u"2468"));
    ASSERT_TRUE(KeyboardEnter());
    RunMs(100);
    ASSERT_TRUE(Touch(WID_LOGIN_OK));
    RunMs(100);
    EXPECT_EQ(Top(), SCREEN_HOME_MENU);
    EXPECT_EQ(UiLogin.logged_in, 1);
    EXPECT_EQ(UiLogin.user, 1);
}

}  // namespace
