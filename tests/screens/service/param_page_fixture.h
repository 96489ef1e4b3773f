// The parameter setting screen opened on the first channel of a two-channel sensor board (board
// type 1, variant 2), for the tests of its pages: rows found by id, drop-down answers, keyboard
// entries handed to a row as the keyboard hands them, and the keyboard's own check of an entry.
#pragma once

#include <gtest/gtest.h>

#include <mutex>
#include <string>

#include "app_confdata.h"
#include "app_link.h"
#include "app_main.h"
#include "app_settings_channel.h"
#include "app_timer.h"
#include "gui_display.h"
#include "gui_dynamic_text.h"
#include "mea_units_test_support.h"
#include "screen_test.h"
#include "sensor_job.h"
#include "sensor_link.h"
#include "ui_codes.h"
#include "ui_db_variables.h"
#include "ui_edit_copy.h"
#include "ui_keyboard.h"
#include "ui_keyboard_requests.h"
#include "ui_option_list.h"
#include "ui_param_value_rows.h"
#include "ui_screen_param_setting.h"
#include "ui_screens_service.h"

namespace param_pages {

inline std::string Narrow(const char16_t* text) {
    std::string out;
    for (; text != nullptr && *text != 0; ++text) {
        out.push_back(static_cast<char>(*text < 0x80 ? *text : '?'));
    }
    return out;
}

// The screen driven directly, with the display lock held as inside the UI step.
class PageFixture : public mea_test::UnitFixture {
  protected:
    std::lock_guard<GuiDisplayMutex> lock_{GUI_DisplayLock()};

    void SetUp() override {
        UnitFixture::SetUp();
        ASSERT_EQ(APP_CONFDATA_InitImage(), 1);
        ASSERT_EQ(APP_CHANNEL_SetBoardType(1, 2), 1);
        APP_LINK_Initialize();
        SENSOR_JOB_Initialize();
        sensor_->protocol_kind = 2;
        for (std::uint8_t channel = 0; channel < 2; ++channel) {
            APP_BOARD_SetConnected(APP_CHANNEL_GetBoardIndex(channel), 1);
        }
        UI_Text_PublishChannelLabel(0, "Tank A");
        UI_Text_PublishChannelLabel(1, "Tank B");
        GUI_Initialize();
        GUI_InitializePools();
        // The title's first key is the opener's to set (a menu, the favourites); the pages open
        // here over no opener, so it starts hidden whatever an earlier test opened.
        UiVar_setup_path_key_1 = 0;
        APP_QUEUE_Reset(&GuiEventQueue);
        UiShadeRect = {GUI_FULL_WINDOW_TOP_LEFT, GUI_FULL_WINDOW_BOTTOM_RIGHT};
        UiNotifyHold = 0;
        APP_MAIN_SetServices(nullptr);
        SENSOR_LINK_RegisterServices();
        UI_ScreensService_Register();
        UI_KeyboardRequests_Reset();
        UI_EditCopy_LoadChannels();
    }
    void TearDown() override {
        UI_Main_RegisterScreens(nullptr);
        APP_MAIN_SetServices(nullptr);
        UiTopScreen = nullptr;
        SENSOR_JOB_Initialize();
        APP_CHANNEL_SetBoardType(1, 0);
        UnitFixture::TearDown();
    }

