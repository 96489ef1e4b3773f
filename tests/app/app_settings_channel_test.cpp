// Channel and measurement settings: sensor type and mode changes, measurement codes, the repairs
// of the measurement load, the TDL gas set-up and the unit variant.
#include "app_settings_channel.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "app_channel_setup.h"
#include "app_digin.h"
#include "app_settings.h"
#include "sensor_type.h"
#include "settings_test_support.h"

namespace {

using settings_test::g_calls;

// The factory settings of a first start on a two-channel instrument, loaded.
class AppSettingsChannel : public settings_test::SettingsFixture {
  protected:
    // Defaults are loaded, the dirty flag is cleared and the call log emptied, so each test sees
    // only what it changed itself.
    void SetUp() override {
        SettingsFixture::SetUp();
        ASSERT_EQ(APP_SETTINGS_InitDefaults(), 1);
        ASSERT_EQ(APP_SETTINGS_LoadAll(), 1);
        APP_CONFDATA_SetSettingsDirty(0);
        g_calls.clear();
    }
    // What the measurement set-up does after CONFIG_CHANGED: the change marks are taken.
    static void TakeUnitChanges() {
        // Clears the unit-changed mark of all four slots on both channels, so the next change
        // shows which slots it marked.
        for (std::uint8_t channel = 0; channel < 2; ++channel) {
            for (std::uint8_t slot = 0; slot < 4; ++slot) {
                const std::uint8_t zero = 0;
                APP_DATA_Set(MEA_ITEM_UNIT_CHANGED | slot, channel, &zero, 1);
            }
        }
    }
    // The data-dictionary view of one measurement slot.
    struct SlotState {
        std::uint32_t unit;
        std::uint8_t changed;
        std::uint32_t reset;
        std::uint8_t avg_mode;
    };
    // Reads the slot's unit, its changed mark, its reset value and its average mode from the
    // dictionary.
    static SlotState Slot(std::uint8_t channel, std::uint8_t slot) {
        return {Item<std::uint32_t>(MEA_ITEM_UNIT | slot, channel),
                Item<std::uint8_t>(MEA_ITEM_UNIT_CHANGED | slot, channel),
                Item<std::uint32_t>(MEA_ITEM_UNIT_RESET | slot, channel),
                Item<std::uint8_t>(MEA_ITEM_AVG_MODE | slot, channel)};
    }
};

TEST_F(AppSettingsChannel, SensorTypeChangeWritesTheNewDefaultsAndLeavesTheOtherChannel) {
    TakeUnitChanges();
    // Channel 1's state is kept: its slots, and elements 8 to 15 of ten stored parameters, to
    // prove the change on channel 0 leaves them alone.
    SlotState channel1[4];
    std::uint8_t stored1[16 * 10];
    std::size_t n = 0;
    for (std::uint8_t slot = 0; slot < 4; ++slot) {
        channel1[slot] = Slot(1, slot);
    }
    for (std::uint32_t id : {70, 71, 72, 73, 74, 75, 76, 83, 84, 85}) {
        for (std::uint32_t element = 8; element < 16; ++element) {
            stored1[n++] = Get<std::uint8_t>(id, element);
        }
    }

    // Type 5 on channel 0; the stored entries 4 + slot of parameters 70, 71 and 73 take its
    // defaults.
    ASSERT_EQ(APP_CHANNEL_SetSensorType(0, 5, 0, 0), 1);

    // Type 5 in digital mode: conductivity, temperature, resistivity, degrees F (table defaults).
    const std::uint32_t units[4] = {3, 7, 2, 8};
    const std::uint32_t seconds[4] = {0, 3, 0, 3};
    // A slot is marked only where the unit really changed. Slot 1 was 7 and stays 7, so its mark
    // stays 0.
    const std::uint8_t was_changed[4] = {1, 0, 1, 1};  // from 21, 7, 22, 26
    for (std::uint8_t slot = 0; slot < 4; ++slot) {
        SCOPED_TRACE(static_cast<int>(slot));
        EXPECT_EQ(Get<std::uint8_t>(70, 4 + slot), units[slot]) << "stored entry";
        EXPECT_EQ(Get<std::uint8_t>(71, 4 + slot), seconds[slot]);
        EXPECT_EQ(Get<std::uint8_t>(73, 4 + slot), 4);
        const SlotState state = Slot(0, slot);
        EXPECT_EQ(state.unit, units[slot]);
        EXPECT_EQ(state.changed, was_changed[slot]);
        // The reset value is checked only on slots whose unit changed.
        if (was_changed[slot] != 0) {
            EXPECT_EQ(state.reset, 0u);
        }
        EXPECT_EQ(APP_SETTINGS_GetActiveMeasurement(0, slot)->unit_code, units[slot]);
        // Elements 0 to 3 are channel 0's other entries; they keep 21, 7, 22 and 0.
        EXPECT_EQ(Get<std::uint8_t>(70, slot), slot == 3 ? 0
                                                         : (slot == 0   ? 21
                                                            : slot == 1 ? 7
                                                                        : 22))
            << "the analog entries stay";
    }
    EXPECT_EQ(Get<std::uint8_t>(PARAM_SENSOR_TYPE, 1), 5);
    EXPECT_EQ(APP_CHANNEL_GetConfiguredType(0), 5);
    EXPECT_EQ(APP_CONFDATA_GetSettingsDirty(), 1u);

    // Channel 1's marks stay 0 since TakeUnitChanges cleared them and nothing set them again.
    for (std::uint8_t slot = 0; slot < 4; ++slot) {
        const SlotState state = Slot(1, slot);
        EXPECT_EQ(state.unit, channel1[slot].unit);
        EXPECT_EQ(state.changed, 0);
        EXPECT_EQ(state.reset, channel1[slot].reset);
    }
    n = 0;
    for (std::uint32_t id : {70, 71, 72, 73, 74, 75, 76, 83, 84, 85}) {
        for (std::uint32_t element = 8; element < 16; ++element) {
            EXPECT_EQ(Get<std::uint8_t>(id, element), stored1[n++]) << id << "/" << element;
        }
    }
    EXPECT_EQ(APP_CHANNEL_GetConfiguredType(1), 0);

    // The same type again changes nothing.
    TakeUnitChanges();
    APP_CONFDATA_SetSettingsDirty(0);
    ASSERT_EQ(APP_CHANNEL_SetSensorType(0, 5, 0, 0), 1);
    EXPECT_EQ(Slot(0, 0).changed, 0);
    EXPECT_EQ(APP_CONFDATA_GetSettingsDirty(), 0u);
    // An unknown type (22) and a channel past the two present both return 0.
    EXPECT_EQ(APP_CHANNEL_SetSensorType(0, 22, 0, 0), 0) << "no such type";
    EXPECT_EQ(APP_CHANNEL_SetSensorType(2, 5, 0, 0), 0) << "no such channel";
}

// Code 9 is entry 1 of channel 1, so slot 5; 15 is slot 7.
TEST_F(AppSettingsChannel, MeasurementCodesNameSlotsOfTheLastChannelThatHoldsThem) {
    struct Case {
        std::uint8_t code;
        std::uint8_t slot;
    };
    // Code c is entry c % 8 of channel c / 8; 8 lies in both channels' ranges 0..8 and 8..16.
    const Case two_channels[] = {{9, 5}, {6, 2}, {8, 4}, {0, 0}, {15, 7}, {3, 3}};
    for (const Case& c : two_channels) {
        SCOPED_TRACE(static_cast<int>(c.code));
        EXPECT_EQ(APP_CHANNEL_MeasCodeToIndex(c.code), c.slot);
    }
    // With the single-channel topology, 8 belongs only to channel 0, and 9 has no slot.
    ASSERT_EQ(APP_CHANNEL_SetupTopology(&BoardTopologyTable[BOARD_TYPE_SENSOR], 0), 1);
    EXPECT_EQ(APP_CHANNEL_MeasCodeToIndex(8), 0) << "one channel: 8 is its own";
    EXPECT_EQ(APP_CHANNEL_MeasCodeToIndex(9), APP_SETTINGS_SLOT_NONE);
}

TEST_F(AppSettingsChannel, OperandsOfTheActiveEntriesAreResolvedToSlots) {
    // Channel 1's entry 4 + 2 is saved at index 8 + 4 + 2 = 14.
    MeasurementEntry* entry = APP_SETTINGS_GetMeasurementEntry(1, 4 + 2);
    entry->operand_a = 9;
    entry->operand_b = 2;
    ASSERT_EQ(APP_SETTINGS_SaveMeasDisplay(entry, 8 + 4 + 2), 1);
    ASSERT_EQ(APP_SETTINGS_LoadMeasurements(), 1);
    // The active record resolves code 9 to slot 5, as the code mapping above does; code 2 resolves
    // to slot 2.
    EXPECT_EQ(APP_SETTINGS_GetActiveMeasurement(1, 2)->operand_a, 5);
    EXPECT_EQ(APP_SETTINGS_GetActiveMeasurement(1, 2)->operand_b, 2);
    EXPECT_EQ(APP_SETTINGS_GetMeasurementEntry(1, 6)->operand_a, 9) << "the stored code stays";
}

TEST_F(AppSettingsChannel, LoadingRepairsLastBytesNamesAndTheTtmUnitOfDigitalPh) {
    // The last byte 0 is out of range, while 24 is in range and must stay.
    Set<std::uint8_t>(85, 5, 0);       // last byte 0
    Set<std::uint8_t>(85, 6, 24);      // the largest that stays
    Set<std::uint8_t>(70, 4 + 3, 27);  // channel 0 digital slot 3: TTM
    Set<std::uint8_t>(70, 3, 27);      // analog entries keep it
    // A name starting with a control byte, which loading replaces.
    char bad_name[7] = {0x01, 'x', 'y'};
    APP_CONFDATA_SetParam(86, 0, bad_name, sizeof bad_name);
    APP_CONFDATA_SetSettingsDirty(0);

    ASSERT_EQ(APP_SETTINGS_LoadMeasurements(), 1);

    // The bad last byte is loaded as 1; only the loaded value is repaired, not the stored one.
    EXPECT_EQ(APP_SETTINGS_GetMeasurementEntry(0, 5)->p85, 1);
    EXPECT_EQ(APP_SETTINGS_GetMeasurementEntry(0, 6)->p85, 24);
    EXPECT_EQ(Get<std::uint8_t>(85, 5), 0) << "the last byte is loaded as 1, not stored";
    // TTM in the digital entry is stored back as 0 and gives unit 0; the analog entry 3 keeps 27.
    EXPECT_EQ(Get<std::uint8_t>(70, 7), 0) << "TTM of a digital pH sensor saved as 0";
    EXPECT_EQ(Item<std::uint32_t>(MEA_ITEM_UNIT | 3, 0), 0u);
    EXPECT_EQ(Get<std::uint8_t>(70, 3), 27);
    // The bad name is replaced by the default and saved, so the dirty flag is set.
    EXPECT_STREQ(APP_SETTINGS_GetDisplayLayout()->names[0], "Ch1_M1");
    EXPECT_EQ(Text(86, 0), "Ch1_M1");
    EXPECT_EQ(APP_CONFDATA_GetSettingsDirty(), 1u);
}

// Gas 1's unit flag gives 113 or 111 in slot 0. With a second gas, slot 1 takes 112 or 114 from
// gas 2's flag, and 115 and 7 move to slots 2 and 3. Without one, slot 3 is 0.
TEST_F(AppSettingsChannel, TdlUnitsFollowTheGasesOfTheChannel) {
    struct Case {
        std::uint8_t gas1_unit;
        std::uint8_t gas2_unit;
        std::uint8_t second_gas;
        std::uint32_t units[4];
    };
    const Case cases[] = {
        {1, 1, 0, {113, 115, 7, 0}},
        {0, 0, 0, {111, 115, 7, 0}},
        {1, 0, 1, {113, 112, 115, 7}},
        {0, 1, 1, {111, 114, 115, 7}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.gas1_unit) + std::to_string(c.gas2_unit) +
                     std::to_string(c.second_gas));
        TdlGasRecord* gases = APP_SETTINGS_GetTdlGas(0);
        gases->gas1_unit = c.gas1_unit;
        gases->gas2_unit = c.gas2_unit;
        gases->second_gas = c.second_gas;
        for (std::uint8_t slot = 0; slot < 4; ++slot) {
            // 999 shows the default routine really wrote every slot.
            std::uint32_t unit = 999;
            APP_SETTINGS_DefaultMeasurementKind(0, slot, &unit);
            EXPECT_EQ(unit, c.units[slot]);
        }
        // The same units must reach the data dictionary when the TDL type is applied.
        ASSERT_EQ(APP_CHANNEL_SetSensorType(0, SENSOR_TYPE_TDL, 1, 0), 1);
        for (std::uint8_t slot = 0; slot < 4; ++slot) {
            EXPECT_EQ(Item<std::uint32_t>(MEA_ITEM_UNIT | slot, 0), c.units[slot]);
        }
    }
    std::uint32_t untouched = 5;
    // Slot 4 is past the four slots, so the output stays untouched.
    APP_SETTINGS_DefaultMeasurementKind(0, 4, &untouched);
    EXPECT_EQ(untouched, 5u);
}

