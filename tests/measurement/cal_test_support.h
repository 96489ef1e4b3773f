// The sensor calibration on the real data dictionary, rings, soft timers and parameter store:
// channel 0 a running digital channel with a position record (UnitFixture), both boards
// connected, the calibration context cleared, result events and alarm posts recorded.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <utility>
#include <vector>

#include "app_board.h"
#include "app_channel_sensor.h"
#include "app_confdata.h"
#include "app_timer.h"
#include "cal_context.h"
#include "cal_items.h"
#include "mea_units_test_support.h"
#include "sensor_opto2.h"
#include "sensor_services.h"

namespace cal_test {

using Event = std::pair<std::uint32_t, std::uint32_t>;  // code, first argument

class CalFixture : public mea_test::UnitFixture {
  protected:
    void SetUp() override {
        UnitFixture::SetUp();
        APP_TIMER_Initialize();
        APP_QUEUE_Reset(&CalCommandQueue);
        ASSERT_EQ(APP_CONFDATA_InitImage(), 1);
        APP_CONFDATA_SetSettingsDirty(0);
        APP_CONFDATA_SetCommitState_i(APP_CONFDATA_STATUS_REQUESTED, 0);
        APP_DATA_ClearCalContext();
        CAL_ResetGlobals_i();
        SENSOR_LINK_SetServices(nullptr);
        for (std::uint8_t channel = 0; channel < 2; ++channel) {
            APP_BOARD_SetConnected(APP_CHANNEL_GetBoardIndex(channel), 1);
        }
        mea_test::g_alarms.clear();
    }
    void TearDown() override {
        CAL_ResetGlobals_i();
        APP_CONFDATA_SetSettingsDirty(0);
        UnitFixture::TearDown();
    }

    // Runs one sensor calibration command as the main loop hands it over.
    static void Command(std::uint32_t code, std::uint8_t channel = 0,
                        std::uint32_t status = CAL_STATUS_RUN) {
        Sensor_Controller controller;
        controller.Run(AppEvent{code, channel, status, CAL_CLASS_SENSOR});
    }
    // A measuring pass with fresh data of the channel.
    static void Pass(std::uint8_t channel = 0) {
        APP_QUEUE_PutDataReady(AppEvent{PERIODIC_TRIGGER, 0, 0, 0}, channel);
        Command(CAL_CMD_CALMEA, channel);
    }
    // Takes every waiting result event.
    static std::vector<Event> Events() {
        std::vector<Event> events;
        AppEvent event{};
        while (APP_QUEUE_Take(&GuiEventQueue, &event) == 1) {
            events.emplace_back(event.code, event.argument1);
        }
        return events;
    }
    // Takes every waiting calibration command.
    static std::vector<AppEvent> Commands() {
        std::vector<AppEvent> commands;
        AppEvent event{};
        while (APP_QUEUE_Take(&CalCommandQueue, &event) == 1) {
            commands.push_back(event);
        }
        return commands;
    }

    template <typename T>
    static void SetItem(DataItemId id, T value, std::uint8_t channel = 0) {
        Put(id, channel, value);
    }
    template <typename T>
    static T Item(DataItemId id, std::uint8_t channel = 0) {
        return Read<T>(id, channel);
    }
    static void CalByte(DataItemId id, std::uint8_t value) { SetItem<std::uint8_t>(id, value); }
    static void CalWord(DataItemId id, std::uint16_t value) { SetItem<std::uint16_t>(id, value); }
    static std::uint16_t PassCount() { return Item<std::uint16_t>(CAL_ITEM_PASS_COUNT); }
    // The optical oxygen sensor's answer to a calibration ("G129", 25 bytes) through the sensor
    // link's reply handler: its result flags in byte 0, the rest zeros.
    static void AnswerOpticalCalibration(std::uint8_t flags) {
        std::uint8_t payload[4 + 25 + 1] = {'g', '1', '2', '9'};
        payload[4] = flags;
        payload[sizeof payload - 1] = SENSOR_STATUS_OK;
        std::uint8_t status = 0xEE;
        ASSERT_EQ(SENSOR_OPTO2_HandleReply(0, payload, sizeof payload, &status), 1);
        ASSERT_EQ(status, SENSOR_STATUS_OK);
    }
    static std::uint8_t Ready() { return Item<std::uint8_t>(CAL_ITEM_POINT_READY); }
};

inline bool operator==(const AppEvent& a, const AppEvent& b) {
    return a.code == b.code && a.argument1 == b.argument1 && a.argument2 == b.argument2 &&
           a.argument3 == b.argument3;
}

}  // namespace cal_test
