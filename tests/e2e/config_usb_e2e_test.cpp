// Configuration via USB by touch (CONFIG menu, the row, Save to USB or Load from USB, the set
// chosen in its list, Next, Yes): the set chosen is the file written on the stick and the file
// read back. A set without a file on the stick fails to load and changes nothing; the set saved
// brings its settings back, and the instrument asks for its restart.
#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>
#include <string>

#include "app_confdata.h"
#include "e2e_system.h"
#include "gui_element.h"
#include "gui_widget.h"
#include "ui_codes.h"
#include "ui_main.h"
#include "ui_screen_config_usb.h"
#include "vt_main.h"

namespace {

using e2e::E2eSystem;

constexpr int kConfigKey = 4;                    // front key of the home menu's CONFIG
constexpr std::uint32_t kHomeMenuExit = 4115;    // the home menu's Exit key
constexpr std::size_t kConfigRowConfigUsb = 19;  // ConfigMenuItems
// A setting of the set: the level of digital input "#1" (1 "High", 0 "Low").
constexpr std::uint16_t kParamDiginPolarity = 344;

class ConfigUsbE2e : public E2eSystem {
  protected:
    void TearDown() override {
        VT_MAIN_Restart(0);  // the load's restart request is the test's, not the next one's
        E2eSystem::TearDown();
    }
    void StartWithStick() {
        UseStick();
        Start();
        ASSERT_TRUE(RunUntil([this] { return Top() == SCREEN_HOME; }, 3000));
    }
    // From the measurement screen: CONFIG, Configuration via USB, the key of the direction, the
    // set chosen by its text, Next, Yes: the wait page.
    void RunWithSet(std::uint32_t key, const std::u16string& set) {
        ASSERT_EQ(MenuKey(), SCREEN_HOME_MENU);
        ASSERT_TRUE(FrontKey(kConfigKey));
        RunMs(100);
        ASSERT_EQ(Top(), SCREEN_CONFIG_MENU);
        ASSERT_NO_FATAL_FAILURE(TouchConfigRow(kConfigRowConfigUsb));
        ASSERT_EQ(Top(), SCREEN_CONFIG_USB);
        ASSERT_TRUE(Touch(key));
        ASSERT_EQ(Top(), SCREEN_CONFIG_USB_RUN);
        EXPECT_EQ(ItemText(WID_CONFIG_USB_SET), u"HV_CFG-1");
        ASSERT_TRUE(Touch(WID_CONFIG_USB_SET));
        ASSERT_TRUE(Choose(set));
        EXPECT_EQ(ItemText(WID_CONFIG_USB_SET), set);
        ASSERT_TRUE(Touch(WID_CONFIG_USB_RIGHT));  // Next
        ASSERT_EQ(ItemText(WID_CONFIG_USB_LEFT), u"Yes");
        ASSERT_TRUE(Touch(WID_CONFIG_USB_LEFT));
    }
    // The result page's text, once shown (the wait page first).
    std::u16string Result() {
        EXPECT_TRUE(RunUntil([this] { return ItemText(WID_CONFIG_USB_LEFT) == u"Exit"; }, 1000))
            << "no result page";
        return ElementText(WID_MSG_TEXT);
    }
    // Exit, the back keys up to the home menu, then its Exit key (item 4115, which the
    // one-channel layout gives no touch area: its key event as the UI step delivers it).
    void LeaveToHome() {
        ASSERT_TRUE(Touch(WID_CONFIG_USB_LEFT));
        ASSERT_EQ(Top(), SCREEN_CONFIG_USB);
        for (int k = 0; k < 3 && Top() != SCREEN_HOME_MENU; ++k) {
            ASSERT_TRUE(Touch(WID_BACK_KEY));
        }
        ASSERT_EQ(Top(), SCREEN_HOME_MENU);
        Post({EVT_KEY, kHomeMenuExit, UI_PHASE_SHORT_RELEASE, 0});
        RunMs(100);
        ASSERT_EQ(Top(), SCREEN_HOME);
    }
    std::set<std::string> StickFiles() const {
        std::set<std::string> names;
        for (const auto& entry : std::filesystem::directory_iterator(StickFolder())) {
            names.insert(entry.path().filename().string());
        }
        return names;
    }
    static std::uint8_t Level() {
        std::uint8_t value = 0xFF;
        APP_CONFDATA_GetParam(kParamDiginPolarity, 0, &value, sizeof value);
        return value;
    }
    void SetLevel(std::uint8_t level) {
        ASSERT_EQ(APP_CONFDATA_SetParam(kParamDiginPolarity, 0, &level, sizeof level), 1);
        APP_CONFDATA_SetSettingsDirty(1);
        ASSERT_TRUE(RunUntil([] { return APP_CONFDATA_GetSettingsDirty() == 0; }, 300));
    }
};

TEST_F(ConfigUsbE2e, ChosenSetIsTheFileSavedAndLoaded) {
    ASSERT_NO_FATAL_FAILURE(StartWithStick());
    ASSERT_NO_FATAL_FAILURE(SetLevel(0));
    ASSERT_NO_FATAL_FAILURE(RunWithSet(WID_CONFIG_USB_SAVE, u"HV_CFG-3"));
    EXPECT_EQ(Result(), u"Config Data saved to USB.");
    EXPECT_EQ(StickFiles(), std::set<std::string>{"HV_CFG-3.cfg"});
    std::ifstream in(StickFolder() / "HV_CFG-3.cfg");
    const std::string file{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    EXPECT_NE(file.find("\nP,344,0,00\n"), std::string::npos) << "input #1's level \"Low\"";
    ASSERT_NO_FATAL_FAILURE(LeaveToHome());

    // Another set: no file of that name, nothing loaded.
    ASSERT_NO_FATAL_FAILURE(SetLevel(1));
    ASSERT_NO_FATAL_FAILURE(RunWithSet(WID_CONFIG_USB_LOAD, u"HV_CFG-5"));
    EXPECT_EQ(Result().rfind(u"Loading Config Data from USB Failed!", 0), 0U);
    EXPECT_EQ(Level(), 1);
    EXPECT_EQ(VT_MAIN_GetRestartRequest_i(), 0);
    ASSERT_NO_FATAL_FAILURE(LeaveToHome());

    // The set saved: its level back, committed, the restart asked for (its notice stays).
    ASSERT_NO_FATAL_FAILURE(RunWithSet(WID_CONFIG_USB_LOAD, u"HV_CFG-3"));
    EXPECT_TRUE(RunUntil([] { return VT_MAIN_GetRestartRequest_i() != 0; }, 1000))
        << "no restart asked for";
    EXPECT_EQ(Level(), 0);
    EXPECT_EQ(Top(), SCREEN_CONFIG_USB_RUN);
    Restart();
    EXPECT_EQ(Level(), 0) << "after the restart";
}

}  // namespace
