// The measuring and calculation strategies of the oxygen, ozone, conductivity and temperature
// calibrations and of the command sensors, on the real data dictionary and filter rings. Items are
// set directly; the expected values were worked out by hand in single precision.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

#include "app_clock.h"
#include "app_filter.h"
#include "app_link.h"
#include "cal_families.h"
#include "cal_readers.h"
#include "cal_test_support.h"
#include "ui_codes.h"
#include "vt_rtc.h"

namespace {

using cal_test::Event;

class CalStrategies : public cal_test::CalFixture {
  protected:
    void SetUp() override {
        CalFixture::SetUp();
        // Re-initialising the link clears the job slots, so WaitingJobs sees only this test's
        // jobs.
        APP_LINK_Initialize();
    }
    void TearDown() override {
        // Tests that install a wall clock, such as the CO2/TDL stamp test, have it removed here.
        VT_RTC_SetWallClock_i(nullptr);
        CalFixture::TearDown();
    }

    // Ring k of the channel's measurement rings holds value only: A[k] = value.
    static void Ring(std::uint8_t k, float value, std::uint8_t channel = 0) {
        FilterRing* ring = APP_FILTER_GetRingA(channel, k);
        // Resetting drops samples from earlier calls, so the ring holds exactly one sample and its
        // output is value.
        APP_FILTER_ResetRing(ring);
        const FilterSample sample{.noise_floor = 1.0f, .value = value, .flag = 1, .mode = 0};
        APP_FILTER_AddSample(ring, &sample);
    }
    // Setter and getter overloads share a name and differ only by whether a value is passed.
    static void CalF(std::uint16_t n, float value) {
        SetItem<float>(APP_DATA_ItemId(DD_BLOCK_CALCONTEXT, DD_TYPE_FLOAT, n), value);
    }
    static float CalF(std::uint16_t n) {
        return Item<float>(APP_DATA_ItemId(DD_BLOCK_CALCONTEXT, DD_TYPE_FLOAT, n));
    }
    static void CalB(std::uint16_t n, std::uint8_t value) {
        SetItem<std::uint8_t>(APP_DATA_ItemId(DD_BLOCK_CALCONTEXT, DD_TYPE_BYTE, n), value);
    }
    static std::uint8_t CalB(std::uint16_t n) {
        return Item<std::uint8_t>(APP_DATA_ItemId(DD_BLOCK_CALCONTEXT, DD_TYPE_BYTE, n));
    }
    static float Value() { return Item<float>(CAL_ITEM_VALUE); }
    static std::uint8_t Status() { return Item<std::uint8_t>(CAL_ITEM_VALUE_STATUS); }
    static std::uint8_t InputStatus() { return Item<std::uint8_t>(CAL_ITEM_INPUT_STATUS); }
    static std::string Text(std::uint8_t n) {
        // The zeroed 16-byte buffer terminates any shorter text.
        char text[16] = {};
        APP_DATA_GetString(CAL_TextId(n), 0, text, sizeof text);
        return text;
    }
    // Every job waiting on any board port.
    static std::vector<std::uint16_t> WaitingJobs() {
        std::vector<std::uint16_t> all;
        // Boards 0-2 and ports 0-9 are scanned; a job on any other board or port would not be
        // counted.
        for (std::uint8_t board = 0; board < 3; ++board) {
            for (std::uint8_t port = 0; port < 10; ++port) {
                std::uint16_t jobs[APP_LINK_REQUEST_SLOTS] = {};
                const std::size_t n = APP_LINK_GetWaitingJobs_i(board, port, jobs, std::size(jobs));
                all.insert(all.end(), jobs, jobs + n);
            }
        }
        return all;
    }
};

// ---- Oxygen -----------------------------------------------------------------------------------

class CalOxygen : public CalStrategies {
  protected:
    void SetUp() override {
        CalStrategies::SetUp();
        // Type 1 digital channel: raw 1000 in ring 0, 25 degC in ring 1, slope 1 and zero 0 in
        // info 39/38, pressure 1013 in context 14.
        Channel(0, 1, 1, CHANNEL_STATE_RUNNING);
        Ring(0, 1000.0f);
        Ring(1, 25.0f);
        SetInfo(39, 1.0f);
        SetInfo(38, 0.0f);
        CalF(14, 1013.0f);
        CalF(16, 0.0f);
    }
    // start 1 marks the first call of a point; later calls pass 0.
    static void Measure(std::uint8_t unit, std::uint32_t start = 1) {
        CalByte(CAL_ITEM_UNIT, unit);
        CalMea_Sensor_O2 strategy{start};
        ASSERT_TRUE(strategy.MeasureFirstPoint(0));
    }
};

TEST_F(CalOxygen, ReadingByCalibrationUnit) {
    struct Case {
        std::uint8_t unit;
        float pressure;
        float value;
        float tolerance;
    };
    // Worked at 1013 and 25 degC: % air reads 100 and unit 9 reads 20.95 = 100 × 0.2095. Unit 82
    // is unit 80 × 0.75006 (205.588 → 154.204). The ppm reading is the same at 900 and 1013.
    const Case kCases[] = {
        {10, 1013.0f, 100.0f, 0.005f},   {9, 1013.0f, 20.95f, 0.005f},
        {5, 1013.0f, 8.24405f, 2e-4f},   {5, 900.0f, 8.24405f, 2e-4f},  // ppm ignores the pressure
        {80, 1013.0f, 205.588f, 0.005f}, {82, 1013.0f, 154.204f, 0.005f},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(testing::Message() << "unit " << int{c.unit} << " P " << c.pressure);
        CalF(14, c.pressure);
        Measure(c.unit);
        EXPECT_NEAR(Value(), c.value, c.tolerance);
        EXPECT_EQ(Status(), 0);
        EXPECT_EQ(InputStatus(), 0);
    }
    // The reader copies raw and temperature into context 9/10 and sets the stability window to 60.
    EXPECT_FLOAT_EQ(CalF(9), 1000.0f);
    EXPECT_FLOAT_EQ(CalF(10), 25.0f);
    EXPECT_EQ(Item<std::uint8_t>(CAL_ITEM_STABILITY_WINDOW), 60);

    // A zero slope gives value 0 with status 3 for the pressure unit 80.
    SetInfo(39, 0.0f);
    Measure(80);
    EXPECT_EQ(Value(), 0.0f);
    EXPECT_EQ(Status(), 3) << "a zero slope has no pressure reading";

    SetInfo(39, 1.0f);
    // At 85 degC both the input and the value status are 3 and the value is forced to 0.
    Ring(1, 85.0f);
    Measure(10);
    EXPECT_EQ(InputStatus(), 3) << "temperature above 80 degC";
    EXPECT_EQ(Status(), 3);
    EXPECT_EQ(Value(), 0.0f);
}

TEST_F(CalOxygen, ReferencesFollowTheStartFlagAndTheProcessReading) {
    // The start call copies context 5 into 6; later calls copy the edited 6 back into 5.
    CalF(5, 7.0f);
    CalF(6, 3.0f);
    Measure(10, 1);
    EXPECT_FLOAT_EQ(CalF(6), 7.0f) << "the start call takes the shown reference";
    CalF(6, 4.0f);
    Measure(10, 0);
    EXPECT_FLOAT_EQ(CalF(5), 4.0f) << "later calls show the edited one";

    // In process mode reference 6 follows the reading (100 here) and drops to 0 while the
    // temperature makes the input invalid.
    CalByte(CAL_ITEM_POINTS_MODE, CAL_MODE_PROCESS);
    Measure(10, 0);
    EXPECT_NEAR(CalF(6), 100.0f, 0.005f) << "a process reference follows the reading";
    Ring(1, 85.0f);
    Measure(10, 0);
    EXPECT_EQ(CalF(6), 0.0f) << "and is 0 while the reading is not valid";
}

TEST_F(CalOxygen, StabilityTakesTheNewestSampleBeforeThePassCount) {
    // The relative limit is |newest| / 256 = 1 for a newest sample of 256; were any other slot
    // taken as the newest (255.003), the limit would drop below the spread of 0.997.
    struct Case {
        float others;
        bool stable;
    };
    for (const Case c : {Case{255.003f, true}, Case{254.99f, false}}) {
        SCOPED_TRACE(c.others);
        CalByte(CAL_ITEM_STABILITY_WINDOW, 60);
        CalWord(CAL_ITEM_PASS_COUNT, 75);  // the newest sample lies at 74 % 60 = 14
        // Every slot gets the other value first, so only slot 14 can hold the newest sample.
        for (float& sample : CalStabilityRing) {
            sample = c.others;
        }
        CalStabilityRing[14] = 256.0f;
        CalMea_Sensor_O2 strategy{0};
        EXPECT_EQ(strategy.IsStable(0), c.stable);
    }
    // With window 0 the ring has no samples to judge, so the state is never stable.
    CalByte(CAL_ITEM_STABILITY_WINDOW, 0);
    CalMea_Sensor_O2 strategy{0};
    EXPECT_FALSE(strategy.IsStable(0)) << "no window is never stable";
}

TEST_F(CalOxygen, TheReaderWritesItsSampleAtThePassCountOfTheWindow) {
    // Window 0 with pass count 61: the reader sets the window to 60 first, so the sample goes to
    // 61 % 60 = 1. Without that order the slot would be taken modulo zero.
    CalByte(CAL_ITEM_STABILITY_WINDOW, 0);
    CalWord(CAL_ITEM_PASS_COUNT, 61);
    CalStabilityRing[1] = 0.0f;
    Measure(10, 0);
    EXPECT_FLOAT_EQ(CalStabilityRing[1], 1000.0f) << "the window is set before the sample";
}

class CalOxygenCalculation : public CalOxygen {
  protected:
    void SetUp() override {
        CalOxygen::SetUp();
        // Raw 1000 and 25 degC as the measured point; context 15 holds 1.
        CalF(9, 1000.0f);
        CalF(10, 25.0f);
        CalF(15, 1.0f);
    }
};

TEST_F(CalOxygenCalculation, SlopeAndZeroByUnitWithTheirRejections) {
    // -77 marks slope (0) and zero (2) as unwritten, so each case can tell whether the calculation
    // stored them.
    constexpr float kUntouched = -77.0f;
    struct Case {
        const char* name;
        std::uint8_t kind;
        std::uint8_t unit;
        float reference;
        bool result;
        float slope;  // kUntouched: C:float:0 not written
        float zero;
    };
    // Byte 14 picks slope (0) or zero (1). Units 11 and 12 succeed without writing either. A zero
    // or below-1e-9 slope reference fails, as does a negative reference. Every case copies the
    // reference into 5 and the pressure 1013 into 12.
    const Case kCases[] = {
        {"slope % air", 0, 10, 100.0f, true, 1.0f, 0.0f},
        {"zero % air at 0", 1, 10, 0.0f, true, 1.0f, 1.0f},
        {"zero % air at 100", 1, 10, 100.0f, true, 1.0f, 0.0f},
        {"slope % air at 0 is not finite", 0, 10, 0.0f, false, kUntouched, kUntouched},
        {"slope ppm below 1e-9", 0, 5, 1e-10f, false, kUntouched, kUntouched},
        {"zero in % O2 in gas", 1, 11, 50.0f, true, kUntouched, kUntouched},
        {"slope in ppm O2 in gas", 0, 12, 50.0f, true, kUntouched, kUntouched},
        {"negative reference", 1, 10, -1.0f, false, kUntouched, kUntouched},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        CalF(0, kUntouched);
        CalF(2, kUntouched);
        CalB(14, c.kind);
        CalByte(CAL_ITEM_UNIT, c.unit);
        CalF(6, c.reference);
        DoCal_Sensor_O2 strategy;
        EXPECT_EQ(strategy.CalculateOnePoint(0), c.result);
        EXPECT_NEAR(CalF(0), c.slope, 1e-4f);
        EXPECT_NEAR(CalF(2), c.zero, 1e-3f);
        EXPECT_FLOAT_EQ(CalF(5), c.reference);
        EXPECT_FLOAT_EQ(CalF(12), 1013.0f);
    }
    // After a % air slope, context 11 holds the pressure-unit reading 205.588 and bytes 20/21 are
    // 1/0. A process calculation then sets both bytes to 2 and float 18 to 100000.
    CalB(14, 0);
    CalByte(CAL_ITEM_UNIT, 10);
    CalF(6, 100.0f);
    DoCal_Sensor_O2 strategy;
    ASSERT_TRUE(strategy.CalculateOnePoint(0));
    EXPECT_NEAR(CalF(11), 205.588f, 0.005f);
    EXPECT_EQ(CalB(20), 1);
    EXPECT_EQ(CalB(21), 0) << "saturated air";
    ASSERT_TRUE(strategy.CalculateProcess(0));
    EXPECT_EQ(CalB(20), 2);
    EXPECT_EQ(CalB(21), 2);
    EXPECT_FLOAT_EQ(CalF(18), 100000.0f);
}

TEST_F(CalOxygenCalculation, CheckResultLimitsBySensorType) {
    struct Case {
        std::uint8_t type;
        float slope;
        float zero;
        bool ok;
    };
    // Type 1 accepts slopes from 0.1 but not 0.05 or 16214.3, and rejects zero 8.2. Type 15
    // accepts 0.05 but not 11 or 0. A NaN slope always fails.
    const Case kCases[] = {
        {1, 0.05f, 0.0f, false}, {1, 0.1f, 0.0f, true},        {1, 16214.3f, 0.0f, false},
        {1, 1.0f, 8.2f, false},  {15, 0.05f, 0.0f, true},      {15, 11.0f, 0.0f, false},
        {15, 0.0f, 0.0f, false}, {1, std::nanf(""), 0, false},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(testing::Message() << "type " << int{c.type} << " slope " << c.slope);
        Channel(0, c.type, 1, CHANNEL_STATE_RUNNING);
        CalF(0, c.slope);
        CalF(2, c.zero);
        DoCal_Sensor_O2 strategy;
        EXPECT_EQ(strategy.CheckResult(0), c.ok);
    }
}

// ---- Ozone ------------------------------------------------------------------------------------

class CalOzone : public CalStrategies {
  protected:
    void SetUp() override {
        CalStrategies::SetUp();
        Channel(0, 13, 0, CHANNEL_STATE_RUNNING);  // analog
        // Raw -1000 with slope -1 reads 1: the reading is raw / slope / 1000 = −1000 / −1 / 1000.
        Ring(0, -1000.0f);
        Ring(1, 25.0f);
        SetInfo(39, -1.0f);
        SetInfo(38, 0.0f);
        CalByte(CAL_ITEM_UNIT, 5);
    }
    static void Measure() {
        CalMea_Sensor_O3 strategy{1};
        ASSERT_TRUE(strategy.MeasureFirstPoint(0));
    }
};

TEST_F(CalOzone, ReadingWithTheStoredSlopeAndItsLimits) {
    Measure();
    EXPECT_NEAR(Value(), 1.0f, 1e-4f);
    EXPECT_EQ(Status(), 0);
    EXPECT_EQ(Item<std::uint8_t>(CAL_ITEM_STABILITY_WINDOW), 60);
    EXPECT_FLOAT_EQ(CalStabilityRing[0], -1000.0f);

    // A zero or positive slope is replaced by -1e-6, so −1000 / −1e-6 / 1000 = 1e6, flagged above
    // range.
    for (const float slope : {0.0f, 2.0f}) {
        SetInfo(39, slope);
        Measure();
        EXPECT_NEAR(Value(), 1e6f, 100.0f) << "read with the slope -1e-6";
        EXPECT_EQ(Status(), 1) << "above 5 ppm";
    }
    SetInfo(39, -1.0f);
    // Raw +1000 gives a negative reading, which is clamped to 0 with status 0.
    Ring(0, 1000.0f);
    Measure();
    EXPECT_EQ(Value(), 0.0f);
    EXPECT_EQ(Status(), 0) << "no ozone is not below range";

    // 51 degC is outside the input range, so the input status becomes 3.
    Ring(1, 51.0f);
    Measure();
    EXPECT_EQ(InputStatus(), 3);
}

TEST_F(CalOzone, ProcessSlopeAndOnePointZero) {
    // The process slope inverts the reading: raw -1000 for reference 1 gives -1. Context 11 holds
    // 1000 and 12 holds 350.
    CalF(9, -1000.0f);
    CalF(10, 25.0f);
    CalB(14, 0);
    CalF(6, 1.0f);
    DoCal_Sensor_O3 strategy;
    ASSERT_TRUE(strategy.CalculateProcess(0));
    EXPECT_NEAR(CalF(0), -1.0f, 1e-4f);
    EXPECT_FLOAT_EQ(CalF(11), 1000.0f);
    EXPECT_EQ(CalB(19), 3);
    EXPECT_EQ(CalB(20), 1);
    EXPECT_FLOAT_EQ(CalF(12), 350.0f);
    EXPECT_TRUE(strategy.CheckResult(0));

    // One point forces byte 14 to 1 and stores the raw -0.5 as the zero, leaving the stored slope
    // -1 in place.
    CalF(9, -0.5f);
    CalB(14, 0);
    ASSERT_TRUE(strategy.CalculateOnePoint(0));
    EXPECT_NEAR(CalF(2), -0.5f, 1e-6f);
    EXPECT_EQ(CalB(14), 1) << "a single point is a zero calibration";
    EXPECT_EQ(CalB(19), 2);
    EXPECT_FLOAT_EQ(CalF(0), -1.0f) << "the stored slope";

    // Slope -1e-5 with zero 8.19 passes the bounds; slope -1e-6 is rejected.
    CalF(0, -1e-5f);
    CalF(2, 8.19f);
    EXPECT_TRUE(strategy.CheckResult(0)) << "the bounds pass";
    CalF(0, -1e-6f);
    EXPECT_FALSE(strategy.CheckResult(0));
}

// ---- Conductivity -----------------------------------------------------------------------------

class CalConductivity : public CalStrategies {
  protected:
    void SetUp() override {
        CalStrategies::SetUp();
        Channel(0, 7, 1, CHANNEL_STATE_RUNNING);
        CalByte(CAL_ITEM_UNIT, 28);
        CalB(17, 0);  // no compensation
        SetInfo(38, 0.0f);
    }
};

TEST_F(CalConductivity, OneAndTwoPointCellFactor) {
    // One point: measured 1e5 over reference 1e6 gives cell factor 0.1; context 27 is 1.
    CalF(8, 1e6f);
    CalF(16, 1e5f);
    DoCal_Sensor_COND strategy;
    ASSERT_TRUE(strategy.CalculateOnePoint(0));
    EXPECT_FLOAT_EQ(CalF(0), 0.1f);
    EXPECT_FLOAT_EQ(CalF(27), 1.0f);
    EXPECT_TRUE(strategy.CheckResult(0));

    // The second point, 2e5 over 2e6, gives the same 0.1, so the zero is 0 and context 28 is 0.5.
    CalF(9, 2e6f);
    CalF(17, 2e5f);
    ASSERT_TRUE(strategy.CalculateTwoPoint(0));
    EXPECT_FLOAT_EQ(CalF(0), 0.1f);
    EXPECT_NEAR(CalF(2), 0.0f, 1e-3f);
    EXPECT_FLOAT_EQ(CalF(28), 0.5f);

    CalF(9, 1e6f);
    // Equal references leave no difference to divide by, so the two-point calculation fails.
    EXPECT_FALSE(strategy.CalculateTwoPoint(0)) << "equal references";

    // Unit 27 with reference 0 has no inverse, so the one-point calculation fails.
    CalByte(CAL_ITEM_UNIT, 27);
    CalF(8, 0.0f);
    EXPECT_FALSE(strategy.CalculateOnePoint(0)) << "a resistivity of 0 gives no factor";
}

TEST_F(CalConductivity, ReadingAndThePointsOwnReference) {
    Ring(0, 5e5f);
    Ring(1, 25.0f);
    Ring(2, 123.0f);
    CalF(8, 9.0f);
    CalF(6, 1.0f);
    CalMea_Sensor_COND start{1};
    ASSERT_TRUE(start.MeasureFirstPoint(0));
    EXPECT_FLOAT_EQ(Value(), 5e5f);
    EXPECT_EQ(Status(), 0);
    // Context 25 is 1e6 / 5e5 = 2. Ring 2's 123 goes to context 16 for the first point and 17 for
    // the second.
    EXPECT_FLOAT_EQ(CalF(25), 2.0f) << "1e6 / resistivity";
    EXPECT_FLOAT_EQ(CalF(16), 123.0f);
    // The start call copies reference 8 into 6 and 5; the later second-point call copies the
    // edited 6 into 9 and 5.
    EXPECT_FLOAT_EQ(CalF(6), 9.0f);
    EXPECT_FLOAT_EQ(CalF(5), 9.0f);

    CalF(6, 4.0f);
    CalMea_Sensor_COND later{0};
    ASSERT_TRUE(later.MeasureSecondPoint(0));
    EXPECT_FLOAT_EQ(CalF(9), 4.0f);
    EXPECT_FLOAT_EQ(CalF(5), 4.0f);
    EXPECT_FLOAT_EQ(CalF(17), 123.0f);

    CalByte(CAL_ITEM_UNIT, 27);
    // Under unit 27, sensor status 36 gives value 0 with status 0. Once cleared, the value reads 1
    // / 5e5 = 2e-6.
    SetSensorStatus(36, 1);
    ASSERT_TRUE(later.MeasureFirstPoint(0));
    EXPECT_EQ(Value(), 0.0f);
    EXPECT_EQ(Status(), 0) << "an over-range primary reading";
    SetSensorStatus(36, 0);
    ASSERT_TRUE(later.MeasureFirstPoint(0));
    EXPECT_FLOAT_EQ(Value(), 2e-6f);

    // Sensor status 24 is a sensor error: input and value status both become 3.
    SetSensorStatus(24, 1);
    ASSERT_TRUE(later.MeasureFirstPoint(0));
    EXPECT_EQ(InputStatus(), 3) << "sensor error";
    EXPECT_EQ(Status(), 3);
}

// ---- Temperature elements ---------------------------------------------------------------------

TEST_F(CalConductivity, TemperatureElementGainOrOffset) {
    // Raw 1100 at 25 degC: gain mode gives 1097.334 / 1100 = 0.997576, offset mode gives 1097.334
    // − 1100 = −2.666, and raw 0 fails.
    CalByte(CAL_ITEM_UNIT, CAL_UNIT_DEGC);
    CalF(8, 25.0f);
    CalF(22, 1100.0f);
    DoCal_Sensor_COND strategy;
    CalB(14, 0);
    ASSERT_TRUE(strategy.CalculateOnePoint(0));
    EXPECT_NEAR(CalF(0), 0.997576f, 1e-6f);
    EXPECT_EQ(CalF(2), 0.0f);
    CalB(14, 1);
    ASSERT_TRUE(strategy.CalculateOnePoint(0));
    EXPECT_NEAR(CalF(2), -2.666f, 5e-4f);
    EXPECT_EQ(CalF(0), 1.0f);
    CalF(22, 0.0f);
    EXPECT_FALSE(strategy.CalculateOnePoint(0));
}

class CalAnalogTemperature : public CalStrategies {
  protected:
    void SetUp() override {
        CalStrategies::SetUp();
        Channel(0, 5, 0, CHANNEL_STATE_RUNNING);
        CalByte(CAL_ITEM_UNIT, CAL_UNIT_DEGC);
    }
};

TEST_F(CalAnalogTemperature, OnePointByElementKind) {
    struct Case {
        const char* name;
        std::uint8_t kind;
        std::uint8_t offset;  // C:byte:14
        std::uint8_t unit;
        float gain;
        float shift;
    };
    // Kind 1 scales its case by 10: the offset is 1097.334 − 11000 and the gain is 109.7334 /
    // 1100. Kind 3 adds reference minus reading to info 2 (0.5). The degF inputs 77/75.2 are 25/24
    // degC, so they give the same shift.
    const Case kCases[] = {
        {"offset", 0, 1, CAL_UNIT_DEGC, 1.0f, -2.666f},
        {"gain", 0, 0, CAL_UNIT_DEGC, 0.997576f, 0.0f},
        {"100-ohm offset at 1000 ohm", 1, 1, CAL_UNIT_DEGC, 1.0f, 1097.334f - 1100.0f * 10.0f},
        {"100-ohm gain", 1, 0, CAL_UNIT_DEGC, 109.7334f / 1100.0f, 0.0f},
        {"temperature offset", 3, 0, CAL_UNIT_DEGC, 1.0f, 0.5f + 25.0f - 24.0f},
        {"temperature offset in degF", 3, 0, CAL_UNIT_DEGF, 1.0f, 0.5f + 25.0f - 24.0f},
    };
    SetInfo(2, 0.5f);
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        CalByte(CAL_ITEM_UNIT, c.unit);
        CalB(23, c.kind);
        CalB(14, c.offset);
        const bool f = c.unit == CAL_UNIT_DEGF;
        CalF(7, f ? 77.0f : 25.0f);
        CalF(10, f ? 75.2f : 24.0f);
        CalF(13, 1100.0f);
        DoCal_AnalogSensor_Temp strategy;
        ASSERT_TRUE(strategy.CalculateOnePoint(0));
        EXPECT_NEAR(CalF(20), c.gain, 1e-6f);
        EXPECT_NEAR(CalF(21), c.shift, 2e-3f);
        // Context 18 holds the reference in degC in every case.
        EXPECT_NEAR(CalF(18), 25.0f, 1e-4f);
    }
    DoCal_AnalogSensor_Temp strategy;
    // A NaN reference fails before the gain in 20 is written.
    CalF(20, 5.0f);
    CalF(7, std::nanf(""));
    EXPECT_FALSE(strategy.CalculateOnePoint(0)) << "a reference that is not a number";
    EXPECT_EQ(CalF(20), 5.0f) << "no gain written";
    CalF(7, 25.0f);
    // Byte 21 = 3 marks the raw reading invalid.
    CalB(21, 3);
    EXPECT_FALSE(strategy.CalculateOnePoint(0)) << "an invalid raw reading";
}

