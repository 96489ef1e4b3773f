// The channel set-up screens on the real data dictionary, channel records, link request rings,
// parameter store, edit copies and UI toolkit: two channels of one sensor board (board type 1,
// variant 2), both ready digital pH channels with the factory lines of their type unless a test
// says otherwise; the graphics engine started with the display lock held, the home screens
// registered, the sensor link's hook entries in place.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <mutex>
#include <string>
#include <vector>

#include "app_confdata.h"
#include "app_link.h"
#include "app_main.h"
#include "app_settings.h"
#include "app_settings_channel.h"
#include "app_timer.h"
#include "gui_display.h"
#include "gui_dynamic_text.h"
#include "gui_element.h"
#include "gui_page.h"
#include "mea_units_test_support.h"
#include "sensor_job.h"
#include "sensor_link.h"
#include "ui_codes.h"
#include "ui_edit_copy.h"
#include "ui_main.h"
#include "ui_option_list.h"
#include "ui_screen_channel_setup.h"
#include "ui_screen_measure_setup.h"
#include "ui_screens_home.h"

namespace channel_setup_test {

inline std::string Narrow(const char16_t* text) {
    std::string out;
    for (; text != nullptr && *text != 0; ++text) {
        const char16_t c = *text;  // UTF-8 of the basic plane
        if (c < 0x80) {
            out.push_back(static_cast<char>(c));
        } else if (c < 0x800) {
            out.push_back(static_cast<char>(0xC0 | c >> 6));
            out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
        } else {
            out.push_back(static_cast<char>(0xE0 | c >> 12));
            out.push_back(static_cast<char>(0x80 | (c >> 6 & 0x3F)));
            out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
        }
    }
    return out;
}
// The English text of a text id ("" for none).
inline std::string TextOf(std::uint16_t text_id) {
    char16_t buffer[ITEM_TEXT_UNITS] = {};
    GUI_SetText(buffer, ITEM_TEXT_UNITS, text_id);
    return Narrow(buffer);
}

class ChannelSetupFixture : public mea_test::UnitFixture {
  protected:
    void SetUp() override {
        UnitFixture::SetUp();
        ASSERT_EQ(APP_CONFDATA_InitImage(), 1);
        ASSERT_EQ(APP_CHANNEL_SetBoardType(1, 2), 1);
        APP_LINK_Initialize();
        SENSOR_JOB_Initialize();
        SetHart(0);
        sensor_->protocol_kind = 2;  // a memory-page sensor
        for (std::uint8_t channel = 0; channel < 2; ++channel) {
            *APP_SETTINGS_GetTdlGas(channel) = TdlGasRecord{};
            APP_BOARD_SetConnected(APP_CHANNEL_GetBoardIndex(channel), 1);
            ASSERT_EQ(APP_SETTINGS_SetMeasurementDefaults(channel, 0), 1);
        }
        UI_EditCopy_LoadChannels();
        UI_EditCopy_LoadAout();
        GUI_Initialize();
        GUI_InitializePools();
        APP_QUEUE_Reset(&GuiEventQueue);
        UiShadeRect = {GUI_FULL_WINDOW_TOP_LEFT, GUI_FULL_WINDOW_BOTTOM_RIGHT};
        UiNotifyHold = 0;
        UnitInfoShown = 0;
        APP_MAIN_SetServices(nullptr);
        SENSOR_LINK_RegisterServices();
        UI_ScreensHome_Register();
        APP_CONFDATA_SetSettingsDirty(0);
        APP_CONFDATA_SetCommitState_i(APP_CONFDATA_STATUS_FINISHED, 1);
    }
    void TearDown() override {
        UI_Main_RegisterScreens(nullptr);
        APP_MAIN_SetServices(nullptr);
        APP_LINK_SetBuilders(nullptr);
        APP_LINK_SetCodecs(nullptr);
        APP_TIMER_Stop(UI_WaitTimer);
        APP_CONFDATA_SetCommitState_i(0, 1);
        UiNotifyHold = 0;
        SENSOR_JOB_Initialize();
        SetHart(0);
        APP_CHANNEL_SetBoardType(1, 0);
        UnitFixture::TearDown();
    }

