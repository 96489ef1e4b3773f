// The board-link master's transaction engine after a first start, driven by the main loop against
// the scripted board 0x11: link synchronisation, messages and their completions, retransmission
// and loss, busy polls, decoding by the answering port and the board's messages in the list.
// Time passes in 10 ms steps (ScriptedBoard::Pass: answers delivered, one tick, one pass).
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <deque>
#include <string>
#include <thread>
#include <vector>

#include "app_alarm.h"
#include "app_board.h"
#include "app_link.h"
#include "app_main_test_support.h"
#include "app_timer.h"
#include "scripted_board.h"
#include "time_scale.h"

namespace {

using Bytes = test_support::ScriptedBoard::Bytes;
using test_support::ScriptedBoard;

// SetUp installs TwoItems at this index of the builder table, and QueueTestJob requests this job,
// so each request here yields the two items for messages 200 and 201.
constexpr std::uint16_t kTestJob = 21;  // built by TwoItems
// Passed as the request's key; every completion callback receives it back, which is why each
// expected Completed carries kMemoryKey.
constexpr std::uint8_t kMemoryKey = 1;  // board 0, port 2 (memory-page sensor)
constexpr std::uint8_t kMemoryPort = 2;
// Converts link timings given in seconds into pass counts: the silent-board loss bound of 3 *
// kPassesPerSecond is 300 passes.
constexpr std::uint32_t kPassesPerSecond = 100;

// Frames worked by hand from the frame layout (check by an independent script).
const Bytes kFirstSync = {0x01, 0x02, 0x11, 0x10, 0x6B, 0x00, 0x00, 0xBB, 0xE1, 0x03, 0x04};
// A different frame from kFirstSync, so the silent-board test can tell the retransmitted sync from
// the first one.
const Bytes kSecondSync = {0x01, 0x02, 0x11, 0x10, 0x6D, 0x00, 0x00, 0xDB, 0x27, 0x03, 0x04};
// Queued as the board's answer when a test wants the sync answered explicitly.
const Bytes kSyncAnswer = {0x01, 0x02, 0x10, 0x11, 0x6A, 0x00, 0x00, 0xAF, 0xC1, 0x03, 0x04};
// Expected as the last frame of the busy-board test, the poll that carries the cancel bit.
const Bytes kCancelPoll = {0x01, 0x02, 0x11, 0x10, 0x3B, 0x00, 0x00, 0xE1, 0x14, 0x03, 0x04};

// One record per completion callback call; the defaulted equality lets whole vectors be compared
// in EXPECT_EQ.
struct Completed {
    std::uint8_t key;
    std::uint8_t outcome;
    bool operator==(const Completed&) const = default;
};

// One record per Encode call. The repeat field shows retransmission: an item sent again after a
// not-ready answer is encoded with repeat 1.
struct Encoded {
    std::uint16_t message_id;
    std::uint8_t repeat;
    bool operator==(const Encoded&) const = default;
};

// The callbacks are plain function pointers and cannot capture, so they report through these
// globals; SetUp resets every one of them before each test.
std::vector<Completed> g_completed;
std::vector<Encoded> g_encoded;
std::vector<std::uint8_t> g_decoded_kinds;
std::deque<std::uint8_t> g_decode_results;  // empty: accepted
// Copied by TwoItems into the builder's hold-off output, so BuilderHoldOffDelaysTheFirstFrame can
// delay a job's first frame.
std::uint16_t g_builder_hold_off = 0;
// These three are copied into every LinkEncodedMessage that Encode returns, so one setting applies
// to every message a test sends.
std::uint8_t g_poll_budget = 0;
std::uint16_t g_poll_interval = 0;
std::uint16_t g_message_hold_off = 0;
// Filled by CountingAlarmPost in post order; Posts counts one code in it.
std::vector<std::uint32_t> g_alarm_posts;

// Completion callback of every TwoItems item; the engine calls it with the request's key and the
// item's outcome.
void Complete(std::uint8_t key, std::uint8_t outcome) {
    g_completed.push_back({key, outcome});
}

// Job 21: two items, messages 200 and 201.
std::uint8_t TwoItems(std::uint8_t, std::uint8_t, std::uint8_t* count, LinkJobItem* items,
                      std::uint16_t* hold_off) {
    // Both items share the same retry budget and the same completion, so the two differ only by
    // message id.
    items[0] = {
        .repeat = 0, .retry_budget = 2, .message_id = 200, .argument = 0, .completion = Complete};
    items[1] = {
        .repeat = 0, .retry_budget = 2, .message_id = 201, .argument = 0, .completion = Complete};
    *count = 2;
    *hold_off = g_builder_hold_off;
    // Reports the job as built: count is 2, and the hold-off comes from g_builder_hold_off.
    return 1;
}

// Every kind: the message is the four-byte header {port, id, 0}.
LinkEncodedMessage Encode(std::uint8_t, std::uint8_t port, const LinkJobItem& item,
                          std::uint8_t* message) {
    // Recorded before the bytes are written, so every encoding, including each retransmission,
    // shows up in g_encoded.
    g_encoded.push_back({item.message_id, item.repeat});
    message[0] = port;
    // The id goes high byte first: 200 is 0x00C8, so the memory port's request becomes {2, 0x00,
    // 0xC8, 0}, as ItemsGoOutOneAtATimeAndCompleteOnce expects.
    message[1] = static_cast<std::uint8_t>(item.message_id >> 8);
    message[2] = static_cast<std::uint8_t>(item.message_id);
    message[3] = 0;
    // The length is always 4; the poll and hold-off fields come from the test-controlled globals.
    return {.length = 4,
            .poll_budget = g_poll_budget,
            .poll_interval = g_poll_interval,
            .hold_off = g_message_hold_off};
}

// One instantiation per kind, so each decoder records which kind ran. SetUp installs Decode<0> to
// Decode<3> for kinds 0 to 3.
template <std::uint8_t kKind>
std::uint8_t Decode(std::uint8_t, std::uint16_t, const std::uint8_t*) {
    g_decoded_kinds.push_back(kKind);
    // Scripted results are consumed one per call, in order; once the queue runs out, every answer
    // is accepted.
    if (g_decode_results.empty()) {
        return LINK_DECODE_ACCEPTED;
    }
    const std::uint8_t result = g_decode_results.front();
    g_decode_results.pop_front();
    return result;
}

// Forwards to APP_ALARM_Post so alarms still take effect, while the posted codes are recorded for
// Posts.
std::uint8_t CountingAlarmPost(const AlarmCommand* command) {
    g_alarm_posts.push_back(command->code);
    return APP_ALARM_Post(command);
}

class AppLinkEngine : public app_main_test::StartUpFolder {
  protected:
    // The builder and codec tables are installed before APP_MAIN_InitApplication, so they are in
    // place when the application starts.
    void SetUp() override {
        StartUpFolder::SetUp();
        g_completed.clear();
        g_encoded.clear();
        g_decoded_kinds.clear();
        g_decode_results.clear();
        g_builder_hold_off = 0;
        g_poll_budget = 0;
        g_poll_interval = 0;
        g_message_hold_off = 0;
        g_alarm_posts.clear();
        LinkJobBuilderTable builders{};
        builders.builders[kTestJob] = TwoItems;
        APP_LINK_SetBuilders(&builders);
        LinkCodecTable codecs{};
        codecs.kinds[0] = {Encode, Decode<0>};
        codecs.kinds[1] = {Encode, Decode<1>};
        codecs.kinds[2] = {Encode, Decode<2>};
        codecs.kinds[3] = {Encode, Decode<3>};
        APP_LINK_SetCodecs(&codecs);
        APP_MAIN_InitApplication();
        ASSERT_NE(APP_CONFDATA_GetStartState(), 0);
        // Installed after initialisation, so alarms posted while the application starts are not
        // counted by Posts.
        APP_ALARM_SetPostHook(CountingAlarmPost);
    }
    void TearDown() override {
        // Clears both tables, so a later fixture does not find this file's builders and codecs.
        APP_LINK_SetBuilders(nullptr);
        APP_LINK_SetCodecs(nullptr);
        StartUpFolder::TearDown();
    }