TEST_F(CalAnalogTemperature, TwoPointsAndTheSmallestRawDifference) {
    // Points 0/100 degC at raw 1000/1385 give a gain near 1 and an offset near 0.
    CalF(7, 0.0f);
    CalF(8, 100.0f);
    CalF(13, 1000.0f);
    CalF(14, 1385.0f);
    DoCal_AnalogSensor_Temp strategy;
    ASSERT_TRUE(strategy.CalculateTwoPoint(0));
    EXPECT_NEAR(CalF(20), 1.0f, 0.01f);
    EXPECT_NEAR(CalF(21), 0.0f, 0.01f);

    CalB(23, 1);
    struct Case {
        float raw1;
        float raw2;
        bool ok;
    };
    // Kind 1 needs a raw difference of at least 0.1 in single precision: 109.8 − 109.7 is 0.100006
    // and passes, 100.1 − 100.0 is 0.099998 and fails.
    const Case kCases[] = {
        {109.7f, 109.75f, false},
        {109.7f, 109.8f, true},   // 0.100006 in single precision
        {100.0f, 100.1f, false},  // 0.099998
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(testing::Message() << c.raw1 << " " << c.raw2);
        CalF(13, c.raw1);
        CalF(14, c.raw2);
        EXPECT_EQ(strategy.CalculateTwoPoint(0), c.ok);
    }
    CalF(14, 120.0f);
    // Byte 22 = 2 marks the second raw reading invalid.
    CalB(22, 2);
    EXPECT_FALSE(strategy.CalculateTwoPoint(0)) << "an invalid second raw reading";
}

