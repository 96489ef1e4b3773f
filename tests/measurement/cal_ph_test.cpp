// The pH family's calibration strategies: the readings and the buffer step of the measuring
// strategy, its stability decision inside the measuring state, the calculations with their
// rejections, the result check and the sensor's history record.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "app_clock.h"
#include "app_filter.h"
#include "app_main.h"
#include "cal_ph.h"
#include "cal_readers.h"
#include "cal_test_support.h"
#include "sensor_job.h"
#include "ui_codes.h"
#include "vt_rtc.h"

namespace {

using cal::CalB;
using cal::CalF;
using cal_test::Event;

// Short aliases for the calibration items the tests read most. The two CalB entries are the
// buffer-not-recognised flag and the buffer-set selector.
constexpr DataItemId kValue = CAL_ITEM_VALUE;
constexpr DataItemId kValueStatus = CAL_ITEM_VALUE_STATUS;
constexpr DataItemId kReference = CAL_ITEM_REFERENCE;
constexpr DataItemId kReferenceEdit = CAL_ITEM_REFERENCE_EDIT;
constexpr DataItemId kNotRecognised = CalB(21);
constexpr DataItemId kBufferSet = CalB(20);

class CalPh : public cal_test::CalFixture {
  protected:
    // Every pH test starts on a running type 0 channel with empty input rings and isothermal point
    // 7.0. The sensor holds slope -59.16 mV/pH (57), offset 0 (55) and slope percentage 100 (58),
    // and the window is 0.
    void SetUp() override {
        CalFixture::SetUp();
        Channel(0, 0, 1, CHANNEL_STATE_RUNNING);
        // Rings 0 to 2 of channel 0 carry the readings used below: 0 the pH millivolts, 1 the
        // temperature, 2 the redox millivolts.
        for (std::uint8_t ring = 0; ring < 3; ++ring) {
            APP_FILTER_ResetRing(APP_FILTER_GetRingA(0, ring));
        }
        SetConfig(0, 7.0f);  // isothermal pH
        Sensor(57, -59.16f);
        Sensor(55, 0.0f);
        Sensor(58, 100.0f);
        CalByte(CAL_ITEM_STABILITY_WINDOW, 0);
    }

    // Ring k of channel 0 holds exactly one sample, so its average is that value.
    static void Input(std::uint8_t ring, float value) {
        FilterRing* r = APP_FILTER_GetRingA(0, ring);
        APP_FILTER_ResetRing(r);
        const FilterSample sample{0.0f, value, 1};
        APP_FILTER_AddSample(r, &sample);
    }
    static void Sensor(std::uint8_t n, float value) { SetItem(mea::SensorF(0) | n, value); }
    static void SensorByte(std::uint8_t n, std::uint8_t value) {
        SetItem(mea::SensorB(0) | n, value);
    }
    static void Cal(DataItemId id, float value) { SetItem(id, value); }
    static float F(DataItemId id) { return Item<float>(id); }
    static std::uint8_t B(DataItemId id) { return Item<std::uint8_t>(id); }

