// Jobs of the memory-page sensors: the items each builder queues, the identification chain
// answered from a sensor image through the memory family's codec, the calibration-page reads with
// their follow-up job, the write jobs with their completions and the ozone start.
#include "sensor_job_mem.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "sensor_mem_fixture.h"
#include "sensor_msg.h"
#include "sensor_type.h"

namespace {

using namespace sensor_mem_fixture;
using Bytes = std::vector<std::uint8_t>;

struct QueuedItem {
    std::uint16_t id;
    std::uint32_t argument;
    LinkCompletion completion;
    bool operator==(const QueuedItem&) const = default;
};
struct Built {
    std::vector<LinkJobItem> items;
    std::uint16_t hold_off;
    std::vector<QueuedItem> Summary() const {
        std::vector<QueuedItem> summary;
        for (const LinkJobItem& item : items)
            summary.push_back({item.message_id, item.argument, item.completion});
        return summary;
    }
};
void PrintTo(const QueuedItem& item, std::ostream* os) {
    *os << "{" << item.id << ", " << item.argument << (item.completion ? ", done}" : "}");
}

Built Build(std::uint16_t job) {
    LinkJobItem items[APP_LINK_BUILD_MAX] = {};
    std::uint8_t count = 0xEE;
    std::uint16_t hold_off = 0xEE;
    SensorJobBuilderTable.builders[job](kKey, LINK_KIND_MEMORY_SENSOR, &count, items, &hold_off);
    return {std::vector<LinkJobItem>(items, items + count), hold_off};
}

std::vector<std::uint16_t> Waiting() {
    std::uint16_t jobs[APP_LINK_REQUEST_SLOTS] = {};
    const std::size_t count = APP_LINK_GetWaitingJobs_i(kBoard, kMemoryPort, jobs, std::size(jobs));
    return {jobs, jobs + count};
}

std::vector<std::uint32_t> ProbeResults() {
    std::vector<std::uint32_t> results;
    AppEvent event{};
    while (APP_QUEUE_Take(&ChannelEventRing[kChannel], &event) == 1) {
        if (event.code == CHANNEL_EVENT_PROBE_RESULT)
            results.push_back(event.argument1);
    }
    return results;
}

struct CalCommand {
    std::uint32_t code;
    std::uint32_t status;
    bool operator==(const CalCommand&) const = default;
};
void PrintTo(const CalCommand& command, std::ostream* os) {
    *os << "{" << std::hex << command.code << std::dec << ", " << command.status << "}";
}
std::vector<CalCommand> CalCommands() {
    std::vector<CalCommand> commands;
    AppEvent event{};
    while (APP_QUEUE_Take(&CalCommandQueue, &event) == 1) {
        EXPECT_EQ(event.argument1, kChannel);
        EXPECT_EQ(event.argument3, CAL_CLASS_SENSOR);
        commands.push_back({event.code, event.argument2});
    }
    return commands;
}

constexpr LinkCompletion kNone = nullptr;

class SensorJobMem : public MemSensorTest {
  protected:
    // Answers item as a sensor holding image_ would, through the memory family's encoder and
    // decoder; returns the item's outcome.
    std::uint8_t Answer(const LinkJobItem& item) {
        std::uint8_t message[APP_LINK_MESSAGE_MAX] = {};
        SensorMessageFamilyTable.kinds[LINK_KIND_MEMORY_SENSOR].encode(kKey, kMemoryPort, item,
                                                                       message);
        Bytes data = {0};
        switch (item.message_id) {
            case LINK_MSG_MEM_DETECT:
                for (std::uint8_t i = 0; i < 8; ++i)
                    data.push_back(present_ ? static_cast<std::uint8_t>(0x28 + i) : 0);
                break;
            case LINK_MSG_MEM_READ_PAGE:
                data.push_back(1);
                data.push_back(static_cast<std::uint8_t>(item.argument));
                data.insert(data.end(), image_.begin() + item.argument * SENSOR_MEM_PAGE_SIZE,
                            image_.begin() + (item.argument + 1) * SENSOR_MEM_PAGE_SIZE);
                break;
            case LINK_MSG_MEM_WRITE_PAGE:
                data.push_back(1);
                data.push_back(static_cast<std::uint8_t>(item.argument));
                break;
            case LINK_MSG_MEM_READ_BLOCK:  // the board's installation data (none: 0xFF)
                data.push_back(208);
                data.push_back(10);
                data.insert(data.end(), install_block_.begin(), install_block_.end());
                break;
            default:
                break;
        }
        Bytes payload = {kMemoryPort, static_cast<std::uint8_t>(item.message_id >> 8),
                         static_cast<std::uint8_t>(item.message_id), 0};
        payload.insert(payload.end(), data.begin(), data.end());
        const std::uint8_t result = SensorMessageFamilyTable.kinds[LINK_KIND_MEMORY_SENSOR].decode(
            kKey, static_cast<std::uint16_t>(payload.size()), payload.data());
        return result == LINK_DECODE_ACCEPTED ? LINK_OUTCOME_ACCEPTED : LINK_OUTCOME_REJECTED;
    }
    // Builds job, answers its items in order and calls their completions.
    void Run(std::uint16_t job) {
        for (const LinkJobItem& item : Build(job).items) {
            const std::uint8_t outcome = Answer(item);
            if (item.completion != nullptr)
                item.completion(kKey, outcome);
        }
    }
    // Runs job and every job its completions request, in order; returns the jobs run.
    std::vector<std::uint16_t> RunChain(std::uint16_t job) {
        std::vector<std::uint16_t> jobs;
        for (int guard = 0; guard < 10 && job != 0; ++guard) {
            jobs.push_back(job);
            Run(job);
            const std::vector<std::uint16_t> waiting = Waiting();
            EXPECT_LE(waiting.size(), 1u);
            APP_LINK_Initialize();
            job = waiting.empty() ? 0 : waiting.front();
        }
        return jobs;
    }
    void Identity(std::uint8_t sensor_class) {
        PutI(SensorMapIdentity[0], sensor_class);
        PutI(SensorMapIdentity[2], 4242);
        PutT(SensorMapIdentity[1], "PROBE");
    }

