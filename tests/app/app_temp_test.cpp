// Temperature from the element's resistance by source, the cycle detectors, the CIP/SIP counting
// into the sensor's counters, the maximum tracking and the stability of a window of readings.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>

#include "app_channel.h"
#include "app_channel_sensor.h"
#include "app_clock.h"
#include "app_data.h"
#include "app_filter.h"
#include "app_queue.h"
#include "app_settings_channel.h"
#include "app_temp.h"
#include "app_topology.h"
#include "vt_rtc.h"

namespace {

// Reads one data-dictionary item, chosen by block, type and index, for a channel into a
// zero-initialised T, using sizeof value as the byte count. If APP_DATA_Get writes nothing, the
// result stays zero.
template <typename T>
T Get(std::uint8_t block, std::uint8_t type, std::uint16_t index, std::uint8_t channel) {
    T value{};
    APP_DATA_Get(APP_DATA_ItemId(block, type, index), channel, &value, sizeof value);
    return value;
}
// Writes the bytes of value through APP_DATA_Set. Because sizeof value sets the length, callers
// wrap literals as std::uint8_t{...} or std::uint16_t{...} so the width matches a BYTE or U16
// item.
template <typename T>
void Put(std::uint8_t block, std::uint8_t type, std::uint16_t index, std::uint8_t channel,
         T value) {
    APP_DATA_Set(APP_DATA_ItemId(block, type, index), channel, &value, sizeof value);
}

// The temperature the tests read back is sensor float 10, and its status is sensor byte 18.
float Temperature(std::uint8_t channel) {
    return Get<float>(DD_BLOCK_SENSOR, DD_TYPE_FLOAT, 10, channel);
}
std::uint8_t TemperatureStatus(std::uint8_t channel) {
    return Get<std::uint8_t>(DD_BLOCK_SENSOR, DD_TYPE_BYTE, 18, channel);
}
// Sensor byte 10 holds the element class. Automatic detection reads it, and the temperature
// functions write it back.
std::uint8_t ElementClass(std::uint8_t channel) {
    return Get<std::uint8_t>(DD_BLOCK_SENSOR, DD_TYPE_BYTE, 10, channel);
}
// Writes temperature and status together so that a channel used as a source, or the cycle
// counting, sees a matching pair. The default status 0 counts as a valid reading, while status 3
// suspends counting further down.
void SetTemperature(std::uint8_t channel, float value, std::uint8_t status = 0) {
    Put(DD_BLOCK_SENSOR, DD_TYPE_FLOAT, 10, channel, value);
    Put(DD_BLOCK_SENSOR, DD_TYPE_BYTE, 18, channel, status);
}
std::uint16_t Counter(std::uint16_t item, std::uint8_t channel) {
    return Get<std::uint16_t>(DD_BLOCK_SENSOR, DD_TYPE_U16, item, channel);
}

// Puts the same type into the analog and digital fields. The tests use mode 0 for an analog
// channel and mode 1 for a digital one. An ASSERT_EQ failure here returns only from this helper;
// the calling test keeps running.
void SetMode(std::uint8_t channel, std::uint8_t mode, std::uint8_t type = 0) {
    ChannelConfig config{.label = "CH",
                         .sensor_type_analog = type,
                         .sensor_type_digital = type,
                         .sensor_mode = mode,
                         .option = 0};
    ASSERT_EQ(APP_CHANNEL_SetConfig(channel, config), 1);
}

class AppTemp : public ::testing::Test {
  protected:
    // Resets the shared module state for both channels before every test. Each channel becomes
    // analog, gets an RTD factor of 1 so resistances map straight onto the curves, has its event
    // ring emptied, its state reset, its runtime zeroed and no calibration flagged.
    void SetUp() override {
        APP_DATA_Initialize();
        APP_TEMP_Initialize();
        APP_DATA_ClearCalContext();
        for (std::uint8_t channel = 0; channel < 2; ++channel) {
            SetMode(channel, 0);
            Put(DD_BLOCK_SENSORINFO, DD_TYPE_FLOAT, 5, channel, 1.0f);  // RTD factor
            APP_QUEUE_Reset(&ChannelEventRing[channel]);
            CHANNEL_STATE[channel] = CHANNEL_STATE_RESET;
            *APP_CHANNEL_GetRuntime(channel) = ChannelRuntime{};
            CalRunningFlags[channel] = 0;
        }
    }
    // Puts back the default wall clock, since the maximum test installs a fixed one that would
    // otherwise leak into later tests.
    void TearDown() override { VT_RTC_SetWallClock_i(nullptr); }
};

// Expected temperatures worked by an independent script with the stated single/double rounding;
// RTD factor 1, offsets 0.
TEST_F(AppTemp, TheElementClassAndSourceGiveTheTemperature) {
    // stored_class is written before the call. element is the class expected afterwards, and
    // status is the status the call should report.
    struct Case {
        const char* name;
        std::uint8_t source;
        std::uint8_t stored_class;
        float resistance;
        std::uint8_t element;
        float temperature;
        float tolerance;
        std::uint8_t status;
    };
    // The 1500 ohm rows show automatic detection depending on the stored class: class 3 keeps the
    // NTC curve and gives 105.51, while class 0 reads it as Pt1000 and gives 130.47. An unknown
    // source 7 behaves like Pt1000, since 1000 ohm gives 0.
    constexpr Case kCases[] = {
        {"auto Pt100", 0, 0, 100.0f, TEMP_ELEMENT_PT100, 0.0f, 0.0f, 0},
        {"auto Pt1000", 0, 0, 1000.0f, TEMP_ELEMENT_PT1000, 0.0f, 0.0f, 0},
        {"auto NTC", 0, 0, 22000.0f, TEMP_ELEMENT_NTC22K, 25.0f, 0.01f, 0},
        {"a hot NTC stays one", 0, 3, 1500.0f, TEMP_ELEMENT_NTC22K, 105.51f, 0.01f, 0},
        {"1500 ohm without class is an RTD", 0, 0, 1500.0f, TEMP_ELEMENT_PT1000, 130.47f, 0.01f, 0},
        {"auto open input: NTC curve, low", 0, 2, 400000.0f, TEMP_ELEMENT_NONE, -34.16f, 0.01f, 2},
        {"Pt1000 open", 2, 0, 350000.0f, TEMP_ELEMENT_NONE, 200.0f, 0.0f, 1},
        {"Pt100 open (10 x R)", 1, 0, 35000.0f, TEMP_ELEMENT_NTC22K, 200.0f, 0.0f, 1},
        {"Pt100 at 138.5 ohm", 1, 0, 138.5f, TEMP_ELEMENT_PT100, 100.0f, 0.1f, 0},
        {"NTC source", 3, 0, 22000.0f, TEMP_ELEMENT_NTC22K, 25.0f, 0.01f, 0},
        {"unknown source", 7, 0, 1000.0f, TEMP_ELEMENT_PT1000, 0.0f, 0.0f, 0},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        // Written first on every pass because automatic detection reads the class left by the
        // previous case.
        Put(DD_BLOCK_SENSOR, DD_TYPE_BYTE, 10, 0, c.stored_class);
        // 0xEE does not match any expected status, so a call that never writes the status fails
        // the check.
        std::uint8_t status = 0xEE;
        const float t = APP_TEMP_FromResistance(0, c.resistance, c.source, &status);
        EXPECT_NEAR(t, c.temperature, c.tolerance);
        EXPECT_EQ(status, c.status);
        EXPECT_EQ(ElementClass(0), c.element);
    }
}

TEST_F(AppTemp, TheCurvesMarkOutOfRangeAndInvalidResults) {
    struct Case {
        const char* name;
        std::uint8_t source;
        float resistance;
        std::uint8_t status;
    };
    // Statuses follow the case names: 1 above the curve's top (RTD 200, NTC 140), 2 below its
    // bottom (RTD -40, NTC -30), and 3 for a negative or NaN resistance.
    const Case kCases[] = {
        {"RTD above 200", 2, 1800.0f, 1},
        {"RTD below -40", 2, 800.0f, 2},
        {"NTC above 140", 3, 10.0f, 1},
        {"NTC below -30", 3, 400000.0f, 2},
        {"NTC of a negative resistance", 3, -1.0f, 3},
        {"RTD of a NaN", 2, std::numeric_limits<float>::quiet_NaN(), 3},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        std::uint8_t status = 0;
        APP_TEMP_FromResistance(0, c.resistance, c.source, &status);
        EXPECT_EQ(status, c.status);
    }
}

TEST_F(AppTemp, AResistanceTheBoardMarksGivesZeroWithTheBoardsStatus) {
    // A nonzero board status in sensor byte 1 (here 2) makes sources 0 to 3 return 0.0 and pass on
    // that same status.
    Put(DD_BLOCK_SENSOR, DD_TYPE_BYTE, 1, 0, std::uint8_t{2});
    for (std::uint8_t source = 0; source <= 3; ++source) {
        SCOPED_TRACE(static_cast<int>(source));
        std::uint8_t status = 0;
        EXPECT_EQ(APP_TEMP_FromResistance(0, 1000.0f, source, &status), 0.0f);
        EXPECT_EQ(status, 2);
    }
    // A fixed temperature does not look at the board.
    APP_SETTINGS_GetTempSources()->fixed_temperature[0] = 37.5f;
    std::uint8_t status = 9;
    EXPECT_EQ(APP_TEMP_FromResistance(0, 1000.0f, TEMP_SOURCE_FIXED, &status), 37.5f);
    EXPECT_EQ(status, 0);
}

TEST_F(AppTemp, ACalibrationOfTheElementMeasuresItWhateverTheSource) {
    APP_SETTINGS_GetTempSources()->fixed_temperature[0] = 37.5f;
    // Calibration context byte 6 set to 3, together with CalRunningFlags, makes the call measure
    // the element: 1000 ohm gives 0, the Pt1000 value, even for the fixed and other-channel
    // sources. Kind 2 leaves the source in charge.
    Put(DD_BLOCK_CALCONTEXT, DD_TYPE_BYTE, 6, 0, std::uint8_t{3});
    std::uint8_t status = 0;
    EXPECT_EQ(APP_TEMP_FromResistance(0, 1000.0f, TEMP_SOURCE_FIXED, &status), 37.5f)
        << "no calibration runs";
    CalRunningFlags[0] = 1;
    EXPECT_EQ(APP_TEMP_FromResistance(0, 1000.0f, TEMP_SOURCE_FIXED, &status), 0.0f);
    EXPECT_EQ(APP_TEMP_FromResistance(0, 1000.0f, TEMP_SOURCE_OTHER_CHANNEL, &status), 0.0f);
    Put(DD_BLOCK_CALCONTEXT, DD_TYPE_BYTE, 6, 0, std::uint8_t{2});
    EXPECT_EQ(APP_TEMP_FromResistance(0, 1000.0f, TEMP_SOURCE_FIXED, &status), 37.5f)
        << "another calibration kind";
}

TEST_F(AppTemp, TheOtherChannelGivesItsTemperature) {
    // A digital other channel: its own temperature and status while it is ready, else status 3.
    SetMode(1, 1);
    // The digital channel's temperature 42 is returned in every state. Only its status changes: 3
    // until the channel is RUNNING with an ACCEPTED connection, then its own status 1 passes
    // through.
    SetTemperature(1, 42.0f, 1);
    std::uint8_t status = 0;
    EXPECT_EQ(APP_TEMP_FromResistance(0, 1000.0f, TEMP_SOURCE_OTHER_CHANNEL, &status), 42.0f);
    EXPECT_EQ(status, 3) << "not ready";
    CHANNEL_STATE[1] = CHANNEL_STATE_RUNNING;
    APP_CHANNEL_GetRuntime(1)->connection_state = CHANNEL_CONNECTION_ACCEPTED;
    EXPECT_EQ(APP_TEMP_FromResistance(0, 1000.0f, TEMP_SOURCE_OTHER_CHANNEL, &status), 42.0f);
    EXPECT_EQ(status, 1);

    // An analog other channel: its element by its own source, its class stored.
    SetMode(1, 0);
    // An analog other channel is evaluated with its own source (config byte 0) and resistance
    // (sensor float 1). Here 22000 ohm on auto gives 25, and the NTC class is stored on channel 1.
    Put(DD_BLOCK_CONFIG, DD_TYPE_BYTE, 0, 1, std::uint8_t{TEMP_SOURCE_AUTO});
    Put(DD_BLOCK_SENSOR, DD_TYPE_FLOAT, 1, 1, 22000.0f);
    EXPECT_NEAR(APP_TEMP_FromResistance(0, 1000.0f, TEMP_SOURCE_OTHER_CHANNEL, &status), 25.0f,
                0.01f);
    EXPECT_EQ(status, 0);
    EXPECT_EQ(ElementClass(1), TEMP_ELEMENT_NTC22K);
    EXPECT_EQ(ElementClass(0), TEMP_ELEMENT_PT1000) << "the asking channel's own element";
}

TEST_F(AppTemp, TwoAnalogChannelsTakingEachOthersTemperatureEndWithStatusThree) {
    for (std::uint8_t channel = 0; channel < 2; ++channel) {
        // Each channel names the other as its source. Updating channel 0 then returns status 3
        // together with channel 1's last stored temperature, 21.
        Put(DD_BLOCK_CONFIG, DD_TYPE_BYTE, 0, channel, std::uint8_t{TEMP_SOURCE_OTHER_CHANNEL});
        Put(DD_BLOCK_SENSOR, DD_TYPE_FLOAT, 1, channel, 1000.0f);
    }
    SetTemperature(1, 21.0f, 0);
    APP_TEMP_UpdateChannel(0);
    EXPECT_EQ(TemperatureStatus(0), 3);
    EXPECT_EQ(Temperature(0), 21.0f) << "the other channel's last temperature";
}

TEST_F(AppTemp, UpdateChannelStoresTemperatureAndStatus) {
    Put(DD_BLOCK_CONFIG, DD_TYPE_BYTE, 0, 1, std::uint8_t{TEMP_SOURCE_PT1000});
    Put(DD_BLOCK_SENSOR, DD_TYPE_FLOAT, 1, 1, 1500.0f);
    // UpdateChannel takes the source from config byte 0 and the resistance from sensor float 1,
    // then stores temperature and status. 1500 ohm on Pt1000 gives 130.47.
    APP_TEMP_UpdateChannel(1);
    EXPECT_NEAR(Temperature(1), 130.47f, 0.01f);
    EXPECT_EQ(TemperatureStatus(1), 0);
    // The offset is added to the resistance: 1500 + 500 = 2000 ohm, which is past the 200 degree
    // end of the RTD range, so the status becomes 1.
    Put(DD_BLOCK_SENSORINFO, DD_TYPE_FLOAT, 6, 1, 500.0f);  // RTD offset in ohms
    APP_TEMP_UpdateChannel(1);
    EXPECT_EQ(TemperatureStatus(1), 1) << "2000 ohms after the offset";
}

// ---- Cycle detector ---------------------------------------------------------------------------

struct Detector {
    // count, locked and steps are kept between steps through the pointers handed to the detector.
    // enabled and duration can be changed per test.
    std::uint16_t count = 0;
    std::uint32_t locked = 0;
    std::uint32_t steps = 0;
    std::uint16_t enabled = 1;
    std::uint16_t duration = 5;