    // Unit pH, points mode, buffer set.
    static void PhCalibration(std::uint8_t mode, std::uint8_t set) {
        CalByte(CAL_ITEM_UNIT, CAL_UNIT_PH);
        CalByte(CAL_ITEM_POINTS_MODE, mode);
        CalByte(kBufferSet, set);
    }
    // The argument is the start flag handed to the strategy's constructor. The tests pass 1 for a
    // point's first call and 0 for later passes.
    static bool First(std::uint32_t start) {
        CalMea_Sensor_PH strategy{start};
        return strategy.MeasureFirstPoint(0);
    }
};

// ---- Readings ---------------------------------------------------------------------------------

TEST_F(CalPh, PhReadingPublishesValueMillivoltsTemperatureAndWindow) {
    // pH = 7 + (-177.48 - 0) / -59.16 = 7 + 3 = 10.000, from isothermal point 7, offset 0 and
    // slope -59.16. The window is set to 20, and the millivolts go into the stability ring at
    // index 0.
    PhCalibration(CAL_MODE_TWO_POINT, 11);  // a set above 10: no buffer step
    Input(0, -177.48f);
    Input(1, 25.0f);
    ASSERT_TRUE(First(1));
    EXPECT_NEAR(F(kValue), 10.000f, 1e-4f);
    EXPECT_EQ(B(kValueStatus), 0);
    EXPECT_EQ(B(CAL_ITEM_INPUT_STATUS), 0);
    EXPECT_FLOAT_EQ(F(CalF(18)), -177.48f);
    EXPECT_FLOAT_EQ(F(CalF(21)), 25.0f);
    EXPECT_EQ(B(CAL_ITEM_STABILITY_WINDOW), 20);
    EXPECT_FLOAT_EQ(CalStabilityRing[0], -177.48f) << "sample at pass count 0";
    // The reading goes into point 1.
    EXPECT_FLOAT_EQ(F(CalF(19)), -177.48f);
    EXPECT_FLOAT_EQ(F(CalF(22)), 25.0f);
    EXPECT_NEAR(F(CalF(14)), 10.0f, 1e-4f);
    EXPECT_EQ(B(CalB(12)), 0);
}

TEST_F(CalPh, TemperatureBoundsOfThePhReadingByType) {
    struct Case {
        std::uint8_t type;
        float temperature;
        std::uint8_t input_status;
    };
    // Type 0 accepts -30 to 130 degC, type 16 accepts 0 to 60, and type 14 is not held to 60. NaN
    // is invalid. An invalid temperature sets status 3 on both the input and the value.
    const Case kCases[] = {
        {0, 130.01f, 0}, {0, 130.02f, 3}, {0, -30.001f, 0}, {0, -30.01f, 3}, {16, 60.0f, 0},
        {16, 60.01f, 3}, {16, 0.0f, 0},   {16, -0.01f, 3},  {14, 60.01f, 0}, {0, NAN, 3},
    };
    PhCalibration(CAL_MODE_TWO_POINT, 11);
    Input(0, 0.0f);
    for (const Case& c : kCases) {
        SCOPED_TRACE(testing::Message() << "type " << int{c.type} << " T " << c.temperature);
        Channel(0, c.type, 1, CHANNEL_STATE_RUNNING);
        Input(1, c.temperature);
        CalMea_Sensor_PH strategy{0};
        ASSERT_TRUE(strategy.MeasureSecondPoint(0));
        EXPECT_EQ(B(CAL_ITEM_INPUT_STATUS), c.input_status);
        EXPECT_EQ(B(kValueStatus), c.input_status);
    }
}

// With slope 0 the value cannot be computed, so it is written as 0 with status 3 instead of
// keeping the preset 55.5.
TEST_F(CalPh, AZeroSlopeGivesAnInvalidZeroValueNotAStaleOne) {
    PhCalibration(CAL_MODE_TWO_POINT, 11);
    Sensor(57, 0.0f);
    Input(0, 100.0f);
    Input(1, 25.0f);
    Cal(kValue, 55.5f);
    ASSERT_TRUE(First(0));
    EXPECT_EQ(F(kValue), 0.0f);
    EXPECT_EQ(B(kValueStatus), 3);
}

TEST_F(CalPh, HandEnteredTemperatureOfAnAnalogChannelOutsideProcess) {
    // On this analog channel, configuration byte 0 is set to 4. The reading then takes its
    // temperature from calibration float 33 (40 degC) instead of ring 1 (25 degC).
    Channel(0, 0, 0, CHANNEL_STATE_RUNNING);
    SetConfigByte(0, 4);
    Cal(CalF(33), 40.0f);
    PhCalibration(CAL_MODE_ONE_POINT, 1);
    Input(0, 177.0f);
    Input(1, 25.0f);
    ASSERT_TRUE(First(1));
    EXPECT_FLOAT_EQ(F(CalF(21)), 40.0f);
    EXPECT_EQ(B(kNotRecognised), 0);
    EXPECT_FLOAT_EQ(F(CalF(10)), 4.03f) << "set 1, buffer 4.01 at 40 degC";

    // The same inputs in process mode take ring 1's temperature instead.
    CalByte(CAL_ITEM_POINTS_MODE, CAL_MODE_PROCESS);
    CalMea_Sensor_PH strategy{0};
    ASSERT_TRUE(strategy.MeasureProcessPoint(0));
    EXPECT_FLOAT_EQ(F(CalF(21)), 25.0f) << "a process point reads the sensor's temperature";
}

TEST_F(CalPh, RedoxReadingAppliesTheStoredOffsetExceptForSelfCorrectingSensors) {
    // Unit 2 reads redox from ring 2. The raw 200 mV goes to float 30. The value plus the stored
    // offset 5 from info float 48, 205, goes to float 7 and to the stability ring. The window is
    // 20.
    CalByte(CAL_ITEM_UNIT, 2);
    CalByte(CAL_ITEM_POINTS_MODE, CAL_MODE_ONE_POINT);
    SetItem(mea::InfoF(48), 5.0f);
    Input(2, 200.0f);
    ASSERT_TRUE(First(1));
    EXPECT_FLOAT_EQ(F(CalF(30)), 200.0f);
    EXPECT_FLOAT_EQ(F(CalF(7)), 205.0f);
    EXPECT_EQ(B(CalB(10)), 0);
    EXPECT_EQ(B(CAL_ITEM_STABILITY_WINDOW), 20);
    EXPECT_FLOAT_EQ(CalStabilityRing[0], 205.0f);

    // Kind 2/1/1 leaves the stored offset out, so float 7 reads 200.
    Kind(2, 1, 1);
    ASSERT_TRUE(First(0));
    EXPECT_FLOAT_EQ(F(CalF(7)), 200.0f);

    // Readings of 1600 and -1600 mV set byte 10 to 1 and 2 respectively.
    Input(2, 1600.0f);
    ASSERT_TRUE(First(0));
    EXPECT_EQ(B(CalB(10)), 1);
    Input(2, -1600.0f);
    ASSERT_TRUE(First(0));
    EXPECT_EQ(B(CalB(10)), 2);

    // Sensor byte 33 at 3 marks the reading invalid: the status becomes 3 and float 7 keeps its
    // preset 1.0.
    SensorByte(33, 3);
    Cal(CalF(7), 1.0f);
    ASSERT_TRUE(First(0));
    EXPECT_EQ(B(CalB(10)), 3);
    EXPECT_EQ(B(CAL_ITEM_INPUT_STATUS), 3);
    EXPECT_FLOAT_EQ(F(CalF(7)), 1.0f) << "an invalid sensor status leaves the value";

    // The process point makes the redox value the process reading.
    SensorByte(33, 0);
    Input(2, 123.0f);
    CalByte(CAL_ITEM_POINTS_MODE, CAL_MODE_PROCESS);
    CalMea_Sensor_PH strategy{0};
    ASSERT_TRUE(strategy.MeasureProcessPoint(0));
    EXPECT_FLOAT_EQ(F(CalF(8)), 123.0f);
}

TEST_F(CalPh, TemperatureReadingFreezesOnceThePointIsReady) {
    // In degF, 25 degC shows as 25 * 9 / 5 + 32 = 77, and the window becomes 60. Once the point is
    // ready the shown value stays at 77 while ring 1 reads 30. The sample is still stored, at the
    // ring index equal to the pass count, 7.
    CalByte(CAL_ITEM_UNIT, CAL_UNIT_DEGF);
    CalByte(CAL_ITEM_POINTS_MODE, CAL_MODE_ONE_POINT);
    Input(1, 25.0f);
    ASSERT_TRUE(First(1));
    EXPECT_FLOAT_EQ(F(kReferenceEdit), 77.0f);
    EXPECT_EQ(B(CAL_ITEM_STABILITY_WINDOW), 60);
    CalByte(CAL_ITEM_POINT_READY, 1);
    Input(1, 30.0f);
    CalWord(CAL_ITEM_PASS_COUNT, 7);
    ASSERT_TRUE(First(0));
    EXPECT_FLOAT_EQ(F(kReferenceEdit), 77.0f);
    EXPECT_FLOAT_EQ(CalStabilityRing[7], 30.0f) << "the sample is still taken";
    CalByte(CAL_ITEM_POINT_READY, 0);
    // Sensor byte 18 at 3 makes the temperature reading invalid, with status 3 in both places.
    SensorByte(18, 3);
    ASSERT_TRUE(First(0));
    EXPECT_EQ(B(CAL_ITEM_INPUT_STATUS), 3);
    EXPECT_EQ(B(CalB(10)), 3);
}

// ---- Buffer step ------------------------------------------------------------------------------

TEST_F(CalPh, BufferRecognitionFillsThePointsBufferItems) {
    // 177 mV at slope -59.16 gives 7 - 2.992 = 4.008, recognised as the 4.01 of set 1. It is
    // stored in float 10 and float 12, with byte 17 at 0 and the not-recognised flag clear.
    PhCalibration(CAL_MODE_TWO_POINT, 1);
    Input(0, 177.0f);
    Input(1, 25.0f);
    ASSERT_TRUE(First(1));
    EXPECT_FLOAT_EQ(F(CalF(10)), 4.01f);
    EXPECT_FLOAT_EQ(F(CalF(12)), 4.01f);
    EXPECT_EQ(B(CalB(17)), 0);
    EXPECT_EQ(B(kNotRecognised), 0);

    // At 22.5 degC, 0 mV (pH 7.00) is recognised as the 7.00 buffer. Its value 7.01 goes to float
    // 11 and the reference; the nominal 7.00 goes to float 13 and the editable reference.
    Input(0, 0.0f);
    Input(1, 22.5f);
    CalMea_Sensor_PH second{1};
    ASSERT_TRUE(second.MeasureSecondPoint(0));
    EXPECT_NEAR(F(CalF(11)), 7.01f, 1e-5f);
    EXPECT_FLOAT_EQ(F(CalF(13)), 7.00f);
    EXPECT_NEAR(F(kReference), 7.01f, 1e-5f);
    EXPECT_FLOAT_EQ(F(kReferenceEdit), 7.00f);
}

TEST_F(CalPh, AnUnrecognisedBufferFailsOnlyAfterThreeHundredSeconds) {
    PhCalibration(CAL_MODE_TWO_POINT, 1);
    Input(1, 25.0f);
    Input(0, 177.0f);
    ASSERT_TRUE(First(1));
    // 90 mV gives 7 - 1.521 = 5.479, which matches no buffer. The flag is set, the last recognised
    // 4.01 stays, and the call still succeeds up to 300 elapsed seconds. At 301 it fails.
    Input(0, 90.0f);
    for (std::uint16_t seconds : {0, 150, 300}) {
        CalElapsedSeconds = seconds;
        EXPECT_TRUE(First(0)) << seconds;
        EXPECT_EQ(B(kNotRecognised), 1);
        EXPECT_FLOAT_EQ(F(kReference), 4.01f) << "the last recognised buffer stays";
        EXPECT_FLOAT_EQ(F(CalF(10)), 4.01f);
    }
    CalElapsedSeconds = 301;
    EXPECT_FALSE(First(0));

    // Inside the measuring state the failure ends the calibration.
    CalByte(CAL_ITEM_STABILITY, 0);
    Pass();
    EXPECT_EQ(Events(), (std::vector<Event>{{EVT_CAL_NOT_PERFORMED, 0}}));
}

TEST_F(CalPh, ACo2ElectrodeTakesOnlyTheThirdAndLaterBuffersOfASet) {
    // Type 16 takes only the third and later buffer columns of set 1, so column 2 (4.01) and
    // column 1 (2.00) are refused and column 3 (7.00) is taken.
    Channel(0, 16, 1, CHANNEL_STATE_RUNNING);
    PhCalibration(CAL_MODE_TWO_POINT, 1);
    Input(1, 25.0f);
    Input(0, 177.0f);  // 4.01, column 2
    ASSERT_TRUE(First(1));
    EXPECT_EQ(B(kNotRecognised), 1);
    Input(0, 300.0f);  // 2.00, column 1
    ASSERT_TRUE(First(1));
    EXPECT_EQ(B(kNotRecognised), 1);
    Input(0, 0.0f);  // 7.00, column 3
    ASSERT_TRUE(First(1));
    EXPECT_EQ(B(kNotRecognised), 0);
    EXPECT_FLOAT_EQ(F(CalF(12)), 7.00f);
    Channel(0, 0, 1, CHANNEL_STATE_RUNNING);
    Input(0, 177.0f);
    ASSERT_TRUE(First(1));
    EXPECT_EQ(B(kNotRecognised), 0) << "type 0 takes column 2";
}

TEST_F(CalPh, WithoutABufferSetTheUserEntersTheBuffer) {
    // Set 0 means no recognition. The start shows stored float 10 (6.5) as both reference and
    // editable reference, overwriting the 1.0. Later passes take the user's edit of 6.8 into the
    // reference and float 10.
    PhCalibration(CAL_MODE_TWO_POINT, 0);
    Input(0, 0.0f);
    Input(1, 25.0f);
    Cal(CalF(10), 6.5f);
    Cal(kReferenceEdit, 1.0f);
    ASSERT_TRUE(First(1));
    EXPECT_FLOAT_EQ(F(kReference), 6.5f) << "the start shows the stored buffer";
    EXPECT_FLOAT_EQ(F(kReferenceEdit), 6.5f);
    Cal(kReferenceEdit, 6.8f);
    ASSERT_TRUE(First(0));
    EXPECT_FLOAT_EQ(F(kReference), 6.8f);
    EXPECT_FLOAT_EQ(F(CalF(10)), 6.8f);
}

TEST_F(CalPh, PhProcessPointBecomesTheProcessReference) {
    // -177.48 mV is pH 10. In process mode it becomes float 14, the reference, float 10 and the
    // editable reference. Sensor byte 32 at 3 then invalidates the reading.
    PhCalibration(CAL_MODE_PROCESS, 1);
    Input(0, -177.48f);
    Input(1, 25.0f);
    CalMea_Sensor_PH strategy{0};
    ASSERT_TRUE(strategy.MeasureProcessPoint(0));
    EXPECT_NEAR(F(CalF(14)), 10.0f, 1e-4f);
    EXPECT_NEAR(F(kReference), 10.0f, 1e-4f);
    EXPECT_NEAR(F(CalF(10)), 10.0f, 1e-4f);
    EXPECT_NEAR(F(kReferenceEdit), 10.0f, 1e-4f);
    SensorByte(32, 3);
    ASSERT_TRUE(strategy.MeasureProcessPoint(0));
    EXPECT_EQ(F(kReferenceEdit), 0.0f) << "an invalid reading gives a reference of 0";
}

// ---- Stability inside the measuring state -----------------------------------------------------

class CalPhStability : public CalPh {
  protected:
    // Start of point 0, then passes with the millivolts of sample(count) until the state reports
    // or marks the point ready; returns the pass count then.
    template <typename Sample>
    std::uint16_t RunUntilDecided(Sample sample, int max_passes = 400) {
        // Passes feed sample(count), using the count before each pass. The condition calls
        // Events() only while nothing is kept, stores the first non-empty batch in events_, and
        // ends the loop on ready or on an event.
        Input(1, 25.0f);
        Input(0, sample(0));
        Command(CAL_CMD_START);
        EXPECT_EQ(Events(), (std::vector<Event>{{EVT_CAL_STARTED, 0}}));
        for (int pass = 0; pass < max_passes; ++pass) {
            Input(0, sample(PassCount()));
            Pass();
            if (Ready() == 1 || !events_.empty() || !(events_ = Events()).empty()) {
                break;
            }
        }
        return PassCount();
    }
    std::vector<Event> events_;
};

TEST_F(CalPhStability, StrictStabilityAcceptsASpreadBelowItsLimit) {
    PhCalibration(CAL_MODE_ONE_POINT, 11);
    CalByte(CAL_ITEM_STABILITY, 3);
    // Setting 3 has a limit of 0.4. One 100.39 among 100.0 samples is a spread of 0.39, under that
    // limit, so the point is ready at count 20, the window set by the reading.
    EXPECT_EQ(RunUntilDecided([](std::uint16_t n) { return n == 7 ? 100.39f : 100.0f; }), 20);
    EXPECT_EQ(Ready(), 1);
    EXPECT_TRUE(events_.empty());
}

TEST_F(CalPhStability, ASpreadAboveTheLimitIsNotPerformedAtThreeHundredPasses) {
    PhCalibration(CAL_MODE_ONE_POINT, 11);
    CalByte(CAL_ITEM_STABILITY, 3);
    // Alternating 100.41 and 100.0 give a spread of 0.41, over the 0.4 limit. The point is never
    // ready, and the state reports not performed at CAL_STABILITY_PASS_MAX.
    EXPECT_EQ(RunUntilDecided([](std::uint16_t n) { return n % 2 == 0 ? 100.41f : 100.0f; }),
              CAL_STABILITY_PASS_MAX);
    EXPECT_EQ(Ready(), 0);
    EXPECT_EQ(events_, (std::vector<Event>{{EVT_CAL_NOT_PERFORMED, 0}}));
}

TEST_F(CalPhStability, AWindowOfZeroIsNeverStable) {
    // A unit the first point does not read leaves the window as an earlier screen left it.
    PhCalibration(CAL_MODE_ONE_POINT, 11);
    // Unit 5 is not read at the first point, so the preset window of 0 stays. Even constant
    // samples are then never stable.
    CalByte(CAL_ITEM_UNIT, 5);
    CalByte(CAL_ITEM_STABILITY, 1);
    CalByte(CAL_ITEM_STABILITY_WINDOW, 0);
    EXPECT_EQ(RunUntilDecided([](std::uint16_t) { return 0.0f; }), CAL_STABILITY_PASS_MAX);
    EXPECT_EQ(events_, (std::vector<Event>{{EVT_CAL_NOT_PERFORMED, 0}}));
    CalMea_Sensor_PH strategy{0};
    // With a window of 61, IsStable answers false directly, even for stable samples.
    CalByte(CAL_ITEM_STABILITY_WINDOW, 61);
    EXPECT_FALSE(strategy.IsStable(0)) << "a window beyond the ring";
}

TEST(CalPhLimits, StabilityLimitBySetting) {
    // Settings 0, 1, 5 and 6 share the loosest limit, 1.25. Settings 2, 3 and 4 tighten it to 0.8,
    // 0.4 and 0.3.
    const float kLimits[] = {1.25f, 1.25f, 0.8f, 0.4f, 0.3f, 1.25f, 1.25f};
    for (std::uint8_t setting = 0; setting < 7; ++setting) {
        EXPECT_FLOAT_EQ(CAL_PhStabilityLimit(setting), kLimits[setting]) << int{setting};
    }
}

// ---- Calculations -----------------------------------------------------------------------------

class CalPhCalc : public CalPh {
  protected:
    // n = 0, 1 and 2 select the mV, temperature and pH items of the first, second and third
    // points.
    static void Point(int n, float mv, float temperature, float ph) {
        const DataItemId mvs[] = {CalF(19), CalF(20), CalF(37)};
        const DataItemId ts[] = {CalF(22), CalF(23), CalF(38)};
        const DataItemId phs[] = {CalF(10), CalF(11), CalF(34)};
        Cal(mvs[n], mv);
        Cal(ts[n], temperature);
        Cal(phs[n], ph);
    }
    // These are the float results a calculation writes. With byte 23 they show whether a rejection
    // wrote anything.
    static constexpr DataItemId kResults[] = {CalF(0),  CalF(2),  CalF(9),  CalF(16),
                                              CalF(17), CalF(25), CalF(27), CalF(28),
                                              CalF(29), CalF(31), CalF(32)};
    // Result items set to a marker, to see that a rejection writes none.
    static void MarkResults() {
        for (DataItemId id : kResults) {
            Cal(id, -1234.0f);
        }
        CalByte(CalB(23), 99);
    }
    static bool ResultsUntouched() {
        for (DataItemId id : kResults) {
            if (F(id) != -1234.0f) {
                return false;
            }
        }
        return B(CalB(23)) == 99;
    }
    DoCal_Sensor_PH calc_;
};

// The two points give slope -59.0385 mV/pH, 99.795 %, offset 0.475 and zero point 7.008. Floats 31
// and 32 (and 25) take the mV of points 1 and 2, and float 27 takes the last pH. Byte 23 is 0 with
// a buffer set and 1 without.
TEST_F(CalPhCalc, TwoPointSlopeOffsetAndZeroPoint) {
    for (std::uint8_t set : {1, 0}) {
        SCOPED_TRACE(int{set});
        PhCalibration(CAL_MODE_TWO_POINT, set);
        Point(0, 177.0f, 25.0f, 4.01f);
        Point(1, -130.0f, 25.0f, 9.21f);
        ASSERT_TRUE(calc_.CalculateTwoPoint(0));
        EXPECT_NEAR(F(CalF(17)), -59.0385f, 1e-3f);
        EXPECT_NEAR(F(CalF(16)), 0.4750f, 1e-3f);
        EXPECT_NEAR(F(CalF(0)), 99.795f, 1e-3f);
        EXPECT_NEAR(F(CalF(2)), 7.0080f, 1e-4f);
        EXPECT_FLOAT_EQ(F(CalF(25)), -130.0f);
        EXPECT_FLOAT_EQ(F(CalF(32)), -130.0f);
        EXPECT_FLOAT_EQ(F(CalF(31)), 177.0f);
        EXPECT_FLOAT_EQ(F(CalF(27)), 9.21f);
        EXPECT_EQ(B(CalB(23)), set == 1 ? 0 : 1);
    }
}

TEST_F(CalPhCalc, TwoAndThreePointRejectionsWriteNothing) {
    struct Case {
        const char* what;
        std::uint8_t type;
        float mv1, ph1, mv2, ph2;
        bool accepted;
    };
    // 30 and -29 mV are 59 mV apart and are refused; 30 and -30 mV are 60 apart and accepted. 189
    // and -189 mV over pH 4 to 10 give -378 / 6 = -63 mV/pH, refused on type 16 and accepted on
    // type 0. Equal buffers are refused.
    const Case kCases[] = {
        {"59 mV apart", 0, 30.0f, 6.0f, -29.0f, 8.0f, false},
        {"60 mV apart", 0, 30.0f, 6.0f, -30.0f, 8.0f, true},
        {"equal buffers", 0, 177.0f, 7.0f, -130.0f, 7.0f, false},
        {"slope -63, type 16", 16, 189.0f, 4.0f, -189.0f, 10.0f, false},
        {"slope -63, type 0", 0, 189.0f, 4.0f, -189.0f, 10.0f, true},
        {"slope -59, type 16", 16, 177.48f, 4.0f, -177.48f, 10.0f, true},
        // Reversed electrodes, worked by hand: (177.48 - 0) mV / (7 - 4) = +59.16 mV/pH, -100 %.
        {"reversed slope +59.16, type 0", 0, 0.0f, 4.0f, 177.48f, 7.0f, false},
        {"reversed slope +59.16, type 14", 14, 0.0f, 4.0f, 177.48f, 7.0f, false},
        // (0 - 168.606) / 3 = -56.202 mV/pH = 95 %; (0 - 133.11) / 3 = -44.37 mV/pH = 75 %: a weak
        // electrode is stored (the slope alarm tells), only the wrong sign is refused.
        {"slope 95 %, type 0", 0, 168.606f, 4.0f, 0.0f, 7.0f, true},
        {"slope 75 %, type 0", 0, 133.11f, 4.0f, 0.0f, 7.0f, true},
        {"slope 75 %, type 14", 14, 133.11f, 4.0f, 0.0f, 7.0f, true},
    };
    PhCalibration(CAL_MODE_TWO_POINT, 1);
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.what);
        Channel(0, c.type, 1, CHANNEL_STATE_RUNNING);
        MarkResults();
        Point(0, c.mv1, 25.0f, c.ph1);
        Point(1, c.mv2, 25.0f, c.ph2);
        EXPECT_EQ(calc_.CalculateTwoPoint(0), c.accepted);
        EXPECT_EQ(ResultsUntouched(), !c.accepted);
    }

    Channel(0, 0, 1, CHANNEL_STATE_RUNNING);
    PhCalibration(CAL_MODE_THREE_POINT, 1);
    MarkResults();
    // In this three-point set the first two points are 176.888 - 118.32 = 58.568 mV apart. The fit
    // is refused and nothing is written.
    Point(0, 176.888f, 25.0f, 4.01f);
    Point(1, 118.32f, 25.0f, 5.00f);
    Point(2, 0.0f, 25.0f, 7.00f);
    EXPECT_FALSE(calc_.CalculateThreePoint(0));
    EXPECT_TRUE(ResultsUntouched());
    // Three buffers on a reversed electrode: the least-squares slope is +59.16 mV/pH (each
    // point on mV = 59.16 (pH - 7), worked by hand).
    MarkResults();
    Point(0, -176.8884f, 25.0f, 4.01f);
    Point(1, 0.0f, 25.0f, 7.00f);
    Point(2, 130.7436f, 25.0f, 9.21f);
    EXPECT_FALSE(calc_.CalculateThreePoint(0));
    EXPECT_TRUE(ResultsUntouched());
}