    bool present_ = true;
    Bytes install_block_ = Bytes(10, 0xFF);
};

// The identification chain from the detect job, each item answered from the image: a pH sensor of
// version 8 with the option bit runs the further pages, the option block and the installation page
// and ends identified as type 0; an unreadable identity ends as 224, an unreadable record as 226;
// an empty position posts nothing.
TEST_F(SensorJobMem, IdentificationChain) {
    struct Case {
        const char* what;
        std::uint8_t sensor_class;  // 0: none set
        std::uint16_t broken_page;  // 0: none
        bool present;
        std::vector<std::uint16_t> jobs;
        std::vector<std::uint32_t> probe_results;
        std::uint8_t type;
    };
    const Case cases[] = {
        {"pH, version 8, option bit", 1, 0, true, {25, 26, 27, 28, 29}, {2, 3}, 0},
        {"identity unreadable", 1, 2, true, {25, 26}, {2, 3}, SENSOR_TYPE_UNSUPPORTED},
        {"record unreadable", 3, 10, true, {25, 26}, {2, 3}, SENSOR_TYPE_UNREADABLE},
        {"empty position", 1, 0, false, {25}, {}, 0x55},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Start(0);
        Record().sensor_type = 0x55;
        Identity(c.sensor_class);
        if (c.sensor_class == 1) {
            PutI(SensorMapIdentity[5], 8);
            PutI(SensorMapIdentity[9], 1);
        }
        if (c.broken_page != 0)
            Break(c.broken_page);
        present_ = c.present;

        EXPECT_EQ(RunChain(SENSOR_JOB_MEM_DETECT), c.jobs);
        EXPECT_EQ(ProbeResults(), c.probe_results);
        EXPECT_EQ(Record().sensor_type, c.type);
    }
}

// Job 21 reads the calibration page four times, only the fourth with its completion; a block
// sensor reads data block 1 instead, and nothing unless its channel's detected type is 0.
TEST_F(SensorJobMem, FirstReadByCalibrationSource) {
    struct Case {
        const char* what;
        std::initializer_list<std::uint8_t> installation;
        std::uint8_t detected_type;
        std::uint16_t id;
        std::uint32_t argument;
        std::uint8_t count;
    };
    const Case cases[] = {
        {"plain pH", {}, 0, LINK_MSG_MEM_READ_PAGE, 16, 4},
        {"extended pH", {2, 1, 4}, 0, LINK_MSG_MEM_READ_PAGE, 64, 4},
        {"block sensor", {1, 1, 4, 0, 1, 0}, 0, LINK_MSG_MEM_READ_BLOCK, 1, 4},
        {"block sensor, detected type 16", {1, 1, 4, 0, 1, 0}, 16, 0, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Start(0);
        Install(c.installation);
        APP_CHANNEL_GetRuntime(kChannel)->detected_type = c.detected_type;
        std::vector<QueuedItem> expected;
        for (std::uint8_t i = 0; i < c.count; ++i) {
            expected.push_back(
                {c.id, c.argument, i + 1 == c.count ? SENSOR_JOB_MemFirstReadDone : kNone});
        }
        const Built built = Build(SENSOR_JOB_MEM_FIRST_READ);
        EXPECT_EQ(built.Summary(), expected);
        EXPECT_EQ(built.hold_off, 0);
    }
}

// Job 23 reads page 65 for bit 0 of byte item 42, then page 13 for bit 7 of byte item 41.
TEST_F(SensorJobMem, ExtraReadFollowsTheSensorsRequestBits) {
    SetItem(DD_BLOCK_SENSOR, DD_TYPE_BYTE, 42, std::uint8_t{0x01});
    SetItem(DD_BLOCK_SENSOR, DD_TYPE_BYTE, 41, std::uint8_t{0x80});
    EXPECT_EQ(Build(SENSOR_JOB_MEM_EXTRA_READ).Summary(),
              (std::vector<QueuedItem>{{LINK_MSG_MEM_READ_PAGE, 65, SENSOR_JOB_MemPage65Done},
                                       {LINK_MSG_MEM_READ_PAGE, 13, SENSOR_JOB_MemPage13Done}}));
    SetItem(DD_BLOCK_SENSOR, DD_TYPE_BYTE, 42, std::uint8_t{0xFE});
    SetItem(DD_BLOCK_SENSOR, DD_TYPE_BYTE, 41, std::uint8_t{0x7F});
    EXPECT_TRUE(Build(SENSOR_JOB_MEM_EXTRA_READ).items.empty());
}

// On an extended pH sensor job 22 reads page 64 and loads the calibration; a set bit 7 of byte
// item 41 (calibration byte 3, page 64 byte 30) holds the data back, sets the page-13 pending flag
// and asks for job 23, whose page-13 read resets the high-temperature monitor.
TEST_F(SensorJobMem, CyclicReadOfAnExtendedPhSensor) {
    for (const bool page13_requested : {false, true}) {
        SCOPED_TRACE(page13_requested);
        Start(0);
        Install({2, 1, 1});
        PutF(SensorMapPhCalData[0], 42.0f);
        PutI(SensorMapPhCalB[8], page13_requested ? 0x80 : 0x00);
        Load();
        PhPollRecord& poll = *APP_CHANNEL_GetPhPollRecord(kChannel);
        poll.high_temp_seconds = 5;
        poll.refresh[0] = poll.refresh[1] = 0;

        const Built built = Build(SENSOR_JOB_MEM_CYCLIC_READ);
        ASSERT_EQ(
            built.Summary(),
            (std::vector<QueuedItem>{{LINK_MSG_MEM_READ_PAGE, 64, SENSOR_JOB_MemCalReadDone}}));
        Run(SENSOR_JOB_MEM_CYCLIC_READ);
        EXPECT_FLOAT_EQ(SensorF(24), 42.0f) << "calibration data loaded";
        if (!page13_requested) {
            EXPECT_EQ(PendingChannelMask & 1u, 1u) << "data ready";
            EXPECT_TRUE(Waiting().empty());
            continue;
        }
        EXPECT_EQ(PendingChannelMask & 1u, 0u);
        EXPECT_EQ(poll.page13_pending, 1);
        ASSERT_EQ(Waiting(), (std::vector<std::uint16_t>{SENSOR_JOB_MEM_EXTRA_READ}));

        Run(SENSOR_JOB_MEM_EXTRA_READ);
        EXPECT_EQ(poll.high_temp_seconds, 86400u);
        EXPECT_EQ(poll.refresh[0], 1);
        EXPECT_EQ(poll.refresh[1], 1);
        EXPECT_EQ(poll.page13_pending, 0);
        EXPECT_EQ(PendingChannelMask & 1u, 1u);
    }
}

// Job 39 on a conductivity sensor writes every dirty page, the last with the final completion:
// only it posts the saved status and the calibration-info request; a failing page posts its
// standard status at once.
TEST_F(SensorJobMem, CalibrationWriteOfAConductivitySensor) {
    const auto prepare = [&] {
        Start(7);
        Load();
        Context(DD_TYPE_BYTE, 11, std::uint8_t{0});  // the log keeps its entries
        SENSOR_MEM_MarkDirty(kChannel, 3 * SENSOR_MEM_PAGE_SIZE, 2 * SENSOR_MEM_PAGE_SIZE);
        SENSOR_MEM_MarkDirty(kChannel, 33 * SENSOR_MEM_PAGE_SIZE, SENSOR_MEM_PAGE_SIZE);
    };
    prepare();
    const Built built = Build(SENSOR_JOB_WRITE_CAL_MEM);
    ASSERT_EQ(built.Summary(), (std::vector<QueuedItem>{
                                   {LINK_MSG_MEM_WRITE_PAGE, 3, SENSOR_JOB_WriteCalMemPageDone},
                                   {LINK_MSG_MEM_WRITE_PAGE, 4, SENSOR_JOB_WriteCalMemPageDone},
                                   {LINK_MSG_MEM_WRITE_PAGE, 33, SENSOR_JOB_WriteCalMemDone},
                               }));
    EXPECT_EQ(built.hold_off, 3);
    built.items[0].completion(kKey, LINK_OUTCOME_ACCEPTED);
    built.items[1].completion(kKey, LINK_OUTCOME_ACCEPTED);
    EXPECT_TRUE(CalCommands().empty());
    built.items[2].completion(kKey, LINK_OUTCOME_ACCEPTED);
    EXPECT_EQ(CalCommands(), (std::vector<CalCommand>{{CAL_CMD_SAVECAL, CAL_STATUS_DONE},
                                                      {CAL_CMD_GETCALINFO, CAL_STATUS_DONE}}));

    struct Failure {
        std::uint8_t outcome;
        std::uint32_t status;
    };
    for (const Failure f : {Failure{LINK_OUTCOME_NO_ANSWER, CAL_STATUS_NO_ANSWER},
                            Failure{LINK_OUTCOME_NOT_READY, CAL_STATUS_NO_ANSWER},
                            Failure{LINK_OUTCOME_REJECTED, CAL_STATUS_REJECTED}}) {
        SCOPED_TRACE(int{f.outcome});
        prepare();
        const Built again = Build(SENSOR_JOB_WRITE_CAL_MEM);
        ASSERT_EQ(again.items.size(), 3u);
        again.items[0].completion(kKey, LINK_OUTCOME_ACCEPTED);
        again.items[1].completion(kKey, f.outcome);
        EXPECT_EQ(CalCommands(), (std::vector<CalCommand>{{CAL_CMD_SAVECAL, f.status}}));
    }
}

// Write jobs queue one write per dirty page and a hold-off of 3 ticks; with nothing to write they
// queue nothing and hold nothing off.
TEST_F(SensorJobMem, WriteJobsQueueDirtyPagesOnly) {
    struct Case {
        const char* what;
        std::uint16_t job;
        std::uint8_t type;
        std::vector<QueuedItem> items;
        std::uint16_t hold_off;
    };
    const Case cases[] = {
        {"parameters, conductivity: no writer", SENSOR_JOB_WRITE_PARAMS_MEM, 8, {}, 0},
        {"counters of a type without counters", SENSOR_JOB_WRITE_STATS_MEM, 5, {}, 0},
        {"counters of an oxygen sensor",
         SENSOR_JOB_WRITE_STATS_MEM,
         1,
         {{LINK_MSG_MEM_WRITE_PAGE, 10, kNone}, {LINK_MSG_MEM_WRITE_PAGE, 11, kNone}},
         3},
        {"single value of an oxygen sensor",
         SENSOR_JOB_WRITE_VALUES_MEM,
         1,
         {{LINK_MSG_MEM_WRITE_PAGE, 12, kNone}},
         3},
        {"parameters of a pH sensor",
         SENSOR_JOB_WRITE_PARAMS_MEM,
         0,
         {{LINK_MSG_MEM_WRITE_PAGE, 1, kNone},
          {LINK_MSG_MEM_WRITE_PAGE, 13, SENSOR_JOB_MemParamsWritten}},
         3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Start(c.type);
        Load();
        SetItem(DD_BLOCK_SENSOR, DD_TYPE_BYTE, 21, std::uint8_t{1});
        const Built built = Build(c.job);
        EXPECT_EQ(built.Summary(), c.items);
        EXPECT_EQ(built.hold_off, c.hold_off);
    }
}

// Job 36 starts a class-18 ozone sensor: field 10 = 2, item 10 = 255, countdown 253; its written
// pages set the start-up state 3. Job 37 then follows the countdown.
TEST_F(SensorJobMem, OzoneStartAndStateReads) {
    Start(13);
    Record().sub_kind = 2;
    const Built built = Build(SENSOR_JOB_O3_START);
    ASSERT_EQ(built.Summary(),
              (std::vector<QueuedItem>{{LINK_MSG_MEM_WRITE_PAGE, 11, SENSOR_JOB_O3StartWritten}}));
    EXPECT_EQ(built.hold_off, 3);
    EXPECT_EQ(CachedI(SensorMapO3CalData[10]), 2u);
    EXPECT_EQ((Item<std::uint16_t>(DD_BLOCK_SENSOR, DD_TYPE_U16, 10)), 255);
    EXPECT_EQ(SENSOR_JOB_GetOzoneCountdown(kChannel), 253);
    built.items[0].completion(kKey, LINK_OUTCOME_NO_ANSWER);
    EXPECT_EQ(APP_CHANNEL_GetSensorState(kChannel)->startup_flag, 0);
    built.items[0].completion(kKey, LINK_OUTCOME_ACCEPTED);
    EXPECT_EQ(APP_CHANNEL_GetSensorState(kChannel)->startup_flag, 3);

    struct Case {
        std::uint8_t flag;
        std::uint16_t countdown;
        std::uint8_t flag_after;
        std::uint16_t item10;
        std::uint16_t countdown_after;
    };
    const Case cases[] = {
        {3, 252, 3, 255, 251},
        {3, 250, 4, 15, 249},
        {4, 100, 4, 100, 99},
        {4, 0, 0, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << int{c.flag} << " at " << c.countdown);
        APP_CHANNEL_GetSensorState(kChannel)->startup_flag = c.flag;
        SENSOR_JOB_SetOzoneCountdown(kChannel, c.countdown);
        SENSOR_JOB_O3StateRead(kKey, LINK_OUTCOME_ACCEPTED);
        EXPECT_EQ(APP_CHANNEL_GetSensorState(kChannel)->startup_flag, c.flag_after);
        EXPECT_EQ((Item<std::uint16_t>(DD_BLOCK_SENSOR, DD_TYPE_U16, 10)), c.item10);
        EXPECT_EQ(SENSOR_JOB_GetOzoneCountdown(kChannel), c.countdown_after);
    }

    Record().sub_kind = 1;  // class 14 has no start sequence
    SENSOR_MEM_ClearDirty(kChannel);
    EXPECT_TRUE(Build(SENSOR_JOB_O3_START).items.empty());
}

// The hourly read: page 13 into the calibration data for every sensor; an extended pH sensor also
// reads page 30, whose four values land in float items 67-70 only when all four decode.
TEST_F(SensorJobMem, HourlyReadOfPage30) {
    const float values[4] = {85.3f, -12.4f, 3.25f, 0.5f};
    struct Case {
        const char* what;
        std::initializer_list<std::uint8_t> installation;
        bool broken;
        bool stored;
    };
    const Case cases[] = {
        {"extended pH", {2, 1, 1}, false, true},
        {"extended pH, model 4", {2, 1, 4}, false, true},
        {"extended pH, page 30 unreadable", {2, 1, 1}, true, false},
        {"plain pH", {}, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Start(0);
        Install(c.installation);
        Load();
        for (std::uint16_t item = 67; item <= 70; ++item)
            SetItem(DD_BLOCK_SENSOR, DD_TYPE_FLOAT, item, -1.0f);
        for (std::size_t row = 0; row < 4; ++row)
            PutF(SensorMapPhPage30[row], values[row]);
        if (c.broken)
            Break(30);
        std::vector<QueuedItem> expected = {
            {LINK_MSG_MEM_READ_PAGE, 13, SENSOR_JOB_MemCalReadDone}};
        if (c.installation.size() != 0)
            expected.push_back({LINK_MSG_MEM_READ_PAGE, 30, SENSOR_JOB_MemPage30Done});
        ASSERT_EQ(Build(SENSOR_JOB_MEM_HOURLY_READ).Summary(), expected);
        Run(SENSOR_JOB_MEM_HOURLY_READ);
        for (std::uint16_t row = 0; row < 4; ++row) {
            EXPECT_NEAR(SensorF(static_cast<std::uint16_t>(67 + row)),
                        c.stored ? values[row] : -1.0f, 0.01f)
                << "item " << 67 + row;
        }
    }
}

// Bit 0 of byte item 42 (page 64 byte 31) holds the cyclic read's data back for job 23, whose
// page-65 read stores the record's tail (rows 10-14) into byte items 43-47 and marks the data
// ready; on a conductivity sensor the page-65 read only marks it ready.
TEST_F(SensorJobMem, ExtraReadOfPage65) {
    for (const std::uint8_t type : {std::uint8_t{0}, std::uint8_t{7}}) {
        SCOPED_TRACE(static_cast<int>(type));
        Start(type);
        Install({2, 1, 1});
        PutI(SensorMapPhCalB[9], 0x01);
        Load();
        for (std::uint16_t item = 43; item <= 47; ++item)
            SetItem(DD_BLOCK_SENSOR, DD_TYPE_BYTE, item, std::uint8_t{0xEE});
        for (std::uint8_t row = 10; row <= 14; ++row)
            PutI(SensorMapPhCalB[row], 0x10u + row);
        SetItem(DD_BLOCK_SENSOR, DD_TYPE_BYTE, 42, std::uint8_t{0x01});
        PendingChannelMask = 0;
        ASSERT_EQ(
            Build(SENSOR_JOB_MEM_EXTRA_READ).Summary(),
            (std::vector<QueuedItem>{{LINK_MSG_MEM_READ_PAGE, 65, SENSOR_JOB_MemPage65Done}}));
        Run(SENSOR_JOB_MEM_EXTRA_READ);
        for (std::uint16_t item = 43; item <= 47; ++item) {
            std::uint8_t value = 0;
            APP_DATA_Get(APP_DATA_ItemId(DD_BLOCK_SENSOR, DD_TYPE_BYTE, item), kChannel, &value,
                         sizeof value);
            EXPECT_EQ(value, type == 0 ? 0x10u + (item - 33) : 0xEEu) << "item " << item;
        }
        EXPECT_EQ(PendingChannelMask & 1u, 1u) << "data ready";
    }
}

// Read-all of a sensor whose installation block begins with 1: the board's installation data
// first (data block 0, answered from the board), then the records by what the board holds: the
// block sensor's data give a pH sensor, other data refuse it (224), erased data leave no block;
// without that block read-all runs at once.
TEST_F(SensorJobMem, ReadAllWithInstallationBlock) {
    struct Case {
        const char* what;
        std::initializer_list<std::uint8_t> installation;
        Bytes board;  // data block 0 of the board (a, b, c as a big-endian 16-bit word, d, e)
        std::uint8_t first_byte;
        std::uint8_t type;
    };
    const Case cases[] = {
        {"block sensor", {1, 1, 4, 0, 1, 0}, {1, 4, 0, 1, 0, 0, 0, 0, 0, 0}, 1, 0},
        {"other board data",
         {1, 1, 4, 0, 1, 0},
         {1, 1, 1, 0, 0, 0, 0, 0, 0, 0},
         1,
         SENSOR_TYPE_UNSUPPORTED},
        {"erased board data", {1, 1, 4, 0, 1, 0}, Bytes(10, 0xFF), 0, 0},
        {"no installation block", {}, {}, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Start(0);
        Identity(1);
        Load();
        Record().sensor_type = 0x55;
        Install(c.installation);
        install_block_ = c.board;
        const std::vector<QueuedItem> expected =
            c.board.empty()
                ? std::vector<QueuedItem>{}
                : std::vector<QueuedItem>{{LINK_MSG_MEM_READ_BLOCK, SENSOR_MEM_BLOCK_INSTALL,
                                           SENSOR_JOB_MemReadAllDone}};
        ASSERT_EQ(Build(SENSOR_JOB_MEM_READ_ALL).Summary(), expected);
        Start(0);
        Identity(1);
        Load();
        Record().sensor_type = 0x55;
        Install(c.installation);
        Run(SENSOR_JOB_MEM_READ_ALL);
        EXPECT_EQ(Record().installation[0], c.first_byte);
        EXPECT_EQ(Record().sensor_type, c.type);
        EXPECT_STREQ(Record().model, "PROBE");
    }
}

}  // namespace
