/*
 * Checks the home group's menu tables: which rows each user sees after UI_ScreensHome_ApplyRights,
 * which rows a board variant hides, which screen each row's action opens, how the visible rows
 * fill a paged list, and what UI_ScreensHome_Register puts into the screen registration. A row is
 * visible when the low byte of its visible field is 1, and its text is UI_MENU_ENTRY_BASE plus
 * bits 8-15 of entry_code. MenuRightsTest saves the user table and selects board variant 1 before
 * each test. After each test it restores the table, resets the menus and goes back to topology row
 * 1, variant 0.
 */
#include "ui_menus.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "app_queue.h"
#include "app_settings_users.h"
#include "app_topology.h"
#include "ui_codes.h"
#include "ui_main.h"
#include "ui_screen_home.h"
#include "ui_screen_login.h"
#include "ui_screen_sensor_ident.h"
#include "ui_screen_startup.h"
#include "ui_screens_home.h"

namespace {

// Collects the text id of each visible row in table order. For example, entry_code 0x260201 has
// 0x02 in bits 8-15, so the row yields UI_MENU_ENTRY_BASE + 2.
std::vector<std::uint16_t> VisibleEntries(const MenuItemRecord* table, std::size_t rows) {
    std::vector<std::uint16_t> entries;
    for (std::size_t r = 0; r < rows; ++r) {
        if ((table[r].visible & 0xFF) == 1) {
            entries.push_back(
                static_cast<std::uint16_t>(UI_MENU_ENTRY_BASE + (table[r].entry_code >> 8 & 0xFF)));
        }
    }
    return entries;
}

bool Has(const std::vector<std::uint16_t>& entries, std::uint16_t text) {
    return std::find(entries.begin(), entries.end(), text) != entries.end();
}

// These are text ids as VisibleEntries returns them, so each check looks for a row by its text
// rather than by its table position.
constexpr std::uint16_t kTechnicalService = 2845;
constexpr std::uint16_t kUserManagement = 2869;
constexpr std::uint16_t kCalibrateMeter = 2851;
constexpr std::uint16_t kTemperatureSource = 2849;
constexpr std::uint16_t kTdlQuickSetup = 2883;
constexpr std::uint16_t kCalibrateAnalogInputs = 2868;

class MenuRightsTest : public ::testing::Test {
  protected:
    void SetUp() override {
        saved_table_ = *APP_SETTINGS_GetUserTable();
        UI_Menus_Reset();
        // Variant 1 is the starting point; the instrument test switches variants per case.
        SetVariant(1);
    }
    void TearDown() override {
        *APP_SETTINGS_GetUserTable() = saved_table_;
        UI_Menus_Reset();
        // Topology row 1 is set up with variant 0, then the board type is set to 0, 0, unlike
        // SetVariant's 1, variant.
        ASSERT_EQ(APP_CHANNEL_SetupTopology(&BoardTopologyTable[1], 0), 1);
        APP_CHANNEL_SetBoardType(0, 0);
    }

    // Sets the topology and the board type to the same variant, so the rights rules see a
    // consistent instrument.
    static void SetVariant(std::uint8_t variant) {
        ASSERT_EQ(APP_CHANNEL_SetupTopology(&BoardTopologyTable[1], variant), 1);
        ASSERT_EQ(APP_CHANNEL_SetBoardType(1, variant), 1);
    }

