// The sensor types' start-up steps 0, 5 and 6 and the per-second polls, on the sensor board's
// topology (board 0: port 1 analog, key 0; port 2 memory-page sensor, key 1; port 3 command
// sensor, key 2; all on channel 0). The channel's state is set directly; the requested jobs are
// read from the link's request rings.
#include "sensor_seq.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "app_board.h"
#include "app_channel.h"
#include "app_channel_machine.h"
#include "app_channel_sensor.h"
#include "app_confdata.h"
#include "app_data.h"
#include "app_hold.h"
#include "app_link.h"
#include "app_queue.h"
#include "app_timer.h"
#include "app_topology.h"
#include "sensor_mem.h"
#include "vt_timer.h"

namespace {

// Every helper below addresses channel 0 on board 0. The port numbers pick which request ring
// Waiting reads, and kMemoryKey picks the position record that Start and Identify edit.
constexpr std::uint8_t kChannel = 0;
constexpr std::uint8_t kBoard = 0;
constexpr std::uint8_t kAnalogPort = 1;
constexpr std::uint8_t kMemoryPort = 2;
constexpr std::uint8_t kCommandPort = 3;
constexpr std::uint8_t kMemoryKey = 1;

using Jobs = std::vector<std::uint16_t>;

// Copies the jobs waiting in one port's request ring into a vector, in the order the link reports
// them. The buffer has APP_LINK_REQUEST_SLOTS entries so a full ring fits, and only the first
// count are kept, so an empty ring gives an empty vector.
Jobs Waiting(std::uint8_t port) {
    std::uint16_t jobs[APP_LINK_REQUEST_SLOTS] = {};
    const std::size_t count = APP_LINK_GetWaitingJobs_i(kBoard, port, jobs, std::size(jobs));
    return {jobs, jobs + count};
}

template <typename T>
T Item(std::uint8_t block, std::uint8_t type, std::uint16_t index) {
    // Value-initialised, so if APP_DATA_Get writes nothing the caller gets zero rather than
    // indeterminate bytes.
    T value{};
    APP_DATA_Get(APP_DATA_ItemId(block, type, index), kChannel, &value, sizeof value);
    return value;
}
template <typename T>
void SetItem(std::uint8_t block, std::uint8_t type, std::uint16_t index, T value) {
    // The item is written as sizeof(T) raw bytes, so T decides the width written. Callers spell
    // the type out, as in std::uint8_t{2}, because a bare literal would deduce int.
    APP_DATA_Set(APP_DATA_ItemId(block, type, index), kChannel, &value, sizeof value);
}

// Answer of the download query in the TDL test. The lambda registered there captures nothing and
// reads this global, so the test can flip the answer between seconds.
std::uint8_t g_download = 0;

class SensorSeq : public ::testing::Test {
  protected:
    // Each case begins with channel 0 in mode 1 and type 0. Cases that need another mode or type
    // call Start again, which rebuilds every module.
    void SetUp() override { Start(1, 0); }
    void TearDown() override {
        // The hooks some tests register are cleared here, because the next case's Start never
        // resets them.
        SENSOR_SEQ_SetDownloadQuery(nullptr);
        APP_CHANNEL_SetSequenceHandlers(nullptr);
        VT_TIMER_ResetForTest_i();
    }

