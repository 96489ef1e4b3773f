// The current input scaled into the compensation value of the oxygen channels: the known points of
// the 4-20 mA line with the clamps, the calibration pair, both item sets, and the channels it
// leaves alone.
#include "app_ain.h"

#include <gtest/gtest.h>

#include "app_channel.h"
#include "app_data.h"
#include "app_topology.h"
#include "settings_test_support.h"

namespace {

// Configure writes this into the value item before each scaling, so a channel the scaling skips
// still reads -1 afterwards.
constexpr float kUntouched = -1.0f;

// Indices of the items one sensor family uses for the current input. Each scaling case runs
// against both sets.
struct ItemSet {
    std::uint8_t sensor_type;
    std::uint16_t input;  // block 0 byte
    std::uint16_t low;    // block 0 float
    std::uint16_t high;   // block 0 float
    std::uint16_t value;  // block 1 float
    std::uint16_t flag;   // block 1 byte
};
constexpr ItemSet kAmperometric = {1, 18, 32, 33, 50, 42};
constexpr ItemSet kOptical = {12, 27, 50, 51, 53, 52};

template <typename T>
void Put(std::uint8_t block, std::uint8_t type, std::uint16_t index, std::uint8_t channel,
         T value) {
    // The store must accept each write (returns 1), so a wrong index or size fails at the write
    // instead of at a later check.
    ASSERT_EQ(APP_DATA_Set(APP_DATA_ItemId(block, type, index), channel, &value, sizeof value), 1);
}

template <typename T>
T Read(std::uint8_t block, std::uint8_t type, std::uint16_t index, std::uint8_t channel) {
    // Zero-initialised, so a get that writes nothing reads as 0.
    T value{};
    APP_DATA_Get(APP_DATA_ItemId(block, type, index), channel, &value, sizeof value);
    return value;
}

class AppAin : public ::testing::Test {
  protected:
    void SetUp() override {
        // Static, so the topology whose address is handed over lives for the whole program and not
        // just this SetUp.
        static const BoardTopology kTwoChannels = settings_test::TwoChannels();
        ASSERT_EQ(APP_CHANNEL_SetupTopology(&kTwoChannels, 0), 1);
        APP_DATA_Initialize();
        *APP_AIN_GetCalibration(0) = {
            .gain = 1.0f, .offset = 0.0f, .current_low = 4.0f, .current_high = 20.0f};
        for (std::uint8_t channel = 0; channel < 2; ++channel) {
            SetReady(channel, true);
        }
    }
    void TearDown() override {
        for (std::uint8_t channel = 0; channel < 2; ++channel) {
            SetReady(channel, false);
        }
        // Leaves no input current behind for the next test.
        APP_AIN_SetInputCurrent(0.0f);
    }