TEST_F(CalPhCalc, OnePointAndProcessRefuseASensorSlopeOfTheWrongSign) {
    // The slope comes from the sensor's slope percentage: -100 % and 0 % give +59.16 and 0 mV/pH,
    // which no electrode has; 75 % is a weak electrode and is calibrated.
    struct Case {
        float percent;
        bool accepted;
    };
    const Case kCases[] = {{-100.0f, false}, {0.0f, false}, {75.0f, true}};
    for (std::uint8_t mode : {CAL_MODE_ONE_POINT, CAL_MODE_PROCESS}) {
        for (const Case& c : kCases) {
            SCOPED_TRACE(std::to_string(mode) + " at " + std::to_string(c.percent));
            PhCalibration(mode, 1);
            // Each case sets only the sensor's slope percentage. The editable reference and point
            // 1 stay at 9.21 and -130 mV.
            Sensor(58, c.percent);
            Cal(kReferenceEdit, 9.21f);
            Point(0, -130.0f, 25.0f, 9.21f);
            MarkResults();
            const bool done =
                mode == CAL_MODE_ONE_POINT ? calc_.CalculateOnePoint(0) : calc_.CalculateProcess(0);
            EXPECT_EQ(done, c.accepted);
            EXPECT_EQ(ResultsUntouched(), !c.accepted);
        }
    }
}