    // A fresh system with channel 0 in mode (1 digital) connected with a sensor of type found at
    // the memory-page position (digital; the command position when the memory-page one is not a
    // candidate) or the analog one, in CHANNEL_STATE 5.
    static void Start(std::uint8_t mode, std::uint8_t type) {
        // Rebuilding every module on each call keeps data items, queues, timers, link rings and
        // sensor memory from carrying over between cases, including between iterations of the
        // loops that call Start.
        VT_TIMER_ResetForTest_i();
        APP_TIMER_Initialize();
        // These ASSERTs sit in a void helper, so a failure only returns from Start; the calling
        // test keeps running on a half-built system.
        ASSERT_EQ(APP_CHANNEL_SetBoardType(BOARD_TYPE_SENSOR, 0), 1);
        ASSERT_EQ(APP_CHANNEL_SetupBoard(), 1);
        APP_BOARD_ClearRecords();
        ASSERT_EQ(APP_CONFDATA_InitImage(), 1);
        APP_DATA_Initialize();
        APP_QUEUE_Initialize();
        APP_HOLD_Initialize(1);
        SENSOR_MEM_Initialize();
        ChannelConfig config{.label = "CH1",
                             .sensor_type_analog = type,
                             .sensor_type_digital = type,
                             .sensor_mode = mode,
                             .option = 0};
        ASSERT_EQ(APP_CHANNEL_SetConfig(kChannel, config), 1);
        APP_CHANNEL_InitMachine();
        APP_CHANNEL_Reset(kChannel);
        APP_CHANNEL_InitStartupState();
        // The hourly counters live for the program: start each case from 0.
        APP_CHANNEL_GetPhPollRecord(kChannel)->poll_counter = 0;
        APP_CHANNEL_GetSensorState(kChannel)->o2_poll_counter = 0;
        APP_CHANNEL_GetSensorState(kChannel)->o3_poll_counter = 0;
        APP_QUEUE_Reset(&ChannelEventRing[kChannel]);
        APP_LINK_Initialize();
        // State, connection and types are written by hand after the initialisers, skipping
        // identification. Tests that need the starting state overwrite CHANNEL_STATE after Start.
        CHANNEL_STATE[kChannel] = CHANNEL_STATE_RUNNING;
        ChannelRuntime& runtime = *APP_CHANNEL_GetRuntime(kChannel);
        runtime.connection_state = CHANNEL_CONNECTION_ACCEPTED;
        runtime.detected_type = type;
        runtime.configured_type = type;
        // The memory-page record carries the same type as the runtime, so the step code sees one
        // type whichever of them it reads.
        APP_CHANNEL_GetPositionRecord(kMemoryKey)->sensor_type = type;
    }
    // With the memory-page position no longer a candidate, the channel's sensor is the one at the
    // command position. This is why the O2 and TDL tests read kCommandPort.
    static void UseCommandSensor() { APP_CHANNEL_GetPositionRecord(kMemoryKey)->candidate = 0; }
    static ChannelSensorState& State() { return *APP_CHANNEL_GetSensorState(kChannel); }
    static PhPollRecord& PhPoll() { return *APP_CHANNEL_GetPhPollRecord(kChannel); }
    // Seconds of soft-timer ticks, each followed by the main loop's run of the channel timers
    // (ids 35-40: optical-O2, ozone and poll slots).
    static void Seconds(std::uint32_t seconds) {
        for (std::uint32_t second = 0; second < seconds; ++second) {
            // APP_TIMER_DIVIDER ticks make one second, and the channel timers' work is run by
            // RunExpired after them. After Seconds(n), the checks therefore see n seconds of
            // polls.
            for (std::uint32_t step = 0; step < APP_TIMER_DIVIDER; ++step) {
                APP_TIMER_Tick();
            }
            APP_TIMER_RunExpired(35, 40);
        }
    }
    static std::uint32_t NextEvent() {
        AppEvent event{};
        // Takes one event from the channel's ring. An empty ring yields 0, which the tests compare
        // with 0u to mean no event.
        return APP_QUEUE_Take(&ChannelEventRing[kChannel], &event) == 1 ? event.code : 0;
    }
};

TEST_F(SensorSeq, MemoryPagePhStartClearsTheCacheFlagsAndReadsTheSensor) {
    // Marking a range dirty makes the first listing non-empty, so a count of 0 afterwards shows
    // that step 0 cleared the flags.
    SENSOR_MEM_MarkDirty(kChannel, 0, 64);
    std::uint8_t count = 0;
    std::uint16_t pages[37] = {};
    ASSERT_EQ(SENSOR_MEM_ListDirtyPages(kChannel, &count, pages, std::size(pages)), 1u);
    ASSERT_GT(count, 0);
    // Any value other than 86400 (one day of seconds) shows that step 0 rewrites the counter.
    PhPoll().high_temp_seconds = 5;
    SENSOR_SEQ_Step0PhMemory(kChannel);
    ASSERT_EQ(SENSOR_MEM_ListDirtyPages(kChannel, &count, pages, std::size(pages)), 1u);
    EXPECT_EQ(count, 0);
    EXPECT_EQ(PhPoll().high_temp_seconds, 86400u);
    EXPECT_EQ(PhPoll().refresh[0], 1);
    EXPECT_EQ(PhPoll().refresh[1], 1);
    // Step 0 queues three jobs at the memory-page port, in exactly this order.
    EXPECT_EQ(Waiting(kMemoryPort), (Jobs{32, 33, 38}));
}

TEST_F(SensorSeq, AnalogStartsSetTheirValuesAndAskTheInput) {
    struct Case {
        void (*step)(std::uint8_t);
        std::uint8_t type;
        float item8;  // after the step
        std::vector<float> items21_28;
    };
    const Case cases[] = {
        {SENSOR_SEQ_Step0PhAnalog, 0, -675.0f, std::vector<float>(8, 0.0f)},
        {SENSOR_SEQ_Step0CondAnalog, 5, -675.0f, std::vector<float>(8, 0.0f)},
        {SENSOR_SEQ_Step0O3Analog,
         13,
         0.0f,
         {-0.44f, -0.028f, -1.5f, 1.5f, -0.28f, -0.036f, -1.0f, 1.0f}},
    };
    // Start runs per case in mode 0, so each analog step begins from fresh items. Every type must
    // queue jobs 19 then 16 at the analog port and store its type in byte item 13.
    for (const Case& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.type));
        Start(0, c.type);
        c.step(kChannel);
        EXPECT_EQ(Waiting(kAnalogPort), (Jobs{19, 16}));
        EXPECT_EQ(Item<std::uint8_t>(DD_BLOCK_SENSOR, DD_TYPE_BYTE, 13), c.type);
        EXPECT_FLOAT_EQ(Item<float>(DD_BLOCK_SENSOR, DD_TYPE_FLOAT, 8), c.item8);
        for (std::uint16_t i = 0; i < 8; ++i) {
            // The eight floats 21 to 28 stay 0 for types 0 and 5. Only type 13 writes values
            // there, and only it leaves float item 8 at 0 instead of -675.
            EXPECT_FLOAT_EQ(Item<float>(DD_BLOCK_SENSOR, DD_TYPE_FLOAT, 21 + i), c.items21_28[i])
                << "item " << 21 + i;
        }
    }
}

