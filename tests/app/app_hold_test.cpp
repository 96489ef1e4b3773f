// Output hold on two channels with a recording relay driver: result codes, outputs entering their
// hold with the first category and leaving it with the last, the clean hold that never takes the
// clean relay, and the re-apply after an output's source moved (also from the main loop).
#include "app_hold.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app_aout.h"
#include "app_clean.h"
#include "app_main_test_support.h"
#include "app_pid.h"
#include "app_queue.h"
#include "app_relay.h"
#include "app_setpoint.h"

namespace {

// Log of the recording driver's enter and leave calls as "what phase relay"; cleared before each
// step so it holds only that step's calls.
std::vector<std::string> g_calls;

void RecordCall(const char* what, std::uint8_t phase, std::uint8_t relay) {
    g_calls.push_back(std::string(what) + " " + std::to_string(phase) + " " +
                      std::to_string(relay));
}

// Only hold_enter and hold_leave record; the other operations do nothing, so the log shows hold
// transitions alone.
const RelayDriverOps kRecordingRelays = {
    .update = [](RelayRecord*) {},
    .hold_enter = [](std::uint8_t phase, std::uint8_t relay,
                     RelayRecord*) { RecordCall("enter", phase, relay); },
    .hold_leave = [](std::uint8_t phase, std::uint8_t relay,
                     RelayRecord*) { RecordCall("leave", phase, relay); },
    .set_condition = [](std::uint8_t, std::uint32_t, RelayRecord*) {},
    .clear_condition = [](std::uint8_t, std::uint32_t, RelayRecord*) {},
};

// Packs a zero-based channel and slot into an output source, four slots per channel: Source(1, 1)
// = 5 is channel 2's slot 1.
constexpr std::uint8_t Source(std::uint8_t channel, std::uint8_t slot) {
    return static_cast<std::uint8_t>(channel * 4 + slot);
}

// Outputs of channel 1 (bit 0x1): set point 1 on relay 1, analog output 1 with its alarm relay 3,
// the controller, and the clean relay 4 (the clean cycle cleans channel 1). Channel 2 (0x2): set
// point 2 on relay 2 and analog output 2 without a relay.
void ConfigureOutputs() {
    // Every relay assignment, set point and analog output is cleared first, so nothing left by
    // another test adds relays to channel 1 or 2.
    for (std::uint8_t slot = 0; slot < APP_RELAY_SOURCE_COUNT; ++slot) {
        APP_RELAY_SetAssignment(slot, 0);
    }
    for (std::uint8_t setpoint = 0; setpoint < APP_SETPOINT_MAX; ++setpoint) {
        APP_SETPOINT_GetConfig(setpoint)->source = APP_SETPOINT_SOURCE_NONE;
    }
    for (std::uint8_t output = 0; output < APP_AOUT_COUNT; ++output) {
        APP_AOUT_GetConfig(output)->source = APP_AOUT_SOURCE_NONE;
    }
    APP_SETPOINT_GetConfig(0)->source = Source(0, 0);
    APP_RELAY_SetAssignment(RELAY_SLOT_SETPOINT + 0, 1);
    APP_SETPOINT_GetConfig(1)->source = Source(1, 1);
    APP_RELAY_SetAssignment(RELAY_SLOT_SETPOINT + 1, 2);
    APP_AOUT_GetConfig(0)->source = Source(0, 1);
    APP_RELAY_SetAssignment(RELAY_SLOT_AOUT + 0, 3);
    APP_AOUT_GetConfig(1)->source = Source(1, 0);
    APP_PID_GetSettings()->source = Source(0, 2);
    APP_RELAY_SetAssignment(RELAY_SLOT_CLEAN, 4);
    APP_CLEAN_GetConfig()->channel_mask = 0x1;
}

class AppHold : public ::testing::Test {
  protected:
    void SetUp() override {
        // Two channels, so a mask with bit 0x4 is refused with code 2.
        APP_HOLD_Initialize(2);
        APP_RELAY_SetDriverOps_i(&kRecordingRelays);
        ConfigureOutputs();
        // The driver is installed before ConfigureOutputs and the log cleared last, so every test
        // starts with an empty log.
        g_calls.clear();
    }
    void TearDown() override {
        APP_RELAY_SetDriverOps_i(nullptr);
        // The controller source and the clean mask are kept outside the hold module, so they are
        // put back for later tests.
        APP_PID_GetSettings()->source = 0xFF;
        APP_CLEAN_GetConfig()->channel_mask = 0;
    }
};

enum class Call { kSet, kClear };

struct ResultStep {
    const char* name;
    Call call;
    std::uint8_t category;
    std::uint8_t mask;
    std::uint8_t result;
    std::uint8_t category_mask;  // of category afterwards (category 3 for the refused ones)
};

// Steps run in order on shared state, calibration holding channel 2 from the first step to the
// last. Code 1 leaves the mask at 0x2 without adding channel 1; code 2 (mask beyond two channels,
// category 9) and code 3 (clearing a channel not held) change nothing either.
constexpr ResultStep kResultSteps[] = {
    {"calibration holds channel 2", Call::kSet, HOLD_CALIBRATION, 0x2, 0, 0x2},
    {"channels 1 and 2 while 2 is held", Call::kSet, HOLD_CALIBRATION, 0x3, 1, 0x2},
    {"manual clear of a channel it does not hold", Call::kClear, HOLD_MANUAL, 0x1, 3, 0x0},
    {"a mask beyond two channels", Call::kSet, HOLD_MANUAL, 0x4, 2, 0x0},
    {"a clear beyond two channels", Call::kClear, HOLD_CALIBRATION, 0x4, 2, 0x2},
    {"category 9", Call::kSet, 9, 0x1, 2, 0x0},
    {"a clear of more channels than held", Call::kClear, HOLD_CALIBRATION, 0x3, 3, 0x2},
    {"the clear of what is held", Call::kClear, HOLD_CALIBRATION, 0x2, 0, 0x0},
};

TEST_F(AppHold, RefusedCallsReturnTheirCodeAndChangeNothing) {
    for (const ResultStep& step : kResultSteps) {
        SCOPED_TRACE(step.name);
        g_calls.clear();
        const std::uint8_t result = step.call == Call::kSet
                                        ? APP_HOLD_Set(step.category, step.mask)
                                        : APP_HOLD_Clear(step.category, step.mask);
        EXPECT_EQ(result, step.result);
        EXPECT_EQ(APP_HOLD_GetCategoryMask(step.category), step.category_mask);
        // >> binds tighter than &, so this reads the HOLD_CALIBRATION bit of the summary, which
        // must be set exactly while calibration holds some channel.
        EXPECT_EQ(APP_HOLD_GetSummary() >> HOLD_CALIBRATION & 1u,
                  APP_HOLD_GetCategoryMask(HOLD_CALIBRATION) != 0 ? 1u : 0u);
        if (step.result != 0) {
            EXPECT_TRUE(g_calls.empty());
        }
        // No step holds channel 1, so its analog output and the controller (source on channel 1)
        // stay unheld.
        EXPECT_EQ(APP_HOLD_GetAoutFlag(0), 0) << "channel 1's output was never held";
        EXPECT_EQ(APP_HOLD_GetPidFlag(), 0);
    }
}

struct HoldStep {
    const char* name;
    Call call;
    std::uint8_t category;
    std::uint8_t mask;
    std::vector<std::string> calls;
    std::uint8_t aout_flag;  // analog output 1 (channel 1); output 2 stays 0
    std::uint8_t pid_flag;
    std::uint8_t held;  // APP_HOLD_IsHeld(channel 1)
};

// Channel 1's relays are 1 (set point), 3 (analog output alarm) and 4 (clean); relay 2 belongs to
// channel 2 and never appears. A second category, or the release of one of two, leaves relays and
// flags as they are.
const HoldStep kTwoCategorySteps[] = {
    {"digital input takes channel 1's outputs",
     Call::kSet,
     HOLD_DIGITAL_INPUT,
     0x1,
     {"enter 1 1", "enter 1 3", "enter 1 4"},
     1,
     1,
     1},
    {"calibration of the same channel adds no enter",
     Call::kSet,
     HOLD_CALIBRATION,
     0x1,
     {},
     1,
     1,
     1},
    {"the digital input lets go, calibration still holds",
     Call::kClear,
     HOLD_DIGITAL_INPUT,
     0x1,
     {},
     1,
     1,
     1},
    {"the last category lets go",
     Call::kClear,
     HOLD_CALIBRATION,
     0x1,
     {"leave 1 1", "leave 1 3", "leave 1 4"},
     0,
     0,
     0},
};

// The clean hold keeps channel 1's outputs (relays 1 and 3, the analog output, the controller) but
// never relay 4, and alone it does not make IsHeld report channel 1.
const HoldStep kCleanSteps[] = {
    {"calibration takes the clean relay while the cycle is idle",
     Call::kSet,
     HOLD_CALIBRATION,
     0x1,
     {"enter 1 1", "enter 1 3", "enter 1 4"},
     1,
     1,
     1},
    {"the clean hold adds nothing", Call::kSet, HOLD_CLEAN, 0x1, {}, 1, 1, 1},
    {"calibration lets go: only the clean relay leaves",
     Call::kClear,
     HOLD_CALIBRATION,
     0x1,
     {"leave 1 4"},
     1,
     1,
     0},
    {"the clean hold lets go of its outputs, never of the clean relay",
     Call::kClear,
     HOLD_CLEAN,
     0x1,
     {"leave 1 1", "leave 1 3"},
     0,
     0,
     0},
    {"a clean hold alone never holds the clean relay",
     Call::kSet,
     HOLD_CLEAN,
     0x1,
     {"enter 1 1", "enter 1 3"},
     1,
     1,
     0},
};

// Every step must return 0; steps share state, so each step's expected calls depend on those
// before it, and channel 2 with its output must stay untouched throughout.
void RunSteps(const HoldStep* steps, std::size_t count) {
    for (std::size_t i = 0; i < count; ++i) {
        const HoldStep& step = steps[i];
        SCOPED_TRACE(step.name);
        g_calls.clear();
        const std::uint8_t result = step.call == Call::kSet
                                        ? APP_HOLD_Set(step.category, step.mask)
                                        : APP_HOLD_Clear(step.category, step.mask);
        EXPECT_EQ(result, 0);
        EXPECT_EQ(g_calls, step.calls);
        EXPECT_EQ(APP_HOLD_GetAoutFlag(0), step.aout_flag);
        EXPECT_EQ(APP_HOLD_GetAoutFlag(1), 0);
        EXPECT_EQ(APP_HOLD_GetPidFlag(), step.pid_flag);
        EXPECT_EQ(APP_HOLD_IsHeld(0x1), step.held);
        EXPECT_EQ(APP_HOLD_IsHeld(0x2), 0);
    }
}

TEST_F(AppHold, OutputsEnterWithTheFirstCategoryAndLeaveWithTheLast) {
    RunSteps(kTwoCategorySteps, std::size(kTwoCategorySteps));
}

TEST_F(AppHold, TheCleanHoldNeverTouchesTheCleanRelayAndDoesNotCountAsHeld) {
    RunSteps(kCleanSteps, std::size(kCleanSteps));
    // After the last step only the clean category holds anything.
    EXPECT_EQ(APP_HOLD_GetSummary(), 1u << HOLD_CLEAN);
}

TEST_F(AppHold, ReapplyReleasesAnOutputThatNoLongerFollowsAHeldChannel) {
    ASSERT_EQ(APP_HOLD_Set(HOLD_CALIBRATION, 0x1), 0);
    g_calls.clear();
    // Source(1, 1) is channel 2, which nothing holds, so re-applying releases output 1 and its
    // relay 3.
    APP_AOUT_GetConfig(0)->source = Source(1, 1);  // output 1 now follows channel 2
    APP_HOLD_ReapplyAll();
    EXPECT_EQ(g_calls, std::vector<std::string>{"leave 1 3"}) << "its alarm relay follows it";
    EXPECT_EQ(APP_HOLD_GetAoutFlag(0), 0);
    EXPECT_EQ(APP_HOLD_GetPidFlag(), 1) << "the controller still follows channel 1";

    g_calls.clear();
    // Source(0, 3) is on channel 1; output 2 has no relay, so the hold takes it without a driver
    // call.
    APP_AOUT_GetConfig(1)->source = Source(0, 3);  // output 2 moves onto the held channel
    APP_HOLD_ReapplyAll();
    EXPECT_TRUE(g_calls.empty());
    EXPECT_EQ(APP_HOLD_GetAoutFlag(1), 1);
    ASSERT_EQ(APP_HOLD_Clear(HOLD_CALIBRATION, 0x1), 0);
    EXPECT_EQ(APP_HOLD_GetAoutFlag(1), 0) << "the re-applied hold is released like any other";
    // Relay 3 already left with output 1, so the clear releases only relays 1 and 4.
    EXPECT_EQ(g_calls, (std::vector<std::string>{"leave 1 1", "leave 1 4"}));
}

class AppHoldMainLoop : public app_main_test::StartUpFolder {};

TEST_F(AppHoldMainLoop, TheReapplyEventReleasesAMovedOutputAtTheNextPass) {
    // The application is initialized first; the recording driver and the outputs are then
    // installed on top of it.
    APP_MAIN_InitApplication();
    APP_RELAY_SetDriverOps_i(&kRecordingRelays);
    ConfigureOutputs();
    ASSERT_EQ(APP_HOLD_Set(HOLD_CALIBRATION, 0x1), 0);
    ASSERT_EQ(APP_HOLD_GetAoutFlag(0), 1);
    APP_AOUT_GetConfig(0)->source = Source(1, 1);
    APP_MAIN_Cycle();
    EXPECT_EQ(APP_HOLD_GetAoutFlag(0), 1) << "nothing re-applies without the event";
    // Posting HOLD_UPDATE_REAPPLY_ALL to HoldUpdateQueue (TryPut returns 1 once queued) makes the
    // next pass re-apply and release output 1.
    ASSERT_EQ(APP_QUEUE_TryPut(&HoldUpdateQueue, AppEvent{.code = HOLD_UPDATE_REAPPLY_ALL}), 1);
    APP_MAIN_Cycle();
    EXPECT_EQ(APP_HOLD_GetAoutFlag(0), 0);
    // This fixture lacks AppHold's TearDown, so the shared controller source and clean mask are
    // restored here.
    APP_PID_GetSettings()->source = 0xFF;
    APP_CLEAN_GetConfig()->channel_mask = 0;
}

}  // namespace
