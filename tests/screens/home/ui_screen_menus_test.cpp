#include "ui_screen_menus.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "access_screen_test_support.h"
#include "gui_dynamic_text.h"
#include "screen_test.h"
#include "ui_db_variables.h"
#include "ui_edit_copy.h"
#include "ui_screen_helpers.h"
#include "ui_screen_login.h"

namespace {

using access_screen_test::Words;

class MenuScreens : public access_screen_test::AccessScreenFixture {
  protected:
    PagedListWidget* List() const {
        return reinterpret_cast<PagedListWidget*>(
            UI_Widget_FindById(&screen_->header, WID_PAGED_LIST));
    }
    // The entry texts of the five shown rows ("" for a hidden row).
    static std::vector<std::u16string> ShownRows() {
        const char16_t* texts[] = {UiVar_menu_row_0_text, UiVar_menu_row_1_text,
                                   UiVar_menu_row_2_text, UiVar_menu_row_3_text,
                                   UiVar_menu_row_4_text};
        const std::uint8_t hidden[] = {UiVar_menu_row_0_hidden, UiVar_menu_row_1_hidden,
                                       UiVar_menu_row_2_hidden, UiVar_menu_row_3_hidden,
                                       UiVar_menu_row_4_hidden};
        std::vector<std::u16string> rows;
        for (int r = 0; r < 5; ++r) {
            rows.emplace_back(hidden[r] == 0 ? texts[r] : u"");
        }
        return rows;
    }
    static std::uint8_t Kind(const MenuItemRecord* table, std::size_t row) {
        return static_cast<std::uint8_t>(table[row].entry_code & 0xFF);
    }
};

// The anonymous user's CONFIG menu: 20 rows on four pages with the pager showing "1 / 4", the
// path label CONFIG; a page change shows the next rows and keeps the kinds the menu set.
TEST_F(MenuScreens, ConfigMenuPagesItsVisibleRows) {
    UI_ScreensHome_ApplyRights(UI_USER_ANONYMOUS);
    ASSERT_NE(Open(SCREEN_CONFIG_MENU), nullptr);
    EXPECT_EQ(UiVar_title_path_count, 0);
    EXPECT_EQ(UiVar_title_path_key_1, UI_MENU_PATH_CONFIG);
    ASSERT_NE(List(), nullptr);
    EXPECT_EQ(List()->total, 20u);
    EXPECT_EQ(UiVar_page_count, 4);
    EXPECT_EQ(UiVar_page_number, 1);
    EXPECT_EQ(ShownRows(),
              (std::vector<std::u16string>{u"Measurement", u"Analog Outputs", u"Set Points",
                                           u"QDX Setup", u"General Alarm"}));
    GUI_DrawScreen(&screen_->header);
    test_support::ExpectFrame("config_menu_anonymous");
    // The soft-key bar's labels show the page from the menu's own copy.
    EXPECT_EQ(UiVar_page_number, 1);
    EXPECT_EQ(UiVar_page_count, 4);

    const std::uint32_t kind_word = ConfigMenuItems[3].entry_code;
    const AppEvent down{EVT_PAGE_DOWN, 0, 0, 0};
    List()->header.handler(&List()->header, &down);
    EXPECT_EQ(ShownRows()[0], u"QDX / Sensor Alarm");
    EXPECT_EQ(ConfigMenuItems[3].entry_code, kind_word);
    GUI_DrawScreen(&screen_->header);
    EXPECT_EQ(UiVar_page_number, 2);
    // The last page: "Configuration via USB" and "TDL File Transfer" ("Technical Service" is not
    // the anonymous user's).
    List()->header.handler(&List()->header, &down);
    List()->header.handler(&List()->header, &down);
    EXPECT_EQ(ShownRows(),
              (std::vector<std::u16string>{u"HART", u"USB", u"USB Data Logging",
                                           u"Configuration via USB", u"TDL File Transfer"}));
}

// Only analog channels: the rows that need a digital sensor are inactive, the analog ones active,
// the INFO path reads "INFO"; a digital channel makes it "QDX".
TEST_F(MenuScreens, RowKindsFollowTheChannels) {
    UI_ScreensHome_ApplyRights(UI_USER_ANONYMOUS);
    ASSERT_NE(Open(SCREEN_CONFIG_MENU), nullptr);
    EXPECT_EQ(Kind(ConfigMenuItems, 3), 0);   // QDX Setup
    EXPECT_EQ(Kind(ConfigMenuItems, 20), 0);  // TDL File Transfer
    GUI_InitializePools();                    // each menu alone: the list pool holds few
    ASSERT_NE(Open(SCREEN_CAL_MENU), nullptr);
    EXPECT_EQ(UiVar_title_path_key_1, UI_MENU_PATH_CAL);
    EXPECT_EQ(Kind(CalMenuItems, 2), 1);  // Calibrate Meter
    EXPECT_EQ(Kind(CalMenuItems, 1), 0);  // Calibrate Electronics
    GUI_InitializePools();
    ASSERT_NE(Open(SCREEN_INFO_MENU), nullptr);
    EXPECT_EQ(UiVar_title_path_key_1, UI_MENU_PATH_INFO);
    for (std::size_t row : {0u, 2u, 4u}) {  // Tessarim, QDX Diagnostics, Sensor Info
        EXPECT_EQ(Kind(InfoMenuItems, row), 0) << row;
    }
    UI_ScreenMeasureMenu_UpdateRowKinds();
    EXPECT_EQ(Kind(MeasureMenuItems, UI_MEASURE_ROW_TEMP_SOURCE), 1);

    Channel(0, 1, 5, true);  // a running digital conductivity sensor
    GUI_InitializePools();
    ASSERT_NE(Open(SCREEN_INFO_MENU), nullptr);
    EXPECT_EQ(UiVar_title_path_key_1, UI_MENU_PATH_QDX);
    EXPECT_EQ(Kind(InfoMenuItems, 0), 1);
    GUI_InitializePools();  // each menu alone: the list pool holds few
    ASSERT_NE(Open(SCREEN_CAL_MENU), nullptr);
    EXPECT_EQ(Kind(CalMenuItems, 1), 1);
}

// "Calibrate Electronics" needs a connected digital conductivity channel; "Pharma Waters Verify"
// a connected analog channel of type 7 or 8 (or a verifiable digital conductivity sensor).
TEST_F(MenuScreens, CalibrationRowKindsFollowTheSensor) {
    struct Case {
        std::uint8_t mode, type;
        bool connected;
        std::uint8_t electronics, pharma;
    };
    const Case cases[] = {
        {0, 7, true, 0, 1}, {0, 8, true, 0, 1},  {0, 7, false, 0, 0}, {0, 3, true, 0, 0},
        {1, 5, true, 1, 0}, {1, 6, false, 0, 0}, {1, 0, true, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << int{c.mode} << " " << int{c.type} << " " << c.connected);
        Channel(0, c.mode, c.type, c.connected);
        UI_ScreenCalMenu_UpdateRowKinds();
        EXPECT_EQ(Kind(CalMenuItems, 1), c.electronics);
        EXPECT_EQ(Kind(CalMenuItems, 6), c.pharma);
    }
}

// Every channel measuring O3: "Parameter Setting" is inactive and explains itself with "No
// parameter settings available."; with another type it opens its screen.
TEST_F(MenuScreens, ParameterSettingOfOzoneChannelsExplainsItself) {
    Channel(0, 0, 13, false);
    Channel(1, 0, 13, false);
    UI_ScreensHome_ApplyRights(UI_USER_ANONYMOUS);
    ASSERT_NE(Open(SCREEN_CONFIG_MENU), nullptr);
    Events();
    UI_ScreenConfigMenu_OpenMeasurement(List());
    EXPECT_EQ(UiVar_title_path_form, 1);
    EXPECT_EQ(UiVar_title_path_key_2, 0);
    const auto opened = Events();
    ASSERT_EQ(opened.size(), 1u);
    EXPECT_EQ(Words(opened[0]),
              (std::vector<std::uint32_t>{EVT_OPEN_SCREEN, SCREEN_MEASURE_MENU, 0, 0}));
    GUI_InitializePools();
    ASSERT_NE(Open(SCREEN_MEASURE_MENU), nullptr);
    EXPECT_EQ(List()->total, 4u);  // TDL Quick Setup only on variant 2
    List()->selected = 1;
    UI_ScreenMeasureMenu_ActivateRow(List());
    auto events = Events();
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0].argument1, SCREEN_MESSAGE_BOX);
    EXPECT_EQ(UiMessageSelector, 1);  // "No parameter settings available." titled "Note"

    Channel(0, 0, 7, false);  // the kinds are taken again at the activation
    UI_ScreenMeasureMenu_ActivateRow(List());
    events = Events();
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(Words(events[0]),
              (std::vector<std::uint32_t>{EVT_OPEN_SCREEN, SCREEN_PARAM_SETTING, 0, 0}));
}

