// The inactivity return on the UI step with plain test screens and the soft timers on the virtual
// tick: the way back chosen by the opener chain, the screens that suppress it, the log-out and the
// way back's discarding mode, the access screens' short period, and touches that keep a screen.
#include "ui_idle.h"

#include <gtest/gtest.h>

#include <mutex>
#include <vector>

#include "app_main.h"
#include "app_timer.h"
#include "gui_display.h"
#include "ui_codes.h"
#include "ui_main.h"
#include "ui_relay_users.h"
#include "ui_screen_trend.h"

namespace {

std::uint32_t FullWindow(ScreenWidget* screen) {
    screen->window[0] = GUI_FULL_WINDOW_TOP_LEFT;
    screen->window[1] = GUI_FULL_WINDOW_BOTTOM_RIGHT;
    return 1;
}
std::uint32_t PopupWindow(ScreenWidget* screen) {
    screen->window[0] = GUI_DIALOG_TOP_LEFT;
    screen->window[1] = GUI_DIALOG_BOTTOM_RIGHT;
    screen->full_screen = 0;
    return 1;
}
template <std::uint32_t kId>
ScreenWidget* BuildFull(ScreenWidget* opener, std::uint32_t argument) {
    return GUI_CreateScreen(kId, 2226, GUI_ScreenHandler, opener, argument, FullWindow, nullptr);
}
template <std::uint32_t kId>
ScreenWidget* BuildPopup(ScreenWidget* opener, std::uint32_t argument) {
    return GUI_CreateScreen(kId, 60000, GUI_ScreenHandler, opener, argument, PopupWindow, nullptr);
}

constexpr ScreenBuilderRow kBuilders[] = {
    {SCREEN_HOME, BuildFull<SCREEN_HOME>},
    {SCREEN_CONFIG_MENU, BuildFull<SCREEN_CONFIG_MENU>},
    {SCREEN_MEASURE_MENU, BuildFull<SCREEN_MEASURE_MENU>},
    {SCREEN_TREND, BuildFull<SCREEN_TREND>},
    {SCREEN_TREND_VIEW, BuildFull<SCREEN_TREND_VIEW>},
    {SCREEN_CAL_WIZARD, BuildFull<SCREEN_CAL_WIZARD>},
    {SCREEN_ACCESS_QUESTION, BuildPopup<SCREEN_ACCESS_QUESTION>},
};

class UiIdle : public testing::Test {
  protected:
    void SetUp() override {
        saved_main_ = APP_MAIN_GetServices();
        UI_Idle_RegisterServices();
        UiScreenRegistration screens{};
        screens.builders[0] = kBuilders;
        screens.builder_counts[0] = std::size(kBuilders);
        UI_Main_RegisterScreens(&screens);
        {
            std::lock_guard lock(GUI_DisplayLock());
            GUI_Initialize();
        }
        Restart();
    }
    // The UI started afresh on the home screen, a user logged in.
    static void Restart() {
        IdleHooks.period = IDLE_PERIOD_DEFAULT;
        UI_Main_Initialize();
        Open(SCREEN_HOME);
        UiLogin = {1, 0};
    }
    void TearDown() override {
        UI_Main_RegisterScreens(nullptr);
        APP_MAIN_SetServices(&saved_main_);
        UiLogin = {0, UI_USER_ANONYMOUS};
        IdleHooks.period = IDLE_PERIOD_DEFAULT;
    }

