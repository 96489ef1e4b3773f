// Saving the channel set-up through the whole firmware, by touch: a digital channel switched to an
// analog sensor is saved and reported as saved at once (no wait for the digital sensor that the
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

constexpr int kConfigKey = 4;                   // front key of SCREEN_HOME_MENU's CONFIG
constexpr std::size_t kMeasurementRow = 0;      // in ConfigMenuItems
constexpr std::uint16_t kFirstMenuRowArea = 6;  // Channel Setup, the measurement menu's first row
constexpr std::uint32_t kBackKey = 12332;       // back key of the set-up screens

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
    // it took in seconds, and the message box it left open (0 none).
    void LeaveSaving(int* seconds, std::uint32_t* box) {
        ASSERT_TRUE(Touch(kBackKey));
        ASSERT_TRUE(RunUntil([this] { return Top() == SCREEN_QUESTION; }, 50));
        ASSERT_TRUE(Touch(ITEM_YES));
        int passes = 0;
        ASSERT_TRUE(RunUntil(
            [this, &passes] {
                ++passes;
                return Top() != SCREEN_QUESTION;
            },
            4000));
        RunMs(300);
        *seconds = passes / 100;
        *box = Top() == SCREEN_MESSAGE_BOX ? 1 : 0;
    }
};

// The path: QDX -> Analog, Cond4e, Back, Yes, with the digital sensor still attached.
TEST_F(SetupSaveE2e, DigitalChannelSwitchedToAnalogIsSavedWithoutWaitingForTheSensor) {
    ASSERT_NO_FATAL_FAILURE(StartDigitalPh());
    ASSERT_NO_FATAL_FAILURE(OpenChannelSetup());
    ASSERT_TRUE(Touch(WID_CHS_INTERFACE));
    ASSERT_TRUE(Choose(u"Analog"));
    ASSERT_TRUE(Touch(WID_CHS_SENSOR_TYPE));
    ASSERT_TRUE(Choose(u"Cond4e"));
    int seconds = 0;
    std::uint32_t box = 0;
    ASSERT_NO_FATAL_FAILURE(LeaveSaving(&seconds, &box));
    EXPECT_LE(seconds, 2) << "waited for a sensor that is no longer the channel's";
    EXPECT_EQ(box, 0U) << "an error was reported";
    EXPECT_EQ(Top(), SCREEN_MEASURE_MENU);
    EXPECT_EQ(SensorRefreshPending[0], 0);
    ASSERT_TRUE(RunUntil([] { return APP_CONFDATA_GetSettingsDirty() == 0; }, 300));

    Restart();
    ChannelConfig config{};
    ASSERT_EQ(APP_CHANNEL_GetConfig(0, &config), 1);
    EXPECT_EQ(config.sensor_mode, 0) << "analog after the restart";
    EXPECT_EQ(config.sensor_type_analog, SENSOR_TYPE_COND_4E);
}

// A change that keeps the digital sensor (the channel's label, typed on the keyboard) waits for
// it as before: the sensor takes the settings, the question lets go without an error.
TEST_F(SetupSaveE2e, ChangeKeepingTheDigitalSensorIsConfirmedByIt) {
    ASSERT_NO_FATAL_FAILURE(StartDigitalPh());
    ASSERT_NO_FATAL_FAILURE(OpenChannelSetup());
    ASSERT_TRUE(Touch(WID_CHS_LABEL));
    ASSERT_EQ(Top(), SCREEN_KEYBOARD);
    ASSERT_TRUE(TypeOnKeyboard(u"12"));
    ASSERT_TRUE(KeyboardEnter());
    RunMs(200);
    ASSERT_EQ(Top(), SCREEN_CHANNEL_SETUP);
    EXPECT_EQ(ItemText(WID_CHS_LABEL), u"12");
    int seconds = 0;
    std::uint32_t box = 0;
    ASSERT_NO_FATAL_FAILURE(LeaveSaving(&seconds, &box));
    EXPECT_EQ(box, 0U);
    EXPECT_LE(seconds, 2);
    EXPECT_EQ(Top(), SCREEN_MEASURE_MENU);
    ChannelConfig config{};
    ASSERT_EQ(APP_CHANNEL_GetConfig(0, &config), 1);
    EXPECT_EQ(config.sensor_mode, 1) << "still digital";
}

}  // namespace