    // Passes until the board has answered a sync and the master has taken the answer.
    void Synchronise() {
        // Two passes suffice for the sync to be answered and taken. Exactly one frame may have
        // gone out, so in later tests Sent()[1] is the first data frame.
        ScriptedBoard::Passes(2);
        ASSERT_EQ(APP_BOARD_GetConnected(0), 1u);
        ASSERT_EQ(board_.Sent().size(), 1u);
    }
    static void QueueTestJob() {
        // Job 21 for the memory-sensor kind and key 1; the request must be admitted, or the test
        // stops.
        ASSERT_EQ(APP_LINK_QueueRequest(
                      APP_LINK_MakeRequest(kTestJob, LINK_KIND_MEMORY_SENSOR, kMemoryKey)),
                  1);
    }
    // Passes until count completions arrived, at most limit passes. Returns the passes run.
    static std::uint32_t PassUntilCompleted(std::size_t count, std::uint32_t limit) {
        // The loop also ends at limit, so the caller may get fewer completions than count; the
        // loss test checks the returned pass count against its bounds.
        std::uint32_t passes = 0;
        while (g_completed.size() < count && passes < limit) {
            ScriptedBoard::Pass();
            ++passes;
        }
        return passes;
    }
    static std::size_t Posts(std::uint32_t code) {
        return static_cast<std::size_t>(
            std::count(g_alarm_posts.begin(), g_alarm_posts.end(), code));
    }
    static std::size_t WaitingJobs(std::uint8_t port) {
        // A null buffer with capacity 0 only counts, so this returns the number of jobs waiting on
        // board 0's port.
        return APP_LINK_GetWaitingJobs_i(0, port, nullptr, 0);
    }