TEST_F(AppSettingsChannel, ConnectedTdlSensorWithOtherGasesBecomesTheChannelsSetup) {
    // Channel 0 is set to TDL first, so the connected sensor only has to supply its gases.
    ASSERT_EQ(APP_CHANNEL_SetSensorType(0, SENSOR_TYPE_TDL, 0, 0), 1);
    settings_test::g_connected[0] = 1;
    SensorRecord& sensor = settings_test::g_sensors[0];
    std::memcpy(sensor.variant + 17, "CO", 2);       // first gas
    std::memcpy(sensor.installation + 0, "H2O", 3);  // second gas
    sensor.installation[5] = 0;                      // first gas in ppm
    sensor.installation[6] = 1;                      // second gas in %V
    sensor.installation[7] = 1;                      // two gases
    g_calls.clear();

    // The same call with last argument 2 takes the gases from the connected sensor. Names and
    // units are copied, the second gas name is saved as parameter 400, and the channel mode
    // becomes 1.
    ASSERT_EQ(APP_CHANNEL_SetSensorType(0, SENSOR_TYPE_TDL, 0, 2), 1);

    EXPECT_STREQ(APP_SETTINGS_GetTdlGas(0)->gas1_name, "CO");
    EXPECT_STREQ(APP_SETTINGS_GetTdlGas(0)->gas2_name, "H2O");
    EXPECT_EQ(Text(400, 0), "H2O") << "saved";
    EXPECT_EQ(Get<std::uint8_t>(PARAM_TDL_CHANNEL_MODE, 0), 1);
    // ppm on gas 1 and per cent by volume on a second gas, as in the case 0, 1, 1 above.
    const std::uint32_t units[4] = {111, 114, 115, 7};
    for (std::uint8_t slot = 0; slot < 4; ++slot) {
        EXPECT_EQ(Item<std::uint32_t>(MEA_ITEM_UNIT | slot, 0), units[slot]);
    }
    EXPECT_TRUE(Called("text 65510 ppmCO"));
    EXPECT_TRUE(Called("text 65507 %VH2O"));

    g_calls.clear();
    // Disconnected, a new gas name on the sensor is ignored and no call is made.
    settings_test::g_connected[0] = 0;
    std::memcpy(sensor.variant + 17, "CH4", 3);
    ASSERT_EQ(APP_CHANNEL_SetSensorType(0, SENSOR_TYPE_TDL, 0, 2), 1);
    EXPECT_STREQ(APP_SETTINGS_GetTdlGas(0)->gas1_name, "CO") << "not connected: kept";
    EXPECT_TRUE(g_calls.empty());
}

