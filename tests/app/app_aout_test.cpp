// Current outputs: the mapping of each range type with its clamps, the output update from the data
// dictionary (status, missing source or unit, hold, alarm currents, outputs it must leave alone),
// the PWM duty, and the range relay switched through a recording relay driver.
#include "app_aout.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "app_data.h"
#include "app_hold.h"
#include "app_main.h"
#include "app_pid.h"
#include "app_relay.h"

namespace {

// Range relay number for the two-range cases; it is also passed as the first argument of
// APP_AOUT_ComputeCurrent, where 0 selects no relay (see the "no relay" call in the two-range
// test).
constexpr std::uint8_t kRangeRelay = 3;
// A NaN value is expected to map to the upper clamp of 20.5 mA, the same as an out-of-range high
// value.
constexpr float kNan = std::numeric_limits<float>::quiet_NaN();

// The recording relay driver: get-state reads the relay's word, set-state writes it and records
// "relay=value".
std::vector<std::string> g_switches;
// Returned by the relay_test_is_active service installed in SetUp; a nonzero value is expected to
// stop every range-relay switch.
std::uint8_t g_relay_test = 0;

// The update and hold hooks do nothing, so only set_state calls show up in g_switches.
const RelayDriverOps kRecordingRelays = {
    .update = [](RelayRecord*) {},
    .get_state = [](std::uint8_t relay,
                    RelayRecord*) { return static_cast<std::uint8_t>(APP_RELAY_GetWord(relay)); },
    .set_state =
        [](std::uint8_t relay, std::uint8_t value, RelayRecord*) {
            // The word is written before recording so the next get_state reads the new state; a
            // repeated call in the same range then records nothing.
            APP_RELAY_SetWord(relay, value);
            g_switches.push_back(std::to_string(relay) + "=" + std::to_string(value));
        },
    .hold_enter = [](std::uint8_t, std::uint8_t, RelayRecord*) {},
    .hold_leave = [](std::uint8_t, std::uint8_t, RelayRecord*) {},
};

// Every field but min, max and four_to_20 is zero, and source 1 is the measurement slot that
// Measure fills. four_to_20 = 1 gives a 4 mA bottom; 0 gives 0 mA.
AoutConfig Linear(float min, float max, std::uint8_t four_to_20 = 1) {
    return {.source = 1,
            .alarm_mode = 0,
            .range_type = AOUT_RANGE_LINEAR,
            .four_to_20 = four_to_20,
            .decades = 0,
            .hold_mode = 0,
            .hold_current = 0.0f,
            .min = min,
            .max = max,
            .mid = 0.0f,
            .max1 = 0.0f};
}

// Takes the config by value, so the result keeps the caller's min, max and four_to_20 with only
// the range type changed.
AoutConfig WithType(AoutConfig config, std::uint8_t type) {
    config.range_type = type;
    return config;
}

class AppAout : public ::testing::Test {
  protected:
    // Each output starts unsourced, unassigned and at 0 mA, and every relay word starts at 0 and
    // not inverted. Tests then enable only the outputs and relays they check.
    void SetUp() override {
        APP_DATA_Initialize();
        APP_HOLD_Initialize(2);
        APP_AOUT_Initialize();
        APP_RELAY_SetDriverOps_i(&kRecordingRelays);
        *APP_PID_GetSettings() = PidSettings{};
        for (std::uint8_t output = 0; output < APP_AOUT_COUNT; ++output) {
            *APP_AOUT_GetConfig(output) = Linear(0.0f, 14.0f);
            // With no source, Update is expected to drive 22 mA; the update test relies on this
            // for output 2.
            APP_AOUT_GetConfig(output)->source = APP_AOUT_SOURCE_NONE;
            *APP_AOUT_GetCalibration(output, APP_AOUT_DUTY_RANGE) = {0.04295053f, 0.0f, 0, 0};
            APP_AOUT_WriteCurrent(output, 0.0f);
            APP_RELAY_SetAssignment(RELAY_SLOT_AOUT + output, 0);
        }
        // Relay numbers run from 1 to APP_RELAY_COUNT inclusive; 0 is used for "no relay".
        for (std::uint8_t relay = 1; relay <= APP_RELAY_COUNT; ++relay) {
            APP_RELAY_SetWord(relay, 0);
            APP_RELAY_GetConfig(relay)->inverted = 0;
        }
        g_switches.clear();
        g_relay_test = 0;
        AppMainServices services{};
        // Tests flip g_relay_test to switch relay test mode on or off without reinstalling the
        // services.
        services.relay_test_is_active = [] { return g_relay_test; };
        APP_MAIN_SetServices(&services);
    }
    // Detaches the recording driver and services and unassigns every range relay, so later tests
    // do not switch relays through this fixture's hooks.
    void TearDown() override {
        APP_RELAY_SetDriverOps_i(nullptr);
        APP_MAIN_SetServices(nullptr);
        APP_HOLD_Initialize(2);
        *APP_PID_GetSettings() = PidSettings{};
        for (std::uint8_t output = 0; output < APP_AOUT_COUNT; ++output) {
            APP_AOUT_GetConfig(output)->source = APP_AOUT_SOURCE_NONE;
            APP_RELAY_SetAssignment(RELAY_SLOT_AOUT + output, 0);
        }
    }

