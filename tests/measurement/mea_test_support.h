// The measurement engine on the real data dictionary, filter rings, channel records and queues:
// two channels (one sensor board with both channels in use), both ready digital pH channels unless
// a test says otherwise; alarm posts and diagnostics requests recorded.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <utility>
#include <vector>

#include "app_alarm.h"
#include "app_channel.h"
#include "app_data.h"
#include "app_diag.h"
#include "app_filter.h"
#include "app_hold.h"
#include "app_queue.h"
#include "app_settings_channel.h"
#include "app_temp.h"
#include "app_topology.h"
#include "mea_controller.h"

namespace mea_test {

// Filled by the alarm post hook installed in SetUp with the code and argument of each posted
// alarm, in posting order. SetUp clears it, so a test sees only its own posts.
inline std::vector<std::pair<std::uint32_t, std::uintptr_t>> g_alarms;
// Filled with the kind and argument of each diagnostics request passed to the callback that SetUp
// hands to the engine. SetUp clears it the same way.
inline std::vector<std::pair<std::uint32_t, std::uintptr_t>> g_diag_requests;

// Copies the sensor board's row from the topology table and narrows the copy to two sensor
// channels and 8 measurements. The table itself is left unchanged.
inline BoardTopology TwoChannels() {
    BoardTopology topology = BoardTopologyTable[BOARD_TYPE_SENSOR];
    topology.counts.SensorChannelCount = 2;
    topology.counts.ChannelCount = 2;
    topology.counts.MeasurementCount = 8;
    return topology;
}

class MeaFixture : public ::testing::Test {
  protected:
    void SetUp() override {
        // The topology is static, so it is built once and keeps a fixed address for the whole
        // program. The pointer passed to SetupTopology therefore stays valid even if the callee
        // keeps it.
        static const BoardTopology kTwoChannels = TwoChannels();
        // This is a fatal assertion inside SetUp, so a rejected topology stops the setup before
        // the modules below start on it.
        ASSERT_EQ(APP_CHANNEL_SetupTopology(&kTwoChannels, 0), 1);
        APP_DATA_Initialize();
        APP_FILTER_Initialize();
        APP_TEMP_Initialize();
        APP_HOLD_Initialize(2);
        APP_QUEUE_Initialize();
        // Empties the GUI queue and the pending channel mask as well, so events and pending bits
        // from an earlier test cannot reach this one.
        APP_QUEUE_Reset(&GuiEventQueue);
        PendingChannelMask = 0;
        MEA_ResetEngine_i();
        g_alarms.clear();
        g_diag_requests.clear();
        // The lambda captures nothing, so it converts to a plain function pointer. It records the
        // post and returns 1 as the hook's result.
        APP_ALARM_SetPostHook([](const AlarmCommand* command) -> std::uint8_t {
            g_alarms.emplace_back(command->code, command->argument);
            return 1;
        });
        MEA_SetDiagRequest_i([](std::uint32_t kind, std::uintptr_t argument) {
            g_diag_requests.emplace_back(kind, argument);
        });
        // Makes both channels digital (mode 1), type 0 and running. Every stored settings entry is
        // zeroed and then activated, so no measurement set up by an earlier test survives.
        for (std::uint8_t channel = 0; channel < 2; ++channel) {
            Channel(channel, 0, 1, CHANNEL_STATE_RUNNING);
            for (std::uint8_t index = 0; index < APP_SETTINGS_ENTRIES; ++index) {
                *APP_SETTINGS_GetMeasurementEntry(channel, index) = MeasurementEntry{};
            }
            APP_SETTINGS_ActivateEntries(channel);
        }
    }
    void TearDown() override {
        // Removes the hook first, so nothing posted during the reset below lands in this test's
        // record.
        APP_ALARM_SetPostHook(nullptr);
        MEA_ResetEngine_i();
        for (std::uint8_t channel = 0; channel < 2; ++channel) {
            // Only the state and runtime are reset here. The configs and settings entries stay as
            // they are until the next SetUp overwrites them.
            CHANNEL_STATE[channel] = CHANNEL_STATE_RESET;
            *APP_CHANNEL_GetRuntime(channel) = ChannelRuntime{};
        }
    }

