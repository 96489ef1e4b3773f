// Conductivity-family units on one channel: compensated and uncompensated resistivity and
// conductivity, dissolved solids, the chemical concentrations and the user's curve.
#include <gtest/gtest.h>

#include <cstdint>

#include "app_settings_sensor.h"
#include "chem_conc.h"
#include "mea_units_test_support.h"

namespace {

constexpr std::uint8_t kType = 5;

class MeaUnitsCond : public mea_test::UnitFixture {
  protected:
    void SetUp() override {
        UnitFixture::SetUp();
        Channel(0, kType, 1, CHANNEL_STATE_RUNNING);
        SetSensorValue(11, 25.0f);
        SetSensorStatus(19, 0);
        SetSensorStatus(36, 0);
        SetSensorStatus(38, 0);
        SetSensorStatus(39, 0);
        Mode(1);
    }
    // Compensation mode of slot 2.
    static void Mode(std::uint8_t mode) { SetConfigByte(8 + 2, mode); }
    static void Resistivity(float value, std::uint8_t status = 0) {
        SetSensorValue(35, value);
        SetSensorStatus(36, status);
    }
    static void Conductivity(float value, std::uint8_t status = 0) {
        SetSensorValue(38, value);
        SetSensorStatus(39, status);
    }
    static void Expect(std::uint32_t unit, float value, std::uint8_t status, float tolerance) {
        Run(unit, kType);
        EXPECT_NEAR(Value(), value, tolerance) << unit;
        EXPECT_EQ(Status(), status) << unit;
    }
};

TEST_F(MeaUnitsCond, CompensatedResistivityAndConductivity) {
    Resistivity(1e5f);
    SetSensorValue(11, 50.0f);
    Expect(2, 157703.1f, 0, 0.5f);
    Expect(3, 6.34103e-6f, 0, 1e-10f);
    Expect(4, 6.34103e-4f, 0, 1e-8f);
    // Without compensation the resistivity passes as it stands.
    Mode(0);
    Expect(2, 1e5f, 0, 0.0f);
    Expect(3, 1e-5f, 0, 1e-11f);
    Mode(1);

    // A resistivity out of range reads as a conductivity out of the other end.
    struct Case {
        std::uint8_t resistivity_status;
        std::uint8_t conductivity_status;
    };
    for (const Case c : {Case{1, 0}, Case{2, 1}, Case{3, 3}}) {
        SCOPED_TRACE(int{c.resistivity_status});
        Resistivity(1e5f, c.resistivity_status);
        Expect(2, 0.0f, c.resistivity_status, 0.0f);
        Expect(3, 0.0f, c.conductivity_status, 0.0f);
        Expect(4, 0.0f, c.conductivity_status, 0.0f);
    }
    // An invalid temperature makes a compensated value invalid, not an uncompensated one.
    Resistivity(1e5f);
    SetSensorStatus(19, 1);
    Expect(2, 0.0f, 3, 0.0f);
    Mode(0);
    Expect(2, 1e5f, 0, 0.0f);
}

TEST_F(MeaUnitsCond, UncompensatedValuesCopyTheirItems) {
    Resistivity(2500.0f, 2);
    Conductivity(4e-4f, 1);
    Expect(5, 2500.0f, 2, 0.0f);
    Expect(6, 4e-4f, 1, 0.0f);
    Expect(40, 4e-2f, 1, 1e-9f);
}

// A sensor of type 4 has no resistivity: the compensated units show an invalid 0.
TEST_F(MeaUnitsCond, TypeFourHasNoCompensatedResistivity) {
    Resistivity(1e5f);
    for (const std::uint32_t unit : {2u, 3u, 12u}) {
        Run(unit, 4);
        EXPECT_EQ(Value(), 0.0f) << unit;
        EXPECT_EQ(Status(), 3) << unit;
    }
}

// Natural-water compensation beyond the 0-35.9 degC of its fit: the value is kept and marked out
// of range in every unit built on it, never a clean value. Resistivities: value / (1 - (T - 25)
// f(T)) with the natural-water polynomial f (independent single-precision script); conductivity
// its inverse.
TEST_F(MeaUnitsCond, NaturalWaterOutsideItsFitIsMarkedOutOfRange) {
    Mode(11);
    Resistivity(1e5f);
    struct Case {
        float t;
        float resistivity;
        std::uint8_t status;
    };
    const Case kCases[] = {{20.0f, 89629.45f, 0}, {80.0f, 321164.7f, 1}, {-5.0f, 43961.93f, 2}};
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.t);
        SetSensorValue(11, c.t);
        Expect(2, c.resistivity, c.status, c.resistivity * 2e-6f);
        Expect(3, 1.0f / c.resistivity, c.status, 1e-6f / c.resistivity);
        Expect(4, c.status == 0 ? 100.0f / c.resistivity : 0.0f, c.status, 1e-4f / c.resistivity);
        if (c.status != 0) {
            Expect(12, 0.0f, c.status, 0.0f);
        }
    }
}

// Ultrapure water in ammonia mode reads as the model's pure water, 1 / 5.51613e-8 S/cm = 18.129
// MOhm.cm (float64 script), not as a resistivity past range shown as a clean 0 S/cm.
TEST_F(MeaUnitsCond, AmmoniaModeReadsUltrapureWaterAsPureWater) {
    Mode(10);
    Resistivity(18.18e6f);
    Expect(2, 18129302.0f, 0, 200.0f);
    Expect(3, 1.0f / 18129302.0f, 0, 1e-12f);
}

