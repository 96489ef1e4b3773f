// The Reset screen and its confirmation: which items each target lists, the selection kept
// between the check list and the table, the confirmation's wait (commit, marker jobs, board
// errors, the limit) and that every write of one reset waits for the same commit.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app_confdata.h"
#include "app_link.h"
#include "app_main.h"
#include "app_queue.h"
#include "app_timer.h"
#include "gui_display.h"
#include "screen_test.h"
#include "sensor_job.h"
#include "sensor_link.h"
#include "ui_screen_reset.h"
#include "ui_screen_trend.h"
#include "ui_setup_test_support.h"

namespace {

using setup_test::SetupScreenFixture;

constexpr std::uint8_t kDigital = 1;
constexpr std::uint8_t kAnalog = 0;

class ResetScreenTest : public SetupScreenFixture {
  protected:
    void SetUp() override {
        SetupScreenFixture::SetUp();
        SENSOR_JOB_Initialize();
        SENSOR_LINK_RegisterServices();
        UI_ScreensHome_Register();
        saved_login_ = UiLogin;
        UiLogin.user = UI_USER_ANONYMOUS;
        APP_CONFDATA_SetSettingsDirty(0);
        APP_CONFDATA_SetCommitState_i(APP_CONFDATA_STATUS_FINISHED, 1);
        UI_ScreenReset_ClearSelection(ResetCommandTable, UI_RESET_ITEMS);
    }
    void TearDown() override {
        APP_MAIN_SetServices(nullptr);
        APP_LINK_SetBuilders(nullptr);
        APP_LINK_SetCodecs(nullptr);
        APP_CONFDATA_SetCommitState_i(0, 1);
        SENSOR_JOB_Initialize();
        UiLogin = saved_login_;
        for (std::uint8_t channel = 0; channel < 2; ++channel) {
            Channel(channel, 0, kDigital, CHANNEL_STATE_RUNNING);
        }
        UI_ScreenReset_ClearSelection(ResetCommandTable, UI_RESET_ITEMS);
        UiResetWait = ResetWaitState{0, 0};
        SetupScreenFixture::TearDown();
    }

    UiLoginState saved_login_{};