TEST_F(SensorSeq, OpticalO2StepFiveSendsTheConfiguredModeAfterSixteenSeconds) {
    Start(1, 12);
    UseCommandSensor();
    // Step 5 runs in the starting state. Configuration byte 33 is set to 2, and 16 seconds later
    // the sensor's U16 item 17 is expected to hold 7.
    CHANNEL_STATE[kChannel] = CHANNEL_STATE_STARTING;
    SetItem(DD_BLOCK_CONFIG, DD_TYPE_BYTE, 33, std::uint8_t{2});
    // Preset to 1 so the next check shows that step 5 clears it at once, before any second passes.
    State().opt_o2_mode_sent = 1;
    SENSOR_SEQ_Step5OptO2(kChannel);
    EXPECT_EQ(State().opt_o2_mode_sent, 0);
    // After 15 seconds there may be neither an event nor a command job; the 16th second brings job
    // 59 and one STEP_DONE event.
    Seconds(15);
    EXPECT_EQ(NextEvent(), 0u);
    EXPECT_TRUE(Waiting(kCommandPort).empty());
    Seconds(1);
    EXPECT_EQ(Item<std::uint16_t>(DD_BLOCK_SENSOR, DD_TYPE_U16, 17), 7);
    EXPECT_EQ(Waiting(kCommandPort), Jobs{59});
    EXPECT_EQ(NextEvent(), CHANNEL_EVENT_STEP_DONE);
    Seconds(20);  // one-shot
    EXPECT_EQ(NextEvent(), 0u);
}