TEST_F(AppSettingsChannel, OpticalO2TakesAirOrOxygenBySensorKind) {
    struct Case {
        std::uint8_t kind;
        std::uint32_t unit;
        std::uint32_t second;
        std::uint8_t cal_mode;
    };
    // Kind 1 takes unit 20, second unit 3 and calibration mode 1; kinds 0 and 2 both take unit 29
    // and mode 0.
    const Case cases[] = {{1, 20, 3, 1}, {0, 29, 7, 0}, {2, 29, 8, 0}};  // kind 2: table default
    for (const Case& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.kind));
        ASSERT_EQ(APP_CHANNEL_SetSensorType(0, SENSOR_TYPE_O2_OPT, 1, c.kind), 1);
        EXPECT_EQ(Item<std::uint32_t>(MEA_ITEM_UNIT | 0, 0), c.unit);
        EXPECT_EQ(Get<std::uint8_t>(71, 4), c.second);
        EXPECT_EQ(Get<std::uint8_t>(117, 0), c.cal_mode);
        // The configuration byte 34 mirrors parameter 117.
        EXPECT_EQ(Item<std::uint8_t>(APP_DATA_ItemId(DD_BLOCK_CONFIG, DD_TYPE_BYTE, 34), 0),
                  c.cal_mode);
    }
    // A channel leaving optical O2 releases its mode-switch input.
    APP_DIGIN_GetSettings()->channels[0].mode_switch_input = 2;
    // The input is recorded both in the digital-input settings and in parameter 347, and leaving
    // optical O2 must clear both.
    Set<std::uint8_t>(347, 0, 2);
    g_calls.clear();
    ASSERT_EQ(APP_CHANNEL_SetSensorType(0, 0, 0, 0), 1);
    EXPECT_EQ(Get<std::uint8_t>(347, 0), 0);
    EXPECT_EQ(APP_DIGIN_GetSettings()->channels[0].mode_switch_input, 0);
    // The digital inputs are set up again after the input is released.
    EXPECT_TRUE(Called("digin_reconfigure"));
}

