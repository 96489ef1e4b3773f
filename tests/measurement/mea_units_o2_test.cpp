// Oxygen and ozone units: the amperometric model on an analog type-1 channel, its temperature
// gate and range limits by type, the optical sensor's own values, and dissolved ozone.
#include <gtest/gtest.h>

#include <cstdint>

#include "mea_units_test_support.h"

namespace {

class MeaUnitsO2 : public mea_test::UnitFixture {
  protected:
    void SetUp() override {
        UnitFixture::SetUp();
        Channel(0, 1, 0, CHANNEL_STATE_RUNNING);
        SetSensorValue(46, 1000.0f);
        SetSensorStatus(45, 0);
        SetSensorValue(11, 25.0f);
        SetSensorStatus(19, 0);
        SetInfo(0x26, 0.0f);
        SetInfo(0x27, 1.0f);
        SetConfig(30, 0.0f);
        SetConfig(29, 1013.0f);
        SetConfigByte(18, 0);
    }
    static void Expect(std::uint32_t unit, float value, std::uint8_t status, float tolerance,
                       std::uint8_t type = 1) {
        Run(unit, type);
        EXPECT_NEAR(Value(), value, tolerance) << unit;
        EXPECT_EQ(Status(), status) << unit;
    }
};

TEST_F(MeaUnitsO2, AirSaturatedWaterAtOneAtmosphere) {
    struct Case {
        std::uint32_t unit;
        float value;
    };
    constexpr Case kCases[] = {
        {20, 100.00f},   {29, 8.24405f}, {33, 8.24405f}, {120, 205.588f}, {121, 205.588f},
        {122, 154.204f}, {39, 20.95f},   {31, 20.295f},  {30, 202950.0f},
    };
    for (const Case& c : kCases) {
        Expect(c.unit, c.value, 0, 2e-5f * c.value + 2e-3f);
    }
    SetSensorValue(11, 20.0f);
    Expect(20, 112.59f, 0, 0.01f);
    Expect(29, 10.2114f, 0, 2e-4f);
}

TEST_F(MeaUnitsO2, PressureAndSalinityInputs) {
    // The measured process pressure replaces the manual one when configured.
    SetSensorValue(50, 506.5f);
    SetConfigByte(18, 1);
    Expect(31, 40.59f, 0, 0.01f);
    // Dissolved oxygen always uses the fixed pressure.
    Expect(29, 8.24405f, 0, 2e-4f);
    SetConfig(30, 10.0f);
    Run(29, 1);
    EXPECT_LT(Value(), 8.0f);
}

TEST_F(MeaUnitsO2, TemperatureGate) {
    SetSensorValue(11, 80.0f);
    Run(29, 1);
    EXPECT_EQ(Status(), 0);
    for (const float t : {80.01f, -10.01f}) {
        SetSensorValue(11, t);
        for (const std::uint32_t unit : {20u, 29u, 120u, 31u}) {
            Expect(unit, 0.0f, 3, 0.0f);
        }
    }
    SetSensorValue(11, 25.0f);
    SetSensorStatus(19, 2);
    Expect(29, 0.0f, 3, 0.0f);
}

TEST_F(MeaUnitsO2, RangeLimitsByType) {
    SetSensorValue(46, 3000.0f);  // about 24.7 mg/L
    Run(29, 1);
    EXPECT_EQ(Status(), 0);
    for (const std::uint8_t type : {2, 3, 15}) {
        Run(29, type);
        EXPECT_EQ(Status(), 1) << int{type};
    }
    SetSensorValue(46, 7000.0f);
    Run(29, 1);
    EXPECT_EQ(Status(), 1);
    SetSensorValue(46, -10.0f);
    Expect(29, -0.0824405f, 2, 1e-5f);
    // No air calibration: the partial pressures are invalid, saturation reads above range.
    SetSensorValue(46, 1000.0f);
    SetInfo(0x27, 0.0f);
    Expect(120, 0.0f, 3, 0.0f);
    Expect(122, 0.0f, 3, 0.0f);
    Expect(20, 0.0f, 1, 0.0f);
}

TEST_F(MeaUnitsO2, OpticalSensorShowsItsOwnValues) {
    struct Case {
        std::uint32_t unit;
        std::uint8_t item;
        std::uint8_t status;
    };
    constexpr Case kCases[] = {
        {20, 38, 25}, {39, 40, 27}, {29, 42, 29}, {30, 46, 33}, {51, 48, 35}};
    SetSensorStatus(19, 3);  // no gate for the sensor's own values
    for (const Case& c : kCases) {
        SetSensorValue(c.item, static_cast<float>(c.item) + 0.5f);
        SetSensorStatus(c.status, static_cast<std::uint8_t>(c.status % 3));
        Expect(c.unit, static_cast<float>(c.item) + 0.5f, c.status % 3, 0.0f, 12);
    }
    // % O2 in gas is measured by the optical sensor only.
    Expect(51, 0.0f, 0, 0.0f, 1);
}

TEST_F(MeaUnitsO2, SensorCurrents) {
    SetSensorValue(46, 1234.0f);
    SetSensorStatus(45, 1);
    Expect(32, 1.234f, 1, 1e-6f);
    SetSensorValue(46, -1e7f);
    Expect(32, -10000.0f, 2, 0.01f);
    // A digital type-15 sensor judges the current against its own limits.
    Channel(0, 15, 1, CHANNEL_STATE_RUNNING);
    SetSensorStatus(45, 0);
    SetSensorValue(29, 0.5f);
    SetSensorValue(28, 2.0f);
    for (const float current : {400.0f, 1000.0f, 2500.0f}) {
        SetSensorValue(46, current);
        Run(32, 15);
        EXPECT_EQ(Status(), current < 500.0f ? 2 : (current > 2000.0f ? 1 : 0)) << current;
    }
    SetSensorValue(58, 12.5f);
    SetSensorStatus(40, 2);
    Expect(55, 12.5f, 2, 0.0f, 13);
}

TEST_F(MeaUnitsO2, DissolvedOzone) {
    Channel(0, 13, 0, CHANNEL_STATE_RUNNING);
    SetInfo(0x26, 0.0f);
    SetInfo(0x27, -1.0f);
    SetSensorValue(11, 25.0f);
    SetSensorValue(58, -100.0f);
    Run(53, 13);
    EXPECT_GT(Value(), 0.0f);
    EXPECT_EQ(Status(), 0);
    const float per_unit = Value() / 100.0f;
    // A negative result shows as 0 without a range status.
    SetSensorValue(58, 100.0f);
    Expect(53, 0.0f, 0, 0.0f, 13);
    // Above the analog limit of 5.
    SetSensorValue(58, -6.0f / per_unit);
    Expect(54, 6.0f, 1, 1e-4f, 13);
    // The temperature is judged from its value alone.
    SetSensorStatus(19, 3);
    SetSensorValue(58, -100.0f);
    Run(53, 13);
    EXPECT_EQ(Status(), 0);
    SetSensorValue(11, 51.0f);
    Expect(53, 0.0f, 3, 0.0f, 13);
}

}  // namespace
