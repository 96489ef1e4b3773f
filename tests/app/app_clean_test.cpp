// The clean cycle on a virtual tick, one main-loop pass a second, two cleaned channels and the real
// relay driver and holds: when the clean relay carries its condition and how long the channels
// stay held, through the automatic cycle, holds of other categories, relay changes, manual
// cleanings and a configuration that stops the cycle; and a timer code queued from another thread.
// A table walks every (state, event) pair of the transition table that a user can bring about.
#include "app_clean.h"

#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <thread>
#include <utility>
#include <vector>

#include "app_channel.h"
#include "app_digin.h"
#include "app_hold.h"
#include "app_relay.h"
#include "app_timer.h"
#include "relay_test_support.h"
#include "vt_timer.h"

namespace {

constexpr std::uint8_t kRelay = 2;
constexpr std::uint8_t kOtherRelay = 3;
constexpr std::uint8_t kBothChannels = 0x3;
constexpr std::uint8_t kHoldInput = 1;  // digital input 1, set to hold channel 2

// Seconds [from, to) during which something was on.
using Spans = std::vector<std::pair<std::uint32_t, std::uint32_t>>;

bool CleanBit(std::uint8_t relay) {
    return (APP_RELAY_GetRecords()[relay - 1].conditions & RELAY_COND_CLEAN) != 0;
}

class AppClean : public ::testing::Test {
  protected:
    void SetUp() override {
        VT_TIMER_ResetForTest_i();
        APP_TIMER_Initialize();
        APP_RELAY_SetDriverOps_i(nullptr);
        relay_test::ResetRelayRecords();
        for (std::uint8_t slot = 0; slot < APP_RELAY_SOURCE_COUNT; ++slot) {
            APP_RELAY_SetAssignment(slot, 0);
        }
        APP_HOLD_Initialize(2);
        *APP_CLEAN_GetConfig() = {.interval_hours = 1.0f,
                                  .clean_time_s = 60,
                                  .channel_mask = kBothChannels,
                                  .recovery_s = 20};
        APP_RELAY_SetAssignment(RELAY_SLOT_CLEAN, kRelay);
        APP_CLEAN_Initialize();
        APP_CHANNEL_SetStartupDone(1);
        APP_DIGIN_Initialize();
        *APP_DIGIN_GetSettings() = DigitalInputSettings{.polarity = {1, 1}, .channels = {}};
        APP_DIGIN_SetLevel(kHoldInput, 0);
    }
    void TearDown() override {
        APP_DIGIN_Initialize();
        APP_DIGIN_SetLevel(kHoldInput, 0);
        APP_CHANNEL_SetStartupDone(0);
        APP_CLEAN_Initialize();
        APP_HOLD_Initialize(0);
        relay_test::ResetRelayRecords();
        VT_TIMER_ResetForTest_i();
    }
};

// An action at a second of the run, before that second's pass.
struct At {
    std::uint32_t second;
    std::function<void()> act;
};

struct Recording {
    Spans relay[APP_RELAY_COUNT + 1];  // by relay number
    Spans held;                        // both channels held by the clean cycle
};

// Seconds 0..seconds-1: the actions due, one pass, then a second of ticks.
Recording RunFor(std::uint32_t seconds, const std::vector<At>& actions = {}) {
    Recording run;
    auto track = [](Spans& spans, bool on, std::uint32_t second) {
        if (on && (spans.empty() || spans.back().second != second)) {
            spans.emplace_back(second, second + 1);
        } else if (on) {
            spans.back().second = second + 1;
        }
    };
    for (std::uint32_t second = 0; second < seconds; ++second) {
        for (const At& action : actions) {
            if (action.second == second) {
                action.act();
            }
        }
        APP_DIGIN_Process();
        APP_CLEAN_Process();
        for (std::uint8_t relay = 1; relay <= APP_RELAY_COUNT; ++relay) {
            track(run.relay[relay], CleanBit(relay), second);
        }
        track(run.held, APP_HOLD_GetCategoryMask(HOLD_CLEAN) == kBothChannels, second);
        relay_test::PassSeconds(1);
    }
    return run;
}

TEST_F(AppClean, RelayIsOnForTheCleanTimeEveryIntervalAndTheChannelsHeldThroughRecovery) {
    const Recording run = RunFor(2 * 3600 + 100);
    EXPECT_EQ(run.relay[kRelay], (Spans{{0, 60}, {3600, 3660}, {7200, 7260}}));
    EXPECT_EQ(run.held, (Spans{{0, 80}, {3600, 3680}, {7200, 7280}}));
    EXPECT_EQ(APP_CLEAN_GetPhase(), CLEAN_WAITING);
    for (std::uint8_t relay : {1, 3, 4}) {
        EXPECT_TRUE(run.relay[relay].empty()) << "relay " << int{relay};
    }
}

TEST_F(AppClean, HoldDuringTheWaitSkipsTheIntervalAndCleansAsSoonAsItEnds) {
    const Recording run =
        RunFor(3700, {{100, [] { APP_HOLD_Set(HOLD_CALIBRATION, 0x1); }},
                      {3650, [] { EXPECT_EQ(APP_CLEAN_GetPhase(), CLEAN_DUE_HELD); }},
                      {3660, [] { APP_HOLD_Clear(HOLD_CALIBRATION, 0x1); }}});
    EXPECT_EQ(run.relay[kRelay], (Spans{{0, 60}, {3660, 3700}}));
    EXPECT_EQ(run.held, (Spans{{0, 80}, {3660, 3700}}));
}

TEST_F(AppClean, ChangingTheRelayDuringACleaningMovesItAndRestartsTheCleanTime) {
    const Recording run =
        RunFor(200, {{30, [] { APP_RELAY_SetAssignment(RELAY_SLOT_CLEAN, kOtherRelay); }}});
    EXPECT_EQ(run.relay[kRelay], (Spans{{0, 30}}));
    EXPECT_EQ(run.relay[kOtherRelay], (Spans{{30, 90}}));
    EXPECT_EQ(run.held, (Spans{{0, 110}}));
}

TEST_F(AppClean, ManualCleaningLastsUntilTheStopThenRecovers) {
    struct ManualCase {
        const char* name;
        float interval_hours;
        std::uint32_t start;  // second of the manual start
        CleanPhase before;    // phase at the start
        CleanPhase after;     // phase once the recovery is over
        Spans relay;
        Spans held;
    };
    // Not configured (no interval), the cycle stays idle; configured, the manual start comes in
    // the wait after the first cleaning, whose interval keeps running.
    const ManualCase cases[] = {
        {"idle", 0.0f, 10, CLEAN_IDLE, CLEAN_IDLE, {{10, 300}}, {{10, 320}}},
        {"waiting",
         1.0f,
         100,
         CLEAN_WAITING,
         CLEAN_WAITING,
         {{0, 60}, {100, 300}},
         {{0, 80}, {100, 320}}},
    };
    for (const ManualCase& c : cases) {
        SCOPED_TRACE(c.name);
        SetUp();
        APP_CLEAN_GetConfig()->interval_hours = c.interval_hours;
        const Recording run =
            RunFor(400, {{c.start,
                          [&] {
                              EXPECT_EQ(APP_CLEAN_GetPhase(), c.before);
                              APP_CLEAN_SetManualFlag(1);
                              APP_CLEAN_SetManualCommand(CLEAN_MANUAL_START);
                          }},
                         {299, [] { EXPECT_EQ(APP_CLEAN_GetPhase(), CLEAN_MANUAL); }},
                         {300, [] { APP_CLEAN_SetManualCommand(CLEAN_MANUAL_STOP); }},
                         {310, [] { EXPECT_EQ(APP_CLEAN_GetPhase(), CLEAN_MANUAL_RECOVERY); }}});
        EXPECT_EQ(run.relay[kRelay], c.relay);
        EXPECT_EQ(run.held, c.held);
        EXPECT_EQ(APP_CLEAN_GetPhase(), c.after);
        TearDown();
    }
}

TEST_F(AppClean, RemovingWhatTheCycleNeedsStopsItAndReleasesTheHold) {
    const std::pair<const char*, std::function<void()>> cases[] = {
        {"no relay", [] { APP_RELAY_SetAssignment(RELAY_SLOT_CLEAN, 0); }},
        {"no interval", [] { APP_CLEAN_GetConfig()->interval_hours = 0.0f; }},
        {"no clean time", [] { APP_CLEAN_GetConfig()->clean_time_s = 0; }},
    };
    for (const auto& [name, remove] : cases) {
        SCOPED_TRACE(name);
        SetUp();
        const Recording run = RunFor(4000, {{20, remove}});
        EXPECT_EQ(run.relay[kRelay], (Spans{{0, 20}}));
        EXPECT_EQ(run.held, (Spans{{0, 20}}));
        EXPECT_EQ(APP_CLEAN_GetPhase(), CLEAN_IDLE);
        EXPECT_EQ(APP_TIMER_IsUsed(APP_TIMER_SLOT_CLEAN_INTERVAL), 0);
        TearDown();
    }
}

// ---- Every reachable (state, event) pair
// ---------------------------------------------------------

// The soft timers of the cycle, as bits.
enum CleanTimers : std::uint8_t {
    kNoTimer = 0,
    kInterval = 1,
    kCleanTime = 2,
    kRecovery = 4,
};

std::uint8_t RunningTimers() {
    return static_cast<std::uint8_t>(
        (APP_TIMER_IsActive(APP_TIMER_SLOT_CLEAN_INTERVAL) != 0 ? kInterval : 0) |
        (APP_TIMER_IsActive(APP_TIMER_SLOT_CLEAN_TIME) != 0 ? kCleanTime : 0) |
        (APP_TIMER_IsActive(APP_TIMER_SLOT_CLEAN_RECOVERY) != 0 ? kRecovery : 0));
}

// Relays 1-4 carrying the clean condition, as bits 1-4.
std::uint8_t CleanRelays() {
    std::uint8_t relays = 0;
    for (std::uint8_t relay = 1; relay <= APP_RELAY_COUNT; ++relay) {
        relays = static_cast<std::uint8_t>(relays | (CleanBit(relay) ? 1U << relay : 0U));
    }
    return relays;
}

// What users do, as the product carries it into the cycle: the set-up saved (the live settings
// and the clean relay's assignment), a calibration holding channel 1, digital input 1 holding
// channel 2 through its level, and the clean menu's manual start and stop.
void NoRelay() {
    APP_RELAY_SetAssignment(RELAY_SLOT_CLEAN, 0);
}
void NoInterval() {
    APP_CLEAN_GetConfig()->interval_hours = 0.0f;
}
void NoCleanTime() {
    APP_CLEAN_GetConfig()->clean_time_s = 0;
}
void IntervalOfAnHour() {
    APP_CLEAN_GetConfig()->interval_hours = 1.0f;
}
void OtherRelay() {
    APP_RELAY_SetAssignment(RELAY_SLOT_CLEAN, kOtherRelay);
}
void CalibrationHold() {
    APP_HOLD_Set(HOLD_CALIBRATION, 0x1);
}
void CalibrationEnds() {
    APP_HOLD_Clear(HOLD_CALIBRATION, 0x1);
}
void InputHolds() {
    APP_DIGIN_SetLevel(kHoldInput, 1);
}
void InputReleases() {
    APP_DIGIN_SetLevel(kHoldInput, 0);
}
void ManualStart() {
    APP_CLEAN_SetManualFlag(1);
    APP_CLEAN_SetManualCommand(CLEAN_MANUAL_START);
}
void ManualStop() {
    APP_CLEAN_SetManualCommand(CLEAN_MANUAL_STOP);
}
// The cycle not configured (interval 0): idle, started by hand only.
void Unconfigured() {
    NoInterval();
}
// Interval 0.1 h (360 s) with the longest recovery (480 s): the interval ends in the recovery.
void ShortInterval() {
    APP_CLEAN_GetConfig()->interval_hours = 0.1f;
    APP_CLEAN_GetConfig()->recovery_s = 480;
}

struct PairCase {
    const char* name;
    void (*settings)();        // before the first pass; none: 1 h, 60 s, recovery 20 s, relay 2
    std::vector<At> reach;     // the way to the state, one pass a second from second 0
    CleanPhase from;           // the state before the pass at `second`
    std::uint32_t second;      // the pass that takes the event
    void (*event)();           // just before that pass; none: a timer's code
    CleanPhase to;             // after that pass
    std::uint8_t relays;       // relays carrying the clean condition (bit n: relay n)
    bool clean_hold;           // both cleaned channels held by the clean cycle, else neither
    std::uint8_t timers;       // CleanTimers running
    std::uint8_t manual_flag;  // the clean menu's flag
};

constexpr std::uint8_t kR2 = 1U << kRelay;
constexpr std::uint8_t kR3 = 1U << kOtherRelay;

// The cleaning runs seconds 0-59, the recovery 60-79, the wait from 80 to the next interval at
// 3600. Events 6 and 7 come from a calibration (channel 1) or from digital input 1 (channel 2).
const PairCase kPairs[] = {
    // state 0, idle
    {"Idle_Configured",
     Unconfigured,
     {},
     CLEAN_IDLE,
     10,
     IntervalOfAnHour,
     CLEAN_CLEANING,
     kR2,
     true,
     kInterval | kCleanTime,
     0},
    {"Idle_Held",
     Unconfigured,
     {},
     CLEAN_IDLE,
     10,
     CalibrationHold,
     CLEAN_DUE_HELD,
     0,
     false,
     kNoTimer,
     0},
    {"Idle_ManualStart",
     Unconfigured,
     {},
     CLEAN_IDLE,
     10,
     ManualStart,
     CLEAN_MANUAL,
     kR2,
     true,
     kNoTimer,
     1},
    // state 1, cleaning
    {"Cleaning_CleanTimeOver",
     nullptr,
     {},
     CLEAN_CLEANING,
     60,
     nullptr,
     CLEAN_RECOVERY,
     0,
     true,
     kInterval | kRecovery,
     0},
    {"Cleaning_NoRelay",
     nullptr,
     {},
     CLEAN_CLEANING,
     30,
     NoRelay,
     CLEAN_IDLE,
     0,
     false,
     kNoTimer,
     0},
    {"Cleaning_RelayChanged",
     nullptr,
     {},
     CLEAN_CLEANING,
     30,
     OtherRelay,
     CLEAN_CLEANING,
     kR3,
     true,
     kInterval | kCleanTime,
     0},
    {"Cleaning_Held",
     nullptr,
     {},
     CLEAN_CLEANING,
     30,
     InputHolds,
     CLEAN_CLEANING_HELD,
     kR2,
     true,
     kInterval | kCleanTime,
     0},
    // state 2, recovery
    {"Recovery_RecoveryOver",
     nullptr,
     {},
     CLEAN_RECOVERY,
     80,
     nullptr,
     CLEAN_WAITING,
     0,
     false,
     kInterval,
     0},
    {"Recovery_IntervalOver",
     ShortInterval,
     {},
     CLEAN_RECOVERY,
     360,
     nullptr,
     CLEAN_CLEANING,
     kR2,
     true,
     kInterval | kCleanTime,
     0},
    {"Recovery_NoInterval",
     nullptr,
     {},
     CLEAN_RECOVERY,
     70,
     NoInterval,
     CLEAN_IDLE,
     0,
     false,
     kNoTimer,
     0},
    {"Recovery_Held",
     nullptr,
     {},
     CLEAN_RECOVERY,
     70,
     CalibrationHold,
     CLEAN_RECOVERY_HELD,
     0,
     true,
     kInterval | kRecovery,
     0},
    // state 3, waiting
    {"Waiting_IntervalOver",
     nullptr,
     {},
     CLEAN_WAITING,
     3600,
     nullptr,
     CLEAN_CLEANING,
     kR2,
     true,
     kInterval | kCleanTime,
     0},
    {"Waiting_NoRelay",
     nullptr,
     {},
     CLEAN_WAITING,
     100,
     NoRelay,
     CLEAN_IDLE,
     0,
     false,
     kNoTimer,
     0},
    {"Waiting_Held",
     nullptr,
     {},
     CLEAN_WAITING,
     100,
     InputHolds,
     CLEAN_WAITING_HELD,
     0,
     false,
     kInterval,
     0},
    {"Waiting_ManualStart",
     nullptr,
     {},
     CLEAN_WAITING,
     100,
     ManualStart,
     CLEAN_MANUAL,
     kR2,
     true,
     kInterval,
     1},
    // state 4, cleaning while held
    {"CleaningHeld_CleanTimeOver",
     nullptr,
     {{10, CalibrationHold}},
     CLEAN_CLEANING_HELD,
     60,
     nullptr,
     CLEAN_RECOVERY_HELD,
     0,
     true,
     kInterval | kRecovery,
     0},
    {"CleaningHeld_NoCleanTime",
     nullptr,
     {{10, CalibrationHold}},
     CLEAN_CLEANING_HELD,
     30,
     NoCleanTime,
     CLEAN_DUE_HELD,
     0,
     false,
     kNoTimer,
     0},
    {"CleaningHeld_RelayChanged",
     nullptr,
     {{10, InputHolds}},
     CLEAN_CLEANING_HELD,
     30,
     OtherRelay,
     CLEAN_CLEANING_HELD,
     kR3,
     true,
     kInterval | kCleanTime,
     0},
    {"CleaningHeld_Released",
     nullptr,
     {{10, InputHolds}},
     CLEAN_CLEANING_HELD,
     30,
     InputReleases,
     CLEAN_CLEANING,
     kR2,
     true,
     kInterval | kCleanTime,
     0},
    // state 5, recovery while held
    {"RecoveryHeld_RecoveryOver",
     nullptr,
     {{65, CalibrationHold}},
     CLEAN_RECOVERY_HELD,
     80,
     nullptr,
     CLEAN_WAITING_HELD,
     0,
     false,
     kInterval,
     0},
    {"RecoveryHeld_NoRelay",
     nullptr,
     {{65, CalibrationHold}},
     CLEAN_RECOVERY_HELD,
     70,
     NoRelay,
     CLEAN_DUE_HELD,
     0,
     false,
     kNoTimer,
     0},
    {"RecoveryHeld_ReleasedInTheInterval",
     nullptr,
     {{65, InputHolds}},
     CLEAN_RECOVERY_HELD,
     70,
     InputReleases,
     CLEAN_RECOVERY,
     0,
     true,
     kInterval | kRecovery,
     0},
    // The interval ended while held (its code does nothing there): the release cleans at once.
    {"RecoveryHeld_ReleasedAfterTheInterval",
     ShortInterval,
     {{65, CalibrationHold}},
     CLEAN_RECOVERY_HELD,
     400,
     CalibrationEnds,
     CLEAN_CLEANING,
     kR2,
     true,
     kInterval | kCleanTime | kRecovery,
     0},
    // state 6, waiting while held
    {"WaitingHeld_IntervalOver",
     nullptr,
     {{90, CalibrationHold}},
     CLEAN_WAITING_HELD,
     3600,
     nullptr,
     CLEAN_DUE_HELD,
     0,
     false,
     kNoTimer,
     0},
    {"WaitingHeld_NoInterval",
     nullptr,
     {{90, InputHolds}},
     CLEAN_WAITING_HELD,
     100,
     NoInterval,
     CLEAN_DUE_HELD,
     0,
     false,
     kNoTimer,
     0},
    {"WaitingHeld_Released",
     nullptr,
     {{90, InputHolds}},
     CLEAN_WAITING_HELD,
     100,
     InputReleases,
     CLEAN_WAITING,
     0,
     false,
     kInterval,
     0},
    // state 7, due while held
    {"DueHeld_ReleasedConfigured",
     nullptr,
     {{0, CalibrationHold}},
     CLEAN_DUE_HELD,
     10,
     CalibrationEnds,
     CLEAN_CLEANING,
     kR2,
     true,
     kInterval | kCleanTime,
     0},
    {"DueHeld_ReleasedUnconfigured",
     nullptr,
     {{0, InputHolds}, {5, NoRelay}},
     CLEAN_DUE_HELD,
     10,
     InputReleases,
     CLEAN_IDLE,
     0,
     false,
     kNoTimer,
     0},
    // state 8, manual cleaning
    {"Manual_NoRelay",
     Unconfigured,
     {{10, ManualStart}},
     CLEAN_MANUAL,
     30,
     NoRelay,
     CLEAN_IDLE,
     0,
     false,
     kNoTimer,
     0},
    {"Manual_NoRelayWhileHeld",
     Unconfigured,
     {{10, ManualStart}, {20, CalibrationHold}},
     CLEAN_MANUAL,
     30,
     NoRelay,
     CLEAN_DUE_HELD,
     0,
     false,
     kNoTimer,
     0},
    {"Manual_RelayChanged",
     Unconfigured,
     {{10, ManualStart}},
     CLEAN_MANUAL,
     30,
     OtherRelay,
     CLEAN_MANUAL,
     kR3,
     true,
     kNoTimer,
     1},
    {"Manual_Stop",
     Unconfigured,
     {{10, ManualStart}},
     CLEAN_MANUAL,
     30,
     ManualStop,
     CLEAN_MANUAL_RECOVERY,
     0,
     true,
     kRecovery,
     1},
    // state 9, manual recovery (20 s after the stop)
    {"ManualRecovery_OverIdle",
     Unconfigured,
     {{10, ManualStart}, {30, ManualStop}},
     CLEAN_MANUAL_RECOVERY,
     50,
     nullptr,
     CLEAN_IDLE,
     0,
     false,
     kNoTimer,
     1},
    {"ManualRecovery_OverInTheInterval",
     nullptr,
     {{100, ManualStart}, {120, ManualStop}},
     CLEAN_MANUAL_RECOVERY,
     140,
     nullptr,
     CLEAN_WAITING,
     0,
     false,
     kInterval,
     1},
    {"ManualRecovery_OverHeldInTheInterval",
     nullptr,
     {{100, ManualStart}, {120, ManualStop}, {130, InputHolds}},
     CLEAN_MANUAL_RECOVERY,
     140,
     nullptr,
     CLEAN_WAITING_HELD,
     0,
     false,
     kInterval,
     1},
    {"ManualRecovery_OverHeld",
     Unconfigured,
     {{10, ManualStart}, {30, ManualStop}, {40, CalibrationHold}},
     CLEAN_MANUAL_RECOVERY,
     50,
     nullptr,
     CLEAN_DUE_HELD,
     0,
     false,
     kNoTimer,
     1},
    {"ManualRecovery_NoRelay",
     Unconfigured,
     {{10, ManualStart}, {30, ManualStop}},
     CLEAN_MANUAL_RECOVERY,
     40,
     NoRelay,
     CLEAN_IDLE,
     0,
     false,
     kNoTimer,
     0},
};

// Each pair: the state reached the way a user gets there, the event, and after its pass the
// relays carrying the clean condition, the clean hold of the cleaned channels, the timers
// running and the manual flag as the action gives them.
TEST_F(AppClean, EachReachableStateAndEventLeavesRelayHoldAndTimersAsItsActionSays) {
    for (const PairCase& c : kPairs) {
        SCOPED_TRACE(c.name);
        SetUp();
        ASSERT_EQ(APP_DIGIN_Register(kHoldInput, 1, DIGIN_ACTION_HOLD), 1);
        if (c.settings != nullptr) {
            c.settings();
        }
        RunFor(c.second, c.reach);
        ASSERT_EQ(APP_CLEAN_GetPhase(), c.from) << "the state before the event";
        if (c.event != nullptr) {
            c.event();
        }
        RunFor(1);
        EXPECT_EQ(APP_CLEAN_GetPhase(), c.to);
        EXPECT_EQ(CleanRelays(), c.relays) << "relays with the clean condition";
        EXPECT_EQ(APP_HOLD_GetCategoryMask(HOLD_CLEAN), c.clean_hold ? kBothChannels : 0)
            << "channels the clean cycle holds";
        EXPECT_EQ(RunningTimers(), c.timers) << "1 interval, 2 clean time, 4 recovery";
        EXPECT_EQ(APP_CLEAN_GetManualFlag(), c.manual_flag);
        TearDown();
    }
}

TEST_F(AppClean, NothingHappensBeforeTheStartUpScreenHasFinished) {
    APP_CHANNEL_SetStartupDone(0);
    const Recording run = RunFor(10);
    EXPECT_TRUE(run.relay[kRelay].empty());
    EXPECT_TRUE(run.held.empty());
}

// The tick runs on another thread while the passes go on (threads meet at the code queue): the
// interval's code still starts the next cleaning. Interval 0.025 h = 90 s, clean time 10 s.
TEST_F(AppClean, IntervalCodeQueuedByTheTickThreadStartsTheNextCleaning) {
    APP_CLEAN_GetConfig()->interval_hours = 0.025f;
    APP_CLEAN_GetConfig()->clean_time_s = 10;
    RunFor(40);
    ASSERT_EQ(APP_CLEAN_GetPhase(), CLEAN_WAITING);
    std::atomic<bool> done{false};
    std::thread ticker([&] {
        relay_test::PassSeconds(55);  // to second 95
        done.store(true);
    });
    while (!done.load()) {
        APP_CLEAN_Process();
    }
    ticker.join();
    APP_CLEAN_Process();
    EXPECT_EQ(APP_CLEAN_GetPhase(), CLEAN_CLEANING);
    EXPECT_TRUE(CleanBit(kRelay));
}

}  // namespace