    static void Open(std::uint32_t id) {
        APP_QUEUE_TryPut(&GuiEventQueue, {EVT_OPEN_SCREEN, id, 0, 0});
        UI_Main_Process();
    }
    static void OpenChain(std::initializer_list<std::uint32_t> ids) {
        for (const std::uint32_t id : ids) {
            Open(id);
        }
    }
    static std::vector<std::uint32_t> Chain() {
        std::vector<std::uint32_t> ids;
        for (WidgetHeader* s = &UiTopScreen->header; s != nullptr; s = s->parent) {
            ids.push_back(s->id);
        }
        return ids;
    }
    // Seconds of the main loop: the soft timers tick, the inactivity step runs through the
    // entries the main loop calls (expired and allowed: return; then a touch restarts), then
    // the UI step. touch_every 0: no touch.
    static void RunSeconds(int seconds, int touch_every = 0) {
        const AppMainServices& main = APP_MAIN_GetServices();
        for (int s = 1; s <= seconds; ++s) {
            for (std::uint32_t tick = 0; tick < APP_TIMER_DIVIDER; ++tick) {
                APP_TIMER_Tick();
            }
            if (main.ui_idle_expired() == 1 && main.ui_idle_return_allowed() == 1) {
                main.ui_idle_return_home();
            }
            if (touch_every != 0 && s % touch_every == 0) {
                main.ui_idle_restart_timer();
            }
            UI_Main_Process();
        }
    }

