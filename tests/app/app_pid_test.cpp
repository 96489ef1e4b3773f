// PID controller: the relative error of the non-linear gain (dead band, corners, limits), the
// integral, bumpless switching between manual and automatic, the two hold behaviours, the choice
// of the controller output, and its current outputs.
#include "app_pid.h"

#include <gtest/gtest.h>

#include "app_aout.h"
#include "app_hold.h"
#include "app_main.h"
#include "app_pulse.h"
#include "app_relay.h"

namespace {

std::uint8_t g_aout_test = 0;

const RelayDriverOps kQuietRelays = {
    .update = [](RelayRecord*) {},
    .hold_enter = [](std::uint8_t, std::uint8_t, RelayRecord*) {},
    .hold_leave = [](std::uint8_t, std::uint8_t, RelayRecord*) {},
};

// SP 7, DB 0.1, L1 4, L2 6, P1 50, H1 10, H2 8, P2 -50; gain 1 and no integral or rate, so the
// output is the relative error itself. Source slot 0 of channel 0, no relays or current outputs.
PidSettings Proportional() {
    PidSettings s{};
    s.source = 0;
    s.output_type = 0;
    s.pulse_period_s = 10;
    s.max_pulse_frequency = 120;
    s.analog_range[0] = 1;
    s.analog_range[1] = 1;
    s.gain = 1.0f;
    s.set_point = 7.0f;
    s.dead_band = 0.1f;
    s.low_limit = 4.0f;
    s.high_limit = 10.0f;
    s.low_corner = 6.0f;
    s.high_corner = 8.0f;
    s.low_output_percent = 50.0f;
    s.high_output_percent = -50.0f;
    return s;
}

class AppPid : public ::testing::Test {
  protected:
    void SetUp() override {
        APP_RELAY_SetDriverOps_i(&kQuietRelays);
        APP_HOLD_Initialize(2);
        APP_AOUT_Initialize();
        APP_PID_Initialize();
        APP_PULSE_Initialize();
        *APP_PID_GetSettings() = Proportional();
        for (std::uint8_t output = 0; output < APP_AOUT_COUNT; ++output) {
            APP_AOUT_GetConfig(output)->source = APP_AOUT_SOURCE_NONE;
            *APP_AOUT_GetCalibration(output, APP_AOUT_DUTY_RANGE) = {0.04295053f, 0.0f, 0, 0};
            APP_AOUT_WriteCurrent(output, 0.0f);
        }
        g_aout_test = 0;
        AppMainServices services{};
        services.aout_test_is_active = [] { return g_aout_test; };
        APP_MAIN_SetServices(&services);
    }
    void TearDown() override {
        APP_MAIN_SetServices(nullptr);
        APP_HOLD_Initialize(2);
        APP_RELAY_SetDriverOps_i(nullptr);
        *APP_PID_GetSettings() = PidSettings{};
        APP_PID_GetSettings()->source = 0xFF;
        APP_PID_Initialize();
    }

