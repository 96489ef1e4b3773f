// The menus and access screens on the real UI toolkit, user table and channel topology: board type
// 1 (two channels) of a chosen variant, both channels analog and without a sensor unless a test
// says otherwise, the graphics engine started with the display lock held, the home group
// registered, the menus' tables, the login state and the throttle as at start.
#pragma once

#include <gtest/gtest.h>

#include <cstring>
#include <mutex>
#include <string>
#include <vector>

#include "app_channel.h"
#include "app_queue.h"
#include "app_settings_users.h"
#include "app_topology.h"
#include "gui_display.h"
#include "gui_element.h"
#include "gui_menu_item.h"
#include "sensor_services.h"
#include "ui_codes.h"
#include "ui_idle.h"
#include "ui_login.h"
#include "ui_main.h"
#include "ui_menus.h"
#include "ui_screen_trend.h"
#include "ui_screens_home.h"

namespace access_screen_test {

class AccessScreenFixture : public ::testing::Test {
  protected:
    void SetUp() override {
        saved_users_ = *APP_SETTINGS_GetUserTable();
        saved_login_ = UiLogin;
        saved_registration_ = UI_Main_GetScreenRegistration();
        SetVariant(1);
        for (std::uint8_t c = 0; c < 2; ++c) {
            Channel(c, 0, 0, false);
        }
        GUI_Initialize();
        GUI_InitializePools();
        APP_QUEUE_Reset(&GuiEventQueue);
        UiShadeRect = {GUI_FULL_WINDOW_TOP_LEFT, GUI_FULL_WINDOW_BOTTOM_RIGHT};
        UI_Main_RegisterScreens(nullptr);
        UI_ScreensHome_Register();
        UI_Menus_Reset();
        UiLogin = {0, UI_USER_ANONYMOUS};
        APP_SETTINGS_GetUserTable()->header = 0;
        UI_LoginThrottle_Succeeded();
        IdleHooks.period = IDLE_PERIOD_DEFAULT;
    }
    void TearDown() override {
        *APP_SETTINGS_GetUserTable() = saved_users_;
        UiLogin = saved_login_;
        UI_Main_RegisterScreens(&saved_registration_);
        UI_Menus_Reset();
        UI_LoginThrottle_Succeeded();
        for (std::uint8_t c = 0; c < 2; ++c) {
            Channel(c, 0, 0, false);
        }
        ASSERT_EQ(APP_CHANNEL_SetupTopology(&BoardTopologyTable[1], 0), 1);
        APP_CHANNEL_SetBoardType(0, 0);
        IdleHooks.period = IDLE_PERIOD_DEFAULT;
    }

    static void SetVariant(std::uint8_t variant) {
        ASSERT_EQ(APP_CHANNEL_SetupTopology(&BoardTopologyTable[1], variant), 1);
        ASSERT_EQ(APP_CHANNEL_SetBoardType(1, variant), 1);
    }
    // Channel c: mode (0 analog, 1 digital), the sensor type of that mode, and whether a sensor is
    // connected and running (channel state 5).
    static void Channel(std::uint8_t c, std::uint8_t mode, std::uint8_t type, bool connected) {
        ChannelConfig config{};
        APP_CHANNEL_GetConfig(c, &config);
        config.sensor_mode = mode;
        (mode == 1 ? config.sensor_type_digital : config.sensor_type_analog) = type;
        ASSERT_EQ(APP_CHANNEL_SetConfig(c, config), 1);
        ChannelRuntime* runtime = APP_CHANNEL_GetRuntime(c);
        ASSERT_NE(runtime, nullptr);
        runtime->connection_state =
            connected ? CHANNEL_CONNECTION_ACCEPTED : CHANNEL_CONNECTION_NONE;
        CHANNEL_STATE[c] = connected ? 5 : 0;
        APP_QUEUE_Reset(&ChannelEventRing[c]);  // a pending channel event makes it not ready
    }
    static void SetRecord(std::uint8_t user, const char* name, const char* password,
                          std::uint32_t rights) {
        UserRecord& record = APP_SETTINGS_GetUserTable()->users[user];
        record = UserRecord{};
        std::strncpy(record.name, name, sizeof(record.name));
        std::strncpy(record.password, password, sizeof(record.password));
        record.rights = rights;
    }

    // Builds screen id by its ScreenTable row over opener and makes it the top screen.
    ScreenWidget* Open(std::uint32_t id, ScreenWidget* opener = nullptr) {
        ScreenBuilderFn build = UI_ScreenTable_Builder(id);
        EXPECT_NE(build, nullptr) << std::hex << id;
        screen_ = build != nullptr ? build(opener, 0) : nullptr;
        if (screen_ != nullptr) {
            UI_Main_SetTopScreen(screen_);
        }
        return screen_;
    }
    MenuItemWidget* Item(std::uint32_t id) const {
        return reinterpret_cast<MenuItemWidget*>(UI_Widget_FindById(&screen_->header, id));
    }
    bool Shown(std::uint32_t id) const {
        MenuItemWidget* item = Item(id);
        return item != nullptr && item->state != nullptr && *item->state == ITEM_STATE_SHOWN;
    }
    std::u16string Text(std::uint32_t id) const {
        MenuItemWidget* item = Item(id);
        return item != nullptr && item->text != nullptr ? std::u16string(item->text) : u"";
    }
    // Activates item id as a short release does.
    void Activate(std::uint32_t id) {
        MenuItemWidget* item = Item(id);
        ASSERT_NE(item, nullptr) << id;
        ASSERT_NE(item->on_activate, nullptr) << id;
        item->on_activate(item);
    }
    static std::vector<AppEvent> Events() {
        std::vector<AppEvent> events;
        AppEvent event{};
        while (APP_QUEUE_Take(&GuiEventQueue, &event) == 1) {
            events.push_back(event);
        }
        return events;
    }

    std::lock_guard<GuiDisplayMutex> lock_{GUI_DisplayLock()};
    ScreenWidget* screen_ = nullptr;

  private:
    UserTable saved_users_{};
    UiLoginState saved_login_{};
    UiScreenRegistration saved_registration_{};
};

// An event as four numbers, for comparisons.
inline std::vector<std::uint32_t> Words(const AppEvent& e) {
    return {e.code, e.argument1, e.argument2, e.argument3};
}

}  // namespace access_screen_test
