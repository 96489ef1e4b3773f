// The calibration set-up: the per-unit table, the conversion into a calibration unit, the
// channel's temperature element, loading the set-up record and writing the calibration context.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <variant>
#include <vector>

#include "cal_screen_test_support.h"
#include "cal_unit_table.h"
#include "ui_codes.h"

namespace {

using cal_screen_test::CalScreenFixture;

// Quiet NaN used as a stored value; the cases below expect the unit's lower limit, or 0 for a
// converted unit, rather than a NaN carried through.
constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();

// Each accessor is checked against the same expected row, so a changed table entry shows which
// field moved and for which code.
TEST(CalUnitTable, RowsAndAccessorsByCode) {
    // Pairs a unit code with its whole expected row; the row's first field repeats the code,
    // except for codes off the table, which read row 0 and so show 0 there.
    struct Case {
        std::uint32_t code;
        CalUnitRow row;
    };
    // Rows as listed for the calibration pages; 200 lies past the table and reads row 0.
    const Case cases[] = {
        {1, {1, 21, 3, 2, -2.0F, 16.0F}},     {2, {2, 23, 4, 3, -1500.0F, 1500.0F}},
        {18, {18, 2, 1, 3, 0.0F, 9.999e9F}},  {44, {44, 22, 4, 4, -999999.0F, 999999.0F}},
        {79, {79, 119, 3, 2, 0.0F, 472.54F}}, {82, {82, 122, 3, 2, 0.0F, 1500.0F}},
        {83, {0, 255, 3, 3, 0.0F, 0.0F}},     {200, {0, 255, 3, 3, 0.0F, 0.0F}},
    };
    for (const Case& c : cases) {
        // Tags every failure with the code, because the loop runs all cases in one test.
        SCOPED_TRACE(c.code);
        EXPECT_EQ(CalAutoRangeKinds(c.code), c.row.auto_range_kind);
        // The default prefix is a one-character string, so index 1 must be the terminator.
        EXPECT_EQ(CalUnitDefaultPrefix(c.code)[0], c.row.default_prefix);
        EXPECT_EQ(CalUnitDefaultPrefix(c.code)[1], 0);
        EXPECT_EQ(CalUnitDecimals(c.code), c.row.decimals);
        // Exact float comparison holds here because the limits come straight from the table with
        // no arithmetic.
        EXPECT_EQ(CalEntryLimits(c.code).minimum, c.row.minimum);
        EXPECT_EQ(CalEntryLimits(c.code).maximum, c.row.maximum);
    }
}

// Named fixture so the tests below share CalScreenFixture's set-up and helpers under one suite.
class CalSetupTest : public CalScreenFixture {};

// Known answers in single precision (an independent script rounding every step to float):
// 25 x 1.8 + 32 = 77; 250 degC gives 482 degF, clamped to 392; 1 / (2.0 x 1e-6) = 500000;
// 1500 x 1e-6 = 0.0015.
TEST_F(CalSetupTest, ConversionConvertsAndClampsToTheUnitsLimits) {
    // Each case puts `stored` into sensor-info float 80, converts it to `unit` and expects
    // `written` in context float 8.
    struct Case {
        const char* name;
        float stored;
        std::uint8_t unit;
        float written;
    };
    // Minus zero must behave like zero for ohm-cm. A code past the table takes row 0, whose limits
    // are both 0, so 5.0 is clamped to 0.0. NaN gives the minimum (-40) for unconverted degC but
    // 0.0 for converted ohm-cm.
    const Case cases[] = {
        {"degF", 25.0F, 4, 77.0F},
        {"degF above its maximum", 250.0F, 4, 392.0F},
        {"ohm-cm of zero", 0.0F, 28, 1000.0F},
        {"ohm-cm of minus zero", -0.0F, 28, 1000.0F},
        {"ohm-cm", 2.0F, 28, 500000.0F},
        {"S/cm", 1500.0F, 27, 0.0015F},
        {"degC below its minimum", -50.0F, 3, -40.0F},
        {"degC unchanged", 21.5F, 3, 21.5F},
        {"NaN takes the minimum", kNaN, 3, -40.0F},
        {"NaN of a converted unit", kNaN, 28, 0.0F},
        {"a code past the table uses row 0", 5.0F, 200, 0.0F},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SetInfo(80, c.stored);
        // The context is pre-filled with -123 so that a conversion which wrote nothing could not
        // pass by leaving an earlier case's value.
        Put(APP_DATA_ItemId(DD_BLOCK_CALCONTEXT, DD_TYPE_FLOAT, 8), 0, -123.0F);
        CAL_UnitConvertClamp(APP_DATA_ItemId(DD_BLOCK_SENSORINFO, DD_TYPE_FLOAT, 80),
                             static_cast<CalUnit>(c.unit),
                             APP_DATA_ItemId(DD_BLOCK_CALCONTEXT, DD_TYPE_FLOAT, 8));
        // Exact equality relies on the single-precision steps matching the known answers above.
        EXPECT_EQ(ContextF(8), c.written);
    }
    // A source the dictionary refuses writes nothing.
    CAL_UnitConvertClamp(APP_DATA_ItemId(DD_BLOCK_SENSORINFO, DD_TYPE_FLOAT, 999), CalUnit::DegC,
                         APP_DATA_ItemId(DD_BLOCK_CALCONTEXT, DD_TYPE_FLOAT, 8));
    // The context still holds the 0.0 written by the last case above, since the refused source
    // leaves it untouched.
    EXPECT_EQ(ContextF(8), 0.0F);
}

// Sources 1 to 3 pass through as the element. Source 4 follows the sensor byte (0 gives 2, 1 gives
// 1). Source 5 with sensor 0 gives 2. Sources 0, 6 and 7 fall back to 3.
TEST_F(CalSetupTest, TemperatureElementOfTheChannel) {
    struct Case {
        std::uint8_t source;
        std::uint8_t reported;  // sensor byte item 10
        std::uint8_t element;
    };
    const Case cases[] = {{2, 3, 2}, {1, 3, 1}, {3, 1, 3}, {7, 1, 3}, {6, 0, 3},
                          {4, 0, 2}, {4, 1, 1}, {0, 3, 3}, {5, 0, 2}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message()
                     << "source " << int{c.source} << ", sensor " << int{c.reported});
        // Slot 0 of the temperature sources is set because the element is asked for channel 0.
        APP_SETTINGS_GetTempSources()->source[0] = c.source;
        Put(APP_DATA_ItemId(DD_BLOCK_SENSOR, DD_TYPE_BYTE, 10), 0, c.reported);
        EXPECT_EQ(UI_Channel_TempElement(0), c.element);
    }
}