TEST_F(SensorSeq, PhPollAsksTheHourlyJobOnceAnHourAndRetriesARefusal) {
    // Step 6 queues job 22 at once, before any timer second has run.
    SENSOR_SEQ_Step6PhMemory(kChannel);
    EXPECT_EQ(Waiting(kMemoryPort), Jobs{22});
    // Traced from 3598: seconds 1 and 2 count to 3599 and 3600 with job 22 each. Second 3 finds
    // 3600, asks job 24 and restarts at 0. Second 4 counts to 1 with job 22.
    PhPoll().poll_counter = 3598;
    std::vector<Jobs> seconds;
    for (int second = 0; second < 4; ++second) {
        // The link's rings are cleared before each second, so each entry lists only that second's
        // request.
        APP_LINK_Initialize();
        Seconds(1);
        seconds.push_back(Waiting(kMemoryPort));
    }
    EXPECT_EQ(seconds, (std::vector<Jobs>{{22}, {22}, {24}, {22}}));
    EXPECT_EQ(PhPoll().poll_counter, 1);

    // A waiting job refuses the hourly one (and its replacement): the counter stays.
    PhPoll().poll_counter = 3600;
    APP_LINK_Initialize();
    ASSERT_EQ(APP_LINK_QueueRequest(APP_LINK_MakeRequest(38, LINK_KIND_MEMORY_SENSOR, kMemoryKey)),
              1);
    Seconds(1);
    EXPECT_EQ(Waiting(kMemoryPort), Jobs{38});
    EXPECT_EQ(PhPoll().poll_counter, 3600);
    // With the ring cleared, the retry on the next second succeeds: job 24 is queued and the
    // counter restarts at 0.
    APP_LINK_Initialize();
    Seconds(1);
    EXPECT_EQ(Waiting(kMemoryPort), Jobs{24});
    EXPECT_EQ(PhPoll().poll_counter, 0);
}

TEST_F(SensorSeq, HighTemperatureRefreshesTheDiagnosticsOncePerDay) {
    // Step 0 sets the counter to 86400. The refresh flags it set are cleared, so each later 1 must
    // come from a poll.
    SENSOR_SEQ_Step0PhMemory(kChannel);
    PhPoll().refresh[0] = PhPoll().refresh[1] = 0;
    SetItem(DD_BLOCK_SENSOR, DD_TYPE_FLOAT, 9, 20.0f);  // below 24: nothing counts
    SENSOR_SEQ_PollPh(kChannel);
    EXPECT_EQ(PhPoll().high_temp_seconds, 86400u);
    EXPECT_EQ(PhPoll().refresh[0], 0);

    SetItem(DD_BLOCK_SENSOR, DD_TYPE_FLOAT, 9, 30.0f);
    SENSOR_SEQ_PollPh(kChannel);  // the first hot second restarts the day
    EXPECT_EQ(PhPoll().high_temp_seconds, 0u);
    EXPECT_EQ(PhPoll().refresh[0], 1);
    EXPECT_EQ(PhPoll().refresh[1], 1);
    PhPoll().refresh[0] = PhPoll().refresh[1] = 0;
    // After the restart at 0, another 86399 hot polls bring no refresh. The next poll, the
    // 86400th, refreshes again and restarts the counter at 0.
    for (int second = 0; second < 86399; ++second) {
        SENSOR_SEQ_PollPh(kChannel);
    }
    EXPECT_EQ(PhPoll().refresh[0], 0);
    SENSOR_SEQ_PollPh(kChannel);
    EXPECT_EQ(PhPoll().refresh[0], 1);
    EXPECT_EQ(PhPoll().high_temp_seconds, 0u);
}

TEST_F(SensorSeq, OxygenSensorAskingForDataJumpsToItsHourlyJob) {
    for (const std::uint8_t type : {2, 15}) {
        SCOPED_TRACE(static_cast<int>(type));
        Start(1, type);
        // U16 item 7 at 1 makes the poll jump the counter from 10 to 3580. Twenty polls then count
        // to 3600 with job 22 each, and the next poll asks job 24. Because item 7 is still 1, the
        // counter jumps to 3580 again.
        SetItem(DD_BLOCK_SENSOR, DD_TYPE_U16, 7, std::uint16_t{1});
        State().o2_poll_counter = 10;
        // PollO2 is called directly, so no timer is involved and each call counts as one second.
        SENSOR_SEQ_PollO2(kChannel);
        EXPECT_EQ(State().o2_poll_counter, 3580);
        for (int second = 0; second < 20; ++second) {
            APP_LINK_Initialize();
            SENSOR_SEQ_PollO2(kChannel);
            EXPECT_EQ(Waiting(kMemoryPort), Jobs{22});
        }
        EXPECT_EQ(State().o2_poll_counter, 3600);
        APP_LINK_Initialize();
        SENSOR_SEQ_PollO2(kChannel);
        EXPECT_EQ(Waiting(kMemoryPort), Jobs{24});
        EXPECT_EQ(State().o2_poll_counter, 3580);  // asked again: fast once more
    }
}