TEST_F(CalAnalogTemperature, ReaderFeedsTheSharedRingsAndCopiesThePoint) {
    // Shared rings C 0 and 1 are reset so only the reader's samples fill them.
    APP_FILTER_ResetRing(APP_FILTER_GetRingC(0));
    APP_FILTER_ResetRing(APP_FILTER_GetRingC(1));
    // Raw 1100 in sensor value 1 and 25 degC in value 10. Under degF the point reads 77, copied to
    // context 10, while reference 7 (80) is copied to 6.
    SetSensorValue(1, 1100.0f);
    SetSensorStatus(1, 0);
    SetSensorValue(10, 25.0f);
    SetSensorStatus(18, 0);
    CalByte(CAL_ITEM_UNIT, CAL_UNIT_DEGF);
    CalF(7, 80.0f);
    CalMea_AnalogSensor_Temp strategy{1};
    ASSERT_TRUE(strategy.MeasureFirstPoint(0));
    EXPECT_EQ(InputStatus(), 0);
    EXPECT_FLOAT_EQ(Value(), 77.0f);
    EXPECT_FLOAT_EQ(CalF(13), 1100.0f);
    EXPECT_FLOAT_EQ(CalF(16), 25.0f);
    EXPECT_FLOAT_EQ(CalF(10), 77.0f);
    EXPECT_FLOAT_EQ(CalF(6), 80.0f);

    // Status 3 on sensor value 1 sets the input status and bytes 22 and 19 to 3.
    SetSensorStatus(1, 3);
    CalMea_AnalogSensor_Temp second{1};
    ASSERT_TRUE(second.MeasureSecondPoint(0));
    EXPECT_EQ(InputStatus(), 3);
    EXPECT_EQ(CalB(22), 3);
    EXPECT_EQ(CalB(19), 3);
}