TEST_F(AppSettingsChannel, DigitalPhSensorThatNeedsItsDefaultsGetsThemAgain) {
    struct Case {
        std::uint8_t installation[9];
        std::uint8_t sensor_type;
        bool refilled;
    };
    // The installation bytes and the sensor's type decide the refill. The same bytes refill with
    // type 0 but not with type 14.
    const Case cases[] = {
        {{1, 1, 4, 0, 1}, 0, true},
        {{1, 1, 4, 0, 1}, 14, false},
        {{2, 1, 1, 0, 0, 0, 0, 0, 0}, 0, true},
        {{2, 1, 4, 0, 0, 0, 0, 0, 4}, 0, false},
        {{2, 2, 4}, 0, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.installation[0]) + std::to_string(c.installation[2]));
        // Each case starts with slot 0 stored as 23 and reloaded; a refill writes 21 back.
        Set<std::uint8_t>(70, 4, 23);  // slot 0 stored as something else
        APP_SETTINGS_LoadMeasurements();
        SensorRecord& sensor = settings_test::g_sensors[0];
        std::memcpy(sensor.installation, c.installation, sizeof c.installation);
        sensor.sensor_type = c.sensor_type;
        ASSERT_EQ(APP_CHANNEL_SetSensorType(0, 0, 0, 2), 1);
        EXPECT_EQ(Get<std::uint8_t>(70, 4), c.refilled ? 21 : 23);
    }
}

