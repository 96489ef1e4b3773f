// The TDL quick setup page, the TDL source dialogs and the sensor information screen opened
// through the UI step: each draws with a touch area for its keys, and the information screen's
// page keys and channel row step through the pages of the chosen channel.
#include <gtest/gtest.h>

#include <vector>

#include "gui_softkey.h"
#include "gui_touch.h"
#include "screen_test.h"
#include "service_screen_test_support.h"
#include "ui_option_list.h"
#include "ui_screen_sensor_info.h"

namespace {

class TdlInfoScreens : public service_test::ServiceScreens {
  protected:
    static void Draw() {
        std::lock_guard lock(GUI_DisplayLock());
        GUI_DrawScreen(&UiTopScreen->header);
    }
    static bool Touchable(std::uint32_t key) {
        const ItemDescriptor* row = UI_Item_FindDescriptor(key);
        if (row == nullptr) {
            return false;
        }
        for (std::uint32_t t = 0; t < GUI_TouchAreaCount(); ++t) {
            if (GUI_TouchAreas()[t].touch_id == row->element) {
                return true;
            }
        }
        return false;
    }
    static std::uint8_t State(std::uint32_t id) {
        MenuItemWidget* item = Item(id);
        return item != nullptr && item->state != nullptr ? *item->state : 0xEE;
    }
};

TEST_F(TdlInfoScreens, EveryPageDrawsWithItsKeys) {
    struct Case {
        std::uint32_t screen;
        std::vector<std::uint32_t> keys;
    };
    const Case cases[] = {
        {SCREEN_TDL_QUICK_SETUP, {12317, 12320, 12323, 12326, 12329, 12332}},
        {SCREEN_TDL_PRESSURE, {12463, 12464, ITEM_POPUP_BACK}},
        {SCREEN_TDL_TEMPERATURE, {12463, 12464, ITEM_POPUP_BACK}},
        {SCREEN_SENSOR_INFO, {12317, 12357, 12332}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.screen);
        Channel(0, c.screen == SCREEN_SENSOR_INFO ? 5 : 21, 1, true);
        Post({EVT_BACK, SCREEN_STARTUP, 5, 0});
        Open(SCREEN_SERVICE);
        Open(c.screen);
        ASSERT_EQ(Top(), c.screen);
        Draw();
        for (const std::uint32_t key : c.keys) {
            EXPECT_TRUE(Touchable(key)) << "item " << key;
        }
    }
}

// A conductivity sensor: page 1 with the previous key inactive, page 2 with the next key
// inactive; another channel refills the texts on one page without page keys.
TEST_F(TdlInfoScreens, SensorInfoPagesFollowTheChosenChannel) {
    Channel(0, 5, 1, true);
    Channel(1, 0, 1, true);
    Open(SCREEN_SENSOR_INFO);
    ASSERT_EQ(Top(), SCREEN_SENSOR_INFO);
    EXPECT_EQ(UiSensorInfoChoice.count, 2);
    EXPECT_EQ(GUI_GetByteVariable(108), 1);
    EXPECT_EQ(UiVar_sensor_info_variant, SENSOR_INFO_COND_1);
    EXPECT_EQ(State(12356), 1);
    EXPECT_EQ(State(12357), 0);
    EXPECT_EQ(std::u16string(UiVar_sensor_info_temp_element), u"Pt1000");

    Tap(12357);
    EXPECT_EQ(UiVar_sensor_info_variant, SENSOR_INFO_COND_2);
    EXPECT_EQ(UiSensorInfo.page, 1);
    EXPECT_EQ(State(12357), 1);
    EXPECT_EQ(State(12356), 0);

    Choose(12317, UiSensorInfoChoice.texts[1], 1);
    EXPECT_EQ(Item(12317)->value, 1u);
    EXPECT_EQ(UiSensorInfo.page, 0);
    EXPECT_EQ(UiVar_sensor_info_variant, SENSOR_INFO_GENERAL);
    EXPECT_EQ(GUI_GetByteVariable(108), 255);
    EXPECT_EQ(State(12357), 255);
    EXPECT_EQ(std::u16string(UiVar_sensor_info_temp_element), u"");
}

// No ready digital channel: the empty channel row, an empty general body, no page keys.
TEST_F(TdlInfoScreens, SensorInfoWithoutAChannelShowsAnEmptyPage) {
    Open(SCREEN_SENSOR_INFO);
    ASSERT_EQ(Top(), SCREEN_SENSOR_INFO);
    EXPECT_EQ(UiSensorInfoChoice.count, 0);
    MenuItemWidget* row = Item(12317);
    ASSERT_NE(row, nullptr);
    ASSERT_NE(row->text_id, nullptr);
    EXPECT_EQ(*row->text_id, TEXT_ID_EMPTY);
    EXPECT_EQ(UiVar_sensor_info_variant, SENSOR_INFO_GENERAL);
    EXPECT_EQ(State(12357), 255);
    EXPECT_EQ(std::u16string(UiVar_sensor_info_model), u"");
}

// The pages drawn headless and compared with their reference images: the TDL parameter page,
// the TDL quick setup page and the two pages of a conductivity sensor's information.
TEST_F(TdlInfoScreens, MatchTheirReferences) {
    struct Case {
        const char* reference;
        std::uint32_t screen;
        std::uint8_t type;
        bool next_page;
    };
    const Case cases[] = {
        {"param_setting_tdl", SCREEN_PARAM_SETTING, 21, false},
        {"tdl_quick_setup", SCREEN_TDL_QUICK_SETUP, 21, false},
        {"sensor_info_cond_1", SCREEN_SENSOR_INFO, 5, false},
        {"sensor_info_cond_2", SCREEN_SENSOR_INFO, 5, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.reference);
        Channel(0, c.type, 1, true);
        Post({EVT_BACK, SCREEN_STARTUP, 5, 0});
        Open(SCREEN_SERVICE);
        Open(c.screen);
        ASSERT_EQ(Top(), c.screen);
        if (c.next_page) {
            Tap(12357);
        }
        Draw();
        test_support::ExpectFrame(c.reference);
    }
}

}  // namespace