    static std::vector<std::uint8_t> Ids(std::uint8_t target,
                                         ResetListConditions conditions = {1, 1, 0}) {
        ResetContext context{};
        UI_ScreenReset_SetTarget(&context, ResetCommandTable, target);
        UI_ScreenReset_BuildListFor(&context, ResetCommandTable, conditions);
        std::vector<std::uint8_t> ids;
        for (std::uint8_t i = 0; i < context.count; ++i) {
            ids.push_back(context.list[i].id);
        }
        return ids;
    }
    static void Tick() { Post({EVT_TICK, 0, 0, 0}); }
    // Opens the confirmation for target with the given items ticked and presses Yes.
    void Confirm(std::uint8_t target, std::initializer_list<std::uint8_t> ids) {
        Open(SCREEN_RESET);
        ASSERT_EQ(Top(), SCREEN_RESET);
        UI_ScreenReset_SetTarget(&UiResetContext, ResetCommandTable, target);
        for (ResetCommandRow& row : ResetCommandTable) {
            for (std::uint8_t id : ids) {
                if (row.id == id) {
                    row.selected = 1;
                }
            }
        }
        Open(SCREEN_RESET_CONFIRM, target);
        ASSERT_EQ(Top(), SCREEN_RESET_CONFIRM);
        Tap(WID_RESET_YES);
    }
};

TEST_F(ResetScreenTest, EachTargetListsItsItemsInTableOrder) {
    struct Case {
        const char* what;
        std::uint8_t type;
        std::uint8_t mode;
        std::vector<std::uint8_t> ids;
    };
    const std::vector<Case> cases = {
        {"analog channel: SensorCal only", 2, kAnalog, {0x48}},
        {"conductivity type 5", 5, kDigital, {0x2D, 0x2E}},
        {"flow type 9: items without action", 9, kDigital, {0x2F, 0x47}},
        {"TDL", 21, kDigital, {0x2D}},
        {"type without a mask row", 3, kDigital, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Channel(0, c.type, c.mode, CHANNEL_STATE_RUNNING);
        EXPECT_EQ(Ids(0), c.ids);
    }
}

TEST_F(ResetScreenTest, SystemListsItsItemsOnlyWhenTheirConditionHolds) {
    struct Case {
        const char* what;
        ResetListConditions conditions;
        std::vector<std::uint8_t> ids;
    };
    const std::vector<Case> cases = {
        {"all conditions", {1, 1, 0}, {0x29, 0x2A, 0x2B, 0x2C, 0x38}},
        {"nobody logged in", {1, 1, UI_USER_ANONYMOUS}, {0x29, 0x2A, 0x2B, 0x2C, 0x38}},
        {"another user", {1, 1, 2}, {0x29, 0x2A, 0x2B, 0x2C}},
        {"no analog input", {0, 1, 0}, {0x29, 0x2A, 0x2C, 0x38}},
        {"only digital channels", {1, 0, 0}, {0x29, 0x2A, 0x2B, 0x38}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(Ids(UI_RESET_TARGET_SYSTEM, c.conditions), c.ids);
    }
}

TEST_F(ResetScreenTest, ChangingTheTargetClearsEveryTickAndTheListCarriesItBack) {
    ResetContext context{};
    UI_ScreenReset_SetTarget(&context, ResetCommandTable, UI_RESET_TARGET_SYSTEM);
    UI_ScreenReset_BuildListFor(&context, ResetCommandTable, {1, 1, 0});
    context.list[1].selected = 1;  // the check list ticks "Analog Outputs Cal"
    UI_ScreenReset_ApplyList(&context, ResetCommandTable);
    EXPECT_EQ(ResetCommandTable[1].selected, 1);
    EXPECT_EQ(UI_ScreenReset_AnySelected(ResetCommandTable, UI_RESET_ITEMS), 1);

    Channel(0, 2, kAnalog, CHANNEL_STATE_RUNNING);
    UI_ScreenReset_SetTarget(&context, ResetCommandTable, 0);
    EXPECT_EQ(context.mask, UI_RESET_MASK_ANALOG);
    EXPECT_EQ(UI_ScreenReset_AnySelected(ResetCommandTable, UI_RESET_ITEMS), 0);

    // A target code that is no channel keeps the mask; unknown ids in a list are ignored.
    UI_ScreenReset_SetTarget(&context, ResetCommandTable, 9);
    EXPECT_EQ(context.mask, UI_RESET_MASK_ANALOG);
    const ResetPair stray[] = {{0x99, 1}};
    UI_ScreenReset_ApplySelection(ResetCommandTable, stray, 1);
    EXPECT_EQ(UI_ScreenReset_AnySelected(ResetCommandTable, UI_RESET_ITEMS), 0);
}

TEST_F(ResetScreenTest, WaitEndsOnCommitMarkersErrorsOrTheLimit) {
    struct Case {
        const char* what;
        bool committed;
        std::uint32_t result;
        bool pending;
        std::uint32_t ticks;  // ticks until the outcome
        ResetWaitOutcome outcome;
    };
    const std::vector<Case> cases = {
        {"committed, nothing pending", true, 1, false, 1, ResetWaitOutcome::Done},
        {"commit failed", true, 0, false, 1, ResetWaitOutcome::NotSaved},
        {"commit failed, marker pending", true, 0, true, 1, ResetWaitOutcome::NotSaved},
        {"marker never answered", true, 1, true, 30, ResetWaitOutcome::BoardError},
        {"commit never reported", false, 1, false, 30, ResetWaitOutcome::NotSaved},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ResetWaitState state{1, 0};
        std::uint32_t ticks = 0;
        ResetWaitOutcome outcome = ResetWaitOutcome::Waiting;
        while (outcome == ResetWaitOutcome::Waiting && ticks < 100) {
            ++ticks;
            outcome = UI_ScreenReset_WaitStep(&state, c.committed, c.result, c.pending, true);
        }
        EXPECT_EQ(outcome, c.outcome);
        EXPECT_EQ(ticks, c.ticks);
        EXPECT_EQ(state.busy, 0);
    }
    // Other events never count towards the limit.
    ResetWaitState state{1, 0};
    for (int k = 0; k < 100; ++k) {
        EXPECT_EQ(UI_ScreenReset_WaitStep(&state, true, 1, true, false), ResetWaitOutcome::Waiting);
    }
}

TEST_F(ResetScreenTest, ConfigurationResetWritesOnlyForTheNextCommit) {
    // A non-factory value of the settings the factory reset returns.
    Channel(0, 3, kDigital, CHANNEL_STATE_STARTING);
    Channel(1, 3, kDigital, CHANNEL_STATE_STARTING);
    APP_CONFDATA_SetCommitState_i(0, 0);
    Confirm(UI_RESET_TARGET_SYSTEM, {UI_RESET_ID_CONFIGURATION, UI_RESET_ID_PASSWORD});
    EXPECT_EQ(UiBusyFlag, 1);
    EXPECT_EQ(APP_CONFDATA_GetSettingsDirty(), 1u) << "the writes wait for the main loop's commit";
    EXPECT_EQ(UI_ScreenReset_AnySelected(ResetCommandTable, UI_RESET_ITEMS), 0);

    Tick();
    Tick();
    EXPECT_EQ(Top(), SCREEN_RESET_CONFIRM) << "no commit yet";
    APP_CONFDATA_SetCommitState_i(APP_CONFDATA_STATUS_FINISHED, 1);
    Tick();
    EXPECT_EQ(Top(), SCREEN_RESET) << "closed on the first event after the commit";
    EXPECT_EQ(UiBusyFlag, 0);
    EXPECT_EQ(APP_TIMER_IsUsed(APP_TIMER_SLOT_UI_WAIT), 0);
}

TEST_F(ResetScreenTest, FailedCommitShowsTheErrorBoxNotSuccess) {
    Channel(0, 3, kDigital, CHANNEL_STATE_STARTING);
    Channel(1, 3, kDigital, CHANNEL_STATE_STARTING);
    APP_CONFDATA_SetCommitState_i(0, 0);
    Confirm(UI_RESET_TARGET_SYSTEM, {UI_RESET_ID_PASSWORD});
    APP_CONFDATA_SetCommitState_i(APP_CONFDATA_STATUS_FINISHED, 0);
    Tick();
    EXPECT_EQ(Top(), SCREEN_MESSAGE_BOX);
    EXPECT_EQ(setup_test::SetupScreenFixture::Narrow(UI_Element_FindTemplate(WID_MSG_TEXT)->text),
              "Settings could not be saved.");
    EXPECT_EQ(UiBusyFlag, 0);
}

TEST_F(ResetScreenTest, MarkerNeverAnsweredShowsTheBoardErrorOnTheThirtiethTick) {
    // Channel 0 ready (conductivity), channel 1 not.
    Channel(0, 5, kDigital, CHANNEL_STATE_RUNNING);
    Channel(1, 3, kDigital, CHANNEL_STATE_STARTING);
    Confirm(0, {0x2E});
    ASSERT_EQ(SensorRefreshPending[0], 1) << "the ready channel is marked";
    for (int k = 1; k < 30; ++k) {
        Tick();
        ASSERT_EQ(Top(), SCREEN_RESET_CONFIRM) << "tick " << k;
        ASSERT_EQ(UiBusyFlag, 1);
    }
    Tick();
    EXPECT_EQ(Top(), SCREEN_RESET_CONFIRM);
    EXPECT_EQ(UiBusyFlag, 0);
    EXPECT_EQ(SensorRefreshPending[0], 0);
    EXPECT_EQ(setup_test::SetupScreenFixture::Narrow(UI_Element_FindTemplate(WID_MSG_TEXT)->text),
              "Board communication error!");
}

TEST_F(ResetScreenTest, BoardErrorCountsOnlyForAPendingChannel) {
    Channel(0, 5, kDigital, CHANNEL_STATE_RUNNING);
    Channel(1, 3, kDigital, CHANNEL_STATE_STARTING);
    Confirm(0, {0x2E});
    ASSERT_EQ(SensorRefreshPending[0], 1);
    Post({EVT_BOARD_COMM_ERROR, 1, 0, 0});
    EXPECT_EQ(UiBusyFlag, 1) << "channel 1 has no marker: consumed";
    Post({EVT_BOARD_COMM_ERROR, 0, 0, 0});
    EXPECT_EQ(UiBusyFlag, 0);
    EXPECT_EQ(SensorRefreshPending[0], 0);
    EXPECT_EQ(setup_test::SetupScreenFixture::Narrow(UI_Element_FindTemplate(WID_MSG_TEXT)->text),
              "Board communication error!");
    EXPECT_EQ(APP_TIMER_IsUsed(APP_TIMER_SLOT_UI_WAIT), 0);
}

TEST_F(ResetScreenTest, PagesMatchTheirReferences) {
    Channel(0, 5, kDigital, CHANNEL_STATE_RUNNING);
    Channel(1, 2, kAnalog, CHANNEL_STATE_RUNNING);
    const auto draw = [](const char* reference) {
        {
            std::lock_guard lock(GUI_DisplayLock());
            GUI_DrawScreen(&UiTopScreen->header);
        }
        test_support::ExpectFrame(reference);
    };
    Open(SCREEN_RESET);
    ASSERT_EQ(Top(), SCREEN_RESET);
    EXPECT_EQ(Text(WID_RESET_TARGET), "System");
    EXPECT_EQ(State(WID_RESET_START), ITEM_STATE_HIDDEN) << "nothing ticked";
    draw("reset");

    // Ticking an item in the check list and closing it shows the Reset key.
    Tap(WID_RESET_CONFIGURE);
    ASSERT_EQ(Top(), SCREEN_CHECK_LIST);
    Post({EVT_CHECKLIST_TOGGLE, WID_CHECK_LIST, 0, 0});
    Back();
    ASSERT_EQ(Top(), SCREEN_RESET);
    EXPECT_EQ(ResetCommandTable[0].selected, 1);
    EXPECT_EQ(Text(WID_RESET_START), "Reset");
    draw("reset_ticked");

    Tap(WID_RESET_START);
    ASSERT_EQ(Top(), SCREEN_RESET_CONFIRM);
    draw("reset_confirm");
}

}  // namespace