    static float Run(float measured) {
        APP_PID_Run(0, measured);
        return APP_PID_GetOutputValue(0);
    }
};

TEST_F(AppPid, RelativeErrorFollowsDeadBandCornersAndLimits) {
    struct Case {
        float x;
        float output;  // |y| = |e|
        std::int32_t direction;
        std::uint8_t side;
    };
    // Worked by hand: below SP - DB = 6.9, x < L2: (P1 x 0.01 - 1) x (x - L1) / (L2 - L1) + 1,
    // else (x - 6.9) x P1 x 0.01 / (L2 - 6.9); mirrored above SP + DB = 7.1.
    const Case cases[] = {
        {6.5f, 0.2222222f, 0, 1},  // (6.5 - 6.9) x 0.5 / (6 - 6.9)
        {5.0f, 0.75f, 0, 1},       // (0.5 - 1) x 1 / 2 + 1
        {4.0f, 1.0f, 0, 1},        // at L1: full output
        {3.0f, 1.0f, 0, 1},        // beyond L1: clamped
        {6.9f, 0.0f, -1, 0},       // dead band edge
        {7.05f, 0.0f, -1, 0},      // inside the dead band
        {7.5f, 0.2222222f, 1, 2},  // (7.5 - 7.1) x -0.5 / (8 - 7.1)
        {9.0f, 0.75f, 1, 2},       // (-0.5 + 1) x (9 - 10) / (8 - 10) - 1
        {12.0f, 1.0f, 1, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.x);
        APP_PID_Initialize();
        EXPECT_NEAR(Run(c.x), c.output, 1e-6f);
        EXPECT_EQ(APP_PID_GetRecord()->direction_state, c.direction);
        EXPECT_EQ(APP_PID_GetRecord()->output_side, c.side);
    }
}

TEST_F(AppPid, InconsistentLimitsOrTooSmallGainGiveNoOutput) {
    struct Case {
        const char* what;
        float low_limit;
        float high_limit;
        float gain;
        float x;
    };
    const Case cases[] = {
        {"L1 not below SP - DB", 6.9f, 10.0f, 1.0f, 5.0f},
        {"H1 not above SP + DB", 4.0f, 7.1f, 1.0f, 9.0f},
        {"gain below 9e-5", 4.0f, 10.0f, 8e-5f, 5.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        APP_PID_Initialize();
        PidSettings* s = APP_PID_GetSettings();
        *s = Proportional();
        s->low_limit = c.low_limit;
        s->high_limit = c.high_limit;
        s->gain = c.gain;
        EXPECT_EQ(Run(c.x), 0.0f);
        EXPECT_EQ(APP_PID_GetRecord()->direction_state, -1);
    }
}

TEST_F(AppPid, IntegralGrowsWithAStandingErrorAndStopsAtFullOutput) {
    APP_PID_GetSettings()->tn_min = 0.05f;  // 3 s
    float previous = Run(6.5f);
    EXPECT_NEAR(previous, 0.2222222f, 1e-6f);
    int runs = 1;
    while (previous < 1.0f && runs < 100) {
        const float output = Run(6.5f);
        EXPECT_GT(output, previous);
        previous = output;
        ++runs;
    }
    ASSERT_EQ(previous, 1.0f);
    for (int i = 0; i < 10; ++i) {
        Run(6.5f);
    }
    // The integral stopped growing at full output, so the output leaves it as soon as the error
    // changes sign (a wound-up integral would hold it at 1).
    EXPECT_LT(Run(7.5f), 1.0f);
}

TEST_F(AppPid, ManualAndAutomaticSwitchWithoutABump) {
    PidSettings* s = APP_PID_GetSettings();
    s->tn_min = 1.0f;
    s->gain = 2.0f;
    for (int i = 0; i < 3; ++i) {
        Run(6.5f);
    }
    const float automatic = APP_PID_GetOutputValue(0);
    ASSERT_GT(automatic, 0.0f);

    s->mode = 1;  // manual: the output value is copied into the manual value
    Run(6.5f);
    EXPECT_EQ(APP_PID_GetManualValue(), automatic);
    APP_PID_SetManualValue(0.6f);
    Run(5.0f);

    s->mode = 0;  // automatic again: it starts from the manual value
    EXPECT_NEAR(Run(5.0f), 0.6f, 1e-6f);
}

TEST_F(AppPid, HoldZeroesOrKeepsTheOutputOnItsSide) {
    struct Case {
        const char* what;
        std::uint8_t hold_behaviour;
        float x;
        float held_output;
        std::uint8_t side;
    };
    const Case cases[] = {
        {"zero", 0, 5.0f, 0.0f, 0},
        {"keep, positive side", 1, 5.0f, 0.75f, 1},
        {"keep, negative side", 1, 9.0f, 0.75f, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        APP_HOLD_Initialize(2);
        APP_PID_Initialize();
        APP_PID_GetSettings()->hold_behaviour = c.hold_behaviour;
        ASSERT_EQ(Run(c.x), 0.75f);
        ASSERT_EQ(APP_HOLD_Set(HOLD_MANUAL, 0x1), 0);
        ASSERT_EQ(APP_HOLD_GetPidFlag(), 1);
        EXPECT_NEAR(Run(7.0f), c.held_output, 1e-6f);
        EXPECT_NEAR(Run(12.0f), c.held_output, 1e-6f);
        EXPECT_EQ(APP_PID_GetRecord()->output_side, c.side);
    }
}

TEST_F(AppPid, OutputRelayOutsideOneToFourCountsAsNone) {
    PidSettings* s = APP_PID_GetSettings();
    s->relay[0] = 7;  // stored without a range
    s->relay[1] = 2;
    Run(5.0f);
    EXPECT_EQ(APP_PID_GetRecord()->selected_output, 2);
    APP_PID_PulseOutputs();
    for (std::uint8_t output = 0; output < APP_PULSE_OUTPUTS; ++output) {
        EXPECT_EQ(APP_PULSE_IsEnabled(output), output == 1 ? 1u : 0u) << int(output);
    }
}

TEST_F(AppPid, SelectedOutputLimitsTheOutputToItsSide) {
    PidSettings* s = APP_PID_GetSettings();
    s->relay[0] = 1;  // output 1 only: the positive side
    EXPECT_NEAR(Run(5.0f), 0.75f, 1e-6f);
    EXPECT_EQ(Run(9.0f), 0.0f);
    EXPECT_EQ(APP_PID_GetRecord()->direction_state, -1);
    s->relay[0] = 0;  // output 2 only: the negative side
    s->relay[1] = 1;
    EXPECT_NEAR(Run(9.0f), 0.75f, 1e-6f);
    EXPECT_EQ(APP_PID_GetRecord()->direction_state, 1);
    EXPECT_EQ(Run(5.0f), 0.0f);
}

TEST_F(AppPid, CurrentOutputsFollowTheOutputValueOnTheirSide) {
    struct Case {
        const char* what;
        std::uint8_t outputs[2];  // current output numbers of controller outputs 1 and 2
        std::uint8_t ranges[2];
        std::uint8_t split;
        float x;
        float currents[APP_AOUT_COUNT];
    };
    // Output value 0.75 (x 5, positive side) or 0.75 (x 9, negative side); 4-20: c x 0.16 + 4,
    // 0-20: c x 0.2; a range byte other than 0 counts as 4-20.
    const Case cases[] = {
        {"one output 4-20", {2, 0}, {1, 1}, 0, 5.0f, {0.0f, 16.0f, 0.0f, 0.0f}},
        {"one output 0-20", {2, 0}, {0, 1}, 0, 5.0f, {0.0f, 15.0f, 0.0f, 0.0f}},
        {"range byte 7", {2, 0}, {7, 1}, 0, 5.0f, {0.0f, 16.0f, 0.0f, 0.0f}},
        {"both, positive side", {1, 4}, {1, 1}, 0, 5.0f, {16.0f, 0.0f, 0.0f, 4.0f}},
        {"both, negative side", {1, 4}, {1, 0}, 0, 9.0f, {4.0f, 0.0f, 0.0f, 15.0f}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        APP_PID_Initialize();
        PidSettings* s = APP_PID_GetSettings();
        *s = Proportional();
        s->output_type = 2;
        s->analog_output[0] = c.outputs[0];
        s->analog_output[1] = c.outputs[1];
        s->analog_range[0] = c.ranges[0];
        s->analog_range[1] = c.ranges[1];
        s->split = c.split;
        for (std::uint8_t output = 0; output < APP_AOUT_COUNT; ++output) {
            APP_AOUT_WriteCurrent(output, 0.0f);
        }
        Run(c.x);
        APP_PID_PulseOutputs();
        for (std::uint8_t output = 0; output < APP_AOUT_COUNT; ++output) {
            EXPECT_NEAR(APP_AOUT_GetCurrent(output), c.currents[output], 1e-5f) << int(output);
        }
    }
    // The analog-output test and an output's test flag keep the controller off them.
    APP_AOUT_WriteCurrent(0, 1.0f);
    APP_AOUT_WriteCurrent(3, 1.0f);
    g_aout_test = 1;
    APP_PID_PulseOutputs();
    g_aout_test = 0;
    APP_AOUT_SetTestFlag(3, 1);
    APP_PID_PulseOutputs();
    EXPECT_EQ(APP_AOUT_GetCurrent(0), 4.0f);
    EXPECT_EQ(APP_AOUT_GetCurrent(3), 1.0f);
}

}  // namespace