// For type 1, loading copies config float 28 into calPressure, config byte 19 into its unit and
// config byte 17 into stability, and returns 1.
TEST_F(CalSetupTest, LoadingTakesTheChannelsItemsOrFixedValues) {
    SetConfig(28, 950.0F);
    SetConfigByte(19, 2);
    SetConfigByte(17, 1);
    EXPECT_EQ(CAL_Setup_LoadForType(1, 0), 1);
    EXPECT_EQ(CalSetupRecord.calPressure, 950.0F);
    EXPECT_EQ(CalSetupRecord.calPressureUnit, 2);
    EXPECT_EQ(CalSetupRecord.stability, 1);

    // Conductivity always starts at "Standard" and 2.0 %/degC.
    CalSetupRecord.compMode = 7;
    // Non-default values are set first so that loading type 5 visibly resets them to 1 and 2.0.
    CalSetupRecord.compCoefficient = 1.5F;
    EXPECT_EQ(CAL_Setup_LoadForType(5, 0), 1);
    EXPECT_EQ(CalSetupRecord.compMode, 1);
    EXPECT_EQ(CalSetupRecord.compCoefficient, 2.0F);

    // Types without settings leave the record as it is.
    const CalSetup before = CalSetupRecord;
    for (std::uint8_t type : {4, 9, 10, 11, 18, 19, 20, 22, 241}) {
        SCOPED_TRACE(int{type});
        // These types return 0; the record must keep both the compensation and the pressure values
        // it had.
        EXPECT_EQ(CAL_Setup_LoadForType(type, 0), 0);
        EXPECT_EQ(CalSetupRecord.compMode, before.compMode);
        EXPECT_EQ(CalSetupRecord.calPressure, before.calPressure);
    }
}

