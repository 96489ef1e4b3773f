// Jobs 43-66 of the command sensors: the items each builder queues (request words, retry budgets,
// where the completions sit), the command each item sends through the command family's encoder,
// and the completions' events, calibration commands, follow-up job and TDL step byte.
#include "sensor_job_cmd.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "app_usblog.h"
#include "sensor_cmd_job_fixture.h"
#include "sensor_msg.h"
#include "sensor_type.h"

namespace {

using namespace sensor_cmd_fixture;
using sensor_mem_fixture::kBoard;
using sensor_mem_fixture::kChannel;

// Short names for expected items: no completion, the normal retry budget, and the long budget that
// some final steps get.
constexpr LinkCompletion kNone = nullptr;
constexpr std::uint8_t kB = SENSOR_REQ_RETRY_BUDGET;
constexpr std::uint8_t kLong = SENSOR_REQ_RETRY_BUDGET_LONG;

// A reduced view of a LinkJobItem with just the compared fields. The defaulted == compares the
// completion pointer too, so an expectation fails if the completion lands on a different item.
struct Item {
    std::uint32_t request;
    std::uint8_t budget;
    LinkCompletion completion;
    bool operator==(const Item&) const = default;
};
// Lets gtest print an Item on failure: the request in hex, the budget in decimal, and "done" when
// a completion is set.
void PrintTo(const Item& item, std::ostream* os) {
    *os << "{" << std::hex << item.request << std::dec << ", " << int{item.budget}
        << (item.completion ? ", done}" : "}");
}

// Takes events until APP_QUEUE_Take returns 0, leaving the ring empty, so the next check sees only
// events posted after this call.
std::vector<AppEvent> Drain(EventRing* ring) {
    std::vector<AppEvent> events;
    AppEvent event{};
    while (APP_QUEUE_Take(ring, &event) != 0) {
        events.push_back(event);
    }
    return events;
}

struct CalCommand {
    std::uint32_t code;
    std::uint32_t status;
    std::uint32_t cal_class;
    bool operator==(const CalCommand&) const = default;
};
void PrintTo(const CalCommand& command, std::ostream* os) {
    *os << "{" << std::hex << command.code << std::dec << ", " << command.status << ", "
        << command.cal_class << "}";
}
// Every calibration command must name kChannel as argument1; argument2 and argument3 are read as
// the status and the calibration class.
std::vector<CalCommand> CalCommands() {
    std::vector<CalCommand> commands;
    for (const AppEvent& event : Drain(&CalCommandQueue)) {
        EXPECT_EQ(event.argument1, kChannel);
        commands.push_back({event.code, event.argument2, event.argument3});
    }
    return commands;
}
// Other events on the channel ring are drained too and dropped, so a later Drain of that ring will
// not see them.
std::vector<std::uint32_t> ProbeResults() {
    std::vector<std::uint32_t> results;
    for (const AppEvent& event : Drain(&ChannelEventRing[kChannel])) {
        if (event.code == CHANNEL_EVENT_PROBE_RESULT) {
            results.push_back(event.argument1);
        }
    }
    return results;
}

class SensorJobCmd : public CommandSensorTest {
  protected:
    // count and hold_off start at 0xEE so a builder that leaves them unwritten fails the checks.
    // Every item a command-sensor builder emits must use LINK_MSG_SENSOR_COMMAND with repeat 0,
    // and the hold-off must be 0; only the first count entries are returned.
    std::vector<LinkJobItem> BuildItems(std::uint16_t job) const {
        LinkJobItem items[APP_LINK_BUILD_MAX] = {};
        std::uint8_t count = 0xEE;
        std::uint16_t hold_off = 0xEE;
        SensorJobBuilderTable.builders[job](key_, LINK_KIND_COMMAND_SENSOR, &count, items,
                                            &hold_off);
        EXPECT_EQ(hold_off, 0);
        for (std::uint8_t i = 0; i < count; ++i) {
            EXPECT_EQ(items[i].message_id, LINK_MSG_SENSOR_COMMAND);
            EXPECT_EQ(items[i].repeat, 0);
        }
        return {items, items + count};
    }
    std::vector<Item> Build(std::uint16_t job) const {
        std::vector<Item> items;
        for (const LinkJobItem& item : BuildItems(job)) {
            items.push_back({item.argument, item.retry_budget, item.completion});
        }
        return items;
    }
    // The four-character command that item sends, as the command family encodes it for the
    // position; "" when the encoder sends nothing.
    std::string CommandOf(const LinkJobItem& item) const {
        std::uint8_t message[APP_LINK_MESSAGE_MAX] = {};
        // Encodes through the command-sensor entry of the message family table, as the link would
        // for kCommandPort.
        const LinkEncodedMessage encoded =
            SensorMessageFamilyTable.kinds[LINK_KIND_COMMAND_SENSOR].encode(key_, kCommandPort,
                                                                            item, message);
        const std::string bytes(reinterpret_cast<const char*>(message), encoded.length);
        // Only the earliest window of 'G' or 'S' plus three digits counts, so an encoding with
        // several such windows yields the first.
        for (std::size_t at = 0; at + 4 <= bytes.size(); ++at) {
            const std::string code = bytes.substr(at, 4);
            if ((code[0] == 'G' || code[0] == 'S') &&
                std::all_of(code.begin() + 1, code.end(), ::isdigit)) {
                return code;
            }
        }
        return "";
    }
    std::vector<std::string> Commands(std::uint16_t job) const {
        std::vector<std::string> codes;
        for (const LinkJobItem& item : BuildItems(job)) {
            codes.push_back(CommandOf(item));
        }
        return codes;
    }
    // Lists the jobs queued and waiting on kCommandPort of kBoard, at most APP_LINK_REQUEST_SLOTS
    // of them.
    std::vector<std::uint16_t> Waiting() const {
        std::uint16_t jobs[APP_LINK_REQUEST_SLOTS] = {};
        const std::size_t count =
            APP_LINK_GetWaitingJobs_i(kBoard, kCommandPort, jobs, std::size(jobs));
        return {jobs, jobs + count};
    }
};

// Every slot from the first read job to the last TDL file job must hold a builder, because the
// later tests call these entries without a null check.
TEST_F(SensorJobCmd, TableHoldsEveryCommandJob) {
    for (std::uint16_t job = SENSOR_JOB_CMD_FIRST_READ; job <= SENSOR_JOB_TDL_FILE_CLOSE; ++job) {
        SCOPED_TRACE(job);
        EXPECT_NE(SensorJobBuilderTable.builders[job], nullptr);
    }
}

TEST_F(SensorJobCmd, SettingsReadsByDetectedType) {
    struct Case {
        std::uint8_t type;
        std::vector<std::string> commands;
    };
    // Every settings list starts with "G124"; a type of 0 builds only that identity read.
    const Case kCases[] = {
        {SENSOR_TYPE_COND_DIG_2E, {"G124", "G135", "G134", "G137", "G143"}},
        {SENSOR_TYPE_O2_OPT, {"G124", "G131", "G113", "G134", "G133", "G540", "G139"}},
        {SENSOR_TYPE_CO2_HI, {"G124", "G131", "G134", "G139", "G023"}},
        {SENSOR_TYPE_TDL, {"G124", "G131", "G135"}},
        {0, {"G124"}},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(int{c.type});
        SetCommandType(c.type);
        EXPECT_EQ(Commands(SENSOR_JOB_CMD_READ_SETTINGS), c.commands);
    }
    // For TDL, the two extra reads are K4(80) and K4(81), with no completion on any item. For the
    // four-electrode type, the fourth item is K4(6, 13).
    SetCommandType(SENSOR_TYPE_TDL);
    EXPECT_EQ(Build(SENSOR_JOB_CMD_READ_SETTINGS),
              (std::vector<Item>{{K1(0), kB, kNone}, {K4(80), kB, kNone}, {K4(81), kB, kNone}}));
    SetCommandType(SENSOR_TYPE_COND_DIG_4E);
    EXPECT_EQ(Build(SENSOR_JOB_CMD_READ_SETTINGS)[3], (Item{K4(6, 13), kB, kNone}));
}

TEST_F(SensorJobCmd, CalibrationDataReadsCarryTheCompletionOnTheLast) {
    // The two-electrode list is six K1 steps (2 to 7), then four K4(8, set) reads for sets 17 to
    // 20, with the completion only on set 20.
    SetCommandType(SENSOR_TYPE_COND_DIG_2E);
    std::vector<Item> expected;
    for (std::uint16_t step = 2; step <= 7; ++step) {
        expected.push_back({K1(step), kB, kNone});
    }
    for (std::uint8_t set = 17; set <= 20; ++set) {
        expected.push_back({K4(8, set), kB, set == 20 ? SENSOR_JOB_CmdCalInfoDone : kNone});
    }
    EXPECT_EQ(Build(SENSOR_JOB_CMD_READ_CALDATA), expected);
    const std::vector<std::string> commands = Commands(SENSOR_JOB_CMD_READ_CALDATA);
    EXPECT_EQ(std::count(commands.begin(), commands.end(), "G132"), 6);
    EXPECT_EQ(std::count(commands.begin(), commands.end(), "G142"), 4);

    struct Case {
        std::uint8_t detected;
        std::uint8_t record;
        std::uint8_t two_gas;
        std::vector<Item> items;
    };
    // The detected type picks the branch, while the record's type and installation[7] pick the TDL
    // read. K4(78) comes only when the record says TDL with installation[7] at 0; otherwise it is
    // K4(79), even when the record type is 0. Type 13 builds nothing.
    const Case kCases[] = {
        {SENSOR_TYPE_O2_OPT, SENSOR_TYPE_O2_OPT, 0, {{K1(9), kB, SENSOR_JOB_CmdCalInfoDone}}},
        {SENSOR_TYPE_CO2_HI, SENSOR_TYPE_CO2_HI, 0, {{K1(11), kB, SENSOR_JOB_CmdCalInfoDone}}},
        {SENSOR_TYPE_TDL, SENSOR_TYPE_TDL, 0, {{K4(78), kB, SENSOR_JOB_CmdCalInfoDone}}},
        {SENSOR_TYPE_TDL, SENSOR_TYPE_TDL, 1, {{K4(79), kB, SENSOR_JOB_CmdCalInfoDone}}},
        {SENSOR_TYPE_TDL, 0, 0, {{K4(79), kB, SENSOR_JOB_CmdCalInfoDone}}},
        {13, 13, 0, {}},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(testing::Message() << int{c.detected} << "/" << int{c.record});
        SetDetectedType(c.detected);
        CommandRecord().sensor_type = c.record;
        CommandRecord().installation[7] = c.two_gas;
        EXPECT_EQ(Build(SENSOR_JOB_CMD_READ_CALDATA), c.items);
    }
}

TEST_F(SensorJobCmd, IdentificationAndVersionGoByTheSensorRecord) {
    // IDENTIFY and IDENTIFY_ONLY send the same K1(0) "G124" read; only IDENTIFY carries the
    // completion that can queue the version job.
    EXPECT_EQ(Build(SENSOR_JOB_CMD_IDENTIFY),
              (std::vector<Item>{{K1(0), kB, SENSOR_JOB_CmdIdentifyDone}}));
    EXPECT_EQ(Build(SENSOR_JOB_CMD_IDENTIFY_ONLY), (std::vector<Item>{{K1(0), kB, kNone}}));
    EXPECT_EQ(Commands(SENSOR_JOB_CMD_IDENTIFY), (std::vector<std::string>{"G124"}));
    // The record, not the detected type, picks the version check.
    SetDetectedType(SENSOR_TYPE_O2_OPT);
    for (std::uint8_t type : {SENSOR_TYPE_COND_DIG_2E, SENSOR_TYPE_COND_DIG_4E, SENSOR_TYPE_O2_OPT,
                              SENSOR_TYPE_CO2_HI, SENSOR_TYPE_TDL}) {
        SCOPED_TRACE(int{type});
        CommandRecord().sensor_type = type;
        // CO2_HI and TDL get no version read; every other listed type gets K1(1) with
        // SENSOR_JOB_CmdVersionDone.
        const bool checked = type != SENSOR_TYPE_CO2_HI && type != SENSOR_TYPE_TDL;
        const std::vector<Item> expected =
            checked ? std::vector<Item>{{K1(1), kB, SENSOR_JOB_CmdVersionDone}}
                    : std::vector<Item>{};
        EXPECT_EQ(Build(SENSOR_JOB_CMD_VERSION), expected);
    }
}

TEST_F(SensorJobCmd, MeasurementJobsRepeatTheListAndPlaceTheirCompletion) {
    // Conductivity: one entry.
    const Item read{K3(0), kB, kNone};
    // The first read repeats the single entry four times and puts the completion on the last copy
    // only. The cyclic read sends it once with SENSOR_JOB_CmdReadDone, and the plain read sends it
    // once without a completion.
    std::vector<Item> first_read(4, read);
    first_read[3].completion = SENSOR_JOB_CmdFirstReadDone;
    EXPECT_EQ(Build(SENSOR_JOB_CMD_FIRST_READ), first_read);
    EXPECT_EQ(Commands(SENSOR_JOB_CMD_FIRST_READ), std::vector<std::string>(4, "G159"));
    EXPECT_EQ(Build(SENSOR_JOB_CMD_CYCLIC_READ),
              (std::vector<Item>{{K3(0), kB, SENSOR_JOB_CmdReadDone}}));
    EXPECT_EQ(Build(SENSOR_JOB_CMD_PLAIN_READ), (std::vector<Item>{read}));
    // FIRST_VALUES builds nothing for this type.
    EXPECT_TRUE(Build(SENSOR_JOB_CMD_FIRST_VALUES).empty());

    // Optical O2 with the second read: the completion on the first item of the fourth round.
    SetCommandType(SENSOR_TYPE_O2_OPT);
    // With 0x001001B put to 1, the O2 list holds two entries, K3(1) and K3(2), so four rounds give
    // eight items alternating between them.
    Put<std::uint8_t>(0x001001B, 1);
    const std::vector<Item> items = Build(SENSOR_JOB_CMD_FIRST_READ);
    ASSERT_EQ(items.size(), 8u);
    for (std::size_t i = 0; i < items.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(items[i].request, i % 2 == 0 ? K3(1) : K3(2));
        EXPECT_EQ(items[i].completion, i == 6 ? SENSOR_JOB_CmdFirstReadDone : kNone);
    }
    // The cyclic read sends one command per entry: "G100", then "S137".
    EXPECT_EQ(Commands(SENSOR_JOB_CMD_CYCLIC_READ), (std::vector<std::string>{"G100", "S137"}));

    // An empty list builds nothing.
    SetCommandType(SENSOR_TYPE_CO2_HI);
    // With 0x101001D put to 2, the CO2 list is empty and all four measurement jobs build nothing.
    // Put to 1, FIRST_VALUES reads K3(4) with SENSOR_JOB_CmdDataReady.
    Put<std::uint8_t>(0x101001D, 2);
    for (std::uint16_t job : {SENSOR_JOB_CMD_FIRST_READ, SENSOR_JOB_CMD_CYCLIC_READ,
                              SENSOR_JOB_CMD_PLAIN_READ, SENSOR_JOB_CMD_FIRST_VALUES}) {
        EXPECT_TRUE(Build(job).empty()) << job;
    }
    Put<std::uint8_t>(0x101001D, 1);
    EXPECT_EQ(Build(SENSOR_JOB_CMD_FIRST_VALUES),
              (std::vector<Item>{{K3(4), kB, SENSOR_JOB_CmdDataReady}}));
}

TEST_F(SensorJobCmd, ParameterWriteEndsWithTheCalibrationReadBack) {
    // With the fixture's starting type, the write is K4(20), then K4(21) on the long budget, sent
    // as "S137" and "G140", with no completion.
    EXPECT_EQ(Build(SENSOR_JOB_WRITE_PARAMS_CMD),
              (std::vector<Item>{{K4(20), kB, kNone}, {K4(21), kLong, kNone}}));
    EXPECT_EQ(Commands(SENSOR_JOB_WRITE_PARAMS_CMD), (std::vector<std::string>{"S137", "G140"}));
    SetCommandType(SENSOR_TYPE_O2_OPT);
    // Optical O2 writes in one item, K4(24), which carries the calibration-info completion itself.
    EXPECT_EQ(Build(SENSOR_JOB_WRITE_PARAMS_CMD),
              (std::vector<Item>{{K4(24), kB, SENSOR_JOB_CmdCalInfoDone}}));
    SetCommandType(SENSOR_TYPE_CO2_HI);
    // CO2 with 0x101001E put to 1 writes K4(59), then K4(53), which carries the completion; type
    // 13 builds nothing.
    Put<std::uint8_t>(0x101001E, 1);
    EXPECT_EQ(Build(SENSOR_JOB_WRITE_PARAMS_CMD),
              (std::vector<Item>{{K4(59), kB, kNone}, {K4(53), kB, SENSOR_JOB_CmdCalInfoDone}}));
    SetCommandType(13);
    EXPECT_TRUE(Build(SENSOR_JOB_WRITE_PARAMS_CMD).empty());
}

TEST_F(SensorJobCmd, CalibrationWriteAndComputeReportEveryFailingItem) {
    // For CO2 with 0x201000B put to 0, write and compute send the same two requests. Only the
    // completions differ: the first item's reports a failed step, the second's reports the job's
    // end.
    SetCommandType(SENSOR_TYPE_CO2_HI);
    Put<std::uint8_t>(0x201000B, 0);
    EXPECT_EQ(Build(SENSOR_JOB_WRITE_CAL_CMD),
              (std::vector<Item>{{K4(73), kB, SENSOR_JOB_CmdCalWriteStepFailed},
                                 {K4(74), kLong, SENSOR_JOB_CmdCalWriteDone}}));
    EXPECT_EQ(Build(SENSOR_JOB_CMD_CAL_COMPUTE),
              (std::vector<Item>{{K4(73), kB, SENSOR_JOB_CmdCalComputeStepFailed},
                                 {K4(74), kLong, SENSOR_JOB_CmdCalComputeDone}}));
    EXPECT_EQ(Commands(SENSOR_JOB_WRITE_CAL_CMD), (std::vector<std::string>{"S112", "G133"}));

    // Conductivity: written, never computed by the sensor.
    SetCommandType(SENSOR_TYPE_COND_DIG_2E);
    // Conductivity writes five items but never builds a compute job; type 0 builds no write.
    EXPECT_EQ(Build(SENSOR_JOB_WRITE_CAL_CMD).size(), 5u);
    EXPECT_TRUE(Build(SENSOR_JOB_CMD_CAL_COMPUTE).empty());
    SetCommandType(0);
    EXPECT_TRUE(Build(SENSOR_JOB_WRITE_CAL_CMD).empty());

    // A rejected first item reports at once, the last reports the job's end.
    SetCommandType(SENSOR_TYPE_CO2_HI);
    const std::vector<LinkJobItem> items = BuildItems(SENSOR_JOB_WRITE_CAL_CMD);
    // The completions are called directly, in item order, without anything being sent.
    items[0].completion(key_, LINK_OUTCOME_REJECTED);
    items[1].completion(key_, LINK_OUTCOME_ACCEPTED);
    // The accepted end posts SAVECAL DONE, then a GETCALINFO RUN for the read-back, in that order.
    EXPECT_EQ(CalCommands(),
              (std::vector<CalCommand>{{CAL_CMD_SAVECAL, CAL_STATUS_REJECTED, CAL_CLASS_SENSOR},
                                       {CAL_CMD_SAVECAL, CAL_STATUS_DONE, CAL_CLASS_SENSOR},
                                       {CAL_CMD_GETCALINFO, CAL_STATUS_RUN, CAL_CLASS_SENSOR}}));
}

TEST_F(SensorJobCmd, ConductivityElectricalCalibrationSave) {
    // Built with the fixture's starting type: K4(11) with the step-failure completion, then K4(10)
    // on the long budget with the done completion.
    const std::vector<LinkJobItem> items = BuildItems(SENSOR_JOB_COND_SAVE_ELCAL);
    EXPECT_EQ(Build(SENSOR_JOB_COND_SAVE_ELCAL),
              (std::vector<Item>{{K4(11), kB, SENSOR_JOB_CondSaveStepFailed},
                                 {K4(10), kLong, SENSOR_JOB_CondSaveDone}}));
    EXPECT_EQ(Commands(SENSOR_JOB_COND_SAVE_ELCAL), (std::vector<std::string>{"S142", "G140"}));
    items[0].completion(key_, LINK_OUTCOME_REJECTED);
    items[1].completion(key_, LINK_OUTCOME_ACCEPTED);
    EXPECT_EQ(CalCommands(), (std::vector<CalCommand>{
                                 {CAL_CMD_SAVECAL, CAL_STATUS_REJECTED, CAL_CLASS_COND_ELECTRICAL},
                                 {CAL_CMD_SAVECAL, CAL_STATUS_DONE, CAL_CLASS_COND_ELECTRICAL}}));
    // An accepted step posts nothing, and NOT_READY at the end posts NO_ANSWER, in the electrical
    // class rather than the sensor class.
    items[0].completion(key_, LINK_OUTCOME_ACCEPTED);
    items[1].completion(key_, LINK_OUTCOME_NOT_READY);
    EXPECT_EQ(CalCommands(), (std::vector<CalCommand>{{CAL_CMD_SAVECAL, CAL_STATUS_NO_ANSWER,
                                                       CAL_CLASS_COND_ELECTRICAL}}));
    SetCommandType(SENSOR_TYPE_O2_OPT);
    // Optical O2 gets no electrical save.
    EXPECT_TRUE(Build(SENSOR_JOB_COND_SAVE_ELCAL).empty());
}

TEST_F(SensorJobCmd, StatisticsServiceAndTdlFileJobs) {
    // With the starting type, the statistics reset is K4(14), and the service read is K4(22)
    // "G098" with its completion. READ_STATS sends "S150" once 0x101002F is put to 1.
    EXPECT_EQ(Build(SENSOR_JOB_CMD_RESET_STATS), (std::vector<Item>{{K4(14), kB, kNone}}));
    EXPECT_EQ(Build(SENSOR_JOB_COND_READ_G098),
              (std::vector<Item>{{K4(22), kB, SENSOR_JOB_CondG098Done}}));
    EXPECT_EQ(Commands(SENSOR_JOB_COND_READ_G098), (std::vector<std::string>{"G098"}));
    Put<std::uint8_t>(0x101002F, 1);
    EXPECT_EQ(Commands(SENSOR_JOB_CMD_READ_STATS), (std::vector<std::string>{"S150"}));
    // A sensor that is not TDL builds no TDL file job.
    for (std::uint16_t job = SENSOR_JOB_TDL_FILE_OPEN; job <= SENSOR_JOB_TDL_FILE_CLOSE; ++job) {
        EXPECT_TRUE(Build(job).empty()) << job;
    }

    SetCommandType(SENSOR_TYPE_O2_OPT);
    EXPECT_TRUE(Build(SENSOR_JOB_COND_READ_G098).empty());
    EXPECT_TRUE(Build(SENSOR_JOB_CMD_RESET_STATS).empty());
    // For optical O2, 0x1010043 picks the reset: nothing by default, K4(51) for 1, K4(52) for 2.
    Put<std::uint8_t>(0x1010043, 1);
    EXPECT_EQ(Build(SENSOR_JOB_CMD_RESET_STATS), (std::vector<Item>{{K4(51), kB, kNone}}));
    Put<std::uint8_t>(0x1010043, 2);
    EXPECT_EQ(Build(SENSOR_JOB_CMD_RESET_STATS), (std::vector<Item>{{K4(52), kB, kNone}}));
    EXPECT_TRUE(Build(SENSOR_JOB_TDL_FILE_CHUNK).empty());  // a type-12 sensor

    SetCommandType(SENSOR_TYPE_TDL);
    const std::vector<std::string> tdl = {"G150", "G151", "G152", "G153", "S150"};
    // Job 62 builds K4(92) and sends "G150", and each later job moves one step along both
    // sequences. Every job carries a completion; the chunk job's is SENSOR_JOB_TdlFileChunkDone.
    for (std::uint16_t job = SENSOR_JOB_TDL_FILE_OPEN; job <= SENSOR_JOB_TDL_FILE_CLOSE; ++job) {
        SCOPED_TRACE(job);
        const std::vector<Item> items = Build(job);
        ASSERT_EQ(items.size(), 1u);
        EXPECT_EQ(items[0].request, K4(static_cast<std::uint16_t>(92 + job - 62)));
        EXPECT_NE(items[0].completion, kNone);
        EXPECT_EQ(Commands(job), (std::vector<std::string>{tdl[job - 62]}));
    }
    EXPECT_EQ(Build(SENSOR_JOB_TDL_FILE_CHUNK)[0].completion, SENSOR_JOB_TdlFileChunkDone);
}

TEST_F(SensorJobCmd, IdentificationCompletionsPostProbeResults) {
    struct Case {
        std::uint8_t record;
        std::vector<std::uint32_t> identify;  // probe results of job 45's completion
        bool version_requested;
        std::vector<std::uint32_t> version;  // of job 46's completion
    };
    // On an accepted identification, the two conductivity types and O2 post probe result 2 and
    // queue the version job. CO2, TDL, unsupported and old O2 post 3 and queue nothing. The
    // version completion then posts 3, except for CO2 and TDL, which post nothing.
    const Case kCases[] = {
        {SENSOR_TYPE_COND_DIG_2E, {2}, true, {3}}, {SENSOR_TYPE_COND_DIG_4E, {2}, true, {3}},
        {SENSOR_TYPE_O2_OPT, {2}, true, {3}},      {SENSOR_TYPE_CO2_HI, {3}, false, {}},
        {SENSOR_TYPE_TDL, {3}, false, {}},         {SENSOR_TYPE_UNSUPPORTED, {3}, false, {3}},
        {SENSOR_TYPE_O2_OPT_OLD, {3}, false, {3}},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(int{c.record});
        // Resets the link so each case's waiting list holds only what its identify completion
        // queued.
        APP_LINK_Initialize();
        CommandRecord().sensor_type = c.record;
        SENSOR_JOB_CmdIdentifyDone(key_, LINK_OUTCOME_ACCEPTED);
        EXPECT_EQ(ProbeResults(), c.identify);
        EXPECT_EQ(Waiting(), c.version_requested
                                 ? std::vector<std::uint16_t>{SENSOR_JOB_CMD_VERSION}
                                 : std::vector<std::uint16_t>{});
        SENSOR_JOB_CmdVersionDone(key_, LINK_OUTCOME_ACCEPTED);
        EXPECT_EQ(ProbeResults(), c.version);
    }
    // A failed exchange ends the identification silently.
    APP_LINK_Initialize();
    CommandRecord().sensor_type = SENSOR_TYPE_COND_DIG_2E;
    SENSOR_JOB_CmdIdentifyDone(key_, LINK_OUTCOME_NO_ANSWER);
    SENSOR_JOB_CmdVersionDone(key_, LINK_OUTCOME_REJECTED);
    EXPECT_TRUE(ProbeResults().empty());
    EXPECT_TRUE(Waiting().empty());
}

TEST_F(SensorJobCmd, ReadCompletionsMarkDataReady) {
    // NO_ANSWER leaves the pending mask untouched; ACCEPTED sets the bit for kChannel.
    SENSOR_JOB_CmdReadDone(key_, LINK_OUTCOME_NO_ANSWER);
    EXPECT_EQ(PendingChannelMask, 0);
    SENSOR_JOB_CmdReadDone(key_, LINK_OUTCOME_ACCEPTED);
    EXPECT_EQ(PendingChannelMask, 1u << kChannel);
    // Cleared by hand so that the data-ready completion's bit shows. That completion sets the same
    // bit but posts no channel event, while the first read's completion posts exactly one
    // CHANNEL_EVENT_STEP_DONE.
    PendingChannelMask = 0;
    SENSOR_JOB_CmdDataReady(key_, LINK_OUTCOME_ACCEPTED);
    EXPECT_EQ(PendingChannelMask, 1u << kChannel);
    EXPECT_TRUE(Drain(&ChannelEventRing[kChannel]).empty());
    SENSOR_JOB_CmdFirstReadDone(key_, LINK_OUTCOME_ACCEPTED);
    const std::vector<AppEvent> events = Drain(&ChannelEventRing[kChannel]);
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0].code, CHANNEL_EVENT_STEP_DONE);
}

