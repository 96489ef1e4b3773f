// A keyboard over a page over a screen, by touch: when the keyboard closes on Enter, the screen
// around the page shows as it did before the keyboard opened (its title, house icon and row
// labels, not what the page wrote into the shared page variables), and the frame is what the top
// screen draws afresh; the same once the page has moved on.
#include <gtest/gtest.h>

#include <cstdint>
#include <mutex>
#include <vector>

#include "app_ain.h"
#include "app_settings_users.h"
#include "gui_display.h"
#include "gui_draw.h"
#include "gui_element.h"
#include "gui_screen.h"
#include "ph_two_point_s1.h"
#include "ui_codes.h"
#include "ui_login.h"
#include "ui_main.h"
#include "ui_screen_access.h"
#include "ui_screen_ain_cal.h"
#include "ui_screen_cal_procedure.h"
#include "ui_screen_cal_sensor.h"
#include "ui_screen_trend.h"
#include "wizard_pattern.h"

namespace {

using Frame = std::vector<std::uint8_t>;

class UncoverE2e;

struct UncoverPath {
    const char* what;
    void (UncoverE2e::*open)();  // up to the page, its field not yet touched
    std::uint32_t page;          // the screen the keyboard closes back to
    std::uint32_t field;         // the item that opens the keyboard
    const char16_t* typed;
    void (UncoverE2e::*next)();  // the page moves on (none: nothing to check after)
};

class UncoverE2e : public e2e::PhTwoPointE2e, public ::testing::WithParamInterface<UncoverPath> {
  public:
    // ORP 1-point: Calibrate Sensor, the wizard's point page (its reference box).
    void OpenOrpPoint() {
        ASSERT_NO_FATAL_FAILURE(StartDigitalPh(e2e::PlainPhImage(250.0F, 10.0F)));
        Post({EVT_OPEN_SCREEN, SCREEN_CAL_SENSOR, 0, 0});
        RunMs(100);
        ASSERT_EQ(Top(), SCREEN_CAL_SENSOR);
        ASSERT_TRUE(Touch(WID_CAL_UNIT_ROW));
        ASSERT_TRUE(Choose(u"ORP"));
        ASSERT_TRUE(Touch(WID_CAL_CAL_KEY));
        RunMs(200);
        ASSERT_EQ(Top(), SCREEN_CAL_WIZARD);
        ASSERT_TRUE(Touch(WID_CAL_WIZARD_NEXT));
        ASSERT_TRUE(RunUntil([this] { return ElementText(WID_WIZ_E76) == u"Point1"; }, 500));
    }
    // To the result page.
    void OrpResult() {
        ASSERT_TRUE(Touch(WID_CAL_WIZARD_NEXT));
        ASSERT_TRUE(RunUntil([this] { return ItemShown(WID_CAL_WIZARD_ADJUST); }, 1000));
    }
    // Calibrate Analog Inputs, input 1: its first point's page (the reference box).
    void OpenAinPoint() {
        Start();
        Post({EVT_OPEN_SCREEN, SCREEN_AIN_CAL, 0, 0});
        RunMs(100);
        ASSERT_EQ(Top(), SCREEN_AIN_CAL);
        ASSERT_TRUE(Touch(WID_AIN_CAL_INPUT1));
        ASSERT_EQ(Top(), SCREEN_AIN_CAL_STEP);
        APP_AIN_SetInputCurrent(4.1F);
        ASSERT_TRUE(Touch(WID_WIZ_NEXT));
        ASSERT_TRUE(RunUntil([] { return AinCalContextRecord.page == AIN_CAL_PAGE_POINT1; }, 300));
    }
    void AinPrompt2() {
        ASSERT_TRUE(Touch(WID_WIZ_NEXT));
        ASSERT_TRUE(RunUntil([] { return AinCalContextRecord.page == AIN_CAL_PAGE_PROMPT2; }, 300));
    }
    // The login over the menu screen (protection "Password"), its password field.
    void OpenLogin() {
        Start();
        ASSERT_TRUE(RunUntil([this] { return Top() == SCREEN_HOME; }, 3000));
        APP_SETTINGS_GetUserTable()->header = 2;
        ASSERT_EQ(MenuKey(), SCREEN_LOGIN);
    }
    void TearDown() override {
        UiLogin = {0, UI_USER_ANONYMOUS};
        UI_LoginThrottle_Succeeded();
        e2e::PhTwoPointE2e::TearDown();
    }

  protected:
    // The frame with the top screen's window blanked: what lies around it.
    static Frame Around(Frame frame) {
        std::uint32_t window[2] = {};
        {
            std::lock_guard lock(GUI_DisplayLock());
            window[0] = UiTopScreen->window[0];
            window[1] = UiTopScreen->window[1];
        }
        const int x1 = static_cast<int>(window[0] & 0xFFFF);
        const int y1 = static_cast<int>(window[0] >> 16);
        const int x2 = static_cast<int>(window[1] & 0xFFFF);
        const int y2 = static_cast<int>(window[1] >> 16);
        for (int y = y1; y <= y2 && y < GUI_HEIGHT; ++y) {
            for (int x = x1 / 2; x <= x2 / 2 && x < GUI_STRIDE; ++x) {
                frame[static_cast<std::size_t>(y * GUI_STRIDE + x)] = 0;
            }
        }
        return frame;
    }
};

// The paths: a keyboard over a page (a popup or a screen drawn over its opener) over a screen.
const UncoverPath kPaths[] = {
    {"OrpOnePointReference", &UncoverE2e::OpenOrpPoint, SCREEN_CAL_WIZARD, WID_CAL_PROC_REFERENCE,
     u"240", &UncoverE2e::OrpResult},
    {"AnalogInputReference", &UncoverE2e::OpenAinPoint, SCREEN_AIN_CAL_STEP, WID_WIZ_REFERENCE,
     u"4.5", &UncoverE2e::AinPrompt2},
    {"LoginPassword", &UncoverE2e::OpenLogin, SCREEN_LOGIN, WID_LOGIN_PASSWORD, u"1357", nullptr},
};

TEST_P(UncoverE2e, KeyboardClosingLeavesTheScreenAroundThePageAsItWas) {
    const UncoverPath& path = GetParam();
    ASSERT_NO_FATAL_FAILURE((this->*path.open)());
    ASSERT_EQ(Top(), path.page);
    const Frame around_before = Around(ShownFrame());

    ASSERT_TRUE(Touch(path.field));
    ASSERT_EQ(Top(), SCREEN_KEYBOARD);
    ASSERT_TRUE(TypeOnKeyboard(path.typed));
    ASSERT_TRUE(KeyboardEnter());
    RunMs(300);
    ASSERT_EQ(Top(), path.page);
    EXPECT_EQ(ItemText(path.field).empty(), false);
    const Frame shown = ShownFrame();
    EXPECT_TRUE(Around(shown) == around_before) << "the screen around the page changed";
    EXPECT_TRUE(shown == DrawnFrame()) << "the page is not what it draws afresh";

    if (path.next != nullptr) {
        ASSERT_NO_FATAL_FAILURE((this->*path.next)());
        ASSERT_EQ(Top(), path.page);
        EXPECT_TRUE(Around(ShownFrame()) == around_before) << "on the page after";
    }
}

INSTANTIATE_TEST_SUITE_P(Paths, UncoverE2e, ::testing::ValuesIn(kPaths),
                         [](const auto& path_info) { return std::string(path_info.param.what); });

}  // namespace