TEST_F(MeaUnitsCond, DissolvedSolids) {
    Mode(0);
    Resistivity(1e4f);
    Expect(12, 46.1806f, 0, 1e-3f);
    Expect(11, 38.8240f, 0, 1e-3f);
    // Above its resistivity range the water counts as free of solids: 0, not the offset of the
    // solids line (0 x 462060 - 0.025416), which no water shows.
    Resistivity(1e4f, 1);
    Expect(12, 0.0f, 0, 0.0f);
    Expect(11, 0.0f, 0, 0.0f);
    // 100 MOhm.cm, 0.01 uS/cm, purer than water can be: max(1e-8 x 462060 - 0.025416, (((4.5024e-4
    // - 4.4225e-6 k) k + 0.050306) k - 6.7043e-4) x 10000) with k = 1e-5 is -0.02079 (by hand):
    // clamped to 0.
    Resistivity(1e8f);
    Expect(12, 0.0f, 0, 0.0f);
    Expect(11, 0.0f, 0, 0.0f);
    Resistivity(1e4f, 3);
    Expect(11, 0.0f, 3, 0.0f);
}

TEST_F(MeaUnitsCond, ChemicalConcentrationsAt25Degrees) {
    struct Case {
        std::uint32_t unit;
        float conductivity;
        float value;
        std::uint8_t status;
    };
    constexpr Case kCases[] = {
        {15, 0.053f, 0.98871f, 0}, {13, 0.05f, 1.06698f, 0}, {13, 0.7f, 19.184f, 0},
        {13, 0.9f, 0.0f, 1},       {17, 0.3f, 5.13856f, 0},  {18, 0.01f, 1.67291f, 0},
        {17, 2.0f, 30.0001f, 0},   {18, 0.001f, 0.0f, 0xFF},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(testing::Message() << c.unit << " at " << c.conductivity);
        Conductivity(c.conductivity);
        Run(c.unit, kType);
        if (c.status == 0xFF) {
            // Below its conductivity range % H3PO4 keeps its value and says so.
            EXPECT_EQ(Status(), 2);
            continue;
        }
        EXPECT_NEAR(Value(), c.value, 2e-4f * (1.0f + c.value));
        EXPECT_EQ(Status(), c.status);
    }
}

// % HCl reads the raw conductivity, so the slot's averaging does not reach it.
TEST_F(MeaUnitsCond, HydrochloricAcidReadsTheRawConductivity) {
    Conductivity(0.9f, 3);
    SetSensorValue(37, 0.3f);
    SetSensorStatus(38, 0);
    Expect(14, 3.20566f, 0, 1e-3f);
    SetSensorStatus(38, 2);
    Expect(14, 0.0f, 2, 0.0f);
}

TEST_F(MeaUnitsCond, SmallSodiumHydroxideShowsAsZero) {
    float c = 0.053f;
    while (c > 1e-6f && CHEM_ConcNaOH(c, 25.0f) >= 0.1f) {
        c *= 0.8f;
    }
    ASSERT_GT(CHEM_ConcNaOH(c, 25.0f), 0.0f);
    Conductivity(c);
    Expect(15, 0.0f, 0, 0.0f);
}

TEST_F(MeaUnitsCond, TemperatureAndConductivityStatusesOfTheConcentrations) {
    Conductivity(0.05f);
    // Out of its temperature range.
    SetSensorValue(11, 101.0f);
    Expect(13, 0.0f, 1, 0.0f);
    SetSensorValue(11, -13.0f);
    Expect(13, 0.0f, 2, 0.0f);
    // The conductivity status wins over the temperature's.
    Conductivity(0.05f, 3);
    Expect(13, 0.0f, 3, 0.0f);
    SetSensorValue(11, 25.0f);
    SetSensorStatus(19, 1);
    Expect(17, 0.0f, 3, 0.0f);
    Conductivity(0.05f);
    Expect(17, 0.0f, 1, 0.0f);
}

TEST_F(MeaUnitsCond, SodiumChlorideFromTheStandardCompensatedResistivity) {
    Mode(0);  // the class compensates with the standard model whatever the slot says
    struct Case {
        float resistivity;
        std::uint8_t resistivity_status;
        float value;
        std::uint8_t status;
    };
    constexpr Case kCases[] = {
        {10.0f, 0, 6.75635f, 0}, {3.0f, 0, 28.0001f, 0}, {1e8f, 0, 1e-8f, 0},
        {10.0f, 1, 0.0f, 0},     {10.0f, 2, 0.0f, 3},    {10.0f, 3, 0.0f, 3},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.resistivity);
        Resistivity(c.resistivity, c.resistivity_status);
        Expect(16, c.value, c.status, 1e-3f);
    }
    Resistivity(10.0f);
    SetSensorValue(11, 101.0f);
    Expect(16, 0.0f, 1, 0.0f);
}

TEST_F(MeaUnitsCond, UserCurve) {
    ConcCurveTable& table = *APP_SETTINGS_GetConcTable();
    table = ConcCurveTable{};
    table.temperature_points = 2;
    table.concentration_points = 2;
    // Concentrations 0 and 10 %; 0 degC: 0 and 1, 50 degC: 0 and 2.
    const float values[] = {0, 10, 0, 0, 0, 0, 0, 1, 0, 0, 0, 50, 0, 2};
    std::copy(std::begin(values), std::end(values), table.values);
    Conductivity(0.5f);
    SetSensorValue(11, 0.0f);
    Expect(57, 5.0f, 0, 1e-5f);
    SetSensorValue(11, 50.0f);
    Expect(57, 2.5f, 0, 1e-5f);
    Conductivity(0.5f, 1);
    Expect(57, 0.0f, 3, 0.0f);
    Conductivity(0.5f);
    SetSensorStatus(19, 2);
    Expect(57, 0.0f, 2, 0.0f);
    SetSensorStatus(19, 0);
    SetSensorValue(11, 201.0f);
    Expect(57, 0.0f, 1, 0.0f);
}

}  // namespace
