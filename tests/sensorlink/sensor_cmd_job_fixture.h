// A command sensor on the sensor board's topology (board 0, port 3, channel 0), connected with a
// detected type and a SensorRecord of that type; the runtime clock on a fixed wall clock
// (2024-03-01 10:30) and a logged-in user "Ann".
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "sensor_cmd.h"
#include "sensor_mem_fixture.h"
#include "sensor_opto2.h"
#include "sensor_req.h"
#include "sensor_type.h"
#include "vt_datetime.h"
#include "vt_rtc.h"

namespace sensor_cmd_fixture {

// SetUp maps the command sensor from the fixture's board and this port, then asserts that the
// mapping lands on sensor_mem_fixture::kChannel, the default channel of Get, Put and GetText.
inline constexpr std::uint8_t kCommandPort = 3;
inline constexpr std::uint8_t kOtherChannel = 1;

// K1, K3 and K4 build a request word for the startup, periodic and job frame kinds at the given
// step; only K4 takes an argument, and it defaults to SENSOR_ARGUMENT_NONE.
inline constexpr std::uint32_t K1(std::uint16_t step) {
    return SENSOR_CMD_RequestWord(SENSOR_FRAME_KIND_STARTUP, SENSOR_ARGUMENT_NONE, step);
}
inline constexpr std::uint32_t K3(std::uint16_t step) {
    return SENSOR_CMD_RequestWord(SENSOR_FRAME_KIND_PERIODIC, SENSOR_ARGUMENT_NONE, step);
}
inline constexpr std::uint32_t K4(std::uint16_t step,
                                  std::uint8_t argument = SENSOR_ARGUMENT_NONE) {
    return SENSOR_CMD_RequestWord(SENSOR_FRAME_KIND_JOB, argument, step);
}

// Typed dictionary access by item id (channel 0 unless given).
template <typename T>
T Get(DataItemId item, std::uint8_t channel = sensor_mem_fixture::kChannel) {
    // The return of APP_DATA_Get is ignored, so the caller gets T{} or whatever the call left in
    // value.
    T value{};
    APP_DATA_Get(item, channel, &value, sizeof value);
    return value;
}
template <typename T>
void Put(DataItemId item, T value, std::uint8_t channel = sensor_mem_fixture::kChannel) {
    // A failed ASSERT here returns from Put only, and the test goes on; the hex item id names the
    // item in the failure.
    ASSERT_EQ(APP_DATA_Set(item, channel, &value, sizeof value), 1) << std::hex << item;
}
inline std::string GetText(DataItemId item) {
    // The 64-byte buffer starts zeroed, and its size is passed so longer text is bounded by the
    // call.
    char text[64] = {};
    APP_DATA_GetString(item, sensor_mem_fixture::kChannel, text, sizeof text);
    return text;
}

class CommandSensorTest : public sensor_mem_fixture::MemSensorTest {
  protected:
    static constexpr std::int64_t kWallMs = 1700000000000;

    // The base SetUp runs first because the channel mapping, runtime and record used below come
    // from it.
    void SetUp() override {
        MemSensorTest::SetUp();
        key_ = APP_CHANNEL_FromBoardPort(LINK_KIND_COMMAND_SENSOR, sensor_mem_fixture::kBoard,
                                         kCommandPort);
        ASSERT_EQ(APP_CHANNEL_GetPositionChannel(key_), sensor_mem_fixture::kChannel);
        for (std::uint8_t channel = 0; channel < 2; ++channel) {
            SENSOR_OPTO2_SetHoldFlags(channel, 0);
        }
        // The wall clock is fixed before VT_RTC_SetClock, so the clock offset is taken against
        // kWallMs.
        VT_RTC_SetWallClock_i([]() -> std::int64_t { return kWallMs; });
        VtDateTime now{.date = {.day = 1, .month = 3, .year = 2024},
                       .time = {.hour = 10, .minute = 30, .second = 0, .hundredths = 0}};
        VT_RTC_SetClock(&now);
        const SensorLinkServices services{
            .user_name = [](char* name, std::size_t size) { std::strncpy(name, "Ann", size); },
            .setup_diagnostics = nullptr};
        SENSOR_LINK_SetServices(&services);
        // The type is set last, once the channel is known to be the command position.
        SetCommandType(SENSOR_TYPE_COND_DIG_2E);
    }
    void TearDown() override {
        // Offset 0 again, so later suites read the PC's clock.
        VtDateTime wall{};
        // kWallMs / 1000 gives whole seconds, so wall is the same fixed wall time.
        VT_DATETIME_SecondsTo(static_cast<std::uint32_t>(kWallMs / 1000), &wall);
        VT_RTC_SetClock(&wall);
        VT_RTC_SetWallClock_i(nullptr);
        MemSensorTest::TearDown();
    }
    // Detected type and SensorRecord type of the command position.
    void SetCommandType(std::uint8_t type) {
        SetDetectedType(type);
        CommandRecord().sensor_type = type;
    }
    static void SetDetectedType(std::uint8_t type) {
        ChannelRuntime& runtime = *APP_CHANNEL_GetRuntime(sensor_mem_fixture::kChannel);
        // The channel is marked accepted, and its configured type matches its detected type.
        runtime.connection_state = CHANNEL_CONNECTION_ACCEPTED;
        runtime.detected_type = type;
        runtime.configured_type = type;
    }
    // This returns a reference into the record held for key_, so it is only meaningful after SetUp
    // has set key_.
    SensorRecord& CommandRecord() const { return *APP_CHANNEL_GetPositionRecord(key_); }

    std::uint8_t key_ = 0;
};

}  // namespace sensor_cmd_fixture
