// The home group's configuration screens driven through the UI step: the settings of a
// two-channel sensor board (six set points) on a parameter store in RAM, every relay source
// without a relay unless a test stores one, the UI started (start screen on top, widget and relay
// user pools fresh) and the home screens registered, with a small test screen beside them whose
// relay field stands for any relay user.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <mutex>
#include <string>
#include <vector>

#include "app_relay.h"
#include "app_timer.h"
#include "gui_display.h"
#include "gui_dynamic_text.h"
#include "gui_element.h"
#include "gui_touch.h"
#include "relay_test_support.h"
#include "settings_test_support.h"
#include "ui_codes.h"
#include "ui_db_variables.h"
#include "ui_edit_copy.h"
#include "ui_main.h"
#include "ui_relay_field.h"
#include "ui_relay_sources.h"
#include "ui_screens_home.h"

namespace home_screen_test {

// The test screen's relay field (item 12320) edits the relay of this source slot.
inline std::uint8_t g_field_slot = RELAY_SLOT_AOUT;
inline bool g_field_marks_general_alarm = false;
// A screen of the screen table that the home group does not build; the test table is registered
// before the home table, so that its builder wins even once some table builds the id.
inline constexpr std::uint32_t kTestScreen = SCREEN_CLEAR_MESSAGE;
inline constexpr std::uint32_t kFieldItem = 12320;

inline std::uint32_t TestFieldHandler(WidgetHeader* widget, const AppEvent* event) {
    if (event->code != EVT_SET_VALUE) {
        return GUI_ItemHandler(widget, event);
    }
    screens::RelayField{&RelaySourceTable[g_field_slot], g_field_marks_general_alarm}.OnChoice(
        reinterpret_cast<MenuItemWidget*>(widget), event);
    return 1;
}
inline std::uint32_t TestFieldRefresh(MenuItemWidget* item) {
    screens::RelayField{&RelaySourceTable[g_field_slot], false}.Show(item);
    return 1;
}
inline ScreenWidget* BuildTestScreen(ScreenWidget* opener, std::uint32_t) {
    ScreenWidget* screen =
        GUI_CreateScreen(kTestScreen, 2226, nullptr, opener, 0, nullptr, nullptr);
    UI_Widget_ResetTemplates();
    GUI_CreateItem(&screen->header, 0, UI_Item_FindDescriptor(kFieldItem),
                   screens::RelayField::Open, TestFieldHandler, TestFieldRefresh);
    UI_Widget_AddDropDown(screen);
    const AppEvent refresh{EVT_REFRESH, 0, 0, 0};
    GUI_Broadcast(&screen->header, &refresh);
    return screen;
}
inline constexpr ScreenBuilderRow kTestScreens[] = {{kTestScreen, BuildTestScreen}};

class HomeScreens : public settings_test::SettingsFixture {
  protected:
    void SetUp() override {
        SettingsFixture::SetUp();
        APP_TIMER_Initialize();
        ASSERT_EQ(APP_SETTINGS_InitDefaults(), 1);
        ASSERT_EQ(APP_SETTINGS_LoadAll(), 1);
        relay_test::ResetRelayRecords();
        for (std::uint8_t slot = 0; slot < APP_RELAY_SOURCE_COUNT; ++slot) {
            APP_RELAY_SetAssignment(slot, 0);
        }
        UI_Main_RegisterScreens(nullptr);
        UiScreenRegistration registration = UI_Main_GetScreenRegistration();
        registration.builders[0] = kTestScreens;
        registration.builder_counts[0] = std::size(kTestScreens);
        UI_Main_RegisterScreens(&registration);
        UI_ScreensHome_Register();
        {
            std::lock_guard lock(GUI_DisplayLock());
            GUI_Initialize();
        }
        UiHomeMenuOverlay = nullptr;
        UI_Main_Initialize();
        {
            std::lock_guard lock(GUI_DisplayLock());
            GUI_CopyText16(GUI_GetDynamicText(0xFFFD), 64, u"CH1");
            GUI_CopyText16(GUI_GetDynamicText(0xFFFC), 64, u"CH2");
        }
        g_field_slot = RELAY_SLOT_AOUT;
        g_field_marks_general_alarm = false;
        UI_EditCopy_LoadSetpoints();
        UI_EditCopy_LoadRelays();
    }
    void TearDown() override {
        UI_Main_RegisterScreens(nullptr);
        UiNotifyHold = 0;
        SettingsFixture::TearDown();
    }

    // Stored relay assignments (slot, relay), then the relay edit copies loaded again.
    static void Store(std::initializer_list<std::pair<std::uint8_t, std::uint8_t>> assignments) {
        for (const auto& [slot, relay] : assignments) {
            APP_RELAY_SetAssignment(slot, relay);
        }
        UI_EditCopy_LoadSetpoints();
        UI_EditCopy_LoadRelays();
    }