    // The scripted board seen through Sent() and Requests(); time is advanced by the static
    // ScriptedBoard::Pass and Passes.
    ScriptedBoard board_;
};

TEST_F(AppLinkEngine, SilentBoardGetsOneSyncASecondAndLosesItsRingsEachTime) {
    board_.SetSilent(true);
    // The first pass already sends the first sync.
    ScriptedBoard::Pass();
    ASSERT_EQ(board_.Sent().size(), 1u);
    EXPECT_EQ(board_.Sent()[0], kFirstSync);
    QueueTestJob();
    ASSERT_EQ(WaitingJobs(kMemoryPort), 1u);

    // 99 passes in total: still inside the first second, so no second sync may have gone out yet.
    ScriptedBoard::Passes(kPassesPerSecond - 2);
    EXPECT_EQ(board_.Sent().size(), 1u) << "a second sync within the second";
    // 103 passes in total: the one-second point has passed, so the second sync must be out.
    ScriptedBoard::Passes(4);
    ASSERT_EQ(board_.Sent().size(), 2u);
    EXPECT_EQ(board_.Sent()[1], kSecondSync);
    EXPECT_EQ(WaitingJobs(kMemoryPort), 0u) << "an unanswered sync empties the board's rings";
    EXPECT_EQ(APP_BOARD_GetConnected(0), 0u);

    // Three more seconds bring three more syncs, one a second, for five in all.
    ScriptedBoard::Passes(3 * kPassesPerSecond);
    EXPECT_EQ(board_.Sent().size(), 5u);
    EXPECT_TRUE(g_completed.empty());
    EXPECT_EQ(Posts(ALARM_BOARD_LOST), 0u) << "the boards are still being identified";
}

TEST_F(AppLinkEngine, AnsweredSyncConnectsTheBoardAndRequestsItsIdentity) {
    board_.QueueAnswer(kSyncAnswer);
    ScriptedBoard::Passes(2);
    EXPECT_EQ(APP_BOARD_GetConnected(0), 1u);
    std::uint16_t jobs[APP_LINK_REQUEST_SLOTS] = {};
    // Board functions wait on port 0. After the connection, job 1 must be the first job waiting
    // there.
    ASSERT_GE(APP_LINK_GetWaitingJobs_i(0, 0, jobs, std::size(jobs)), 1u);
    EXPECT_EQ(jobs[0], 1);
}

TEST_F(AppLinkEngine, ItemsGoOutOneAtATimeAndCompleteOnce) {
    Synchronise();
    QueueTestJob();
    // On every pass, the requests seen by the board may run at most one ahead of the completions,
    // so a second item never leaves before the first completes.
    for (std::uint32_t pass = 0; pass < 20; ++pass) {
        ScriptedBoard::Pass();
        EXPECT_LE(board_.Requests().size(), g_completed.size() + 1) << "pass " << pass;
    }
    ASSERT_EQ(board_.Requests().size(), 2u);
    EXPECT_EQ(board_.Requests()[0], (Bytes{kMemoryPort, 0x00, 0xC8, 0x00}));
    EXPECT_EQ(board_.Requests()[1], (Bytes{kMemoryPort, 0x00, 0xC9, 0x00}));
    EXPECT_EQ(g_completed, (std::vector<Completed>{{kMemoryKey, 0}, {kMemoryKey, 0}}));
    // Both answers start with port 2, and port 2's answers are decoded by kind 2.
    EXPECT_EQ(g_decoded_kinds, (std::vector<std::uint8_t>{2, 2}));
}

TEST_F(AppLinkEngine, NotReadyAnswerSendsTheSameItemAgainWithoutCompletion) {
    Synchronise();
    // The first two answers are decoded as not ready, so message 200 goes out three times: with
    // repeat 0, then twice with repeat 1. Then message 201 follows with repeat 0, and neither
    // not-ready answer completes an item.
    g_decode_results = {LINK_DECODE_NOT_READY, LINK_DECODE_NOT_READY};
    QueueTestJob();
    PassUntilCompleted(1, 20);
    ScriptedBoard::Passes(10);
    EXPECT_EQ(g_encoded, (std::vector<Encoded>{{200, 0}, {200, 1}, {200, 1}, {201, 0}}));
    EXPECT_EQ(g_completed, (std::vector<Completed>{{kMemoryKey, 0}, {kMemoryKey, 0}}));
}

TEST_F(AppLinkEngine, BuilderHoldOffDelaysTheFirstFrame) {
    // Passes from the request to the first data frame, without and with 5 ticks (100 ms).
    std::uint32_t delays[2] = {};
    for (const std::uint16_t hold_off : {std::uint16_t{0}, std::uint16_t{5}}) {
        SCOPED_TRACE(hold_off);
        g_builder_hold_off = hold_off;
        // Only the first round sets up the link; the second round reuses the connected board.
        if (hold_off == 0) {
            APP_BOARD_SetCheckState(BOARD_CHECK_CONFIRMED);  // no identification requests
            Synchronise();
            // Job 1, queued for the connected board, has no builder here, so it uses itself up
            // within these passes and does not disturb the count.
            ScriptedBoard::Passes(3);  // the connected board's job 1 (no builder here)
        }
        const std::size_t sent = board_.Sent().size();
        QueueTestJob();
        std::uint32_t passes = 0;
        // Counts passes from the request until a new frame appears, stopping after 50.
        while (board_.Sent().size() == sent && passes < 50) {
            ScriptedBoard::Pass();
            ++passes;
        }
        delays[hold_off == 0 ? 0 : 1] = passes;
        // Both items must complete before the next round, so that round starts with an idle port.
        PassUntilCompleted(g_completed.size() + 2, 50);
    }
    // 5 ticks are 100 ms, about 10 passes. The window from 9 to 11 allows for where the tick
    // falls.
    EXPECT_GE(delays[1] - delays[0], 9u);
    EXPECT_LE(delays[1] - delays[0], 11u);
}

TEST_F(AppLinkEngine, MessageHoldOffDelaysTheNextTransactionOnItsPort) {
    // Passes between the two items' frames, without and with 5 ticks (100 ms) after each message.
    APP_BOARD_SetCheckState(BOARD_CHECK_CONFIRMED);
    Synchronise();
    ScriptedBoard::Passes(3);
    std::uint32_t gaps[2] = {};
    for (const std::uint16_t hold_off : {std::uint16_t{0}, std::uint16_t{5}}) {
        SCOPED_TRACE(hold_off);
        g_message_hold_off = hold_off;
        // The number Sent() reaches with the job's first frame; the loop below runs until the
        // second frame appears.
        const std::size_t first = board_.Sent().size() + 1;
        QueueTestJob();
        std::uint32_t passes = 0;
        while (board_.Sent().size() <= first && passes < 50) {
            ScriptedBoard::Pass();
            // A pass counts only once the first frame is out, so the count measures the gap
            // between the two frames.
            passes += board_.Sent().size() >= first ? 1 : 0;
        }
        gaps[hold_off == 0 ? 0 : 1] = passes;
        PassUntilCompleted(g_completed.size() + 2, 50);
        // 12 extra passes outlast the 10-pass hold-off, so the next round does not begin inside
        // it.
        ScriptedBoard::Passes(12);
    }
    // The hold-off counts from the first frame: the next one waits 100 ms (10 passes, less the
    // phase of the 20 ms tick) instead of the answer's turn-around.
    EXPECT_LE(gaps[0], 3u);
    EXPECT_GE(gaps[1], 9u);
    EXPECT_LE(gaps[1], 11u);
}

struct LossCase {
    const char* name;
    bool silent;  // else every answer carries a wrong sequence number
    // Bounds on the passes run until the first item completes, as returned by PassUntilCompleted.
    std::uint32_t min_passes;
    std::uint32_t max_passes;
};

// No answer: two retransmissions a second apart, lost after the third second. Wrong sequence
// numbers: retransmitted at once, so the board is lost within a few passes.
const LossCase kLossCases[] = {
    {"SilentBoard", true, 3 * kPassesPerSecond, 3 * kPassesPerSecond + 10},
    {"WrongSequenceNumbers", false, 1, 10},
};

// Exists only to share the loss check between the two tests below.
class AppLinkEngineLoss : public AppLinkEngine {
  protected:
    void ExpectLossAfterTheThirdTransmission(const LossCase& c);
};

void AppLinkEngineLoss::ExpectLossAfterTheThirdTransmission(const LossCase& c) {
    SCOPED_TRACE(c.name);
    APP_BOARD_SetCheckState(BOARD_CHECK_CONFIRMED);
    Synchronise();
    // Frames sent so far, the sync included; the frames of the job are counted from this index.
    const std::size_t before = board_.Sent().size();
    board_.SetSilent(c.silent);
    // The wrong-sequence case passes 100, the silent case 0. It is set back to 0 before the
    // reconnection below.
    board_.AnswerWrongSequence(c.silent ? 0 : 100);
    QueueTestJob();
    // Four seconds is above the maximum of both loss cases.
    const std::uint32_t passes = PassUntilCompleted(1, 4 * kPassesPerSecond);
    EXPECT_GE(passes, c.min_passes);
    EXPECT_LE(passes, c.max_passes);

    const std::vector<Bytes> sent = board_.Sent();
    // The original frame and two identical retransmissions.
    ASSERT_EQ(sent.size(), before + 3) << "a frame goes out at most three times";
    EXPECT_EQ(sent[before + 1], sent[before]);
    EXPECT_EQ(sent[before + 2], sent[before]);
    // Only the item in flight completes, with no answer; the second item disappears without a
    // completion.
    EXPECT_EQ(g_completed, (std::vector<Completed>{{kMemoryKey, LINK_OUTCOME_NO_ANSWER}}));
    EXPECT_EQ(APP_BOARD_GetConnected(0), 0u);
    EXPECT_EQ(APP_LINK_GetWaitingItemCount_i(0, kMemoryPort), 0u) << "second item dropped";
    EXPECT_EQ(APP_ALARM_IsActive(ALARM_RECORD_BOARD), 1);
    EXPECT_EQ(Posts(ALARM_BOARD_LOST), 1u);

    // The next answered sync (at most one a second) clears the message and asks for the board's
    // identity again.
    board_.SetSilent(false);
    board_.AnswerWrongSequence(0);
    // Up to 105 passes are allowed, a little over one second, because the next sync goes out at
    // most once a second.
    for (std::uint32_t pass = 0; pass < kPassesPerSecond + 5 && APP_BOARD_GetConnected(0) == 0;
         ++pass) {
        ScriptedBoard::Pass();
    }
    EXPECT_EQ(APP_BOARD_GetConnected(0), 1u);
    // Exactly one more frame, and its type bits, the top three bits of byte 4, mark it as a sync.
    EXPECT_EQ(board_.Sent().size(), before + 4);
    EXPECT_EQ(board_.Sent().back()[4] >> 5, LINK_FRAME_SYNC);
    EXPECT_EQ(Posts(ALARM_BOARD_LOST_CLEAR), 1u);
    EXPECT_EQ(APP_ALARM_IsActive(ALARM_RECORD_BOARD), 0);
    std::uint16_t jobs[APP_LINK_REQUEST_SLOTS] = {};
    ASSERT_GE(APP_LINK_GetWaitingJobs_i(0, 0, jobs, std::size(jobs)), 1u);
    EXPECT_EQ(jobs[0], 1);
    // A further second of passes must not complete the lost item again.
    ScriptedBoard::Passes(kPassesPerSecond);
    EXPECT_EQ(g_completed.size(), 1u) << "no item completes twice";
}

TEST_F(AppLinkEngineLoss, SilentBoardIsLostAfterTheThirdTransmission) {
    ExpectLossAfterTheThirdTransmission(kLossCases[0]);
}

// Without a limit, a board answering every frame with a wrong number got the frame for ever.
TEST_F(AppLinkEngineLoss, WrongSequenceNumbersLoseTheBoardAfterTheThirdTransmission) {
    ExpectLossAfterTheThirdTransmission(kLossCases[1]);
}

TEST_F(AppLinkEngine, BusyBoardGetsItsPollBudgetThenTheLastPollCancels) {
    Synchronise();
    g_poll_budget = 3;
    g_poll_interval = 5;
    // The board answers busy to far more frames than the poll budget allows.
    board_.AnswerBusy(100);
    QueueTestJob();
    PassUntilCompleted(1, 200);
    const std::vector<Bytes> sent = board_.Sent();
    // One data frame plus a poll for each of the 3 budgeted answers.
    ASSERT_EQ(sent.size(), 5u);  // sync, data, three polls
    // The two-bit field in bits 1 and 2 of byte 4 counts on from frame to frame and wraps from 3
    // to 0.
    const std::uint8_t sequences[] = {2, 3, 0, 1};
    for (std::size_t frame = 1; frame < sent.size(); ++frame) {
        SCOPED_TRACE(frame);
        EXPECT_EQ((sent[frame][4] >> 1) & 3, sequences[frame - 1]);
        EXPECT_EQ(sent[frame][4] >> 5, frame == 1 ? LINK_FRAME_DATA : LINK_FRAME_POLL);
        // Bit 4 of byte 4 is set on the fourth frame only, the last poll of the budget.
        EXPECT_EQ((sent[frame][4] >> 4) & 1, frame == 4 ? 1 : 0) << "only the last poll cancels";
    }
    EXPECT_EQ(sent[4], kCancelPoll);
    EXPECT_EQ(g_completed, (std::vector<Completed>{{kMemoryKey, LINK_OUTCOME_NOT_READY}}));
    // No answer was ever accepted, so no decoder ran.
    EXPECT_TRUE(g_decoded_kinds.empty());
}

TEST_F(AppLinkEngine, BusyBoardThatAnswersWithinTheBudgetCompletes) {
    Synchronise();
    g_poll_budget = 3;
    // Busy for only 2 answers, within the budget of 3, so two polls fetch the answer and the item
    // is accepted.
    board_.AnswerBusy(2);
    QueueTestJob();
    PassUntilCompleted(1, 100);
    EXPECT_EQ(board_.Sent().size(), 4u);  // sync, data, two polls
    EXPECT_EQ(g_completed, (std::vector<Completed>{{kMemoryKey, LINK_OUTCOME_ACCEPTED}}));
}

struct AnswerCase {
    const char* name;
    Bytes reply;
    std::vector<std::uint8_t> decoded_by;  // kinds whose decoder ran
    std::uint8_t outcome;
};

// The answer's first byte selects the decoder: port 2 uses kind 2, port 0 kind 3 and port 3 kind
// 0. Ports 4 and 200, and an empty answer, are rejected without any decoder running.
const AnswerCase kAnswerCases[] = {
    {"memory-page port", {2, 0x00, 0xC8, 0}, {2}, LINK_OUTCOME_ACCEPTED},
    {"the board-functions port answers", {0, 0x01, 0x96, 0}, {3}, LINK_OUTCOME_ACCEPTED},
    {"command-sensor port", {3, 0x01, 0x2C, 0}, {0}, LINK_OUTCOME_ACCEPTED},
    {"port beyond the board's row", {4, 0x00, 0xC8, 0}, {}, LINK_OUTCOME_REJECTED},
    {"port beyond any row", {200, 0x00, 0xC8, 0}, {}, LINK_OUTCOME_REJECTED},
    {"empty answer", {}, {}, LINK_OUTCOME_REJECTED},
};

TEST_F(AppLinkEngine, AnswersAreDecodedByTheKindOfTheAnsweringPort) {
    Synchronise();
    for (const AnswerCase& c : kAnswerCases) {
        SCOPED_TRACE(c.name);
        g_completed.clear();
        g_decoded_kinds.clear();
        // Every answer in this round carries this reply, for both items of the job.
        board_.ReplyWith(c.reply);
        QueueTestJob();
        PassUntilCompleted(2, 50);
        // Only the first item's outcome is checked.
        EXPECT_EQ(g_completed.front(), (Completed{kMemoryKey, c.outcome}));
        // Only the first decoded kind is compared, since the second item's answer may be decoded
        // too.
        EXPECT_EQ(std::vector<std::uint8_t>(
                      g_decoded_kinds.begin(),
                      g_decoded_kinds.begin() + std::min<std::size_t>(g_decoded_kinds.size(), 1)),
                  c.decoded_by);
        ScriptedBoard::Passes(5);
        EXPECT_EQ(APP_BOARD_GetConnected(0), 1u) << "a rejected answer keeps the link";
    }
}

TEST_F(AppLinkEngine, RepliesLongerThanAFrameReachTheDecoderByItsLastFrame) {
    Synchronise();
    // 420 bytes, more than one frame carries; only the first byte names the memory port.
    Bytes reply(420, 0x5A);
    reply[0] = kMemoryPort;
    board_.ReplyWith(reply);
    QueueTestJob();
    PassUntilCompleted(2, 50);
    // Each accepted frame replaces the payload: only the last 120 bytes reach the decoding,
    // whose first byte names no port of the board, so the answer is rejected.
    EXPECT_TRUE(g_decoded_kinds.empty());
    EXPECT_EQ(g_completed.front().outcome, LINK_OUTCOME_REJECTED);
    const std::vector<Bytes> sent = board_.Sent();
    ASSERT_GE(sent.size(), 3u);
    // The third frame sent, after the sync and the data frame, is a next frame.
    EXPECT_EQ(sent[2][4] >> 5, LINK_FRAME_NEXT) << "the rest of the answer is asked for";
}

struct StatusCase {
    std::uint8_t check_state;
    std::size_t raised;
};

TEST_F(AppLinkEngine, StatusBitRaisesTheMemoryMessageWhileTheBoardsAreInUse) {
    constexpr StatusCase kCases[] = {{BOARD_CHECK_CONFIRMED, 1}, {BOARD_CHECK_IDENTIFYING, 0}};
    for (const StatusCase& c : kCases) {
        SCOPED_TRACE(static_cast<int>(c.check_state));
        APP_BOARD_SetCheckState(c.check_state);
        // Set to 7 beforehand, so the test can see whether the status bit overwrote the state.
        APP_BOARD_SetReportedMemoryState(0, 7);
        g_alarm_posts.clear();
        board_.SetStatus(true);
        QueueTestJob();
        // Each answer of this round carries the status bit.
        PassUntilCompleted(g_completed.size() + 2, 50);
        EXPECT_EQ(Posts(ALARM_CMD_BOARD_MEMORY), c.raised) << "raised once";
        EXPECT_EQ(APP_ALARM_IsActive(ALARM_RECORD_BOARD + 1), c.raised);
        // When the message is raised the state becomes 0; otherwise it stays 7.
        EXPECT_EQ(APP_BOARD_GetReportedMemoryState(0), c.raised == 1 ? 0 : 7);

        board_.SetStatus(false);
        QueueTestJob();
        PassUntilCompleted(g_completed.size() + 2, 50);
        EXPECT_EQ(Posts(ALARM_CMD_BOARD_MEMORY_CLEAR), c.raised);
        EXPECT_EQ(APP_ALARM_IsActive(ALARM_RECORD_BOARD + 1), 0);
        // Clearing the message sets the state to 1; without a raise it stays 7.
        EXPECT_EQ(APP_BOARD_GetReportedMemoryState(0), c.raised == 1 ? 1 : 7);
    }
}

TEST_F(AppLinkEngine, DroppedWorkEndsWithoutCompletion) {
    Synchronise();
    // Starts from the installed table and replaces only the encoders of kinds 2 and 0.
    LinkCodecTable codecs = APP_LINK_GetCodecs();
    // Message 200 builds nothing, the command-sensor kind has no encoder.
    codecs.kinds[2].encode = [](std::uint8_t key, std::uint8_t port, const LinkJobItem& item,
                                std::uint8_t* message) {
        LinkEncodedMessage built = Encode(key, port, item, message);
        // Message 200 gets length 0; message 201 keeps its length of 4.
        built.length = item.message_id == 200 ? 0 : built.length;
        return built;
    };
    // Kind 0 is the one that decodes port 3's answers in the answer cases; the command-sensor job
    // below goes to key 2 on that port.
    codecs.kinds[0].encode = nullptr;
    APP_LINK_SetCodecs(&codecs);
    QueueTestJob();
    ASSERT_EQ(APP_LINK_QueueRequest(APP_LINK_MakeRequest(kTestJob, LINK_KIND_COMMAND_SENSOR, 2)),
              1);
    ScriptedBoard::Passes(30);
    // Only message 201 reaches the board. The zero-length item and both items of the
    // command-sensor job never go out.
    EXPECT_EQ(board_.Requests(), (std::vector<Bytes>{{kMemoryPort, 0x00, 0xC9, 0x00}}));
    // None of the dropped items completes; only message 201 does, with outcome 0.
    EXPECT_EQ(g_completed, (std::vector<Completed>{{kMemoryKey, 0}}));

    // A later loss completes only the item in flight.
    board_.SetSilent(true);
    QueueTestJob();
    ScriptedBoard::Passes(4 * kPassesPerSecond);
    EXPECT_EQ(APP_BOARD_GetConnected(0), 0u);
    // After the loss, only the item in flight gets a completion, with outcome 1.
    EXPECT_EQ(g_completed, (std::vector<Completed>{{kMemoryKey, 0}, {kMemoryKey, 1}}));
}

// The byte link hands answers over from its own thread; the engine must see whole frames through
// the receive-state bit alone (run under ThreadSanitizer). Between passes the test waits until an
// awaited answer has arrived, looking only at the bit, so that no lock orders the two threads.
TEST_F(AppLinkEngine, AnswersHandedOverByAnotherThreadReachTheEngineWhole) {
    // The record of link port 0, whose flags and receive state the wait loop below reads.
    LinkPortRecord* port = APP_LINK_GetPortRecord(0);
    std::atomic<bool> stop{false};
    std::thread byte_link([&] {
        while (!stop.load(std::memory_order_relaxed)) {
            // The other thread delivers the board's answers and yields when nothing is pending.
            if (!board_.Deliver()) {
                std::this_thread::yield();
            }
        }
    });
    const auto deadline =
        std::chrono::steady_clock::now() + test_support::Scaled(std::chrono::seconds(20));
    bool queued = false;
    for (std::uint32_t pass = 0; pass < 500 && g_completed.size() < 4; ++pass) {
        // A hand-made pass, with no delivery: the byte-link thread delivers on its own.
        APP_TIMER_Tick();
        APP_MAIN_Cycle();
        if (!queued && APP_BOARD_GetConnected(0) == 1) {
            // Two jobs give four items, which is what the outer loop waits for.
            QueueTestJob();
            QueueTestJob();
            queued = true;
        }
        // Waits only while a reply is awaited on board 0 and the ready bit is clear, so delivery
        // and the engine's next step meet through the receive-state bit alone.
        while ((port->flags[0] & LINK_WAIT_REPLY) != 0 &&
               (port->receive_state.load(std::memory_order_relaxed) & LINK_RECEIVE_READY) == 0 &&
               std::chrono::steady_clock::now() < deadline) {
            std::this_thread::yield();
        }
    }
    // The thread is stopped and joined before the checks, so no delivery races the assertions.
    stop.store(true);
    byte_link.join();
    EXPECT_EQ(g_completed, (std::vector<Completed>(4, {kMemoryKey, LINK_OUTCOME_ACCEPTED})));
    // The sync plus one data frame for each of the four items.
    EXPECT_EQ(board_.Sent().size(), 5u) << "no retransmission was needed";
}

}  // namespace
