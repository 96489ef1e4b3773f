// Set points after a first start (one channel, six set points) on a ready channel whose values the
// tests write into the data dictionary: messages in the message list, relay requests with
// hysteresis and delay through the real relay driver, the conductivity limits, out-of-range
// messages, frozen and released channels and configuration changes.
#include "app_setpoint.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

#include "app_alarm.h"
#include "app_channel.h"
#include "app_data.h"
#include "app_filter.h"
#include "app_hold.h"
#include "app_main_test_support.h"
#include "app_settings.h"
#include "app_settings_channel.h"
#include "app_timer.h"
#include "relay_test_support.h"

namespace {

using relay_test::PassSeconds;

// The one channel every test uses; Configure turns it into a set-point source as kChannel * 4 +
// slot, so slot 0 of this channel is source 0.
constexpr std::uint8_t kChannel = 0;
constexpr std::uint32_t kUnitPh = 21;  // absolute hysteresis
// A unit whose hysteresis is taken in per cent of the limit: with 5.0f on a High limit of 7 the
// request holds down to 6.65.
constexpr std::uint32_t kUnitPercent = 1;
// A unit under which an Outside set point is released only once the value is inside both bounds'
// hysteresis. With bounds 2 and 8 and 10 per cent, 2.1 still holds a request raised at 8.5, and
// 5.0 releases it.
constexpr std::uint32_t kUnitBothBounds = 42;

// The message list record of set point n for its raise code.
std::uint16_t MessageRecord(std::uint8_t n, std::uint8_t raise_code) {
    // Each set point owns 15 consecutive message records. Raise code 156 takes the last one (k =
    // 14). Even codes from 4 take (code - 4) / 2: 4 gives 0, 8 gives 2 and 30 gives 13. So set
    // point 2 with code 8 is ALARM_RECORD_SETPOINT + 32.
    const std::uint16_t k = raise_code == 156 ? 14 : (raise_code - 4) / 2;
    return static_cast<std::uint16_t>(ALARM_RECORD_SETPOINT + 15 * n + k);
}

// Counts as raised only when the alarm module reports exactly 1 for the record.
bool Raised(std::uint8_t n, std::uint8_t raise_code) {
    return APP_ALARM_IsActive(MessageRecord(n, raise_code)) == 1;
}

// Relay numbers are 1-based, so relay r is record r - 1. Only the set-point condition bit is read;
// alarm or clean bits on the same relay do not count.
bool SetpointBit(std::uint8_t relay) {
    return (APP_RELAY_GetRecords()[relay - 1].conditions & RELAY_COND_SETPOINT) != 0;
}

// in_range_set keeps one bit per set point; bit n is set while set point n requests its relay.
bool Requested(std::uint8_t n) {
    return (APP_SETPOINT_GetState()->in_range_set >> n & 1u) != 0;
}

// Writes the unit into both stored entries of the slot, slot and 4 + slot, so it holds in either
// channel mode. The refresh copies it into the active records the set points read; without it the
// change would not be seen.
void SetUnit(std::uint8_t slot, std::uint32_t unit) {
    for (std::uint8_t mode = 0; mode < 2; ++mode) {
        APP_SETTINGS_GetMeasurementEntry(kChannel, mode * 4 + slot)->unit_code = unit;
    }
    APP_SETTINGS_RefreshActiveRecords(kChannel);
}

// Status and value go into the data dictionary separately, status first, so the next pass reads a
// matching pair.
void Write(std::uint8_t slot, float value, std::uint8_t status) {
    APP_DATA_Set(MEA_ITEM_STATUS | slot, kChannel, &status, sizeof status);
    APP_DATA_Set(MEA_ITEM_VALUE | slot, kChannel, &value, sizeof value);
}

// One set-point pass on the value of slot 0.
void Feed(float value, std::uint8_t status = MEA_STATUS_OK) {
    Write(0, value, status);
    APP_SETPOINT_Process();
}

// Default limits that every test shares. Only a, the high limit, and b, the low limit, are used by
// High and Low; Between and Outside use c and d.
struct Limits {
    float a = 7.0f;  // high
    float b = 3.0f;  // low
    float c = 8.0f;  // upper bound
    float d = 2.0f;  // lower bound
};

// Overwrites the whole configuration of set point n, so anything a test changed earlier is undone.
// The margin is always 0, and relay 0 leaves the set point with no relay, as in the "relay taken
// away" case.
void Configure(std::uint8_t n, std::uint8_t type, std::uint8_t relay, float hysteresis = 0.0f,
               std::uint8_t out_of_range = 0, Limits limits = {}, std::uint8_t slot = 0) {
    *APP_SETPOINT_GetConfig(n) = {.source = static_cast<std::uint8_t>(kChannel * 4 + slot),
                                  .type = type,
                                  .high_limit = limits.a,
                                  .low_limit = limits.b,
                                  .upper_bound = limits.c,
                                  .lower_bound = limits.d,
                                  .margin_percent = 0.0f,
                                  .out_of_range = out_of_range,
                                  .hysteresis = hysteresis};
    APP_RELAY_SetAssignment(RELAY_SLOT_SETPOINT + n, relay);
}

// A channel counts as ready only when it is running and its connection is accepted; the freezer
// cases show that either one missing freezes the set points.
void SetReady(bool ready) {
    CHANNEL_STATE[kChannel] = ready ? CHANNEL_STATE_RUNNING : CHANNEL_STATE_RESET;
    APP_CHANNEL_GetRuntime(kChannel)->connection_state =
        ready ? CHANNEL_CONNECTION_ACCEPTED : CHANNEL_CONNECTION_NONE;
}

class AppSetpoint : public app_main_test::StartUpFolder {
  protected:
    void SetUp() override {
        StartUpFolder::SetUp();
        // The relay records are reset before the application starts, so no bit from an earlier
        // test survives into the start.
        relay_test::ResetRelayRecords();
        APP_MAIN_InitApplication();
        // Every configured set point must exist, so the loop below reaches each of them.
        ASSERT_EQ(APP_CHANNEL_GetCounts().SetPointCount, APP_SETPOINT_MAX);
        // Each set point is switched off with no source and no relay, so only those a test
        // configures take part.
        for (std::uint8_t n = 0; n < APP_SETPOINT_MAX; ++n) {
            Configure(n, SETPOINT_TYPE_OFF, 0);
            APP_SETPOINT_GetConfig(n)->source = APP_SETPOINT_SOURCE_NONE;
        }
        // The designated initializer zeroes every unnamed field, delay_s included. Relays
        // therefore switch without delay unless a test sets it.
        for (std::uint8_t relay = 1; relay <= APP_RELAY_COUNT; ++relay) {
            *APP_RELAY_GetConfig(relay) = {.relay = relay, .inverted = 0, .hold_mode = 1};
        }
        // Slots 0 and 1 start in pH units, so their hysteresis is absolute unless a test changes
        // the unit.
        SetUnit(0, kUnitPh);
        SetUnit(1, kUnitPh);
        SetReady(true);
        // A pending channel event freezes the set points (see kFreezers), so the ring starts
        // empty.
        APP_QUEUE_Reset(&ChannelEventRing[kChannel]);
    }
    void TearDown() override {
        // The channel is no longer ready and the relay records are cleared, so the next fixture
        // starts from a known state.
        SetReady(false);
        relay_test::ResetRelayRecords();
        StartUpFolder::TearDown();
    }