// ---- Command sensors --------------------------------------------------------------------------

class CalCommandSensors : public CalStrategies {
  protected:
    void Sensor(std::uint8_t type) {
        Channel(0, type, 1, CHANNEL_STATE_RUNNING);
        // The command protocol kind makes DOCAL queue a job instead of calculating locally.
        sensor_->protocol_kind = LINK_KIND_COMMAND_SENSOR;
    }
};

TEST_F(CalCommandSensors, TheSensorCalculatesThroughJob56) {
    // Type 12 one-point DOCAL sets byte 20 to 2 and 11 to 3, queues job 56 and raises nothing.
    Sensor(12);
    CalByte(CAL_ITEM_POINTS_MODE, CAL_MODE_ONE_POINT);
    Command(CAL_CMD_DOCAL);
    EXPECT_EQ(CalB(20), 2);
    EXPECT_EQ(CalB(11), 3);
    EXPECT_EQ(WaitingJobs(), std::vector<std::uint16_t>{56});
    EXPECT_TRUE(Events().empty()) << "the job's completion reports";

    // The check reads the flags as the sensor answered them; the context's copy of the byte is
    // 2 at once (the save reads it as the temperature group).
    struct Answer {
        const char* what;
        bool answered;
        std::uint8_t flags;
        std::uint32_t event;
    };
    // Only flags under mask 0x1E fail the check, so 0x21 passes while 0x02 and 0x10 fail. No
    // answer since the request also fails.
    constexpr Answer kAnswers[] = {
        {"no fault", true, 0x00, EVT_CAL_COMPUTED},
        {"bits outside 0x1E", true, 0x21, EVT_CAL_COMPUTED},
        {"bit 0x02 (the 2 the context keeps)", true, 0x02, EVT_CAL_NOT_PERFORMED},
        {"bit 0x10", true, 0x10, EVT_CAL_NOT_PERFORMED},
        {"no answer since the request", false, 0x00, EVT_CAL_NOT_PERFORMED},
    };
    for (const Answer& a : kAnswers) {
        SCOPED_TRACE(a.what);
        Command(CAL_CMD_DOCAL);
        // Discards the events of the fresh request so only the completion's event is compared.
        static_cast<void>(Events());
        if (a.answered) {
            AnswerOpticalCalibration(a.flags);
            EXPECT_EQ(CalB(23), 2);
        }
        Command(CAL_CMD_DOCAL, 0, CAL_STATUS_DONE);
        EXPECT_EQ(Events(), (std::vector<Event>{{a.event, 0}}));
    }

    // Clears the job left by the type-12 requests.
    APP_LINK_Initialize();
    Sensor(17);
    // Type 17 has no two-point sensor calculation: not performed and no job queued.
    CalByte(CAL_ITEM_POINTS_MODE, CAL_MODE_TWO_POINT);
    Command(CAL_CMD_DOCAL);
    EXPECT_EQ(Events(), (std::vector<Event>{{EVT_CAL_NOT_PERFORMED, 0}}));
    EXPECT_TRUE(WaitingJobs().empty());

    // Type 21 process with unit 76 and reference 12 sets bytes 18/19/11 to 0x12/1/2, copies the
    // reference into 5 and queues job 56.
    Sensor(21);
    CalByte(CAL_ITEM_POINTS_MODE, CAL_MODE_PROCESS);
    CalByte(CAL_ITEM_UNIT, 76);
    CalF(6, 12.0f);
    Command(CAL_CMD_DOCAL);
    EXPECT_EQ(CalB(18), 0x12);
    EXPECT_EQ(CalB(19), 1);
    EXPECT_EQ(CalB(11), 2);
    EXPECT_FLOAT_EQ(CalF(5), 12.0f);
    EXPECT_EQ(WaitingJobs(), std::vector<std::uint16_t>{56});
}

