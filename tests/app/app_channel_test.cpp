// The channel dispatcher: a pass takes the events that were waiting when it began, so an action
// that re-posts an event (a deferred mode or type change) cannot keep the main loop in one pass.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app_channel.h"

namespace {

constexpr std::uint32_t kReset = 0x100004F;
constexpr std::uint32_t kModeChanged = 0x1000050;  // deferred: re-posted into its own ring
constexpr std::uint32_t kTypeChanged = 0x1000051;  // posts kReset into the other channel's ring

std::vector<std::string> g_handled;
bool g_ready[APP_CHANNEL_CHANNEL_MAX] = {true, true};

// Records each event as "channel:offset from kReset", so kReset shows as 0, kModeChanged as 1 and
// kTypeChanged as 2. A mode change is put back into its own ring, so it is waiting again once
// handled. A type change puts a reset into the ring of channel 1 - channel, which assumes exactly
// two channels.
void Handle(std::uint8_t channel, const AppEvent& event) {
    g_handled.push_back(std::to_string(channel) + ":" + std::to_string(event.code - kReset));
    if (event.code == kModeChanged) {
        APP_QUEUE_TryPut(&ChannelEventRing[channel], event);
    } else if (event.code == kTypeChanged) {
        APP_QUEUE_TryPut(&ChannelEventRing[1 - channel], AppEvent{.code = kReset});
    }
}

class AppChannel : public ::testing::Test {
  protected:
    // Rings are emptied and the ready flags restored for each test, so events or a not-ready
    // channel left by an earlier test cannot leak in.
    void SetUp() override {
        // Two sensor channels: the sensor board's topology with a second channel.
        BoardTopology two_channels = BoardTopologyTable[BOARD_TYPE_SENSOR];
        two_channels.counts.SensorChannelCount = 2;
        two_channels.counts.ChannelCount = 2;
        two_channels.counts.MeasurementCount = 8;
        ASSERT_EQ(APP_CHANNEL_SetupTopology(&two_channels, 0), 1);
        for (EventRing& ring : ChannelEventRing) {
            APP_QUEUE_Reset(&ring);
        }
        const ChannelEventHandler handler = {
            .ready = [](std::uint8_t channel) { return g_ready[channel]; }, .handle = Handle};
        APP_CHANNEL_SetEventHandler(&handler);
        APP_CHANNEL_SetStartupDone(1);
        g_handled.clear();
        g_ready[0] = g_ready[1] = true;
    }
    // Clearing the handler and the start-up flag leaves the dispatcher idle for later suites.
    void TearDown() override {
        APP_CHANNEL_SetEventHandler(nullptr);
        APP_CHANNEL_SetStartupDone(0);
    }

