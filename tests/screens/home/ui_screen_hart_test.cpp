// The HART screen opened by id on the real UI step: the mode row with the identification, and
// what saving "On" and "Off" re-initialises (measurement lines, current outputs, parameters
// 205-207, the PID controller).
#include "ui_screen_hart.h"

#include <gtest/gtest.h>

#include "app_aout.h"
#include "app_pid.h"
#include "app_relay.h"
#include "app_settings.h"
#include "app_settings_channel.h"
#include "ui_db_variables.h"
#include "ui_edit_copy.h"
#include "ui_setup_test_support.h"

namespace {

constexpr std::uint16_t kOn = 1486;
constexpr std::uint16_t kOff = 1487;
constexpr std::uint8_t kFlow = 9;
constexpr std::uint8_t kConductivity = 5;

class Hart : public setup_test::SetupScreenFixture {
  protected:
    void SetUp() override {
        SetupScreenFixture::SetUp();
        // Channel 1 a flow sensor, channel 2 a conductivity sensor, both analog.
        Channel(0, kFlow, 0, CHANNEL_STATE_RUNNING);
        Channel(1, kConductivity, 0, CHANNEL_STATE_RUNNING);
        SetParam<std::uint8_t>(PARAM_HART_MODE, 0);
        APP_SETTINGS_LoadHartMode();
        for (std::uint8_t i = 0; i < APP_AOUT_COUNT; ++i) {
            AoutConfig config{};
            config.source = 0xFF;
            config.range_type = 3;
            config.four_to_20 = 0;
            config.hold_current = 12.0F;
            config.max = 100.0F;
            *APP_AOUT_GetConfig(i) = config;
            APP_AOUT_WriteCurrent(i, 12.0F);
        }
        for (std::uint8_t slot = 0; slot < 2; ++slot) {
            APP_RELAY_SetAssignment(static_cast<std::uint8_t>(RELAY_SLOT_PID + slot), 0);
        }
        // The PID on channel 1's first measurement: an assigned PID whose unit stays is left
        // alone by the measurement set-up's default rule (an unassigned one is defaulted and
        // applied). The record is the process's, so earlier tests would otherwise choose.
        *APP_PID_GetSettings() = PidSettings{};
        APP_PID_GetSettings()->source = 0;
        UI_EditCopy_LoadChannels();
        UI_EditCopy_LoadAout();
        UI_EditCopy_LoadPid();
    }
    void TearDown() override {
        SetParam<std::uint8_t>(PARAM_HART_MODE, 0);
        APP_SETTINGS_LoadHartMode();
        SetupScreenFixture::TearDown();
    }
    static void Switch(std::uint16_t text, std::uint32_t index, std::uint32_t answer) {
        Open(SCREEN_HART);
        ASSERT_EQ(Top(), SCREEN_HART);
        Tap(WID_HART_MODE);
        Choose(WID_HART_MODE, text, index);
        Back();
        ASSERT_EQ(Top(), SCREEN_QUESTION);
        Tap(answer);
    }
    static const MeasurementEntry& Line(std::uint8_t channel, std::uint8_t slot) {
        return *APP_SETTINGS_GetMeasurementEntry(channel, slot);  // analog mode: entries 0-3
    }
};

TEST_F(Hart, ModeRowShowsTheStoredModeAndTheIdentificationWhileOn) {
    Open(SCREEN_HART);
    EXPECT_EQ(*Find(WID_HART_MODE)->text_id, kOff);
    EXPECT_EQ(UiVar_hart_ident_page, 255);
    EXPECT_EQ(Narrow(UiVar_hart_short_tag), "K720");
    EXPECT_EQ(Narrow(UiVar_hart_device_id), "0xFFFFFF");
    Tap(WID_HART_MODE);
    ASSERT_EQ(ChoiceList.count, 2);
    Choose(WID_HART_MODE, kOn, 1);
    EXPECT_EQ(UiHartEditedMode, 1);
    EXPECT_EQ(UiVar_hart_ident_page, 0);
    EXPECT_EQ(*Find(WID_HART_MODE)->text_id, kOn);
    Back();
    ASSERT_EQ(Top(), SCREEN_QUESTION);
    Tap(ITEM_NO);
    EXPECT_EQ(Param<std::uint8_t>(PARAM_HART_MODE), 0);
    EXPECT_EQ(APP_SETTINGS_GetHartMode(), 0);

    // Any non-zero stored value counts as on.
    SetParam<std::uint8_t>(PARAM_HART_MODE, 7);
    Open(SCREEN_HART);
    EXPECT_EQ(*Find(WID_HART_MODE)->text_id, kOn);
    EXPECT_EQ(UiVar_hart_ident_page, 0);
}

TEST_F(Hart, OnResetsLinesOutputsParametersAndAnAnalogPid) {
    APP_AOUT_WriteCurrent(0, 0.0F);
    APP_AOUT_WriteCurrent(1, 3.6F);
    SetParam<std::uint8_t>(205, 9, 3);
    SetParam<float>(206, 7.5F, 12);
    PidSettings pid = *APP_PID_GetSettings();
    pid.output_type = 2;
    pid.analog_output[0] = 1;
    pid.analog_output[1] = 2;
    pid.analog_range[0] = 0;
    pid.relay[0] = 3;
    *APP_PID_GetSettings() = pid;
    APP_RELAY_SetAssignment(RELAY_SLOT_PID, 3);
    UI_EditCopy_LoadPid();
    for (std::uint8_t slot = 0; slot < 4; ++slot) {
        APP_SETTINGS_GetMeasurementEntry(0, slot)->unit_code = 41;
        APP_SETTINGS_GetMeasurementEntry(1, slot)->second_code = 9;
    }
    UI_EditCopy_LoadChannels();

    Switch(kOn, 1, ITEM_YES);
    EXPECT_EQ(Param<std::uint8_t>(PARAM_HART_MODE), 1);
    EXPECT_EQ(APP_SETTINGS_GetHartMode(), 1);

    // 0 mA is raised to 4 mA, 3.6 mA is above the 3.59 mA bound and stays.
    EXPECT_FLOAT_EQ(APP_AOUT_GetCurrent(0), 4.0F);
    EXPECT_FLOAT_EQ(APP_AOUT_GetCurrent(1), 3.6F);
    for (std::uint8_t i = 0; i < APP_AOUT_COUNT; ++i) {
        SCOPED_TRACE(static_cast<int>(i));
        const AoutConfig& stored = *APP_AOUT_GetConfig(i);
        EXPECT_EQ(stored.source, i);
        EXPECT_EQ(stored.range_type, 0);
        EXPECT_EQ(stored.four_to_20, 1);
        EXPECT_FLOAT_EQ(stored.hold_current, 4.0F);
        EXPECT_EQ(UiEditCopies.aout[i].source, i);
    }
    // Defaults of the HART columns: flow codes 0, 0, 0, 0; conductivity range factors 4, 3, 3, 3
    // (the default tables with HART on).
    const std::uint32_t factors[] = {4, 3, 3, 3};
    for (std::uint8_t slot = 0; slot < 4; ++slot) {
        SCOPED_TRACE(static_cast<int>(slot));
        EXPECT_EQ(Line(0, slot).unit_code, 0U);
        EXPECT_EQ(Line(1, slot).second_code, factors[slot]);
    }
    for (std::uint8_t channel = 0; channel < 2; ++channel) {
        for (std::uint8_t point = 0; point < 8; ++point) {
            const std::uint32_t element = channel * 8U + point;
            SCOPED_TRACE(element);
            EXPECT_EQ(Param<std::uint8_t>(205, element), 1);
            EXPECT_FLOAT_EQ(Param<float>(206, element), 2.0F);
            EXPECT_FLOAT_EQ(Param<float>(207, element), 2.0F);
        }
    }
    const PidSettings& now = *APP_PID_GetSettings();
    EXPECT_EQ(now.output_type, 0);
    EXPECT_EQ(now.pulse_period_s, 1);
    EXPECT_EQ(now.split, 0);
    EXPECT_EQ(now.analog_output[0], 0);
    EXPECT_EQ(now.analog_output[1], 0);
    EXPECT_EQ(now.analog_range[0], 1);
    EXPECT_EQ(now.relay[0], 0);
    EXPECT_EQ(APP_RELAY_GetAssignment(RELAY_SLOT_PID), 0);
}

// A TDL gas channel takes its gas record back from the stored copy and the units of its gases:
// first gas in ppm (111), second gas in %V (114), then pressure (115) and temperature (7).
TEST_F(Hart, OnGivesATdlChannelTheUnitsOfItsStoredGases) {
    Channel(0, 21, 0, CHANNEL_STATE_RUNNING);
    TdlGasRecord& stored = *APP_SETTINGS_GetTdlGas(0);
    stored.gas1_unit = 0;
    stored.gas2_unit = 1;
    stored.second_gas = 1;
    UI_EditCopy_LoadChannels();
    UiEditCopies.channels[0].gas.second_gas = 0;  // an unsaved edit: taken back

    Switch(kOn, 1, ITEM_YES);
    EXPECT_EQ(UiEditCopies.channels[0].gas.second_gas, 1);
    const std::uint32_t units[] = {111, 114, 115, 7};
    for (std::uint8_t slot = 0; slot < 4; ++slot) {
        SCOPED_TRACE(static_cast<int>(slot));
        EXPECT_EQ(Line(0, slot).unit_code, units[slot]);
    }
}

TEST_F(Hart, OnKeepsAPidInARelayMode) {
    PidSettings pid = *APP_PID_GetSettings();
    pid.output_type = 1;
    pid.pulse_period_s = 30;
    pid.relay[0] = 2;
    *APP_PID_GetSettings() = pid;
    APP_RELAY_SetAssignment(RELAY_SLOT_PID, 2);
    UI_EditCopy_LoadPid();
    UiEditCopies.pid.pulse_period_s = 99;  // an unsaved edit: reloaded, not applied

    Switch(kOn, 1, ITEM_YES);
    const PidSettings& now = *APP_PID_GetSettings();
    EXPECT_EQ(now.output_type, 1);
    EXPECT_EQ(now.pulse_period_s, 30);
    EXPECT_EQ(now.relay[0], 2);
    EXPECT_EQ(APP_RELAY_GetAssignment(RELAY_SLOT_PID), 2);
}

TEST_F(Hart, OffWritesOnlyTheModeAndTheFlag) {
    SetParam<std::uint8_t>(PARAM_HART_MODE, 1);
    APP_SETTINGS_LoadHartMode();
    APP_AOUT_WriteCurrent(0, 0.0F);
    SetParam<std::uint8_t>(205, 9, 3);
    const MeasurementEntry before = Line(0, 0);

    Switch(kOff, 0, ITEM_YES);
    EXPECT_EQ(Param<std::uint8_t>(PARAM_HART_MODE), 0);
    EXPECT_EQ(APP_SETTINGS_GetHartMode(), 0);
    EXPECT_FLOAT_EQ(APP_AOUT_GetCurrent(0), 0.0F);
    EXPECT_EQ(APP_AOUT_GetConfig(0)->source, 0xFF);
    EXPECT_EQ(Param<std::uint8_t>(205, 3), 9);
    EXPECT_EQ(Line(0, 0).unit_code, before.unit_code);
}

}  // namespace