TEST_F(CalPhCalc, ThreePointFit) {
    PhCalibration(CAL_MODE_THREE_POINT, 1);
    // The points lie exactly on mV = -59.16 (pH - 7): 59.16 * 2.99 = 176.8884 and -59.16 * 2.21 =
    // -130.7436. The fit therefore gives slope -59.16, offset 0 and zero point 7. Float 32 holds
    // point 2's mV; floats 25 and 27 hold point 3's mV and pH.
    Point(0, 176.8884f, 25.0f, 4.01f);
    Point(1, 0.0f, 25.0f, 7.00f);
    Point(2, -130.7436f, 25.0f, 9.21f);
    ASSERT_TRUE(calc_.CalculateThreePoint(0));
    EXPECT_NEAR(F(CalF(17)), -59.16f, 1e-3f);
    EXPECT_NEAR(F(CalF(16)), 0.0f, 1e-3f);
    EXPECT_NEAR(F(CalF(2)), 7.0f, 1e-4f);
    EXPECT_FLOAT_EQ(F(CalF(32)), 0.0f);
    EXPECT_FLOAT_EQ(F(CalF(25)), -130.7436f);
    EXPECT_FLOAT_EQ(F(CalF(27)), 9.21f);
}

TEST_F(CalPhCalc, OnePointKeepsTheSensorSlopeAndGeneratesTheSecondPoint) {
    struct Case {
        float mv, ph;
        float offset, zero, generated_mv, generated_ph;
    };
    // -130 mV at 9.21 gives offset -130 + 59.16 * 2.21 = 0.7436 and zero point 7 + 0.7436 / 59.16
    // = 7.01257. The generated point at 7.21 reads 0.7436 - 59.16 * 0.21 = -11.68 mV. Likewise,
    // 177 mV at 4.01 gives an offset of 0.1116 and a generated point of 58.68 mV at 6.01.
    const Case kCases[] = {
        {-130.0f, 9.21f, 0.74359f, 7.01257f, -11.68f, 7.21f},
        {177.0f, 4.01f, 0.1116f, 7.00189f, 58.68f, 6.01f},
    };
    PhCalibration(CAL_MODE_ONE_POINT, 1);
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.ph);
        Point(0, c.mv, 25.0f, c.ph);
        ASSERT_TRUE(calc_.CalculateOnePoint(0));
        EXPECT_NEAR(F(CalF(16)), c.offset, 1e-3f);
        EXPECT_NEAR(F(CalF(2)), c.zero, 1e-4f);
        EXPECT_NEAR(F(CalF(32)), c.generated_mv, 1e-3f);
        EXPECT_NEAR(F(CalF(11)), c.generated_ph, 1e-5f);
        EXPECT_FLOAT_EQ(F(CalF(23)), 25.0f);
        EXPECT_FLOAT_EQ(F(CalF(0)), 100.0f);
        EXPECT_NEAR(F(CalF(17)), -59.16f, 1e-4f);
    }
    // A generated point beyond 819.1 mV is rejected.
    MarkResults();
    // 750 mV at 9.21 gives an offset of 880.7436. The generated point then reads 880.7436 -
    // 12.4236 = 868.32 mV, over 819.1.
    Point(0, 750.0f, 25.0f, 9.21f);
    EXPECT_FALSE(calc_.CalculateOnePoint(0));
    EXPECT_TRUE(ResultsUntouched());
}

