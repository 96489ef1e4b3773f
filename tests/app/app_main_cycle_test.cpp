// One main-loop pass after a first start: board identity acceptance and identification retry, the
// board-link schedule, calibration commands, hold relays, the periodic control step, the clock
// alarm, inactivity and logging; and the commit request that waits while the mailbox is full.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "app_aout.h"
#include "app_backlight.h"
#include "app_board.h"
#include "app_channel.h"
#include "app_clean.h"
#include "app_clock.h"
#include "app_data.h"
#include "app_digin.h"
#include "app_hold.h"
#include "app_link.h"
#include "app_log.h"
#include "app_main_test_support.h"
#include "app_pid.h"
#include "app_pulse.h"
#include "app_relay.h"
#include "app_settings.h"
#include "app_timer.h"
#include "app_touch.h"
#include "kernel_harness.h"
#include "vt_datetime.h"
#include "vt_rtc.h"
#include "vt_win32_system.h"
#include "vt_win32_system_private.h"
#include "vt_win32_value.h"
#include "vt_win32_value_private.h"
#include "vt_win32_vt2ui.h"

namespace {

// Calls recorded by the tests' hooks and services, in order; cleared in SetUp and before each
// case.
std::vector<std::string> g_calls;

void Record(const std::string& call) {
    g_calls.push_back(call);
}

class AppMainCycle : public app_main_test::StartUpFolder {
  protected:
    // Each test starts from a fully initialised application whose start state is checked, with no
    // calls recorded.
    void SetUp() override {
        StartUpFolder::SetUp();
        APP_MAIN_InitApplication();
        ASSERT_EQ(APP_CONFDATA_GetStartState(), APP_START_STATE_INITIALISED);
        g_calls.clear();
    }

