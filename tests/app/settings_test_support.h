// The settings on a parameter store in RAM (no image), with a fresh data dictionary and event
// rings, a two-channel topology (eight measurements, six set points), and
// services that record their calls.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <sstream>
#include <string>
#include <vector>

#include "app_confdata.h"
#include "app_data.h"
#include "app_queue.h"
#include "app_settings.h"
#include "app_topology.h"

namespace settings_test {

// Inline variables, so every test file that includes this header shares one copy. g_calls holds
// the services' calls in order, g_connected is read by is_connected and g_sensors is handed out by
// sensor_record; channels 0 and 1 only.
inline std::vector<std::string> g_calls;
inline std::uint8_t g_connected[2] = {0, 0};
inline SensorRecord g_sensors[2];

inline void Record(const std::string& call) {
    g_calls.push_back(call);
}

// Each service appends one text line to g_calls. alarm_initialize returns 1 and hold_clear returns
// 3. is_connected and sensor_record answer 0 or null for channel 2 and above.
inline AppSettingsServices RecordingServices() {
    AppSettingsServices services{};
    services.edit_copy_load_all = [] { Record("edit_copy_load_all"); };
    services.pid_bind_display_line = [] { Record("pid_bind_display_line"); };
    services.publish_channel_label = [](std::uint8_t channel, const char* label) {
        Record("label " + std::to_string(channel) + " " + label);
    };
    services.set_runtime_text = [](std::uint16_t id, const char* text) {
        Record("text " + std::to_string(id) + " " + text);
    };
    services.apply_touch_calibration = [] { Record("apply_touch_calibration"); };
    services.alarm_initialize = []() -> std::uint8_t {
        Record("alarm_initialize");
        return 1;
    };
    services.digin_reconfigure = [] { Record("digin_reconfigure"); };
    // For kind 2 the argument is read as a pointer to relay bytes and the first two are recorded,
    // for example "diag 2 1,0"; any other kind records the argument as a number.
    services.diag_request = [](std::uint32_t kind, std::uintptr_t argument) {
        std::ostringstream text;
        text << "diag " << kind << ' ';
        if (kind == 2) {
            const auto* relays = reinterpret_cast<const std::uint8_t*>(argument);
            text << unsigned{relays[0]} << ',' << unsigned{relays[1]};
        } else {
            text << argument;
        }
        Record(text.str());
    };
    services.hold_clear = [](std::uint8_t category, std::uint8_t mask) -> std::uint8_t {
        Record("hold_clear " + std::to_string(category) + " " + std::to_string(mask));
        return 3;
    };
    services.setpoint_release = [](std::uint8_t channel) {
        Record("setpoint_release " + std::to_string(channel));
    };
    services.is_connected = [](std::uint8_t channel) -> std::uint8_t {
        return channel < 2 ? g_connected[channel] : 0;
    };
    services.sensor_record = [](std::uint8_t channel) -> SensorRecord* {
        return channel < 2 ? &g_sensors[channel] : nullptr;
    };
    return services;
}

// One sensor board with two channels: eight measurements, six set points, one board endpoint.
inline BoardTopology TwoChannels() {
    // Starts from the table's sensor-board entry and changes only the channel and measurement
    // counts.
    BoardTopology topology = BoardTopologyTable[BOARD_TYPE_SENSOR];
    topology.counts.SensorChannelCount = 2;
    topology.counts.ChannelCount = 2;
    topology.counts.MeasurementCount = 8;
    return topology;
}

class SettingsFixture : public ::testing::Test {
  protected:
    void SetUp() override {
        // Static, so the topology is built once and the pointer passed on stays valid after SetUp
        // returns.
        static const BoardTopology kTwoChannels = TwoChannels();
        ASSERT_EQ(APP_CHANNEL_SetupTopology(&kTwoChannels, 0), 1);
        ASSERT_EQ(APP_CONFDATA_InitImage(), 1);
        APP_DATA_Initialize();
        APP_QUEUE_Initialize();
        const AppSettingsServices services = RecordingServices();
        APP_SETTINGS_SetServices(&services);
        // Recorded calls, connection flags and sensor records are reset in every test, because
        // they are shared globals.
        g_calls.clear();
        g_connected[0] = g_connected[1] = 0;
        g_sensors[0] = g_sensors[1] = SensorRecord{};
    }
    // The services are cleared so that later suites do not call into this fixture's recorders.
    void TearDown() override { APP_SETTINGS_SetServices(nullptr); }

    template <typename T>
    static T Get(std::uint32_t id, std::uint32_t element) {
        T value{};
        APP_CONFDATA_GetParam(id, element, &value, sizeof value);
        return value;
    }
    template <typename T>
    static std::uint8_t Set(std::uint32_t id, std::uint32_t element, T value) {
        return APP_CONFDATA_SetParam(id, element, &value, sizeof value);
    }
    // The buffer is cut at the parameter's element size, so a text that fills its element exactly
    // still ends in NUL; that size must be below 256.
    static std::string Text(std::uint32_t id, std::uint32_t element) {
        char text[256] = {};
        APP_CONFDATA_GetParam(id, element, text, sizeof text);
        text[ParamDescriptorTable[id].element_size] = '\0';
        return text;
    }
    template <typename T>
    static T Item(DataItemId id, std::uint8_t channel) {
        T value{};
        APP_DATA_Get(id, channel, &value, sizeof value);
        return value;
    }
    // True when any recorded call equals call exactly; order and repeats are not checked.
    static bool Called(const std::string& call) {
        for (const std::string& c : g_calls) {
            if (c == call) {
                return true;
            }
        }
        return false;
    }
};

}  // namespace settings_test