TEST_F(CalPhCalc, RedoxOffsetAndItsCheck) {
    CalByte(CAL_ITEM_UNIT, 2);
    CalByte(CAL_ITEM_POINTS_MODE, CAL_MODE_ONE_POINT);
    SetItem(mea::InfoF(48), 5.0f);
    // Reference float 8 of 220 mV minus raw float 30 of 200 mV gives an offset of 20. Byte 23
    // becomes 4 and the check passes. Kind 2/1/1 adds the stored 5 from info float 48, giving 25.
    Cal(CalF(8), 220.0f);
    Cal(CalF(30), 200.0f);
    ASSERT_TRUE(calc_.CalculateOnePoint(0));
    EXPECT_FLOAT_EQ(F(CalF(9)), 20.0f);
    EXPECT_EQ(B(CalB(23)), 4);
    EXPECT_TRUE(calc_.CheckResult(0));
    Kind(2, 1, 1);
    ASSERT_TRUE(calc_.CalculateOnePoint(0));
    EXPECT_FLOAT_EQ(F(CalF(9)), 25.0f);

    Kind(0, 0, 0);
    // An offset of 250 fails the check in the redox unit but passes in mV. NaN fails in mV, while
    // the pH unit passes even with NaN.
    Cal(CalF(8), 450.0f);
    ASSERT_TRUE(calc_.CalculateOnePoint(0));
    EXPECT_FLOAT_EQ(F(CalF(9)), 250.0f);
    EXPECT_FALSE(calc_.CheckResult(0));
    CalByte(CAL_ITEM_UNIT, CAL_UNIT_MV);
    EXPECT_TRUE(calc_.CheckResult(0));
    Cal(CalF(9), NAN);
    EXPECT_FALSE(calc_.CheckResult(0));
    CalByte(CAL_ITEM_UNIT, CAL_UNIT_PH);
    EXPECT_TRUE(calc_.CheckResult(0));
}

