// Pulse outputs driven by the controller and counted over APP_PULSE_Tick calls (a virtual tick):
// pulse length and pulse frequency with their on and off lengths, changes that wait for the next
// period or shorten the running pulse, frequencies whose 250 ms pulse does not fit the period,
// the polarity of an inverted relay, and the outputs that stop.
#include "app_pulse.h"

#include <gtest/gtest.h>

#include <utility>
#include <vector>

#include "app_hold.h"
#include "app_main.h"
#include "app_pid.h"
#include "app_relay.h"
#include "vt_timer.h"

namespace {

using Runs = std::vector<std::pair<std::uint32_t, std::uint32_t>>;  // {relay word, ticks}

std::uint8_t g_relay_test = 0;

class AppPulse : public ::testing::Test {
  protected:
    void SetUp() override {
        APP_PID_Initialize();
        APP_PULSE_Initialize();
        PidSettings* s = APP_PID_GetSettings();
        *s = PidSettings{};
        s->source = 0;
        s->relay[0] = 1;
        s->pulse_period_s = 10;
        for (std::uint8_t relay = 1; relay <= APP_RELAY_COUNT; ++relay) {
            APP_RELAY_SetWord(relay, 0);
            APP_RELAY_GetConfig(relay)->inverted = 0;
        }
        g_relay_test = 0;
        AppMainServices services{};
        services.relay_test_is_active = [] { return g_relay_test; };
        APP_MAIN_SetServices(&services);
    }
    void TearDown() override {
        APP_MAIN_SetServices(nullptr);
        APP_PULSE_Initialize();
        *APP_PID_GetSettings() = PidSettings{};
        APP_PID_GetSettings()->source = 0xFF;
        APP_PID_Initialize();
    }

    // The controller's pulses at percentage c (its output value c / 100).
    static void Drive(std::uint8_t type, std::uint16_t max_per_minute, float c) {
        PidSettings* s = APP_PID_GetSettings();
        s->output_type = type;
        s->max_pulse_frequency = max_per_minute;
        APP_PID_SetOutputValue(0, c / 100.0f);
        APP_PID_PulseOutputs();
    }

    static void Append(Runs& runs, std::uint32_t word) {
        if (!runs.empty() && runs.back().first == word) {
            ++runs.back().second;
        } else {
            runs.emplace_back(word, 1);
        }
    }

