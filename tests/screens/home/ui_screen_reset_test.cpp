// The Reset screen and its confirmation: which items each target lists, the selection kept
// between the check list and the table, the confirmation's wait (commit, marker jobs, board
// errors, the limit) and that every write of one reset waits for the same commit.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "app_ain.h"
#include "app_aout.h"
#include "app_board.h"
#include "app_channel_machine.h"
#include "app_confdata.h"
#include "app_link.h"
#include "app_main.h"
#include "app_queue.h"
#include "app_settings_output.h"
#include "app_settings_users.h"
#include "app_timer.h"
#include "app_topology.h"
#include "gui_display.h"
#include "screen_test.h"
#include "sensor_job.h"
#include "sensor_link.h"
#include "ui_edit_copy.h"
#include "ui_screen_reset.h"
#include "ui_screen_trend.h"
#include "ui_setup_test_support.h"

namespace {

using setup_test::SetupScreenFixture;

// kDigital and kAnalog are the mode argument given to the fixture's Channel helper.
constexpr std::uint8_t kDigital = 1;
constexpr std::uint8_t kAnalog = 0;

// Every test shares ResetCommandTable, UiResetWait and the login. SetUp starts with no ticks,
// nobody logged in, clean settings and a commit that is finished and succeeded. TearDown puts each
// of these back and returns both channels to digital and running.
class ResetScreenTest : public SetupScreenFixture {
  protected:
    void SetUp() override {
        SetupScreenFixture::SetUp();
        SENSOR_JOB_Initialize();
        SENSOR_LINK_RegisterServices();
        UI_ScreensHome_Register();
        saved_login_ = UiLogin;
        // With an anonymous login the System list keeps 0x38, as the "nobody logged in" case below
        // shows.
        UiLogin.user = UI_USER_ANONYMOUS;
        APP_CONFDATA_SetSettingsDirty(0);
        // A finished commit with result 1 lets a wait end as soon as it starts. Tests that need
        // the wait to hold call SetCommitState_i(0, 0) before Confirm.
        APP_CONFDATA_SetCommitState_i(APP_CONFDATA_STATUS_FINISHED, 1);
        // The ticks live in the shared table, so without this line ticks from one test would carry
        // into the next.
        UI_ScreenReset_ClearSelection(ResetCommandTable, UI_RESET_ITEMS);
    }
    void TearDown() override {
        // These three calls clear the pointers that tests may install, so the next test starts
        // without them.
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
        // A wait left busy by a failed test is cleared here, so it cannot hold up the next test.
        UiResetWait = ResetWaitState{0, 0};
        SetupScreenFixture::TearDown();
    }

    UiLoginState saved_login_{};

