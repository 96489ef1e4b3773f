// The measurement screens' handler and keys in the real UI step: channel steps, the rebuild on a
// return, the menu key by protection mode, the exit, the menu keys' rights and calibration
// targets, the trend line key and the custom key.
#include "ui_screen_home_keys.h"

#include <gtest/gtest.h>

#include <cstring>

#include "app_channel_sensor.h"
#include "app_confdata.h"
#include "app_log.h"
#include "app_relay.h"
#include "app_settings_users.h"
#include "gui_item.h"
#include "home_keys_test_support.h"
#include "ui_edit_copy.h"
#include "ui_menus.h"
#include "ui_screen_login.h"
#include "ui_screen_trend.h"

namespace {

// Stand-ins for the access screens, which the menu key opens by id.
ScreenWidget* BuildStandIn(std::uint32_t id, ScreenWidget* opener) {
    auto init = [](ScreenWidget* screen) -> std::uint32_t {
        screen->window[0] = GUI_DIALOG_TOP_LEFT;
        screen->window[1] = GUI_DIALOG_BOTTOM_RIGHT;
        screen->full_screen = 0;
        return 1;
    };
    // Both access builders share this one call and differ only in the id, so a test can tell from
    // Top() which one the menu key reached.
    return GUI_CreateScreen(id, 60000, nullptr, opener, 0, init, nullptr);
}
ScreenWidget* BuildQuestion(ScreenWidget* opener, std::uint32_t) {
    return BuildStandIn(SCREEN_ACCESS_QUESTION, opener);
}
ScreenWidget* BuildLogin(ScreenWidget* opener, std::uint32_t) {
    return BuildStandIn(SCREEN_LOGIN, opener);
}
// SetUp puts this table into the last builder table slot, so whatever that slot held before is
// replaced for the whole fixture.
constexpr ScreenBuilderRow kAccessScreens[] = {
    {SCREEN_ACCESS_QUESTION, BuildQuestion},
    {SCREEN_LOGIN, BuildLogin},
};

// Registered as the UI's calibration state in SetUp; the calibration-key test sets its
// sensor_state to choose the key's target.
UiCalibrationState g_calibration{};
// Kept global because the presence lambda passed to UI_ScreenHome_SetPresence_i captures nothing
// and can only read it from here.
bool g_second_absent = false;

class HomeKeys : public home_test::HomeScreenFixture {
  protected:
    void SetUp() override {
        HomeScreenFixture::SetUp();
        // The current registration is copied and changed, and then registered again, so the other
        // builder tables and fields stay as they were.
        UiScreenRegistration registration = UI_Main_GetScreenRegistration();
        registration.builders[UI_SCREEN_BUILDER_TABLES - 1] = kAccessScreens;
        registration.builder_counts[UI_SCREEN_BUILDER_TABLES - 1] = std::size(kAccessScreens);
        registration.calibration = &g_calibration;
        UI_Main_RegisterScreens(&registration);
        g_calibration = UiCalibrationState{};
        std::fill(std::begin(CalRunningFlags), std::end(CalRunningFlags), 0);
        g_second_absent = false;
        UI_Menus_Reset();
        // The two labels differ, so a tag's text shows which channel it follows.
        Label(0, "PH-A", 0, 0);
        Label(1, "O2-B", 0, 0);
        APP_LOG_GetSettings()->mode = 0;
        APP_RELAY_GetAlarmSettings()->custom_key_function = 0;
    }
    void TearDown() override {
        // Restores the built-in presence rule; a test that installs a lambda would otherwise leave
        // it in place for later tests.
        UI_ScreenHome_SetPresence_i(nullptr);
        std::fill(std::begin(CalRunningFlags), std::end(CalRunningFlags), 0);
        UI_Menus_Reset();
        HomeScreenFixture::TearDown();
    }
    static void Label(std::uint8_t channel, const char* label, std::uint8_t mode,
                      std::uint8_t digital_type) {
        ChannelConfig config{};
        // The config is zero-initialised and at most size-1 bytes are copied, so the label always
        // keeps a terminating zero.
        std::strncpy(config.label, label, sizeof config.label - 1);
        config.sensor_mode = mode;
        config.sensor_type_digital = digital_type;
        // This ASSERT returns only from this helper, not from the calling test.
        ASSERT_EQ(APP_CHANNEL_SetConfig(channel, config), 1);
    }
    // SCREEN_HOME, then SCREEN_HOME_MENU over it (protection 0), every event taken.
    void OpenMenu() {
        // Pressing 4119 on the home screen at protection 0 posts the menu's open, and Pass()
        // processes it; UiEvents() then drains the queue so later checks see only new events.
        Open(SCREEN_HOME);
        Press(4119);
        Pass();
        ASSERT_EQ(Top(), SCREEN_HOME_MENU);
        UiEvents();
    }
    static std::u16string TagText(std::uint32_t id) {
        auto* tag = Find<TagWidget>(id);
        return tag != nullptr ? std::u16string(static_cast<char16_t*>(tag->data)) : u"<none>";
    }
    static std::uint8_t FieldLine(std::uint32_t id) {
        auto* field = Find<ValueFieldWidget>(id);
        // 0xEE is not one of the cursor values the tests use (0 and 4), so a missing field fails
        // the check.
        return field != nullptr ? field->line_shown : 0xEE;
    }
    // The message box's fill callback of a posted open, resolved from its handle.
    static bool IsNoAccessBox(const AppEvent& event) {
        // The no-access open carries a handle in argument3 that must resolve to
        // UI_MessageBox_InitNoAccess; callers release that handle themselves because the event is
        // taken and never processed.
        return event.code == EVT_OPEN_SCREEN && event.argument1 == SCREEN_MESSAGE_BOX &&
               UI_Handle_Resolve(event.argument3) ==
                   reinterpret_cast<std::uintptr_t>(UI_MessageBox_InitNoAccess);
    }
};

TEST_F(HomeKeys, ChannelKeysStepThroughThePresentChannels) {
    enum Key { kNext, kPrev };
    struct Case {
        const char* name;
        std::uint8_t channels;
        bool second_absent;
        std::vector<Key> keys;
        std::vector<std::uint8_t> cursors;  // after each key
    };
    const Case cases[] = {
        {"two present", 2, false, {kNext, kNext, kPrev, kPrev}, {4, 0, 4, 0}},
        {"one channel", 1, false, {kNext, kPrev}, {0, 0}},
        {"second absent", 2, true, {kNext, kPrev}, {0, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Channels(c.channels);
        g_second_absent = c.second_absent;
        // A channel counts as present when its index is below the channel count and it is not the
        // second channel marked absent.
        UI_ScreenHome_SetPresence_i([](std::uint8_t channel) {
            return channel < APP_CHANNEL_GetCounts().ChannelCount &&
                   !(g_second_absent && channel == 1);
        });
        UiHomeLines = HomeLineSelection{};
        Open(SCREEN_HOME);
        ASSERT_EQ(Top(), SCREEN_HOME);
        UiEvents();
        for (std::size_t k = 0; k < c.keys.size(); ++k) {
            // 4114 steps forward and 4113 steps back.
            Activate(c.keys[k] == kNext ? 4114 : 4113);
            EXPECT_EQ(UiHomeLines.first_line, c.cursors[k]) << "key " << k;
            // Field 4121 must show the same line as the cursor, and the first tag must name the
            // channel that line belongs to.
            EXPECT_EQ(FieldLine(4121), c.cursors[k]) << "key " << k;
            EXPECT_EQ(TagText(WID_HOME_TAG_1), c.cursors[k] == 0 ? u"PH-A" : u"O2-B");
            // A channel step changes lines in place and posts no events.
            EXPECT_TRUE(UiEvents().empty());
        }
        // Goes back to the startup screen, so the next case opens the home screen again.
        Post({EVT_BACK, SCREEN_STARTUP, 4, 0});
    }
}

// When no channel is present, both steps report UI_HOME_NO_STEP and leave the cursor at 4.
TEST_F(HomeKeys, ChannelStepEndsWithNoChannelPresent) {
    UI_ScreenHome_SetPresence_i([](std::uint8_t) { return false; });
    std::uint8_t cursor = 4;
    EXPECT_EQ(UI_ScreenHome_StepChannelForward(&cursor), UI_HOME_NO_STEP);
    EXPECT_EQ(UI_ScreenHome_StepChannelBack(&cursor), UI_HOME_NO_STEP);
    EXPECT_EQ(cursor, 4);
    Channels(0);
    EXPECT_EQ(UI_ScreenHome_StepChannelBack(&cursor), UI_HOME_NO_STEP);
    // With display mode 2 and the built-in presence rule, even two channels give no step.
    UiHomeLines.display_mode = 2;
    UI_ScreenHome_SetPresence_i(nullptr);
    Channels(2);
    EXPECT_EQ(UI_ScreenHome_StepChannelForward(&cursor), UI_HOME_NO_STEP);
}

TEST_F(HomeKeys, TwoChannelLayoutTagsFollowTheirCursors) {
    UiHomeLines.display_mode = 1;
    UiHomeLines.second_panel_line = 4;
    Open(SCREEN_HOME);
    EXPECT_EQ(TagText(WID_HOME_TAG_1), u"PH-A");
    EXPECT_EQ(TagText(WID_HOME_TAG_2), u"O2-B");
    Activate(4144);
    EXPECT_EQ(UiHomeLines.second_panel_line, 0);
    EXPECT_EQ(TagText(WID_HOME_TAG_2), u"PH-A");
    EXPECT_EQ(FieldLine(4123), 0);
}

TEST_F(HomeKeys, ReturnRebuildsTheMenuAndTellsTheControllerOnce) {
    OpenMenu();
    // Pool free counts are taken before the return, so equal counts afterwards show that the
    // rebuilt menu released what the old one held.
    const std::uint32_t free_screens = GUI_PoolFreeCount(GUI_POOL_SCREENS);
    const std::uint32_t free_items = GUI_PoolFreeCount(GUI_POOL_MENU_ITEMS);
    // A marker on the old screen object: finding it cleared after the return shows the menu was
    // rebuilt and not just reshown.
    UiTopScreen->touched = 1;  // marks the old screen
    Open(SCREEN_MESSAGE_BOX);
    ASSERT_EQ(Top(), SCREEN_MESSAGE_BOX);
    Post({EVT_BACK, SCREEN_HOME_MENU, 4, 0});
    ASSERT_EQ(Top(), SCREEN_HOME_MENU);
    EXPECT_EQ(UiTopScreen->touched, 0);
    EXPECT_EQ(GUI_AsScreen(UiTopScreen->header.parent)->header.id, SCREEN_HOME);
    // Exactly one CONFIG_CHANGED reaches the controller queue for the return.
    EXPECT_EQ(Taken(&ControllerConfigQueue), (std::vector<AppEvent>{{CONFIG_CHANGED, 0, 0, 0}}));
    EXPECT_EQ(GUI_PoolFreeCount(GUI_POOL_SCREENS), free_screens);
    EXPECT_EQ(GUI_PoolFreeCount(GUI_POOL_MENU_ITEMS), free_items);

    UiTopScreen->touched = 1;
    // A units change also rebuilds the menu in place, but unlike the return it tells the
    // controller nothing.
    Post({EVT_MEA_UNITS_CHANGED, 0, 0, 0});
    EXPECT_EQ(Top(), SCREEN_HOME_MENU);
    EXPECT_EQ(UiTopScreen->touched, 0);
    EXPECT_TRUE(Taken(&ControllerConfigQueue).empty());
    EXPECT_EQ(GUI_PoolFreeCount(GUI_POOL_SCREENS), free_screens);
}

TEST_F(HomeKeys, MenuKeyByProtectionMode) {
    struct Case {
        std::uint8_t protection;
        std::uint8_t logged_in;
        std::uint32_t top;
    };
    // The user table header selects the protection mode. 0 logs the anonymous user in and opens
    // the menu, 1 opens the access question, and 2 opens the login.
    const Case cases[] = {
        {0, 1, SCREEN_HOME_MENU},
        {1, 0, SCREEN_ACCESS_QUESTION},
        {2, 0, SCREEN_LOGIN},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.protection);
        Open(SCREEN_HOME);
        UiEvents();
        UI_Menus_Reset();
        // Hides the menus first, so visible config rows can only come from the rights that
        // protection 0 applies.
        UI_ScreenLogin_SetMenuVisibility(0);
        UiLogin = UiLoginState{0, UI_USER_ANONYMOUS};
        APP_SETTINGS_GetUserTable()->header = c.protection;
        Activate(4120);
        EXPECT_EQ(UiLogin.logged_in, c.logged_in);
        EXPECT_EQ(UiLogin.user, UI_USER_ANONYMOUS);
        // Protection 0 applied the anonymous user's rights.
        EXPECT_EQ(UI_Menus_VisibleCount(ConfigMenuItems, UI_CONFIG_MENU_ROWS) > 0,
                  c.protection == 0);
        // The key itself always posts the menu's open; the protection mode shows only once Open
        // processes it.
        EXPECT_EQ(UiEvents(), (std::vector<AppEvent>{{EVT_OPEN_SCREEN, SCREEN_HOME_MENU, 0, 0}}));
        Open(SCREEN_HOME_MENU);
        EXPECT_EQ(Top(), c.top);
        Post({EVT_BACK, SCREEN_STARTUP, 4, 0});
        UiEvents();
    }
    // Without the login's builder a protected menu stays shut: drop every table that has one.
    UiScreenRegistration registration = UI_Main_GetScreenRegistration();
    // Any table holding a login builder is dropped whole. The inner loop checks for null on each
    // pass, so it stops as soon as its table is dropped.
    for (std::uint8_t t = 0; t < UI_SCREEN_BUILDER_TABLES; ++t) {
        for (std::size_t r = 0;
             registration.builders[t] != nullptr && r < registration.builder_counts[t]; ++r) {
            if (registration.builders[t][r].id == SCREEN_LOGIN) {
                registration.builders[t] = nullptr;
                registration.builder_counts[t] = 0;
            }
        }
    }
    UI_Main_RegisterScreens(&registration);
    APP_SETTINGS_GetUserTable()->header = 2;
    Open(SCREEN_HOME);
    UiEvents();
    Activate(4120);
    // With protection 2 and no login builder registered, the menu key posts nothing.
    EXPECT_TRUE(UiEvents().empty());
    Post({EVT_BACK, SCREEN_STARTUP, 4, 0});
    // Another mode keeps the overlay the last press chose.
    APP_SETTINGS_GetUserTable()->header = 7;
    UiHomeMenuOverlay = BuildLogin;
    Open(SCREEN_HOME);
    Activate(4119);
    EXPECT_EQ(UiHomeMenuOverlay, BuildLogin);
}

TEST_F(HomeKeys, ExitGoesHomeAndLogsOut) {
    OpenMenu();
    EXPECT_EQ(UiLogin.logged_in, 1);
    // 4115 posts a return to the home screen and logs the user out to anonymous.
    Press(4115);
    EXPECT_EQ(UiEvents(), (std::vector<AppEvent>{{EVT_BACK, SCREEN_HOME, 4, 0}}));
    EXPECT_EQ(UiLogin.logged_in, 0);
    EXPECT_EQ(UiLogin.user, UI_USER_ANONYMOUS);
}

TEST_F(HomeKeys, MenuKeysOpenTheirMenuOrTheNoAccessBox) {
    OpenMenu();
    Press(4119);
    EXPECT_EQ(UiEvents(), (std::vector<AppEvent>{{EVT_OPEN_SCREEN, SCREEN_CONFIG_MENU, 0, 0}}));
    Press(4118);
    EXPECT_EQ(UiEvents(), (std::vector<AppEvent>{{EVT_OPEN_SCREEN, SCREEN_INFO_MENU, 0, 0}}));
    Press(4116);
    EXPECT_EQ(UiEvents(), (std::vector<AppEvent>{{EVT_OPEN_SCREEN, SCREEN_CAL_MENU, 0, 0}}));

    // Without menu rights, each of the three keys posts a single open of the no-access message box
    // instead of its menu.
    UI_ScreenLogin_SetMenuVisibility(0);  // a user without rights
    for (std::uint32_t key : {4119u, 4118u, 4116u}) {
        SCOPED_TRACE(key);
        Press(key);
        const std::vector<AppEvent> events = UiEvents();
        ASSERT_EQ(events.size(), 1u);
        EXPECT_TRUE(IsNoAccessBox(events[0])) << events[0];
        // Frees the handle the taken event still holds, so the handle pool does not fill up over
        // the loop.
        UI_Handle_Release(events[0].argument3);
    }
    // This time the open is processed, to check the text the box actually shows.
    Press(4119);
    Pass();
    ASSERT_EQ(Top(), SCREEN_MESSAGE_BOX);
    EXPECT_EQ(ElementText(WID_MSG_TEXT), u"Sorry, you can't access this menu.");
}

TEST_F(HomeKeys, CalKeyReturnsToACapturedCalibration) {
    struct Case {
        const char* name;
        std::uint32_t run_state;
        std::uint8_t mode;
        std::uint8_t digital_type;
        std::uint32_t target;
    };
    // Run state 1 always goes to the calibration menu. With state 2 and channel 2 calibrating,
    // digital type 21 goes to the TDL calibration, digital type 0 to the wizard, and an analog
    // channel or any other digital type to the procedure.
    const Case cases[] = {
        {"no point waiting", 1, 1, 21, SCREEN_CAL_MENU},
        {"digital TDL", 2, 1, 21, SCREEN_TDL_CAL},
        {"digital pH", 2, 1, 0, SCREEN_CAL_WIZARD},
        {"analog channel", 2, 0, 21, SCREEN_CAL_PROCEDURE},
        {"digital other type", 2, 1, 5, SCREEN_CAL_PROCEDURE},
    };
    OpenMenu();
    CalRunningFlags[1] = 1;  // channel 2's calibration runs
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        g_calibration.sensor_state = c.run_state;
        // Reconfigures channel 2, the channel whose running flag is set.
        Label(1, "O2-B", c.mode, c.digital_type);
        Press(4116);
        EXPECT_EQ(UiEvents(), (std::vector<AppEvent>{{EVT_OPEN_SCREEN, c.target, 0, 0}}));
    }
}

TEST_F(HomeKeys, InfoKeyKeepsTheAnalogOnlyLook) {
    OpenMenu();
    // Variable 587 is 1 while both channels are analog. Making channel 1 digital and sending a
    // refresh to the info item clears it, and making it analog again sets it back.
    EXPECT_EQ(GUI_GetByteVariable(587), 1);  // both channels analog
    Label(0, "PH-A", 1, 0);
    auto* info = Find<MenuItemWidget>(4118);
    const AppEvent refresh{EVT_REFRESH, 0, 0, 0};
    // The handler is called directly, under the lock that Locked provides.
    Locked([&] { return info->header.handler(&info->header, &refresh); });
    EXPECT_EQ(GUI_GetByteVariable(587), 0);
    Label(0, "PH-A", 0, 0);
    Locked([&] { return info->header.handler(&info->header, &refresh); });
    EXPECT_EQ(GUI_GetByteVariable(587), 1);
}

TEST_F(HomeKeys, TrendKeyPicksTheLineOfItsHalf) {
    UiHomeLines.display_mode = 1;
    UiHomeLines.first_line = 0;
    UiHomeLines.second_panel_line = 4;
    OpenMenu();
    Press(4156);  // line 4 of the two-channel layout: the lower half's second line
    EXPECT_EQ(UiHomeLines.trend_line, 5);
    EXPECT_EQ(UiHomeTrendPosition, 1);
    EXPECT_EQ(std::u16string(UiTrendTitle), u"Ch2_M2");
    EXPECT_EQ(UiEvents(), (std::vector<AppEvent>{{EVT_OPEN_SCREEN, SCREEN_TREND, 0, 0}}));
    Press(4153);
    EXPECT_EQ(UiHomeLines.trend_line, 0);
    EXPECT_EQ(UiHomeTrendPosition, 0);
    EXPECT_EQ(std::u16string(UiTrendTitle), u"Ch1_M1");
    UiEvents();

    // A hidden line's key does nothing.
    *Find<ValueFieldWidget>(4124)->vars->look = VALUE_FIELD_HIDDEN;
    Activate(4156);
    EXPECT_EQ(UiHomeLines.trend_line, 0);
    EXPECT_TRUE(UiEvents().empty());
}

TEST_F(HomeKeys, CustomKeyFavouritesNeedTheRight) {
    // Rights 0x4 lack the favourites bit and 0x6 has it. Users 0, 4 and 5 keep the rights the
    // table already had, and the custom key opens favourites for them.
    APP_SETTINGS_GetUserTable()->users[1].rights = 0x4;  // no favourites bit
    APP_SETTINGS_GetUserTable()->users[2].rights = 0x6;
    OpenMenu();
    struct Case {
        std::uint8_t user;
        bool allowed;
    };
    for (const Case& c :
         {Case{1, false}, Case{2, true}, Case{4, true}, Case{0, true}, Case{5, true}}) {
        SCOPED_TRACE(int{c.user});
        UiLogin.user = c.user;
        Activate(4117);
        const std::vector<AppEvent> events = UiEvents();
        ASSERT_EQ(events.size(), 1u);
        if (c.allowed) {
            EXPECT_EQ(events[0], (AppEvent{EVT_OPEN_SCREEN, SCREEN_FAVORITES, 0, 0}));
        } else {
            EXPECT_TRUE(IsNoAccessBox(events[0])) << events[0];
            UI_Handle_Release(events[0].argument3);
        }
    }
}

TEST_F(HomeKeys, CustomKeyFunctions) {
    OpenMenu();
    struct Case {
        std::uint8_t function;
        std::vector<AppEvent> posted;
    };
    // Function 1 returns home, 2 opens the trend choice with the home menu as its argument, and 3
    // opens the messages; 9 posts nothing.
    const Case cases[] = {
        {1, {{EVT_BACK, SCREEN_HOME, 4, 0}}},
        {2, {{EVT_OPEN_SCREEN, SCREEN_TREND_CHOICE, 0, SCREEN_HOME_MENU}}},
        {3, {{EVT_OPEN_SCREEN, SCREEN_MESSAGES, 0, 1}}},
        {9, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(int{c.function});
        APP_RELAY_GetAlarmSettings()->custom_key_function = c.function;
        Activate(4117);
        EXPECT_EQ(UiEvents(), c.posted);
    }
    // "PID" toggles the key row.
    APP_RELAY_GetAlarmSettings()->custom_key_function = 5;
    Activate(4117);
    EXPECT_EQ(GUI_GetByteVariable(780), 1);
    Activate(4117);
    EXPECT_EQ(GUI_GetByteVariable(780), 0);
}

TEST_F(HomeKeys, DataLogKeyFallsBackToFavouritesWithoutTheLogger) {
    APP_RELAY_GetAlarmSettings()->custom_key_function = 4;
    // With logging mode 2 the data-log function 4 stays in place when the menu opens, and the key
    // opens the data log.
    APP_LOG_GetSettings()->mode = 2;  // CSV data logging: the key stays
    OpenMenu();
    EXPECT_EQ(APP_RELAY_GetAlarmSettings()->custom_key_function, 4);
    Press(4117);
    EXPECT_EQ(UiEvents(), (std::vector<AppEvent>{{EVT_OPEN_SCREEN, SCREEN_DATA_LOG, 0, 1}}));

    std::uint8_t stored = 4;
    ASSERT_EQ(APP_CONFDATA_SetParam(369, APP_CONFDATA_ELEMENT_SINGLE, &stored, 1), 1);
    APP_LOG_GetSettings()->mode = 1;  // printing
    // The dirty flag is cleared first, so a set flag afterwards can only come from the refresh.
    APP_CONFDATA_SetSettingsDirty(0);
    // Under printing mode the refresh resets function 4 to 0 in the settings, in the edit copy and
    // in variable 319, and marks the settings dirty.
    Post({EVT_REFRESH, 0, 0, 0});
    EXPECT_EQ(APP_RELAY_GetAlarmSettings()->custom_key_function, 0);
    EXPECT_EQ(UiEditCopies.custom_key, 0);
    EXPECT_EQ(GUI_GetByteVariable(319), 0);
    EXPECT_EQ(APP_CONFDATA_GetSettingsDirty(), 1u);
    APP_CONFDATA_Commit();
    // 0xEE is a value the read must overwrite, so reading 0 shows the commit stored the reset.
    stored = 0xEE;
    ASSERT_EQ(APP_CONFDATA_GetParam(369, APP_CONFDATA_ELEMENT_SINGLE, &stored, 1), 1);
    EXPECT_EQ(stored, 0);
}

TEST_F(HomeKeys, InitsWriteTheLayoutVariables) {
    std::uint8_t german = 3;
    // Stored language 3 is loaded into UiLanguage by the home screen's init.
    ASSERT_EQ(APP_CONFDATA_SetParam(335, APP_CONFDATA_ELEMENT_SINGLE, &german, 1), 1);
    Open(SCREEN_HOME);
    EXPECT_EQ(UiLanguage, 3);
    // Cleared at once, so the language does not carry into the checks or the tests after this one.
    UiLanguage = 0;
    EXPECT_EQ(UiTopScreen->layout, 2520u);
    EXPECT_EQ(std::u16string(UiVar_trend_title), u"blank");
    EXPECT_EQ(GUI_GetByteVariable(780), 0);
    EXPECT_EQ(GUI_GetByteVariable(882), 101);
    EXPECT_EQ(GUI_GetByteVariable(884), 155);
    // These variables read 255 with the single sensor board set up here.
    for (std::uint16_t hidden : {22, 746, 771, 773, 775, 777, 784, 782, 783}) {
        EXPECT_EQ(GUI_GetByteVariable(hidden), 255) << hidden;  // one sensor board
    }
    Press(4119);
    Pass();
    ASSERT_EQ(Top(), SCREEN_HOME_MENU);
    // The menu's init writes its own layout and variable 784, and hides the variables listed
    // below.
    EXPECT_EQ(UiTopScreen->layout, 2521u);
    EXPECT_EQ(GUI_GetByteVariable(784), 0);
    for (std::uint16_t hidden : {825, 826, 828, 830, 832, 834, 836, 838, 1002}) {
        EXPECT_EQ(GUI_GetByteVariable(hidden), 255) << hidden;
    }
    // Cleared again after the menu's open, so no later test starts with a non-zero language.
    UiLanguage = 0;
}

}  // namespace
