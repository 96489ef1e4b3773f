// Technical Service as the service engineer reaches it: the administrator switches the menu
// protection to "Password" in User Management, the menu key then asks for the login, where
// "Tech Srv" with the service code logs in; CONFIG now offers Technical Service. Its "Options"
// selector lists "SI" and "Aout" (the digital pH channel has no service page here) and gives
// each its button; the SI page's "SI Units Mode" row, saved, switches the instrument to SI units.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <mutex>
#include <string>
#include <vector>

#include "app_confdata.h"
#include "app_settings.h"
#include "gui_display.h"
#include "gui_dynamic_text.h"
#include "gui_element.h"
#include "gui_widget.h"
#include "panel_e2e.h"
#include "ui_codes.h"
#include "ui_login.h"
#include "ui_main.h"
#include "ui_menus.h"
#include "ui_screen_access.h"
#include "ui_screen_channel_setup.h"
#include "ui_screen_measure_setup.h"
#include "ui_screen_tech_service.h"
#include "ui_screen_trend.h"
#include "ui_screen_user_management.h"

namespace {

constexpr std::uint32_t kHomeKey = 12353;  // navigation item of the set-up screens
constexpr std::uint32_t kHomeMenuExit = 4115;
constexpr std::size_t kConfigRowTechService = 12;  // ConfigMenuItems
constexpr std::size_t kConfigRowUsers = 13;
constexpr std::uint8_t kUserService = 5;
constexpr std::size_t kConfigRowMeasurement = 0;
constexpr int kFrontBack = 3;  // the measurement menu's front key 3: Back
using e2e::kFirstMenuRowArea;

class TechServiceE2e : public e2e::PanelE2e {
  protected:
    void SetUp() override {
        PanelE2e::SetUp();
        // As in a new process: nobody logged in, the throttle's count at 0.
        UiLogin = {0, UI_USER_ANONYMOUS};
        UI_LoginThrottle_Succeeded();
    }
    void TearDown() override {
        UiLogin = {0, UI_USER_ANONYMOUS};
        UI_LoginThrottle_Succeeded();
        PanelE2e::TearDown();
    }
    // The home menu's Exit key (no touch area in the one-channel layout): logs out.
    void ExitMenu() {
        ASSERT_EQ(Top(), SCREEN_HOME_MENU);
        Post({EVT_KEY, kHomeMenuExit, UI_PHASE_SHORT_RELEASE, 0});
        ASSERT_TRUE(RunUntil([this] { return Top() == SCREEN_HOME; }, 50));
    }
    // CONFIG > User Management, protection "Password", back, "Save Changes ?" Yes, home.
    void SwitchToPasswordProtection() {
        ASSERT_NO_FATAL_FAILURE(OpenConfigRow(kConfigRowUsers, SCREEN_USER_MANAGEMENT));
        ASSERT_TRUE(Touch(WID_USERS_PROTECTION));
        ASSERT_TRUE(Choose(u"Password"));
        ASSERT_TRUE(Touch(WID_BACK_KEY));
        ASSERT_TRUE(RunUntil([this] { return Top() == SCREEN_QUESTION; }, 50));
        ASSERT_TRUE(Touch(ITEM_YES));
        ASSERT_TRUE(RunUntil([this] { return Top() == SCREEN_CONFIG_MENU; }, 300));
        ASSERT_TRUE(RunUntil([] { return APP_CONFDATA_GetSettingsDirty() == 0; }, 300));
        ASSERT_TRUE(Touch(kHomeKey));
        ASSERT_TRUE(RunUntil([this] { return Top() == SCREEN_HOME_MENU; }, 50));
        ASSERT_NO_FATAL_FAILURE(ExitMenu());
    }
    // The menu key's login: "Tech Srv", the service code typed on the keyboard's keys, Ok.
    void LogInAsService() {
        ASSERT_EQ(MenuKey(), SCREEN_LOGIN);
        ASSERT_TRUE(Touch(WID_LOGIN_USER));
        ASSERT_TRUE(Choose(u"Tech Srv"));
        ASSERT_TRUE(Touch(WID_LOGIN_PASSWORD));
        ASSERT_EQ(Top(), SCREEN_KEYBOARD);
        const std::string code = UI_Login_ServiceCode();
        ASSERT_TRUE(TypeOnKeyboard(std::u16string(code.begin(), code.end())));
        ASSERT_TRUE(KeyboardEnter());
        ASSERT_EQ(Top(), SCREEN_LOGIN);
        ASSERT_TRUE(Touch(WID_LOGIN_OK));
        RunMs(100);
        ASSERT_EQ(Top(), SCREEN_HOME_MENU);
        ASSERT_EQ(UiLogin.user, kUserService);
    }
    // Every entry of the open drop-down (all its pages), as its texts.
    static std::vector<std::u16string> ListEntries() {
        std::lock_guard lock(GUI_DisplayLock());
        std::vector<std::u16string> entries;
        const DropDownWidget* list = OpenList();
        if (list == nullptr || list->text_ids == nullptr) {
            return entries;
        }
        for (std::uint8_t k = 0; k < list->count; ++k) {
            char16_t text[ITEM_TEXT_UNITS] = {};
            GUI_SetText(text, ITEM_TEXT_UNITS, list->text_ids[list->first + k]);
            entries.emplace_back(text);
        }
        return entries;
    }
    // From the home menu: CONFIG > Measurement > Channel Setup, the line that shows "°C", its
    // measurement row: the units its list offers. Then back to the home menu.
    std::vector<std::u16string> TemperatureLineUnits() {
        std::vector<std::u16string> units;
        OpenConfigRow(kConfigRowMeasurement, SCREEN_MEASURE_MENU);
        EXPECT_TRUE(TouchAt(kFirstMenuRowArea));
        RunMs(100);
        EXPECT_EQ(Top(), SCREEN_CHANNEL_SETUP);
        for (std::uint32_t line : WID_CHS_LINES) {
            if (ItemText(line) == u"\u00b0C") {
                EXPECT_TRUE(Touch(line));
                EXPECT_EQ(Top(), SCREEN_MEASURE_SETUP);
                EXPECT_TRUE(Touch(WID_MSS_ROWS[0]));
                units = ListEntries();
                EXPECT_TRUE(Choose(u"\u00b0C"));  // the list closed on the unit it had
                EXPECT_TRUE(Touch(ITEM_POPUP_BACK));
                EXPECT_EQ(Top(), SCREEN_CHANNEL_SETUP);
                break;
            }
        }
        EXPECT_FALSE(units.empty()) << "no temperature line";
        // Back, "Save Changes ?" No (the unit list was answered with the unit it had), the
        // measurement menu's front Back key, the CONFIG menu's home key.
        EXPECT_TRUE(Touch(WID_BACK_KEY));
        if (Top() == SCREEN_QUESTION) {
            EXPECT_TRUE(Touch(ITEM_NO));
            RunMs(100);
        }
        EXPECT_EQ(Top(), SCREEN_MEASURE_MENU);
        EXPECT_TRUE(FrontKey(kFrontBack));
        RunMs(100);
        EXPECT_EQ(Top(), SCREEN_CONFIG_MENU);
        EXPECT_TRUE(Touch(kHomeKey));
        EXPECT_TRUE(RunUntil([this] { return Top() == SCREEN_HOME_MENU; }, 50));
        return units;
    }
    // The entries the open drop-down shows on its first page.
    static std::vector<std::u16string> ListShown() {
        std::lock_guard lock(GUI_DisplayLock());
        std::vector<std::u16string> shown;
        const DropDownWidget* list = OpenList();
        if (list == nullptr || list->rows == nullptr) {
            return shown;
        }
        for (std::uint8_t row = 0; row < GUI_DROPDOWN_ROWS; ++row) {
            const DropDownRowVariables& v = list->rows[row];
            if (v.text != nullptr && v.state != nullptr && *v.state == 0) {
                shown.emplace_back(v.text);
            }
        }
        return shown;
    }
};

TEST_F(TechServiceE2e, ServiceLoginOpensTechnicalServiceAndItsSiPageSwitchesTheUnits) {
    ASSERT_NO_FATAL_FAILURE(StartMeasuring());
    ASSERT_EQ(APP_SETTINGS_GetUnitVariant(), 0);
    ASSERT_EQ(MenuKey(), SCREEN_HOME_MENU);
    EXPECT_EQ(ConfigMenuItems[kConfigRowTechService].visible & 0xFF, 0U)
        << "offered without the service login";
    ASSERT_NO_FATAL_FAILURE(SwitchToPasswordProtection());
    ASSERT_NO_FATAL_FAILURE(LogInAsService());
    const std::vector<std::u16string> units_before = TemperatureLineUnits();
    EXPECT_NE(std::find(units_before.begin(), units_before.end(), u"\u00b0F"), units_before.end());
    ASSERT_TRUE(FrontKey(kConfigKey));
    RunMs(100);
    ASSERT_EQ(Top(), SCREEN_CONFIG_MENU);
    ASSERT_NO_FATAL_FAILURE(TouchConfigRow(kConfigRowTechService));
    ASSERT_EQ(Top(), SCREEN_TECH_SERVICE);

    // The selector: each entry its buttons.
    EXPECT_EQ(ItemText(WID_TECH_SELECTOR), u"SI");
    EXPECT_EQ(ItemText(WID_TECH_BUTTON_FIRST), u"SI Units Mode");
    ASSERT_TRUE(Touch(WID_TECH_SELECTOR));
    EXPECT_EQ(ListShown(), (std::vector<std::u16string>{u"SI", u"Aout"}));
    ASSERT_TRUE(Choose(u"Aout"));
    RunMs(100);
    EXPECT_EQ(ItemText(WID_TECH_SELECTOR), u"Aout");
    EXPECT_EQ(ItemText(WID_TECH_BUTTON_FIRST), u"Meter Cal Factor");
    EXPECT_FALSE(ItemShown(WID_TECH_BUTTON_FIRST + 1));
    ASSERT_TRUE(Touch(WID_TECH_SELECTOR));
    ASSERT_TRUE(Choose(u"SI"));
    RunMs(100);
    EXPECT_EQ(ItemText(WID_TECH_SELECTOR), u"SI");
    EXPECT_EQ(ItemText(WID_TECH_BUTTON_FIRST), u"SI Units Mode");

    // The SI page: "No", "Yes" chosen, back, the screen left saving.
    ASSERT_TRUE(Touch(WID_TECH_BUTTON_FIRST));
    ASSERT_EQ(Top(), SCREEN_TECH_SERVICE_PAGE);
    EXPECT_EQ(ItemText(WID_TECH_FIELD_1), u"No");
    ASSERT_TRUE(Touch(WID_TECH_FIELD_1));
    ASSERT_TRUE(Choose(u"Yes"));
    EXPECT_EQ(ItemText(WID_TECH_FIELD_1), u"Yes");
    ASSERT_TRUE(Touch(WID_TECH_PAGE_BACK));
    ASSERT_EQ(Top(), SCREEN_TECH_SERVICE);
    EXPECT_EQ(APP_SETTINGS_GetUnitVariant(), 0) << "in force before the save";
    ASSERT_TRUE(Touch(WID_BACK_KEY));
    ASSERT_TRUE(RunUntil([this] { return Top() == SCREEN_QUESTION; }, 50));
    ASSERT_TRUE(Touch(ITEM_YES));
    ASSERT_TRUE(RunUntil([this] { return Top() == SCREEN_CONFIG_MENU; }, 500)) << "the save waits";
    ASSERT_TRUE(RunUntil([] { return APP_CONFDATA_GetSettingsDirty() == 0; }, 300));

    EXPECT_EQ(StoredByte(PARAM_SI_UNITS_MODE), 1);
    EXPECT_EQ(APP_SETTINGS_GetUnitVariant(), 1);
    ASSERT_TRUE(Touch(kHomeKey));
    ASSERT_TRUE(RunUntil([this] { return Top() == SCREEN_HOME_MENU; }, 50));
    ASSERT_NO_FATAL_FAILURE(OpenConfigRow(kConfigRowTechService, SCREEN_TECH_SERVICE));
    ASSERT_EQ(Top(), SCREEN_TECH_SERVICE);
    ASSERT_TRUE(Touch(WID_TECH_BUTTON_FIRST));
    EXPECT_EQ(ItemText(WID_TECH_FIELD_1), u"Yes") << "the page opened again";
    ASSERT_TRUE(Touch(WID_TECH_PAGE_BACK));
    ASSERT_TRUE(Touch(kHomeKey));
    if (Top() == SCREEN_QUESTION) {
        ASSERT_TRUE(Touch(ITEM_NO));  // the page was opened; nothing to keep
    }
    ASSERT_TRUE(RunUntil([this] { return Top() == SCREEN_HOME_MENU; }, 50));
    // SI units: degrees Fahrenheit are no longer offered.
    std::vector<std::u16string> units_si = TemperatureLineUnits();
    EXPECT_EQ(std::find(units_si.begin(), units_si.end(), u"\u00b0F"), units_si.end());
    units_si.insert(std::find(units_before.begin(), units_before.end(), u"\u00b0F") -
                        units_before.begin() + units_si.begin(),
                    u"\u00b0F");
    EXPECT_EQ(units_si, units_before) << "the other units as before";
}

}  // namespace
