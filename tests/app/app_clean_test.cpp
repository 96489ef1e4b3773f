// The clean cycle on a virtual tick, one main-loop pass a second, two cleaned channels and the real
// relay driver and holds: when the clean relay carries its condition and how long the channels
// stay held, through the automatic cycle, holds of other categories, relay changes, manual
// cleanings and a configuration that stops the cycle; and a timer code queued from another thread.
#include "app_clean.h"

#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <thread>
#include <utility>
#include <vector>

#include "app_channel.h"
#include "app_hold.h"
#include "app_relay.h"
#include "app_timer.h"
#include "relay_test_support.h"
#include "vt_timer.h"

namespace {

constexpr std::uint8_t kRelay = 2;
constexpr std::uint8_t kOtherRelay = 3;
constexpr std::uint8_t kBothChannels = 0x3;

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
    }
    void TearDown() override {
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
