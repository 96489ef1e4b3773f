// CO2, gas-analyser and pressure units: dissolved CO2 of a pH-type electrode, the sensors' own
// values by type, and the process pressure in its configured unit.
#include <gtest/gtest.h>

#include <cstdint>

#include "mea_units_test_support.h"

namespace {

// Channel 0 runs as type 16 with 0 as the third Channel argument, which the status test treats as
// an analog electrode. The items and config that the electrode cases read are preset here, so each
// test changes only what it checks.
class MeaUnitsGas : public mea_test::UnitFixture {
  protected:
    void SetUp() override {
        UnitFixture::SetUp();
        Channel(0, 16, 0, CHANNEL_STATE_RUNNING);
        SetSensorValue(56, 7.0f);
        SetSensorValue(57, -59.16f);
        SetSensorValue(32, 0.0f);
        SetSensorStatus(32, 0);
        SetSensorValue(11, 25.0f);
        SetSensorStatus(19, 0);
        SetSensorValue(66, 0.001f);
        SetSensorValue(65, 0.0f);
        SetConfig(9, 1013.0f);
    }
    // Run first marks the slot -99 with status 99, so passing checks prove the unit wrote both;
    // the default tolerance of 0 lets the invalid cases prove the value was set to exactly 0.
    static void Expect(std::uint32_t unit, std::uint8_t type, float value, std::uint8_t status,
                       float tolerance = 0.0f) {
        Run(unit, type);
        EXPECT_NEAR(Value(), value, tolerance) << unit;
        EXPECT_EQ(Status(), status) << unit;
    }
};

TEST_F(MeaUnitsGas, DissolvedCo2FromTheElectrode) {
    struct Case {
        std::uint32_t unit;
        float value;
    };
    constexpr Case kCases[] = {
        {73, 7.04455f}, {74, 7.04455f}, {75, 5.28385f}, {77, 9.87533f}, {76, 0.717859f},
    };
    for (const Case& c : kCases) {
        // The tolerance is relative: for 7.04455 it is about 1.4e-4.
        Expect(c.unit, 16, c.value, 0, 2e-5f * c.value);
    }
    // Outside 0..60 degC, or with an invalid temperature or potential, every unit is invalid.
    for (const Case& c : kCases) {
        // Each fault is set and undone on its own, so every Expect checks one cause; status 2 on
        // item 32 is passed on as 2.
        SetSensorValue(11, 61.0f);
        Expect(c.unit, 16, 0.0f, 3);
        SetSensorValue(11, 25.0f);
        SetSensorStatus(19, 1);
        Expect(c.unit, 16, 0.0f, 3);
        SetSensorStatus(19, 0);
        SetSensorStatus(32, 2);
        Expect(c.unit, 16, 0.0f, 2);
        SetSensorStatus(32, 0);
    }
}

TEST_F(MeaUnitsGas, ADigitalCo2SensorsOwnStatus) {
    // With 1 as the third argument, status 1 on item 33 replaces the result by a fixed value per
    // unit, while status 3 keeps the computed value.
    Channel(0, 16, 1, CHANNEL_STATE_RUNNING);
    SetSensorStatus(33, 1);
    Expect(73, 16, 2000.0f, 1);
    Expect(75, 16, 1500.0f, 1);
    Expect(77, 16, 5000.0f, 1);
    Expect(76, 16, 200.0f, 1);
    SetSensorStatus(33, 2);
    Expect(73, 16, 0.0f, 2);
    SetSensorStatus(33, 3);
    Expect(73, 16, 7.04455f, 0, 2e-4f);
    // An analog electrode has no such status.
    Channel(0, 16, 0, CHANNEL_STATE_RUNNING);
    SetSensorStatus(33, 1);
    Expect(73, 16, 7.04455f, 0, 2e-4f);
}

TEST_F(MeaUnitsGas, SensorValuesByType) {
    // Each source item holds its own number, its status the number modulo 3.
    for (std::uint8_t item = 13; item < 70; ++item) {
        // Since each item holds its own number, an expected value names the item read, e.g. unit
        // 78 of type 17 reads item 23; a 0 with status 0 marks a pair that writes 0 with status 0.
        SetSensorValue(item, item);
        SetSensorStatus(item, static_cast<std::uint8_t>(item % 3));
    }
    struct Case {
        std::uint32_t unit;
        std::uint8_t type;
        float value;
        std::uint8_t status;
    };
    constexpr float kMmHg = 0.75006168f;
    // Unit 119 scales what it reads by kMmHg: 44 × 0.75006168 ≈ 33.0027.
    constexpr Case kCases[] = {
        {78, 17, 23, 0},  {79, 17, 25, 2},          {52, 12, 44, 1},          {64, 17, 27, 1},
        {52, 21, 25, 0},  {119, 12, 44 * kMmHg, 1}, {119, 17, 27 * kMmHg, 1}, {119, 21, 0, 0},
        {111, 21, 13, 0}, {112, 21, 15, 2},         {113, 21, 17, 1},         {114, 21, 19, 0},
        {117, 21, 21, 2}, {118, 21, 23, 1},         {123, 12, 57, 2},         {78, 21, 0, 0},
        {111, 17, 0, 0},  {123, 17, 0, 0},          {52, 16, 0, 0},           {115, 17, 0, 0},
        {116, 12, 0, 0},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(testing::Message() << "unit " << c.unit << " type " << int{c.type});
        Expect(c.unit, c.type, c.value, c.status, 1e-4f);
    }
}

TEST_F(MeaUnitsGas, RangesOfTheDerivedSensorValues) {
    // Unit 110 divides item 23 by 10: 50 gives 5, 100 gives 10 flagged 1, and status 2 on item 21
    // replaces that flag.
    SetSensorValue(23, 50.0f);
    SetSensorStatus(21, 0);
    // g/100 mL reads item 23 of any type.
    Expect(110, 16, 5.0f, 0, 1e-6f);
    SetSensorValue(23, 100.0f);
    Expect(110, 17, 10.0f, 1, 1e-6f);
    SetSensorStatus(21, 2);
    Expect(110, 17, 10.0f, 2, 1e-6f);

    // Units 115 and 116 read item 25; -1 is flagged 2, 25000 is flagged 1, and status 3 on item 33
    // makes the status 3.
    SetSensorValue(25, 1013.25f);
    SetSensorStatus(33, 0);
    Expect(115, 21, 101.325f, 0, 1e-3f);
    Expect(116, 21, 14.696f, 0, 1e-3f);
    SetSensorValue(25, -1.0f);
    Run(115, 21);
    EXPECT_EQ(Status(), 2);
    SetSensorValue(25, 25000.0f);
    Run(115, 21);
    EXPECT_EQ(Status(), 1);
    Run(116, 21);
    EXPECT_EQ(Status(), 1);
    SetSensorStatus(33, 3);
    Run(116, 21);
    EXPECT_EQ(Status(), 3);
}

TEST_F(MeaUnitsGas, ProcessPressureInItsConfiguredUnit) {
    // With byte 18 at 0, config 29 is the pressure and byte 20 picks its divisor, giving 1013.25,
    // 759.94, 101.325, 1013.25 and 14.696 for indices 0 to 4.
    SetConfig(29, 1013.25f);
    SetConfigByte(18, 0);
    struct Case {
        std::uint8_t index;
        float value;
    };
    for (const Case c : {Case{0, 1013.25f}, Case{1, 759.94f}, Case{2, 101.325f}, Case{3, 1013.25f},
                         Case{4, 14.696f}}) {
        SetConfigByte(20, c.index);
        Expect(56, 16, c.value, 0, 1e-2f);
    }
    // An index without a unit would read past the divisors: invalid.
    SetConfigByte(20, 5);
    Expect(56, 16, 0.0f, 3);
    SetConfigByte(20, 255);
    Expect(56, 16, 0.0f, 3);
    // Measured pressure with its own index.
    SetConfigByte(18, 1);
    SetConfigByte(21, 2);
    SetSensorValue(51, 2000.0f);
    Expect(56, 16, 200.0f, 0, 1e-3f);
    // The optical sensor: its own pressure and indices.
    SetConfigByte(27, 0);
    SetConfig(47, 500.0f);
    SetConfigByte(29, 3);
    Expect(56, 12, 500.0f, 0);
    SetConfigByte(27, 1);
    SetSensorValue(56, 800.0f);
    SetConfigByte(30, 2);
    Expect(56, 12, 80.0f, 0, 1e-4f);
}

}  // namespace
