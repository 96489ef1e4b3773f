// Calibration constants typed by hand through the whole firmware: the Edit key of the Calibrate
// Sensor screen, the values handed back by the keyboard, Save through the measurement engine's
// save chain and the parameter store into "MAIN.bin", and back after a restart.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "app_board.h"
#include "app_channel.h"
#include "app_confdata.h"
#include "app_data.h"
#include "e2e_system.h"
#include "gui_dynamic_text.h"
#include "ui_codes.h"
#include "ui_db_variables.h"
#include "ui_keyboard_requests.h"
#include "ui_main.h"
#include "ui_screen_cal_data_edit.h"
#include "ui_screen_cal_sensor.h"

namespace {

using e2e::E2eSystem;

constexpr std::uint16_t kParamPhSlope = 147;
constexpr std::uint16_t kParamPhOffset = 148;
constexpr std::uint16_t kParamPhSlopeUnit = 201;
constexpr std::uint16_t kParamPhOffsetUnit = 202;

class CalDataEditE2e : public E2eSystem {
  protected:
    // Channel 0 as an analog pH channel that measures, isothermal pH 7.
    static void AnalogPhChannel() {
        ChannelConfig config{};
        APP_CHANNEL_GetConfig(0, &config);
        config.sensor_type_analog = 0;
        config.sensor_mode = 0;
        ASSERT_EQ(APP_CHANNEL_SetConfig(0, config), 1);
        CHANNEL_STATE[0] = CHANNEL_STATE_RUNNING;
        ChannelRuntime& runtime = *APP_CHANNEL_GetRuntime(0);
        runtime.connection_state = CHANNEL_CONNECTION_ACCEPTED;
        runtime.detected_type = 0;
        runtime.configured_type = 0;
        const float zero_point = 7.0f;
        APP_DATA_Set(APP_DATA_ItemId(DD_BLOCK_CONFIG, DD_TYPE_FLOAT, 0), 0, &zero_point,
                     sizeof zero_point);
    }
    static float ParamF(std::uint16_t id) {
        float value = 0.0f;
        APP_CONFDATA_GetParam(id, APP_CONFDATA_ELEMENT_SINGLE, &value, sizeof value);
        return value;
    }
    static std::uint8_t ParamB(std::uint16_t id) {
        std::uint8_t value = 0;
        APP_CONFDATA_GetParam(id, 0, &value, sizeof value);
        return value;
    }
    static std::uint32_t PageValue() { return UiTopScreen != nullptr ? UiTopScreen->value : 0; }
    // Touches the row, then hands text back as the keyboard does on Enter with the unit chosen.
    void Enter(std::uint32_t row, std::uint8_t request_row, const char16_t* text,
               std::uint8_t unit) {
        ASSERT_TRUE(Touch(row));
        ASSERT_EQ(Top(), SCREEN_KEYBOARD);
        KeyboardRequest& request = KeyboardRequestTable[request_row];
        GUI_CopyText16(request.value, request.max_length + 1U, text);
        UiVar_keyboard_prefix = unit;
        Post({EVT_RETURN_RESULT, row, 0, 0});
        RunMs(200);
        ASSERT_EQ(Top(), SCREEN_CAL_DATA_EDIT);
    }
};

TEST_F(CalDataEditE2e, HandTypedPhConstantsReachMainBinAndSurviveARestart) {
    Start();
    ASSERT_TRUE(RunUntil([] { return APP_BOARD_GetConnected(0) == 1; }));
    AnalogPhChannel();
    Post({EVT_OPEN_SCREEN, SCREEN_CAL_SENSOR, 0, 0});
    RunMs(100);
    ASSERT_EQ(Top(), SCREEN_CAL_SENSOR);
    ASSERT_TRUE(Touch(WID_CAL_EDIT_KEY));
    ASSERT_EQ(Top(), SCREEN_CAL_DATA_EDIT);
    EXPECT_EQ(ElementText(WID_CAL_EDIT_LABEL0), u"Slope");

    ASSERT_NO_FATAL_FAILURE(
        Enter(WID_CAL_EDIT_ITEM0, CAL_EDIT_ROW_PH_SLOPE, u"100", CAL_EDIT_UNIT_PERCENT));
    EXPECT_EQ(ItemText(WID_CAL_EDIT_ITEM0), u"100.00");
    EXPECT_EQ(ElementText(WID_CAL_EDIT_UNIT0), u"%");
    ASSERT_NO_FATAL_FAILURE(
        Enter(WID_CAL_EDIT_ITEM0 + 1, CAL_EDIT_ROW_PH_OFFSET, u"7.5", CAL_EDIT_UNIT_PH));
    EXPECT_EQ(ElementText(WID_CAL_EDIT_UNIT0 + 1), u"pH");

    ASSERT_TRUE(Touch(WID_CAL_EDIT_SAVE));
    ASSERT_TRUE(RunUntil([] { return PageValue() == 254; }, 3000));
    EXPECT_EQ(ItemText(12469), u"Done");
    EXPECT_EQ(UiBusyFlag, 0);
    // -59.16 and (7 - 7.5) x -59.16 = 29.58, by script in single precision.
    EXPECT_EQ(ParamF(kParamPhSlope), -59.16f);
    EXPECT_EQ(ParamF(kParamPhOffset), 29.58f);

    Restart();
    EXPECT_EQ(ParamF(kParamPhSlope), -59.16f);
    EXPECT_EQ(ParamF(kParamPhOffset), 29.58f);
    EXPECT_EQ(ParamB(kParamPhSlopeUnit), CAL_EDIT_UNIT_PERCENT);
    EXPECT_EQ(ParamB(kParamPhOffsetUnit), CAL_EDIT_UNIT_PH);
}

// The editor opens with the focus on its Cancel, drawn highlighted: the front keys act on it as a
// touch does, each way back on Calibrate Sensor with nothing saved.
TEST_F(CalDataEditE2e, OpensOnCancelWhichTheEnterKeyPressesAsATouchDoes) {
    constexpr int kEnterKey = 4;
    Start();
    ASSERT_TRUE(RunUntil([] { return APP_BOARD_GetConnected(0) == 1; }));
    AnalogPhChannel();
    const float slope = ParamF(kParamPhSlope);
    for (const bool by_touch : {true, false}) {
        SCOPED_TRACE(by_touch ? "Cancel touched" : "front key 4");
        Post({EVT_OPEN_SCREEN, SCREEN_CAL_SENSOR, 0, 0});
        RunMs(100);
        ASSERT_EQ(Top(), SCREEN_CAL_SENSOR);
        ASSERT_TRUE(Touch(WID_CAL_EDIT_KEY));
        ASSERT_EQ(Top(), SCREEN_CAL_DATA_EDIT);
        EXPECT_EQ(UiTopScreen->focused_item, WID_CAL_EDIT_CANCEL);
        if (by_touch) {
            ASSERT_TRUE(Touch(WID_CAL_EDIT_CANCEL));
        } else {
            ASSERT_TRUE(FrontKey(kEnterKey));
        }
        RunMs(200);
        EXPECT_EQ(Top(), SCREEN_CAL_SENSOR);
        EXPECT_EQ(ParamF(kParamPhSlope), slope);
    }
}

}  // namespace
