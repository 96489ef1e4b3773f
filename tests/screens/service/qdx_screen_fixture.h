// The digital-sensor diagnostics and the sensor monitor on two channels of one sensor board
// (board type 1, variant 2; both digital): ready channels of a given sensor type, their sensor
// items set directly in the data dictionary, the message list and the channels' stored event
// masks. QdxScreenFixture holds the display lock for the whole test; QdxScreenBase leaves it to
// the UI step.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <mutex>
#include <string>

#include "app_alarm.h"
#include "app_confdata.h"
#include "app_data.h"
#include "app_main.h"
#include "app_relay.h"
#include "app_services.h"
#include "app_settings.h"
#include "gui_display.h"
#include "gui_element.h"
#include "gui_softkey.h"
#include "mea_units_test_support.h"
#include "ui_edit_copy.h"
#include "ui_main.h"
#include "ui_screens_service.h"

namespace qdx_test {

inline std::string Narrow(const char16_t* text) {
    std::string out;
    for (; text != nullptr && *text != 0; ++text) {
        out.push_back(static_cast<char>(*text < 0x80 ? *text : '?'));
    }
    return out;
}

class QdxScreenBase : public mea_test::UnitFixture {
  protected:
    void SetUp() override {
        UnitFixture::SetUp();
        APP_SERVICES_RegisterSettings();
        ASSERT_EQ(APP_CONFDATA_InitImage(), 1);
        ASSERT_EQ(APP_CHANNEL_SetBoardType(1, 2), 1);
        APP_ALARM_ResetList();
        APP_ALARM_SetPostHook(APP_ALARM_Post);
        for (std::uint8_t channel = 0; channel < 2; ++channel) {
            APP_BOARD_SetConnected(APP_CHANNEL_GetBoardIndex(channel), 1);
            SensorRecord* sensor = Sensor(channel);
            ASSERT_NE(sensor, nullptr);
            std::memset(sensor->model, 0, sizeof sensor->model);
            sensor->sub_kind = 0;
            sensor->variant[0] = 0;
            std::memset(APP_RELAY_GetSensorEventMask(channel), 0, 32);
        }
        UI_Text_PublishChannelLabel(0, "Tank A");
        UI_Text_PublishChannelLabel(1, "Tank B");
        {
            std::unique_lock lock(GUI_DisplayLock(), std::defer_lock);
            if (!GUI_DisplayLock().held_by_caller()) {
                lock.lock();
            }
            GUI_Initialize();
            GUI_InitializePools();
        }
        APP_QUEUE_Reset(&GuiEventQueue);
        UiShadeRect = {GUI_FULL_WINDOW_TOP_LEFT, GUI_FULL_WINDOW_BOTTOM_RIGHT};
        APP_MAIN_SetServices(nullptr);
        UI_ScreensService_Register();
        Setup(0, 0);
        Setup(1, 0, false);
    }
    void TearDown() override {
        UI_Main_RegisterScreens(nullptr);
        APP_MAIN_SetServices(nullptr);
        APP_SETTINGS_SetServices(nullptr);
        APP_ALARM_ResetList();
        UiTopScreen = nullptr;
        APP_CHANNEL_SetBoardType(1, 0);
        UnitFixture::TearDown();
    }

    static SensorRecord* Sensor(std::uint8_t channel) {
        std::uint8_t key = APP_CHANNEL_RECORD_KEY_NONE;
        return APP_CHANNEL_GetSensorRecord(channel, &key);
    }
    // A digital channel of sensor type, ready or not, loaded into the channel set-up copies.
    static void Setup(std::uint8_t channel, std::uint8_t type, bool ready = true) {
        Channel(channel, type, 1, ready ? CHANNEL_STATE_RUNNING : CHANNEL_STATE_STARTING);
        UI_EditCopy_LoadChannels();
    }
    static void SetFloat(std::uint16_t index, float value, std::uint8_t channel = 0) {
        APP_DATA_SetItem<float>(DD_BLOCK_SENSOR, DD_TYPE_FLOAT, index, channel, value);
    }
    static void Set16(std::uint16_t index, std::uint16_t value, std::uint8_t channel = 0) {
        APP_DATA_SetItem<std::uint16_t>(DD_BLOCK_SENSOR, DD_TYPE_U16, index, channel, value);
    }
    static void SetByte(std::uint16_t index, std::uint8_t value, std::uint8_t channel = 0) {
        APP_DATA_SetItem<std::uint8_t>(DD_BLOCK_SENSOR, DD_TYPE_BYTE, index, channel, value);
    }
    static void SetEvent(std::uint8_t channel, std::uint16_t event) {
        APP_RELAY_GetSensorEventMask(channel)[event / 8] |=
            static_cast<std::uint8_t>(1u << event % 8);
    }
    // Raises local message 1, 2, 7 or 8 of channel (the group of code 74) or clears them all.
    static void RaiseRgMessage(std::uint8_t channel, std::uint16_t local) {
        if (local == 0) {
            AlarmPostHook(72, channel);
            return;
        }
        AlarmGroupSelect select{channel, 0, local};
        AlarmPostHook(74, reinterpret_cast<std::uintptr_t>(&select));
    }
    static std::uint8_t Var(std::uint16_t index) { return GUI_GetByteVariable(index); }
    static std::string ElementText(std::uint32_t id) {
        const ElementTemplate* element = UI_Element_FindTemplate(id);
        return element != nullptr && *element->state == 0 ? Narrow(element->text) : "<hidden>";
    }
};

// The screens' own calls, with the display lock held for the whole test as the UI step holds it.
class QdxScreenFixture : public QdxScreenBase {
  protected:
    std::lock_guard<GuiDisplayMutex> lock_{GUI_DisplayLock()};
};

}  // namespace qdx_test