    static void SetHart(std::uint8_t on) {
        ASSERT_EQ(
            APP_CONFDATA_SetParam(PARAM_HART_MODE, APP_CONFDATA_ELEMENT_SINGLE, &on, sizeof on), 1);
        APP_SETTINGS_LoadHartMode();
    }
    // The live configuration of channel with the factory lines of its active type, loaded into
    // the edit copies.
    static void Configure(std::uint8_t channel, std::uint8_t mode, std::uint8_t analog_type,
                          std::uint8_t digital_type) {
        ChannelConfig config{};
        APP_CHANNEL_GetConfig(channel, &config);
        config.sensor_mode = mode;
        config.sensor_type_analog = analog_type;
        config.sensor_type_digital = digital_type;
        ASSERT_EQ(APP_CHANNEL_SetConfig(channel, config), 1);
        ASSERT_EQ(
            APP_SETTINGS_SetMeasurementDefaults(channel, mode == 1 ? digital_type : analog_type),
            1);
        UI_EditCopy_LoadChannels();
    }
    static MeasurementEntry& Entry(std::uint8_t index) { return *UI_ChannelSetup_Entry(index); }
    static ChannelConfig& Config(std::uint8_t channel) {
        return UiEditCopies.channels[channel].config;
    }

    ScreenWidget* Open(std::uint32_t id, ScreenWidget* opener = nullptr,
                       std::uint32_t argument = 0) {
        ScreenBuilderFn build = UI_ScreenTable_Builder(id);
        EXPECT_NE(build, nullptr);
        screen_ = build != nullptr ? build(opener, argument) : nullptr;
        return screen_;
    }
    MenuItemWidget* Item(std::uint32_t id) const {
        return reinterpret_cast<MenuItemWidget*>(UI_Widget_FindById(&screen_->header, id));
    }
    std::string Text(std::uint32_t id) const {
        MenuItemWidget* item = Item(id);
        return item != nullptr ? Narrow(item->text) : "(none)";
    }
    // A key pressed and released on an item of the screen (counts as a touch).
    void Press(std::uint32_t id) {
        const AppEvent press{EVT_KEY, id, 1, 0};
        const AppEvent release{EVT_KEY, id, 0, 0};
        screen_->header.handler(&screen_->header, &press);
        screen_->header.handler(&screen_->header, &release);
    }
    // The drop-down's answer: the row's handler gets {EVT_SET_VALUE, row, text, index}.
    void Choose(std::uint32_t row, std::uint16_t text_id, std::uint32_t index = 0) {
        MenuItemWidget* item = Item(row);
        ASSERT_NE(item, nullptr);
        const AppEvent set{EVT_SET_VALUE, row, text_id, index};
        item->header.handler(&item->header, &set);
    }
    // Opens the row's list (its on_activate) and gives the English texts offered; empty when the
    // list did not open.
    std::vector<std::string> Offered(std::uint32_t row) {
        MenuItemWidget* item = Item(row);
        ChoiceList = {};
        if (item == nullptr || item->on_activate == nullptr || item->on_activate(item) == 0) {
            return {};
        }
        std::vector<std::string> texts;
        for (std::uint8_t i = 0; i < ChoiceList.count; ++i) {
            texts.push_back(TextOf(ChoiceList.text_ids[i]));
        }
        return texts;
    }
    // The index of text in the list last offered.
    static std::uint32_t IndexOf(std::uint16_t text_id) {
        for (std::uint8_t i = 0; i < ChoiceList.count; ++i) {
            if (ChoiceList.text_ids[i] == text_id) {
                return i;
            }
        }
        return 0xFF;
    }
    static std::vector<AppEvent> Events() {
        std::vector<AppEvent> events;
        AppEvent event{};
        while (APP_QUEUE_Take(&GuiEventQueue, &event) == 1) {
            events.push_back(event);
        }
        return events;
    }
    static std::uint8_t ParamByte(std::uint32_t id, std::uint32_t element) {
        std::uint8_t value = 0xEE;
        EXPECT_EQ(APP_CONFDATA_GetParam(id, element, &value, sizeof value), 1) << id;
        return value;
    }

    ScreenWidget* screen_ = nullptr;
    std::lock_guard<GuiDisplayMutex> lock_{GUI_DisplayLock()};
};

}  // namespace channel_setup_test