TEST_F(CalCommandSensors, OpticalOxygenPointsPrepareTheSensorsItems) {
    Sensor(12);
    // Ring 3 at 1000 reads 750.06168 = 1000 × 0.75006168 under unit 79; the process reference
    // follows it.
    Ring(3, 1000.0f);
    SetSensorStatus(31, 0);
    SetSensorValue(50, 11.0f);
    SetSensorValue(53, 70000.0f);
    CalByte(CAL_ITEM_UNIT, 79);
    CalByte(CAL_ITEM_POINTS_MODE, CAL_MODE_PROCESS);
    CalB(17, 1);
    SetConfigByte(27, 1);  // the sensor's pressure
    // A NaN humidity is stored as byte 24 = 0.
    CalF(25, std::nanf(""));
    CalMea_Sensor_O2OPT strategy{1};
    ASSERT_TRUE(strategy.MeasureFirstPoint(0));
    EXPECT_NEAR(Value(), 750.06168f, 1e-3f);
    EXPECT_EQ(CalB(22), 6);
    EXPECT_NEAR(CalF(6), 750.06168f, 1e-3f) << "the process reference follows the reading";
    EXPECT_EQ(Item<std::uint16_t>(cal::CalW(5)), 65535) << "clamped, not wrapped";
    EXPECT_EQ(CalB(24), 0) << "a humidity that is not a number";
    EXPECT_FLOAT_EQ(CalF(12), 11.0f);

    CalWord(cal::CalW(5), 1234);
    SetConfigByte(27, 2);  // a source that names no pressure
    ASSERT_TRUE(strategy.MeasureFirstPoint(0));
    EXPECT_EQ(Item<std::uint16_t>(cal::CalW(5)), 1234);

    // Both values are rounded: 1013.4 becomes 1013, and 0.456 × 100 = 45.6 becomes 46.
    CalF(24, 1013.4f);
    CalF(25, 0.456f);
    // Bit 0x1000 in sensor word 7 sets the input status to 3.
    SetSensorWord(7, 0x1000);
    ASSERT_TRUE(strategy.MeasureSecondPoint(0));
    EXPECT_EQ(Item<std::uint16_t>(cal::CalW(5)), 1013);
    EXPECT_EQ(CalB(24), 46);
    EXPECT_FLOAT_EQ(CalF(11), 11.0f);
    EXPECT_EQ(InputStatus(), 3) << "the sensor flags its inputs";
}

