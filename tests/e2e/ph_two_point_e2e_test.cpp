// The two-point pH calibration of a digital pH sensor, from the start: an extended pH sensor on
// the scripted sensor board, started and running, and the Calibrate Sensor screen by touch up to
// the calibration it prepares.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstring>

#include "app_board.h"
#include "app_channel.h"
#include "app_confdata.h"
#include "app_data.h"
#include "cal_state.h"
#include "cal_wizard.h"
#include "e2e_system.h"
#include "sensor_image.h"
#include "sensor_map.h"
#include "ui_codes.h"
#include "ui_main.h"
#include "ui_screen_cal_sensor.h"
#include "wizard_pattern.h"

namespace {

using e2e::E2eSystem;
using test_support::ScriptedSensorBoard;

constexpr char kPhModel[] = "PHX-4000-12A";
constexpr char kPhSerial[] = "A000000042";  // serial number 42 on page 29
constexpr std::uint16_t kParamSensorModel = 394;
constexpr std::uint16_t kParamSensorSerial = 393;

// An extended pH sensor (class 2, group 1, model 4 as the channel reads its installation
// values): class 1, version 8 with the option bit, installation values A 1, B 4, C 2 on page 29.
ScriptedSensorBoard::Image ExtendedPhImage() {
    ScriptedSensorBoard::Image image{};
    const auto put = [&image](const SensorFieldDescriptor& row, std::uint64_t value) {
        EXPECT_EQ(SENSOR_IMAGE_PutInteger(image.data(), image.size(), row, value), 1);
    };
    put(SensorMapIdentity[0], 1);
    put(SensorMapIdentity[2], 4242);
    put(SensorMapIdentity[5], 8);
    put(SensorMapIdentity[9], 1);
    EXPECT_EQ(SENSOR_IMAGE_PutText(image.data(), image.size(), SensorMapIdentity[1], kPhModel), 1);
    put(SensorMapInstallPage[0], 1);
    put(SensorMapInstallPage[1], 4);
    put(SensorMapInstallPage[2], 2);
    put(SensorMapInstallPage[8], 42);
    return image;
}

class PhTwoPointE2e : public E2eSystem {
  protected:
    // Channel 0 set up for a digital pH sensor of this model and serial number (a known sensor),
    // the sensor on the board; started until the channel runs and the home screen is up.
    void StartDigitalPh() {
        Board().SetImage(ExtendedPhImage());
        Start();
        ChannelConfig config{};
        ASSERT_EQ(APP_CHANNEL_GetConfig(0, &config), 1);
        config.sensor_mode = 1;
        config.sensor_type_digital = 0;
        ASSERT_EQ(APP_CHANNEL_SetConfig(0, config), 1);
        char model[17] = {};
        char serial[16] = {};
        std::strncpy(model, kPhModel, sizeof model - 1);
        std::strncpy(serial, kPhSerial, sizeof serial - 1);
        ASSERT_EQ(APP_CONFDATA_SetParam(kParamSensorModel, 0, model, sizeof model), 1);
        ASSERT_EQ(APP_CONFDATA_SetParam(kParamSensorSerial, 0, serial, sizeof serial), 1);
        ASSERT_TRUE(RunUntil(
            [this] { return CHANNEL_STATE[0] == CHANNEL_STATE_RUNNING && Top() == SCREEN_HOME; },
            6000));
    }
    static std::uint8_t ContextByte(std::uint16_t n) {
        std::uint8_t value = 0;
        APP_DATA_Get(APP_DATA_ItemId(DD_BLOCK_CALCONTEXT, DD_TYPE_BYTE, n), 0, &value, 1);
        return value;
    }
    static std::uint8_t SensorByte(std::uint16_t n) {
        std::uint8_t value = 0;
        APP_DATA_Get(APP_DATA_ItemId(DD_BLOCK_SENSOR, DD_TYPE_BYTE, n), 0, &value, 1);
        return value;
    }
};

// Unit pH and Method 2-Point by touch, buffer table 1 and manual stability as set up: Cal writes
// the calibration context and the sensor's calibration bytes and opens the wizard of a connected
// digital pH sensor.
TEST_F(PhTwoPointE2e, CalibrateSensorPreparesTheTwoPointCalibration) {
    ASSERT_NO_FATAL_FAILURE(StartDigitalPh());
    Post({EVT_OPEN_SCREEN, SCREEN_CAL_SENSOR, 0, 0});
    RunMs(100);
    ASSERT_EQ(Top(), SCREEN_CAL_SENSOR);
    EXPECT_EQ(ItemText(WID_CAL_UNIT_ROW), u"pH");
    ASSERT_TRUE(Touch(WID_CAL_METHOD_ROW));
    ASSERT_TRUE(Choose(u"2-Point"));
    EXPECT_EQ(ItemText(WID_CAL_METHOD_ROW), u"2-Point");
    CalSetupRecord.bufferTable = 1;
    CalSetupRecord.stability = 0;

    ASSERT_TRUE(Touch(WID_CAL_CAL_KEY));
    EXPECT_EQ(ContextByte(3), 1) << "method 2-Point";
    EXPECT_EQ(ContextByte(6), 1) << "unit pH";
    EXPECT_EQ(ContextByte(20), 1) << "buffer table";
    EXPECT_EQ(ContextByte(0), 0) << "stability Manual";
    EXPECT_EQ(SensorByte(75), 0x24);
    EXPECT_EQ(SensorByte(77), 1);
    EXPECT_EQ(Top(), SCREEN_CAL_WIZARD);
}

// The wizard's pages by touch with the reference typed by hand (no buffer table): the prompt of
// buffer 1, "Point1" with its reference, then Cancel ends on text 251 with Exit, and Exit leaves
// for Calibrate Sensor with no save job run and the sensor's memory as it was.
TEST_F(PhTwoPointE2e, WizardCancelledOnTheFirstPointLeavesTheSensorAsItWas) {
    ASSERT_NO_FATAL_FAILURE(StartDigitalPh());
    Post({EVT_OPEN_SCREEN, SCREEN_CAL_SENSOR, 0, 0});
    RunMs(100);
    ASSERT_EQ(Top(), SCREEN_CAL_SENSOR);
    ASSERT_TRUE(Touch(WID_CAL_METHOD_ROW));
    ASSERT_TRUE(Choose(u"2-Point"));
    CalSetupRecord.bufferTable = 0;
    CalSetupRecord.stability = 0;
    const ScriptedSensorBoard::Image before = Board().GetImage();
    ASSERT_TRUE(Touch(WID_CAL_CAL_KEY));
    RunMs(200);
    ASSERT_EQ(Top(), SCREEN_CAL_WIZARD);
    EXPECT_EQ(ElementText(WID_WIZ_MESSAGE), u"Press 'Next' when sensor is in buffer 1.");
    ASSERT_TRUE(Touch(WID_CAL_WIZARD_NEXT));
    ASSERT_TRUE(RunUntil([this] { return ElementText(WID_WIZ_E76) == u"Point1"; }, 500));
    EXPECT_EQ(ElementText(WID_WIZ_E78), u"pH");
    EXPECT_TRUE(ItemShown(WID_WIZ_REFERENCE));
    ASSERT_TRUE(Touch(WID_CAL_WIZARD_CANCEL));
    ASSERT_TRUE(RunUntil(
        [this] {
            return ElementText(WID_WIZ_MESSAGE) == u"Calibration not performed. Re-install sensor.";
        },
        500));
    EXPECT_EQ(ItemText(WID_CAL_WIZARD_CANCEL), u"Exit");
    ASSERT_TRUE(Touch(WID_CAL_WIZARD_CANCEL));
    ASSERT_TRUE(RunUntil([this] { return Top() == SCREEN_CAL_SENSOR; }, 500));
    RunMs(2000);
    EXPECT_EQ(CalActive[0], 0);
    EXPECT_EQ(SensorByte(77), 1);
    EXPECT_EQ(SensorByte(75), 15);
    const ScriptedSensorBoard::Image after = Board().GetImage();
    EXPECT_EQ(after[64 * 32 + 30], 15);
    // The calibration values (page 16, page 64 bytes 0-27 and page 65) are untouched; leaving
    // writes only the sensor's calibration state byte (page 64 byte 30, sensor byte 75).
    for (std::size_t k = 0; k < before.size(); ++k) {
        if (k == 64 * 32 + 30) {
            continue;
        }
        EXPECT_EQ(before[k], after[k]) << "page " << k / 32 << " byte " << k % 32;
    }
}

}  // namespace