TEST_F(CalPhCalc, Co2ProcessRecalibratesTheZeroPoint) {
    // For CO2 process, the editable 7.04455 and sensor floats 65 and 66 make the reference, float
    // 10 and the zero point 7.000. The offset ends near 0 and byte 23 is 3. A point temperature
    // just above 60 degC is refused.
    Channel(0, 16, 1, CHANNEL_STATE_RUNNING);
    CalByte(CAL_ITEM_UNIT, 37);
    CalByte(CAL_ITEM_POINTS_MODE, CAL_MODE_PROCESS);
    Sensor(66, 0.001f);
    Sensor(65, 0.0f);
    Cal(kReferenceEdit, 7.04455f);
    Point(0, 0.0f, 25.0f, 0.0f);
    ASSERT_TRUE(calc_.CalculateProcess(0));
    EXPECT_NEAR(F(kReference), 7.000f, 1e-3f);
    EXPECT_NEAR(F(CalF(10)), 7.000f, 1e-3f);
    EXPECT_NEAR(F(CalF(2)), 7.000f, 1e-3f);
    EXPECT_NEAR(F(CalF(16)), 0.000f, 0.06f);
    EXPECT_EQ(B(CalB(23)), 3);

    MarkResults();
    Point(0, 0.0f, 60.00001f, 0.0f);
    EXPECT_FALSE(calc_.CalculateProcess(0));
    EXPECT_TRUE(ResultsUntouched());
}

TEST_F(CalPhCalc, PhProcessTakesTheReferenceAsTheBuffer) {
    // The editable reference 9.21 is taken as the buffer of point 1 at -130 mV. That gives the
    // same 0.74359 offset as the one-point case, and byte 23 is 3.
    PhCalibration(CAL_MODE_PROCESS, 1);
    Cal(kReferenceEdit, 9.21f);
    Point(0, -130.0f, 25.0f, 0.0f);
    ASSERT_TRUE(calc_.CalculateProcess(0));
    EXPECT_FLOAT_EQ(F(CalF(10)), 9.21f);
    EXPECT_FLOAT_EQ(F(kReference), 9.21f);
    EXPECT_NEAR(F(CalF(16)), 0.74359f, 1e-3f);
    EXPECT_EQ(B(CalB(23)), 3);
}

// ---- History record ---------------------------------------------------------------------------

TEST(CalPhSerial, SerialValueOfTheLetterAndTheDigits) {
    struct Case {
        const char* text;
        std::int64_t value;
    };
    // The letter is a leading digit in front of the nine digits: A 0, B 1, F 5. Reading stops at
    // the first non-digit, so C12x45 is 2 * 10^9 + 12.
    const Case kCases[] = {
        {"A123456789", 123456789}, {"B123456789", 1123456789},     {"F123456789", 5123456789},
        {"C12x45", 2000000012},    {"A1234567890123", 1234567890},  // only the 11 bytes count
        {"", 191000000000},  // an unset serial: the letter reads as byte 0
    };
    for (const Case& c : kCases) {
        char serial[11] = {};  // as the parameter store hands it over
        std::memcpy(serial, c.text, std::min(std::strlen(c.text), sizeof serial));
        EXPECT_EQ(CAL_SerialValue(serial, sizeof serial), c.value) << c.text;
    }
}

