// Temperature and pH-family units: values and statuses from the averaged sensor items, the
// digital pH sensors' own range flags and pH, and the invalid inputs that still write the slot.
#include <gtest/gtest.h>

#include <cstdint>

#include "mea_units_test_support.h"

namespace {

class MeaUnitsPh : public mea_test::UnitFixture {
  protected:
    void SetUp() override {
        UnitFixture::SetUp();
        // Calibrated pH electrode, ideal slope, no solution compensation.
        SetConfig(0, 7.0f);
        SetConfig(1, 0.0f);
        SetConfig(2, 25.0f);
        SetSensorValue(55, 0.0f);
        SetSensorValue(57, -59.16f);
        SetSensorValue(11, 25.0f);
        SetSensorStatus(18, 0);
        SetSensorStatus(19, 0);
        SetSensorStatus(32, 0);
        SetSensorStatus(45, 0);
    }
};

TEST_F(MeaUnitsPh, PhFollowsTheElectrodeModel) {
    struct Case {
        float potential;
        float temperature;
        float slope;
        float value;
        std::uint8_t status;
    };
    constexpr Case kCases[] = {
        {-177.48f, 25.0f, -59.16f, 10.0f, 0},
        {-177.48f, 50.0f, -59.16f, 9.7679f, 0},
        {0.0f, 25.0f, -59.16f, 7.0f, 0},
        // A slope of zero cannot give a pH: the slot shows 0, not what was left in the record.
        {-177.48f, 25.0f, 0.0f, 0.0f, 3},
        // A potential beyond 1500 mV points to the opposite pH direction.
        {1600.0f, 25.0f, -59.16f, 0.0f, 2},
        {-1600.0f, 25.0f, -59.16f, 0.0f, 1},
        {-177.48f, 131.0f, -59.16f, 0.0f, 3},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(testing::Message() << c.potential << " mV, " << c.temperature << " degC");
        SetSensorValue(32, c.potential);
        SetSensorValue(11, c.temperature);
        SetSensorValue(57, c.slope);
        Run(21);
        EXPECT_NEAR(Value(), c.value, 1e-4f);
        EXPECT_EQ(Status(), c.status);
    }
}

TEST_F(MeaUnitsPh, ADigitalSensorsOwnPhAndRangeFlagsApply) {
    SetSensorValue(32, -177.48f);
    SetSensorValue(36, 6.5f);
    SetSensorStatus(36, 0);
    SetInfo(155, 0.25f);
    Class1();
    Run(21);
    EXPECT_NEAR(Value(), 6.75f, 1e-5f);
    EXPECT_EQ(Status(), 0);

    struct Case {
        std::uint8_t flags;
        std::uint8_t status;
    };
    for (const Case c : {Case{0x04, 1}, Case{0x03, 2}, Case{0x05, 0}, Case{0xC4, 1}}) {
        SCOPED_TRACE(int{c.flags});
        SetSensorStatus(45, c.flags);
        Class2();
        Run(21);
        EXPECT_EQ(Status(), c.status);
        // Other sensor types and analog pH sensors have no flags of their own.
        Run(21, 16);
        EXPECT_EQ(Status(), 0);
        Kind(0, 0, 0);
        Run(21);
        EXPECT_EQ(Status(), 0);
    }
    // The sensor's own pH failed: the pH comes from the potential.
    Class1();
    SetSensorStatus(45, 0);
    SetSensorStatus(36, 3);
    Run(21);
    EXPECT_NEAR(Value(), 10.0f, 1e-4f);
}

TEST_F(MeaUnitsPh, TemperatureInCelsiusAndFahrenheit) {
    SetSensorValue(11, 25.0f);
    Run(7);
    EXPECT_EQ(Value(), 25.0f);
    EXPECT_EQ(Status(), 0);
    Run(8);
    EXPECT_NEAR(Value(), 77.0f, 1e-5f);
    EXPECT_EQ(Status(), 0);
    // degC passes the averaged status on, degF the raw one.
    SetSensorStatus(19, 2);
    Run(7);
    EXPECT_EQ(Status(), 2);
    Run(8);
    EXPECT_EQ(Status(), 0);
    SetSensorStatus(18, 1);
    Run(8);
    EXPECT_EQ(Status(), 1);
    SetSensorStatus(18, 0);
    SetSensorStatus(19, 0);

    struct Case {
        std::uint8_t flags;
        std::uint8_t status;
    };
    Class2();
    for (const Case c : {Case{0x80, 1}, Case{0x40, 2}, Case{0xC0, 0}, Case{0x3F, 0}}) {
        SCOPED_TRACE(int{c.flags});
        SetSensorStatus(45, c.flags);
        for (const std::uint32_t unit : {7u, 8u}) {
            Run(unit);
            EXPECT_EQ(Status(), c.status) << unit;
        }
    }
    // The flags only raise a status 0.
    SetSensorStatus(45, 0x80);
    SetSensorStatus(19, 2);
    Run(7);
    EXPECT_EQ(Status(), 2);
}

TEST_F(MeaUnitsPh, RedoxInVoltsWithOffsetAndRange) {
    SetInfo(48, 20.0f);
    struct Case {
        float potential;
        std::uint8_t item_status;
        float value;
        std::uint8_t status;
    };
    constexpr Case kCases[] = {
        {200.0f, 0, 0.22f, 0},
        {1600.0f, 0, 1.62f, 1},
        {-1600.0f, 0, -1.58f, 2},
        {200.0f, 2, 0.0f, 2},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.potential);
        SetSensorValue(34, c.potential);
        SetSensorStatus(34, c.item_status);
        Run(23);
        EXPECT_NEAR(Value(), c.value, 1e-5f);
        EXPECT_EQ(Status(), c.status);
    }
    // A class-1 sensor applies its offset itself, and reports redox ranges only with the redox
    // feature.
    SetSensorValue(34, 1600.0f);
    SetSensorStatus(34, 0);
    Class1();
    Run(23);
    EXPECT_NEAR(Value(), 1.6f, 1e-5f);
    EXPECT_EQ(Status(), 1);
    SetSensorValue(34, 100.0f);
    SetSensorStatus(45, 0x20);
    Run(23);
    EXPECT_EQ(Status(), 0);
    Class1(0x04);
    Run(23);
    EXPECT_EQ(Status(), 1);
    SetSensorStatus(45, 0x18);
    Run(23);
    EXPECT_EQ(Status(), 2);
}

