// The relay driver on a virtual tick: condition bits to relay words through the on-delay, the
// inverted flag and the hold modes; relay numbers outside 1-4 change nothing; and the relay words
// the main loop shows after a first start.
#include "app_relay.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "app_main_test_support.h"
#include "app_timer.h"
#include "relay_test_support.h"
#include "vt_timer.h"

namespace {

// Every driver case acts on relay 2 alone, so relays 1, 3 and 4 can be checked to stay at word 0
// after each case.
constexpr std::uint8_t kRelay = 2;

using relay_test::PassSeconds;
using relay_test::ResetRelayRecords;

class AppRelay : public ::testing::Test {
  protected:
    // The virtual timer is reset before APP_TIMER_Initialize, and every relay is configured with
    // its own number, not inverted and in hold mode 1, before any case changes relay 2.
    void SetUp() override {
        VT_TIMER_ResetForTest_i();
        APP_TIMER_Initialize();
        APP_RELAY_SetDriverOps_i(nullptr);
        ResetRelayRecords();
        for (std::uint8_t relay = 1; relay <= APP_RELAY_COUNT; ++relay) {
            *APP_RELAY_GetConfig(relay) = {.relay = relay, .inverted = 0, .hold_mode = 1};
        }
    }
    void TearDown() override {
        ResetRelayRecords();
        VT_TIMER_ResetForTest_i();
    }
};

enum class Act {
    kNone,
    kSet,        // set condition arg
    kClear,      // clear condition arg
    kSetState,   // the directly driving owner or the relay test sets arg
    kWord,       // the pulse outputs write relay word arg
    kHoldEnter,  // phase arg
    kHoldLeave,  // phase arg
    kSeconds,    // arg seconds pass
};

// One action, then one relay update; then the relay word and get-state.
struct Step {
    Act act;
    std::uint32_t arg;
    std::uint32_t word;
    std::uint8_t state;
};

// inverted, hold_mode and delay_s are written into relay 2's configuration before the case's steps
// run; delay_s is the on-delay in seconds.
struct DriverCase {
    const char* name;
    std::uint8_t inverted;
    std::uint8_t hold_mode;
    std::uint32_t delay_s;
    std::vector<Step> steps;
};

// Worked by hand from the driver's rules.
const DriverCase kDriverCases[] = {
    {"inverted relay: on without conditions",
     1,
     1,
     0,
     {{Act::kNone, 0, 1, 1},
      {Act::kSet, RELAY_COND_ALARM, 0, 0},
      {Act::kClear, RELAY_COND_ALARM, 1, 1}}},
    {"alarm with a 10 s delay switches on after it",
     0,
     1,
     10,
     {{Act::kSet, RELAY_COND_ALARM, 0, 0},
      {Act::kSeconds, 9, 0, 0},
      {Act::kSeconds, 1, 1, 1},
      {Act::kSeconds, 20, 1, 1},
      {Act::kClear, RELAY_COND_ALARM, 0, 0}}},
    {"alarm cleared at 5 s never switches; the next one waits the whole delay again",
     0,
     1,
     10,
     {{Act::kSet, RELAY_COND_ALARM, 0, 0},
      {Act::kSeconds, 5, 0, 0},
      {Act::kClear, RELAY_COND_ALARM, 0, 0},
      {Act::kSeconds, 10, 0, 0},
      {Act::kSet, RELAY_COND_ALARM, 0, 0},
      {Act::kSeconds, 9, 0, 0},
      {Act::kSeconds, 1, 1, 1}}},
    {"an alarm set again while on keeps the relay on",
     0,
     1,
     10,
     {{Act::kSet, RELAY_COND_ALARM, 0, 0},
      {Act::kSeconds, 10, 1, 1},
      {Act::kSet, RELAY_COND_ALARM, 1, 1}}},
    {"the hold relay bit waits the delay too",
     0,
     1,
     3,
     {{Act::kSet, RELAY_COND_HOLD, 0, 0}, {Act::kSeconds, 3, 1, 1}}},
    {"the set points' bit never starts the relay's own delay",
     0,
     1,
     10,
     {{Act::kSet, RELAY_COND_SETPOINT, 1, 1}}},
    {"a directly driven relay keeps the word its owner set",
     1,
     1,
     0,
     {{Act::kSet, RELAY_COND_AOUT << 1, 0, 0},
      {Act::kSetState, 1, 1, 1},
      {Act::kWord, 0, 0, 0},
      {Act::kSetState, 1, 1, 1},
      {Act::kClear, RELAY_COND_AOUT << 1, 1, 1}}},
    {"a directly driven relay stays its owner's during another owner's delay",
     0,
     1,
     10,
     {{Act::kSet, RELAY_COND_PID, 0, 0},
      {Act::kSetState, 1, 1, 1},
      {Act::kSet, RELAY_COND_ALARM, 1, 1},
      {Act::kSeconds, 10, 1, 1}}},
    {"hold mode 2 shows 1 whatever the conditions; leaving lets the update decide",
     0,
     2,
     0,
     {{Act::kHoldEnter, 1, 1, 1},
      {Act::kSet, RELAY_COND_ALARM, 1, 1},
      {Act::kClear, RELAY_COND_ALARM, 1, 1},
      {Act::kHoldLeave, 1, 0, 0}}},
    {"hold mode 0 switches an inverted relay's word off",
     1,
     0,
     0,
     {{Act::kNone, 0, 1, 1}, {Act::kHoldEnter, 1, 0, 0}, {Act::kHoldLeave, 1, 1, 1}}},
    {"hold mode 1 keeps the last state",
     0,
     1,
     0,
     {{Act::kSet, RELAY_COND_CLEAN, 1, 1},
      {Act::kHoldEnter, 1, 1, 1},
      {Act::kClear, RELAY_COND_CLEAN, 1, 1},
      {Act::kHoldLeave, 1, 0, 0}}},
    {"the relay test saves the state and restores it on leaving",
     0,
     1,
     0,
     {{Act::kSet, RELAY_COND_ALARM, 1, 1},
      {Act::kHoldEnter, 0, 1, 1},
      {Act::kSetState, 0, 0, 0},
      {Act::kHoldLeave, 0, 1, 1}}},
    {"a leave without an enter does not hold the relay for ever",
     0,
     1,
     0,
     {{Act::kHoldLeave, 1, 0, 0}, {Act::kSet, RELAY_COND_ALARM, 1, 1}}},
};

// Maps each action to one driver operation on kRelay; kWord bypasses the ops and writes the word
// directly, and kSeconds advances time through PassSeconds. hold_enter and hold_leave take the
// phase first and the relay second.
void Perform(const Step& step, const RelayDriverOps* ops, RelayRecord* records) {
    switch (step.act) {
        case Act::kNone:
            break;
        case Act::kSet:
            ops->set_condition(kRelay, step.arg, records);
            break;
        case Act::kClear:
            ops->clear_condition(kRelay, step.arg, records);
            break;
        case Act::kSetState:
            ops->set_state(kRelay, static_cast<std::uint8_t>(step.arg), records);
            break;
        case Act::kWord:
            APP_RELAY_SetWord(kRelay, step.arg);
            break;
        case Act::kHoldEnter:
            ops->hold_enter(static_cast<std::uint8_t>(step.arg), kRelay, records);
            break;
        case Act::kHoldLeave:
            ops->hold_leave(static_cast<std::uint8_t>(step.arg), kRelay, records);
            break;
        case Act::kSeconds:
            PassSeconds(step.arg);
            break;
    }
}

// A worked case: with a 10 s delay, setting the alarm leaves word 0, after 9 s it is still 0, and
// one more second gives word 1 and state 1.
TEST_F(AppRelay, ConditionsDelayInversionAndHoldGiveTheRelayWord) {
    const RelayDriverOps* ops = APP_RELAY_GetDriverOps();
    RelayRecord* records = APP_RELAY_GetRecords();
    for (const DriverCase& c : kDriverCases) {
        SCOPED_TRACE(c.name);
        ResetRelayRecords();
        // Stops the timer slots that this test treats as the relays' delay timers, so a delay
        // started by the previous case cannot expire during this one.
        for (std::uint8_t slot = 20; slot <= 23; ++slot) {
            APP_TIMER_Stop(slot);
        }
        *APP_RELAY_GetConfig(kRelay) = {.relay = kRelay,
                                        .inverted = c.inverted,
                                        .hold_mode = c.hold_mode,
                                        .delay_s = c.delay_s};
        for (std::size_t i = 0; i < c.steps.size(); ++i) {
            SCOPED_TRACE(i);
            Perform(c.steps[i], ops, records);
            // Every step, kNone included, is followed by exactly one update, and the expected word
            // and state are read only after it.
            ops->update(records);
            EXPECT_EQ(APP_RELAY_GetWord(kRelay), c.steps[i].word);
            EXPECT_EQ(ops->get_state(kRelay, records), c.steps[i].state);
        }
        for (std::uint8_t other : {1, 3, 4}) {
            EXPECT_EQ(APP_RELAY_GetWord(other), 0u) << "relay " << int(other);
        }
    }
}

// A screen that saved new hold modes makes them act on the relays held now, and only on those.
TEST_F(AppRelay, InitializeAppliesTheHoldModeOfHeldRelaysOnly) {
    // hold_count above 0 marks a relay as held; hold_mode is the newly saved mode, with the words
    // before and after initialize.
    struct Row {
        std::uint8_t hold_count;
        std::uint8_t hold_mode;
        std::uint32_t word_before;
        std::uint32_t word_after;
    };
    // Relay 1 is held in mode 0 and goes from 1 to 0; relay 2 is held in mode 2 and goes from 0 to
    // 1; relay 3 is in mode 2 but not held, so it stays at 0; relay 4 is held in mode 1 and keeps
    // its 1.
    const Row rows[APP_RELAY_COUNT] = {{1, 0, 1, 0}, {2, 2, 0, 1}, {0, 2, 0, 0}, {1, 1, 1, 1}};
    RelayRecord* records = APP_RELAY_GetRecords();
    for (std::uint8_t r = 0; r < APP_RELAY_COUNT; ++r) {
        records[r].hold_count = rows[r].hold_count;
        APP_RELAY_GetConfig(r + 1)->hold_mode = rows[r].hold_mode;
        APP_RELAY_SetWord(r + 1, rows[r].word_before);
    }
    APP_RELAY_GetDriverOps()->initialize(records);
    for (std::uint8_t r = 0; r < APP_RELAY_COUNT; ++r) {
        EXPECT_EQ(APP_RELAY_GetWord(r + 1), rows[r].word_after) << "relay " << r + 1;
    }
}

// A stored relay setting has no range check (the controller's relays among them): the driver
// must never reach past its four records.
TEST_F(AppRelay, RelayNumbersOutsideOneToFourChangeNothing) {
    const RelayDriverOps* ops = APP_RELAY_GetDriverOps();
    RelayRecord* records = APP_RELAY_GetRecords();
    for (std::uint8_t relay = 1; relay <= APP_RELAY_COUNT; ++relay) {
        // A 5 s delay on every relay means a condition set on a valid relay would start a delay
        // timer, so the slot check below would catch any call that reached a real relay.
        APP_RELAY_GetConfig(relay)->delay_s = 5;
    }
    RelayRecord before[APP_RELAY_COUNT];
    // A byte copy of all four records lets memcmp detect a write to any field, not only the ones
    // the test names.
    std::memcpy(before, records, sizeof before);
    // 0 is just below the range, 5 just above it, and 255 is the largest byte value.
    for (std::uint8_t relay : {0, 5, 255}) {
        SCOPED_TRACE(int(relay));
        ops->set_condition(relay, RELAY_COND_ALARM, records);
        ops->clear_condition(relay, RELAY_COND_ALARM, records);
        ops->set_state(relay, 1, records);
        ops->hold_enter(1, relay, records);
        ops->hold_leave(0, relay, records);
        // get_state answers 0 for a relay number it does not accept.
        EXPECT_EQ(ops->get_state(relay, records), 0);
        EXPECT_EQ(std::memcmp(before, records, sizeof before), 0);
        for (std::uint8_t slot = 20; slot <= 23; ++slot) {
            EXPECT_EQ(APP_TIMER_IsUsed(slot), 0) << "slot " << int(slot);
        }
        for (std::uint8_t r = 1; r <= APP_RELAY_COUNT; ++r) {
            EXPECT_EQ(APP_RELAY_GetWord(r), 0u);
        }
    }
}

// Builds on the start-up fixture and clears the relay records before the base TearDown runs, so
// the records set by the main loop do not reach later tests.
class AppRelayStartUp : public app_main_test::StartUpFolder {
  protected:
    void TearDown() override {
        ResetRelayRecords();
        StartUpFolder::TearDown();
    }
};

// Of the factory relays only relay 1 is inverted: with nothing to switch it is the one on.
TEST_F(AppRelayStartUp, AFirstStartShowsOnlyTheInvertedRelayOnAfterOnePass) {
    // Records are cleared before start-up so state left by earlier tests cannot decide the words,
    // and one Cycle gives the relay update its pass.
    ResetRelayRecords();
    APP_MAIN_InitApplication();
    APP_MAIN_Cycle();
    // Relay 1 shows 1 with no condition set, as the inverted relay did in the driver cases; the
    // three relays that are not inverted stay at 0.
    const std::uint32_t expected[APP_RELAY_COUNT] = {1, 0, 0, 0};
    for (std::uint8_t relay = 1; relay <= APP_RELAY_COUNT; ++relay) {
        EXPECT_EQ(APP_RELAY_GetWord(relay), expected[relay - 1]) << "relay " << int(relay);
    }
}

}  // namespace