    // Ticks ticks times and appends relay 1's word after each tick to runs.
    static void Tick(std::uint32_t ticks, Runs& runs) {
        for (std::uint32_t i = 0; i < ticks; ++i) {
            APP_PULSE_Tick();
            Append(runs, APP_RELAY_GetWord(1));
        }
    }
};

TEST_F(AppPulse, OnAndOffLengthsOfEachMode) {
    struct Case {
        const char* what;
        std::uint8_t type;
        std::uint16_t max_per_minute;
        float c;
        std::uint32_t on;
        std::uint32_t off;
    };
    // Pulse length: c % of the period. Pulse frequency: f = c / 100 x max / 60, on 250 ms of the
    // period 1 / f; where 250 ms does not fit, half the period (worked by hand).
    const Case cases[] = {
        {"pulse length 30 % of 10 s", 0, 0, 30.0f, 3000, 7000},
        {"pulse frequency 1 Hz", 1, 120, 50.0f, 250, 750},
        {"pulse frequency 2 Hz", 1, 120, 100.0f, 250, 250},
        {"pulse frequency 4 Hz", 1, 240, 100.0f, 125, 125},
        {"pulse frequency 5 Hz", 1, 300, 100.0f, 100, 100},
        {"pulse frequency 8 Hz", 1, 480, 100.0f, 62, 63},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        APP_PID_Initialize();
        APP_PULSE_Initialize();
        APP_RELAY_SetWord(1, 0);
        Drive(c.type, c.max_per_minute, c.c);
        Runs runs;
        Tick(2 * (c.on + c.off) + 1, runs);
        EXPECT_EQ(runs, (Runs{{1, c.on}, {0, c.off}, {1, c.on}, {0, c.off}, {1, 1}}));
    }
}

TEST_F(AppPulse, ChangeInTheOffPhaseWaitsForTheNextPeriod) {
    Drive(1, 120, 50.0f);  // 250 on, 750 off
    Runs runs;
    Tick(300, runs);
    Drive(1, 120, 25.0f);  // 0.5 Hz: 250 on, 1750 off
    Tick(700 + 250 + 1750 + 1, runs);
    EXPECT_EQ(runs, (Runs{{1, 250}, {0, 750}, {1, 250}, {0, 1750}, {1, 1}}));
}

TEST_F(AppPulse, ShorterPulseInTheOnPhaseEndsItAtOnce) {
    Drive(0, 0, 30.0f);  // 3000 on, 7000 off
    Runs runs;
    Tick(2000, runs);
    Drive(0, 0, 10.0f);  // 1000 on, 9000 off: the pulse has already lasted longer
    Tick(9000 + 1000 + 1, runs);
    EXPECT_EQ(runs, (Runs{{1, 2000}, {0, 9000}, {1, 1000}, {0, 1}}));
}

TEST_F(AppPulse, NewPeriodRestartsTheOutput) {
    Drive(0, 0, 30.0f);
    Runs runs;
    Tick(5000, runs);  // in the off phase
    APP_PID_GetSettings()->pulse_period_s = 2;
    Drive(0, 0, 30.0f);  // 600 on, 1400 off from now
    Tick(2000, runs);
    EXPECT_EQ(runs, (Runs{{1, 3000}, {0, 2000}, {1, 600}, {0, 1400}}));
}

TEST_F(AppPulse, InvertedRelayPulsesWithTheOtherWord) {
    APP_RELAY_GetConfig(1)->inverted = 1;
    APP_RELAY_SetWord(1, 1);
    Drive(1, 120, 50.0f);
    Runs runs;
    Tick(1001, runs);
    EXPECT_EQ(runs, (Runs{{0, 250}, {1, 750}, {0, 1}}));
}

TEST_F(AppPulse, OutputsStopWithoutAControllerRelayOrFrequency) {
    struct Case {
        const char* what;
        std::uint8_t type;
        std::uint16_t max_per_minute;
        std::uint8_t source;
        std::uint8_t relay_test;
    };
    const Case cases[] = {
        {"maximum frequency 0", 1, 0, 0, 0},
        {"no source", 0, 120, 0xFF, 0},
        {"current output type", 2, 120, 0, 0},
        {"relay test open", 0, 120, 0, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        APP_PID_Initialize();
        APP_PULSE_Initialize();
        APP_RELAY_SetWord(1, 0);
        APP_PID_GetSettings()->source = 0;
        Drive(0, 120, 50.0f);  // running
        ASSERT_EQ(APP_PULSE_IsEnabled(0), 1u);
        APP_PID_GetSettings()->source = c.source;
        g_relay_test = c.relay_test;
        Drive(c.type, c.max_per_minute, 50.0f);
        g_relay_test = 0;
        EXPECT_EQ(APP_PULSE_IsEnabled(0), 0u);
        Runs runs;
        Tick(20000, runs);
        EXPECT_EQ(runs, (Runs{{0, 20000}})) << "no pulse";
    }
}

TEST_F(AppPulse, TwoRelaysActForTheirSide) {
    PidSettings* s = APP_PID_GetSettings();
    s->relay[1] = 3;
    s->set_point = 7.0f;
    s->dead_band = 0.1f;
    s->low_limit = 4.0f;
    s->low_corner = 6.0f;
    s->low_output_percent = 50.0f;
    s->high_limit = 10.0f;
    s->high_corner = 8.0f;
    s->high_output_percent = -50.0f;
    s->gain = 1.0f;
    s->output_type = 0;
    APP_PID_Run(0, 5.0f);  // positive side, 75 %
    APP_PID_PulseOutputs();
    Runs relay_1;
    Runs relay_3;
    for (int i = 0; i < 10000; ++i) {
        APP_PULSE_Tick();
        Append(relay_1, APP_RELAY_GetWord(1));
        Append(relay_3, APP_RELAY_GetWord(3));
    }
    EXPECT_EQ(relay_1, (Runs{{1, 7500}, {0, 2500}}));
    EXPECT_EQ(relay_3, (Runs{{0, 10000}})) << "relay 3 stays off on the positive side";
}

// The pulse element runs in the runtime's tick only while an output runs: the relay's runs through
// the real timer element are those of the direct ticks above, a controller pass that keeps an
// output running does not arm it again, and stopping the last output leaves nothing to serve.
TEST_F(AppPulse, TimerElementIsArmedOnlyWhileAnOutputRuns) {
    VT_TIMER_ResetForTest_i();
    APP_PULSE_Initialize();
    EXPECT_FALSE(APP_PULSE_IsTimerArmed_i()) << "armed with every output stopped";
    const std::uint32_t armings = APP_PULSE_GetArmCount_i();
    Drive(1, 120, 50.0f);  // 250 on, 750 off
    ASSERT_TRUE(APP_PULSE_IsTimerArmed_i());
    for (int pass = 0; pass < 5; ++pass) {
        Drive(1, 120, 50.0f);
    }
    EXPECT_EQ(APP_PULSE_GetArmCount_i(), armings + 1) << "armed again by a running output";
    Runs runs;
    for (int i = 0; i < 2 * 1000 + 1; ++i) {
        VT_TIMER_Ticker();
        Append(runs, APP_RELAY_GetWord(1));
    }
    EXPECT_EQ(runs, (Runs{{1, 250}, {0, 750}, {1, 250}, {0, 750}, {1, 1}}));

    // A second output keeps the element armed when the first stops.
    APP_PULSE_Enable(2, 0);
    APP_PULSE_Disable(0);
    EXPECT_TRUE(APP_PULSE_IsTimerArmed_i());
    APP_PULSE_Disable(2);
    EXPECT_FALSE(APP_PULSE_IsTimerArmed_i());
    APP_PULSE_Disable(2);
    APP_PULSE_Disable(7);
    EXPECT_FALSE(APP_PULSE_IsTimerArmed_i());
    // The controller stops its relays on every pass: no arming, nothing left to serve.
    APP_PID_GetSettings()->source = 0xFF;
    Drive(1, 120, 50.0f);
    EXPECT_FALSE(APP_PULSE_IsTimerArmed_i());

    // Disarmed: the tick does not step the outputs, so a stale on phase does not come back.
    APP_RELAY_SetWord(1, 0);
    Runs idle;
    for (int i = 0; i < 1000; ++i) {
        VT_TIMER_Ticker();
        Append(idle, APP_RELAY_GetWord(1));
    }
    EXPECT_EQ(idle, (Runs{{0, 1000}}));

    // Enabled again: armed once more, and the first step comes with the next tick.
    APP_PULSE_Configure(0, 3, 2);
    APP_PULSE_Enable(0, 0);
    EXPECT_EQ(APP_PULSE_GetArmCount_i(), armings + 2);
    Runs again;
    for (int i = 0; i < 6; ++i) {
        VT_TIMER_Ticker();
        Append(again, APP_RELAY_GetWord(1));
    }
    EXPECT_EQ(again, (Runs{{1, 3}, {0, 2}, {1, 1}}));
    APP_PULSE_Initialize();
    EXPECT_FALSE(APP_PULSE_IsTimerArmed_i());
    VT_TIMER_ResetForTest_i();
}

}  // namespace