TEST_F(SensorSeq, TdlPollWaitsForADownloadAndPollsStopOutsideTheRunningState) {
    Start(1, 21);
    UseCommandSensor();
    // While the query answers 1, no command job is queued. The first second after it answers 0
    // brings job 44.
    SENSOR_SEQ_SetDownloadQuery([](std::uint8_t) { return g_download; });
    g_download = 1;
    SENSOR_SEQ_Step6Tdl(kChannel);
    APP_LINK_Initialize();
    Seconds(2);
    EXPECT_TRUE(Waiting(kCommandPort).empty());
    g_download = 0;
    Seconds(1);
    EXPECT_EQ(Waiting(kCommandPort), Jobs{44});

    CHANNEL_STATE[kChannel] = CHANNEL_STATE_STARTING;
    APP_LINK_Initialize();
    Seconds(1);
    EXPECT_EQ(APP_TIMER_IsUsed(APP_TIMER_SLOT_SENSOR_POLL + kChannel), 0);
    CHANNEL_STATE[kChannel] = CHANNEL_STATE_RUNNING;
    Seconds(2);
    EXPECT_TRUE(Waiting(kCommandPort).empty());
}

TEST_F(SensorSeq, OzoneStartupTimeoutEndsTheStartupFlagAfterFiveMinutes) {
    State().startup_flag = 2;
    // The timeout runs 300 seconds from the last arm. Rearming after 299 seconds starts the count
    // again, and only 300 seconds after the second arm is the flag set to 0 and the slot freed.
    SENSOR_SEQ_ArmStateTimeout(kChannel);
    Seconds(299);
    EXPECT_EQ(State().startup_flag, 2);
    SENSOR_SEQ_ArmStateTimeout(kChannel);  // restarts the 300 s
    Seconds(299);
    EXPECT_EQ(State().startup_flag, 2);
    Seconds(1);
    EXPECT_EQ(State().startup_flag, 0);
    EXPECT_EQ(APP_TIMER_IsUsed(APP_TIMER_SLOT_OZONE_STARTUP + kChannel), 0);
}

