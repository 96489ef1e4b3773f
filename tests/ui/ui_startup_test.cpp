// The application start-up with the UI's services registered: the start screen is on top and
// its page is drawn.
#include <gtest/gtest.h>

#include <mutex>

#include "app_main.h"
#include "app_main_test_support.h"
#include "app_settings.h"
#include "gui_display.h"
#include "screen_test.h"
#include "ui_codes.h"
#include "ui_main.h"
#include "ui_services.h"

namespace {

class UiStartUp : public app_main_test::StartUpFolder {
  protected:
    void TearDown() override {
        APP_SETTINGS_SetServices(nullptr);
        StartUpFolder::TearDown();
    }
};

TEST_F(UiStartUp, StartScreenIsOnTopWithItsPage) {
    UI_RegisterServices();
    {
        std::lock_guard lock(GUI_DisplayLock());
        GUI_Initialize();
    }
    APP_MAIN_InitApplication();

    EXPECT_EQ(APP_MAIN_GetMemoryError(), AppMemoryError::kNone);
    ASSERT_NE(UiTopScreen, nullptr);
    EXPECT_EQ(UiTopScreen->header.id, SCREEN_STARTUP);
    EXPECT_EQ(UiCurrentScreenId.load(), SCREEN_STARTUP);
    std::lock_guard lock(GUI_DisplayLock());
    test_support::ExpectFrame("ui_startup");
}

}  // namespace
