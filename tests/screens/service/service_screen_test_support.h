// The service menu and its tests driven through the UI step: the settings of a two-channel sensor
// board on a parameter store in RAM, relay records fresh, the UI started and the service screens
// registered (with their output test flags in AppMainServices). Channels are set up per test.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <mutex>
#include <string>

#include "app_board.h"
#include "app_channel.h"
#include "app_channel_machine.h"
#include "app_main.h"
#include "app_relay.h"
#include "app_timer.h"
#include "gui_display.h"
#include "gui_dynamic_text.h"
#include "gui_element.h"
#include "relay_test_support.h"
#include "settings_test_support.h"
#include "ui_codes.h"
#include "ui_db_variables.h"
#include "ui_main.h"
#include "ui_screen_service.h"
#include "ui_screens_service.h"

namespace service_test {

class ServiceScreens : public settings_test::SettingsFixture {
  protected:
    void SetUp() override {
        SettingsFixture::SetUp();
        APP_TIMER_Initialize();
        ASSERT_EQ(APP_SETTINGS_InitDefaults(), 1);
        ASSERT_EQ(APP_SETTINGS_LoadAll(), 1);
        relay_test::ResetRelayRecords();
        for (std::uint8_t channel = 0; channel < 2; ++channel) {
            Channel(channel, 0, 0, false);
        }
        // Each channel's sensor record empty, as a first start has it (identity texts and
        // versions are the process's and earlier tests fill them).
        for (std::uint8_t channel = 0; channel < 2; ++channel) {
            std::uint8_t key = APP_CHANNEL_RECORD_KEY_NONE;
            if (SensorRecord* sensor = APP_CHANNEL_GetSensorRecord(channel, &key)) {
                *sensor = SensorRecord{};
            }
        }
        // No sensor board answers until a test says so (the connection state is the process's).
        for (std::uint8_t board = 0; board < APP_BOARD_COUNT; ++board) {
            APP_BOARD_SetConnected(board, 0);
        }
        APP_MAIN_SetServices(nullptr);
        UI_Main_RegisterScreens(nullptr);
        UI_ScreensService_Register();
        {
            std::lock_guard lock(GUI_DisplayLock());
            GUI_Initialize();
        }
        UI_Main_Initialize();
        {
            std::lock_guard lock(GUI_DisplayLock());
            GUI_CopyText16(GUI_GetDynamicText(0xFFFD), 64, u"CH1");
            GUI_CopyText16(GUI_GetDynamicText(0xFFFC), 64, u"CH2");
        }
    }
    void TearDown() override {
        UI_Main_RegisterScreens(nullptr);
        APP_MAIN_SetServices(nullptr);
        for (std::uint8_t channel = 0; channel < 2; ++channel) {
            CHANNEL_STATE[channel] = CHANNEL_STATE_RESET;
            *APP_CHANNEL_GetRuntime(channel) = ChannelRuntime{};
        }
        SettingsFixture::TearDown();
    }

    // Channel of sensor type in mode (1 digital); ready (state 5, connected, ring empty) or not.
    static void Channel(std::uint8_t channel, std::uint8_t type, std::uint8_t mode, bool ready) {
        ChannelConfig config{};
        config.label[0] = 'C';
        config.sensor_type_analog = type;
        config.sensor_type_digital = type;
        config.sensor_mode = mode;
        ASSERT_EQ(APP_CHANNEL_SetConfig(channel, config), 1);
        CHANNEL_STATE[channel] = ready ? CHANNEL_STATE_RUNNING : CHANNEL_STATE_RESET;
        ChannelRuntime& runtime = *APP_CHANNEL_GetRuntime(channel);
        runtime.connection_state = ready ? CHANNEL_CONNECTION_ACCEPTED : CHANNEL_CONNECTION_NONE;
        runtime.detected_type = type;
        runtime.configured_type = type;
        APP_QUEUE_Reset(&ChannelEventRing[channel]);
    }

    // The two-channel board; variant 1 keeps its analog input, variant 0 has none. Without boards
    // the board list is empty.
    static void Topology(bool analog_input, bool boards) {
        static BoardTopology topology;
        topology = settings_test::TwoChannels();
        if (!boards) {
            topology.counts.BoardCount = 0;
        }
        ASSERT_EQ(APP_CHANNEL_SetupTopology(&topology, analog_input ? 1 : 0), 1);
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
    // Press and short release of item.
    static void Tap(std::uint32_t item) {
        Post({EVT_KEY, item, 1, 0});
        Post({EVT_KEY, item, 0, 0});
    }
    static void Tick(int count = 1) {
        for (int k = 0; k < count; ++k) {
            Post({EVT_TICK, 0, 0, 0});
        }
    }
    static void Back() { Post({EVT_BACK, 1, 3, 0}); }
    // The drop-down's answer to item: the chosen text and its position.
    static void Choose(std::uint32_t item, std::uint16_t text_id, std::uint32_t index) {
        Post({EVT_SET_VALUE, item, text_id, index});
    }

    static std::uint32_t Top() { return UiTopScreen != nullptr ? UiTopScreen->header.id : 0; }
    static WidgetHeader* Find(std::uint32_t id) {
        return UiTopScreen != nullptr ? UI_Widget_FindById(&UiTopScreen->header, id) : nullptr;
    }
    static MenuItemWidget* Item(std::uint32_t id) {
        return reinterpret_cast<MenuItemWidget*>(Find(id));
    }
    static ElementWidget* Element(std::uint32_t id) {
        return reinterpret_cast<ElementWidget*>(Find(id));
    }
    static bool Shown(std::uint32_t id) {
        MenuItemWidget* item = Item(id);
        return item != nullptr && item->state != nullptr && *item->state == ITEM_STATE_SHOWN;
    }
    static bool LabelShown(std::uint32_t id) {
        ElementWidget* label = Element(id);
        return label != nullptr && label->state != nullptr && *label->state == ITEM_STATE_SHOWN;
    }
    static std::u16string ItemText(std::uint32_t id) {
        MenuItemWidget* item = Item(id);
        return item != nullptr && item->text != nullptr ? std::u16string(item->text) : u"<none>";
    }
    static std::u16string LabelText(std::uint32_t id) {
        ElementWidget* label = Element(id);
        return label != nullptr && label->text != nullptr ? std::u16string(label->text) : u"<none>";
    }
    static std::u16string TextOf(std::uint16_t text_id) {
        char16_t buffer[ITEM_TEXT_UNITS];
        std::lock_guard lock(GUI_DisplayLock());
        GUI_SetText(buffer, ITEM_TEXT_UNITS, text_id);
        return buffer;
    }
    static std::string Narrow(const std::u16string& text) {
        std::string out;
        for (char16_t c : text) {
            out.push_back(c < 0x80 ? static_cast<char>(c) : '?');
        }
        return out;
    }
};

}  // namespace service_test
