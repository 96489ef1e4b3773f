// Two-channel conductivity units: percent rejection, calculated pH and calculated CO2 against the
// slot's source channel, and the CO2 table.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>

#include "chem_cond.h"
#include "mea_private.h"
#include "mea_units_test_support.h"

namespace {

class MeaUnitsCond2 : public mea_test::UnitFixture {
  protected:
    void SetUp() override {
        UnitFixture::SetUp();
        Channel(0, 5, 1, CHANNEL_STATE_RUNNING);
        Channel(1, 5, 1, CHANNEL_STATE_RUNNING);
        Source(1);
        Local(1e5f);
        Second(1e5f);
        SetConfigByte(8 + 2, 1);  // standard compensation in slot 2
    }
    // The slot's source channel.
    static void Source(std::uint8_t channel) {
        MeasurementEntry* entry = APP_SETTINGS_GetMeasurementEntry(0, 4 + 2);
        entry->source_channel = channel;
        APP_SETTINGS_ActivateEntries(0);
    }
    static void Local(float resistivity, std::uint8_t status = 0, float temperature = 25.0f,
                      std::uint8_t temperature_status = 0) {
        SetSensorValue(35, resistivity);
        SetSensorStatus(36, status);
        SetSensorValue(11, temperature);
        SetSensorStatus(19, temperature_status);
    }
    // The second channel's rings and its raw statuses.
    static void Second(float resistivity, std::uint8_t status = 0, float temperature = 25.0f,
                       std::uint8_t temperature_status = 0) {
        const FilterSample r{1.0f, resistivity, 1, 0};
        const FilterSample t{1.0f, temperature, 1, 0};
        APP_FILTER_AddSample(APP_FILTER_GetRingA(1, 0), &r);
        APP_FILTER_AddSample(APP_FILTER_GetRingA(1, 1), &t);
        SetSensorStatus(35, status, 1);
        SetSensorStatus(19, temperature_status, 1);
    }
    static void Expect(std::uint32_t unit, float value, std::uint8_t status, float tolerance) {
        Run(unit, 5);
        EXPECT_NEAR(Value(), value, tolerance) << unit;
        EXPECT_EQ(Status(), status) << unit;
    }
};

TEST(MeaCo2Table, LooksUpAndInterpolates) {
    struct Case {
        float conductivity;
        float ppm;
    };
    constexpr Case kCases[] = {
        {1.43f, 1.5f},  {0.25f, 0.065f}, {0.0548f, 0.0f}, {0.05f, 0.0f},
        {5.46f, 20.0f}, {10.0f, 20.0f},  {3.88f, 10.0f},  {-1.0f, 0.0f},
    };
    for (const Case& c : kCases) {
        EXPECT_NEAR(mea::MEA_Co2FromConductivity(c.conductivity), c.ppm, 1e-5f) << c.conductivity;
    }
    EXPECT_EQ(mea::MEA_Co2FromConductivity(std::nanf("")), 0.0f);
}

TEST_F(MeaUnitsCond2, Rejection) {
    Expect(19, 0.0f, 0, 1e-4f);
    Local(2e5f);
    Expect(19, 50.0f, 0, 1e-2f);
    Local(0.5e5f);
    Expect(19, -100.0f, 2, 1e-2f);
    // Invalid inputs on either side.
    Local(1e5f, 1);
    Expect(19, 0.0f, 3, 0.0f);
    Local(1e5f);
    Second(1e5f, 0, 25.0f, 2);
    Expect(19, 0.0f, 3, 0.0f);
    // Without compensation the temperatures do not matter.
    SetConfigByte(8 + 2, 0);
    Expect(19, 0.0f, 0, 1e-4f);
}

TEST_F(MeaUnitsCond2, CalculatedPh) {
    Local(1e5f);
    Second(1e6f);
    const float ka = 1e6f / CHEM_PureWaterTempComp(1, 1e5f, 25.0f, CHEM_PW_AMMONIA);
    const float kb = 1e6f / CHEM_PureWaterTempComp(1, 1e6f, 25.0f, CHEM_PW_CATION);
    ASSERT_GT(ka - 0.3f * kb, 0.0f);
    const float ph = std::log10(ka - 0.3f * kb) + 8.57f;
    Expect(9, ph, 0, 1e-4f);
    EXPECT_NEAR(Value(), 9.557f, 0.05f);
    // No excess of the direct conductivity: below range.
    Local(1e6f / 0.29f);
    Expect(9, 0.0f, 2, 0.0f);
    // A resistivity of 0 is above range; a bad temperature invalid.
    Local(0.0f);
    Expect(9, 0.0f, 1, 0.0f);
    Local(1e5f, 0, 25.0f, 1);
    Expect(9, 0.0f, 3, 0.0f);
    Local(1e5f, 2);
    Expect(9, 0.0f, 3, 0.0f);
}

TEST_F(MeaUnitsCond2, CalculatedCo2) {
    // Both sides through the cation model, then the CO2 table.
    const auto kappa = [](float resistivity) {
        return 1e6f / CHEM_PureWaterTempComp(1, resistivity, 25.0f, CHEM_PW_CATION);
    };
    Second(1e7f);
    Local(1e6f / 1.5f);
    const float difference = kappa(1e6f / 1.5f) - (kappa(1e7f) - 0.055f);
    ASSERT_GT(difference, 1.17f);
    ASSERT_LT(difference, 1.69f);
    Expect(10, mea::MEA_Co2FromConductivity(difference), 0, 1e-5f);
    EXPECT_GT(Value(), 1.0f);
    // B above range counts as no conductivity, A above range as no CO2.
    Second(1e7f, 1);
    Local(1e6f / 0.25f);
    Run(10, 5);
    EXPECT_NEAR(Value(),
                mea::MEA_Co2FromConductivity(
                    1e6f / CHEM_PureWaterTempComp(1, 1e6f / 0.25f, 25.0f, CHEM_PW_CATION)),
                1e-4f);
    Local(1e5f, 1);
    Expect(10, 0.0f, 0, 0.0f);
}

TEST_F(MeaUnitsCond2, SecondChannelMustMeasureConductivity) {
    Channel(1, 0, 1, CHANNEL_STATE_RUNNING);
    for (const std::uint32_t unit : {19u, 9u, 10u}) {
        Expect(unit, 0.0f, 3, 0.0f);
    }
    Channel(1, 5, 1, CHANNEL_STATE_RUNNING);
    Expect(19, 0.0f, 0, 1e-4f);
    // A source channel outside the topology.
    Source(5);
    ASSERT_EQ(APP_SETTINGS_GetActiveMeasurement(0, 2)->source_channel, 5);
    for (const std::uint32_t unit : {19u, 9u, 10u}) {
        Expect(unit, 0.0f, 3, 0.0f);
    }
}

}  // namespace