    // Measurement slot 1 of channel 0 (source 1): status, value and unit code.
    static void Measure(std::uint8_t status, float value, std::uint32_t unit = 21) {
        // The three items are written on each call. A unit code of 0 makes Update give 22 mA, as
        // the update test's "unit code 0" case shows.
        APP_DATA_Set(MEA_ITEM_STATUS | 1, 0, &status, sizeof status);
        APP_DATA_Set(MEA_ITEM_VALUE | 1, 0, &value, sizeof value);
        APP_DATA_Set(MEA_ITEM_UNIT | 1, 0, &unit, sizeof unit);
    }
};

// Expected values follow the formulas below. Bi-linear at 55: 12 + 8 × (55 - 10) / (100 - 10) =
// 16. The second of two ranges spans Min to Max1: 4 + 16 × 55 / 100 = 12.8. Log at 10: 20 +
// log10(0.01) / 3 × 16 = 9.333.
TEST_F(AppAout, ComputeCurrentMapsEachRangeTypeAndClamps) {
    AoutConfig bilinear = WithType(Linear(0.0f, 100.0f), AOUT_RANGE_BILINEAR);
    bilinear.mid = 10.0f;
    AoutConfig log = WithType(Linear(0.0f, 1000.0f), AOUT_RANGE_LOGARITHMIC);
    log.decades = 2;
    AoutConfig log_020 = log;
    log_020.four_to_20 = 0;
    AoutConfig log_alarm_low = log;
    log_alarm_low.alarm_mode = 1;
    AoutConfig log_alarm_high = log;
    log_alarm_high.alarm_mode = 2;
    AoutConfig two = WithType(Linear(0.0f, 10.0f), AOUT_RANGE_TWO_RANGES);
    two.max1 = 100.0f;
    struct Case {
        const char* what;
        AoutConfig config;
        float value;
        float expected;
    };
    // Worked by hand: I0 + (20 - I0) x (v - Min) / (Max - Min); logarithmic
    // 20 + log10(v / Max) / 3 x 16.
    const Case cases[] = {
        {"4-20 linear mid span", Linear(0.0f, 14.0f), 7.0f, 12.0f},
        {"4-20 below range clamps", Linear(0.0f, 14.0f), -1.0f, 3.8f},
        {"above range clamps", Linear(0.0f, 14.0f), 20.0f, 20.5f},
        {"0-20 linear", Linear(0.0f, 100.0f, 0), 50.0f, 10.0f},
        {"0-20 below range clamps to 0", Linear(0.0f, 100.0f, 0), -10.0f, 0.0f},
        {"Min = Max", Linear(5.0f, 5.0f), 5.0f, 20.5f},
        {"NaN value", Linear(0.0f, 14.0f), kNan, 20.5f},
        {"bi-linear at Mid", bilinear, 10.0f, 12.0f},
        {"bi-linear upper segment", bilinear, 55.0f, 16.0f},
        {"bi-linear lower segment", bilinear, 5.0f, 8.0f},
        {"two ranges, first", two, 5.0f, 12.0f},
        {"two ranges, second", two, 55.0f, 12.8f},
        {"log one decade from the bottom", log, 1.0f, 4.0f},
        {"log", log, 10.0f, 9.333333f},
        {"log at Max", log, 1000.0f, 20.0f},
        {"log below the decades clamps", log, 0.1f, 3.8f},
        {"log ratio 0, 4-20, alarm mode 0", log, 0.0f, 3.8f},
        {"log ratio negative, alarm mode 1", log_alarm_low, -5.0f, 20.5f},
        {"log ratio 0, alarm mode 2", log_alarm_high, 0.0f, 3.8f},
        {"log ratio 0, 0-20", log_020, 0.0f, 0.0f},
        {"log Max 0", WithType(Linear(0.0f, 0.0f), AOUT_RANGE_LOGARITHMIC), 5.0f, 3.8f},
    };
    // SCOPED_TRACE names the failing case, since every case runs through the same assertion.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_NEAR(APP_AOUT_ComputeCurrent(0, c.value, &c.config), c.expected, 1e-5f);
    }
    // A null config is expected to give the 20.5 mA upper clamp rather than fail.
    EXPECT_EQ(APP_AOUT_ComputeCurrent(0, 1.0f, nullptr), 20.5f);
}