class CalPhHistory : public CalPhCalc {
  protected:
    // Stores the text as the 11-byte device serial, with no terminator when all 11 bytes are used.
    // The set must succeed.
    static void Serial(const char* text) {
        char serial[11] = {};
        std::memcpy(serial, text, std::min<std::size_t>(std::strlen(text), sizeof serial));
        ASSERT_EQ(APP_CONFDATA_SetParam(PARAM_DEVICE_SERIAL, APP_CONFDATA_ELEMENT_SINGLE, serial,
                                        sizeof serial),
                  1);
    }
    static std::uint32_t Dword(std::uint16_t n) {
        return Item<std::uint32_t>(APP_DATA_ItemId(DD_BLOCK_SENSORINFO, DD_TYPE_U32, n));
    }
    static std::uint8_t InfoByte(std::uint16_t n) {
        return Item<std::uint8_t>(APP_DATA_ItemId(DD_BLOCK_SENSORINFO, DD_TYPE_BYTE, n));
    }
};

TEST_F(CalPhHistory, RecordOfASelfCalibratingSensor) {
    Class1();
    Serial("F123456789");
    PhCalibration(CAL_MODE_TWO_POINT, 1);
    Point(0, 177.0f, 25.0f, 4.01f);
    Point(1, -130.0f, 25.0f, 9.21f);
    ASSERT_TRUE(calc_.CalculateTwoPoint(0));
    // F123456789 is 5123456789, which is above 32 bits. Dword 5 holds 5123456789 - 4294967296 =
    // 828489493 and dword 6 holds the 1 above it. Words 32 and 33 copy the calibration date and
    // time.
    EXPECT_EQ(Dword(5), 828489493u);
    EXPECT_EQ(Dword(6), 1u);
    EXPECT_EQ(InfoByte(25), 1) << "two-point automatic";
    EXPECT_EQ(InfoByte(26), 2);
    EXPECT_EQ(InfoByte(27), 2);
    EXPECT_EQ(InfoByte(28), 0);
    EXPECT_EQ(Item<std::uint16_t>(cal::InfoW(32)), Item<std::uint16_t>(CAL_ITEM_DATE));
    EXPECT_EQ(Item<std::uint16_t>(cal::InfoW(33)), Item<std::uint16_t>(CAL_ITEM_TIME));

    Serial("A123456789");
    CalByte(kBufferSet, 0);
    ASSERT_TRUE(calc_.CalculateTwoPoint(0));
    EXPECT_EQ(Dword(5), 123456789u);
    EXPECT_EQ(Dword(6), 0u);
    EXPECT_EQ(InfoByte(25), 4) << "two-point manual";

    Serial("B0000000012");  // all 11 bytes used, no closing zero
    ASSERT_TRUE(calc_.CalculateTwoPoint(0));
    EXPECT_EQ(Dword(5), 1000000012u);
    EXPECT_EQ(Dword(6), 0u);

    CalByte(CAL_ITEM_UNIT, 2);
    CalByte(CAL_ITEM_POINTS_MODE, CAL_MODE_ONE_POINT);
    Cal(CalF(8), 220.0f);
    ASSERT_TRUE(calc_.CalculateOnePoint(0));
    EXPECT_EQ(InfoByte(25), 7) << "redox";
    // The redox record stores the reference, 220, at info float 154.
    EXPECT_FLOAT_EQ(Item<float>(mea::InfoF(154)), 220.0f);
    CalByte(CAL_ITEM_POINTS_MODE, CAL_MODE_PROCESS);
    ASSERT_TRUE(calc_.CalculateProcess(0));
    EXPECT_EQ(InfoByte(25), 8) << "redox process";
}

TEST_F(CalPhHistory, OtherSensorsGetNoRecord) {
    // With this kind, dword 5 and byte 26 stay 0 despite a successful calculation.
    Kind(1, 1, 4, 1);  // class 2: applies its own pH, but keeps no history
    Serial("F123456789");
    PhCalibration(CAL_MODE_TWO_POINT, 1);
    Point(0, 177.0f, 25.0f, 4.01f);
    Point(1, -130.0f, 25.0f, 9.21f);
    ASSERT_TRUE(calc_.CalculateTwoPoint(0));
    EXPECT_EQ(Dword(5), 0u);
    EXPECT_EQ(InfoByte(26), 0);
}

}  // namespace

// ---- Shared reader rules ----------------------------------------------------------------------

class CalReaders : public CalPh {
  protected:
    // Resets the wall-clock hook that Clock installs, so later tests see the normal clock.
    void TearDown() override {
        VT_RTC_SetWallClock_i(nullptr);
        CalPh::TearDown();
    }
    static void Clock(std::uint16_t year, std::uint8_t month, std::uint8_t day, std::uint8_t hour,
                      std::uint8_t minute) {
        // A fixed wall-clock source is installed, then the RTC is set to the given date and
        // minute.
        VT_RTC_SetWallClock_i([]() -> std::int64_t { return 1'700'000'000'000; });
        VtDateTime record{.date = {.day = day, .month = month, .year = year},
                          .time = {.hour = hour, .minute = minute, .second = 0, .hundredths = 0}};
        VT_RTC_SetClock(&record);
    }
    static std::string Text(DataItemId id) {
        // The buffer is zeroed and 16 bytes long, so at most 15 characters come back.
        char text[16] = {};
        APP_DATA_GetString(id, 0, text, sizeof text);
        return text;
    }
};

TEST_F(CalReaders, ReferenceSyncAndTheProcessRule) {
    Cal(kReference, 3.0f);
    Cal(kReferenceEdit, 4.0f);
    // CAL_SyncReference(1) copies the reference into the editable one, and 0 copies the other way.
    // CAL_FollowProcessReference copies the value only in process mode, and writes 0 when the
    // value status is not 0.
    CAL_SyncReference(1);
    EXPECT_FLOAT_EQ(F(kReferenceEdit), 3.0f);
    Cal(kReferenceEdit, 5.0f);
    CAL_SyncReference(0);
    EXPECT_FLOAT_EQ(F(kReference), 5.0f);

    Cal(kValue, 8.5f);
    CalByte(kValueStatus, 0);
    CalByte(CAL_ITEM_POINTS_MODE, CAL_MODE_ONE_POINT);
    CAL_FollowProcessReference();
    EXPECT_FLOAT_EQ(F(kReferenceEdit), 5.0f) << "only in a Process calibration";
    CalByte(CAL_ITEM_POINTS_MODE, CAL_MODE_PROCESS);
    CAL_FollowProcessReference();
    EXPECT_FLOAT_EQ(F(kReferenceEdit), 8.5f);
    CalByte(kValueStatus, 1);
    CAL_FollowProcessReference();
    EXPECT_FLOAT_EQ(F(kReferenceEdit), 0.0f);
}