    static void SetReady(std::uint8_t channel, bool ready) {
        // A channel counts as ready here only with both the running state and an accepted
        // connection; not ready clears both.
        CHANNEL_STATE[channel] = ready ? CHANNEL_STATE_RUNNING : 0;
        APP_CHANNEL_GetRuntime(channel)->connection_state =
            ready ? CHANNEL_CONNECTION_ACCEPTED : CHANNEL_CONNECTION_NONE;
    }
    // Channel with a digital sensor of the set's type, using current input `input` (0 none),
    // 0 at 4 mA and 10 at 20 mA, its value item marked untouched.
    static void Configure(std::uint8_t channel, const ItemSet& items, std::uint8_t input,
                          std::uint8_t mode = 1) {
        ChannelConfig config{};
        // Reads the stored config first, so only the mode and the two sensor types change.
        APP_CHANNEL_GetConfig(channel, &config);
        config.sensor_mode = mode;
        config.sensor_type_digital = items.sensor_type;
        config.sensor_type_analog = items.sensor_type;
        ASSERT_EQ(APP_CHANNEL_SetConfig(channel, config), 1);
        Put<std::uint8_t>(DD_BLOCK_CONFIG, DD_TYPE_BYTE, items.input, channel, input);
        Put(DD_BLOCK_CONFIG, DD_TYPE_FLOAT, items.low, channel, 0.0f);
        Put(DD_BLOCK_CONFIG, DD_TYPE_FLOAT, items.high, channel, 10.0f);
        Put(DD_BLOCK_SENSOR, DD_TYPE_FLOAT, items.value, channel, kUntouched);
        // The flag starts at 1, and the scaling test expects 0 after a channel has been scaled.
        Put<std::uint8_t>(DD_BLOCK_SENSOR, DD_TYPE_BYTE, items.flag, channel, 1);
    }
    static float Value(std::uint8_t channel, const ItemSet& items) {
        return Read<float>(DD_BLOCK_SENSOR, DD_TYPE_FLOAT, items.value, channel);
    }
};

TEST_F(AppAin, CurrentIsScaledOntoTheConfiguredLine) {
    // The clamp before calibration shows at -3 mA with offset 8: 0 x 1 + 8 = 8 gives (8 - 4) x 10
    // / 16 = 2.5, where -3 + 8 = 5 would give 0.625. The clamp after calibration shows at 15 mA
    // with gain 2: 30 is cut to 23, giving 11.875. Below 4 mA the value is 0, not (2 - 4) x 10 /
    // 16 = -1.25.
    struct Case {
        float current;
        float gain;
        float offset;
        float value;
    };
    // Worked by hand: (I - 4) x 10 / 16 with I clamped to 0..23 before and after calibration.
    const Case cases[] = {
        {12.0f, 1.0f, 0.0f, 5.0f},    {2.0f, 1.0f, 0.0f, 0.0f},   {25.0f, 1.0f, 0.0f, 11.875f},
        {4.0f, 1.0f, 0.0f, 0.0f},     {20.0f, 1.0f, 0.0f, 10.0f}, {6.0f, 2.0f, -4.0f, 2.5f},
        {15.0f, 2.0f, 0.0f, 11.875f}, {-3.0f, 1.0f, 8.0f, 2.5f},
    };
    for (const ItemSet* items : {&kAmperometric, &kOptical}) {
        for (const Case& c : cases) {
            SCOPED_TRACE(testing::Message()
                         << "type " << int{items->sensor_type} << ", " << c.current << " mA, gain "
                         << c.gain << ", offset " << c.offset);
            // Configured anew in every case, so each one starts from the untouched value and a set
            // flag.
            Configure(0, *items, 1);
            APP_AIN_GetCalibration(0)->gain = c.gain;
            APP_AIN_GetCalibration(0)->offset = c.offset;
            APP_AIN_SetInputCurrent(c.current);
            APP_AIN_Scale(0);
            EXPECT_FLOAT_EQ(Value(0, *items), c.value);
            EXPECT_EQ(Read<std::uint8_t>(DD_BLOCK_SENSOR, DD_TYPE_BYTE, items->flag, 0), 0);
        }
    }
}

TEST_F(AppAin, ChannelsThatDoNotUseTheInputKeepTheirValue) {
    // Shares the amperometric indices, so only the sensor type keeps this channel out.
    const ItemSet kOther = {5, 18, 32, 33, 50, 42};  // a type without a current input
    struct Case {
        const char* name;
        const ItemSet* items;
        std::uint8_t input;
        std::uint8_t mode;
        bool ready;
    };
    // Scale(0) serves the channels configured with input 1; input 0 means none and 2 is the other
    // input. Every case is digital (mode 1), so the not-ready case is skipped for readiness alone.
    const Case cases[] = {
        {"no input configured", &kAmperometric, 0, 1, true},
        {"the other input", &kAmperometric, 2, 1, true},
        {"another sensor type", &kOther, 1, 1, true},
        {"digital channel not ready", &kOptical, 1, 1, false},
    };
    APP_AIN_SetInputCurrent(12.0f);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Configure(1, *c.items, c.input, c.mode);
        SetReady(1, c.ready);
        APP_AIN_Scale(0);
        EXPECT_EQ(Value(1, *c.items), kUntouched);
        // Ready again, so the next case starts from a ready channel.
        SetReady(1, true);
    }
    // An analog channel needs no readiness.
    Configure(1, kAmperometric, 1, 0);
    SetReady(1, false);
    APP_AIN_Scale(0);
    // 12 mA gives (12 - 4) x 10 / 16 = 5, even though the channel is not ready.
    EXPECT_FLOAT_EQ(Value(1, kAmperometric), 5.0f);
    APP_AIN_Scale(APP_AIN_CAL_RECORDS);  // no such input: nothing, no crash
}

}  // namespace
