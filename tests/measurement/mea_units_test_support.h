// The unit classes run one at a time through their creator row, on channel 0 (a running digital
// channel with a position record whose kind bytes the tests set) and slot 2.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>

#include "app_board.h"
#include "app_channel_machine.h"
#include "mea_test_support.h"

namespace mea_test {

class UnitFixture : public MeaFixture {
  protected:
    void SetUp() override {
        MeaFixture::SetUp();
        APP_BOARD_ClearRecords();
        APP_CHANNEL_InitMachine();
        APP_CHANNEL_Reset(0);
        Channel(0, 0, 1, CHANNEL_STATE_RUNNING);
        std::uint8_t key = APP_CHANNEL_RECORD_KEY_NONE;
        sensor_ = APP_CHANNEL_GetSensorRecord(0, &key);
        ASSERT_NE(key, APP_CHANNEL_RECORD_KEY_NONE);
    }
    static void SetConfig(std::uint8_t n, float value, std::uint8_t channel = 0) {
        Put(APP_DATA_ItemId(DD_BLOCK_CONFIG, DD_TYPE_FLOAT, n), channel, value);
    }
    static void SetConfigByte(std::uint8_t n, std::uint8_t value, std::uint8_t channel = 0) {
        Put(APP_DATA_ItemId(DD_BLOCK_CONFIG, DD_TYPE_BYTE, n), channel, value);
    }
    // Kind bytes of the installation block; class 1 is 2, 1, 4 and class 2 is 1, 1, 4 with kind
    // word 1 and reported type 0.
    void Kind(std::uint8_t a, std::uint8_t b, std::uint8_t c, std::uint8_t word = 0,
              std::uint8_t feature = 0) {
        sensor_->installation[0] = a;
        sensor_->installation[1] = b;
        sensor_->installation[2] = c;
        sensor_->installation[4] = word;
        sensor_->installation[8] = feature;
        sensor_->sensor_type = 0;
    }
    void Class1(std::uint8_t feature = 0) { Kind(2, 1, 4, 0, feature); }
    void Class2() { Kind(1, 1, 4, 1); }
    // Runs the unit of code in slot 2 of channel 0, of the given sensor type, over a slot that
    // holds a marker.
    static void Run(std::uint32_t code, std::uint8_t type = 0) {
        std::size_t row = 1;
        while (row < MEA_UNIT_ROWS && UnitCreatorTable[row].code != code) {
            ++row;
        }
        ASSERT_LT(row, MEA_UNIT_ROWS) << code;
        ASSERT_NE(UnitCreatorTable[row].create, nullptr);
        MeaCurrentChannel = 0;
        MeaCurrentSensorType = type;
        Put(MEA_ITEM_VALUE | 2u, 0, -99.0f);
        Put(MEA_ITEM_STATUS | 2u, 0, std::uint8_t{99});
        UnitCreatorTable[row].create(2);
    }
    static float Value() { return SlotValue(0, 2); }
    static std::uint8_t Status() { return SlotStatus(0, 2); }

    SensorRecord* sensor_ = nullptr;
};

}  // namespace mea_test