TEST_F(CalReaders, DateAndTimeStampsFallBackTo2009WhenTheClockIsInvalid) {
    const DataItemId date = APP_DATA_StringId(DD_BLOCK_CALCONTEXT, 2, 1);
    const DataItemId time = APP_DATA_StringId(DD_BLOCK_CALCONTEXT, 2, 2);
    // 10:15 is 10 * 60 + 15 = 615 minutes, and the date text is year, month, day in two digits
    // each. A 2005 clock falls back to 09/01/01 00:00 in both texts, and CAL_ReadClock returns the
    // default day number.
    Clock(2024, 3, 1, 10, 15);
    CAL_StampDateTimeTexts(date, time);
    EXPECT_EQ(Text(date), "24/03/01");
    EXPECT_EQ(Text(time), "10:15");
    const CalClock now = CAL_StampDateTime();
    EXPECT_EQ(now.minutes, 615);
    EXPECT_EQ(Item<std::uint16_t>(CAL_ITEM_TIME), 615);
    EXPECT_EQ(Item<std::uint16_t>(CAL_ITEM_DATE), now.day_number);

    Clock(2005, 6, 1, 12, 30);  // before the clock's first valid year
    CAL_StampDateTimeTexts(date, time);
    EXPECT_EQ(Text(date), "09/01/01");
    EXPECT_EQ(Text(time), "00:00");
    EXPECT_EQ(CAL_ReadClock().day_number, APP_CLOCK_DEFAULT_DAY_NUMBER);
    EXPECT_EQ(CAL_ReadClock().minutes, 0);
}

// ---- A whole calibration through the main loop ------------------------------------------------

std::vector<LinkRequest> g_link_requests;

class CalPhFlow : public CalPh {
  protected:
    // Each link request the calibration queues is recorded and accepted with 1. The services are
    // registered so that commands go through the main loop.
    void SetUp() override {
        CalPh::SetUp();
        g_link_requests.clear();
        CAL_SetLinkQueue_i([](LinkRequest request) -> std::uint8_t {
            g_link_requests.push_back(request);
            return 1;
        });
        APP_MAIN_SetServices(nullptr);
        MEA_RegisterServices();
    }
    void TearDown() override {
        APP_MAIN_SetServices(nullptr);
        SENSOR_LINK_SetServices(nullptr);
        CalPh::TearDown();
    }
    // One main-loop pass that takes command (as the screens post it); returns its events.
    static std::vector<Event> Post(std::uint32_t code, std::uint32_t status = CAL_STATUS_RUN) {
        // Status RUN is the default. The queue must accept the event before the cycle runs.
        EXPECT_EQ(APP_QUEUE_Put(&CalCommandQueue, AppEvent{code, 0, status, CAL_CLASS_SENSOR}), 1);
        APP_MAIN_Cycle();
        return Events();
    }
    // The sensor reports mv and its own pH at 25 degC.
    static void Reports(float mv, float ph) {
        Input(0, mv);
        Input(1, 25.0f);
        // Sensor float 36 is the sensor's own pH.
        Sensor(36, ph);
    }
    // Measuring passes, one a second with fresh data, until the point is ready.
    static void MeasureUntilReady() {
        // At most 60 passes. Each queues a periodic data-ready event so the measuring command has
        // fresh data, and each pass must report nothing.
        for (int second = 0; second < 60 && Ready() == 0; ++second) {
            APP_QUEUE_PutDataReady(AppEvent{PERIODIC_TRIGGER, 0, 0, 0}, 0);
            EXPECT_TRUE(Post(CAL_CMD_CALMEA).empty());
        }
        EXPECT_EQ(Ready(), 1);
    }
};

TEST_F(CalPhFlow, TwoPointCalibrationOfAnExtendedSensorFromStartToSave) {
    Class1();  // kind 2/1/4: applies its own pH and keeps a history
    // The protocol kind set here is the kind that must appear in the saved link request.
    sensor_->protocol_kind = LINK_KIND_MEMORY_SENSOR;
    const std::uint8_t index = APP_CHANNEL_GetSensorIndex(0);
    PhCalibration(CAL_MODE_TWO_POINT, 1);
    CalByte(CAL_ITEM_STABILITY, 1);

    // The flow runs prepare, then point 0 at 0 mV and pH 7.00, ready after 20 passes and recorded.
    // Point 1 follows at 176.9 mV and 4.01. The calculation gives 176.9 / (4.01 - 7) = -59.164
    // mV/pH with an offset near 0.
    EXPECT_TRUE(Post(CAL_CMD_PREPARECAL).empty());
    Reports(0.0f, 7.00f);
    EXPECT_EQ(Post(CAL_CMD_START), (std::vector<Event>{{EVT_CAL_STARTED, 0}}));
    MeasureUntilReady();
    EXPECT_EQ(PassCount(), 20);
    EXPECT_EQ(Post(CAL_CMD_RECORDPOINT), (std::vector<Event>{{EVT_CAL_POINT_RECORDED, 0}}));

    Reports(176.9f, 4.01f);
    EXPECT_EQ(Post(CAL_CMD_START + 1), (std::vector<Event>{{EVT_CAL_STARTED, 0}}));
    MeasureUntilReady();
    EXPECT_EQ(Post(CAL_CMD_RECORDPOINT), (std::vector<Event>{{EVT_CAL_POINT_RECORDED, 0}}));
    EXPECT_FLOAT_EQ(F(CalF(10)), 7.00f);
    EXPECT_FLOAT_EQ(F(CalF(11)), 4.01f);

    EXPECT_EQ(Post(CAL_CMD_DOCAL), (std::vector<Event>{{EVT_CAL_COMPUTED, 0}}));
    EXPECT_NEAR(F(CalF(17)), -59.164f, 0.01f);
    EXPECT_NEAR(F(CalF(16)), 0.0f, 0.01f);

    // Saving at RUN queues exactly one memory write to this sensor's index and reports nothing;
    // the DONE status then reports saved.
    EXPECT_TRUE(Post(CAL_CMD_SAVECAL).empty()) << "the sensor job reports";
    EXPECT_EQ(g_link_requests, (std::vector<LinkRequest>{APP_LINK_MakeRequest(
                                   SENSOR_JOB_WRITE_CAL_MEM, LINK_KIND_MEMORY_SENSOR, index)}));
    EXPECT_EQ(Post(CAL_CMD_SAVECAL, CAL_STATUS_DONE), (std::vector<Event>{{EVT_CAL_SAVED, 0}}));
}