TEST_F(MeaUnitsPh, ElectrodeVoltageRangeOnAnalogInputsOnly) {
    SetSensorValue(32, -1600.0f);
    SetSensorStatus(32, 0);
    Channel(0, 0, 0, CHANNEL_STATE_RUNNING);
    Run(22);
    EXPECT_NEAR(Value(), -1.6f, 1e-5f);
    EXPECT_EQ(Status(), 2);
    SetSensorValue(32, 1600.0f);
    Run(22);
    EXPECT_EQ(Status(), 1);
    Channel(0, 0, 1, CHANNEL_STATE_RUNNING);
    Run(22);
    EXPECT_NEAR(Value(), 1.6f, 1e-5f);
    EXPECT_EQ(Status(), 0);
}

TEST_F(MeaUnitsPh, MembraneResistancesCopyTheirItems) {
    SetSensorValue(42, 150.0f);
    SetSensorStatus(49, 1);
    SetSensorValue(45, 12.5f);
    SetSensorStatus(51, 2);
    for (const std::uint32_t unit : {24u, 72u}) {
        Run(unit);
        EXPECT_EQ(Value(), 150.0f) << unit;
        EXPECT_EQ(Status(), 1) << unit;
    }
    for (const std::uint32_t unit : {25u, 71u}) {
        Run(unit);
        EXPECT_EQ(Value(), 12.5f) << unit;
        EXPECT_EQ(Status(), 2) << unit;
    }
}

}  // namespace