TEST_F(SensorJobCmd, CalibrationCompletionsByOutcomeAndType) {
    using Completion = void (*)(std::uint8_t, std::uint8_t);
    constexpr CalCommand kWriteDone{CAL_CMD_SAVECAL, CAL_STATUS_DONE, CAL_CLASS_SENSOR};
    constexpr CalCommand kInfo{CAL_CMD_GETCALINFO, CAL_STATUS_RUN, CAL_CLASS_SENSOR};
    struct Case {
        const char* name;
        Completion completion;
        std::uint8_t type;
        std::uint8_t outcome;
        std::vector<CalCommand> posted;
    };
    // Outcomes are given as raw numbers: 0 posts the done status, 3 posts REJECTED, and 1 and 2
    // post NO_ANSWER. An accepted write also asks for calibration info on types 5, 6, 17 and 21,
    // but not on 12. A step completion posts only on failure. Calibration info posts GETCALINFO
    // for 21 only when accepted, and never for 12.
    const Case kCases[] = {
        {"write done, 5", SENSOR_JOB_CmdCalWriteDone, 5, 0, {kWriteDone, kInfo}},
        {"write done, 6", SENSOR_JOB_CmdCalWriteDone, 6, 0, {kWriteDone, kInfo}},
        {"write done, 17", SENSOR_JOB_CmdCalWriteDone, 17, 0, {kWriteDone, kInfo}},
        {"write done, 21", SENSOR_JOB_CmdCalWriteDone, 21, 0, {kWriteDone, kInfo}},
        {"write done, 12", SENSOR_JOB_CmdCalWriteDone, 12, 0, {kWriteDone}},
        {"write rejected",
         SENSOR_JOB_CmdCalWriteDone,
         5,
         3,
         {{CAL_CMD_SAVECAL, CAL_STATUS_REJECTED, CAL_CLASS_SENSOR}}},
        {"write silent",
         SENSOR_JOB_CmdCalWriteDone,
         5,
         1,
         {{CAL_CMD_SAVECAL, CAL_STATUS_NO_ANSWER, CAL_CLASS_SENSOR}}},
        {"write step accepted", SENSOR_JOB_CmdCalWriteStepFailed, 5, 0, {}},
        {"write step not ready",
         SENSOR_JOB_CmdCalWriteStepFailed,
         5,
         2,
         {{CAL_CMD_SAVECAL, CAL_STATUS_NO_ANSWER, CAL_CLASS_SENSOR}}},
        {"compute step silent",
         SENSOR_JOB_CmdCalComputeStepFailed,
         12,
         1,
         {{CAL_CMD_DOCAL, CAL_STATUS_NO_ANSWER, CAL_CLASS_SENSOR}}},
        {"compute step accepted", SENSOR_JOB_CmdCalComputeStepFailed, 12, 0, {}},
        {"compute done",
         SENSOR_JOB_CmdCalComputeDone,
         17,
         0,
         {{CAL_CMD_DOCAL, CAL_STATUS_DONE, CAL_CLASS_SENSOR}}},
        {"compute rejected",
         SENSOR_JOB_CmdCalComputeDone,
         21,
         3,
         {{CAL_CMD_DOCAL, CAL_STATUS_REJECTED, CAL_CLASS_SENSOR}}},
        {"cal info, 12", SENSOR_JOB_CmdCalInfoDone, 12, 0, {}},
        {"cal info, 21", SENSOR_JOB_CmdCalInfoDone, 21, 0, {kInfo}},
        {"cal info failed", SENSOR_JOB_CmdCalInfoDone, 21, 1, {}},
        {"elcal step silent",
         SENSOR_JOB_CondSaveStepFailed,
         5,
         1,
         {{CAL_CMD_SAVECAL, CAL_STATUS_NO_ANSWER, CAL_CLASS_COND_ELECTRICAL}}},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        // The completions decide by the channel's detected type, so each case sets it before
        // calling.
        SetDetectedType(c.type);
        c.completion(key_, c.outcome);
        EXPECT_EQ(CalCommands(), c.posted);
    }
}

