// Saving the channel set-up through the whole firmware, by touch: a channel switched to another
// interface or sensor type is saved and reported as saved at once (no wait for a sensor that the
// channel has just let go), the switch is in "MAIN.bin" and survives a restart; a change that
// keeps the digital sensor still waits for its confirmation.
#include <gtest/gtest.h>

#include <cstdint>

#include "app_channel.h"
#include "app_confdata.h"
#include "gui_element.h"
#include "ph_two_point_s1.h"
#include "sensor_job.h"
#include "sensor_type.h"
#include "ui_codes.h"
#include "ui_main.h"
#include "ui_menus.h"
#include "ui_screen_channel_setup.h"

namespace {

constexpr int kConfigKey = 4;               // front key of SCREEN_HOME_MENU's CONFIG
constexpr std::size_t kMeasurementRow = 0;  // in ConfigMenuItems
using e2e::kFirstMenuRowArea;
constexpr std::uint32_t kBackKey = 12332;  // back key of the set-up screens

class SetupSaveE2e : public e2e::PhTwoPointE2e {
  protected:
    // From the measurement screen to Channel Setup of channel 1, by touch.
    void OpenChannelSetup() {
        ASSERT_EQ(MenuKey(), SCREEN_HOME_MENU);
        ASSERT_TRUE(FrontKey(kConfigKey));
        RunMs(100);
        ASSERT_EQ(Top(), SCREEN_CONFIG_MENU);
        ASSERT_NO_FATAL_FAILURE(TouchConfigRow(kMeasurementRow));
        ASSERT_EQ(Top(), SCREEN_MEASURE_MENU);
        ASSERT_TRUE(TouchAt(kFirstMenuRowArea));
        RunMs(100);
        ASSERT_EQ(Top(), SCREEN_CHANNEL_SETUP);
    }
    // Back, "Save Changes" Yes: passes until the question has let go (at most 40 s); the ticks
    // it took in seconds, and the message box it left open (0 none). marked (may be null): the
    // question waited for channel 1's sensor (its refresh byte was seen set while it was up).
    void LeaveSaving(int* seconds, std::uint32_t* box, bool* marked = nullptr) {
        ASSERT_TRUE(Touch(kBackKey));
        ASSERT_TRUE(RunUntil([this] { return Top() == SCREEN_QUESTION; }, 50));
        ASSERT_TRUE(Touch(ITEM_YES));
        bool seen = SensorRefreshPending[0] != 0;
        int passes = 0;
        ASSERT_TRUE(RunUntil(
            [this, &passes, &seen] {
                ++passes;
                const bool up = Top() == SCREEN_QUESTION;
                seen = seen || (up && SensorRefreshPending[0] != 0);
                return !up;
            },
            4000));
        if (marked != nullptr) {
            *marked = seen;
        }
        RunMs(300);
        *seconds = passes / 100;
        *box = Top() == SCREEN_MESSAGE_BOX ? 1 : 0;
    }
};

struct SwitchCase {
    const char* what;
    bool analog_first;          // the channel is first switched to its analog pH sensor and saved
    const char16_t* interface;  // chosen on the interface key, none: kept
    const char16_t* type;       // chosen on the sensor type key, none: kept
    std::uint8_t mode;          // stored afterwards
    std::uint8_t analog_type;   // stored afterwards (analog mode)
};

class SetupSwitchE2e : public SetupSaveE2e, public ::testing::WithParamInterface<SwitchCase> {};

// Switches of the channel's interface or sensor type, saved by touch with the digital sensor
// attached (the path first: QDX -> Analog, Cond4e): each is reported as saved at once,
// without a wait for a sensor the channel has let go, and is in "MAIN.bin" after a restart.
TEST_P(SetupSwitchE2e, SwitchedChannelIsSavedWithoutWaitingForASensorItLetGo) {
    const SwitchCase& c = GetParam();
    ASSERT_NO_FATAL_FAILURE(StartDigitalPh());
    ASSERT_NO_FATAL_FAILURE(OpenChannelSetup());
    int seconds = 0;
    std::uint32_t box = 0;
    if (c.analog_first) {
        ASSERT_TRUE(Touch(WID_CHS_INTERFACE));
        ASSERT_TRUE(Choose(u"Analog"));
        ASSERT_NO_FATAL_FAILURE(LeaveSaving(&seconds, &box));
        ASSERT_EQ(box, 0U);
        // The channel starts on the analog sensor: it is waited for again from now on.
        ASSERT_TRUE(RunUntil([] { return APP_CHANNEL_IsReady(0) != 0; }, 3000));
        ASSERT_TRUE(TouchAt(kFirstMenuRowArea));
        RunMs(100);
        ASSERT_EQ(Top(), SCREEN_CHANNEL_SETUP);
    }
    if (c.interface != nullptr) {
        ASSERT_TRUE(Touch(WID_CHS_INTERFACE));
        ASSERT_TRUE(Choose(c.interface));
    }
    if (c.type != nullptr) {
        ASSERT_TRUE(Touch(WID_CHS_SENSOR_TYPE));
        ASSERT_TRUE(Choose(c.type));
    }
    ASSERT_NO_FATAL_FAILURE(LeaveSaving(&seconds, &box));
    EXPECT_LE(seconds, 2) << "waited for a sensor that is no longer the channel's";
    EXPECT_EQ(box, 0U) << "an error was reported";
    EXPECT_EQ(Top(), SCREEN_MEASURE_MENU);
    EXPECT_EQ(SensorRefreshPending[0], 0);
    ASSERT_TRUE(RunUntil([] { return APP_CONFDATA_GetSettingsDirty() == 0; }, 300));

    Restart();
    ChannelConfig config{};
    ASSERT_EQ(APP_CHANNEL_GetConfig(0, &config), 1);
    EXPECT_EQ(config.sensor_mode, c.mode) << "after the restart";
    if (c.mode == 0) {
        EXPECT_EQ(config.sensor_type_analog, c.analog_type);
    }
}

INSTANTIATE_TEST_SUITE_P(Switches, SetupSwitchE2e,
                         ::testing::Values(SwitchCase{"QdxToAnalogCond4e", false, u"Analog",
                                                      u"Cond4e", 0, SENSOR_TYPE_COND_4E},
                                           SwitchCase{"AnalogPhToCond4e", true, nullptr, u"Cond4e",
                                                      0, SENSOR_TYPE_COND_4E},
                                           SwitchCase{"AnalogToQdx", true, u"QDX", nullptr, 1, 0}),
                         [](const auto& param_info) { return std::string(param_info.param.what); });

// A change that keeps the digital sensor (the channel's label, typed on the keyboard) waits for
// it as before: the question marks the sensor and holds until the sensor has taken the settings
// (its mark cleared by the link), then lets go without an error.
TEST_F(SetupSaveE2e, ChangeKeepingTheDigitalSensorIsConfirmedByIt) {
    ASSERT_NO_FATAL_FAILURE(StartDigitalPh());
    ASSERT_NO_FATAL_FAILURE(OpenChannelSetup());
    // The set-up pages' title: the house, the path key and the screen's name.
    ExpectFrame("e2e_channel_setup");
    ASSERT_TRUE(Touch(WID_CHS_LABEL));
    ASSERT_EQ(Top(), SCREEN_KEYBOARD);
    ASSERT_TRUE(TypeOnKeyboard(u"12"));
    ASSERT_TRUE(KeyboardEnter());
    RunMs(200);
    ASSERT_EQ(Top(), SCREEN_CHANNEL_SETUP);
    EXPECT_EQ(ItemText(WID_CHS_LABEL), u"12");
    int seconds = 0;
    std::uint32_t box = 0;
    bool marked = false;
    ASSERT_NO_FATAL_FAILURE(LeaveSaving(&seconds, &box, &marked));
    EXPECT_TRUE(marked) << "the question did not wait for the sensor";
    EXPECT_EQ(SensorRefreshPending[0], 0) << "the sensor did not confirm";
    EXPECT_EQ(box, 0U);
    EXPECT_LE(seconds, 2);
    EXPECT_EQ(Top(), SCREEN_MEASURE_MENU);
    ChannelConfig config{};
    ASSERT_EQ(APP_CHANNEL_GetConfig(0, &config), 1);
    EXPECT_EQ(config.sensor_mode, 1) << "still digital";
}

}  // namespace