// Opening CONFIG drops an edit left unsaved in the menu copies.
TEST_F(MenuScreens, ConfigMenuReloadsTheEditCopies) {
    UiEditCopies.users.users[2].rights = 0x12345;
    ASSERT_NE(Open(SCREEN_CONFIG_MENU), nullptr);
    EXPECT_EQ(UiEditCopies.users.users[2].rights, APP_SETTINGS_GetUserTable()->users[2].rights);
}

// "DLI / ACT Info" opens its screen only for a digital first channel of type 0 in the set-up
// copy; otherwise the no-access message.
TEST_F(MenuScreens, DliActInfoChoosesItsScreen) {
    struct Case {
        std::uint8_t mode, type;
        std::uint32_t screen;
    };
    const Case cases[] = {
        {1, 0, SCREEN_DLI_ACT_INFO}, {0, 0, SCREEN_MESSAGE_BOX}, {1, 5, SCREEN_MESSAGE_BOX}};
    for (const Case& c : cases) {
        Channel(0, c.mode, c.type, true);
        UI_EditCopy_LoadChannels();
        Events();
        EXPECT_EQ(UI_ScreenInfoMenu_OpenDliActInfo(nullptr), 1u);
        const auto events = Events();
        ASSERT_EQ(events.size(), 1u);
        EXPECT_EQ(events[0].argument1, c.screen) << int{c.mode} << " " << int{c.type};
        EXPECT_EQ(events[0].argument3 != 0, c.screen == SCREEN_MESSAGE_BOX);
    }
}

TEST_F(MenuScreens, RegistrationKeepsOtherTablesAndInstallsTheUserName) {
    for (std::uint32_t id :
         {SCREEN_ACCESS_QUESTION, SCREEN_LOGIN, SCREEN_PASSWORD_RECOVERY, SCREEN_INFO_MENU,
          SCREEN_CAL_MENU, SCREEN_CONFIG_MENU, SCREEN_MEASURE_MENU}) {
        EXPECT_NE(UI_ScreenTable_Builder(id), nullptr) << std::hex << id;
    }
    UI_ScreensHome_Register();  // again: the same slot, not a second one
    const UiScreenRegistration now = UI_Main_GetScreenRegistration();
    EXPECT_EQ(now.builders[0], UiHomeScreens);
    EXPECT_EQ(now.builders[1], nullptr);

    UiLogin.user = UI_USER_SERVICE;
    char name[SENSOR_USER_NAME_LENGTH + 1];
    SENSOR_LINK_UserName(name);
    EXPECT_STREQ(name, "Tech Srv");
    char short_name[4];
    UI_ScreensHome_UserName(short_name, sizeof short_name);
    EXPECT_STREQ(short_name, "Tec");
}

}  // namespace