TEST_F(SensorJobCmd, ServiceCodeReadPostsItsUiEventForConductivityOnly) {
    // Cleared first so events left by earlier tests are not counted.
    APP_QUEUE_Reset(&GuiEventQueue);
    struct Case {
        std::uint8_t type;
        std::uint8_t outcome;
        bool posted;
    };
    // Only conductivity types 5 and 6 with outcome 0 post the UI event; type 12 or outcome 3 posts
    // nothing.
    const Case kCases[] = {{5, 0, true}, {6, 0, true}, {12, 0, false}, {5, 3, false}};
    for (const Case& c : kCases) {
        SCOPED_TRACE(testing::Message() << int{c.type} << "/" << int{c.outcome});
        SetDetectedType(c.type);
        SENSOR_JOB_CondG098Done(key_, c.outcome);
        const std::vector<AppEvent> events = Drain(&GuiEventQueue);
        ASSERT_EQ(events.size(), c.posted ? 1u : 0u);
        if (c.posted) {
            EXPECT_EQ(events[0].code, 0x100003Bu);
            EXPECT_EQ(events[0].argument1, 0u);
        }
    }
}

TEST_F(SensorJobCmd, TdlFileStepsSetTheScreensStepByteOnSuccess) {
    SetCommandType(SENSOR_TYPE_TDL);
    struct Case {
        std::uint16_t job;
        std::uint8_t state;
    };
    // The chunk job is left out: open, step 2, step 3 and close set the step byte to 1, 2, 3 and
    // 5.
    const Case kCases[] = {{SENSOR_JOB_TDL_FILE_OPEN, 1},
                           {SENSOR_JOB_TDL_FILE_STEP2, 2},
                           {SENSOR_JOB_TDL_FILE_STEP3, 3},
                           {SENSOR_JOB_TDL_FILE_CLOSE, 5}};
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.job);
        const LinkCompletion done = Build(c.job).at(0).completion;
        // Seeded with 7 so an unchanged byte can be told apart from a written one; NO_ANSWER must
        // leave it as is.
        TdlFileJobState = 7;
        done(key_, LINK_OUTCOME_NO_ANSWER);
        EXPECT_EQ(TdlFileJobState, 7);
        done(key_, LINK_OUTCOME_ACCEPTED);
        EXPECT_EQ(TdlFileJobState, c.state);
        // Not for a channel whose detected type changed meanwhile.
        TdlFileJobState = 7;
        SetDetectedType(SENSOR_TYPE_O2_OPT);
        done(key_, LINK_OUTCOME_ACCEPTED);
        EXPECT_EQ(TdlFileJobState, 7);
        // Restores TDL so the next case's Build still finds a TDL sensor.
        SetDetectedType(SENSOR_TYPE_TDL);
    }
    // SENSOR_JOB_Initialize must reset the step byte to 0.
    SENSOR_JOB_Initialize();
    EXPECT_EQ(TdlFileJobState, 0);
}