// The channel machine with the sensor link's handlers: identification answers and the step
// jobs' completions are injected as channel events.
class SensorSeqStartup : public SensorSeq {
  protected:
    void SetUp() override {
        Start(1, 0);
        // Handlers are registered before the identity is stored. The model and serial written as
        // params 394 and 393 equal the strings Identify puts into the position record, so the
        // sensor found matches the stored one.
        SENSOR_SEQ_RegisterHandlers();
        char model[17] = "PHX-4000-12A";
        char serial[16] = "0012345";
        ASSERT_EQ(APP_CONFDATA_SetParam(394, kChannel, model, sizeof model), 1);
        ASSERT_EQ(APP_CONFDATA_SetParam(393, kChannel, serial, sizeof serial), 1);
        APP_CHANNEL_SetStartupDone(1);
        APP_CHANNEL_ResetAll();
    }
    void TearDown() override {
        // The event handler and start-up flag are cleared before the base TearDown clears the
        // sequence hooks and the timer.
        APP_CHANNEL_SetEventHandler(nullptr);
        APP_CHANNEL_SetStartupDone(0);
        SensorSeq::TearDown();
    }
    // One dispatcher pass; the prompt screen's stand-in takes the prompts posted.
    void Pass() {
        // Each posted prompt other than the close is recorded as its offset from
        // APP_CHANNEL_PROMPT_FIRST. It is then marked shown and its posted mark cleared, as the
        // prompt screen does.
        APP_CHANNEL_Dispatch();
        AppEvent note{};
        while (APP_QUEUE_Take(&GuiNotifyQueue, &note) == 1) {
            if (note.code != APP_CHANNEL_PROMPT_CLOSE) {
                prompts_.push_back(note.code - APP_CHANNEL_PROMPT_FIRST);
                APP_CHANNEL_SetPromptShown(kChannel, 1);
                APP_CHANNEL_ClearPromptPosted(kChannel);
            }
        }
    }
    void Post(std::uint32_t code, std::uint32_t argument = 0) {
        // The ASSERT returns from Post if the ring refuses the event, skipping the pass; otherwise
        // one pass consumes it.
        ASSERT_EQ(APP_QUEUE_TryPut(&ChannelEventRing[kChannel],
                                   AppEvent{.code = code, .argument1 = argument}),
                  1);
        Pass();
    }
    // From the reset to the start-up steps: nothing at the analog position, the stored pH sensor
    // at the memory-page one.
    void Identify() {
        // Two identify answers are posted, 1 and then 3. Before the second, the memory-page record
        // is given type 0 and the model and serial stored in SetUp.
        Pass();
        Post(CHANNEL_EVENT_IDENTIFY_ANSWER, 1);
        SensorRecord& sensor = *APP_CHANNEL_GetPositionRecord(kMemoryKey);
        sensor.sensor_type = 0;
        std::strncpy(sensor.model, "PHX-4000-12A", sizeof sensor.model - 1);
        std::strncpy(sensor.serial, "0012345", sizeof sensor.serial - 1);
        // Clearing the rings here leaves only the jobs queued after identification for the first
        // Worked().
        APP_LINK_Initialize();
        Post(CHANNEL_EVENT_IDENTIFY_ANSWER, 3);
        // The machine may need several passes to reach STARTING; after five the ASSERT fails.
        for (int pass = 0; pass < 5 && CHANNEL_STATE[kChannel] != CHANNEL_STATE_STARTING; ++pass) {
            Pass();
        }
        ASSERT_EQ(CHANNEL_STATE[kChannel], CHANNEL_STATE_STARTING);
    }
    // The jobs waiting at the memory-page position since the last call (the link worked them).
    static Jobs Worked() {
        // Reading and then clearing the rings makes each call return only the jobs queued since
        // the previous call.
        Jobs jobs = Waiting(kMemoryPort);
        APP_LINK_Initialize();
        return jobs;
    }
    std::vector<std::uint32_t> prompts_;
};

TEST_F(SensorSeqStartup, AKnownPhSensorRunsItsStepsAndIsPolledEverySecond) {
    Identify();
    EXPECT_EQ(Worked(), (Jobs{32, 33, 38}));  // step 0
    Post(CHANNEL_EVENT_STEP_DONE);
    EXPECT_EQ(Worked(), Jobs{38});  // step 1
    Post(CHANNEL_EVENT_STEP_DONE);
    EXPECT_EQ(Worked(), Jobs{21});  // step 2
    Post(CHANNEL_EVENT_STEP_DONE);  // step 3 goes on by itself at the first start, then step 6
    Pass();
    Pass();
    EXPECT_EQ(CHANNEL_STATE[kChannel], CHANNEL_STATE_RUNNING);
    // Prompt 4 is counted: it must not appear on the first start.
    EXPECT_EQ(std::count(prompts_.begin(), prompts_.end(), 4u), 0);
    EXPECT_EQ(Worked(), Jobs{22});
    // Once the channel is running, each timer second queues one job 22.
    for (int second = 0; second < 3; ++second) {
        Seconds(1);
        EXPECT_EQ(Worked(), Jobs{22});
    }

    // Found again after a reset, a sensor with a cycle counter is asked about it.
    APP_CHANNEL_Reset(kChannel);
    Identify();
    // U16 item 5 at 3 makes this second start post prompt 4 once and keep the channel in STARTING
    // after the three step completions.
    SetItem(DD_BLOCK_SENSOR, DD_TYPE_U16, 5, std::uint16_t{3});
    prompts_.clear();
    for (int step = 0; step < 3; ++step) {
        Post(CHANNEL_EVENT_STEP_DONE);
    }
    Pass();
    EXPECT_EQ(CHANNEL_STATE[kChannel], CHANNEL_STATE_STARTING);
    EXPECT_EQ(std::count(prompts_.begin(), prompts_.end(), 4u), 1);
}

}  // namespace
