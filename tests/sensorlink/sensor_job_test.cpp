// Sensor jobs 0-19, the marker and step-done builders and the completions, called as the link
// master calls them. Topology: board type 1 (key 0 analog position of channel 0, endpoint key 0);
// key 3 has no sensor position.
#include "sensor_job.h"

#include <gtest/gtest.h>

#include <vector>

#include "app_channel.h"
#include "app_data.h"
#include "app_queue.h"
#include "app_topology.h"
#include "sensor_msg.h"

namespace {

// Key 0 resolves to kChannel through the topology set in SetUp, so every event the completions
// post carries kChannel as argument1.
constexpr std::uint8_t kAnalogKey = 0;
// This key resolves to no channel, so builders and completions called with it must leave every
// flag, mask and queue as they found them.
constexpr std::uint8_t kNoPositionKey = 3;
constexpr std::uint8_t kChannel = 0;

// Takes events until APP_QUEUE_Take returns 0. The ring is left empty, so each later check sees
// only what was posted after this call. The events come back in the order they were taken.
std::vector<AppEvent> Drain(EventRing* ring) {
    std::vector<AppEvent> events;
    AppEvent event{};
    while (APP_QUEUE_Take(ring, &event) != 0) {
        events.push_back(event);
    }
    return events;
}

class SensorJobTest : public ::testing::Test {
  protected:
    void SetUp() override {
        // The ASSERT stops the test if the topology is not accepted, so no case runs against keys
        // that resolve to nothing.
        ASSERT_EQ(APP_CHANNEL_SetupTopology(&BoardTopologyTable[BOARD_TYPE_SENSOR], 0), 1);
        APP_DATA_Initialize();
        SENSOR_JOB_Initialize();
        // The queues and the shared PendingChannelMask are cleared so that every count and bit a
        // test checks starts from zero.
        APP_QUEUE_Reset(&CalCommandQueue);
        APP_QUEUE_Reset(&ChannelEventRing[kChannel]);
        APP_QUEUE_Initialize();
        PendingChannelMask = 0;
    }
    // Writes one byte at index 0, not per channel. The meter completions choose their status from
    // this value, as the cases in MeterCalibrationCompletionsPostTheirCommandWithStatus show.
    static void SetCalState(std::uint8_t state) {
        APP_DATA_Set(0x2010009, 0, &state, sizeof state);
    }
    // Writes the channel's float that SENSOR_JOB_AnalogDetectDone reads to choose its probe
    // result.
    static void SetResistance(float ohms) { APP_DATA_Set(0x1000001, kChannel, &ohms, sizeof ohms); }
};

// The builder's return value, the count it wrote, its hold-off and a copy of the items it filled.
struct Built {
    std::uint8_t result;
    std::uint8_t count;
    std::uint16_t hold_off;
    std::vector<LinkJobItem> items;
};

// Calls the builder straight from the table, without the link master.
Built Build(std::uint16_t job, std::uint8_t key, std::uint8_t kind) {
    LinkJobItem items[APP_LINK_BUILD_MAX] = {};
    // Starts at 0xEE, so a builder that never writes the count is visible. std::min clamps the
    // copy to APP_LINK_BUILD_MAX, so the vector never reads past the local array.
    std::uint8_t count = 0xEE;
    std::uint16_t hold_off = 0;
    const std::uint8_t result =
        SensorJobBuilderTable.builders[job](key, kind, &count, items, &hold_off);
    return {result, count, hold_off,
            std::vector<LinkJobItem>(items, items + std::min(count, APP_LINK_BUILD_MAX))};
}

// Every slot from 0 to SENSOR_JOB_COUNT-1 must hold a builder. The three marker slots must hold
// one shared function, and so must the two step-done slots.
TEST_F(SensorJobTest, TableHoldsABuilderForEveryJobAndSharesTheMarkerAndStepDone) {
    for (std::uint16_t job = 0; job < SENSOR_JOB_COUNT; ++job) {
        SCOPED_TRACE(job);
        EXPECT_NE(SensorJobBuilderTable.builders[job], nullptr);
    }
    EXPECT_EQ(SensorJobBuilderTable.builders[SENSOR_JOB_MARKER_0],
              SensorJobBuilderTable.builders[SENSOR_JOB_MARKER_1]);
    EXPECT_EQ(SensorJobBuilderTable.builders[SENSOR_JOB_MARKER_2],
              SensorJobBuilderTable.builders[SENSOR_JOB_MARKER_1]);
    EXPECT_EQ(SensorJobBuilderTable.builders[SENSOR_JOB_CMD_STEP_DONE],
              SensorJobBuilderTable.builders[SENSOR_JOB_MEM_STEP_DONE]);
}

TEST_F(SensorJobTest, BoardAndAnalogJobsBuildTheirMessagesInOrder) {
    struct Item {
        std::uint16_t id;
        std::uint32_t argument;
        LinkCompletion completion;
    };
    struct Case {
        std::uint16_t job;
        std::uint8_t kind;
        std::vector<Item> items;
    };
    // MODE_0 and MODE_1 both send id 407 and differ only in the argument, 0 or 1. A completion
    // sits only on the item whose answer is handled, for example the last of METER_START's three
    // 101 readings.
    const Case cases[] = {
        {SENSOR_JOB_BOARD_CMD_404, 3, {{404, 0, nullptr}}},
        {SENSOR_JOB_BOARD_CMD_405, 3, {{405, 0, nullptr}}},
        {SENSOR_JOB_BOARD_IDENTIFY, 3, {{406, 0, nullptr}}},
        {SENSOR_JOB_BOARD_MODE_0, 3, {{407, 0, nullptr}}},
        {SENSOR_JOB_BOARD_MODE_1, 3, {{407, 1, nullptr}}},
        {SENSOR_JOB_BOARD_CMD_408, 3, {{408, 0, nullptr}}},
        {SENSOR_JOB_BOARD_EE_READ, 3, {{409, 0, nullptr}}},
        {SENSOR_JOB_BOARD_EE_WRITE, 3, {{410, 0, nullptr}}},
        {SENSOR_JOB_BOARD_CMD_411, 3, {{411, 0, nullptr}}},
        {SENSOR_JOB_BOARD_CMD_412, 3, {{412, 0, nullptr}}},
        {SENSOR_JOB_ANALOG_SETUP, 1, {{100, 0, nullptr}}},
        {SENSOR_JOB_READ_ANALOG, 1, {{101, 0, SENSOR_JOB_AnalogReadDone}}},
        {SENSOR_JOB_METER_SAVE, 1, {{103, 0, SENSOR_JOB_MeterSaveDone}, {106, 0, nullptr}}},
        {SENSOR_JOB_METER_START,
         1,
         {{104, 0, nullptr},
          {101, 0, nullptr},
          {101, 0, nullptr},
          {101, 0, SENSOR_JOB_MeterStartDone}}},
        {SENSOR_JOB_METER_POINT, 1, {{105, 0, SENSOR_JOB_MeterPointDone}}},
        {SENSOR_JOB_METER_COMPUTE, 1, {{105, 0, SENSOR_JOB_MeterComputeDone}}},
        {SENSOR_JOB_METER_READ, 1, {{106, 0, nullptr}}},
        {SENSOR_JOB_METER_RESET, 1, {{107, 0, nullptr}, {106, 0, nullptr}}},
        {SENSOR_JOB_ANALOG_DETECT, 1, {{100, 0, SENSOR_JOB_AnalogDetectDone}}},
        {SENSOR_JOB_ANALOG_START, 1, {{100, 0, nullptr}, {101, 0, SENSOR_JOB_StepDoneOnSuccess}}},
    };
    // The count is fixed at 20 here, so adding or removing a case means changing this assertion
    // too.
    static_assert(std::size(cases) == 20);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.job);
        // Board jobs use kind 3 and analog jobs kind 1, but every case passes kAnalogKey.
        const Built built = Build(c.job, kAnalogKey, c.kind);
        EXPECT_EQ(built.result, 1);
        EXPECT_EQ(built.hold_off, 0);
        // The ASSERT ends the case before the loop would index items past what the builder
        // produced.
        ASSERT_EQ(built.count, c.items.size());
        for (std::size_t i = 0; i < c.items.size(); ++i) {
            SCOPED_TRACE(i);
            // Every item of every job here is built with no repeat and no retry budget.
            EXPECT_EQ(built.items[i].repeat, 0);
            EXPECT_EQ(built.items[i].retry_budget, 0);
            EXPECT_EQ(built.items[i].message_id, c.items[i].id);
            EXPECT_EQ(built.items[i].argument, c.items[i].argument);
            EXPECT_EQ(built.items[i].completion, c.items[i].completion);
        }
    }
}