  private:
    UserTable saved_table_{};
};

// User 0's record gets rights 0, yet case 0 still sees every row. User 1 gets 0x4, which leaves 17
// CONFIG rows and no Cal or Info rows.
TEST_F(MenuRightsTest, RowsEachUserSees) {
    APP_SETTINGS_GetUserTable()->users[0].rights = 0;
    APP_SETTINGS_GetUserTable()->users[1].rights = 0x4;
    struct Case {
        std::uint32_t user;
        std::size_t config, cal, info;
        bool technical_service, user_management;
    };
    const Case cases[] = {
        {0, 20, 7, 7, false, true},  // the administrator's record rights do not count
        {4, 20, 7, 7, false, true},  {5, 20, 7, 7, true, false},
        {1, 17, 0, 0, false, false},  // 0x41C004: neither Service nor rows 12-14
        {6, 0, 0, 0, false, false},
    };
    for (const Case& c : cases) {
        // Each case starts from freshly reset tables, so one user's counts are not shaped by the
        // case before it.
        UI_Menus_Reset();
        UI_ScreensHome_ApplyRights(c.user);
        const auto config = VisibleEntries(ConfigMenuItems, UI_CONFIG_MENU_ROWS);
        EXPECT_EQ(config.size(), c.config) << c.user;
        EXPECT_EQ(UI_Menus_VisibleCount(CalMenuItems, UI_CAL_MENU_ROWS), c.cal) << c.user;
        EXPECT_EQ(UI_Menus_VisibleCount(InfoMenuItems, UI_INFO_MENU_ROWS), c.info) << c.user;
        EXPECT_EQ(Has(config, kTechnicalService), c.technical_service) << c.user;
        EXPECT_EQ(Has(config, kUserManagement), c.user_management) << c.user;
    }
    // Applied straight after user 6, who hides everything, with no reset in between. User 1's
    // rights therefore show Measurement, Set Points and USB again, while rows 11-14 stay hidden.
    UI_ScreensHome_ApplyRights(1);
    for (std::size_t row = 11; row <= 14; ++row) {
        EXPECT_EQ(ConfigMenuItems[row].visible & 0xFF, 0u) << row;
    }
    EXPECT_EQ(ConfigMenuItems[0].visible & 0xFF, 1u);   // Measurement
    EXPECT_EQ(ConfigMenuItems[2].visible & 0xFF, 1u);   // Set Points
    EXPECT_EQ(ConfigMenuItems[17].visible & 0xFF, 1u);  // USB
}

TEST_F(MenuRightsTest, InstrumentHidesRowsEvenForTheServiceAccount) {
    struct Case {
        std::uint8_t variant;
        bool meter_and_temperature, tdl_quick_setup, analog_inputs;
    };
    // Per variant: the meter calibration and temperature source rows go together, TDL quick setup
    // shows only on variant 2, and analog input calibration shows on variants 1, 2 and 4.
    const Case cases[] = {
        {0, true, false, false},  {1, true, false, true},  {2, true, true, true},
        {3, false, false, false}, {4, false, false, true},
    };
    for (const Case& c : cases) {
        // The variant is set before the reset and the rights, because the rights step reads the
        // board's variant.
        SetVariant(c.variant);
        UI_Menus_Reset();
        UI_ScreensHome_ApplyRights(UI_USER_SERVICE);
        const auto cal = VisibleEntries(CalMenuItems, UI_CAL_MENU_ROWS);
        const auto measure = VisibleEntries(MeasureMenuItems, UI_MEASURE_MENU_ROWS);
        EXPECT_EQ(Has(cal, kCalibrateMeter), c.meter_and_temperature) << int{c.variant};
        EXPECT_EQ(Has(measure, kTemperatureSource), c.meter_and_temperature) << int{c.variant};
        EXPECT_EQ(Has(measure, kTdlQuickSetup), c.tdl_quick_setup) << int{c.variant};
        EXPECT_EQ(Has(cal, kCalibrateAnalogInputs), c.analog_inputs) << int{c.variant};
    }
    // The instrument rules only clear: a later user's rights do not bring a hidden row back.
    SetVariant(3);
    UI_ScreensHome_ApplyRights(4);
    UI_ScreensHome_ApplyRights(UI_USER_SERVICE);
    EXPECT_FALSE(Has(VisibleEntries(CalMenuItems, UI_CAL_MENU_ROWS), kCalibrateMeter));
}

// The low byte of entry_code is the row's kind, bits 8-15 hold its entry offset, and spare is a
// separate word. Row 18's offset gives text 2885.
TEST(MenuTables, RowsCarryTheirEntryLookAndTarget) {
    UI_Menus_Reset();
    EXPECT_EQ(ConfigMenuItems[0].entry_code, 0x260201u);  // active, record 2834
    EXPECT_EQ(ConfigMenuItems[0].spare, 1u);
    EXPECT_EQ(ConfigMenuItems[18].entry_code >> 8 & 0xFF, 2885u - UI_MENU_ENTRY_BASE);
    EXPECT_EQ(ConfigMenuItems[3].entry_code & 0xFF, 0u);  // decided when the menu opens
    const struct {
        const MenuItemRecord* table;
        std::size_t row;
        std::uint32_t screen;
    } cases[] = {
        {ConfigMenuItems, 13, SCREEN_USER_MANAGEMENT},
        {CalMenuItems, 0, SCREEN_CAL_SENSOR},
        {InfoMenuItems, 5, SCREEN_DEVICE_INFO},
        {MeasureMenuItems, 4, SCREEN_TDL_QUICK_SETUP},
    };
    for (const auto& c : cases) {
        // The queue is emptied before each action, so Take returns the one event that action
        // posted. Each action takes a null widget and returns 1.
        APP_QUEUE_Reset(&GuiEventQueue);
        EXPECT_EQ(c.table[c.row].action(nullptr), 1u);
        AppEvent event{};
        ASSERT_EQ(APP_QUEUE_Take(&GuiEventQueue, &event), 1);
        EXPECT_EQ(event.code, EVT_OPEN_SCREEN);
        EXPECT_EQ(event.argument1, c.screen);
        EXPECT_EQ(event.argument2, 0u);
        EXPECT_EQ(event.argument3, 0u);
    }
    // Emptied at the end so the posted events do not reach another test.
    APP_QUEUE_Reset(&GuiEventQueue);
}

// 17 visible CONFIG rows at 5 per page give pages starting at 0, 5, 10 and 15. The last page shows
// 17 - 15 = 2 rows and marks the other three hidden.
TEST_F(MenuRightsTest, VisibleRowsFillTheListPageByPage) {
    APP_SETTINGS_GetUserTable()->users[1].rights = 0x4;
    UI_ScreensHome_ApplyRights(1);  // 17 CONFIG rows
    std::uint8_t values[5][3]{};
    std::uint8_t hidden[5]{};
    // Each list row binds three value bytes and a hidden flag; the fill writes into these arrays.
    MenuRowVariables variables[5];
    for (int r = 0; r < 5; ++r) {
        variables[r] = {{&values[r][0], &values[r][1], &values[r][2]}, &hidden[r]};
    }
    PagedListWidget list{};
    list.rows_per_page = 5;
    list.row_variables = variables;
    list.row_data = ConfigMenuRows;
    list.fill_row = UI_List_SetRowState;
    const std::uint8_t shown_per_page[] = {5, 5, 5, 2};
    for (std::uint32_t page = 0; page < 4; ++page) {
        list.first = page * 5;
        ASSERT_EQ(UI_ScreenConfigMenu_FillRows(&list), 1u);
        // total is the count of visible records, whatever page is filled.
        EXPECT_EQ(list.total, 17u);
        int shown = 0;
        for (int r = 0; r < 5; ++r) {
            shown += hidden[r] == 0 ? 1 : 0;
        }
        EXPECT_EQ(shown, shown_per_page[page]) << page;
    }
    // The rows are the visible records in table order: row 11 of the list is table row 15.
    EXPECT_EQ(ConfigMenuRows[10].bytes[1], 2843 - UI_MENU_ENTRY_BASE);  // PID Controller
    EXPECT_EQ(ConfigMenuRows[11].bytes[1], 2886 - UI_MENU_ENTRY_BASE);  // Custom Key Setup
    EXPECT_EQ(ConfigMenuRows[0].bytes[2], UI_MENU_ROW_LOOK);
    EXPECT_EQ(ConfigMenuRows[0].bytes[4], 1);  // the first row's spare word
    EXPECT_EQ(ConfigMenuRows[11].function, ConfigMenuItems[15].action);
    // A kind set after the fill shows at the next fill: nothing is cached.
    ConfigMenuItems[15].entry_code &= ~0xFFu;
    list.first = 10;
    UI_ScreenConfigMenu_FillRows(&list);
    EXPECT_EQ(ConfigMenuRows[11].bytes[0], 0);

    // With user 6 nothing is visible. The Cal fill reports total 0 and sets every hidden flag, so
    // no stale row stays shown.
    UI_ScreensHome_ApplyRights(6);  // nothing visible: an empty list
    list.first = 0;
    UI_ScreenCalMenu_FillRows(&list);
    EXPECT_EQ(list.total, 0u);
    for (int r = 0; r < 5; ++r) {
        EXPECT_EQ(hidden[r], 1) << r;
    }
}

// A registration carrying another calendar-procedure callback is installed first. Registering the
// home group then must set the rights and startup entries, keep that callback, and add
// UiHomeScreens once even when registering twice.
TEST(ScreensHomeRegistration, InstallsTheRightsCallbackAndKeepsTheRest) {
    const UiScreenRegistration saved = UI_Main_GetScreenRegistration();
    UiScreenRegistration other = saved;
    other.cal_procedure_end_on_sensor_change = [] {};
    UI_Main_RegisterScreens(&other);
    UI_ScreensHome_Register();
    UI_ScreensHome_Register();  // twice: still one builder table
    const UiScreenRegistration now = UI_Main_GetScreenRegistration();
    EXPECT_EQ(now.login_apply_rights, UI_ScreensHome_ApplyRights);
    EXPECT_EQ(now.cal_procedure_end_on_sensor_change, other.cal_procedure_end_on_sensor_change);
    EXPECT_EQ(now.startup_init, UI_ScreenStartup_Init);
    EXPECT_EQ(now.startup_handler, UI_ScreenStartup_HandleEvent);
    EXPECT_EQ(UI_ScreenTable_Builder(SCREEN_SENSOR_IDENT), UI_ScreenSensorIdent_Build);
    EXPECT_EQ(std::count(std::begin(now.builders), std::end(now.builders), UiHomeScreens), 1);
    UI_Menus_Reset();
    // The login screen's rights entry reaches the home rights through the registration, so user 6
    // leaves no CONFIG row visible.
    UI_ScreenLogin_ApplyRights(6);  // through the toolkit's entry
    EXPECT_EQ(UI_Menus_VisibleCount(ConfigMenuItems, UI_CONFIG_MENU_ROWS), 0u);
    // Restores the saved registration and clears the home callbacks so later tests start without
    // them.
    UI_Main_RegisterScreens(&saved);
    UI_ScreenHome_RegisterCallbacks(nullptr);
    UI_Menus_Reset();
}

}  // namespace