    // Does what the main loop does after a pass. The driver's update is what starts the relay word
    // and lets delays expire; the set-point pass alone only sets the condition bits.
    static void Update() { APP_RELAY_GetDriverOps()->update(APP_RELAY_GetRecords()); }
};

// One pass of a hysteresis case: the value fed, whether the limit message is raised, and whether
// the relay is requested.
struct Sample {
    float value;
    bool message;
    bool request;
};

// A set-point type on a unit, with its hysteresis, the raise code of its message and the samples
// fed in order.
struct HysteresisCase {
    const char* name;
    std::uint8_t type;
    std::uint32_t unit;
    float hysteresis;
    std::uint8_t raise_code;
    std::vector<Sample> samples;
};

// Limits A 7, B 3, C 8, D 2 (Limits{} except where a case needs round numbers). The message
// follows the limit itself; the request holds until the value is beyond the hysteresis: pH
// absolutely (7.0f - 0.1f is 6.9f in single precision), other units in per cent of the limit,
// an Outside set point on the bound it crossed last (or on both for the units of kind 0).
const HysteresisCase kHysteresisCases[] = {
    {"High on pH, 0.1 absolute",
     SETPOINT_TYPE_HIGH,
     kUnitPh,
     0.1f,
     8,
     {{7.05f, true, true},
      {7.0f, false, true},
      {6.95f, false, true},
      {6.9f, false, false},
      {7.05f, true, true}}},
    {"High, 5 per cent of 7",
     SETPOINT_TYPE_HIGH,
     kUnitPercent,
     5.0f,
     8,
     {{7.5f, true, true}, {6.7f, false, true}, {6.6f, false, false}}},
    {"Low, 10 per cent of 3",
     SETPOINT_TYPE_LOW,
     kUnitPercent,
     10.0f,
     10,
     {{2.9f, true, true}, {3.2f, false, true}, {3.4f, false, false}}},
    {"Between 2 and 8, 10 per cent",
     SETPOINT_TYPE_BETWEEN,
     kUnitPercent,
     10.0f,
     14,
     {{5.0f, true, true}, {8.5f, false, true}, {9.0f, false, false}, {1.9f, false, false}}},
    {"Outside above 8: released only below 7.2",
     SETPOINT_TYPE_OUTSIDE,
     kUnitPercent,
     10.0f,
     12,
     {{8.5f, true, true}, {7.5f, false, true}, {7.1f, false, false}}},
    {"Outside below 2: released only above 2.2",
     SETPOINT_TYPE_OUTSIDE,
     kUnitPercent,
     10.0f,
     12,
     {{1.5f, true, true}, {2.1f, false, true}, {2.3f, false, false}}},
    {"Outside on a unit that tests both bounds",
     SETPOINT_TYPE_OUTSIDE,
     kUnitBothBounds,
     10.0f,
     12,
     {{8.5f, true, true}, {2.1f, false, true}, {5.0f, false, false}}},
};

// Per-cent cases traced: 5 per cent of 7 is 0.35, so 6.7 holds and 6.6 releases. 10 per cent of 3
// is 0.3, so 3.2 holds and 3.4 releases. Between is held up to 8 + 0.8 and released at 9.0.
// Outside above 8 is held down to 8 - 0.8 = 7.2. Outside below 2 is held up to 2.2.
TEST_F(AppSetpoint, MessagesFollowTheLimitAndRelayRequestsEndBeyondTheHysteresis) {
    for (const HysteresisCase& c : kHysteresisCases) {
        SCOPED_TRACE(c.name);
        // Only slot 0's unit changes per case; the next case sets its own, so no case depends on
        // the one before.
        SetUnit(0, c.unit);
        // Relay 1 has no delay here, so the condition bit must follow the request on the same
        // pass.
        Configure(0, c.type, 1, c.hysteresis);
        for (const Sample& s : c.samples) {
            SCOPED_TRACE(s.value);
            Feed(s.value);
            EXPECT_EQ(Raised(0, c.raise_code), s.message);
            EXPECT_EQ(Requested(0), s.request);
            EXPECT_EQ(SetpointBit(1), s.request) << "relay 1 without delay";
        }
        // Switching the type off must take back both the message and the request. The severity
        // over the 15 records from offset 0 covers every message of set point 0.
        Configure(0, SETPOINT_TYPE_OFF, 1);
        APP_SETPOINT_Process();
        EXPECT_EQ(APP_ALARM_GetRangeSeverity(MessageRecord(0, 4), 15), 0) << "left raised";
        EXPECT_FALSE(SetpointBit(1)) << "left requested";
    }
}

// A type fed one status and value on set point 2, and whether its message must be raised.
struct TypeCase {
    std::uint8_t type;
    std::uint8_t status;
    float value;
    bool active;
};

// A 7, B 3, C 8, D 2, no out-of-range messages; on set point 2, whose messages are records
// 359-373.
constexpr TypeCase kTypeCases[] = {
    {SETPOINT_TYPE_HIGH, 0, 7.5f, true},          {SETPOINT_TYPE_HIGH, 0, 6.0f, false},
    {SETPOINT_TYPE_HIGH, 1, 0.0f, true},          {SETPOINT_TYPE_HIGH, 2, 0.0f, false},
    {SETPOINT_TYPE_HIGH, 3, 9.0f, false},         {SETPOINT_TYPE_LOW, 0, 2.5f, true},
    {SETPOINT_TYPE_LOW, 0, 5.0f, false},          {SETPOINT_TYPE_LOW, 2, 0.0f, true},
    {SETPOINT_TYPE_LOW, 1, 0.0f, false},          {SETPOINT_TYPE_BETWEEN, 0, 5.0f, true},
    {SETPOINT_TYPE_BETWEEN, 0, 9.0f, false},      {SETPOINT_TYPE_BETWEEN, 0, 1.0f, false},
    {SETPOINT_TYPE_BETWEEN, 1, 0.0f, false},      {SETPOINT_TYPE_OUTSIDE, 0, 9.0f, true},
    {SETPOINT_TYPE_OUTSIDE, 0, 1.0f, true},       {SETPOINT_TYPE_OUTSIDE, 0, 5.0f, false},
    {SETPOINT_TYPE_OUTSIDE, 2, 0.0f, true},       {SETPOINT_TYPE_OUTSIDE, 3, 0.0f, false},
    {SETPOINT_TYPE_USP_643, 0, 100.0f, false},    {SETPOINT_TYPE_ITRS, 1, 0.0f, false},
    {SETPOINT_TYPE_RESET_UVIV, 0, 100.0f, false},
};

// Indexed by the type's value. High's entry is 8 and Low's 10, the codes the hysteresis cases use.
// Statuses: 1 is over range and counts as above (High active); 2 is under range and counts as
// below (Low and Outside active); 3 is invalid and raises neither.
TEST_F(AppSetpoint, EachTypeRaisesItsOwnMessageOnItsCondition) {
    constexpr std::uint8_t kRaiseCodes[] = {0, 8, 10, 14, 12, 22, 20, 16, 26, 18, 24, 28, 30};
    constexpr std::uint8_t n = 2;
    for (const TypeCase& c : kTypeCases) {
        SCOPED_TRACE(testing::Message() << "type " << int(c.type) << " status " << int(c.status)
                                        << " value " << c.value);
        // No relay is assigned, so only the messages are tested.
        Configure(n, c.type, 0);
        Feed(c.value, c.status);
        // The severity over all 15 records must be nonzero exactly when the type's own message is
        // raised, so no other record of the set point may be raised in its place.
        EXPECT_EQ(APP_ALARM_GetRangeSeverity(MessageRecord(n, 4), 15) != 0, c.active);
        EXPECT_EQ(Raised(n, kRaiseCodes[c.type]), c.active);
        // Switching off and running a pass must clear the message before the next case reuses set
        // point 2.
        Configure(n, SETPOINT_TYPE_OFF, 0);
        APP_SETPOINT_Process();
        EXPECT_EQ(Raised(n, kRaiseCodes[c.type]), false) << "not cleared with the type";
    }
}

// One run of the relay delay on relay 1, second by second.
struct DelayCase {
    const char* name;
    bool reset_type_on_relay;   // a type-12 set point shares relay 1
    std::uint32_t withdraw_at;  // second the value falls back, 0 never
    int on_at;                  // second the relay switches on, -1 never
};

constexpr DelayCase kDelayCases[] = {
    {"on after the 10 s delay", false, 0, 10},
    {"withdrawn at 5 s: never on", false, 5, -1},
    {"a type-12 set point removes the delay", true, 0, 0},
};

// The set points' relay delay, with the main loop's relay update after each pass.
TEST_F(AppSetpoint, TheRelaySwitchesOnAfterItsDelayUnlessTheRequestEndsFirst) {
    // Only relay 1 gets a delay; the fixture leaves every other relay at 0.
    APP_RELAY_GetConfig(1)->delay_s = 10;
    for (const DelayCase& c : kDelayCases) {
        SCOPED_TRACE(c.name);
        Configure(0, SETPOINT_TYPE_HIGH, 1, 0.1f);
        // Set point 1 shares relay 1 and source slot 0. As a reset type it removes the delay for
        // relay 1; as Off it leaves the delay in force.
        Configure(1, c.reset_type_on_relay ? SETPOINT_TYPE_RESET_UVIV : SETPOINT_TYPE_OFF, 1);
        // Fifteen passes, one per second. The clock advances before every pass but the first, so
        // second 0 is the request's own start.
        for (std::uint32_t second = 0; second < 15; ++second) {
            SCOPED_TRACE(second);
            if (second > 0) {
                PassSeconds(1);
            }
            // From withdraw_at onward the value drops to 6.0f, below the 6.9 release point of 7
            // less 0.1.
            const bool withdrawn = c.withdraw_at != 0 && second >= c.withdraw_at;
            Feed(withdrawn ? 6.0f : 7.05f);
            Update();
            // The expected state, traced: in the first case the relay is off for seconds 0 to 9
            // and on from 10. When withdrawn at 5 it never turns on, because the delay had not run
            // out.
            const bool on =
                c.on_at >= 0 && second >= static_cast<std::uint32_t>(c.on_at) && !withdrawn;
            EXPECT_EQ(SetpointBit(1), on);
            EXPECT_EQ(APP_RELAY_GetWord(1), on ? 1u : 0u);
        }
        // The request ends after the loop; the relay-delay timer slot must then be free, whichever
        // case ran.
        Feed(6.0f);
        Update();
        EXPECT_EQ(APP_TIMER_IsUsed(APP_TIMER_SLOT_RELAY_DELAY), 0) << "delay timer left in use";
    }
}

// A way another owner of relay 1 frees the delay slot the set point is using.
struct SharedSlotCase {
    const char* name;
    void (*interfere)();  // while the set point's delay runs or just after it expired
};

// Relay 1's delay slot is also the one of its alarm on-delay. When another owner frees it, no
// expiry will come; the request must not wait for one for ever.
const SharedSlotCase kSharedSlotCases[] = {
    {"the alarm owner clears its bit and frees the running slot",
     [] {
         // Setting and then clearing the alarm condition frees the shared slot while the set
         // point's 10 s delay is still running.
         const RelayDriverOps* ops = APP_RELAY_GetDriverOps();
         ops->set_condition(1, RELAY_COND_ALARM, APP_RELAY_GetRecords());
         ops->clear_condition(1, RELAY_COND_ALARM, APP_RELAY_GetRecords());
     }},
    {"the relay update frees the expired slot of a relay with the clean bit",
     [] {
         // The clean bit plus 10 s lets the delay expire. The driver's update then frees the
         // expired slot before the set point has seen the expiry.
         APP_RELAY_GetDriverOps()->set_condition(1, RELAY_COND_CLEAN, APP_RELAY_GetRecords());
         PassSeconds(10);
         APP_RELAY_GetDriverOps()->update(APP_RELAY_GetRecords());
     }},
};

TEST_F(AppSetpoint, ARequestWhoseDelaySlotWasFreedByAnotherOwnerStillSwitches) {
    APP_RELAY_GetConfig(1)->delay_s = 10;
    for (const SharedSlotCase& c : kSharedSlotCases) {
        SCOPED_TRACE(c.name);
        // Fresh relay records per case, so the previous case's bits and slots do not carry over.
        relay_test::ResetRelayRecords();
        Configure(0, SETPOINT_TYPE_HIGH, 1, 0.1f);
        Feed(7.05f);
        // With a 10 s delay, the first pass above the limit must leave the request waiting in its
        // delay phase.
        ASSERT_EQ(APP_SETPOINT_GetState()->requests[0].phase, SETPOINT_PHASE_DELAY);
        c.interfere();
        // This pass must notice that its slot was freed, and move straight to the condition phase
        // with the bit set, instead of waiting for an expiry that will not come.
        Feed(7.05f);
        EXPECT_TRUE(SetpointBit(1));
        EXPECT_EQ(APP_SETPOINT_GetState()->requests[0].phase, SETPOINT_PHASE_CONDITION);
        // 5.0 is below 7 - 0.1, so the bit is taken back.
        Feed(5.0f);
        EXPECT_FALSE(SetpointBit(1));
    }
}

TEST_F(AppSetpoint, TheRelayStaysOnUntilItsLastRequesterHasGone) {
    // Two set points on relay 3 read different slots, so each one's value can be moved on its own.
    Configure(0, SETPOINT_TYPE_HIGH, 3, 0.1f, 0, {}, 0);
    Configure(1, SETPOINT_TYPE_HIGH, 3, 0.1f, 0, {}, 1);
    // Slot 1 is written without a pass; Feed then writes slot 0 and runs the pass that reads both.
    Write(1, 7.5f, MEA_STATUS_OK);
    Feed(7.5f);
    EXPECT_TRUE(SetpointBit(3));
    // Only set point 0 drops; relay 3 stays on while set point 1 still requests it.
    Feed(5.0f);
    EXPECT_TRUE(SetpointBit(3)) << "set point 1 still requests";
    Write(1, 5.0f, MEA_STATUS_OK);
    Feed(5.0f);
    EXPECT_FALSE(SetpointBit(3));
    // Once both requesters are gone, the request record at index 2 must be idle, not left in a
    // delay or condition phase.
    EXPECT_EQ(APP_SETPOINT_GetState()->requests[2].state, SETPOINT_REQUEST_IDLE);
}

// Expected messages after one pass: over range (code 4), under range (6), invalid (156), the High
// message (8), and relay 2's bit.
struct RangeStep {
    std::uint8_t status;
    float value;
    std::uint8_t out_of_range_flag;
    bool over;
    bool under;
    bool invalid;
    bool high;
    bool relay;
};

// High at 7 with the out-of-range flag on relay 2: one range message at a time, the relay held
// while the value is out of range or invalid, all taken back when the flag goes off.
constexpr RangeStep kRangeSteps[] = {
    {1, 0.0f, 1, true, false, false, true, true},    {2, 0.0f, 1, false, true, false, false, true},
    {3, 0.0f, 1, false, false, true, false, true},   {3, 0.0f, 1, false, false, true, false, true},
    {0, 5.0f, 1, false, false, false, false, false}, {3, 0.0f, 1, false, false, true, false, true},
    {3, 0.0f, 0, false, false, false, false, false},
};

// Reconfigured each step so the flag can change. Over range raises code 4 and High. Under range
// swaps 4 for 6 and drops High, but relay 2 stays held. A repeated invalid status changes nothing.
// A valid 5.0 clears everything. With the flag off, even an invalid value raises nothing and
// releases the relay.
TEST_F(AppSetpoint, OutOfRangeMessagesReplaceEachOtherAndHoldTheRelay) {
    for (std::size_t i = 0; i < std::size(kRangeSteps); ++i) {
        const RangeStep& s = kRangeSteps[i];
        SCOPED_TRACE(i);
        Configure(0, SETPOINT_TYPE_HIGH, 2, 0.1f, s.out_of_range_flag);
        Feed(s.value, s.status);
        EXPECT_EQ(Raised(0, 4), s.over);
        EXPECT_EQ(Raised(0, 6), s.under);
        EXPECT_EQ(Raised(0, 156), s.invalid);
        EXPECT_EQ(Raised(0, 8), s.high);
        EXPECT_EQ(SetpointBit(2), s.relay);
    }
}

// A conductivity type with a margin in per cent and a temperature in degrees C.
struct PharmaLimitCase {
    std::uint8_t type;
    float margin;
    float temperature;
    float limit;  // S/cm, worked by hand from the tables
};

// A 10 per cent margin gives 4.7 x 0.9 = 4.23. 150 C takes the 100 C value. -5 C and NaN take the
// 0 C value. A type with no table, such as High, gives 0.
const PharmaLimitCase kPharmaLimitCases[] = {
    {SETPOINT_TYPE_EP_PW, 0.0f, 22.5f, 4.7e-6f},  // 4.3 + (5.1 - 4.3) x 0.5
    {SETPOINT_TYPE_EP_PW, 10.0f, 22.5f, 4.23e-6f},
    {SETPOINT_TYPE_EP_PW, 0.0f, 100.0f, 10.2e-6f},
    {SETPOINT_TYPE_EP_PW, 0.0f, 150.0f, 10.2e-6f},
    {SETPOINT_TYPE_EP_PW, 0.0f, -5.0f, 2.4e-6f},
    {SETPOINT_TYPE_EP_PW, 0.0f, std::numeric_limits<float>::quiet_NaN(), 2.4e-6f},
    {SETPOINT_TYPE_USP_645, 0.0f, 24.9f, 1.1e-6f},
    {SETPOINT_TYPE_EP_WFI, 0.0f, 25.0f, 1.3e-6f},
    {SETPOINT_TYPE_JP, 0.0f, 100.0f, 3.1e-6f},
    {SETPOINT_TYPE_JP, 0.0f, std::numeric_limits<float>::quiet_NaN(), 0.6e-6f},
    {SETPOINT_TYPE_HIGH, 0.0f, 25.0f, 0.0f},
};

// The tolerance of 1e-12 S/cm is far below the 1e-7 steps of the table values.
TEST(AppSetpointLimits, ConductivityLimitsByTemperatureAndMargin) {
    for (const PharmaLimitCase& c : kPharmaLimitCases) {
        SCOPED_TRACE(testing::Message() << "type " << int(c.type) << " at " << c.temperature);
        EXPECT_NEAR(APP_SETPOINT_PharmaLimit(c.type, c.margin, c.temperature), c.limit, 1e-12);
    }
}

// One pass of EP PW: the filtered average, the sensor's exceeded flag, status and temperature, and
// which message must follow.
struct PharmaCase {
    const char* name;
    float average;  // of the channel's conductivity ring, S/cm
    std::uint8_t exceeded;
    std::uint8_t sensor_status;
    float temperature;
    bool active;
    bool invalid;
};

// 4.8e-6 exceeds the 4.7e-6 limit at 22.5 C and 4.6e-6 does not. The sensor's own flag raises even
// at 1e-6. Statuses 3 and 7 give the invalid message only. With NaN the limit is 2.4e-6, so 2.5e-6
// is above.
const PharmaCase kPharmaCases[] = {
    {"above the limit at 22.5 C", 4.8e-6f, 0, 0, 22.5f, true, false},
    {"below it", 4.6e-6f, 0, 0, 22.5f, false, false},
    {"the sensor reports the limit exceeded", 1e-6f, 1, 0, 22.5f, true, false},
    {"an invalid sensor value", 9e-6f, 0, 3, 22.5f, false, true},
    {"an unknown sensor status counts as invalid", 9e-6f, 0, 7, 22.5f, false, true},
    {"no temperature: the limit at 0 C", 2.5e-6f, 0, 0, std::numeric_limits<float>::quiet_NaN(),
     true, false},
};

// EP PW on slot 0 with out-of-range messages; the value is the average of the channel's
// conductivity ring (filter slot 4 of set A), the status and temperature the sensor's.
TEST_F(AppSetpoint, ConductivityTypesCompareTheFilteredValueWithTheTemperatureLimit) {
    // Average mode 0 on slot 0 makes the set point read the newest entry of the ring.
    const std::uint8_t newest = 0;
    APP_DATA_Set(MEA_ITEM_AVG_MODE | 0, kChannel, &newest, sizeof newest);
    FilterRing* ring = APP_FILTER_GetRingA(kChannel, 4);
    for (const PharmaCase& c : kPharmaCases) {
        SCOPED_TRACE(c.name);
        // A reset ring holding one sample makes the average equal that sample's value.
        APP_FILTER_ResetRing(ring);
        const FilterSample sample = {
            .noise_floor = 1e-9f, .value = c.average, .flag = 1, .mode = 0};
        APP_FILTER_AddSample(ring, &sample);
        // Sensor byte 18 is the exceeded flag, byte 38 the status and float 10 the temperature, as
        // the fields of PharmaCase name them.
        APP_DATA_Set(APP_DATA_ItemId(DD_BLOCK_SENSOR, DD_TYPE_BYTE, 18), kChannel, &c.exceeded, 1);
        APP_DATA_Set(APP_DATA_ItemId(DD_BLOCK_SENSOR, DD_TYPE_BYTE, 38), kChannel, &c.sensor_status,
                     1);
        APP_DATA_Set(APP_DATA_ItemId(DD_BLOCK_SENSOR, DD_TYPE_FLOAT, 10), kChannel, &c.temperature,
                     sizeof c.temperature);
        // The out-of-range flag is on so that an invalid sensor status raises code 156; no relay
        // is involved.
        Configure(0, SETPOINT_TYPE_EP_PW, 0, 0.0f, 1);
        Feed(0.0f, MEA_STATUS_INVALID);  // the slot's own measurement is not read
        // Code 22 is the conductivity type's own message record.
        EXPECT_EQ(Raised(0, 22), c.active);
        EXPECT_EQ(Raised(0, 156), c.invalid);
        Configure(0, SETPOINT_TYPE_OFF, 0);
        APP_SETPOINT_Process();
    }
}

// A way to make the channel not ready or held, and the step that undoes it.
struct Freezer {
    const char* name;
    void (*apply)();
    void (*undo)();
};

const Freezer kFreezers[] = {
    {"channel held", [] { APP_HOLD_SetCategoryMask_i(HOLD_MANUAL, 0x1); },
     [] { APP_HOLD_SetCategoryMask_i(HOLD_MANUAL, 0); }},
    {"channel not running", [] { CHANNEL_STATE[kChannel] = CHANNEL_STATE_STARTING; },
     [] { CHANNEL_STATE[kChannel] = CHANNEL_STATE_RUNNING; }},
    {"sensor not connected",
     [] { APP_CHANNEL_GetRuntime(kChannel)->connection_state = CHANNEL_CONNECTION_NONE; },
     [] { APP_CHANNEL_GetRuntime(kChannel)->connection_state = CHANNEL_CONNECTION_ACCEPTED; }},
    {"an event waiting for the channel",
     [] {
         APP_QUEUE_TryPut(&ChannelEventRing[kChannel], AppEvent{.code = APP_CHANNEL_EVENT_FIRST});
     },
     [] { APP_QUEUE_Reset(&ChannelEventRing[kChannel]); }},
    {"measurement without unit", [] { SetUnit(0, 0); }, [] { SetUnit(0, kUnitPh); }},
};

// For each freezer: raise at 7.05, freeze, then feed 5.0, which would otherwise release. Message
// and bit must stay. After the undo, the same value releases both, so every case starts released.
TEST_F(AppSetpoint, AHeldOrNotReadyChannelFreezesMessagesAndRequests) {
    Configure(0, SETPOINT_TYPE_HIGH, 1, 0.1f);
    for (const Freezer& f : kFreezers) {
        SCOPED_TRACE(f.name);
        Feed(7.05f);
        ASSERT_TRUE(Raised(0, 8));
        f.apply();
        Feed(5.0f);
        EXPECT_TRUE(Raised(0, 8));
        EXPECT_TRUE(SetpointBit(1));
        f.undo();
        Feed(5.0f);
        EXPECT_FALSE(Raised(0, 8));
        EXPECT_FALSE(SetpointBit(1));
    }
}

struct ChangeCase {
    const char* name;
    void (*change)();
    bool high_raised;
    bool relay1;
    bool relay2;
};

// Moving the relay keeps the message and moves the bit to relay 2. Removing the relay keeps only
// the message. Low at 7.05 and a missing source both clear everything.
const ChangeCase kChangeCases[] = {
    {"moved to relay 2", [] { APP_RELAY_SetAssignment(RELAY_SLOT_SETPOINT, 2); }, true, false,
     true},
    {"relay taken away", [] { APP_RELAY_SetAssignment(RELAY_SLOT_SETPOINT, 0); }, true, false,
     false},
    {"type changed to Low", [] { APP_SETPOINT_GetConfig(0)->type = SETPOINT_TYPE_LOW; }, false,
     false, false},
    {"source removed", [] { APP_SETPOINT_GetConfig(0)->source = APP_SETPOINT_SOURCE_NONE; }, false,
     false, false},
};

TEST_F(AppSetpoint, ConfigurationChangesMoveOrTakeBackMessagesAndRequests) {
    for (const ChangeCase& c : kChangeCases) {
        SCOPED_TRACE(c.name);
        // Reassigns relay 1 and restores High and the source, undoing the previous case's change.
        Configure(0, SETPOINT_TYPE_HIGH, 1, 0.1f);
        // A pass below the limit first, so the following 7.05 raises afresh in every case.
        Feed(5.0f);
        Feed(7.05f);
        ASSERT_TRUE(SetpointBit(1));
        c.change();
        Feed(7.05f);
        EXPECT_EQ(Raised(0, 8), c.high_raised);
        EXPECT_EQ(SetpointBit(1), c.relay1);
        EXPECT_EQ(SetpointBit(2), c.relay2);
    }
}

TEST_F(AppSetpoint, ReleasingTheChannelClearsItsSetPoints) {
    // Out-of-range messages are on, so an over-range status raises both code 4 and the High
    // message.
    Configure(0, SETPOINT_TYPE_HIGH, 1, 0.1f, 1);
    Feed(0.0f, MEA_STATUS_OVER_RANGE);
    ASSERT_TRUE(Raised(0, 8) && Raised(0, 4) && SetpointBit(1));

    // Releasing channel 1 must not touch set points whose source is channel 0.
    APP_SETPOINT_Release(1);
    EXPECT_TRUE(Raised(0, 8)) << "released by another channel";
    EXPECT_TRUE(SetpointBit(1));

    // The settings service releases channel 0. The messages, the relay bit and the out-of-range
    // bits must all be taken back.
    APP_SETTINGS_GetServices().setpoint_release(kChannel);
    EXPECT_FALSE(Raised(0, 8));
    EXPECT_FALSE(Raised(0, 4));
    EXPECT_FALSE(SetpointBit(1));
    EXPECT_EQ(APP_SETPOINT_GetState()->out_of_range_set, 0);
}

// One main-loop cycle both runs the set-point pass and updates the relays; no Update call is
// needed.
TEST_F(AppSetpoint, TheMainLoopSwitchesTheRequestedRelay) {
    Configure(0, SETPOINT_TYPE_HIGH, 2, 0.1f);
    Write(0, 7.05f, MEA_STATUS_OK);
    APP_MAIN_Cycle();
    EXPECT_EQ(APP_RELAY_GetWord(2), 1u);
    Write(0, 6.0f, MEA_STATUS_OK);
    APP_MAIN_Cycle();
    EXPECT_EQ(APP_RELAY_GetWord(2), 0u);
}

}  // namespace