TEST_F(AppAout, TwoRangesSwitchTheRangeRelayOnlyWhenItReadsTheOtherState) {
    AoutConfig two = WithType(Linear(0.0f, 10.0f), AOUT_RANGE_TWO_RANGES);
    two.max1 = 100.0f;
    // Starting at 1 means the first call in the first range must switch to 0, and the repeat must
    // record nothing.
    APP_RELAY_SetWord(kRangeRelay, 1);
    APP_AOUT_ComputeCurrent(kRangeRelay, 5.0f, &two);   // off
    APP_AOUT_ComputeCurrent(kRangeRelay, 6.0f, &two);   // already off
    APP_AOUT_ComputeCurrent(kRangeRelay, 50.0f, &two);  // on
    APP_AOUT_ComputeCurrent(kRangeRelay, 60.0f, &two);  // already on
    EXPECT_EQ(g_switches, (std::vector<std::string>{"3=0", "3=1"}));

    g_switches.clear();
    // The word is 1 after the previous calls, which with inversion reads as on. The second-range
    // call therefore writes 0 and the first-range call writes 1.
    APP_RELAY_GetConfig(kRangeRelay)->inverted = 1;  // on reads 0
    APP_AOUT_ComputeCurrent(kRangeRelay, 50.0f, &two);
    APP_AOUT_ComputeCurrent(kRangeRelay, 5.0f, &two);
    EXPECT_EQ(g_switches, (std::vector<std::string>{"3=0", "3=1"}));

    g_switches.clear();
    // With relay test active, neither range change is expected to touch the relay.
    g_relay_test = 1;
    APP_AOUT_ComputeCurrent(kRangeRelay, 50.0f, &two);
    APP_AOUT_ComputeCurrent(kRangeRelay, 5.0f, &two);
    APP_AOUT_ComputeCurrent(0, 5.0f, &two);  // no relay
    EXPECT_TRUE(g_switches.empty());
}