// One context item and the value it must hold afterwards.
struct Expect {
    // The item's data type sits in bits 16 to 23 of the id; ContextValue uses it to choose the
    // read width.
    DataItemId id;
    // A double holds every float, byte and u16 exactly. Float expectations are written as float
    // literals (20.9F) so they widen to the same double as the stored float.
    double value;
};
// Reads one context item at the width its id names; any type other than float or byte is read as
// 16 bits.
double ContextValue(DataItemId id) {
    switch (id >> 16 & 0xFF) {
        case DD_TYPE_FLOAT: {
            float v = 0;
            APP_DATA_Get(id, 0, &v, sizeof v);
            return v;
        }
        case DD_TYPE_BYTE: {
            std::uint8_t v = 0;
            APP_DATA_Get(id, 0, &v, sizeof v);
            return v;
        }
        default: {
            std::uint16_t v = 0;
            APP_DATA_Get(id, 0, &v, sizeof v);
            return v;
        }
    }
}
// Context id helpers by type (float, byte, u16), used to keep the expectation lists short.
constexpr DataItemId F(std::uint16_t n) {
    return APP_DATA_ItemId(DD_BLOCK_CALCONTEXT, DD_TYPE_FLOAT, n);
}
constexpr DataItemId B(std::uint16_t n) {
    return APP_DATA_ItemId(DD_BLOCK_CALCONTEXT, DD_TYPE_BYTE, n);
}
constexpr DataItemId W(std::uint16_t n) {
    return APP_DATA_ItemId(DD_BLOCK_CALCONTEXT, DD_TYPE_U16, n);
}

