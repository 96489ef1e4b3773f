// ADC and PWM on the simulation values.
#include "vt_adc.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

#include "hardware_test_support.h"
#include "vt_pwm.h"
#include "vt_timer.h"

namespace {

class VtAdc : public hardware_test::SimulatedHardware {};

TEST_F(VtAdc, ConversionScalesTheSimulatedVoltageToTenBits) {
    VT_TIMER_ResetForTest_i();
    VT_ADC_Initialize();
    // 0.3 / 3.3 x 1023 = 93.0 (a double gives exactly 93.0, checked with Python).
    EXPECT_EQ(VT_ADC_GetValue(0), 93u);
    EXPECT_NEAR(VT_ADC_GetFloatValue(1), 0.0909f, 1e-4);
    EXPECT_EQ(Number(VT_WIN32_RECORD_ADC_MAXIMUM, 1), 3.3);
    EXPECT_EQ(VT_ADC_GetMaxValue(), 1023u);
    struct Case {
        double volts;
        std::uint32_t value;
    };
    // Values a front end may send outside the range stay within 0..1023.
    const Case cases[] = {{3.3, 1023},
                          {1.65, 511},
                          {5.0, 1023},
                          {-1.0, 0},
                          {std::numeric_limits<double>::quiet_NaN(), 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.volts);
        VT_WIN32_ADC_SetChannelValue(1, c.volts);
        EXPECT_EQ(VT_ADC_GetValue(1), c.value);
    }
    EXPECT_EQ(VT_ADC_GetValue(2), 0u);
    VT_TIMER_ResetForTest_i();
}

TEST_F(VtAdc, SamplerConvertsTheChannelsInTurnEveryFiveTicks) {
    VT_TIMER_ResetForTest_i();
    VT_ADC_Initialize();
    VT_WIN32_ADC_SetChannelValue(1, 1.65);
    for (int tick = 0; tick < 4; ++tick) {
        VT_TIMER_Ticker();
    }
    EXPECT_EQ(VT_ADC_GetSample_i(0), 0u);
    VT_TIMER_Ticker();
    EXPECT_EQ(VT_ADC_GetSample_i(0), 93u);
    EXPECT_EQ(VT_ADC_GetSample_i(1), 0u);
    for (int tick = 0; tick < 5; ++tick) {
        VT_TIMER_Ticker();
    }
    EXPECT_EQ(VT_ADC_GetSample_i(1), 511u);
    VT_TIMER_ResetForTest_i();
}

// The sampler rests once both channels hold a sample of the latest input: nothing is armed, so an
// idle tick may sleep, and the samples stay as they are.
TEST_F(VtAdc, SamplerRestsOnceEveryChannelHoldsTheLatestInput) {
    VT_TIMER_ResetForTest_i();
    VT_ADC_Initialize();
    const std::uint64_t armings = VT_ADC_GetSamplerArmings_i();
    EXPECT_TRUE(VT_ADC_IsSamplerArmed_i());
    for (int tick = 0; tick < 10; ++tick) {
        VT_TIMER_Ticker();
    }
    EXPECT_FALSE(VT_ADC_IsSamplerArmed_i());
    EXPECT_EQ(VT_TIMER_TicksUntilDue(), UINT32_MAX);
    for (int tick = 0; tick < 1000; ++tick) {
        VT_TIMER_Ticker();
    }
    EXPECT_EQ(VT_ADC_GetSamplerArmings_i(), armings);
    EXPECT_EQ(VT_ADC_GetSample_i(0), 93u);
    EXPECT_EQ(VT_ADC_GetSample_i(1), 93u);
    // The stored value again is no change.
    VT_WIN32_ADC_SetChannelValue(0, 0.3);
    EXPECT_EQ(VT_ADC_GetSamplerArmings_i(), armings);
    // A change arms it for the next point of the start-up's grid (tick 1015) only.
    VT_WIN32_ADC_SetChannelValue(0, 1.65);
    EXPECT_EQ(VT_ADC_GetSamplerArmings_i(), armings + 1);
    EXPECT_EQ(VT_TIMER_TicksUntilDue(), 5u);
    VT_WIN32_ADC_SetChannelValue(1, 3.3);
    EXPECT_EQ(VT_ADC_GetSamplerArmings_i(), armings + 1);
    VT_TIMER_ResetForTest_i();
}

// Input changes at every phase of the 5-tick grid, one or several: after every tick the samples
// are those of a sampler that converts a channel in turn on every grid tick, reading the input of
// that tick.
TEST_F(VtAdc, ResamplingAfterARestKeepsTheGridAndTheTurn) {
    struct Change {
        std::uint32_t after_tick;  // applied between this tick and the next
        std::uint32_t channel;
        double volts;
    };
    struct Case {
        const char* name;
        std::vector<Change> changes;
    };
    const Case cases[] = {
        {"before the first sample", {{0, 1, 1.65}}},
        {"while armed at start-up", {{7, 0, 1.65}}},
        {"on a grid tick", {{20, 0, 1.65}}},
        {"one after a grid tick", {{21, 1, 1.65}}},
        {"one before a grid tick", {{24, 0, 1.65}}},
        {"mid-gap, the other channel's turn", {{32, 0, 2.0}}},
        {"an odd number of grid ticks later", {{47, 1, 2.0}}},
        {"two in one gap", {{22, 0, 1.0}, {23, 1, 2.0}}},
        {"while re-armed", {{22, 0, 1.0}, {26, 0, 2.0}, {31, 1, 3.0}}},
        {"the next just after the rest began", {{22, 1, 1.0}, {35, 1, 2.0}}},
        {"back to the value before", {{22, 0, 1.65}, {41, 0, 0.3}}},
        {"out of range", {{18, 1, 5.0}, {43, 1, -1.0}}},
    };
    constexpr std::uint32_t kTicks = 80;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        VT_TIMER_ResetForTest_i();
        VT_ADC_Initialize();
        std::uint32_t expected[VT_ADC_CHANNELS] = {0, 0};
        std::uint32_t turn = 0;
        for (std::uint32_t tick = 0; tick <= kTicks; ++tick) {
            if (tick != 0) {
                VT_TIMER_Ticker();
                if (tick % 5 == 0) {
                    expected[turn] = VT_ADC_GetValue(turn);
                    turn = (turn + 1) % VT_ADC_CHANNELS;
                }
            }
            ASSERT_EQ(VT_ADC_GetSample_i(0), expected[0]) << "tick " << tick;
            ASSERT_EQ(VT_ADC_GetSample_i(1), expected[1]) << "tick " << tick;
            for (const Change& change : c.changes) {
                if (change.after_tick == tick) {
                    VT_WIN32_ADC_SetChannelValue(change.channel, change.volts);
                }
            }
        }
        // Each case ends at rest.
        EXPECT_FALSE(VT_ADC_IsSamplerArmed_i());
    }
    VT_WIN32_ADC_SetChannelValue(0, 0.3);
    VT_WIN32_ADC_SetChannelValue(1, 0.3);
    VT_TIMER_ResetForTest_i();
}

