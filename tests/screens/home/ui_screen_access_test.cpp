#include "ui_screen_access.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "access_screen_test_support.h"
#include "gui_dynamic_text.h"
#include "screen_test.h"
#include "ui_db_variables.h"
#include "ui_keyboard.h"
#include "ui_recovery_code.h"
#include "ui_screen_login.h"

namespace {

using access_screen_test::Words;

constexpr char kAdminPassword[] = "73918264";

class AccessScreens : public access_screen_test::AccessScreenFixture {
  protected:
    void SetUp() override {
        AccessScreenFixture::SetUp();
        SetRecord(0, "ADMIN", kAdminPassword, 0x7FF);
        SetRecord(1, "OPERATOR", "op", 0x4);
        SetRecord(2, "---", "x", 0);
        SetRecord(3, "BOB", "bob1", 0x1);
        UI_ScreenLogin_SetServiceOnly(0);
    }
    void TearDown() override {
        UI_ScreenLogin_SetServiceOnly(0);
        AccessScreenFixture::TearDown();
    }

    // The access screen over the trend view or over the home screen (as the menu key's overlay
    // opens it over the screen then on top).
    ScreenWidget* OpenOver(std::uint32_t id, std::uint32_t below) {
        ScreenWidget* opener = GUI_CreateScreen(below, 0, nullptr, nullptr, 0, nullptr, nullptr);
        return Open(id, opener);
    }
    // The user chosen in the drop-down (its answer to the user item).
    void Choose(std::uint16_t text_id) {
        MenuItemWidget* user = Item(WID_LOGIN_USER);
        ASSERT_NE(user, nullptr);
        const AppEvent set{EVT_SET_VALUE, WID_LOGIN_USER, text_id, 0};
        user->header.handler(&user->header, &set);
    }
    // The password typed on the keyboard: the field's key opens it, the keyboard writes the entry
    // into the request and answers the field.
    void Type(const char* password) {
        Activate(WID_LOGIN_PASSWORD);
        const auto events = Events();
        ASSERT_EQ(events.size(), 1u);
        ASSERT_EQ(events[0].argument1, SCREEN_KEYBOARD);
        auto* request = reinterpret_cast<KeyboardRequest*>(UI_Handle_Resolve(events[0].argument3));
        ASSERT_NE(request, nullptr);
        EXPECT_EQ(request->max_length, 8);
        GUI_WidenText(request->value, request->max_length + 1, password);
        MenuItemWidget* field = Item(WID_LOGIN_PASSWORD);
        const AppEvent set{EVT_SET_VALUE, WID_LOGIN_PASSWORD, 0, 0};
        field->header.handler(&field->header, &set);
        EXPECT_EQ(request->value[0], u'\0');  // the keyboard's entry is not kept
    }
    std::u16string Message() const {
        auto* message =
            reinterpret_cast<ElementWidget*>(UI_Widget_FindById(&screen_->header, WID_MSG_TEXT));
        return message != nullptr && message->state != nullptr &&
                       *message->state == ITEM_STATE_SHOWN && message->text != nullptr
                   ? std::u16string(message->text)
                   : u"";
    }
    std::vector<std::u16string> ChoiceNames() const {
        std::vector<std::u16string> names;
        for (std::uint8_t k = 0; k < UiLoginWork.count; ++k) {
            names.emplace_back(GUI_GetDynamicText(UiLoginWork.choices[k].text_id));
        }
        return names;
    }
};

// Yes logs the anonymous user in and uncovers the menu (or returns to the trend screen with its
// keys); No goes one level back; the inactivity period is 10 s while the question is open.
TEST_F(AccessScreens, AccessQuestionAnswers) {
    struct Case {
        std::uint32_t below;
        std::uint32_t item;
        std::vector<std::uint32_t> event;
        std::uint8_t logged_in;
    };
    const Case cases[] = {
        {SCREEN_HOME, WID_ACCESS_YES, {EVT_CLOSE_OVERLAY, 0, 0, 0}, 1},
        {SCREEN_TREND_VIEW, WID_ACCESS_YES, {EVT_BACK, SCREEN_TREND, 4, SCREEN_TREND}, 1},
        {SCREEN_HOME, WID_ACCESS_NO, {EVT_BACK, 1, 3, 0}, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.item);
        GUI_InitializePools();
        UiLogin = {0, UI_USER_ANONYMOUS};
        APP_SETTINGS_GetUserTable()->header = 1;
        UI_Menus_Reset();
        ASSERT_NE(OpenOver(SCREEN_ACCESS_QUESTION, c.below), nullptr);
        EXPECT_EQ(IdleHooks.period, IDLE_PERIOD_ACCESS);
        EXPECT_EQ(UiVar_question_line, UI_QUESTION_LINE_ACCESS);
        EXPECT_FALSE(Shown(WID_ACCESS_HIDDEN));
        EXPECT_EQ(Text(WID_ACCESS_YES), u"Yes");
        Events();
        Activate(c.item);
        const auto events = Events();
        ASSERT_EQ(events.size(), 1u);
        EXPECT_EQ(Words(events[0]), c.event);
        EXPECT_EQ(UiLogin.logged_in, c.logged_in);
        EXPECT_EQ(UiLogin.user, UI_USER_ANONYMOUS);
        EXPECT_EQ(IdleHooks.period, IDLE_PERIOD_DEFAULT);
        // Yes applies the anonymous user's rights: 20 CONFIG rows; No leaves the menus.
        EXPECT_EQ(UI_Menus_VisibleCount(ConfigMenuItems, UI_CONFIG_MENU_ROWS),
                  c.logged_in != 0 ? 20u : 21u);
    }
    // Closed, the question page is the save question's again.
    GUI_ReleaseTree(&screen_->header);
    EXPECT_EQ(UiVar_question_line, 0);
}

// The choices: ADMIN, Tech Srv, then the users not named "---"; with the service-only flag only
// Tech Srv.
TEST_F(AccessScreens, LoginOffersTheUsersInUse) {
    ASSERT_NE(OpenOver(SCREEN_LOGIN, SCREEN_HOME), nullptr);
    EXPECT_EQ(ChoiceNames(),
              (std::vector<std::u16string>{u"ADMIN", u"Tech Srv", u"OPERATOR", u"BOB"}));
    EXPECT_EQ(UiLoginWork.choices[2].text_id, 0xFFF1);
    EXPECT_EQ(UiLoginWork.choices[3].text_id, 0xFFEF);
    EXPECT_EQ(UiLoginWork.chosen, 0);
    EXPECT_EQ(Text(WID_LOGIN_USER), u"ADMIN");
    EXPECT_FALSE(Shown(WID_LOGIN_RECOVER));
    EXPECT_EQ(IdleHooks.period, IDLE_PERIOD_ACCESS);

    UI_ScreenLogin_SetServiceOnly(1);
    GUI_InitializePools();
    ASSERT_NE(OpenOver(SCREEN_LOGIN, SCREEN_HOME), nullptr);
    EXPECT_EQ(ChoiceNames(), (std::vector<std::u16string>{u"Tech Srv"}));
    EXPECT_EQ(UiLoginWork.chosen, UI_USER_SERVICE);
}

// A wrong password shows "Invalid Password!" and "Recover" for the administrator only; the right
// one logs in with the user's rights and uncovers the menu; the service account takes the
// service code.
TEST_F(AccessScreens, LoginChecksTheChosenUsersPassword) {
    ASSERT_NE(OpenOver(SCREEN_LOGIN, SCREEN_HOME), nullptr);
    Type("wrong");
    EXPECT_EQ(Text(WID_LOGIN_PASSWORD), u"*****");
    Events();
    Activate(WID_LOGIN_OK);
    EXPECT_EQ(Message(), u"Invalid Password!");
    EXPECT_TRUE(Shown(WID_LOGIN_RECOVER));
    EXPECT_TRUE(Events().empty());
    GUI_DrawScreen(&screen_->header);
    test_support::ExpectFrame("login_wrong_password");

    Choose(0xFFF1);  // OPERATOR
    EXPECT_EQ(UiLoginWork.chosen, 1);
    EXPECT_FALSE(Shown(WID_LOGIN_RECOVER));
    Type("no");
    Activate(WID_LOGIN_OK);
    EXPECT_EQ(Message(), u"Invalid Password!");
    EXPECT_FALSE(Shown(WID_LOGIN_RECOVER));
    Type("op");
    EXPECT_EQ(Message(), u"");  // the field's key hid it
    Events();
    Activate(WID_LOGIN_OK);
    EXPECT_EQ(UiLogin.logged_in, 1);
    EXPECT_EQ(UiLogin.user, 1);
    EXPECT_EQ(UI_Menus_VisibleCount(ConfigMenuItems, UI_CONFIG_MENU_ROWS), 17u);  // 0x41C004
    auto events = Events();
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(Words(events[0]), (std::vector<std::uint32_t>{EVT_CLOSE_OVERLAY, 0, 0, 0}));
    EXPECT_EQ(IdleHooks.period, IDLE_PERIOD_DEFAULT);

    GUI_InitializePools();
    ASSERT_NE(OpenOver(SCREEN_LOGIN, SCREEN_TREND_VIEW), nullptr);
    Choose(0xFFE7);  // Tech Srv
    Type(UI_Login_ServiceCode());
    Events();
    Activate(WID_LOGIN_OK);
    EXPECT_EQ(UiLogin.user, UI_USER_SERVICE);
    events = Events();
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(Words(events[0]),
              (std::vector<std::uint32_t>{EVT_BACK, SCREEN_TREND, 4, SCREEN_TREND}));
}

// Five wrong passwords (or four and one from the service-code entry) lock the login: the right
// password is refused with the wait text and nothing logs in.
TEST_F(AccessScreens, LoginIsThrottledAfterFiveWrongPasswords) {
    ASSERT_NE(OpenOver(SCREEN_LOGIN, SCREEN_HOME), nullptr);
    Type("wrong");
    for (int k = 0; k < 4; ++k) {
        Activate(WID_LOGIN_OK);
    }
    UI_LoginThrottle_Failed();  // as the service-code entry counts a wrong code
    Type(kAdminPassword);
    Events();
    Activate(WID_LOGIN_OK);
    EXPECT_EQ(Message(), std::u16string(std::begin(UI_LOGIN_THROTTLE_TEXT),
                                        std::end(UI_LOGIN_THROTTLE_TEXT) - 1));
    EXPECT_FALSE(Shown(WID_LOGIN_RECOVER));
    EXPECT_EQ(UiLogin.logged_in, 0);
    EXPECT_TRUE(Events().empty());
}

// The typed password is zeroed by the field's refresh and when the login closes, whichever way;
// the keyboard's boxes too.
TEST_F(AccessScreens, TypedPasswordIsWipedWhenTheLoginCloses) {
    const std::size_t size = sizeof(UiLoginWork.typed);
    const std::vector<char> zeros(size, 0);
    ASSERT_NE(OpenOver(SCREEN_LOGIN, SCREEN_HOME), nullptr);
    Type("secret");
    EXPECT_STREQ(UiLoginWork.typed, "secret");
    const AppEvent refresh{EVT_REFRESH, 0, 0, 0};
    Item(WID_LOGIN_PASSWORD)->header.handler(&Item(WID_LOGIN_PASSWORD)->header, &refresh);
    EXPECT_EQ(std::vector<char>(UiLoginWork.typed, UiLoginWork.typed + size), zeros);
    EXPECT_EQ(Text(WID_LOGIN_PASSWORD), u"");

    Type("secret");
    KeyboardVariables.boxes[0][0] = u's';  // what the keyboard showed
    GUI_ReleaseTree(&screen_->header);     // Cancel, Ok and the inactivity return all release it
    EXPECT_EQ(std::vector<char>(UiLoginWork.typed, UiLoginWork.typed + size), zeros);
    EXPECT_EQ(KeyboardVariables.boxes[0][0], u'\0');
}

// The recovery page shows the keyed code of the administrator's password, which decodes back;
// its back key closes the page and the login.
TEST_F(AccessScreens, RecoveryPageShowsTheCodeOfTheChosenUser) {
    ASSERT_NE(OpenOver(SCREEN_LOGIN, SCREEN_HOME), nullptr);
    Type("wrong");
    Activate(WID_LOGIN_OK);
    Events();
    Activate(WID_LOGIN_RECOVER);
    auto events = Events();
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(Words(events[0]),
              (std::vector<std::uint32_t>{EVT_OPEN_SCREEN, SCREEN_PASSWORD_RECOVERY, 0, 0}));
    ASSERT_NE(Open(SCREEN_PASSWORD_RECOVERY, screen_), nullptr);
    auto* code =
        reinterpret_cast<ElementWidget*>(UI_Widget_FindById(&screen_->header, WID_RECOVERY_CODE));
    ASSERT_NE(code, nullptr);
    const std::u16string shown(code->text);
    ASSERT_EQ(shown.size(), std::strlen(kAdminPassword));
    std::string narrow(shown.begin(), shown.end());
    EXPECT_NE(narrow, kAdminPassword);
    char decoded[UI_RECOVERY_CODE_MAX + 1];
    UI_ScreenPasswordRecovery_Decode(narrow.c_str(), decoded);
    EXPECT_STREQ(decoded, kAdminPassword);
    Activate(ITEM_POPUP_BACK);
    events = Events();
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(Words(events[0]), (std::vector<std::uint32_t>{EVT_BACK, 2, 3, 0}));
}

// Nothing a login does prints a password or the service code: wrong, right and service logins
// with the console and the error output captured.
TEST_F(AccessScreens, LoggingInPrintsNoPassword) {
    testing::internal::CaptureStdout();
    testing::internal::CaptureStderr();
    ASSERT_NE(OpenOver(SCREEN_LOGIN, SCREEN_HOME), nullptr);
    Type("Wr0ngPw");
    Activate(WID_LOGIN_OK);
    Type(kAdminPassword);
    Activate(WID_LOGIN_OK);
    Events();
    GUI_InitializePools();
    ASSERT_NE(OpenOver(SCREEN_LOGIN, SCREEN_HOME), nullptr);
    Choose(0xFFE7);
    Type(UI_Login_ServiceCode());
    Activate(WID_LOGIN_OK);
    const std::string out = testing::internal::GetCapturedStdout();
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_EQ(UiLogin.user, UI_USER_SERVICE);
    for (const char* secret : {"Wr0ngPw", kAdminPassword, UI_Login_ServiceCode()}) {
        EXPECT_EQ(out.find(secret), std::string::npos) << secret;
        EXPECT_EQ(err.find(secret), std::string::npos) << secret;
    }
}

}  // namespace