    // UI step passes until GuiEventQueue is empty (at most 20).
    static void Settle() {
        for (int pass = 0; pass < 20 && !APP_QUEUE_IsEmpty(&GuiEventQueue); ++pass) {
            UI_Main_Process();
        }
    }
    static void Post(const AppEvent& event) {
        ASSERT_EQ(APP_QUEUE_TryPut(&GuiEventQueue, event), 1);
        Settle();
    }
    static void Open(std::uint32_t screen, std::uint32_t argument = 0) {
        Post({EVT_OPEN_SCREEN, screen, 0, argument});
    }
    // A touch on item: press, then short release.
    static void Press(std::uint32_t item) {
        Post({EVT_KEY, item, 1, 0});
        Post({EVT_KEY, item, 0, 0});
    }
    // The drop-down's answer to item: the choice's text and its position.
    static void Choose(std::uint32_t item, std::uint16_t text_id, std::uint32_t index = 0) {
        Post({EVT_SET_VALUE, item, text_id, index});
    }
    static std::uint16_t RelayText(std::uint8_t relay) {
        return screens::RelayField::TextOf(relay);
    }

    static std::uint32_t Top() { return UiTopScreen->header.id; }
    static MenuItemWidget* Item(std::uint32_t id) {
        return reinterpret_cast<MenuItemWidget*>(UI_Widget_FindById(&UiTopScreen->header, id));
    }
    static ElementWidget* Element(std::uint32_t id) {
        return reinterpret_cast<ElementWidget*>(UI_Widget_FindById(&UiTopScreen->header, id));
    }
    static std::uint16_t ShownTextId(std::uint32_t id) {
        MenuItemWidget* item = Item(id);
        return item != nullptr && item->text_id != nullptr ? *item->text_id : 0;
    }
    static std::u16string Text(std::uint32_t id) {
        MenuItemWidget* item = Item(id);
        return item != nullptr && item->text != nullptr ? std::u16string(item->text) : u"";
    }
    static bool Shown(std::uint32_t id) {
        MenuItemWidget* item = Item(id);
        return item != nullptr && item->state != nullptr && *item->state == 0;
    }
    static bool LabelShown(std::uint32_t id) {
        ElementWidget* label = Element(id);
        return label != nullptr && label->state != nullptr && *label->state == 0;
    }
    static std::u16string LabelText(std::uint32_t id) {
        ElementWidget* label = Element(id);
        return label != nullptr && label->text != nullptr ? std::u16string(label->text) : u"";
    }
    static std::u16string TextOf(std::uint16_t text_id) {
        char16_t buffer[ITEM_TEXT_UNITS];
        std::lock_guard lock(GUI_DisplayLock());
        GUI_SetText(buffer, ITEM_TEXT_UNITS, text_id);
        return buffer;
    }

    // Every shown item of the top screen's tree (a general item whose state byte shows it, or
    // one without a state byte) has a touch area on the page drawn last, under its element.
    static void ExpectShownItemsTouchable() {
        std::vector<WidgetHeader*> queue{&UiTopScreen->header};
        for (std::size_t k = 0; k < queue.size(); ++k) {
            for (WidgetHeader* w = queue[k]->child; w != nullptr; w = w->next) {
                queue.push_back(w);
            }
            const ItemDescriptor* row = UI_Item_FindDescriptor(queue[k]->id);
            if (k == 0 || row == nullptr || queue[k]->id == WID_DROPDOWN) {
                continue;
            }
            const auto* item = reinterpret_cast<const MenuItemWidget*>(queue[k]);
            if (item->state != nullptr && *item->state > ITEM_STATE_PRESSED) {
                continue;
            }
            bool found = false;
            for (std::uint32_t t = 0; t < GUI_TouchAreaCount(); ++t) {
                found = found || GUI_TouchAreas()[t].touch_id == row->element;
            }
            EXPECT_TRUE(found) << "item " << row->id << " element " << row->element;
        }
    }

    // The codes in relay's user list, in list order.
    static std::vector<std::uint32_t> Users(std::uint8_t relay) {
        std::vector<std::uint32_t> codes;
        for (const RelayUserNode* n = UiRelayRecords[relay - 1].first; n != nullptr; n = n->next) {
            codes.push_back(RelaySourceCode(*n->user));
        }
        EXPECT_EQ(codes.size(), UiRelayRecords[relay - 1].user_count);
        return codes;
    }
    static std::uint8_t RelayOfSlot(std::uint8_t slot) {
        return RelaySourceRelay(RelaySourceTable[slot]);
    }
};

}  // namespace home_screen_test