    // Soft-timer time passes: seconds of 100 steps of 10 ms.
    static void PassSeconds(std::uint32_t seconds) {
        // Worked number: with 100 ticks a second, PassSeconds(59) runs 5900 ticks.
        for (std::uint32_t step = 0; step < seconds * APP_TIMER_DIVIDER; ++step) {
            APP_TIMER_Tick();
        }
    }
};

// One identity event: the check state before it, the event code, and the state expected after one
// pass.
struct IdentityCase {
    const char* name;
    std::uint8_t state_before;
    std::uint32_t code;
    std::uint8_t state_after;
};

constexpr IdentityCase kIdentityCases[] = {
    {"acceptance while confirmed is consumed without effect", BOARD_CHECK_CONFIRMED,
     BOARD_ACCEPT_IDENTITY, BOARD_CHECK_CONFIRMED},
    {"acceptance while waiting for it confirms", BOARD_CHECK_ACCEPT_TEXT_A, BOARD_ACCEPT_IDENTITY,
     BOARD_CHECK_CONFIRMED},
    {"another code is dropped", BOARD_CHECK_ACCEPT_TEXT_A, BOARD_ACCEPT_IDENTITY + 1,
     BOARD_CHECK_ACCEPT_TEXT_A},
};

TEST_F(AppMainCycle, BoardIdentityEventsAreTakenOneAPass) {
    for (const IdentityCase& c : kIdentityCases) {
        SCOPED_TRACE(c.name);
        APP_BOARD_SetCheckState(c.state_before);
        // Each case queues one event, and a single pass takes it whatever its code, leaving the
        // queue empty.
        APP_QUEUE_Put(&BoardIdentityQueue, AppEvent{.code = c.code});
        APP_MAIN_Cycle();
        EXPECT_EQ(APP_BOARD_GetCheckState(), c.state_after);
        EXPECT_TRUE(APP_QUEUE_IsEmpty(&BoardIdentityQueue));
    }
}

TEST_F(AppMainCycle, UnidentifiedBoardsAreAskedAgainEverySecondOnlyWhileIdentifying) {
    ASSERT_EQ(APP_BOARD_GetCheckState(), BOARD_CHECK_IDENTIFYING);
    APP_MAIN_Cycle();
    // The first pass while identifying arms the retry timer at once.
    EXPECT_EQ(APP_TIMER_IsActive(APP_TIMER_SLOT_BOARD_IDENT), 1) << "asked before a second";

    PassSeconds(1);
    ASSERT_EQ(APP_TIMER_IsExpired(APP_TIMER_SLOT_BOARD_IDENT), 1);
    // An expired retry is acted on and the timer armed again, so it is running and no longer
    // expired.
    APP_MAIN_Cycle();
    EXPECT_EQ(APP_TIMER_IsActive(APP_TIMER_SLOT_BOARD_IDENT), 1) << "retry not re-armed";
    EXPECT_EQ(APP_TIMER_IsExpired(APP_TIMER_SLOT_BOARD_IDENT), 0);

    APP_BOARD_SetCheckState(BOARD_CHECK_CONFIRMED);
    PassSeconds(1);
    // Once the boards are confirmed, the expired timer is not armed again.
    APP_MAIN_Cycle();
    EXPECT_EQ(APP_TIMER_IsActive(APP_TIMER_SLOT_BOARD_IDENT), 0) << "asked once confirmed";
}

TEST_F(AppMainCycle, AnIdleLinkPortStartsItsScheduleAgainAtTheFirstBoard) {
    LinkPortSchedule* schedule = APP_LINK_GetSchedule(0);
    ASSERT_EQ(schedule->count, 1);
    // With one board in the schedule, cursor 1 is past its last entry, and no current board means
    // the port is idle.
    schedule->cursor = 1;
    APP_LINK_SetCurrentBoard(0, APP_CHANNEL_BOARD_NONE);
    // One pass puts the cursor back to 0 and makes the schedule's first board the current one.
    APP_MAIN_Cycle();
    EXPECT_EQ(schedule->cursor, 0);
    EXPECT_EQ(APP_LINK_GetCurrentBoard(0), schedule->boards[0]);
}

struct CalCase {
    std::uint32_t cal_class;
    const char* handled_by;  // empty: dropped
};

// Class 3 has no controller and is dropped; the two electrical classes share one handler.
constexpr CalCase kCalCases[] = {
    {CAL_CLASS_SENSOR, "sensor"},
    {CAL_CLASS_COND_ELECTRICAL, "electrical"},
    {CAL_CLASS_METER_ELECTRICAL, "electrical"},
    {3, ""},
};

TEST_F(AppMainCycle, CalibrationCommandsGoToTheirControllerOneAPass) {
    AppMainServices services = APP_MAIN_GetServices();
    // Capture-free lambdas convert to the services' function pointers; each one records its
    // handler and the command's argument1.
    services.sensor_controller_run = [](const AppEvent* command) {
        Record("sensor " + std::to_string(command->argument1));
    };
    services.elec_calibration_handle = [](const AppEvent* command) {
        Record("electrical " + std::to_string(command->argument1));
    };
    APP_MAIN_SetServices(&services);
    for (const CalCase& c : kCalCases) {
        SCOPED_TRACE(c.cal_class);
        g_calls.clear();
        // Two commands per class, with argument1 set to 0 and 1.
        for (std::uint32_t channel : {0u, 1u}) {
            APP_QUEUE_Put(
                &CalCommandQueue,
                AppEvent{.code = CAL_CMD_CALMEA, .argument1 = channel, .argument3 = c.cal_class});
        }
        // One command a pass: the first pass handles the 0 command only, and the second adds the 1
        // command.
        APP_MAIN_Cycle();
        const std::vector<std::string> first = g_calls;
        APP_MAIN_Cycle();
        if (c.handled_by[0] == '\0') {
            EXPECT_TRUE(g_calls.empty());
        } else {
            EXPECT_EQ(first, std::vector<std::string>{std::string(c.handled_by) + " 0"});
            EXPECT_EQ(g_calls, (std::vector<std::string>{std::string(c.handled_by) + " 0",
                                                         std::string(c.handled_by) + " 1"}));
        }
        // Whether handled or dropped, both commands leave the queue within the two passes.
        EXPECT_TRUE(APP_QUEUE_IsEmpty(&CalCommandQueue));
    }
}

// Only the condition calls are recorded; update does nothing and the other entries are empty.
const RelayDriverOps kRecordingRelays = {
    .initialize = nullptr,
    .update = [](RelayRecord*) {},
    .get_state = nullptr,
    .set_state = nullptr,
    .hold_enter = nullptr,
    .hold_leave = nullptr,
    .set_condition =
        [](std::uint8_t relay, std::uint32_t bits, RelayRecord*) {
            Record("set " + std::to_string(relay) + " " + std::to_string(bits));
        },
    .clear_condition =
        [](std::uint8_t relay, std::uint32_t bits, RelayRecord*) {
            Record("clear " + std::to_string(relay) + " " + std::to_string(bits));
        },
};

struct HoldCase {
    const char* name;
    std::uint8_t hold_relay;  // of channel 0
    std::uint8_t category;
    std::uint8_t channels;  // held by the category
    const char* switched;   // relay calls "set r 32768", "clear r 32768"; empty: none
};

// The bits argument 32768 is 0x8000, bit 15. Relay 0 means the channel has no hold relay. Mask 0x2
// holds channel 1 while the assignment under test belongs to channel 0, so neither of those cases
// switches.
constexpr HoldCase kHoldCases[] = {
    {"manual hold of the channel", 2, HOLD_MANUAL, 0x1, "2"},
    {"clean hold of the channel", 4, HOLD_CLEAN, 0x1, "4"},
    {"a channel without hold relay", 0, HOLD_CALIBRATION, 0x1, ""},
    {"another channel held", 3, HOLD_MANUAL, 0x2, ""},
};

// A driver table with empty entries (here: no update, no condition calls) keeps the driver's own
// for them, so a pass with a held channel never calls through an empty entry.
TEST_F(AppMainCycle, APartialRelayTableKeepsTheDriversOwnEntries) {
    // Only hold_enter is given; every other entry is empty.
    RelayDriverOps partial{};
    partial.hold_enter = [](std::uint8_t, std::uint8_t relay, RelayRecord*) {
        Record("enter " + std::to_string(relay));
    };
    APP_RELAY_SetDriverOps_i(&partial);
    // After installing, the empty entries read back as the driver's own, not null.
    EXPECT_NE(APP_RELAY_GetDriverOps()->update, nullptr);
    EXPECT_NE(APP_RELAY_GetDriverOps()->set_condition, nullptr);
    // Channel 0 is held by hand with hold relay 2 for one pass, then released for one pass.
    APP_RELAY_SetAssignment(RELAY_SLOT_CHANNEL_HOLD, 2);
    APP_HOLD_SetCategoryMask_i(HOLD_MANUAL, 0x1);
    APP_MAIN_Cycle();
    APP_HOLD_SetCategoryMask_i(HOLD_MANUAL, 0);
    APP_MAIN_Cycle();
    // nullptr restores the driver's own table.
    APP_RELAY_SetDriverOps_i(nullptr);
}

TEST_F(AppMainCycle, AHeldChannelSwitchesItsHoldRelayOnceEachWay) {
    APP_RELAY_SetDriverOps_i(&kRecordingRelays);
    for (const HoldCase& c : kHoldCases) {
        SCOPED_TRACE(c.name);
        g_calls.clear();
        APP_RELAY_SetAssignment(RELAY_SLOT_CHANNEL_HOLD, c.hold_relay);
        APP_HOLD_SetCategoryMask_i(c.category, c.channels);
        // Two passes on each side: the second pass in the same hold state must not switch again,
        // so exactly one set and one clear are expected.
        APP_MAIN_Cycle();
        APP_MAIN_Cycle();
        APP_HOLD_SetCategoryMask_i(c.category, 0);
        APP_MAIN_Cycle();
        APP_MAIN_Cycle();
        std::vector<std::string> expected;
        if (c.switched[0] != '\0') {
            expected = {std::string("set ") + c.switched + " 32768",
                        std::string("clear ") + c.switched + " 32768"};
        }
        EXPECT_EQ(g_calls, expected);
    }
}

// The digital inputs (registered through the settings services) act in every pass; the clean
// cycle and the backlight once the start-up screen has finished.
TEST_F(AppMainCycle, TheProcessModulesActInThePassOnceTheStartUpScreenHasFinished) {
    *APP_CLEAN_GetConfig() = {
        .interval_hours = 1.0f, .clean_time_s = 60, .channel_mask = 0x1, .recovery_s = 20};
    APP_RELAY_SetAssignment(RELAY_SLOT_CLEAN, 1);
    // Relay 1's config is kept so it can be restored at the end.
    const RelayConfig relay_config = *APP_RELAY_GetConfig(1);
    *APP_RELAY_GetConfig(1) = {.relay = 1, .inverted = 0, .hold_mode = 1, .delay_s = 0};
    DigitalInputSettings& inputs = *APP_DIGIN_GetSettings();
    inputs.polarity[0] = 1;
    inputs.channels[0].hold_input = 1;
    // The services' reconfigure call applies the new polarity and hold input.
    APP_SETTINGS_GetServices().digin_reconfigure();
    APP_BACKLIGHT_GetSettings()->brightness = 20;
    // Input 1 at level 1 holds channel 0, as the mask 0x1 after the first pass shows.
    APP_DIGIN_SetLevel(1, 1);

    // Before the start-up screen ends, the digital input acts but the clean cycle does not.
    APP_MAIN_Cycle();
    EXPECT_EQ(APP_RELAY_GetWord(1), 0u) << "the clean cycle waits for the start-up screen";
    EXPECT_EQ(APP_HOLD_GetCategoryMask(HOLD_DIGITAL_INPUT), 0x1);

    APP_CHANNEL_SetStartupDone(1);
    // The clean is due but channel 0 is held by the input, so the phase waits and relay 1 stays
    // off, while the backlight output follows brightness 20.
    APP_MAIN_Cycle();
    EXPECT_EQ(APP_CLEAN_GetPhase(), CLEAN_DUE_HELD) << "the cleaned channel is held";
    EXPECT_EQ(APP_RELAY_GetWord(1), 0u);
    EXPECT_EQ(APP_BACKLIGHT_GetOutput(), 20);
    // Releasing the input ends its hold, and in the same pass the clean hold starts and relay 1
    // switches on.
    APP_DIGIN_SetLevel(1, 0);
    APP_MAIN_Cycle();
    EXPECT_EQ(APP_HOLD_GetCategoryMask(HOLD_DIGITAL_INPUT), 0);
    EXPECT_EQ(APP_HOLD_GetCategoryMask(HOLD_CLEAN), 0x1) << "cleans in the pass the hold ends";
    EXPECT_EQ(APP_RELAY_GetWord(1), 1u);

    // The start-up flag, the clean relay slot, relay 1's config and the clean state are put back
    // for later tests.
    APP_CHANNEL_SetStartupDone(0);
    APP_RELAY_SetAssignment(RELAY_SLOT_CLEAN, 0);
    *APP_RELAY_GetConfig(1) = relay_config;
    APP_CLEAN_Initialize();
}

struct PidCase {
    const char* name;
    std::uint8_t source;
    std::uint8_t status;
    std::uint8_t mode;
    std::uint8_t hold_behaviour;
    float output_after;  // 0.7 kept; 0.4 the manual value; 0.75 the error at 5.0 (app_pid_test)
};

constexpr PidCase kPidCases[] = {
    {"no source", 0xFF, MEA_STATUS_OK, 0, 0, 0.0f},
    {"invalid input", 1 * 4 + 1, MEA_STATUS_INVALID, 0, 0, 0.0f},
    {"invalid input, last output kept", 1 * 4 + 1, MEA_STATUS_INVALID, 0, 1, 0.7f},
    {"invalid input in manual mode runs", 1 * 4 + 1, MEA_STATUS_INVALID, 1, 0, 0.4f},
    {"valid input runs", 1 * 4 + 1, MEA_STATUS_OK, 0, 0, 0.75f},
};

TEST_F(AppMainCycle, ThePeriodicTriggerFeedsTheControllerOrDropsItsOutput) {
    // A proportional controller: SP 7, DB 0.1, L1 4, L2 6, P1 50, gain 1, no integral or rate.
    PidSettings* settings = APP_PID_GetSettings();
    settings->gain = 1.0f;
    settings->tn_min = 0.0f;
    settings->tv_min = 0.0f;
    settings->set_point = 7.0f;
    settings->dead_band = 0.1f;
    settings->low_limit = 4.0f;
    settings->low_corner = 6.0f;
    settings->low_output_percent = 50.0f;
    settings->high_limit = 10.0f;
    settings->high_corner = 8.0f;
    // The manual value 0.4 is the output expected from the manual-mode case.
    APP_PID_SetManualValue(0.4f);
    const float measured = 5.0f;
    // The measured value 5.0 is set once for all cases; only its status changes from case to case.
    APP_DATA_Set(MEA_ITEM_VALUE | 1, 1, &measured, sizeof measured);
    for (const PidCase& c : kPidCases) {
        SCOPED_TRACE(c.name);
        PidSettings* pid = APP_PID_GetSettings();
        pid->source = c.source;
        pid->mode = c.mode;
        pid->hold_behaviour = c.hold_behaviour;
        APP_DATA_Set(MEA_ITEM_STATUS | 1, 1, &c.status, sizeof c.status);
        // Each case starts from output 0.7, so a kept output can be told apart from a recomputed
        // one.
        APP_PID_SetOutputValue(0, 0.7f);
        APP_MAIN_Cycle();
        // Without a PERIODIC_TRIGGER event, a pass leaves the output alone.
        EXPECT_EQ(APP_PID_GetOutputValue(0), 0.7f) << "acted without a trigger";
        APP_QUEUE_Put(&OutputUpdateQueue, AppEvent{.code = PERIODIC_TRIGGER});
        APP_MAIN_Cycle();
        // The trigger runs the controller. No source, or an invalid input, gives 0 unless
        // hold_behaviour 1 keeps 0.7, and manual mode gives 0.4 even with an invalid input.
        EXPECT_EQ(APP_PID_GetOutputValue(0), c.output_after);
    }
}

// Returned by the aout_test_is_active service; 1 stands for an open output test.
std::uint8_t g_aout_test_open = 0;

TEST_F(AppMainCycle, EveryPassUpdatesTheCurrentOutputsUnlessTheirTestIsOpen) {
    AppMainServices services = APP_MAIN_GetServices();
    services.aout_test_is_active = [] { return g_aout_test_open; };
    APP_MAIN_SetServices(&services);
    AoutConfig* config = APP_AOUT_GetConfig(0);
    // Linear from 0 to 14 on 4 to 20 mA: 7.0 is half the range, so 4 + 0.5 * 16 = 12 mA.
    config->source = 1 * 4 + 1;
    config->range_type = AOUT_RANGE_LINEAR;
    config->four_to_20 = 1;
    config->alarm_mode = 0;
    config->hold_mode = 0;
    config->min = 0.0f;
    config->max = 14.0f;
    const std::uint8_t status = MEA_STATUS_OK;
    const std::uint32_t unit = 21;
    APP_DATA_Set(MEA_ITEM_STATUS | 1, 1, &status, sizeof status);
    APP_DATA_Set(MEA_ITEM_UNIT | 1, 1, &unit, sizeof unit);
    // 14.0 would give 20 mA, but its pass runs with the test open, so the current stays at the 12
    // mA of the first pass.
    for (const float value : {7.0f, 14.0f}) {
        g_aout_test_open = value == 14.0f ? 1 : 0;
        APP_DATA_Set(MEA_ITEM_VALUE | 1, 1, &value, sizeof value);
        APP_MAIN_Cycle();
        EXPECT_EQ(APP_AOUT_GetCurrent(0), 12.0f) << "value " << value;
    }
    g_aout_test_open = 0;
}

TEST_F(AppMainCycle, ThePeriodicTriggerStartsTheControllerPulses) {
    PidSettings* settings = APP_PID_GetSettings();
    settings->source = 1 * 4 + 1;
    settings->mode = 1;  // manual, 40 %
    settings->output_type = 0;
    settings->pulse_period_s = 1;
    settings->relay[0] = 2;
    APP_PID_SetManualValue(0.4f);
    const std::uint8_t status = MEA_STATUS_OK;
    APP_DATA_Set(MEA_ITEM_STATUS | 1, 1, &status, sizeof status);
    APP_MAIN_Cycle();
    // Without the trigger, the pulse output stays disabled.
    EXPECT_EQ(APP_PULSE_IsEnabled(1), 0u) << "acted without a trigger";
    APP_QUEUE_Put(&OutputUpdateQueue, AppEvent{.code = PERIODIC_TRIGGER});
    APP_MAIN_Cycle();
    ASSERT_EQ(APP_PULSE_IsEnabled(1), 1u);
    std::uint32_t on_ticks = 0;
    // Worked number: 40 % of 1000 pulse ticks is 400 ticks with relay 2 on.
    for (int tick = 0; tick < 1000; ++tick) {
        APP_PULSE_Tick();
        on_ticks += APP_RELAY_GetWord(2);
    }
    EXPECT_EQ(on_ticks, 400u);
}

// Wall time in milliseconds, returned by FakeWall and set by SetWall.
std::int64_t g_wall_ms = 0;

std::int64_t FakeWall() {
    return g_wall_ms;
}

// The clock on an injected wall clock, offset 0 (the tests run with TZ=UTC).
void SetWall(std::int64_t seconds) {
    // The wall clock and the RTC are set from the same seconds count; 1546257600 s is
    // 1546257600000 ms, beyond 32 bits, hence the 64-bit type.
    g_wall_ms = seconds * 1000;
    VtDateTime record{};
    VT_DATETIME_SecondsTo(static_cast<std::uint32_t>(seconds), &record);
    VT_RTC_SetClock(&record);
}

TEST_F(AppMainCycle, TheClockAlarmIsPostedOnceWhenTheClockIsUnsetAndClearedOnceWhenSet) {
    APP_ALARM_SetPostHook([](const AlarmCommand* command) -> std::uint8_t {
        Record(std::to_string(command->code) + " " + std::to_string(command->argument));
        return 1;
    });
    VT_RTC_SetWallClock_i(FakeWall);
    SetWall(1546257600);  // 2018-12-31 12:00:00, worked out with Python's calendar.timegm
    // Two passes on the same 2018 clock: the message is posted in the first pass and not again.
    APP_MAIN_Cycle();
    APP_MAIN_Cycle();
    // The 2019 clock gives the clearing post once over the next two passes.
    SetWall(1546344000);  // 2019-01-01 12:00:00
    APP_MAIN_Cycle();
    APP_MAIN_Cycle();
    VT_RTC_SetWallClock_i(nullptr);
    EXPECT_EQ(g_calls, (std::vector<std::string>{"162 0", "163 0"}));
}

// Values returned by the idle services, set for each case.
std::uint8_t g_idle_expired = 0;
std::uint8_t g_return_allowed = 0;

struct InactivityCase {
    const char* name;
    std::uint8_t expired;
    std::uint8_t allowed;
    std::uint8_t touch_flag;
    std::uint8_t key_state;  // of key 3
    std::vector<std::string> calls;
};

// Touch flag 2 and key state 2 restart the idle time, and key state 4 lies outside 1 to 3 and does
// nothing. An expired time returns home only where the screen allows it.
const InactivityCase kInactivityCases[] = {
    {"idle, time not up", 0, 1, 0, 0, {}},
    {"time up on a screen that may return", 1, 1, 0, 0, {"home"}},
    {"time up on an exempt screen", 1, 0, 0, 0, {}},
    {"screen touched", 0, 1, 2, 0, {"restart"}},
    {"key repeating", 0, 1, 0, 2, {"restart"}},
    {"key state outside 1-3", 0, 1, 0, 4, {}},
};

TEST_F(AppMainCycle, InactivityReturnsHomeAndTouchesOrKeysRestartTheIdleTime) {
    AppMainServices services = APP_MAIN_GetServices();
    services.ui_idle_expired = [] { return g_idle_expired; };
    services.ui_idle_return_allowed = [] { return g_return_allowed; };
    services.ui_idle_return_home = [] { Record("home"); };
    services.ui_idle_restart_timer = [] { Record("restart"); };
    APP_MAIN_SetServices(&services);
    TouchKeyState* keys = APP_TOUCH_GetKeyState();
    for (const InactivityCase& c : kInactivityCases) {
        SCOPED_TRACE(c.name);
        g_calls.clear();
        g_idle_expired = c.expired;
        g_return_allowed = c.allowed;
        // The stores go through the atomics that the touch and key state are held in.
        keys->touch_flag.store(c.touch_flag);
        keys->keys[3].store(c.key_state);
        APP_MAIN_Cycle();
        EXPECT_EQ(g_calls, c.calls);
    }
    // The touch flag and key 3 are cleared, so later tests see no input.
    keys->touch_flag.store(0);
    keys->keys[3].store(0);
}

TEST_F(AppMainCycle, LoggingStartsAMinuteAfterTheStartOnceTheBoardsAreConfirmed) {
    APP_LOG_GetSettings()->mode = APP_LOG_MODE_PRINT;
    APP_BOARD_SetCheckState(BOARD_CHECK_CONFIRMED);
    const LogPrintPort* port = APP_LOG_GetPrintPort(0);
    // 59 seconds are one short of the minute.
    PassSeconds(59);
    APP_MAIN_Cycle();
    EXPECT_EQ(port->claim, 0) << "logging before a minute";

    // The minute is reached while the boards are being identified again, so logging waits.
    PassSeconds(1);
    APP_BOARD_SetCheckState(BOARD_CHECK_IDENTIFYING);
    APP_MAIN_Cycle();
    EXPECT_EQ(port->claim, 0) << "logging while identifying";

    APP_BOARD_SetCheckState(BOARD_CHECK_CONFIRMED);
    APP_MAIN_Cycle();  // the latch holds the expiry seen before
    // The port is claimed, the print state is no longer idle, and the line-pacing timer is
    // running.
    EXPECT_EQ(port->claim, 1);
    EXPECT_EQ(APP_LOG_GetPrintState()->idle, 0);
    EXPECT_EQ(APP_TIMER_IsActive(APP_TIMER_SLOT_PRINT_LOG), 1) << "line pacing not re-armed";

    // Switching logging off releases the port and makes the print state idle.
    APP_LOG_GetSettings()->mode = APP_LOG_MODE_OFF;
    APP_MAIN_Cycle();
    EXPECT_EQ(port->claim, 0);
    EXPECT_EQ(APP_LOG_GetPrintState()->idle, 1);
}

TEST_F(AppMainCycle, APrintPortThatIsReadyForSomeoneElseIsNotClaimed) {
    // A port that reports ready and checked through these hooks is in use by someone else.
    const LogPrintHooks busy = {
        .port_ready = [](std::uint8_t) -> std::uint8_t { return 1; },
        .port_check = [](std::uint8_t, std::uint8_t) -> std::uint8_t { return 1; }};
    APP_LOG_SetPrintHooks(&busy);
    APP_LOG_GetSettings()->mode = APP_LOG_MODE_CSV;
    APP_BOARD_SetCheckState(BOARD_CHECK_CONFIRMED);
    PassSeconds(60);
    APP_MAIN_Cycle();
    // Even a minute after the start in CSV mode, the busy port is not claimed.
    EXPECT_EQ(APP_LOG_GetPrintPort(0)->claim, 0);
    // With the default hooks back, the next pass claims it.
    APP_LOG_SetPrintHooks(nullptr);
    APP_MAIN_Cycle();
    EXPECT_EQ(APP_LOG_GetPrintPort(0)->claim, 1);
}

// A loop task more urgent than "ConfData_Task" asks for a commit in three passes; an observer
// between the two runs only when the loop waits.
std::atomic<int> g_in_pass{0};
// The pass LoopTask is in and the passes it has finished, written by LoopTask and read once by
// ObserverTask.
std::atomic<int> g_passes_done{0};
// Stays -1 until the observer has run.
std::atomic<int> g_seen_in_pass{-1};
std::atomic<int> g_seen_done{-1};
RtosTaskControlBlock g_loop_task;
RtosTaskControlBlock g_observer_task;

// Each pass records its number before APP_MAIN_Cycle and as finished after it; then the task
// sleeps forever instead of returning.
void LoopTask(void*) {
    for (int pass = 1; pass <= 3; ++pass) {
        g_in_pass = pass;
        APP_MAIN_Cycle();
        g_passes_done = pass;
    }
    RTOS_OSAL_WIN32_Delay(RTOS_WAIT_FOREVER);
}

// The observer runs once, so what it stores is the loop's position at the moment it first gets to
// run.
void ObserverTask(void*) {
    g_seen_in_pass = g_in_pass.load();
    g_seen_done = g_passes_done.load();
    RTOS_OSAL_WIN32_Delay(RTOS_WAIT_FOREVER);
}

TEST_F(AppMainCycle, TheThirdCommitRequestWaitsUntilConfDataTaskHasTakenOne) {
    // Parameter 333 is changed and the settings are marked dirty, so the loop's passes have a
    // change to request a commit for.
    Set<std::uint32_t>(333, 9);
    APP_CONFDATA_SetSettingsDirty(1);
    kernel_test::KernelHarness kernel;
    ASSERT_EQ(APP_CONFDATA_CreateTask(), 1);
    RTOS_OSAL_WIN32_CreateTask(&g_loop_task, "Loop", 100, LoopTask, nullptr, 0, 10, nullptr);
    RTOS_OSAL_WIN32_CreateTask(&g_observer_task, "Observer", 120, ObserverTask, nullptr, 0, 10,
                               nullptr);
    kernel.Start();
    // The wait ends at three finished passes or after 20 seconds, whichever comes first.
    const auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (g_passes_done.load() < 3 && std::chrono::steady_clock::now() < limit) {
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    kernel.WaitUntilQuiescent();  // "ConfData_Task" has taken every request
    kernel.Stop();
    EXPECT_EQ(g_passes_done.load(), 3);
    // Seeing pass 3 started with only two finished means the loop blocked inside its third pass
    // long enough for the observer to run.
    EXPECT_EQ(g_seen_in_pass.load(), 3) << "the loop never waited";
    EXPECT_EQ(g_seen_done.load(), 2);
    // The status reads finished once the requested commits have gone through.
    EXPECT_EQ(APP_CONFDATA_GetConfDataStatus(), APP_CONFDATA_STATUS_FINISHED);
}

// The heartbeat counts the main task's passes, not time (the program's test can only time it,
// which a loaded machine stretches): port 4 pin 7 goes low on the first pass of every hundred
// and high on the fiftieth. The simulated ports up without a link, as the front end sees them.
TEST_F(AppMainCycle, TheMainTaskHeartbeatChangesEveryFiftyPasses) {
    // A transport with no link, and a module list holding only the simulation values.
    static const vantor::Vt2UiTransport kNoLink{};
    static const vantor::EnvironmentModule kValuesOnly[] = {
        {.name = "simulation values",
         .initialize = VT_WIN32_InitializeModule,
         .finalize = VT_WIN32_FinalizeModule,
         .decides_result = true},
    };
    VT_WIN32_UseLinkTransport_i(&kNoLink, 1, false);
    VT_WIN32_SYSTEM_SetEnvironmentModules_i(kValuesOnly, 1);
    VT_WIN32_SYSTEM_InitializeModule();
    ASSERT_TRUE(VT_WIN32_SYSTEM_InitializeEnvironment());
    std::vector<int> changes;  // passes after which the pin differs from before
    bool level = VT_WIN32_PORT_GetPinValue(4, 7);
    // Worked number: 260 passes hold at least five 50-pass steps wherever the pass count starts,
    // so there are at least 5 changes, and 4 are required.
    for (int pass = 0; pass < 260; ++pass) {
        APP_MAIN_TaskFunction(0);
        const bool now = VT_WIN32_PORT_GetPinValue(4, 7);
        if (now != level) {
            changes.push_back(pass);
        }
        level = now;
    }
    // The environment, the module list and the link transport are put back for later tests.
    VT_WIN32_SYSTEM_FinalizeEnvironment();
    VT_WIN32_SYSTEM_SetEnvironmentModules_i(nullptr, 0);
    VT_WIN32_UseLinkTransport_i(nullptr, 0, true);
    ASSERT_GE(changes.size(), 4u) << "the heartbeat does not toggle";
    // Each gap between two changes is 50 passes.
    for (std::size_t i = 1; i < changes.size(); ++i) {
        EXPECT_EQ(changes[i] - changes[i - 1], 50) << "change " << i;
    }
}

}  // namespace
