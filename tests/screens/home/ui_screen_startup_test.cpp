// The start screen in the real UI step: its init, the start of the channels after the board
// check (also after the service info a mismatch opens), the hand-over to the home screen, the
// inactivity return that must not start anything, and a board-check result whose event was lost.
#include "ui_screen_startup.h"

#include <gtest/gtest.h>

#include "app_board.h"
#include "home_keys_test_support.h"
#include "ui_db_variables.h"

namespace {

class StartupScreen : public home_test::HomeScreenFixture {
  protected:
    void SetUp() override {
        HomeScreenFixture::SetUp();
        saved_state_ = APP_BOARD_GetCheckState();
        APP_BOARD_SetCheckState(BOARD_CHECK_IDENTIFYING);
    }
    void TearDown() override {
        APP_BOARD_SetCheckState(saved_state_);
        HomeScreenFixture::TearDown();
    }
    // Each channel's ring holds exactly one reset: the channels were started once.
    static void ExpectChannelsStartedOnce() {
        EXPECT_EQ(APP_CHANNEL_GetStartupDone(), 1);
        EXPECT_EQ(home_test::g_waits, std::vector<std::uint32_t>{UI_STARTUP_WAIT_MS});
        for (std::uint8_t channel = 0; channel < 2; ++channel) {
            SCOPED_TRACE(int{channel});
            EXPECT_EQ(Taken(&ChannelEventRing[channel]),
                      (std::vector<AppEvent>{{CHANNEL_EVENT_RESET, 0, 0, 0}}));
        }
    }
    static void ExpectNothingStarted() {
        EXPECT_EQ(APP_CHANNEL_GetStartupDone(), 0);
        EXPECT_TRUE(home_test::g_waits.empty());
        EXPECT_TRUE(Taken(&ChannelEventRing[0]).empty());
    }

  private:
    std::uint8_t saved_state_ = 0;
};

TEST_F(StartupScreen, InitShowsTheVersion) {
    ASSERT_EQ(Top(), SCREEN_STARTUP);
    EXPECT_EQ(UiTopScreen->layout, 3326u);
    EXPECT_EQ(UiTopScreen->window[1], GUI_FULL_WINDOW_BOTTOM_RIGHT);
    EXPECT_EQ(std::u16string(UiVar_software_version), u"2.2.00");
    EXPECT_EQ(GUI_GetByteVariable(176), 5);
    EXPECT_EQ(GUI_GetByteVariable(569), 255);
    // The screen table's builder makes the same screen.
    Locked([] {
        ScreenWidget* built = UI_ScreenTable_Builder(SCREEN_STARTUP)(nullptr, 0);
        EXPECT_EQ(built->header.handler, UI_ScreenStartup_HandleEvent);
        EXPECT_EQ(built->layout, 3326u);
        GUI_ReleaseTree(&built->header);
        return 0;
    });
}

TEST_F(StartupScreen, BoardCheckConfirmedStartsTheChannelsOnce) {
    Post({BOARD_CHECK_OK, 0, 0, 0});
    ExpectChannelsStartedOnce();
    Post({BOARD_CHECK_OK, 0, 0, 0});
    APP_BOARD_SetCheckState(BOARD_CHECK_CONFIRMED);
    Post({EVT_TICK, 0, 0, 0});
    EXPECT_EQ(home_test::g_waits.size(), 1u);
    EXPECT_TRUE(Taken(&ChannelEventRing[0]).empty());
    EXPECT_EQ(Top(), SCREEN_STARTUP);
}

TEST_F(StartupScreen, MismatchStartsTheChannelsWhenTheServiceInfoIsLeft) {
    Post({BOARD_CHECK_MISMATCH, 0, 0, 0});
    EXPECT_EQ(UiEvents(), (std::vector<AppEvent>{{EVT_OPEN_SCREEN, SCREEN_SERVICE_INFO, 0, 0}}));
    ExpectNothingStarted();
    Post({BOARD_CHECK_OK, 0, 0, 0});  // a late result changes nothing
    ExpectNothingStarted();
    Post({EVT_BACK, SCREEN_STARTUP, 4, SCREEN_SERVICE_INFO});
    ExpectChannelsStartedOnce();
    Post({EVT_BACK, SCREEN_STARTUP, 4, SCREEN_SERVICE_INFO});
    EXPECT_EQ(home_test::g_waits.size(), 1u);
}

TEST_F(StartupScreen, EndOfTheFirstIdentificationOpensTheHomeScreen) {
    Post({BOARD_CHECK_OK, 0, 0, 0});
    Post({EVT_BACK, SCREEN_STARTUP, 5, SCREEN_SENSOR_IDENT});
    EXPECT_EQ(APP_CHANNEL_GetStartupDone(), 1);
    Pass();
    EXPECT_EQ(Top(), SCREEN_HOME);
}

TEST_F(StartupScreen, InactivityReturnBeforeAnyResultStartsNothing) {
    Post({EVT_BACK, SCREEN_HOME, 5, 0});
    ExpectNothingStarted();
    EXPECT_EQ(Top(), SCREEN_STARTUP);
    EXPECT_TRUE(UiEvents().empty());
}

TEST_F(StartupScreen, LostResultActsAtTheNextTickOnce) {
    struct Case {
        std::uint8_t state;
        bool starts;
        bool opens_service_info;
    };
    const Case cases[] = {
        {BOARD_CHECK_IDENTIFYING, false, false},
        {BOARD_CHECK_CONFIRMED, true, false},
        {BOARD_CHECK_FAILED, false, true},
        {BOARD_CHECK_ACCEPT_TEXT_A, false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(int{c.state});
        home_test::g_waits.clear();
        APP_CHANNEL_SetStartupDone(0);
        Locked([] { return UI_ScreenStartup_Init(UiTopScreen); });  // a fresh start screen
        APP_BOARD_SetCheckState(c.state);
        Post({EVT_TICK, 0, 0, 0});
        const std::vector<AppEvent> posted = UiEvents();
        Post({EVT_TICK, 0, 0, 0});
        EXPECT_TRUE(UiEvents().empty()) << "second tick";
        if (c.starts) {
            ExpectChannelsStartedOnce();
        } else {
            ExpectNothingStarted();
        }
        EXPECT_EQ(posted.size(), c.opens_service_info ? 1u : 0u);
        if (c.opens_service_info) {
            EXPECT_EQ(posted[0], (AppEvent{EVT_OPEN_SCREEN, SCREEN_SERVICE_INFO, 0, 0}));
        }
        // The event itself: the first result while the check still runs, else too late.
        Post({BOARD_CHECK_OK, 0, 0, 0});
        EXPECT_EQ(home_test::g_waits.size(), c.opens_service_info ? 0u : 1u);
        Taken(&ChannelEventRing[0]);
        Taken(&ChannelEventRing[1]);
    }
}

}  // namespace
