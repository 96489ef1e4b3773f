// The board-link master's queueing side on the sensor board's topology (board 0: port 0 board
// functions, endpoint key 0; port 1 analog, key 0; port 2 memory-page sensor, key 1; port 3
// command sensor, key 2): admission into the request rings, target resolution, the reaction to
// failed exchanges and the scheduler's order.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "app_board.h"
#include "app_link.h"
#include "app_topology.h"

namespace {

constexpr std::uint8_t kBoard = 0;
constexpr std::uint8_t kAnalogPort = 1;
constexpr std::uint8_t kAnalogKey = 0;

// The waiting jobs of one port of board 0, in the order GetWaitingJobs_i reports them.
std::vector<std::uint16_t> Waiting(std::uint8_t port) {
    std::uint16_t jobs[APP_LINK_REQUEST_SLOTS] = {};
    const std::size_t count = APP_LINK_GetWaitingJobs_i(kBoard, port, jobs, std::size(jobs));
    return {jobs, jobs + count};
}

class AppLink : public ::testing::Test {
  protected:
    // Each test starts on a set-up sensor board with empty records and a freshly initialised link.
    void SetUp() override { SetUpBoardType(BOARD_TYPE_SENSOR); }
    void TearDown() override {
        APP_LINK_SetBuilders(nullptr);
        APP_LINK_SetCodecs(nullptr);
    }