TEST_F(SensorJobTest, ProbeOfAnAnalogInputSelectsTheNoSensorClass) {
    const std::uint8_t type = 8;
    // Type 8 is stored before the build so that the change below can only come from the builder.
    APP_DATA_Set(0x101000D, kChannel, &type, sizeof type);
    // This is the builder, not its completion, and building it alone rewrites the stored value
    // from 8 to 255.
    Build(SENSOR_JOB_ANALOG_DETECT, kAnalogKey, 1);
    std::uint8_t stored = 0;
    APP_DATA_Get(0x101000D, kChannel, &stored, sizeof stored);
    EXPECT_EQ(stored, 255);
}

TEST_F(SensorJobTest, MeterCalibrationCompletionsPostTheirCommandWithStatus) {
    struct Case {
        const char* what;
        LinkCompletion completion;
        std::uint8_t outcome;
        std::uint8_t state;
        std::uint32_t command;
        std::uint32_t status;
    };
    // Any nonzero outcome gives status 1 whatever the state. With outcome 0, a matching state
    // gives 3 and any other state gives 2. The matching state is 0 for save, 2 for point and 1 for
    // compute, while start gives 3 even with state 9.
    const Case cases[] = {
        {"save done", SENSOR_JOB_MeterSaveDone, 0, 0, CAL_CMD_SAVECAL, 3},
        {"save refused", SENSOR_JOB_MeterSaveDone, 0, 1, CAL_CMD_SAVECAL, 2},
        {"save, other state", SENSOR_JOB_MeterSaveDone, 0, 2, CAL_CMD_SAVECAL, 2},
        {"save answer rejected", SENSOR_JOB_MeterSaveDone, 3, 0, CAL_CMD_SAVECAL, 1},
        {"start", SENSOR_JOB_MeterStartDone, 0, 9, CAL_CMD_START, 3},
        {"start not ready", SENSOR_JOB_MeterStartDone, 2, 0, CAL_CMD_START, 1},
        {"point done", SENSOR_JOB_MeterPointDone, 0, 2, CAL_CMD_RECORDPOINT, 3},
        {"point, other state", SENSOR_JOB_MeterPointDone, 0, 0, CAL_CMD_RECORDPOINT, 2},
        {"point no answer", SENSOR_JOB_MeterPointDone, 1, 2, CAL_CMD_RECORDPOINT, 1},
        {"compute refused", SENSOR_JOB_MeterComputeDone, 0, 0, CAL_CMD_DOCAL, 2},
        {"compute done", SENSOR_JOB_MeterComputeDone, 0, 1, CAL_CMD_DOCAL, 3},
        {"compute, other state", SENSOR_JOB_MeterComputeDone, 0, 4, CAL_CMD_DOCAL, 2},
        {"compute rejected", SENSOR_JOB_MeterComputeDone, 3, 1, CAL_CMD_DOCAL, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        SetCalState(c.state);
        c.completion(kAnalogKey, c.outcome);
        const std::vector<AppEvent> posted = Drain(&CalCommandQueue);
        // Exactly one command is expected, so a completion that posts none or posts twice fails.
        // Drain also empties the queue for the next case.
        ASSERT_EQ(posted.size(), 1u);
        EXPECT_EQ(posted[0].code, c.command);
        EXPECT_EQ(posted[0].argument1, kChannel);
        EXPECT_EQ(posted[0].argument2, c.status);
        EXPECT_EQ(posted[0].argument3, CAL_CLASS_METER_ELECTRICAL);
    }
}

TEST_F(SensorJobTest, ProbeResultFollowsTheInputsResistance) {
    struct Case {
        float ohms;
        std::uint8_t outcome;
        std::vector<std::uint32_t> arguments;  // of the CHANNEL_EVENT_PROBE_RESULT posted
    };
    // With outcome 0, 400000 ohms gives 1 while 1000 and 350000 give 3, so the result changes
    // between 350000 and 400000 ohms. Outcome 1 posts nothing at all.
    const Case cases[] = {{400000, 0, {1}}, {1000, 0, {3}}, {350000, 0, {3}}, {1000, 1, {}}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.ohms);
        SetResistance(c.ohms);
        SENSOR_JOB_AnalogDetectDone(kAnalogKey, c.outcome);
        std::vector<std::uint32_t> arguments;
        // Every event on the ring is checked to be a probe result, so a stray event of another
        // code also fails the case.
        for (const AppEvent& event : Drain(&ChannelEventRing[kChannel])) {
            EXPECT_EQ(event.code, CHANNEL_EVENT_PROBE_RESULT);
            arguments.push_back(event.argument1);
        }
        EXPECT_EQ(arguments, c.arguments);
    }
}