TEST_F(CalCommandSensors, Co2AndTdlReadingsAndTheirStamps) {
    Sensor(17);
    CalByte(CAL_ITEM_UNIT, 74);
    SetSensorStatus(21, 0);
    struct Case {
        float a0;
        std::uint8_t status;
    };
    // The value is a0 × 0.1. Status is 0 below 100, 1 from 100 and 2 when negative, and byte 20 is
    // 5 each time.
    for (const Case c : {Case{99.9f, 0}, Case{100.0f, 1}, Case{-1.0f, 2}}) {
        Ring(0, c.a0);
        CalMea_Sensor_CO2HI strategy{1};
        ASSERT_TRUE(strategy.MeasureFirstPoint(0));
        EXPECT_FLOAT_EQ(Value(), c.a0 * 0.1f);
        EXPECT_EQ(Status(), c.status) << c.a0;
        EXPECT_EQ(CalB(20), 5);
    }
    // Texts 3 and 4 must equal the app clock's own date and time formatting of now.
    char date[APP_CLOCK_TEXT_SIZE] = {};
    char time[APP_CLOCK_TEXT_SIZE] = {};
    APP_CLOCK_FormatNow(APP_CLOCK_FORMAT_YY_MM_DD, date, sizeof date);
    APP_CLOCK_FormatNow(APP_CLOCK_FORMAT_HHMM, time, sizeof time);
    EXPECT_EQ(Text(3), date);
    EXPECT_EQ(Text(4), time);

    Sensor(21);
    CalByte(CAL_ITEM_UNIT, 77);
    // Ring 2 reads 50: reference 50 gives deviation 0, 600 gives 1100 with status 1, and 25 gives
    // -100 with status 0. Byte 19 stays 2.
    Ring(2, 50.0f);
    SetSensorStatus(25, 0);
    struct TdlCase {
        float reference;
        float deviation;
        std::uint8_t status;
    };
    for (const TdlCase c :
         {TdlCase{50.0f, 0.0f, 0}, TdlCase{600.0f, 1100.0f, 1}, TdlCase{25.0f, -100.0f, 0}}) {
        SCOPED_TRACE(c.reference);
        CalF(5, c.reference);
        CalMea_Sensor_TDL strategy{1};
        ASSERT_TRUE(strategy.MeasureFirstPoint(0));
        EXPECT_NEAR(CalF(10), c.deviation, 1e-3f);
        EXPECT_EQ(CalB(20), c.status);
        EXPECT_EQ(CalB(19), 2);
    }
    // With status 2 on sensor status 25, byte 20 takes that status and the deviation is reset to 0
    // from the preset 9.
    SetSensorStatus(25, 2);
    CalF(10, 9.0f);
    CalMea_Sensor_TDL strategy{1};
    ASSERT_TRUE(strategy.MeasureFirstPoint(0));
    EXPECT_EQ(CalB(20), 2) << "the value's status";
    EXPECT_EQ(CalF(10), 0.0f) << "a deviation not computed is 0";

    // An invalid clock (a year the instrument does not know) stamps the default.
    VT_RTC_SetWallClock_i([]() -> std::int64_t { return 5'700'000'000'000; });  // year 2150
    ASSERT_TRUE(strategy.MeasureFirstPoint(0));
    // Texts 5 and 6 hold the default date and time.
    EXPECT_EQ(Text(5), "09/01/01");
    EXPECT_EQ(Text(6), "00:00");
}