    // TryPut returns 1 on success, so a full ring fails the test here.
    static void Post(std::uint8_t channel, std::uint32_t code) {
        ASSERT_EQ(APP_QUEUE_TryPut(&ChannelEventRing[channel], AppEvent{.code = code}), 1);
    }
    // Clears the record first, so the result holds only what this one dispatch handled.
    static std::vector<std::string> Pass() {
        g_handled.clear();
        APP_CHANNEL_Dispatch();
        return g_handled;
    }
};

TEST_F(AppChannel, APassTakesOnlyTheEventsWaitingWhenItBegins) {
    Post(0, kModeChanged);
    Post(0, kReset);
    Post(1, kReset);
    // Channel 0's events come out in posting order, then channel 1's. The mode change re-posted
    // during the pass is not taken again in the same pass.
    EXPECT_EQ(Pass(), (std::vector<std::string>{"0:1", "0:0", "1:0"}));
    // The re-posted change waits for each next pass, and each pass ends.
    for (int pass = 0; pass < 3; ++pass) {
        // Each pass handles the re-posted change once and puts it back, so the ring count stays at
        // 1 and the pass still ends.
        EXPECT_EQ(Pass(), std::vector<std::string>{"0:1"});
        EXPECT_EQ(APP_QUEUE_Count(&ChannelEventRing[0]), 1);
    }
}

TEST_F(AppChannel, EventsPostedIntoALaterChannelDuringThePassWaitForTheNextPass) {
    Post(0, kTypeChanged);
    EXPECT_EQ(Pass(), std::vector<std::string>{"0:2"});
    // The reset posted into channel 1 during the first pass waits for the second pass. The third
    // pass is empty because a reset posts nothing.
    EXPECT_EQ(Pass(), std::vector<std::string>{"1:0"});
    EXPECT_TRUE(Pass().empty());
}

TEST_F(AppChannel, EventsWaitUntilStartupIsDoneAndWhileTheirChannelIsNotReady) {
    Post(0, kReset);
    Post(1, kReset);
    APP_CHANNEL_SetStartupDone(0);
    EXPECT_TRUE(Pass().empty());
    APP_CHANNEL_SetStartupDone(1);
    g_ready[0] = false;
    // Channel 0's event stays queued while it is not ready, and channel 1 is still served.
    EXPECT_EQ(Pass(), std::vector<std::string>{"1:0"});
    EXPECT_EQ(APP_QUEUE_Count(&ChannelEventRing[0]), 1);
    g_ready[0] = true;
    EXPECT_EQ(Pass(), std::vector<std::string>{"0:0"});
}

TEST_F(AppChannel, CodesOutsideTheStateMachineAreTakenAndDropped) {
    Post(0, kReset - 1);
    Post(0, APP_CHANNEL_EVENT_LAST + 1);
    Post(0, APP_CHANNEL_EVENT_LAST);
    // Codes below kReset or above APP_CHANNEL_EVENT_LAST are dropped without a call to the
    // handler. APP_CHANNEL_EVENT_LAST itself is handled, and it is 28 past kReset.
    EXPECT_EQ(Pass(), std::vector<std::string>{"0:28"});
    EXPECT_TRUE(APP_QUEUE_IsEmpty(&ChannelEventRing[0]));
}

// One row per case: the state, the connection and whether an event waits, with the IsReady result
// expected for channel 1.
struct ReadyCase {
    const char* name;
    std::uint8_t state;
    std::uint8_t connection;
    bool event_waiting;
    std::uint8_t ready;
};

constexpr ReadyCase kReadyCases[] = {
    {"running with an accepted sensor", CHANNEL_STATE_RUNNING, CHANNEL_CONNECTION_ACCEPTED, false,
     1},
    {"an event still waiting", CHANNEL_STATE_RUNNING, CHANNEL_CONNECTION_ACCEPTED, true, 0},
    {"running without start-up after a refusal", CHANNEL_STATE_RUNNING, CHANNEL_CONNECTION_REFUSED,
     false, 0},
    {"starting up", CHANNEL_STATE_STARTING, CHANNEL_CONNECTION_ACCEPTED, false, 0},
};

TEST_F(AppChannel, AChannelIsReadyOnlyWhileRunningAcceptedWithNothingWaiting) {
    for (const ReadyCase& c : kReadyCases) {
        SCOPED_TRACE(c.name);
        // The ring is emptied for each row, so an event posted for an earlier row does not carry
        // over.
        APP_QUEUE_Reset(&ChannelEventRing[1]);
        CHANNEL_STATE[1] = c.state;
        APP_CHANNEL_GetRuntime(1)->connection_state = c.connection;
        if (c.event_waiting) {
            Post(1, kReset);
        }
        EXPECT_EQ(APP_CHANNEL_IsReady(1), c.ready);
        EXPECT_EQ(APP_CHANNEL_IsReady(0), 0) << "the other channel";
    }
    // An index equal to APP_CHANNEL_CHANNEL_MAX is out of range, so IsReady gives 0 and GetRuntime
    // gives null.
    EXPECT_EQ(APP_CHANNEL_IsReady(APP_CHANNEL_CHANNEL_MAX), 0);
    EXPECT_EQ(APP_CHANNEL_GetRuntime(APP_CHANNEL_CHANNEL_MAX), nullptr);
    // Channel 1's state and runtime are put back so later tests start from a reset channel.
    CHANNEL_STATE[1] = CHANNEL_STATE_RESET;
    *APP_CHANNEL_GetRuntime(1) = ChannelRuntime{};
}

}  // namespace
