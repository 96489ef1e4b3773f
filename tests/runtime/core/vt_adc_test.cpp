// ADC and PWM on the simulation values.
#include "vt_adc.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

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