    // Board type, board setup, record clearing and link initialisation, in that order; a failure
    // in either setup step stops the test.
    static void SetUpBoardType(std::uint8_t board_type) {
        ASSERT_EQ(APP_CHANNEL_SetBoardType(board_type, 0), 1);
        ASSERT_EQ(APP_CHANNEL_SetupBoard(), 1);
        APP_BOARD_ClearRecords();
        APP_LINK_Initialize();
    }
    static std::uint8_t QueueAnalog(std::uint16_t job) {
        // Every admission case queues on the analog position, so all of its jobs meet in port 1's
        // ring.
        return APP_LINK_QueueRequest(APP_LINK_MakeRequest(job, LINK_KIND_ANALOG, kAnalogKey));
    }
};

TEST(AppLinkTable, RowsFollowTheJobRanges) {
    // Spot checks of each range's first and last row against the job list.
    struct Row {
        std::uint16_t job;
        std::uint8_t priority;
        std::uint8_t flags;
    };
    // The jobs used by the admission cases have these rows: job 1 has flags 8, job 2 flags 4, job
    // 10 flags 2 and job 11 flags 3.
    constexpr Row kRows[] = {{0, 2, 0},  {1, 2, 8},  {2, 2, 4},  {9, 2, 0},  {10, 1, 2},
                             {11, 0, 3}, {20, 1, 0}, {23, 0, 8}, {26, 1, 8}, {30, 1, 8},
                             {44, 0, 3}, {52, 1, 2}, {63, 1, 4}, {66, 1, 0}};
    for (const Row& row : kRows) {
        SCOPED_TRACE(row.job);
        EXPECT_EQ(LinkJobAttributeTable[row.job].priority, row.priority);
        EXPECT_EQ(LinkJobAttributeTable[row.job].flags, row.flags);
    }
}

struct AdmissionCase {
    const char* name;
    std::vector<std::uint16_t> waiting;
    std::uint16_t job;
    std::uint8_t admitted;
};

// The ring takes nine requests: the ninth is admitted and the tenth refused. Job 1, which is
// otherwise taken ahead of every waiting request, is refused on a full ring too.
const AdmissionCase kAdmissionCases[] = {
    {"periodic read into an empty ring", {}, 11, 1},
    {"periodic read behind another periodic read", {21}, 11, 0},
    {"periodic read behind a sensor job", {12}, 11, 0},
    {"periodic read behind a board job", {3}, 11, 0},
    {"same-priority rule: another sensor job waits", {12}, 10, 0},
    {"same-priority rule: only other priorities wait", {21, 3}, 10, 1},
    {"same-job rule: the job waits", {12, 2}, 2, 0},
    {"same-job rule: other board jobs wait", {3, 0}, 2, 1},
    {"no rule: eighth request", std::vector<std::uint16_t>(7, 12), 12, 1},
    {"no rule: ninth request fills the ring", std::vector<std::uint16_t>(8, 12), 12, 1},
    {"a tenth request", std::vector<std::uint16_t>(9, 12), 12, 0},
    {"front job on a full ring", std::vector<std::uint16_t>(9, 12), 1, 0},
};

TEST_F(AppLink, AdmissionFollowsTheJobsRowAgainstTheWaitingJobs) {
    for (const AdmissionCase& c : kAdmissionCases) {
        SCOPED_TRACE(c.name);
        // Re-initialised for each case, so the rings start empty.
        APP_LINK_Initialize();
        for (std::uint16_t job : c.waiting) {
            ASSERT_EQ(QueueAnalog(job), 1);
        }
        EXPECT_EQ(QueueAnalog(c.job), c.admitted);
        std::vector<std::uint16_t> expected = c.waiting;
        // An admitted job is expected at the end of the waiting jobs' order.
        if (c.admitted == 1) {
            expected.push_back(c.job);
        }
        EXPECT_EQ(Waiting(kAnalogPort), expected);
    }
}

TEST_F(AppLink, FrontJobIsTakenBeforeEveryWaitingRequest) {
    // With up to 8 held jobs, job 1 makes the ninth request and must still be admitted, listed
    // first.
    for (std::uint16_t held = 0; held <= 8; ++held) {
        SCOPED_TRACE(held);
        APP_LINK_Initialize();
        std::vector<std::uint16_t> expected = {1};
        for (std::uint16_t index = 0; index < held; ++index) {
            // Different codes, so that the order shows; none of them refuses job 1.
            const std::uint16_t job = static_cast<std::uint16_t>(12 + index);
            ASSERT_EQ(QueueAnalog(job), 1);
            expected.push_back(job);
        }
        ASSERT_EQ(QueueAnalog(1), 1);
        EXPECT_EQ(Waiting(kAnalogPort), expected);
    }
}

TEST_F(AppLink, RingsWrapAroundTheirSlots) {
    // Front jobs walk the read index backwards over slot 0; the ring must still hold nine.
    for (int round = 0; round < 3; ++round) {
        // Three front jobs, then six ordinary ones, fill all nine slots; the tenth request is
        // refused.
        ASSERT_EQ(QueueAnalog(1), 1);
    }
    for (int round = 0; round < 6; ++round) {
        ASSERT_EQ(QueueAnalog(12), 1);
    }
    EXPECT_EQ(QueueAnalog(12), 0);
    EXPECT_EQ(Waiting(kAnalogPort), (std::vector<std::uint16_t>{1, 1, 1, 12, 12, 12, 12, 12, 12}));
}

struct TargetCase {
    const char* name;
    std::uint8_t board_type;
    LinkRequest request;
    std::uint8_t queued;
    std::uint8_t board;  // where it waits, when queued
    std::uint8_t port;
};

// Position keys ignore the kind: key 2 with kind 1 lands on port 3. Kind 3 addresses a board's
// endpoint, and without a sensor board key 2 is board 2's port 0. Kinds 4 and 255, unknown keys
// and job 67 are refused.
const TargetCase kTargetCases[] = {
    {"analog key", BOARD_TYPE_SENSOR, APP_LINK_MakeRequest(12, 1, 0), 1, 0, 1},
    {"memory-page key", BOARD_TYPE_SENSOR, APP_LINK_MakeRequest(21, 2, 1), 1, 0, 2},
    {"command-sensor key (kind not compared)", BOARD_TYPE_SENSOR, APP_LINK_MakeRequest(42, 1, 2), 1,
     0, 3},
    {"endpoint key", BOARD_TYPE_SENSOR, APP_LINK_MakeRequest(2, 3, 0), 1, 0, 0},
    {"target kind 4", BOARD_TYPE_SENSOR, APP_LINK_MakeRequest(2, 4, 0), 0, 0, 0},
    {"target kind 255", BOARD_TYPE_SENSOR, APP_LINK_MakeRequest(2, 255, 0), 0, 0, 0},
    {"unknown position key", BOARD_TYPE_SENSOR, APP_LINK_MakeRequest(12, 1, 3), 0, 0, 0},
    {"unknown endpoint key", BOARD_TYPE_SENSOR, APP_LINK_MakeRequest(2, 3, 1), 0, 0, 0},
    {"job code beyond the table", BOARD_TYPE_SENSOR, APP_LINK_MakeRequest(67, 1, 0), 0, 0, 0},
    {"no sensor positions without a sensor board", BOARD_TYPE_NONE, APP_LINK_MakeRequest(12, 1, 0),
     0, 0, 0},
    {"third board's endpoint", BOARD_TYPE_NONE, APP_LINK_MakeRequest(2, 3, 2), 1, 2, 0},
};

TEST_F(AppLink, RequestsWaitInTheRingOfTheirTarget) {
    for (const TargetCase& c : kTargetCases) {
        SCOPED_TRACE(c.name);
        // Each case sets its own board type, so the rings start empty.
        SetUpBoardType(c.board_type);
        EXPECT_EQ(APP_LINK_QueueRequest(c.request), c.queued);
        std::size_t waiting = 0;
        // The counts of every board and port are summed. Any nonzero count must be at the expected
        // target, and the total equals the number queued, 0 or 1.
        for (std::uint8_t board = 0; board < APP_CHANNEL_BOARD_MAX; ++board) {
            for (std::uint8_t port = 0; port < APP_CHANNEL_BOARD_PORT_MAX; ++port) {
                const std::size_t count = APP_LINK_GetWaitingJobs_i(board, port, nullptr, 0);
                waiting += count;
                if (count != 0) {
                    EXPECT_EQ(board, c.board);
                    EXPECT_EQ(port, c.port);
                }
            }
        }
        EXPECT_EQ(waiting, c.queued);
    }
}

// Builders that record the jobs they are asked for, and make one item each (none for job 5).
std::vector<std::string> g_built;

// Fills only the first item's message id and leaves the hold-off untouched.
std::uint8_t RecordingBuilder(std::uint8_t key, std::uint8_t kind, std::uint8_t* count,
                              LinkJobItem* items, std::uint16_t*) {
    g_built.push_back("key " + std::to_string(key) + " kind " + std::to_string(kind));
    items[0].message_id = 404;
    *count = 1;
    return 1;
}

// Reports success while building nothing.
std::uint8_t EmptyBuilder(std::uint8_t, std::uint8_t, std::uint8_t* count, LinkJobItem*,
                          std::uint16_t*) {
    *count = 0;
    return 1;
}

TEST_F(AppLink, SchedulerServesBoardFunctionsFirstThenPositionsRoundRobin) {
    LinkJobBuilderTable builders{};
    builders.builders[12] = RecordingBuilder;
    builders.builders[21] = RecordingBuilder;
    builders.builders[42] = RecordingBuilder;
    builders.builders[3] = RecordingBuilder;
    builders.builders[5] = EmptyBuilder;
    APP_LINK_SetBuilders(&builders);
    g_built.clear();
    ASSERT_EQ(APP_LINK_QueueRequest(APP_LINK_MakeRequest(12, 1, 0)), 1);
    ASSERT_EQ(APP_LINK_QueueRequest(APP_LINK_MakeRequest(21, 2, 1)), 1);
    ASSERT_EQ(APP_LINK_QueueRequest(APP_LINK_MakeRequest(42, 0, 2)), 1);
    ASSERT_EQ(APP_LINK_QueueRequest(APP_LINK_MakeRequest(5, 3, 0)), 1);
    // Jobs 5 and 7 address board 0's endpoint and wait on port 0; the other three wait on ports 1,
    // 2 and 3.
    ASSERT_EQ(APP_LINK_QueueRequest(APP_LINK_MakeRequest(7, 3, 0)), 1);

    // Job 5 builds nothing, job 7 has no builder: each uses its request up with result 0, and
    // the positions wait meanwhile.
    EXPECT_EQ(APP_LINK_ScheduleRequest(), 0);
    EXPECT_EQ(APP_LINK_ScheduleRequest(), 0);
    EXPECT_TRUE(g_built.empty());
    EXPECT_EQ(APP_LINK_GetWaitingJobs_i(kBoard, 0, nullptr, 0), 0u);
    // Group 0's cursor starts at 0, so port 2 comes first; each pick builds that port's job.
    for (int call = 0; call < 3; ++call) {
        EXPECT_EQ(APP_LINK_ScheduleRequest(), 1);
    }
    // The positions are served in the order port 2, port 3, port 1.
    EXPECT_EQ(g_built, (std::vector<std::string>{"key 1 kind 2", "key 2 kind 0", "key 0 kind 1"}));
    // A board function goes before the positions' waiting items.
    ASSERT_EQ(APP_LINK_QueueRequest(APP_LINK_MakeRequest(3, 3, 0)), 1);
    EXPECT_EQ(APP_LINK_ScheduleRequest(), 1);
    EXPECT_EQ(g_built.back(), "key 0 kind 3");
    // Port 0 now holds the item just built for job 3.
    EXPECT_EQ(APP_LINK_GetWaitingItemCount_i(kBoard, 0), 1u);
}

TEST_F(AppLink, LostBoardLosesEveryRingAndFailedPositionsKeepTheirs) {
    LinkJobBuilderTable builders{};
    builders.builders[21] = RecordingBuilder;
    APP_LINK_SetBuilders(&builders);
    ASSERT_EQ(APP_LINK_QueueRequest(APP_LINK_MakeRequest(21, 2, 1)), 1);
    // Job 21 becomes an item waiting on port 2; another job 21 and an analog job 12 are queued
    // after it.
    ASSERT_EQ(APP_LINK_ScheduleRequest(), 1);
    ASSERT_EQ(QueueAnalog(12), 1);
    ASSERT_EQ(APP_LINK_QueueRequest(APP_LINK_MakeRequest(21, 2, 1)), 1);

    // A sensor position whose channel layer keeps it (0: an analog position) keeps its rings;
    // one whose channel takes the loss (1: a digital position) loses them.
    EXPECT_EQ(APP_LINK_OnStatus(kBoard, kAnalogPort, LINK_OUTCOME_REJECTED), 1);
    EXPECT_EQ(Waiting(kAnalogPort), (std::vector<std::uint16_t>{12}));
    // Port 2 loses both its waiting request and its built item.
    EXPECT_EQ(APP_LINK_OnStatus(kBoard, 2, LINK_OUTCOME_REJECTED), 1);
    EXPECT_EQ(APP_LINK_GetWaitingItemCount_i(kBoard, 2), 0u);
    EXPECT_TRUE(Waiting(2).empty());
    // A failed board function, or a port outside the row, asks for the board's identity again.
    for (const std::uint8_t port : {std::uint8_t{0}, std::uint8_t{9}, std::uint8_t{200}}) {
        SCOPED_TRACE(port);
        APP_LINK_Initialize();
        EXPECT_EQ(APP_LINK_OnStatus(kBoard, port, LINK_OUTCOME_NOT_READY), 1);
        EXPECT_EQ(Waiting(0), (std::vector<std::uint16_t>{1}));
    }

    ASSERT_EQ(QueueAnalog(12), 1);
    ASSERT_EQ(APP_LINK_QueueRequest(APP_LINK_MakeRequest(21, 2, 1)), 1);
    // The first call uses up job 1, left over from the loop above. The second call builds job 21
    // on port 2.
    ASSERT_EQ(APP_LINK_ScheduleRequest(), 0) << "job 1 has no builder here";
    ASSERT_EQ(APP_LINK_ScheduleRequest(), 1);
    // No answer from port 0 empties every ring and every item list of the board.
    EXPECT_EQ(APP_LINK_OnStatus(kBoard, 0, LINK_OUTCOME_NO_ANSWER), 1);
    for (std::uint8_t port = 0; port < APP_CHANNEL_BOARD_PORT_MAX; ++port) {
        EXPECT_EQ(APP_LINK_GetWaitingJobs_i(kBoard, port, nullptr, 0), 0u);
        EXPECT_EQ(APP_LINK_GetWaitingItemCount_i(kBoard, port), 0u);
    }
    // Statuses 0 and 4, and board 3, make OnStatus return 0.
    EXPECT_EQ(APP_LINK_OnStatus(kBoard, 0, 0), 0) << "status 0 is no failure";
    EXPECT_EQ(APP_LINK_OnStatus(kBoard, 0, 4), 0);
    EXPECT_EQ(APP_LINK_OnStatus(3, 0, LINK_OUTCOME_NO_ANSWER), 0);
}

TEST_F(AppLink, APositionsRequestsAndItemsCanBeDiscardedAlone) {
    LinkJobBuilderTable builders{};
    builders.builders[21] = RecordingBuilder;
    APP_LINK_SetBuilders(&builders);
    ASSERT_EQ(APP_LINK_QueueRequest(APP_LINK_MakeRequest(21, 2, 1)), 1);
    ASSERT_EQ(APP_LINK_ScheduleRequest(), 1);
    ASSERT_EQ(APP_LINK_QueueRequest(APP_LINK_MakeRequest(21, 2, 1)), 1);
    ASSERT_EQ(QueueAnalog(12), 1);
    ASSERT_EQ(APP_LINK_GetWaitingItemCount_i(kBoard, 2), 1u);

    // Key 1 is the memory-page position: its waiting request and its built item both go, and the
    // analog position keeps its job.
    EXPECT_EQ(APP_LINK_DiscardPositionRequests(1), 1);
    EXPECT_TRUE(Waiting(2).empty());
    EXPECT_EQ(APP_LINK_GetWaitingItemCount_i(kBoard, 2), 0u);
    EXPECT_EQ(Waiting(kAnalogPort), (std::vector<std::uint16_t>{12})) << "other positions keep";
    // KEY_NONE matches no position, so the call returns 0 and nothing changes.
    EXPECT_EQ(APP_LINK_DiscardPositionRequests(APP_CHANNEL_KEY_NONE), 0);
    EXPECT_EQ(Waiting(kAnalogPort), (std::vector<std::uint16_t>{12}));
}

TEST_F(AppLink, TimersCountDownToZeroEveryTick) {
    LinkJobBuilderTable builders{};
    // One item and a hold-off of 2; the item's fields are left as the builder finds them.
    builders.builders[21] = [](std::uint8_t, std::uint8_t, std::uint8_t* count, LinkJobItem*,
                               std::uint16_t* hold_off) -> std::uint8_t {
        *count = 1;
        *hold_off = 2;
        return 1;
    };
    APP_LINK_SetBuilders(&builders);
    ASSERT_EQ(APP_LINK_QueueRequest(APP_LINK_MakeRequest(21, 2, 1)), 1);
    // Building starts the hold-off of 2 on port 2 instead of sending.
    EXPECT_EQ(APP_LINK_ScheduleRequest(), 0) << "a hold-off makes the board port wait";
    EXPECT_EQ(APP_LINK_GetHoldOff_i(kBoard, 2), 2);
    EXPECT_EQ(APP_LINK_ScheduleRequest(), 0);
    APP_LINK_TickTimers();
    EXPECT_EQ(APP_LINK_ScheduleRequest(), 0);
    APP_LINK_TickTimers();
    APP_LINK_TickTimers();
    // The hold-off goes 2, 1, 0 over the first two ticks, and the third tick leaves it at 0, not
    // below.
    EXPECT_EQ(APP_LINK_GetHoldOff_i(kBoard, 2), 0);
    EXPECT_EQ(APP_LINK_ScheduleRequest(), 1);
}

}  // namespace

namespace {

TEST_F(AppLink, WithoutByteLinkFramesAreDroppedAsIfSent) {
    // With no transmit function installed, frames are dropped as if they had been sent.
    APP_LINK_SetTransmit(nullptr);
    LinkPortRecord* port = APP_LINK_GetPortRecord(0);
    ASSERT_NE(port, nullptr);
    // Only link port 0 has a record.
    EXPECT_EQ(APP_LINK_GetPortRecord(1), nullptr);
    EXPECT_EQ(APP_LINK_ProcessPort(0), 1) << "a sync frame went out";
    // The sync counts as sent, yet nothing is left to transmit: a reply is awaited and board 0's
    // sequence is 1.
    EXPECT_EQ(port->transmit_length.load(), 0);
    EXPECT_EQ(port->flags[kBoard] & LINK_WAIT_REPLY, LINK_WAIT_REPLY);
    EXPECT_EQ(port->sequence[kBoard], 1);
    EXPECT_EQ(APP_LINK_ProcessPort(0), 1) << "the answer is awaited";
    // Port 1 has no record, so processing it returns 0.
    EXPECT_EQ(APP_LINK_ProcessPort(1), 0);
}

}  // namespace