TEST_F(AppSettingsChannel, ModeChangeReleasesTheChannelAndReloadsItsParameters) {
    // Channel 1 becomes analog (mode 0) and is marked so in parameter 77.
    ASSERT_EQ(APP_CHANNEL_SetMode(1, 0), 1);
    EXPECT_EQ(APP_CHANNEL_IsDigital(1), 0);
    EXPECT_EQ(APP_CHANNEL_IsDigital(0), 1);
    EXPECT_EQ(Get<std::uint8_t>(77, 1), 0);
    // The holds of categories 5, 4 and 2 are cleared for channel number 2, in that order. Then the
    // set points of channel index 1 are released.
    const std::vector<std::string> expected = {"hold_clear 5 2", "hold_clear 4 2", "hold_clear 2 2",
                                               "setpoint_release 1", "diag 8 1"};
    ASSERT_GE(g_calls.size(), expected.size());
    EXPECT_EQ(std::vector<std::string>(g_calls.begin(), g_calls.begin() + 5), expected);
    // The analog pH zero point is a configuration item only in analog mode.
    EXPECT_EQ(Item<float>(APP_DATA_ItemId(DD_BLOCK_CONFIG, DD_TYPE_FLOAT, 0), 1), 7.0f);
    // Mode 2 and channel 2 are both refused with 0.
    EXPECT_EQ(APP_CHANNEL_SetMode(1, 2), 0);
    EXPECT_EQ(APP_CHANNEL_SetMode(2, 0), 0);
}