    void Step(float value) {
        // A cycle starts above 80 and keeps going above 75. In these tests duration 5 takes 300
        // steps and lockout 120 outlasts 7200 steps, so both scale at 60 steps per unit.
        const CycleDetector d{.value = value,
                              .enabled = enabled,
                              .maximum = 254,
                              .count = &count,
                              .threshold = 80.0f,
                              .low_threshold = 75.0f,
                              .lockout = 120,
                              .duration = duration,
                              .locked = &locked,
                              .step_counter = &steps};
        APP_TEMP_CycleStep(&d);
    }
    void Steps(float value, std::uint32_t n) {
        for (std::uint32_t i = 0; i < n; ++i) {
            Step(value);
        }
    }
};

TEST_F(AppTemp, ACycleCountsAfterItsDurationThenLocksOut) {
    Detector d;
    // The 300th step at 85 counts once, starts the lock-out and clears the step counter. 7200
    // further steps are still locked.
    d.Steps(85.0f, 299);
    EXPECT_EQ(d.count, 0);
    d.Step(85.0f);
    EXPECT_EQ(d.count, 1) << "on the 300th step";
    EXPECT_EQ(d.locked, 1u);
    EXPECT_EQ(d.steps, 0u);
    d.Steps(85.0f, 7200);
    EXPECT_EQ(d.locked, 1u) << "7200 steps are not yet the end of the lock-out";
    // The step that ends the lock-out clears locked but leaves the step counter at 1, even though
    // 20 is below the low threshold. The next step at 78, above 75, carries on from that 1.
    d.Step(20.0f);
    EXPECT_EQ(d.locked, 0u);
    EXPECT_EQ(d.steps, 1u);
    EXPECT_EQ(d.count, 1);
    d.Step(78.0f);
    EXPECT_EQ(d.steps, 2u) << "goes on from step counter 1";
}

TEST_F(AppTemp, TheHysteresisKeepsAStartedCycleGoing) {
    Detector d;
    // 81 starts the cycle and 78 keeps it going. 74, below the low threshold, clears it. 78 alone
    // does not restart it. NaN neither starts nor continues a cycle.
    d.Step(81.0f);
    d.Step(78.0f);
    EXPECT_EQ(d.steps, 2u);
    d.Step(74.0f);
    EXPECT_EQ(d.steps, 0u);
    d.Step(78.0f);
    EXPECT_EQ(d.steps, 0u) << "78 does not start a cycle";
    d.Step(std::numeric_limits<float>::quiet_NaN());
    EXPECT_EQ(d.steps, 0u);
    d.Step(81.0f);
    d.Step(std::numeric_limits<float>::quiet_NaN());
    EXPECT_EQ(d.steps, 0u) << "a NaN is not above the low threshold";
}

TEST_F(AppTemp, DetectorEdges) {
    Detector full;
    // At the maximum of 254 the count does not grow, but the detector still locks.
    full.count = 254;
    full.Steps(85.0f, 300);
    EXPECT_EQ(full.count, 254);
    EXPECT_EQ(full.locked, 1u) << "locks at the maximum too";

    Detector instant;
    // A duration of 0 counts on the first step above the threshold.
    instant.duration = 0;
    instant.Step(81.0f);
    EXPECT_EQ(instant.count, 1);

    Detector off;
    off.locked = 1;
    off.steps = 17;
    // Disabling clears the lock and the step counter and never counts, whatever the temperature.
    off.enabled = 0;
    off.Steps(85.0f, 400);
    EXPECT_EQ(off.count, 0);
    EXPECT_EQ(off.locked, 0u);
    EXPECT_EQ(off.steps, 0u);
}

// ---- CIP and SIP counting ---------------------------------------------------------------------

constexpr TempCycleSettings CycleSettings(std::uint16_t sip_limit) {
    // CIP starts at 80 and SIP at 120, each with 5 degrees of hysteresis. A sip_limit of 0 turns
    // SIP counting off, as the last part of the SIP test shows.
    return TempCycleSettings{.cip_threshold = 80.0f,
                             .sip_threshold = 120.0f,
                             .cip_hysteresis = 5.0f,
                             .sip_hysteresis = 5.0f,
                             .cip_limit = 50,
                             .sip_limit = sip_limit,
                             .channel = 0,
                             .cip_duration = 5,
                             .sip_duration = 5};
}
// Sets the temperature once, with status 0. Each APP_TEMP_CountCycle call is then one detector
// step.
void CountSteps(const TempCycleSettings& settings, float temperature, std::uint32_t n) {
    SetTemperature(settings.channel, temperature);
    for (std::uint32_t i = 0; i < n; ++i) {
        APP_TEMP_CountCycle(&settings);
    }
}
// 300 steps complete a duration of 5. 7201 is the first step past the 7200 that still held the
// lock-out in the detector test.
constexpr std::uint32_t kCycleSteps = 300;
constexpr std::uint32_t kLockoutSteps = 7201;

TEST_F(AppTemp, ACipCycleIsWrittenWhenItsLockoutEnds) {
    // CIP counter sensor U16 0 starts at 7. A finished cycle stays pending, and the counter
    // becomes 8 only on the 7201st step of the lock-out. At that point both state and pending are
    // cleared.
    Put(DD_BLOCK_SENSOR, DD_TYPE_U16, 0, 0, std::uint16_t{7});
    const TempCycleSettings settings = CycleSettings(10);
    CountSteps(settings, 85.0f, kCycleSteps);
    EXPECT_EQ(Counter(0, 0), 7) << "kept pending";
    EXPECT_EQ(APP_TEMP_GetStatistics()->cip_pending[0], 1u);
    CountSteps(settings, 25.0f, kLockoutSteps - 1);
    EXPECT_EQ(Counter(0, 0), 7);
    CountSteps(settings, 25.0f, 1);
    EXPECT_EQ(Counter(0, 0), 8);
    EXPECT_EQ(APP_TEMP_GetStatistics()->cip_state[0], 0u);
    EXPECT_EQ(APP_TEMP_GetStatistics()->cip_pending[0], 0u);
}

TEST_F(AppTemp, ASipCycleWithinTheCipLockoutDropsTheCipCycle) {
    const TempCycleSettings settings = CycleSettings(10);
    CountSteps(settings, 85.0f, kCycleSteps);
    // A SIP start while the CIP cycle is still pending discards that cycle, so CIP counter 0 stays
    // 0. A SIP cycle goes to counter 1 as soon as it completes.
    CountSteps(settings, 125.0f, 1);  // the SIP detector starts
    CountSteps(settings, 25.0f, kLockoutSteps);
    EXPECT_EQ(Counter(0, 0), 0) << "never written";

    // The SIP cycle itself is written at once.
    CountSteps(settings, 125.0f, kCycleSteps);
    EXPECT_EQ(Counter(1, 0), 1);

    // Without SIP counting the same course writes the CIP cycle.
    APP_TEMP_ResetStatistics(0);
    Put(DD_BLOCK_SENSOR, DD_TYPE_U16, 0, 0, std::uint16_t{0});
    const TempCycleSettings no_sip = CycleSettings(0);
    CountSteps(no_sip, 85.0f, kCycleSteps);
    CountSteps(no_sip, 125.0f, 1);
    CountSteps(no_sip, 25.0f, kLockoutSteps);
    EXPECT_EQ(Counter(0, 0), 1);
}

TEST_F(AppTemp, AnInvalidTemperatureSuspendsCounting) {
    const TempCycleSettings settings = CycleSettings(10);
    CountSteps(settings, 85.0f, 100);
    // Status 3 freezes counting: 500 calls leave the step counter at 100. The 200 valid steps that
    // follow reach 300 and make the cycle pending.
    SetTemperature(0, 85.0f, 3);
    for (int i = 0; i < 500; ++i) {
        APP_TEMP_CountCycle(&settings);
    }
    EXPECT_EQ(APP_TEMP_GetStatistics()->cip_step_counter[0], 100u) << "state kept";
    CountSteps(settings, 85.0f, 200);
    EXPECT_EQ(APP_TEMP_GetStatistics()->cip_pending[0], 1u);
}

// ---- Maximum ----------------------------------------------------------------------------------

TEST_F(AppTemp, APhSensorsMaximumGetsItsDateAtTheNext61stCall) {
    // 2020-06-15 12:00 UTC.
    VT_RTC_SetWallClock_i([] { return std::int64_t{1592222400000}; });
    // The day number expected in maximum date counter 6 is computed from the fixed wall clock.
    DateTime day{.year = 2020, .month = 6, .day = 15};
    const std::uint16_t today = APP_CLOCK_DateToDayNumber(&day);

    // A digital channel of type 0 stores a new maximum (sensor float 20) at once. Its date stays 0
    // through the 60th call and is written on the 61st, which also clears max_changed.
    SetMode(0, 1, 0);
    SetTemperature(0, 90.0f);
    APP_TEMP_TrackMaximum(0);
    EXPECT_EQ(Get<float>(DD_BLOCK_SENSOR, DD_TYPE_FLOAT, 20, 0), 90.0f) << "stored at once";
    EXPECT_EQ(Counter(6, 0), 0);
    SetTemperature(0, 20.0f);
    for (int call = 2; call <= 60; ++call) {
        APP_TEMP_TrackMaximum(0);
    }
    EXPECT_EQ(Counter(6, 0), 0);
    APP_TEMP_TrackMaximum(0);
    EXPECT_EQ(Counter(6, 0), today) << "the 61st call";
    EXPECT_EQ(APP_TEMP_GetStatistics()->max_changed[0], 0u);

    // Other types take the date with the new maximum.
    SetMode(1, 1, 5);
    SetTemperature(1, 50.0f);
    APP_TEMP_TrackMaximum(1);
    EXPECT_EQ(Counter(6, 1), today);
}

// ---- Stability ---------------------------------------------------------------------------------

TEST_F(AppTemp, AWindowIsStableWhileItsSpreadStaysWithinTheLimit) {
    float samples[4] = {256.0f, 255.5f, 256.0f, 0.0f};
    // write_index 1 makes index 0 the newest sample. In relative mode, limit 0 leaves the
    // tolerance to be derived from that sample.
    StabilityWindow window{.size = 4,
                           .write_index = 1,
                           .divisor = 1,
                           .samples = samples,
                           .mode = FILTER_STABLE_RELATIVE,
                           .limit = 0.0f};
    struct Case {
        float last;
        std::uint8_t stable;
    };
    // Newest sample 256.0 (index 0) gives a limit of 1.0.
    const Case kCases[] = {{255.01f, 1}, {254.99f, 0}, {255.0f, 1}};
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.last);
        samples[3] = c.last;
        EXPECT_EQ(APP_FILTER_IsStable(&window), c.stable);
    }
    // A fixed limit is used as given: a spread of 1.0 fails against 0.5 and passes against 1.0.
    window.mode = FILTER_STABLE_FIXED;
    window.limit = 0.5f;
    EXPECT_EQ(APP_FILTER_IsStable(&window), 0);
    window.limit = 1.0f;
    EXPECT_EQ(APP_FILTER_IsStable(&window), 1);
    // An unknown mode gives no tolerance, so only a zero spread counts as stable.
    window.mode = 7;
    EXPECT_EQ(APP_FILTER_IsStable(&window), 0) << "no tolerance";
    samples[1] = samples[2] = samples[3] = 256.0f;
    EXPECT_EQ(APP_FILTER_IsStable(&window), 1) << "no spread at all";
}

TEST_F(AppTemp, AWindowOfNoSamplesIsNotStable) {
    float samples[2] = {1.0f, 1.0f};
    // The sample count is size / divisor in integer division. Divisor 0 and 2 / 3 = 0 both mean no
    // samples and so unstable. 2 / 2 = 1 sample has no spread and is stable even with limit 0. A
    // null window also returns 0.
    StabilityWindow window{.size = 2,
                           .write_index = 0,
                           .divisor = 0,
                           .samples = samples,
                           .mode = FILTER_STABLE_RELATIVE,
                           .limit = 0.0f};
    EXPECT_EQ(APP_FILTER_IsStable(&window), 0) << "divisor 0";
    window.divisor = 3;
    EXPECT_EQ(APP_FILTER_IsStable(&window), 0) << "size / divisor = 0";
    window.divisor = 2;
    window.mode = FILTER_STABLE_FIXED;
    EXPECT_EQ(APP_FILTER_IsStable(&window), 1) << "one sample";
    EXPECT_EQ(APP_FILTER_IsStable(nullptr), 0);
}

}  // namespace