TEST_F(SensorJobTest, StepDoneComesFromTheStartJobOnSuccessAndFromTheSharedBuilder) {
    // A rejected answer posts nothing; the accepted answer below posts one STEP_DONE.
    SENSOR_JOB_StepDoneOnSuccess(kAnalogKey, LINK_OUTCOME_REJECTED);
    EXPECT_TRUE(Drain(&ChannelEventRing[kChannel]).empty());
    SENSOR_JOB_StepDoneOnSuccess(kAnalogKey, LINK_OUTCOME_ACCEPTED);
    // The shared step-done builder produces no items and posts the second STEP_DONE itself, so two
    // events are expected in total.
    const Built built = Build(SENSOR_JOB_CMD_STEP_DONE, kAnalogKey, 0);
    EXPECT_EQ(built.count, 0);
    const std::vector<AppEvent> events = Drain(&ChannelEventRing[kChannel]);
    ASSERT_EQ(events.size(), 2u);
    EXPECT_EQ(events[0].code, CHANNEL_EVENT_STEP_DONE);
    EXPECT_EQ(events[1].code, CHANNEL_EVENT_STEP_DONE);
}

TEST_F(SensorJobTest, AnalogReadingMarksTheChannelsDataReady) {
    // No answer leaves the mask at 0 and the data-ready queue empty.
    SENSOR_JOB_AnalogReadDone(kAnalogKey, LINK_OUTCOME_NO_ANSWER);
    EXPECT_EQ(PendingChannelMask, 0);
    SENSOR_JOB_AnalogReadDone(kAnalogKey, LINK_OUTCOME_ACCEPTED);
    // An accepted reading sets bit 1<<kChannel and posts one PERIODIC_TRIGGER to that channel's
    // data-ready queue.
    EXPECT_EQ(PendingChannelMask, 1 << kChannel);
    const std::vector<AppEvent> ready = Drain(&SensorDataReadyQueues[kChannel]);
    ASSERT_EQ(ready.size(), 1u);
    EXPECT_EQ(ready[0].code, PERIODIC_TRIGGER);
}