    // Channel of sensor type in mode (1 digital), connected, in state, its ring empty.
    static void Channel(std::uint8_t channel, std::uint8_t type, std::uint8_t mode,
                        std::uint8_t state) {
        ChannelConfig config{};
        config.label[0] = 'C';
        config.sensor_type_analog = type;
        // The type goes into both the analog and the digital field, so the channel reports the
        // same type whichever mode it is in.
        config.sensor_type_digital = type;
        config.sensor_mode = mode;
        // A fatal assertion in a helper returns only from the helper, not from the test that
        // called it.
        ASSERT_EQ(APP_CHANNEL_SetConfig(channel, config), 1);
        CHANNEL_STATE[channel] = state;
        ChannelRuntime& runtime = *APP_CHANNEL_GetRuntime(channel);
        // Marks the sensor as accepted, with its detected and configured types equal to the
        // configured type. The event ring is also emptied.
        runtime.connection_state = CHANNEL_CONNECTION_ACCEPTED;
        runtime.detected_type = type;
        runtime.configured_type = type;
        APP_QUEUE_Reset(&ChannelEventRing[channel]);
    }
    // The stored entry of slot in the channel's digital mode, made active (unit changed when it
    // differs).
    static void Entry(std::uint8_t channel, std::uint8_t slot, std::uint32_t unit,
                      std::uint8_t operand_a = 0, std::uint8_t operand_b = 0,
                      std::uint8_t avg_mode = 0, std::uint8_t avg_depth = 0) {
        // The channel's digital-mode entries start at index 4, so slot 2 is stored entry 6. The
        // entry is zeroed first so fields from an earlier call do not carry over, and it is
        // re-activated last so the change reaches the active set.
        MeasurementEntry* entry = APP_SETTINGS_GetMeasurementEntry(channel, 4 + slot);
        ASSERT_NE(entry, nullptr);
        *entry = MeasurementEntry{};
        entry->unit_code = unit;
        entry->operand_a = operand_a;
        entry->operand_b = operand_b;
        entry->avg_mode = avg_mode;
        entry->avg_depth = avg_depth;
        APP_SETTINGS_ActivateEntries(channel);
    }

    template <typename T>
    static void Put(DataItemId id, std::uint8_t channel, T value) {
        // The value is copied into a local T and its size is passed, so T must match the item's
        // size. On failure the id is printed in hex.
        ASSERT_EQ(APP_DATA_Set(id, channel, &value, sizeof value), 1) << std::hex << id;
    }
    template <typename T>
    static T Read(DataItemId id, std::uint8_t channel) {
        T value{};
        // A non-fatal check, so a failed read is reported but the zero-initialised value is still
        // returned.
        EXPECT_EQ(APP_DATA_Get(id, channel, &value, sizeof value), 1) << std::hex << id;
        return value;
    }
    static float SensorValue(std::uint8_t n, std::uint8_t channel = 0) {
        // The data type is part of the item id, so the float, byte and u16 helpers below each
        // build their own id from the same block and number.
        return Read<float>(APP_DATA_ItemId(DD_BLOCK_SENSOR, DD_TYPE_FLOAT, n), channel);
    }
    static std::uint8_t SensorStatus(std::uint8_t n, std::uint8_t channel = 0) {
        return Read<std::uint8_t>(APP_DATA_ItemId(DD_BLOCK_SENSOR, DD_TYPE_BYTE, n), channel);
    }
    static void SetSensorValue(std::uint8_t n, float value, std::uint8_t channel = 0) {
        Put(APP_DATA_ItemId(DD_BLOCK_SENSOR, DD_TYPE_FLOAT, n), channel, value);
    }
    static void SetSensorStatus(std::uint8_t n, std::uint8_t value, std::uint8_t channel = 0) {
        Put(APP_DATA_ItemId(DD_BLOCK_SENSOR, DD_TYPE_BYTE, n), channel, value);
    }
    static void SetSensorWord(std::uint8_t n, std::uint16_t value, std::uint8_t channel = 0) {
        Put(APP_DATA_ItemId(DD_BLOCK_SENSOR, DD_TYPE_U16, n), channel, value);
    }
    static void SetInfo(std::uint8_t n, float value, std::uint8_t channel = 0) {
        Put(APP_DATA_ItemId(DD_BLOCK_SENSORINFO, DD_TYPE_FLOAT, n), channel, value);
    }
    static float SlotValue(std::uint8_t channel, std::uint8_t slot) {
        // The slot number is OR'ed into the engine's value or status base, so it must fit in the
        // low bits that the base leaves clear.
        return Read<float>(MEA_ITEM_VALUE | slot, channel);
    }
    static std::uint8_t SlotStatus(std::uint8_t channel, std::uint8_t slot) {
        return Read<std::uint8_t>(MEA_ITEM_STATUS | slot, channel);
    }
    static std::size_t Count(const EventRing& ring, std::uint32_t code) {
        std::size_t count = 0;
        // Walks from read to write, wrapping at slot_count, and counts the entries with the given
        // code without consuming them. An empty ring (read == write) gives 0.
        for (std::uint16_t slot = ring.read; slot != ring.write;
             slot = static_cast<std::uint16_t>((slot + 1) % ring.slot_count)) {
            count += ring.slots[slot].code == code ? 1 : 0;
        }
        return count;
    }
};

}  // namespace mea_test