    // Ids builds a list for the target into a fresh context and returns the ids in list order. The
    // default conditions {1, 1, 0} are the "all conditions" case.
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
    // Ticks are the only events that count towards the wait limit, as
    // WaitEndsOnCommitMarkersErrorsOrTheLimit shows.
    static void Tick() { Post({EVT_TICK, 0, 0, 0}); }
    // Opens the confirmation for target with the given items ticked and presses Yes.
    void Confirm(std::uint8_t target, std::initializer_list<std::uint8_t> ids) {
        Open(SCREEN_RESET);
        ASSERT_EQ(Top(), SCREEN_RESET);
        // SetTarget clears every tick, so the rows are ticked only after it.
        UI_ScreenReset_SetTarget(&UiResetContext, ResetCommandTable, target);
        // Any id in ids that matches no row is skipped without a message.
        for (ResetCommandRow& row : ResetCommandTable) {
            for (std::uint8_t id : ids) {
                if (row.id == id) {
                    row.selected = 1;
                }
            }
        }
        Open(SCREEN_RESET_CONFIRM, target);
        ASSERT_EQ(Top(), SCREEN_RESET_CONFIRM);
        // Tapping Yes starts the reset and its wait. The tests then drive the wait with Tick or
        // Post.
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
    // Each case sets channel 0 to a type and mode and compares the list for target 0. Type 3 has
    // no mask row and lists nothing.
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
    // By the cases, the first condition keeps 0x2B, the second keeps 0x2C, and the user keeps 0x38
    // for user 0 or anonymous but drops it for user 2.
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
    // List entry 1 maps to table row 1. ApplyList copies the list's ticks back into the table.
    context.list[1].selected = 1;  // the check list ticks "Analog Outputs Cal"
    UI_ScreenReset_ApplyList(&context, ResetCommandTable);
    EXPECT_EQ(ResetCommandTable[1].selected, 1);
    EXPECT_EQ(UI_ScreenReset_AnySelected(ResetCommandTable, UI_RESET_ITEMS), 1);

    Channel(0, 2, kAnalog, CHANNEL_STATE_RUNNING);
    // Target 0 with channel 0 analog gives the analog mask and drops the System tick set above.
    UI_ScreenReset_SetTarget(&context, ResetCommandTable, 0);
    EXPECT_EQ(context.mask, UI_RESET_MASK_ANALOG);
    EXPECT_EQ(UI_ScreenReset_AnySelected(ResetCommandTable, UI_RESET_ITEMS), 0);

    // A target code that is no channel keeps the mask; unknown ids in a list are ignored.
    UI_ScreenReset_SetTarget(&context, ResetCommandTable, 9);
    EXPECT_EQ(context.mask, UI_RESET_MASK_ANALOG);
    // 0x99 is in no row, so applying this pair ticks nothing.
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
    // Commit failed ends the wait on the first tick, even with a marker pending. A pending marker
    // or a commit that is never reported ends it on the 30th tick.
    const std::vector<Case> cases = {
        {"committed, nothing pending", true, 1, false, 1, ResetWaitOutcome::Done},
        {"commit failed", true, 0, false, 1, ResetWaitOutcome::NotSaved},
        {"commit failed, marker pending", true, 0, true, 1, ResetWaitOutcome::NotSaved},
        {"marker never answered", true, 1, true, 30, ResetWaitOutcome::BoardError},
        {"commit never reported", false, 1, false, 30, ResetWaitOutcome::NotSaved},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The state starts busy, with its other field at 0.
        ResetWaitState state{1, 0};
        std::uint32_t ticks = 0;
        ResetWaitOutcome outcome = ResetWaitOutcome::Waiting;
        // The cap of 100 turns a wait that never ends into a failed tick count instead of a hang.
        while (outcome == ResetWaitOutcome::Waiting && ticks < 100) {
            ++ticks;
            outcome = UI_ScreenReset_WaitStep(&state, c.committed, c.result, c.pending, true);
        }
        EXPECT_EQ(outcome, c.outcome);
        EXPECT_EQ(ticks, c.ticks);
        // Every outcome other than Waiting clears busy.
        EXPECT_EQ(state.busy, 0);
    }
    // Other events never count towards the limit.
    ResetWaitState state{1, 0};
    for (int k = 0; k < 100; ++k) {
        // The last argument false stands for an event that is not a tick. A hundred of them with a
        // marker still pending keep the wait going.
        EXPECT_EQ(UI_ScreenReset_WaitStep(&state, true, 1, true, false), ResetWaitOutcome::Waiting);
    }
}

TEST_F(ResetScreenTest, ConfigurationResetWritesOnlyForTheNextCommit) {
    // A non-factory value of the settings the factory reset returns.
    Channel(0, 3, kDigital, CHANNEL_STATE_STARTING);
    Channel(1, 3, kDigital, CHANNEL_STATE_STARTING);
    // Holding the commit back keeps the confirmation waiting after Yes.
    APP_CONFDATA_SetCommitState_i(0, 0);
    Confirm(UI_RESET_TARGET_SYSTEM, {UI_RESET_ID_CONFIGURATION, UI_RESET_ID_PASSWORD});
    EXPECT_EQ(UiBusyFlag, 1);
    EXPECT_EQ(APP_CONFDATA_GetSettingsDirty(), 1u) << "the writes wait for the main loop's commit";
    EXPECT_EQ(UI_ScreenReset_AnySelected(ResetCommandTable, UI_RESET_ITEMS), 0);

    Tick();
    Tick();
    EXPECT_EQ(Top(), SCREEN_RESET_CONFIRM) << "no commit yet";
    // This line reports the commit as finished, so the next tick ends the wait.
    APP_CONFDATA_SetCommitState_i(APP_CONFDATA_STATUS_FINISHED, 1);
    Tick();
    EXPECT_EQ(Top(), SCREEN_RESET) << "closed on the first event after the commit";
    EXPECT_EQ(UiBusyFlag, 0);
    // The closed confirmation also gives back its wait timer.
    EXPECT_EQ(APP_TIMER_IsUsed(UI_WaitTimer), 0);
}

// After a password reset, User Management's edit copy is the reset user table (it showed the old
// protection mode until a restart).
TEST_F(ResetScreenTest, PasswordResetReachesTheUserManagementCopy) {
    Channel(0, 3, kDigital, CHANNEL_STATE_STARTING);
    Channel(1, 3, kDigital, CHANNEL_STATE_STARTING);
    UserTable* stored = APP_SETTINGS_GetUserTable();
    // The stored header is set to 2 and the edit copy reloaded, so the copy starts from that
    // non-factory value.
    stored->header = 2;
    UI_EditCopy_LoadAll();
    ASSERT_EQ(UiEditCopies.users.header, 2);
    APP_CONFDATA_SetCommitState_i(0, 0);
    Confirm(UI_RESET_TARGET_SYSTEM, {UI_RESET_ID_PASSWORD});
    EXPECT_NE(stored->header, 2) << "the reset wrote the factory table";
    EXPECT_EQ(UiEditCopies.users.header, stored->header);
    // The whole table must match byte for byte, not only its header.
    EXPECT_EQ(std::memcmp(&UiEditCopies.users, stored, sizeof *stored), 0);
}

TEST_F(ResetScreenTest, FailedCommitShowsTheErrorBoxNotSuccess) {
    Channel(0, 3, kDigital, CHANNEL_STATE_STARTING);
    Channel(1, 3, kDigital, CHANNEL_STATE_STARTING);
    APP_CONFDATA_SetCommitState_i(0, 0);
    Confirm(UI_RESET_TARGET_SYSTEM, {UI_RESET_ID_PASSWORD});
    // The commit finishes with result 0, so the next tick shows the error box.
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
    // Ticks 1 to 29 keep the wait busy, and the 30th ends it with the board error.
    for (int k = 1; k < 30; ++k) {
        Tick();
        ASSERT_EQ(Top(), SCREEN_RESET_CONFIRM) << "tick " << k;
        ASSERT_EQ(UiBusyFlag, 1);
    }
    Tick();
    EXPECT_EQ(Top(), SCREEN_RESET_CONFIRM);
    EXPECT_EQ(UiBusyFlag, 0);
    // The board error also clears the marker that was never answered.
    EXPECT_EQ(SensorRefreshPending[0], 0);
    EXPECT_EQ(setup_test::SetupScreenFixture::Narrow(UI_Element_FindTemplate(WID_MSG_TEXT)->text),
              "Board communication error!");
}

TEST_F(ResetScreenTest, BoardErrorCountsOnlyForAPendingChannel) {
    Channel(0, 5, kDigital, CHANNEL_STATE_RUNNING);
    Channel(1, 3, kDigital, CHANNEL_STATE_STARTING);
    Confirm(0, {0x2E});
    ASSERT_EQ(SensorRefreshPending[0], 1);
    // argument1 names the channel. Channel 1 has no pending marker, so this event leaves the wait
    // going.
    Post({EVT_BOARD_COMM_ERROR, 1, 0, 0});
    EXPECT_EQ(UiBusyFlag, 1) << "channel 1 has no marker: consumed";
    Post({EVT_BOARD_COMM_ERROR, 0, 0, 0});
    EXPECT_EQ(UiBusyFlag, 0);
    EXPECT_EQ(SensorRefreshPending[0], 0);
    EXPECT_EQ(setup_test::SetupScreenFixture::Narrow(UI_Element_FindTemplate(WID_MSG_TEXT)->text),
              "Board communication error!");
    // The board error releases the wait timer too.
    EXPECT_EQ(APP_TIMER_IsUsed(UI_WaitTimer), 0);
}

// The four floats of a calibration as the store holds them from parameter first on.
std::vector<float> StoredFloats(std::uint32_t first) {
    // StoredFloats reads four consecutive parameters, each at element 0.
    std::vector<float> values(4);
    for (std::uint32_t k = 0; k < 4; ++k) {
        APP_CONFDATA_GetParam(first + k, 0, &values[k], sizeof(float));
    }
    return values;
}

std::vector<float> Floats(float a, float b, float c, float d) {
    return {a, b, c, d};
}

TEST_F(ResetScreenTest, CalibrationResetsReturnTheFactoryRecordsForTheNextCommit) {
    const AoutCalRecord custom_out{0.05f, 0.1f, 9000.0f, 44000.0f};
    const AinCalRecord custom_in{1.1f, 0.2f, 4.1f, 19.9f};
    const auto factory_out =
        Floats(APP_AOUT_FACTORY_CAL.gain, APP_AOUT_FACTORY_CAL.offset,
               APP_AOUT_FACTORY_CAL.point_low, APP_AOUT_FACTORY_CAL.point_high);
    const auto factory_in =
        Floats(APP_AIN_FACTORY_CAL.gain, APP_AIN_FACTORY_CAL.offset,
               APP_AIN_FACTORY_CAL.current_low, APP_AIN_FACTORY_CAL.current_high);
    const auto custom_out_floats =
        Floats(custom_out.gain, custom_out.offset, custom_out.point_low, custom_out.point_high);
    const auto custom_in_floats =
        Floats(custom_in.gain, custom_in.offset, custom_in.current_low, custom_in.current_high);
    // With one analog input the input records go back to factory values. With none they keep the
    // custom values, as the expected values below show.
    for (std::uint8_t inputs : {1, 0}) {
        SCOPED_TRACE(testing::Message() << inputs << " analog inputs");
        BoardTopology topology = mea_test::TwoChannels();
        topology.counts.CurrentInputCount = inputs;
        topology.variants_without_current_input = 0;
        ASSERT_EQ(APP_CHANNEL_SetupTopology(&topology, 0), 1);
        for (std::uint8_t output = 0; output < APP_AOUT_COUNT; ++output) {
            for (std::uint8_t range = 0; range < APP_AOUT_RANGE_COUNT; ++range) {
                *APP_AOUT_GetCalibration(output, range) = custom_out;
                // Each custom record is also saved, so the store starts with custom values too.
                ASSERT_EQ(APP_SETTINGS_SaveAoutCal(&custom_out, output, range), 1);
            }
        }
        for (std::uint8_t index = 0; index < APP_AIN_CAL_RECORDS; ++index) {
            *APP_AIN_GetCalibration(index) = custom_in;
            ASSERT_EQ(APP_SETTINGS_SaveAinCal(&custom_in, index), 1);
        }
        Channel(0, 3, kDigital, CHANNEL_STATE_STARTING);
        Channel(1, 3, kDigital, CHANNEL_STATE_STARTING);
        // Clearing the dirty flag here means the 1 expected after Confirm comes from the reset's
        // own writes.
        APP_CONFDATA_SetSettingsDirty(0);
        Confirm(UI_RESET_TARGET_SYSTEM, {UI_RESET_ID_AOUT_CAL, UI_RESET_ID_AIN_CAL});
        EXPECT_EQ(APP_CONFDATA_GetSettingsDirty(), 1u);
        for (std::uint8_t output = 0; output < APP_AOUT_COUNT; ++output) {
            SCOPED_TRACE(testing::Message() << "output " << int(output));
            // The range that drives the current is reset, in the record and the store.
            const AoutCalRecord* driving = APP_AOUT_GetCalibration(output, APP_AOUT_DUTY_RANGE);
            EXPECT_EQ(std::memcmp(driving, &APP_AOUT_FACTORY_CAL, sizeof *driving), 0);
            // For output 1 the duty range is parameters 50 to 53, and the other range is 34 to 37.
            EXPECT_EQ(StoredFloats(46 + 4 * output), factory_out);
            EXPECT_EQ(StoredFloats(30 + 4 * output), custom_out_floats) << "other range kept";
        }
        for (std::uint8_t index = 0; index < APP_AIN_CAL_RECORDS; ++index) {
            SCOPED_TRACE(testing::Message() << "input record " << int(index));
            const AinCalRecord* record = APP_AIN_GetCalibration(index);
            const auto& expected = inputs != 0 ? factory_in : custom_in_floats;
            EXPECT_EQ(
                Floats(record->gain, record->offset, record->current_low, record->current_high),
                expected);
            // For input record 1 the parameters are 26 to 29.
            EXPECT_EQ(StoredFloats(22 + 4 * index), expected);
        }
        // Back closes the confirmation before the next pass sets up its topology.
        Back();
    }
}

// Job 17 requests waiting on every board port.
std::size_t WaitingMeterCalJobs() {
    // Each port is read into a buffer of 16, so at most 16 waiting jobs per port are counted.
    std::size_t count = 0;
    for (std::uint8_t board = 0; board < 3; ++board) {
        for (std::uint8_t port = 0; port < 10; ++port) {
            std::uint16_t jobs[16] = {};
            const std::size_t n = APP_LINK_GetWaitingJobs_i(board, port, jobs, std::size(jobs));
            count += static_cast<std::size_t>(std::count(jobs, jobs + n, 17));
        }
    }
    return count;
}

TEST_F(ResetScreenTest, MeterCalQueuesTheBoardJobOrReportsTheMissingBoard) {
    ResetCommandRow* meter = nullptr;
    for (ResetCommandRow& row : ResetCommandTable) {
        if (row.id == UI_RESET_ID_METER_CAL) {
            meter = &row;
        }
    }
    // The row must exist and carry an action, because the cases call it directly.
    ASSERT_NE(meter, nullptr);
    ASSERT_NE(meter->action, nullptr);
    struct Case {
        const char* what;
        std::uint8_t state;  // of channel 0, analog mode
        std::uint8_t board_connected;
        std::size_t jobs;
        bool board_error;
    };
    const Case cases[] = {
        {"ready analog channel", CHANNEL_STATE_RUNNING, 1, 1, false},
        {"not ready, board there", CHANNEL_STATE_STARTING, 1, 0, false},
        {"not ready, board gone", CHANNEL_STATE_STARTING, 0, 0, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Resetting the link and the event queue keeps jobs and events from the previous case out
        // of the counts.
        APP_LINK_Initialize();
        APP_QUEUE_Reset(&GuiEventQueue);
        Channel(0, 2, kAnalog, c.state);
        APP_CHANNEL_AdoptMode(0);  // the machine follows the channel into analog mode
        for (const ChannelRecord& record : APP_CHANNEL_GetChannelRecords()) {
            SensorRecord* position = APP_CHANNEL_GetPositionRecord(record.key);
            if (record.channel == 0 && position != nullptr &&
                APP_CHANNEL_GetSensorKind(record.key) == LINK_KIND_ANALOG) {
                // Only the analog position of channel 0 is set to answer.
                position->candidate = 1;  // the analog position answers
                position->mode = 0;
            }
        }
        Channel(1, 5, kDigital, CHANNEL_STATE_RUNNING);  // digital: never part of it
        // Whether the board is connected decides between a quiet skip and a board error when
        // channel 0 is not ready.
        APP_BOARD_SetConnected(APP_CHANNEL_GetBoardIndex(0), c.board_connected);
        meter->action(UI_RESET_TARGET_SYSTEM);
        EXPECT_EQ(WaitingMeterCalJobs(), c.jobs);
        AppEvent event{};
        bool board_error = false;
        // The queue is drained, and a board error counts only when it names channel 0.
        while (APP_QUEUE_Take(&GuiEventQueue, &event) == 1) {
            board_error |= event.code == EVT_BOARD_COMM_ERROR && event.argument1 == 0;
        }
        EXPECT_EQ(board_error, c.board_error);
    }
}

TEST_F(ResetScreenTest, PagesMatchTheirReferences) {
    Channel(0, 5, kDigital, CHANNEL_STATE_RUNNING);
    Channel(1, 2, kAnalog, CHANNEL_STATE_RUNNING);
    // Drawing holds the display lock, and the frame is then compared with the named reference.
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

    // The System list names its items (four: no analog input, an analog channel, nobody logged
    // in); ticking one and closing the list shows the Reset key.
    Tap(WID_RESET_CONFIGURE);
    ASSERT_EQ(Top(), SCREEN_CHECK_LIST);
    draw("reset_configure_list");
    // Toggling row 0 of the check list ticks table row 0 once Back carries the list back.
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