    AppMainServices saved_main_{};
};

// The UI start-up arms the inactivity timer (slot 31, the default period) and links the 30 nodes
// of the relay-user lists.
TEST_F(UiIdle, StartUpArmsTheTimerAndLinksTheRelayUserPool) {
    RelayUsers.head = nullptr;
    RelayUsers.free_count = 0;
    APP_TIMER_Stop(31);
    Restart();
    EXPECT_EQ(APP_TIMER_IsActive(31), 1);
    EXPECT_EQ(RelayUsers.free_count, 30u);
    EXPECT_EQ(RelayUsers.head, &RelayUsers.nodes[0]);
    EXPECT_EQ(RelayUsers.tail, &RelayUsers.nodes[29]);
    std::size_t linked = 0;
    for (const RelayUserNode* n = RelayUsers.head; n != nullptr; n = n->next) {
        ++linked;
    }
    EXPECT_EQ(linked, 30u);
}

// The CONFIG menu left alone: after 240 s (not before) back to the home screen in the discarding
// mode (which reloads the menus' copies), the user logged out.
TEST_F(UiIdle, ConfigMenuLeftAloneReturnsHomeAndLogsOut) {
    Open(SCREEN_CONFIG_MENU);
    RunSeconds(IDLE_PERIOD_DEFAULT - 2);
    EXPECT_EQ(UiTopScreen->header.id, SCREEN_CONFIG_MENU);
    EXPECT_EQ(UiLogin.logged_in, 1);
    RunSeconds(2);
    EXPECT_EQ(Chain(), (std::vector<std::uint32_t>{SCREEN_HOME, SCREEN_STARTUP}));
    EXPECT_EQ(UiLogin.logged_in, 0);
    EXPECT_EQ(UiLogin.user, UI_USER_ANONYMOUS);

    // On the home screen the next expiries change nothing.
    RunSeconds(2 * IDLE_PERIOD_DEFAULT);
    EXPECT_EQ(Chain(), (std::vector<std::uint32_t>{SCREEN_HOME, SCREEN_STARTUP}));
}

// The way back by the opener chain, and the chains where there is none.
TEST_F(UiIdle, TheOpenerChainChoosesTheWayBack) {
    struct Case {
        const char* name;
        std::vector<std::uint32_t> open;  // over SCREEN_HOME
        bool allowed;
        AppEvent back;
        std::vector<std::uint32_t> after;  // the chain once the UI step has run
    };
    const std::vector<Case> cases = {
        {"set-up over the trend",
         {SCREEN_TREND, SCREEN_MEASURE_MENU},
         true,
         {EVT_BACK, SCREEN_TREND, 6, SCREEN_TREND_VIEW},
         {SCREEN_TREND_VIEW, SCREEN_TREND, SCREEN_HOME, SCREEN_STARTUP}},
        {"menu over the trend view",
         {SCREEN_TREND_VIEW, SCREEN_CONFIG_MENU},
         true,
         {EVT_BACK, SCREEN_TREND_VIEW, 5, 0},
         {SCREEN_TREND_VIEW, SCREEN_HOME, SCREEN_STARTUP}},
        {"menus",
         {SCREEN_CONFIG_MENU, SCREEN_MEASURE_MENU},
         true,
         {EVT_BACK, SCREEN_HOME, 5, 0},
         {SCREEN_HOME, SCREEN_STARTUP}},
        {"calibration wizard in the chain",
         {SCREEN_CAL_WIZARD, SCREEN_MEASURE_MENU},
         false,
         {},
         {SCREEN_MEASURE_MENU, SCREEN_CAL_WIZARD, SCREEN_HOME, SCREEN_STARTUP}},
        {"the trend view itself",
         {SCREEN_TREND_VIEW},
         false,
         {},
         {SCREEN_TREND_VIEW, SCREEN_HOME, SCREEN_STARTUP}},
        {"the home screen itself", {}, false, {}, {SCREEN_HOME, SCREEN_STARTUP}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Restart();
        for (const std::uint32_t id : c.open) {
            Open(id);
        }
        {
            std::lock_guard lock(GUI_DisplayLock());
            EXPECT_EQ(UI_Idle_ReturnAllowed(), c.allowed ? 1 : 0);
            if (c.allowed) {
                APP_QUEUE_Reset(&GuiEventQueue);
                UI_Idle_ReturnHome();
                AppEvent posted{};
                ASSERT_EQ(APP_QUEUE_Take(&GuiEventQueue, &posted), 1);
                EXPECT_EQ(posted.code, c.back.code);
                EXPECT_EQ(posted.argument1, c.back.argument1);
                EXPECT_EQ(posted.argument2, c.back.argument2);
                EXPECT_EQ(posted.argument3, c.back.argument3);
                UiLogin = {1, 0};
            }
        }
        // However long the display is left alone.
        RunSeconds(3 * IDLE_PERIOD_DEFAULT);
        EXPECT_EQ(Chain(), c.after);
        EXPECT_EQ(UiLogin.logged_in, c.allowed ? 0 : 1);
    }
}

// The access question sets 10 s while it is open: left alone it closes after 10 s.
TEST_F(UiIdle, AccessScreensShortPeriodReturnsAfterTenSeconds) {
    Open(SCREEN_CONFIG_MENU);
    Open(SCREEN_ACCESS_QUESTION);
    IdleHooks.set_period(IDLE_PERIOD_ACCESS);
    RunSeconds(IDLE_PERIOD_ACCESS - 2);
    EXPECT_EQ(UiTopScreen->header.id, SCREEN_ACCESS_QUESTION);
    RunSeconds(2);
    EXPECT_EQ(UiTopScreen->header.id, SCREEN_HOME);
}

// A touch every 200 s keeps the screen; once the touches stop, the return follows a period later.
TEST_F(UiIdle, TouchesKeepTheScreen) {
    Open(SCREEN_CONFIG_MENU);
    RunSeconds(5 * 200, 200);
    EXPECT_EQ(UiTopScreen->header.id, SCREEN_CONFIG_MENU);
    RunSeconds(IDLE_PERIOD_DEFAULT);
    EXPECT_EQ(UiTopScreen->header.id, SCREEN_HOME);
}

// Expired reports each expiry once while the timer runs.
TEST_F(UiIdle, ExpiredReportsOncePerExpiry) {
    IdleHooks.set_period(1);
    const std::uint8_t slot = APP_TIMER_SlotOfId(IDLE_TIMER_ID);
    ASSERT_EQ(slot, 31);
    for (std::uint32_t tick = 0; tick < 2 * APP_TIMER_DIVIDER; ++tick) {
        APP_TIMER_Tick();
    }
    EXPECT_EQ(UI_Idle_Expired(), 1);
    EXPECT_EQ(UI_Idle_Expired(), 0);
    for (std::uint32_t tick = 0; tick < APP_TIMER_DIVIDER; ++tick) {
        APP_TIMER_Tick();
    }
    EXPECT_EQ(UI_Idle_Expired(), 1) << "periodic: it expires again";
}

}  // namespace
