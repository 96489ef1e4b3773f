// The panel tests of the service menu on the real UI step: touch pad calibration with releases at
// raw points, the key pad test with the soft keys' action, and the display test.
#include "ui_screen_panel_test.h"

#include <gtest/gtest.h>

#include "app_confdata.h"
#include "app_touch.h"
#include "gui_softkey.h"
#include "gui_touch.h"
#include "service_screen_test_support.h"

namespace {

using service_test::ServiceScreens;

class PanelTests : public ServiceScreens {
  protected:
    void SetUp() override {
        ServiceScreens::SetUp();
        APP_CONFDATA_SetSettingsDirty(0);
        Open(SCREEN_SERVICE);
        ASSERT_EQ(Top(), SCREEN_SERVICE);
    }
    // A touch released at the raw point: the touch item is activated with that release point.
    static void ReleaseAt(std::int32_t x, std::int32_t y) {
        TouchKeyState* state = APP_TOUCH_GetKeyState();
        state->release_x.store(static_cast<std::uint16_t>(x));
        state->release_y.store(static_cast<std::uint16_t>(y));
        Tap(WID_PANEL_TOUCH);
    }
    static std::uint16_t Param(std::uint32_t id) {
        std::uint16_t value = 0;
        APP_CONFDATA_GetParam(id, APP_CONFDATA_ELEMENT_SINGLE, &value, sizeof value);
        return value;
    }
    // Every front-panel key once through the key pad test's soft-key action.
    static void PressKey(std::uint8_t key) {
        auto* bar = reinterpret_cast<SoftKeyBarWidget*>(Find(WID_SOFTKEY_BAR));
        ASSERT_NE(bar, nullptr);
        bar->current_key = key;
        std::lock_guard lock(GUI_DisplayLock());
        UI_SoftKey_KeyPadTest(bar);
    }
};

TEST_F(PanelTests, TouchCalibrationOnTheCrossesSucceedsAndStoresThePoints) {
    constexpr TouchPoint kPoints[] = {{194, 202}, {434, 202}, {434, 382}, {194, 382}};
    Open(SCREEN_TOUCH_PAD_TEST);
    ASSERT_EQ(Top(), SCREEN_TOUCH_PAD_TEST);
    EXPECT_EQ(UiVar_touch_cross_x, 40);
    for (std::uint8_t corner = 0; corner < APP_TOUCH_CORNERS; ++corner) {
        ReleaseAt(kPoints[corner].x, kPoints[corner].y);
        if (corner < 3) {
            EXPECT_EQ(UiVar_touch_corner, corner + 1);
        }
    }
    ASSERT_EQ(Top(), SCREEN_TOUCH_PAD_RESULT);
    EXPECT_EQ(LabelText(WID_MSG_TEXT), TextOf(TEXT_TOUCH_SUCCESS));
    EXPECT_EQ(LabelText(WID_MSG_TITLE), TextOf(TEXT_TOUCH_RESULT_TITLE));
    for (std::uint8_t corner = 0; corner < APP_TOUCH_CORNERS; ++corner) {
        EXPECT_EQ(Param(PARAM_TOUCH_CAL + corner), kPoints[corner].x);
        EXPECT_EQ(Param(PARAM_TOUCH_CAL + 4 + corner), kPoints[corner].y);
        EXPECT_EQ(APP_TOUCH_GetCorners()->raw_x[corner], kPoints[corner].x);
    }
    EXPECT_EQ(APP_CONFDATA_GetSettingsDirty(), 1U);
    // The message button of layout 381 is its back key.
    EXPECT_EQ(ItemText(ITEM_MSG_BUTTON), TextOf(19));
    Tap(ITEM_MSG_BUTTON);
    EXPECT_EQ(Top(), SCREEN_SERVICE);
}

TEST_F(PanelTests, ThreeMissesEndWithoutStoringAnything) {
    const TouchCalCorners before = *APP_TOUCH_GetCorners();
    const std::uint16_t stored_x = Param(PARAM_TOUCH_CAL);
    Open(SCREEN_TOUCH_PAD_TEST);
    // A good first corner, then three misses in a row.
    ReleaseAt(194, 202);
    ReleaseAt(300, 300);
    ReleaseAt(300, 300);
    EXPECT_EQ(Top(), SCREEN_TOUCH_PAD_TEST);
    ReleaseAt(300, 300);
    ASSERT_EQ(Top(), SCREEN_TOUCH_PAD_RESULT);
    EXPECT_EQ(LabelText(WID_MSG_TEXT), TextOf(TEXT_TOUCH_NOT_PERFORMED));
    EXPECT_EQ(Param(PARAM_TOUCH_CAL), stored_x);
    EXPECT_EQ(APP_TOUCH_GetCorners()->raw_x[0], before.raw_x[0]);
    EXPECT_EQ(APP_TOUCH_GetCorners()->raw_y[0], before.raw_y[0]);
    EXPECT_EQ(APP_CONFDATA_GetSettingsDirty(), 0U);
}

TEST_F(PanelTests, ReleaseOffTheDisplayActivatesNothing) {
    Open(SCREEN_TOUCH_PAD_TEST);
    {
        std::lock_guard lock(GUI_DisplayLock());
        GUI_DrawScreen(&UiTopScreen->header);
    }
    const ItemDescriptor* touch = UI_Item_FindDescriptor(WID_PANEL_TOUCH);
    // Without a computed calibration raw points are screen points: the cross's raw point lies
    // on the display, a point beyond 320 x 240 on no area, so the key scanner reports no key and
    // the miss counter stays.
    EXPECT_EQ(GUI_TouchFindArea(194, 202), static_cast<std::int32_t>(touch->element));
    EXPECT_EQ(GUI_TouchFindArea(400, 300), -1);
    EXPECT_EQ(UiPanelTest.misses, 0);
}

TEST_F(PanelTests, WindowsAreCentredOnTheCrossesUnderTheFactoryCalibration) {
    // Raw point of a cross = display point + (154, 172) under the factory corners.
    for (std::uint8_t corner = 0; corner < APP_TOUCH_CORNERS; ++corner) {
        SCOPED_TRACE(corner);
        const TouchRect& w = UiTouchPadWindows[corner];
        EXPECT_EQ((w.x1 + w.x2) / 2, UiTouchPadTargets[corner].x + 154);
        EXPECT_EQ((w.y1 + w.y2) / 2, UiTouchPadTargets[corner].y + 172);
        EXPECT_EQ(w.x2 - w.x1, 50);
        EXPECT_EQ(w.y2 - w.y1, 54);
    }
}

TEST_F(PanelTests, KeyPadTestSucceedsAtTheNextTickWithAllFourKeys) {
    Open(SCREEN_KEY_PAD_TEST);
    ASSERT_EQ(Top(), SCREEN_KEY_PAD_TEST);
    Tick(10);
    for (std::uint8_t key = 0; key < 4; ++key) {
        PressKey(key);
    }
    EXPECT_EQ(Top(), SCREEN_KEY_PAD_TEST);
    Tick();
    ASSERT_EQ(Top(), SCREEN_KEY_PAD_RESULT);
    EXPECT_EQ(LabelText(WID_MSG_TEXT), TextOf(TEXT_KEY_PAD_SUCCESS));
    // Kept as the firmware has it: the touch pad result's title.
    EXPECT_EQ(LabelText(WID_MSG_TITLE), TextOf(TEXT_TOUCH_RESULT_TITLE));
}

TEST_F(PanelTests, KeyPadTestFailsAfterSixtyOneTicks) {
    Open(SCREEN_KEY_PAD_TEST);
    PressKey(0);
    PressKey(0);
    PressKey(1);
    PressKey(2);
    Tick(60);
    EXPECT_EQ(Top(), SCREEN_KEY_PAD_TEST);
    Tick();
    ASSERT_EQ(Top(), SCREEN_KEY_PAD_RESULT);
    EXPECT_EQ(LabelText(WID_MSG_TEXT), TextOf(TEXT_KEY_PAD_FAILURE));
    Tap(ITEM_POPUP_BACK);
    EXPECT_EQ(Top(), SCREEN_SERVICE);
}

TEST_F(PanelTests, DisplayTestClosesAfterFifteenTicksOrThreeTouches) {
    Open(SCREEN_DISPLAY_TEST);
    EXPECT_EQ(UiVar_display_test_pattern, 0);
    Tick(5);
    EXPECT_EQ(UiVar_display_test_pattern, 1);
    Tick(9);
    EXPECT_EQ(UiVar_display_test_pattern, 2);
    EXPECT_EQ(Top(), SCREEN_DISPLAY_TEST);
    Tick();
    EXPECT_EQ(Top(), SCREEN_SERVICE);

    Open(SCREEN_DISPLAY_TEST);
    Tap(WID_PANEL_TOUCH);
    Tap(WID_PANEL_TOUCH);
    EXPECT_EQ(Top(), SCREEN_DISPLAY_TEST);
    Tap(WID_PANEL_TOUCH);
    EXPECT_EQ(Top(), SCREEN_SERVICE);
}

}  // namespace