TEST_F(VtAdc, PwmDutyCyclesAreClampedToTheResolution) {
    VT_PWM_Initialize();
    EXPECT_EQ(Number(VT_WIN32_RECORD_PWM_FREQUENCY, 3), 50.0);
    EXPECT_EQ(Number(VT_WIN32_RECORD_PWM_RESOLUTION, 0), 10000.0);
    struct Case {
        const char* name;
        std::uint32_t channel;
        bool fraction;
        std::uint32_t duty;
        float value;
        double written;
    };
    const Case cases[] = {
        {"above the resolution", 0, false, 12000, 0.0f, 10000.0},
        {"quarter", 1, true, 0, 0.25f, 2500.0},
        // Single precision as the firmware: 10000.0f x 0.7f rounds to 7000.0f.
        {"0.7 in single precision", 2, true, 0, 0.7f, 7000.0},
        {"negative fraction", 3, true, 0, -1.0f, 0.0},
        {"fraction above one", 3, true, 0, 2.0f, 10000.0},
        {"NaN", 1, true, 0, std::numeric_limits<float>::quiet_NaN(), 0.0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        if (c.fraction) {
            VT_PWM_SetFloatDutyCycle(c.channel, c.value);
        } else {
            VT_PWM_SetDutyCycle(c.channel, c.duty);
        }
        EXPECT_EQ(Number(VT_WIN32_RECORD_PWM_DUTY_CYCLE, c.channel), c.written);
    }
    VT_PWM_SetDutyCycle(4, 1);  // no channel 4: ignored
}

}  // namespace