// The maintenance screen's hand-hold flag goes with the manual hold, right before it.
TEST_F(AppSettingsChannel, ModeChangeClearsTheHandHoldFlagBeforeTheManualHold) {
    // Only a copy of the services is changed and installed, with a recorder for the hand-hold
    // flag, so its place in the call order can be seen.
    AppSettingsServices services = APP_SETTINGS_GetServices();
    services.clear_manual_hold_flag = [](std::uint8_t channel) {
        settings_test::Record("hand_hold " + std::to_string(channel));
    };
    APP_SETTINGS_SetServices(&services);
    ASSERT_EQ(APP_CHANNEL_SetMode(0, 0), 1);
    const std::vector<std::string> expected = {"hold_clear 5 1", "hold_clear 4 1", "hand_hold 0",
                                               "hold_clear 2 1"};
    ASSERT_GE(g_calls.size(), expected.size());
    EXPECT_EQ(std::vector<std::string>(g_calls.begin(), g_calls.begin() + 4), expected);
}

TEST_F(AppSettingsChannel, UnitVariantReplacesFlowAndFahrenheitDefaults) {
    // Element 255 of the SI-units parameter set to 1 turns on the unit variant that the load then
    // applies.
    Set<std::uint8_t>(PARAM_SI_UNITS_MODE, 255, 1);
    ASSERT_EQ(APP_SETTINGS_LoadUnitVariant(), 1);
    // The flow defaults 41 and 42 become 45 and 46; 43 is not replaced.
    ASSERT_EQ(APP_CHANNEL_SetSensorType(0, 9, 0, 0), 1);  // flow: 41, 42, 43, 47
    EXPECT_EQ(Item<std::uint32_t>(MEA_ITEM_UNIT | 0, 0), 45u);
    EXPECT_EQ(Item<std::uint32_t>(MEA_ITEM_UNIT | 1, 0), 46u);
    EXPECT_EQ(Item<std::uint32_t>(MEA_ITEM_UNIT | 2, 0), 43u);
    // With the variant, conductivity slot 3 (degrees F) defaults to unit 0.
    ASSERT_EQ(APP_CHANNEL_SetSensorType(0, 5, 0, 0), 1);  // conductivity: slot 3 degrees F
    EXPECT_EQ(Item<std::uint32_t>(MEA_ITEM_UNIT | 3, 0), 0u);

    // The labels reset converts only with scope 1.
    ASSERT_EQ(APP_SETTINGS_SetChannelLabels(0), 1);
    EXPECT_EQ(Get<std::uint8_t>(70, 4 + 3), 8);
    ASSERT_EQ(APP_SETTINGS_SetChannelLabels(1), 1);
    EXPECT_EQ(Get<std::uint8_t>(70, 4 + 3), 0);
    EXPECT_EQ(Text(78, 1), "CHAN_2");
}

}  // namespace