// ---- Wiring -----------------------------------------------------------------------------------

TEST_F(CalStrategies, EveryFamilyHasItsMeasuringAndCalculationStrategies) {
    // Selector 0xFF must also return a row with both strategies set.
    for (const std::uint8_t selector : {1, 2, 3, 5, 6, 7, 8, 12, 13, 15, 17, 21, 0xFF}) {
        SCOPED_TRACE(int{selector});
        const CalStrategyRow& row = CAL_FindStrategies(selector);
        EXPECT_NE(row.measure, nullptr);
        EXPECT_NE(row.calculate, nullptr);
    }
}

TEST_F(CalStrategies, AnOzonePointJudgesStabilityThroughTheStateOnItsOwnSamples) {
    Channel(0, 13, 0, CHANNEL_STATE_RUNNING);
    Ring(0, -1000.0f);
    Ring(1, 25.0f);
    SetInfo(39, -1.0f);
    CalByte(CAL_ITEM_UNIT, 5);
    // With stability on, the start takes the first sample and 59 passes bring the pass count to
    // 60. That equals the window, so sixty equal samples report ready.
    CalByte(CAL_ITEM_STABILITY, 1);
    Command(CAL_CMD_START);
    EXPECT_EQ(Events(), (std::vector<Event>{{EVT_CAL_STARTED, 0}}));
    for (int pass = 0; pass < 59; ++pass) {
        Pass();
    }
    EXPECT_EQ(PassCount(), 60);
    EXPECT_EQ(Ready(), 1) << "sixty equal samples are stable";
}

}  // namespace