TEST_F(SensorJobCmd, KeyWithoutChannelBuildsAndPostsNothing) {
    constexpr std::uint8_t kNoPositionKey = 5;
    ASSERT_EQ(APP_CHANNEL_GetPositionChannel(kNoPositionKey), APP_CHANNEL_CHANNEL_NONE);
    for (std::uint16_t job = SENSOR_JOB_CMD_FIRST_READ; job <= SENSOR_JOB_TDL_FILE_CLOSE; ++job) {
        // hold_off is passed as nullptr, so for a key without a channel each builder must return
        // count 0 without writing through it.
        LinkJobItem items[APP_LINK_BUILD_MAX] = {};
        std::uint8_t count = 0xEE;
        SensorJobBuilderTable.builders[job](kNoPositionKey, LINK_KIND_COMMAND_SENSOR, &count, items,
                                            nullptr);
        EXPECT_EQ(count, 0) << job;
    }
    // Completions for this key must post no calibration commands and no probe results, whatever
    // the outcome.
    SENSOR_JOB_CmdCalWriteDone(kNoPositionKey, LINK_OUTCOME_REJECTED);
    SENSOR_JOB_CondSaveStepFailed(kNoPositionKey, LINK_OUTCOME_REJECTED);
    SENSOR_JOB_CmdIdentifyDone(kNoPositionKey, LINK_OUTCOME_ACCEPTED);
    EXPECT_TRUE(CalCommands().empty());
    EXPECT_TRUE(ProbeResults().empty());
}

}  // namespace
