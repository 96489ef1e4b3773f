// The output and input tests of the service menu on the real UI step: Set Aout (range by the HART
// flag, current and duty, the test flag the main loop reads, page keys), Set Relay (holds, relay
// words, restore on every close) and the read pages.
#include "ui_screen_output_test.h"

#include <gtest/gtest.h>

#include <cmath>

#include "app_ain.h"
#include "app_aout.h"
#include "app_confdata.h"
#include "app_digin.h"
#include "app_settings.h"
#include "screen_test.h"
#include "service_screen_test_support.h"

namespace {

using service_test::ServiceScreens;

class OutputTests : public ServiceScreens {
  protected:
    // Every case starts from the outputs as a start leaves them (no current driven, no test
    // running), whatever the cases before it drove.
    void SetUp() override {
        ServiceScreens::SetUp();
        APP_AOUT_Initialize();
        for (std::uint8_t output = 0; output < APP_AOUT_COUNT; ++output) {
            APP_AOUT_WriteCurrent(output, 0.0F);
        }
        Open(SCREEN_SERVICE);
        ASSERT_EQ(Top(), SCREEN_SERVICE);
    }
    // A test may end with a test screen open: closing it gives the outputs and relays back (its
    // release), which the next test's fresh widget pools would skip.
    void TearDown() override {
        Post({EVT_BACK, SCREEN_STARTUP, 5, 0});
        ServiceScreens::TearDown();
    }
    static void Hart(bool on) {
        std::uint8_t value = on ? 1 : 0;
        ASSERT_EQ(APP_CONFDATA_SetParam(PARAM_HART_MODE, APP_CONFDATA_ELEMENT_SINGLE, &value,
                                        sizeof value),
                  1);
        APP_SETTINGS_LoadHartMode();
    }
    static NumberEditWidget* Editor(std::uint32_t id) {
        return reinterpret_cast<NumberEditWidget*>(Find(id));
    }
    static std::uint8_t AoutFlag() { return APP_MAIN_GetServices().aout_test_is_active(); }
    static std::uint8_t RelayFlag() { return APP_MAIN_GetServices().relay_test_is_active(); }
};

TEST_F(OutputTests, SetAoutRangeFollowsTheHartFlagAtOpening) {
    struct Case {
        bool hart;
        float milliamps;
        std::uint8_t accepted;
    };
    constexpr Case kCases[] = {
        {true, 3.5F, 0},   {true, 3.6F, 1},   {true, 22.0F, 1}, {false, 0.0F, 1},
        {false, 22.1F, 0}, {false, -0.1F, 0}, {false, NAN, 0},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(testing::Message() << c.hart << " " << c.milliamps);
        Hart(c.hart);
        Open(SCREEN_AOUT_TEST);
        ASSERT_EQ(Top(), SCREEN_AOUT_TEST);
        APP_AOUT_WriteCurrent(0, 10.0F);
        EXPECT_EQ(UI_ScreenAoutTest_SetCurrent(0, c.milliamps), c.accepted);
        EXPECT_FLOAT_EQ(APP_AOUT_GetCurrent(0), c.accepted != 0 ? c.milliamps : 10.0F);
        EXPECT_FLOAT_EQ(Editor(WID_AOUT_TEST_EDIT_1)->minimum, c.hart ? 3.6F : 0.0F);
        Back();
    }
}

TEST_F(OutputTests, SetAoutDrivesOutputOneUntilTheScreenCloses) {
    *APP_AOUT_GetCalibration(0, APP_AOUT_DUTY_RANGE) = APP_AOUT_FACTORY_CAL;
    APP_AOUT_WriteCurrent(0, 11.0F);
    Open(SCREEN_AOUT_TEST);
    EXPECT_EQ(AoutFlag(), 1);
    EXPECT_EQ(RelayFlag(), 0);
    // One plus key step from 11.0 is 12.0 mA.
    Tap(WID_AOUT_TEST_PLUS_1);
    EXPECT_FLOAT_EQ(APP_AOUT_GetCurrent(0), 12.0F);
    // 1 - 12.0 x 0.04295053 (script, single precision).
    EXPECT_NEAR(APP_AOUT_GetDuty(0), 0.4845936, 1e-6);
    EXPECT_EQ(APP_AOUT_GetTestFlag(0), 1);
    EXPECT_EQ(APP_AOUT_GetTestFlag(1), 0);
    // An output update while the screen is open (the main loop skips it altogether) leaves the
    // driven output alone.
    APP_AOUT_Update();
    EXPECT_FLOAT_EQ(APP_AOUT_GetCurrent(0), 12.0F);
    EXPECT_EQ(Narrow(LabelText(WID_OUTPUT_TEST_VALUE)), "12.0");
    Back();
    EXPECT_EQ(Top(), SCREEN_SERVICE);
    EXPECT_EQ(AoutFlag(), 0);
    EXPECT_EQ(APP_AOUT_GetTestFlag(0), 0);
    // The first update after closing computes the output again (no source: 22.0 mA).
    APP_AOUT_Update();
    EXPECT_FLOAT_EQ(APP_AOUT_GetCurrent(0), AOUT_INVALID_MA);
}

TEST_F(OutputTests, SetAoutPagesStopAtTheLastPage) {
    for (std::uint8_t output = 0; output < APP_AOUT_COUNT; ++output) {
        APP_AOUT_WriteCurrent(output, 4.0F + output);
    }
    Open(SCREEN_AOUT_TEST);
    EXPECT_EQ(LabelText(WID_OUTPUT_TEST_LABEL), u"#1");
    Post({EVT_PAGE_DOWN, 0, 0, 0});
    EXPECT_EQ(UiOutputTest.aout_offset, 2);
    EXPECT_EQ(LabelText(WID_OUTPUT_TEST_LABEL), u"#3");
    EXPECT_EQ(LabelText(WID_OUTPUT_TEST_LABEL + 1), u"#4");
    EXPECT_FLOAT_EQ(Editor(WID_AOUT_TEST_EDIT_2)->value, 7.0F);
    Post({EVT_PAGE_DOWN, 0, 0, 0});
    EXPECT_EQ(UiOutputTest.aout_offset, 2);
    EXPECT_EQ(LabelText(WID_OUTPUT_TEST_LABEL + 1), u"#4");
    // The second row now drives output 4.
    Tap(WID_AOUT_TEST_PLUS_2);
    EXPECT_FLOAT_EQ(APP_AOUT_GetCurrent(3), 8.0F);
    EXPECT_FLOAT_EQ(APP_AOUT_GetCurrent(1), 5.0F);
    Post({EVT_PAGE_UP, 0, 0, 0});
    Post({EVT_PAGE_UP, 0, 0, 0});
    EXPECT_EQ(UiOutputTest.aout_offset, 0);
}

TEST_F(OutputTests, SetRelayHoldsTheRelaysAndRestoresThemOnEveryClose) {
    struct Case {
        const char* name;
        AppEvent close;
    };
    const Case kCases[] = {
        {"back key", {EVT_BACK, 1, 3, 0}},
        {"return to an older screen", {EVT_BACK, SCREEN_STARTUP, 4, 0}},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        relay_test::ResetRelayRecords();
        Open(SCREEN_SERVICE);
        Open(SCREEN_RELAY_TEST);
        ASSERT_EQ(Top(), SCREEN_RELAY_TEST);
        EXPECT_EQ(RelayFlag(), 1);
        for (std::uint8_t relay = 1; relay <= APP_RELAY_COUNT; ++relay) {
            EXPECT_EQ(APP_RELAY_GetRecords()[relay - 1].hold_count, 1);
        }
        // Relay 2's next key: Off -> On.
        EXPECT_EQ(Narrow(LabelText(WID_OUTPUT_TEST_VALUE + 1)), "Off");
        Tap(WID_RELAY_TEST_NEXT + 2);
        EXPECT_EQ(APP_RELAY_GetWord(2), 1U);
        EXPECT_EQ(Narrow(LabelText(WID_OUTPUT_TEST_VALUE + 1)), "On");
        EXPECT_EQ(APP_RELAY_GetWord(1), 0U);
        Post({EVT_PAGE_DOWN, 0, 0, 0});
        EXPECT_EQ(UiOutputTest.relay_offset, 0);
        Post(c.close);
        EXPECT_NE(Top(), SCREEN_RELAY_TEST);
        EXPECT_EQ(RelayFlag(), 0);
        EXPECT_EQ(APP_RELAY_GetWord(2), 0U);
        for (std::uint8_t relay = 1; relay <= APP_RELAY_COUNT; ++relay) {
            EXPECT_EQ(APP_RELAY_GetRecords()[relay - 1].hold_count, 0);
        }
    }
}

TEST_F(OutputTests, ReadPagesShowTheLiveValues) {
    Topology(true, true);
    *APP_AIN_GetCalibration(0) = AinCalRecord{.gain = 1.1F, .offset = -0.5F};
    APP_AIN_SetInputCurrent(12.0F);
    Open(SCREEN_IO_READ, IO_READ_AIN);
    EXPECT_EQ(Narrow(LabelText(WID_OUTPUT_TEST_VALUE)), "12.7");
    EXPECT_EQ(Narrow(LabelText(WID_IO_READ_UNIT)), "mA");
    EXPECT_FALSE(LabelShown(WID_OUTPUT_TEST_LABEL + 1));
    *APP_AIN_GetCalibration(0) = AinCalRecord{.gain = 1.0F, .offset = 0.0F};
    APP_AIN_SetInputCurrent(25.0F);
    Tick();
    EXPECT_EQ(Narrow(LabelText(WID_OUTPUT_TEST_VALUE)), "23.0");
    Back();

    APP_DIGIN_SetLevel(1, 0);
    Open(SCREEN_IO_READ, IO_READ_DIGITAL_IN);
    EXPECT_EQ(Narrow(LabelText(WID_OUTPUT_TEST_VALUE + 1)), "Low");
    APP_DIGIN_SetLevel(1, 1);
    Tick();
    EXPECT_EQ(Narrow(LabelText(WID_OUTPUT_TEST_VALUE + 1)), "High");
    EXPECT_FALSE(LabelShown(WID_OUTPUT_TEST_LABEL + 2));
    Back();

    APP_RELAY_SetState(3, 1, APP_RELAY_GetRecords());
    APP_AOUT_WriteCurrent(1, 12.34F);
    Open(SCREEN_IO_READ, IO_READ_RELAY);
    EXPECT_EQ(Narrow(LabelText(WID_OUTPUT_TEST_VALUE + 2)), "On");
    EXPECT_EQ(Narrow(LabelText(WID_OUTPUT_TEST_VALUE + 1)), "Off");
    Back();
    Open(SCREEN_IO_READ, IO_READ_AOUT);
    EXPECT_EQ(Narrow(LabelText(WID_OUTPUT_TEST_VALUE + 1)), "12.3");
    // every row's unit stands on its value's baseline
    test_support::ExpectFrame("service_read_aout");
}

}  // namespace