// PrepareContext is driven per sensor type, and the case checks the returned next screen and the
// context items it writes.
TEST_F(CalSetupTest, ContextPreparationPerSensorType) {
    struct Case {
        const char* name;
        std::uint8_t type;
        std::uint8_t mode;  // 1 digital
        std::uint16_t method;
        std::uint16_t adjust;
        CalUnit unit;
        std::uint8_t defaults_pending;
        std::uint32_t target;
        std::vector<Expect> expects;
    };
    // The value every expected float item is pre-filled with. The case without pending defaults
    // expects it to survive in F(5).
    const float kNone = -7.0F;  // what the context held before
    const std::vector<Case> cases = {
        {"analog ozone, Process, Slope",
         13,
         0,
         CAL_TEXT_PROCESS,
         CAL_TEXT_SLOPE,
         CalUnit::Ppm,
         1,
         SCREEN_CAL_PROCEDURE,
         {{F(5), 100.0}, {B(14), 0}}},
        {"optical O2, Offset, % air",
         12,
         1,
         CAL_TEXT_ONE_POINT,
         CAL_TEXT_OFFSET,
         CalUnit::PercentAir,
         1,
         SCREEN_CAL_PROCEDURE,
         {{F(5), 0.0}, {B(14), 1}}},
        {"optical O2, Offset, mbar",
         12,
         1,
         CAL_TEXT_ONE_POINT,
         CAL_TEXT_OFFSET,
         CalUnit::OptMbar,
         1,
         SCREEN_CAL_PROCEDURE,
         {{F(5), 206.0}}},
        {"optical O2 without pending defaults",
         12,
         1,
         CAL_TEXT_ONE_POINT,
         CAL_TEXT_OFFSET,
         CalUnit::OptMbar,
         0,
         SCREEN_CAL_PROCEDURE,
         {{F(5), kNone}}},
        {"amperometric O2, Slope, mmHg",
         1,
         1,
         CAL_TEXT_ONE_POINT,
         CAL_TEXT_SLOPE,
         CalUnit::O2Mmhg,
         1,
         SCREEN_CAL_PROCEDURE,
         {{F(5), 159.17808F}, {B(14), 0}}},
        {"TDL, %V of gas 2, 1-Point",
         21,
         1,
         CAL_TEXT_ONE_POINT,
         CAL_TEXT_SLOPE,
         CalUnit::TdlPercentGas2,
         1,
         SCREEN_TDL_CAL,
         {{B(19), 2},
          {B(18), 19},
          {F(5), 20.9F},
          {B(7), 0},
          {B(11), 1},
          {B(16), 20},
          {W(5), 1000},
          {F(8), 23.0},
          {F(9), 1013.0},
          {B(0), 1}}},
        {"conductivity",
         5,
         1,
         CAL_TEXT_ONE_POINT,
         CAL_TEXT_SLOPE,
         CalUnit::Siemens,
         1,
         SCREEN_CAL_PROCEDURE,
         {{B(17), 1}, {F(7), 2.0}}},
        {"digital pH, degC from a NaN sensor value",
         0,
         1,
         CAL_TEXT_ONE_POINT,
         CAL_TEXT_SLOPE,
         CalUnit::DegC,
         1,
         SCREEN_CAL_WIZARD,
         {{F(5), -40.0}, {B(0), 4}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        APP_DATA_ClearCalContext();
        // Each expected item is first given a sentinel (99, 9999 or kNone), so an item
        // PrepareContext does not write stays at a visible value.
        for (const Expect& e : c.expects) {
            if ((e.id >> 16 & 0xFF) == DD_TYPE_BYTE) {
                Put(e.id, 0, std::uint8_t{99});
            } else if ((e.id >> 16 & 0xFF) == DD_TYPE_U16) {
                Put(e.id, 0, std::uint16_t{9999});
            } else {
                Put(e.id, 0, kNone);
            }
        }
        // The channel's own compensation and a stored sensor value that is no number.
        SetConfigByte(1, 9);
        SetInfo(147, kNaN);
        // Channel 0 is set running with the case's type and mode; the record starts from defaults
        // with only sensorType set.
        Channel(0, c.type, c.mode, CHANNEL_STATE_RUNNING);
        CalChannel = 0;
        CalSetupRecord = CalSetup{};
        CalSetupRecord.sensorType = c.type;
        // Stops the case if loading fails, since everything after it would run on an unloaded
        // record.
        ASSERT_EQ(CAL_Setup_LoadForType(c.type, 0), 1);
        // Method and defaultsPending are set after loading, so PrepareContext sees the case's
        // values.
        CalSetupRecord.method = c.method;
        CalSetupRecord.defaultsPending = c.defaults_pending;
        EXPECT_EQ(CAL_Setup_PrepareContext(c.unit, c.adjust), c.target);
        for (const Expect& e : c.expects) {
            SCOPED_TRACE(testing::Message() << std::hex << e.id);
            EXPECT_EQ(ContextValue(e.id), e.value);
        }
        // defaultsPending is cleared in every case, including the one that starts at 0.
        EXPECT_EQ(CalSetupRecord.defaultsPending, 0);
    }
}

// An extended digital pH sensor (class 2, group 1, model 4) learns the coming calibration: sensor
// byte 75 = 0x20 | code, byte 77 = 1, and the channel's update job (41 for a memory-page sensor).
TEST_F(CalSetupTest, ExtendedPhSensorIsToldTheCalibration) {
    // byte75 is the expected sensor byte 75 when the sensor is extended.
    struct Case {
        CalUnit unit;
        std::uint16_t method;
        std::uint8_t stability;
        std::uint8_t byte75;
    };
    // Two-point pH with stability 2 gives code 1 (0x21); with stability 0 it gives 4 (0x24).
    // Process gives 6, ORP 7, degC 9, one-point pH 0, and the standard method 0x10, each ORed with
    // 0x20.
    const Case cases[] = {
        {CalUnit::Ph, CAL_TEXT_TWO_POINT, 2, 0x21},   {CalUnit::Ph, CAL_TEXT_TWO_POINT, 0, 0x24},
        {CalUnit::Ph, CAL_TEXT_PROCESS, 2, 0x26},     {CalUnit::Orp, CAL_TEXT_ONE_POINT, 2, 0x27},
        {CalUnit::DegC, CAL_TEXT_ONE_POINT, 2, 0x29}, {CalUnit::Ph, CAL_TEXT_ONE_POINT, 1, 0x20},
        {CalUnit::Ph, CAL_TEXT_STANDARD, 1, 0x30},
    };
    // Every case runs on both sensor kinds. The plain one must leave bytes 75 and 77 at 0 and
    // queue no job.
    for (const bool extended : {true, false}) {
        for (const Case& c : cases) {
            SCOPED_TRACE(testing::Message() << (extended ? "extended " : "plain ") << "unit "
                                            << int{CAL_UnitCode(c.unit)} << " method " << c.method
                                            << " stability " << int{c.stability});
            // Done per case so that jobs from an earlier case are not counted by WaitingJobs.
            APP_LINK_Initialize();
            Put(APP_DATA_ItemId(DD_BLOCK_SENSOR, DD_TYPE_BYTE, 75), 0, std::uint8_t{0});
            Put(APP_DATA_ItemId(DD_BLOCK_SENSOR, DD_TYPE_BYTE, 77), 0, std::uint8_t{0});
            if (extended) {
                HistoryPh(4);
            } else {
                Class2();  // class 1, the plain kind
            }
            CalChannel = 0;
            CalSetupRecord = CalSetup{};
            CalSetupRecord.method = c.method;
            CalSetupRecord.stability = c.stability;
            // The next screen is the wizard for every unit and method here.
            EXPECT_EQ(CAL_Setup_PrepareContext(c.unit, CAL_TEXT_SLOPE), SCREEN_CAL_WIZARD);
            EXPECT_EQ(SensorB(75), extended ? c.byte75 : 0);
            EXPECT_EQ(SensorB(77), extended ? 1 : 0);
            EXPECT_EQ(WaitingJobs(),
                      extended ? std::vector<std::uint16_t>{41} : std::vector<std::uint16_t>{});
        }
    }
}

}  // namespace