// Output 0 gives the current and output 1 gives the relay; both read source 1. The "unit code 0"
// case expects 22 mA and no switch at all. Under range and over range are expected to choose the
// first and second ranges respectively. Invalid and unknown status bytes are expected to choose
// the second range.
TEST_F(AppAout, UpdateWritesTheCurrentOfTheMeasurementStatus) {
    struct Case {
        const char* what;
        std::uint8_t status;
        float value;
        std::uint32_t unit;
        std::uint8_t four_to_20;
        float expected;
        const char* relay;  // the range relay of a two-range output afterwards
    };
    const Case cases[] = {
        {"valid", MEA_STATUS_OK, 7.0f, 21, 1, 12.0f, "3=0"},
        {"valid, second range", MEA_STATUS_OK, 20.0f, 21, 1, 20.5f, "3=1"},
        {"unit code 0", MEA_STATUS_OK, 7.0f, 0, 1, 22.0f, ""},
        {"under range 4-20", MEA_STATUS_UNDER_RANGE, 7.0f, 21, 1, 3.8f, "3=0"},
        {"under range 0-20", MEA_STATUS_UNDER_RANGE, 7.0f, 21, 0, 0.0f, "3=0"},
        {"over range", MEA_STATUS_OVER_RANGE, 7.0f, 21, 1, 20.5f, "3=1"},
        {"invalid", MEA_STATUS_INVALID, 7.0f, 21, 1, 22.0f, "3=1"},
        {"status byte out of range", 9, 7.0f, 21, 1, 22.0f, "3=1"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Output 1 linear (whose current is checked), output 2 two ranges (14 | 28) on the range
        // relay (whose switching is checked); both on source 1.
        *APP_AOUT_GetConfig(0) = Linear(0.0f, 14.0f, c.four_to_20);
        *APP_AOUT_GetConfig(1) = WithType(Linear(0.0f, 14.0f, c.four_to_20), AOUT_RANGE_TWO_RANGES);
        APP_AOUT_GetConfig(1)->max1 = 28.0f;
        APP_RELAY_SetAssignment(RELAY_SLOT_AOUT + 1, kRangeRelay);
        // The relay is preset to the opposite of the range each case expects, so any expected
        // switch shows up as a new entry.
        APP_RELAY_SetWord(kRangeRelay, c.status == MEA_STATUS_OK && c.value < 14.0f ? 1 : 0);
        // Under range is expected to select the first range (writes 0), so the word must start at
        // 1 for the switch to be recorded.
        if (c.status == MEA_STATUS_UNDER_RANGE) {
            APP_RELAY_SetWord(kRangeRelay, 1);
        }
        g_switches.clear();
        Measure(c.status, c.value, c.unit);
        APP_AOUT_Update();
        EXPECT_NEAR(APP_AOUT_GetCurrent(0), c.expected, 1e-5f);
        // Only the last switch is compared; an empty record maps to "" so the unit-0 case proves
        // no switch happened.
        EXPECT_EQ(g_switches.empty() ? "" : g_switches.back(), std::string(c.relay));
        EXPECT_EQ(APP_AOUT_GetCurrent(2), 22.0f) << "an output without a source";
    }
}

TEST_F(AppAout, WrittenCurrentSetsThePwmDutyFromTheCalibration) {
    *APP_AOUT_GetConfig(0) = Linear(0.0f, 14.0f);
    Measure(MEA_STATUS_OK, 7.0f);
    APP_AOUT_Update();
    ASSERT_EQ(APP_AOUT_GetCurrent(0), 12.0f);
    // 1 - 12 x 0.04295053 in single precision (worked by script): 0.48459363.
    EXPECT_NEAR(APP_AOUT_GetDuty(0), 0.4845936f, 1e-7f);

    // Duty is 1 - (gain × mA + offset), clamped to [0, 1]. For example, 0.05 × 22 = 1.1 gives
    // -0.1, clamped to 0. The stored current stays as written even when the duty clamps.
    struct Case {
        float gain;
        float offset;
        float milliamps;
        float duty;
    };
    const Case cases[] = {
        {0.05f, 0.0f, 10.0f, 0.5f},
        {0.05f, 0.5f, 0.0f, 0.5f},
        {0.05f, 0.0f, 22.0f, 0.0f},   // clamped at 0
        {-0.05f, 0.0f, 22.0f, 1.0f},  // clamped at 1
    };
    for (const Case& c : cases) {
        *APP_AOUT_GetCalibration(3, APP_AOUT_DUTY_RANGE) = {c.gain, c.offset, 0, 0};
        APP_AOUT_WriteCurrent(3, c.milliamps);
        EXPECT_EQ(APP_AOUT_GetCurrent(3), c.milliamps);
        EXPECT_NEAR(APP_AOUT_GetDuty(3), c.duty, 1e-6f);
    }
}

TEST_F(AppAout, HeldOutputKeepsItsCurrentOrShowsTheHoldCurrent) {
    *APP_AOUT_GetConfig(0) = Linear(0.0f, 14.0f);
    *APP_AOUT_GetConfig(1) = Linear(0.0f, 14.0f);
    // Hold mode 1 is expected to keep the last current. Hold mode 2 is expected to show
    // hold_current.
    APP_AOUT_GetConfig(0)->hold_mode = 1;
    APP_AOUT_GetConfig(1)->hold_mode = 2;
    APP_AOUT_GetConfig(1)->hold_current = 7.5f;
    Measure(MEA_STATUS_OK, 7.0f);
    // This update before the hold sets the 12 mA that mode 1 must keep.
    APP_AOUT_Update();
    ASSERT_EQ(APP_HOLD_Set(HOLD_MANUAL, 0x1), 0);
    ASSERT_EQ(APP_HOLD_GetAoutFlag(0), 1);
    // 14 would give 20 mA if the outputs were not held; both stay at their hold values until the
    // hold is cleared.
    Measure(MEA_STATUS_OK, 14.0f);
    APP_AOUT_Update();
    EXPECT_EQ(APP_AOUT_GetCurrent(0), 12.0f);
    EXPECT_EQ(APP_AOUT_GetCurrent(1), 7.5f);
    ASSERT_EQ(APP_HOLD_Clear(HOLD_MANUAL, 0x1), 0);
    APP_AOUT_Update();
    EXPECT_EQ(APP_AOUT_GetCurrent(0), 20.0f);
    EXPECT_EQ(APP_AOUT_GetCurrent(1), 20.0f);
}

// Mode 1 gives 3.6 mA and the first range. Mode 2 gives 22 mA and the second range. A flag on a
// channel other than the source's is expected to have no effect. Mode 0 ignores flags. Relay test
// keeps the alarm current but switches nothing.
TEST_F(AppAout, AlarmFlagsGiveTheAlarmCurrentAndSwitchTheRangeRelay) {
    struct Case {
        const char* what;
        std::uint8_t alarm_mode;
        std::uint8_t flagged_position;
        std::uint8_t relay_test;
        float expected;
        std::vector<std::string> switches;
    };
    const Case cases[] = {
        {"general, mode 1", 1, AOUT_ALARM_GENERAL, 0, 3.6f, {"3=0"}},
        {"general, mode 2", 2, AOUT_ALARM_GENERAL, 0, 22.0f, {"3=1"}},
        {"source's channel", 2, AOUT_ALARM_CHANNEL_1, 0, 22.0f, {"3=1"}},
        {"other channel", 2, AOUT_ALARM_CHANNEL_1 + 1, 0, 12.0f, {}},
        {"alarm mode 0", 0, AOUT_ALARM_GENERAL, 0, 12.0f, {"3=0"}},
        {"relay test open", 2, AOUT_ALARM_GENERAL, 1, 22.0f, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        *APP_AOUT_GetConfig(0) = WithType(Linear(0.0f, 14.0f), AOUT_RANGE_TWO_RANGES);
        APP_AOUT_GetConfig(0)->max1 = 28.0f;
        APP_AOUT_GetConfig(0)->alarm_mode = c.alarm_mode;
        APP_RELAY_SetAssignment(RELAY_SLOT_AOUT + 0, kRangeRelay);
        // Re-initializing between cases keeps the flag set in the previous case from carrying
        // over; the "other channel" case expects 12 mA.
        APP_AOUT_Initialize();
        APP_AOUT_SetAlarmFlag(c.flagged_position, 1);
        g_relay_test = c.relay_test;
        g_switches.clear();
        // The relay reads on with mode 1 and off otherwise: an alarm current must switch it.
        APP_RELAY_SetWord(kRangeRelay, c.alarm_mode == 2 ? 0 : 1);
        Measure(MEA_STATUS_OK, 7.0f);
        APP_AOUT_Update();
        EXPECT_NEAR(APP_AOUT_GetCurrent(0), c.expected, 1e-6f);
        EXPECT_EQ(g_switches, c.switches);
    }
}

// The output calibration drives a count directly; the update leaves the output alone meanwhile.
TEST_F(AppAout, CalibrationDrivesCountsAndTheUpdateLeavesTheOutputAlone) {
    *APP_AOUT_GetCalibration(2, APP_AOUT_DUTY_RANGE) = APP_AOUT_FACTORY_CAL;
    // Duty is 1 - count / 50000, e.g. 8900 gives 0.822. The current is read back through the
    // calibration and is expected to be limited to 22 mA at 50000 counts.
    const struct {
        float count;
        float duty;
        float current;
    } cases[] = {
        {8900.0f, 0.822f, 4.1443f},  {8901.0f, 0.82198f, 4.1448f},
        {43200.0f, 0.136f, 20.116f}, {50000.0f, 0.0f, 22.0f},  // limited to 22 mA
        {0.0f, 1.0f, 0.0f},
    };
    for (const auto& c : cases) {
        APP_AOUT_DriveCount(2, c.count);
        EXPECT_NEAR(APP_AOUT_GetDuty(2), c.duty, 1e-6f) << c.count;
        EXPECT_NEAR(APP_AOUT_GetCurrent(2), c.current, 5e-4f) << c.count;
    }
    // A record without gain gives no division fault: 22 mA, or 0 for 0 / 0.
    *APP_AOUT_GetCalibration(2, APP_AOUT_DUTY_RANGE) = {0.0f, 0.0f, 4.0f, 20.0f};
    // With zero gain, a nonzero count gives the 22 mA limit and count 0 gives 0 mA.
    APP_AOUT_DriveCount(2, 8900.0f);
    EXPECT_EQ(APP_AOUT_GetCurrent(2), 22.0f);
    APP_AOUT_DriveCount(2, 0.0f);
    EXPECT_EQ(APP_AOUT_GetCurrent(2), 0.0f);
    APP_AOUT_DriveCount(4, 8900.0f);  // no such output: nothing

    *APP_AOUT_GetConfig(2) = Linear(0.0f, 14.0f);
    Measure(MEA_STATUS_OK, 7.0f);
    APP_AOUT_DriveCount(2, 8900.0f);
    // While calibration is active, Update must keep the duty set by DriveCount. Clearing the flag
    // lets the next Update write the measured 12 mA again.
    APP_AOUT_SetCalActive(2, 1);
    EXPECT_EQ(APP_AOUT_GetCalActive(2), 1);
    APP_AOUT_Update();
    EXPECT_EQ(APP_AOUT_GetDuty(2), 1.0f - 8900.0f / 50000.0f);
    APP_AOUT_SetCalActive(2, 0);
    APP_AOUT_Update();
    EXPECT_EQ(APP_AOUT_GetCurrent(2), 12.0f);
    APP_AOUT_SetCalActive(2, 1);
    // Initialize is expected to clear the calibration-active flag.
    APP_AOUT_Initialize();
    EXPECT_EQ(APP_AOUT_GetCalActive(2), 0);
}

TEST_F(AppAout, UpdateLeavesTestedAndControllerOutputsAlone) {
    for (std::uint8_t output = 0; output < APP_AOUT_COUNT; ++output) {
        *APP_AOUT_GetConfig(output) = Linear(0.0f, 14.0f);
        APP_AOUT_WriteCurrent(output, 5.0f);
    }
    Measure(MEA_STATUS_OK, 7.0f);
    APP_AOUT_SetTestFlag(0, 1);
    // PID output numbers are 1-based, so 3 and 4 reserve indexes 2 and 3. Output 0 is held by its
    // test flag; only output 1 is updated to 12 mA.
    APP_PID_GetSettings()->analog_output[0] = 3;  // output numbers 1-4
    APP_PID_GetSettings()->analog_output[1] = 4;
    APP_AOUT_Update();
    EXPECT_EQ(APP_AOUT_GetCurrent(0), 5.0f);
    EXPECT_EQ(APP_AOUT_GetCurrent(1), 12.0f);
    EXPECT_EQ(APP_AOUT_GetCurrent(2), 5.0f);
    EXPECT_EQ(APP_AOUT_GetCurrent(3), 5.0f);
}

}  // namespace
