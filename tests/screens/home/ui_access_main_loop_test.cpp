// The login through the UI step: the menu key's overlay over the home menu, the keyboard's answer,
// Ok, and the overlay uncovering the menu screen; the typed password is gone once the login has
// closed.
#include <gtest/gtest.h>

#include <cstring>
#include <mutex>
#include <vector>

#include "app_queue.h"
#include "app_settings_users.h"
#include "gui_display.h"
#include "gui_dynamic_text.h"
#include "gui_element.h"
#include "ui_keyboard.h"
#include "ui_login.h"
#include "ui_main.h"
#include "ui_menus.h"
#include "ui_screen_access.h"
#include "ui_screen_trend.h"
#include "ui_screens_home.h"

namespace {

class AccessMainLoop : public testing::Test {
  protected:
    void SetUp() override {
        saved_users_ = *APP_SETTINGS_GetUserTable();
        saved_login_ = UiLogin;
        UserRecord& admin = APP_SETTINGS_GetUserTable()->users[0];
        admin = UserRecord{};
        std::strncpy(admin.name, "ADMIN", sizeof admin.name);
        std::strncpy(admin.password, "pw42", sizeof admin.password);
        UI_Main_RegisterScreens(nullptr);
        UI_ScreensHome_Register();
        UI_Menus_Reset();
        UI_LoginThrottle_Succeeded();
        UiLogin = {0, UI_USER_ANONYMOUS};
        APP_SETTINGS_GetUserTable()->header = 2;
        {
            std::lock_guard lock(GUI_DisplayLock());
            GUI_Initialize();
        }
        UiHomeMenuOverlay = UI_ScreenLogin_Build;
        UI_Main_Initialize();
    }
    void TearDown() override {
        UiHomeMenuOverlay = nullptr;
        UI_Main_RegisterScreens(nullptr);
        *APP_SETTINGS_GetUserTable() = saved_users_;
        UiLogin = saved_login_;
        UI_Menus_Reset();
        UI_LoginThrottle_Succeeded();
    }

    static void Post(const AppEvent& event) {
        APP_QUEUE_TryPut(&GuiEventQueue, event);
        UI_Main_Process();
    }
    // A short release on item of the top screen, then the passes its events need.
    static void Tap(std::uint32_t item) {
        Post({EVT_KEY, item, UI_PHASE_SHORT_RELEASE, 0});
        for (int k = 0; k < 4; ++k) {
            UI_Main_Process();
        }
    }
    static std::uint32_t Top() { return UiCurrentScreenId.load(); }

  private:
    UserTable saved_users_{};
    UiLoginState saved_login_{};
};

TEST_F(AccessMainLoop, LoginOverTheHomeMenuUncoversTheMenu) {
    Post({EVT_OPEN_SCREEN, SCREEN_HOME_MENU, 0, 0});
    ASSERT_EQ(Top(), SCREEN_LOGIN);
    ASSERT_NE(UiTopScreen->header.next, nullptr);
    EXPECT_EQ(UiTopScreen->header.next->id, SCREEN_HOME_MENU);

    Tap(WID_LOGIN_PASSWORD);
    ASSERT_EQ(Top(), SCREEN_KEYBOARD);
    // The keyboard's enter: the entry in the request, the keyboard closes with its result.
    {
        std::lock_guard lock(GUI_DisplayLock());
        auto* editor = reinterpret_cast<KeyboardEditorWidget*>(
            UI_Widget_FindById(&UiTopScreen->header, WID_KEYBOARD_EDITOR));
        ASSERT_NE(editor, nullptr);
        GUI_WidenText(editor->request->value, editor->request->max_length + 1, "pw42");
    }
    Post({EVT_RETURN_RESULT, WID_LOGIN_PASSWORD, 0, 0});
    UI_Main_Process();
    ASSERT_EQ(Top(), SCREEN_LOGIN);
    EXPECT_STREQ(UiLoginWork.typed, "pw42");

    Tap(WID_LOGIN_OK);
    EXPECT_EQ(Top(), SCREEN_HOME_MENU);
    EXPECT_EQ(UiLogin.logged_in, 1);
    EXPECT_EQ(UiLogin.user, 0);
    EXPECT_EQ(UiLoginWork.typed[0], '\0');
}

}  // namespace