    // Channel 0 of sensor type in mode, running, its sensor connected or not.
    static void Setup(std::uint8_t type, std::uint8_t mode, bool connected = true) {
        Channel(0, type, mode, CHANNEL_STATE_RUNNING);
        APP_CHANNEL_GetRuntime(0)->connection_state =
            connected ? CHANNEL_CONNECTION_ACCEPTED : CHANNEL_CONNECTION_NONE;
        UI_EditCopy_LoadChannels();
    }
    // Opens the screen; the init has loaded the edit copies, so a case sets the copy after this
    // and calls Refresh.
    ScreenWidget* Open() {
        GUI_InitializePools();
        APP_QUEUE_Reset(&GuiEventQueue);
        ScreenBuilderFn build = UI_ScreenTable_Builder(SCREEN_PARAM_SETTING);
        EXPECT_NE(build, nullptr);
        screen_ = build != nullptr ? build(nullptr, 0) : nullptr;
        UiTopScreen = screen_;
        return screen_;
    }
    void Refresh() const {
        const AppEvent refresh{EVT_REFRESH, 0, 0, 0};
        GUI_Broadcast(&screen_->header, &refresh);
    }
    MenuItemWidget* Item(std::uint32_t id) const {
        return reinterpret_cast<MenuItemWidget*>(UI_Widget_FindById(&screen_->header, id));
    }
    ElementWidget* Element(std::uint32_t id) const {
        return reinterpret_cast<ElementWidget*>(UI_Widget_FindById(&screen_->header, id));
    }
    std::string Shown(std::uint32_t id) const {
        MenuItemWidget* item = Item(id);
        return item != nullptr ? Narrow(item->text) : "<none>";
    }
    bool Visible(std::uint32_t id) const {
        ElementWidget* widget = Element(id);
        return widget != nullptr && widget->state != nullptr && *widget->state == 0;
    }
    std::uint16_t ShownTextId(std::uint32_t id) const {
        ElementWidget* widget = Element(id);
        return widget != nullptr && widget->text_id != nullptr ? *widget->text_id : 0;
    }
    // The drop-down's answer for row: entry index with its text.
    void Choose(std::uint32_t row, std::uint16_t text_id, std::uint32_t index) {
        MenuItemWidget* item = Item(row);
        ASSERT_NE(item, nullptr);
        const AppEvent set{EVT_SET_VALUE, row, text_id, index};
        item->header.handler(&item->header, &set);
    }
    // Presses row and returns the request of the keyboard it asks for (none when it asks none).
    KeyboardRequest* Edit(std::uint32_t row) {
        MenuItemWidget* item = Item(row);
        EXPECT_NE(item, nullptr);
        if (item == nullptr || item->on_activate == nullptr) {
            return nullptr;
        }
        APP_QUEUE_Reset(&GuiEventQueue);
        item->on_activate(item);
        AppEvent open{};
        if (APP_QUEUE_Take(&GuiEventQueue, &open) != 1 || open.code != EVT_OPEN_SCREEN ||
            open.argument1 != SCREEN_KEYBOARD) {
            return nullptr;
        }
        last_handle_ = open.argument3;
        return reinterpret_cast<KeyboardRequest*>(UI_Handle_Resolve(open.argument3));
    }
    // Types text into row's keyboard and hands the entry back as the keyboard does.
    void Enter(std::uint32_t row, const char16_t* text) {
        KeyboardRequest* request = Edit(row);
        ASSERT_NE(request, nullptr);
        ASSERT_EQ(request->item, row);
        GUI_CopyText16(request->value, request->max_length + 1U, text);
        MenuItemWidget* item = Item(row);
        const AppEvent accepted{EVT_SET_VALUE, row, 0, 0};
        item->header.handler(&item->header, &accepted);
    }
    // Whether the keyboard row opens takes text on enter (its own range check).
    bool KeyboardTakes(std::uint32_t row, const char16_t* text) {
        MenuItemWidget* item = Item(row);
        GUI_CopyText16(item->text, ITEM_TEXT_UNITS, text);
        if (Edit(row) == nullptr) {
            return false;
        }
        ScreenWidget* keyboard = UI_ScreenKeyboard_Build(screen_, last_handle_);
        EXPECT_NE(keyboard, nullptr);
        auto* editor = reinterpret_cast<KeyboardEditorWidget*>(
            UI_Widget_FindById(&keyboard->header, WID_KEYBOARD_EDITOR));
        EXPECT_NE(editor, nullptr);
        APP_QUEUE_Reset(&GuiEventQueue);
        const AppEvent enter{EVT_KEYBOARD_ENTER, WID_KEYBOARD_EDITOR, 14, 0};
        editor->header.handler(&editor->header, &enter);
        bool returned = false;
        AppEvent result{};
        while (APP_QUEUE_Take(&GuiEventQueue, &result) == 1) {
            returned |= result.code == EVT_RETURN_RESULT;
        }
        GUI_DestroyChildren(&keyboard->header);
        GUI_ReleaseScreen(&keyboard->header);
        UiTopScreen = screen_;
        return returned;
    }

    ScreenWidget* screen_ = nullptr;
    std::uint32_t last_handle_ = 0;
};

}  // namespace param_pages
