// The preprocessing classes on digital channels (an analog channel rewrites item 10 from its
// temperature input), run by a trigger after the channel's set-up.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>

#include "mea_test_support.h"

namespace {

using mea_test::g_alarms;

// A quiet NaN put into float item 20 in the TDL case.
constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();

// One input: float (or, with kWord, 16-bit) sensor item, or a sensor-information float.
enum Kind : std::uint8_t { kFloat, kStatus, kWord, kInfo, kNone };
// For kStatus and kWord, value is cast to the status byte or the 16-bit word.
struct Input {
    Kind kind;
    std::uint8_t item;
    float value;
};
// tolerance is used only for kFloat; a status is compared exactly after its value is cast to a
// byte.
struct Output {
    Kind kind;  // kFloat or kStatus
    std::uint8_t item;
    float value;
    float tolerance;
};

class MeaPreprocessing : public mea_test::MeaFixture {
  protected:
    static void Apply(const Input& input) {
        switch (input.kind) {
            case kFloat:
                SetSensorValue(input.item, input.value);
                break;
            case kStatus:
                SetSensorStatus(input.item, static_cast<std::uint8_t>(input.value));
                break;
            case kWord:
                SetSensorWord(input.item, static_cast<std::uint16_t>(input.value));
                break;
            case kInfo:
                SetInfo(input.item, input.value);
                break;
            // kNone writes nothing.
            case kNone:
                break;
        }
    }
    // Runs the set-up, then one trigger. The ASSERT returns only from Run, so a family without a
    // preprocessing row fails without its outputs being checked after a trigger that never ran.
    static void Run(std::uint8_t type) {
        Channel(0, type, 1, CHANNEL_STATE_RUNNING);
        MEA_SetupChannels();
        ASSERT_NE(MeaPreprocessingRow[0], MEA_ROW_NONE);
        MEA_UpdateChannels(0x1);
    }
};

// Known answers worked in single precision by an independent script (the ozone and cell
// temperature polynomials) or by hand (the quotients and the membrane compensations).
TEST_F(MeaPreprocessing, DigitalChannelsTurnRawInputsIntoPrimaryValuesAndStatuses) {
    struct Case {
        const char* name;
        std::uint8_t type;
        // Unlisted entries are value-initialised to kind kFloat (0), item 0, value 0.
        Input inputs[11];
        Output outputs[4];
    };
    // The analog permeability polynomial as a digital sensor's items 30-35.
    const Input kPoly[] = {{kFloat, 30, 1.0f},  {kFloat, 31, -0.0032f}, {kFloat, 32, 0.0002f},
                           {kFloat, 33, 8e-6f}, {kFloat, 34, -1.3e-6f}, {kFloat, 35, -3.3e-8f}};
    // Conductivity: raw 1000 over info 0x27 of 0.1 gives 10000 in item 34 and its reciprocal 1e-4
    // in item 37. Raw 0 keeps status 35 at 0 but sets 38 to 1. A cell constant of 0 sets both
    // statuses to 1. Type 16 at 60 degC gives 1000 and 170, while type 14 ignores a bad
    // temperature status.
    const Case kCases[] = {
        {"conductivity",
         7,
         {{kFloat, 24, 1000.0f}, {kInfo, 0x27, 0.1f}, {kInfo, 0x26, 0.0f}},
         {{kFloat, 34, 10000.0f, 0.0f},
          {kFloat, 37, 1e-4f, 1e-10f},
          {kStatus, 35, 0, 0},
          {kStatus, 38, 0, 0}}},
        {"conductivity, raw below range",
         7,
         {{kFloat, 24, 1000.0f}, {kStatus, 24, 2}, {kInfo, 0x27, 0.1f}},
         {{kStatus, 35, 2, 0}, {kStatus, 38, 1, 0}, {kFloat, 34, 0.0f, 0.0f}}},
        {"conductivity, raw 0",
         8,
         {{kFloat, 24, 0.0f}, {kInfo, 0x27, 0.1f}},
         {{kFloat, 34, 0.0f, 0.0f}, {kStatus, 35, 0, 0}, {kStatus, 38, 1, 0}}},
        {"conductivity, no cell constant",
         7,
         {{kFloat, 24, 1000.0f}, {kInfo, 0x27, 0.0f}},
         {{kStatus, 35, 1, 0}, {kStatus, 38, 1, 0}}},
        {"cell sensor temperature",
         5,
         {{kFloat, 26, 1097.3337f}, {kInfo, 0x4F, 1.0f}, {kInfo, 0x4E, 0.0f}},
         {{kFloat, 10, 25.0f, 0.001f}, {kStatus, 18, 0, 0}}},
        {"cell sensor temperature, bad input",
         6,
         {{kFloat, 26, 1097.3337f}, {kStatus, 26, 3}, {kInfo, 0x4F, 1.0f}},
         {{kFloat, 10, 0.0f, 0.0f}, {kStatus, 18, 3, 0}}},
        {"type 16 membranes",
         16,
         {{kFloat, 10, 60.0f}, {kFloat, 40, 100.0f}, {kFloat, 43, 100.0f}},
         {{kFloat, 41, 1000.0f, 0.01f},
          {kStatus, 48, 0, 0},
          {kFloat, 44, 170.0f, 0.01f},
          {kStatus, 50, 1, 0}}},
        {"type 16 reference at 45 degC, glass not measured",
         16,
         {{kFloat, 10, 45.0f}, {kFloat, 40, 9999.0f}, {kFloat, 43, 100.0f}},
         {{kFloat, 41, 0.0f, 0.0f},
          {kStatus, 48, 3, 0},
          {kFloat, 44, 140.0f, 0.001f},
          {kStatus, 50, 0, 0}}},
        {"type 0 with an invalid temperature",
         0,
         {{kFloat, 10, 25.0f}, {kStatus, 18, 3}, {kFloat, 40, 100.0f}, {kFloat, 43, 100.0f}},
         {{kStatus, 48, 3, 0}, {kStatus, 50, 3, 0}}},
        {"type 14 judges the temperature alone",
         14,
         {{kFloat, 10, 25.0f}, {kStatus, 18, 3}, {kFloat, 40, 100.0f}, {kFloat, 43, 50.0f}},
         {{kFloat, 41, 100.0f, 0.001f},
          {kStatus, 48, 0, 0},
          {kFloat, 44, 50.0f, 0.001f},
          {kStatus, 50, 0, 0}}},
        {"ozone at 25 degC",
         13,
         {kPoly[0],
          kPoly[1],
          kPoly[2],
          kPoly[3],
          kPoly[4],
          kPoly[5],
          {kFloat, 29, 5.0f},
          {kFloat, 10, 25.0f},
          {kFloat, 57, -1000.0f},
          {kInfo, 0x27, -1.0f}},
         {{kFloat, 36, 1.0f, 1e-5f}, {kStatus, 41, 0, 0}}},
        {"ozone at 20 degC",
         13,
         {kPoly[0],
          kPoly[1],
          kPoly[2],
          kPoly[3],
          kPoly[4],
          kPoly[5],
          {kFloat, 10, 20.0f},
          {kFloat, 29, 5.0f},
          {kFloat, 57, -2000.0f},
          {kInfo, 0x27, -1.0f}},
         {{kFloat, 36, 2.2543235f, 1e-6f}, {kStatus, 41, 0, 0}}},
        {"ozone at 4.9 degC",
         13,
         {{kFloat, 10, 4.9f}, {kFloat, 57, -1000.0f}, {kInfo, 0x27, -1.0f}},
         {{kFloat, 36, 0.0f, 0.0f}, {kStatus, 41, 3, 0}}},
        {"TDL counter above its limit",
         21,
         {{kWord, 10, 1826}, {kWord, 9, 9999}, {kFloat, 12, -1.0f}, {kFloat, 20, kNaN}},
         {{kStatus, 35, 1, 0}, {kStatus, 34, 0, 0}, {kStatus, 20, 2, 0}, {kStatus, 28, 3, 0}}},
        {"CO2 hi ranges",
         17,
         {{kFloat, 26, 10000.0f}, {kFloat, 22, 99.99f}, {kFloat, 24, -0.5f}, {kFloat, 10, -18.5f}},
         {{kStatus, 24, 1, 0}, {kStatus, 20, 0, 0}, {kStatus, 22, 2, 0}, {kStatus, 18, 2, 0}}},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        // Each case starts from the fixture's initial state, so earlier statuses and info values
        // do not leak into it.
        SetUp();
        for (const Input& input : c.inputs) {
            // This skips the zero-initialised rows; no case uses float item 0 as a real input.
            if (input.kind != kFloat || input.item != 0) {
                Apply(input);
            }
        }
        Run(c.type);
        for (const Output& out : c.outputs) {
            // An all-zero row is unused. A real expectation of float item 0 equal to 0 with no
            // tolerance would be skipped as well.
            if (out.kind == kFloat && out.item == 0 && out.value == 0.0f && out.tolerance == 0.0f) {
                continue;  // unused row
            }
            SCOPED_TRACE(out.item);
            if (out.kind == kFloat) {
                EXPECT_NEAR(SensorValue(out.item), out.value, out.tolerance);
            } else {
                EXPECT_EQ(SensorStatus(out.item), static_cast<std::uint8_t>(out.value));
            }
        }
    }
}

TEST_F(MeaPreprocessing, SamplesFeedTheirRingsAndABadStatusEmptiesTheMeasurementRing) {
    SetSensorValue(24, 1000.0f);
    SetInfo(0x27, 0.1f);
    Run(7);
    // Four samples from set-up and one from the trigger give 5; the last is 1000 / 0.1.
    EXPECT_EQ(APP_FILTER_GetRingA(0, 0)->count, 5u);  // four of the set-up, one of the trigger
    EXPECT_FLOAT_EQ(APP_FILTER_GetRingA(0, 0)->last, 10000.0f);

    SetSensorStatus(24, 2);  // below range: resistivity status 2
    MEA_UpdateChannels(0x1);
    // Status 2 empties ring A, while ring B still takes the sample: 4 + 1 + 1 = 6.
    EXPECT_EQ(APP_FILTER_GetRingA(0, 0)->count, 0u);
    EXPECT_EQ(APP_FILTER_GetRingB(0, 0)->count, 6u) << "only an invalid sample empties it";
    EXPECT_EQ(SensorStatus(36), 2) << "the averaged status follows the raw one";
}

TEST_F(MeaPreprocessing, AnOpticalO2FaultHoldsTheChannelOnceAndRepeatsItsMessage) {
    Channel(0, 12, 1, CHANNEL_STATE_RUNNING);
    MEA_SetupChannels();
    // Sets the six odd items 37, 39, …, 47.
    for (std::uint8_t item = 37; item <= 47; item += 2) {
        SetSensorValue(item, 5.0f);
    }
    // Word 7 with bit 0x1000 is the fault state here. Setting it back to 0 later ends the fault.
    SetSensorWord(7, 0x1000);
    g_alarms.clear();
    for (int pass = 0; pass < 3; ++pass) {
        MEA_UpdateChannels(0x1);
        EXPECT_EQ(APP_HOLD_GetCategoryMask(HOLD_OPTO2_STATUS), 0x1);
    }
    // Message 79 for channel 0 repeats on every pass, three in all. The hold mask stays at channel
    // 0's bit alone.
    EXPECT_EQ(g_alarms, (decltype(g_alarms)(3, {79, 0})));
    for (std::uint8_t item = 37; item <= 47; item += 2) {
        SCOPED_TRACE(item);
        EXPECT_EQ(SensorValue(item), 0.0f);
    }

    SetSensorWord(7, 0);
    SetSensorValue(39, -2.0f);
    SetSensorValue(41, 3.0f);
    g_alarms.clear();
    MEA_UpdateChannels(0x1);
    // The end of the fault gives message 80 once. The next pass adds nothing.
    EXPECT_EQ(g_alarms, (decltype(g_alarms){{80, 0}}));
    EXPECT_EQ(APP_HOLD_GetCategoryMask(HOLD_OPTO2_STATUS), 0);
    EXPECT_EQ(SensorValue(39), 0.0f) << "a negative value is cut to 0";
    EXPECT_EQ(SensorValue(41), 3.0f);
    MEA_UpdateChannels(0x1);
    EXPECT_EQ(g_alarms.size(), 1u) << "nothing more to clear";
}

// Enable 1, start level 500, continue level 400, lock-out 1 minute: a first step above 500 counts
// (no duration is configured), the lock-out keeps the same exposure from counting again.
TEST_F(MeaPreprocessing, TheOzoneCounterCountsOncePerExposureAndHonoursItsLockOut) {
    SetSensorValue(10, 25.0f);
    SetSensorValue(29, 5.0f);
    // With item 30 at 1 and items 31 to 35 unset, the polynomial is 1 at every temperature.
    SetSensorValue(30, 1.0f);  // a permeability of 1 at every temperature
    SetInfo(0x27, -1.0f);
    SetSensorWord(12, 1);
    SetSensorWord(13, 500);
    SetSensorWord(14, 400);
    SetSensorWord(15, 1);
    SetSensorValue(57, -100.0f);  // 0.1 ppm: 100 after scaling, below the start level
    Run(13);
    // The counter is the 16-bit item 11; 100 never reached the start level, so it stays 0.
    EXPECT_EQ(Read<std::uint16_t>(APP_DATA_ItemId(DD_BLOCK_SENSOR, DD_TYPE_U16, 11), 0), 0);

    SetSensorValue(57, -1000.0f);  // 1.0 ppm: 1000
    // Thirty steps at 1000: only the first counts, and the rest fall inside the 60-step lock-out.
    for (int step = 0; step < 30; ++step) {
        MEA_UpdateChannels(0x1);
    }
    EXPECT_EQ(Read<std::uint16_t>(APP_DATA_ItemId(DD_BLOCK_SENSOR, DD_TYPE_U16, 11), 0), 1);
    for (int step = 0; step < 40; ++step) {  // the lock-out's 60 steps have passed
        MEA_UpdateChannels(0x1);
    }
    EXPECT_EQ(Read<std::uint16_t>(APP_DATA_ItemId(DD_BLOCK_SENSOR, DD_TYPE_U16, 11), 0), 2)
        << "still above the start level after the lock-out: the next cycle counts";
}

}  // namespace