TEST_F(SensorJobTest, MarkerClearsTheRefreshFlagOfItsChannel) {
    SensorRefreshPending[kChannel] = 1;
    for (const std::uint16_t job :
         {SENSOR_JOB_MARKER_0, SENSOR_JOB_MARKER_1, SENSOR_JOB_MARKER_2}) {
        SCOPED_TRACE(job);
        // The flag is set again for each job so that each marker is shown to clear it on its own.
        SensorRefreshPending[kChannel] = 1;
        const Built built = Build(job, kAnalogKey, 1);
        EXPECT_EQ(built.result, 1);
        // A marker returns 1 but builds no items, so it sends no message.
        EXPECT_EQ(built.count, 0);
        EXPECT_EQ(SensorRefreshPending[kChannel], 0);
    }
}

TEST_F(SensorJobTest, KeyWithoutChannelChangesNothing) {
    SensorRefreshPending[0] = 1;
    SensorRefreshPending[1] = 1;
    // Calibration state 2 and 1000 ohms are set so that, for a mapped key, the point completion
    // and the probe would post something. Any post here must therefore come from a missing key
    // check.
    SetCalState(2);
    SetResistance(1000);
    EXPECT_EQ(Build(SENSOR_JOB_MARKER_1, kNoPositionKey, 1).count, 0);
    EXPECT_EQ(Build(SENSOR_JOB_MEM_STEP_DONE, kNoPositionKey, 2).count, 0);
    // The probe builder still builds its one item for a key with no position.
    EXPECT_EQ(Build(SENSOR_JOB_ANALOG_DETECT, kNoPositionKey, 1).count, 1);
    for (const LinkCompletion completion :
         {SENSOR_JOB_AnalogReadDone, SENSOR_JOB_MeterSaveDone, SENSOR_JOB_MeterStartDone,
          SENSOR_JOB_MeterPointDone, SENSOR_JOB_MeterComputeDone, SENSOR_JOB_AnalogDetectDone,
          SENSOR_JOB_StepDoneOnSuccess}) {
        completion(kNoPositionKey, LINK_OUTCOME_ACCEPTED);
    }
    EXPECT_EQ(SensorRefreshPending[0], 1);
    EXPECT_EQ(SensorRefreshPending[1], 1);
    EXPECT_EQ(PendingChannelMask, 0);
    EXPECT_EQ(APP_QUEUE_Count(&CalCommandQueue), 0u);
    // Every channel up to APP_CHANNEL_CHANNEL_MAX is checked, so a completion that falls back to
    // some other channel would show.
    for (std::uint8_t channel = 0; channel < APP_CHANNEL_CHANNEL_MAX; ++channel) {
        EXPECT_EQ(APP_QUEUE_Count(&ChannelEventRing[channel]), 0u);
        EXPECT_EQ(APP_QUEUE_Count(&SensorDataReadyQueues[channel]), 0u);
    }
}

// The one outcome-to-status rule the memory-page and command-sensor completions share.
TEST(SensorJobCalStatus, EachOutcomeGivesItsStatusAndAnyOtherNoAnswer) {
    // Accepted maps to DONE and rejected to REJECTED. No-answer, not-ready and any unlisted value
    // such as 4 or 255 all map to NO_ANSWER.
    constexpr struct {
        std::uint8_t outcome;
        std::uint32_t status;
    } kCases[] = {
        {LINK_OUTCOME_ACCEPTED, CAL_STATUS_DONE},
        {LINK_OUTCOME_NO_ANSWER, CAL_STATUS_NO_ANSWER},
        {LINK_OUTCOME_NOT_READY, CAL_STATUS_NO_ANSWER},
        {LINK_OUTCOME_REJECTED, CAL_STATUS_REJECTED},
        {4, CAL_STATUS_NO_ANSWER},
        {255, CAL_STATUS_NO_ANSWER},
    };
    for (const auto& c : kCases) {
        // The cast makes the trace print a number rather than a character.
        SCOPED_TRACE(static_cast<int>(c.outcome));
        EXPECT_EQ(SENSOR_JOB_CalStatusOf(c.outcome), c.status);
    }
}

}  // namespace
